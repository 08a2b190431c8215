/*
 * Builds Qt windows from a form description and hands their widgets to the core through control
 * adapters. QtForm::Build walks the description's controls in order, creates one Qt widget per
 * kind, wraps it in a QtControl-based adapter, and stores both by name in widgets_ and controls_;
 * BuildTabOrder then chains the focus. FormWindow passes show, close, key and drop events back to
 * QtForm, which routes them to the core's event sink through ui::Dispatch. The about box's widgets
 * paint themselves through QtCanvas. Text that may be a file name keeps its raw bytes beside the
 * shown text, so names that are not UTF-8 come back unchanged.
 */
#include "platform/qt/qt_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>

#include "platform/qt/qt_app.h"
#include "platform/qt/qt_canvas.h"

namespace qtui {
namespace {

// Q and S convert between std::string and QString, reading and writing the std::string as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// ---- controls ----

template <typename Base>
class QtControl : public Base {
 public:
  // Adapts one QWidget to the core's control interface Base. desc_ is a reference, so the
  // ControlDesc must outlive the control. caption_ holds the text of widgets that have no text of
  // their own, such as frames, so Text returns what SetText stored.
  QtControl(const ui::ControlDesc& d, QWidget* w) : desc_(d), w_(w), caption_(d.caption) {}
  const ui::ControlDesc& Desc() const override { return desc_; }
  // Geometry is relative to the parent widget, which is the window or the container named in the
  // description.
  ui::Rect Bounds() const override {
    const QRect g = w_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  void SetBounds(const ui::Rect& r) override { w_->setGeometry(r.left, r.top, r.width, r.height); }
  // The control's own flag, as a control of a hidden window still has it.
  bool Visible() const override { return !w_->isHidden(); }
  void SetVisible(bool v) override { w_->setVisible(v); }
  // Each widget kind is tried in turn; QAbstractButton covers both push buttons and check boxes.
  std::string Text() const override {
    if (auto* l = qobject_cast<QLabel*>(w_)) return S(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w_)) return S(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w_)) return S(e->text());
    if (auto* g = qobject_cast<QGroupBox*>(w_)) return S(g->title());
    return caption_;
  }
  void SetText(const std::string& t) override {
    if (auto* l = qobject_cast<QLabel*>(w_)) l->setText(Q(t));
    else if (auto* b = qobject_cast<QAbstractButton*>(w_)) b->setText(Q(t));
    else if (auto* e = qobject_cast<QLineEdit*>(w_)) e->setText(Q(t));
    else if (auto* g = qobject_cast<QGroupBox*>(w_)) g->setTitle(Q(t));
    else caption_ = t;
  }
  bool Enabled() const override { return w_->isEnabled(); }
  void SetEnabled(bool e) override { w_->setEnabled(e); }
  void BringToFront() override { w_->raise(); }
  void SetFocus() override { w_->setFocus(Qt::OtherFocusReason); }

 protected:
  const ui::ControlDesc& desc_;
  QWidget* w_;
  std::string caption_;
};

// An edit box that keeps the exact bytes it was given (a path need not be
// UTF-8 on Linux) while it shows them; once its text was changed, it holds
// the text it shows.
class EditBox : public QtControl<ui::Control> {
 public:
  EditBox(const ui::ControlDesc& d, QLineEdit* e) : QtControl(d, e), edit_(e), bytes_(d.caption) {}
  // While the shown text still equals the decoding of the stored bytes, the user has not edited
  // it, so the exact bytes are returned. Once it differs, the shown text is encoded again with the
  // local file-name encoding.
  std::string Text() const override {
    const QString shown = edit_->text();
    return shown == QFile::decodeName(QByteArray::fromStdString(bytes_)) ? bytes_
                                                                          : QFile::encodeName(shown).toStdString();
  }
  void SetText(const std::string& t) override {
    bytes_ = t;
    edit_->setText(QFile::decodeName(QByteArray::fromStdString(t)));
  }

 private:
  QLineEdit* edit_;
  std::string bytes_;
};

// A label sized to its text whose right edge stays where the layout put it.
class RightAlignedLabel : public QtControl<ui::Control> {
 public:
  // right_ is taken from the designed bounds before Fit runs, so the first fit is anchored to the
  // designed right edge.
  RightAlignedLabel(const ui::ControlDesc& d, QLabel* l) : QtControl(d, l), label_(l) {
    right_ = d.bounds.left + d.bounds.width;
    Fit();
  }
  void SetText(const std::string& t) override {
    label_->setText(Q(t));
    Fit();
  }
  // Applies the whole rectangle without refitting; the next SetText fits the text again against
  // the new right edge.
  void SetBounds(const ui::Rect& r) override {
    right_ = r.left + r.width;
    label_->setGeometry(r.left, r.top, r.width, r.height);
  }

 private:
  // Example: with right_ 200 and text 48 px wide, the label becomes x 152, width 48. The y and
  // height are kept.
  void Fit() {
    const int w = label_->fontMetrics().horizontalAdvance(label_->text());
    label_->setGeometry(right_ - w, label_->y(), w, label_->height());
  }
  QLabel* label_;
  int right_;
};

// A label drawn as the designed one: a designed caption wider than its box
// (our gothic's Latin letters are wider than those of the font the layout was
// made for) is narrowed to fit, and text of a tight box is lifted so that the
// accelerator's underline stays inside it. Text set later is cut at the edge.
class FormLabel : public QLabel {
 public:
  FormLabel(const ui::ControlDesc& d, QWidget* parent)
      : QLabel(Q(d.caption), parent), design_(Q(d.caption)), mnemonic_(d.caption.find('&') != std::string::npos) {}

 protected:
  // Only the designed caption is narrowed. The stretch steps down one percent at a time from 99
  // until the measured width fits or 60 is reached. Later text is drawn at normal width and
  // clipped by the widget.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QString t = text();
    const int flags = int(alignment()) | Qt::TextSingleLine | (mnemonic_ ? Qt::TextShowMnemonic : 0);
    QFont f = font();
    if (t == design_) {
      int natural = QFontMetrics(f).size(flags, t).width();
      for (int stretch = 99; natural > width() && stretch >= 60; --stretch) {
        f.setStretch(stretch);
        natural = QFontMetrics(f).size(flags, t).width();
      }
    }
    p.setFont(f);
    const QFontMetrics fm(f);
    const int lift = std::max(0, fm.ascent() + fm.underlinePos() + fm.lineWidth() - height());
    style()->drawItemText(&p, rect().adjusted(0, -lift, 0, 0), flags, palette(), isEnabled(), t, foregroundRole());
  }

 private:
  QString design_;
  bool mnemonic_;
};

// Entry height of a list, fixed as on the designed list box. An entry lower
// than the font's line is drawn lifted, so that descenders are not cut off.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  // Every entry takes height_, while the width stays the default hint's.
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    return QSize(QStyledItemDelegate::sizeHint(o, i).width(), height_);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The text is removed from the option so the style draws only the background, selection and
    // focus frame; the text is then painted separately so it can be lifted.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // Background, selection and focus frame as the style draws them; the text below.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    // The text is inset by the style's focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics fm(opt.font);
    // Example: ascent 11 plus descent 3 in a 13 px row gives lift 1.
    const int lift = std::max(0, fm.ascent() + fm.descent() - r.height());
    // The colour group follows the item's state: disabled, else active or inactive by the window's
    // activation.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    p->save();
    // Clipping to the entry keeps lifted text from painting over the row above.
    p->setClipRect(opt.rect);
    p->setFont(opt.font);
    p->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                            : QPalette::Text));
    p->drawText(r.adjusted(0, -lift, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p->restore();
  }

 private:
  int height_;
};

// A list whose double-click anywhere (an entry or the empty area) runs a handler,
// after the click has made the entry under the pointer current.
class ListWidget : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::function<void()> onDoubleClick;

 protected:
  // The base handler runs first, so the entry under the pointer is current before the handler
  // reads ItemIndex. Only the left button fires the handler, also over the empty area.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

// The entry's bytes are kept beside its shown text, so a name that is not
// valid UTF-8 comes back exactly as it went in.
constexpr int kBytesRole = Qt::UserRole + 1;

// Entries show their bytes decoded as a file name and keep the bytes under kBytesRole; Item
// returns those bytes.
class ListControl : public QtControl<ui::ListBox> {
 public:
  ListControl(const ui::ControlDesc& d, ListWidget* l) : QtControl(d, l), list_(l) {}
  int Count() const override { return list_->count(); }
  std::string Item(int i) const override {
    // Check throws kListIndexError for an index below 0 or at or past the count.
    Check(i);
    return list_->item(i)->data(kBytesRole).toByteArray().toStdString();
  }
  void Append(const std::string& t) override {
    // Throws kListInsertError once the count has reached kCapacity.
    if (list_->count() >= kCapacity) throw base::Error(base::kListInsertError);
    auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(t)));
    item->setData(kBytesRole, QByteArray::fromStdString(t));
    list_->addItem(item);
    // After the first append to an empty list, KeepCurrent makes that entry current.
    KeepCurrent();
  }
  void Delete(int i) override {
    Check(i);
    // takeItem hands ownership of the entry back to the caller, so it is deleted here. If entries
    // remain but none is current afterwards, KeepCurrent makes the first one current.
    delete list_->takeItem(i);
    KeepCurrent();
  }
  // Leaves no current entry; the next Append makes the first entry current again.
  void Clear() override { list_->clear(); }
  bool Selected(int i) const override {
    Check(i);
    return list_->item(i)->isSelected();
  }
  void SetSelected(int i, bool s) override {
    Check(i);
    list_->item(i)->setSelected(s);
  }
  // -1 when no entry is current.
  int ItemIndex() const override { return list_->currentRow(); }
  void SetItemIndex(int i) override {
    // NoUpdate moves the current entry without touching the selection. An index out of range, such
    // as -1 or the count, clears the current entry.
    if (i >= 0 && i < list_->count()) list_->setCurrentRow(i, QItemSelectionModel::NoUpdate);
    else list_->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
  }

 private:
  static constexpr int kCapacity = 0x7fffffff;
  void Check(int i) const {
    if (i < 0 || i >= list_->count()) throw base::Error(base::kListIndexError);
  }
  // A list with entries always has a current one (the first until the user moves).
  void KeepCurrent() {
    if (list_->count() > 0 && list_->currentRow() < 0) list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  }
  ListWidget* list_;
};

class CheckControl : public QtControl<ui::CheckBox> {
 public:
  CheckControl(const ui::ControlDesc& d, QCheckBox* c) : QtControl(d, c), box_(c) {}
  bool Checked() const override { return box_->isChecked(); }
  void SetChecked(bool c) override { box_->setChecked(c); }

 private:
  QCheckBox* box_;
};

class ComboControl : public QtControl<ui::ComboBox> {
 public:
  ComboControl(const ui::ControlDesc& d, QComboBox* c) : QtControl(d, c), combo_(c) {}
  // An empty string when no entry is selected (index -1).
  std::string Text() const override { return S(combo_->currentText()); }
  void SetText(const std::string&) override {}
  int ItemIndex() const override { return combo_->currentIndex(); }
  // Example: with 3 entries, SetItemIndex(5) sets -1, so nothing is selected.
  void SetItemIndex(int i) override { combo_->setCurrentIndex(i >= 0 && i < combo_->count() ? i : -1); }

 private:
  QComboBox* combo_;
};

// ---- the about box's controls ----

// A 3-D text label: a windowless control that TExLabel paints through the canvas.
// Qt shows the parent through whatever the label leaves unpainted.
class ExLabelWidget : public QWidget {
 public:
  // A repaint asked for by the label becomes a Qt update. design_ remembers the designed caption
  // for the stretch test in paintEvent.
  ExLabelWidget(const std::string& design, QWidget* parent) : QWidget(parent), design_(design) {
    label.onRepaint = [this](bool) { update(); };
  }
  widgets::TExLabel label;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtCanvas canvas(p, palette());
    // The designed caption fits its box, as it did in the font of the layout.
    if (label.caption == design_) canvas.SetStretch(FittingStretch(label.font, label.caption, width()));
    label.Paint(canvas);
  }
  // Resize and move events keep TExLabel's geometry fields in step with the widget, in coordinates
  // relative to the parent.
  void resizeEvent(QResizeEvent*) override {
    label.width = width();
    label.height = height();
  }
  void moveEvent(QMoveEvent*) override {
    label.left = x();
    label.top = y();
  }
  // The enabled flag is mirrored into the label; the base handler still runs.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) label.enabled = isEnabled();
    QWidget::changeEvent(e);
  }

 private:
  std::string design_;
};

class ExLabelControl : public QtControl<ui::ExLabelControl> {
 public:
  ExLabelControl(const ui::ControlDesc& d, ExLabelWidget* w) : QtControl(d, w), w_(w) {}
  // The core gets the label itself and may set its fields directly.
  widgets::TExLabel& Label() override { return w_->label; }
  std::string Text() const override { return w_->label.caption; }
  // The caption field is assigned directly, so the repaint is asked for here.
  void SetText(const std::string& t) override {
    w_->label.caption = t;
    w_->update();
  }

 private:
  ExLabelWidget* w_;
};

// The mail link: a label in the link's colour that follows the press, moves and release.
class UrlLabelWidget : public QWidget {
 public:
  UrlLabelWidget(const port::TFont& font, unsigned align, QWidget* parent)
      : QWidget(parent), font_(font), align_(align) {}
  widgets::TProUrlLabel link;

 protected:
  // The colour is read from link.Color() on each paint, so state set by the mouse handlers shows
  // after their update(). Unlike the labels, every caption is fitted to the width.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtCanvas canvas(p, palette());
    port::TFont f = font_;
    f.color = link.Color();
    canvas.SetStretch(FittingStretch(f, link.Caption, width()));
    canvas.SetFont(f);
    canvas.SetBrushClear();
    port::TRect r{0, 0, width(), height()};
    canvas.DrawText(link.Caption, r, port::DT_EXPANDTABS | align_);
  }
  // Each mouse event is passed to the link in widget coordinates and followed by a repaint, so the
  // colour follows the press.
  void mousePressEvent(QMouseEvent*) override {
    link.MouseDown();
    update();
  }
  // Qt keeps sending moves and the release to the label while a button is held on it.
  void mouseMoveEvent(QMouseEvent* e) override {
    link.MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    link.MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
    update();
  }
  // The link's size follows the widget, so MouseUp can tell whether the release fell inside.
  void resizeEvent(QResizeEvent*) override {
    link.Width = width();
    link.Height = height();
  }

 private:
  port::TFont font_;
  unsigned align_;
};

class UrlLabelControl : public QtControl<ui::UrlLabelControl> {
 public:
  UrlLabelControl(const ui::ControlDesc& d, UrlLabelWidget* w) : QtControl(d, w), w_(w) {}
  widgets::TProUrlLabel& Link() override { return w_->link; }
  std::string Text() const override { return w_->link.Caption; }
  void SetText(const std::string& t) override {
    w_->link.Caption = t;
    w_->update();
  }

 private:
  UrlLabelWidget* w_;
};

// The banner: a picture that opens its URL when clicked (pressed and released on it).
class UrlImageWidget : public QWidget {
 public:
  // A click needs both the left press and the left release on the picture. Example: pressing
  // inside, dragging out and releasing gives no click.
  UrlImageWidget(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}
  widgets::TProUrlImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The picture is drawn unscaled at the origin; a null pixmap draws nothing.
    p.drawPixmap(0, 0, picture_);
  }
  void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) image.Click();
  }

 private:
  QPixmap picture_;
  bool pressed_ = false;
};

class UrlImageControl : public QtControl<ui::UrlImageControl> {
 public:
  UrlImageControl(const ui::ControlDesc& d, UrlImageWidget* w) : QtControl(d, w), w_(w) {}
  widgets::TProUrlImage& Image() override { return w_->image; }

 private:
  UrlImageWidget* w_;
};

// The files of one drop, as the core reads them.
class NameListDrop : public ui::DropSource {
 public:
  // Holds a reference to the names, so it must not outlive the vector; Dropped keeps both on its
  // stack for the dispatch. Name uses at(), so an index out of range throws std::out_of_range.
  // Finish does nothing because the caller owns the names.
  explicit NameListDrop(const std::vector<std::string>& names) : names_(names) {}
  int Count() override { return static_cast<int>(names_.size()); }
  std::string Name(int i) override { return names_.at(static_cast<size_t>(i)); }
  void Finish() override {}

 private:
  const std::vector<std::string>& names_;
};

// Local file and folder names of a drop, in the drop's order.
std::vector<std::string> LocalNames(const QMimeData* mime) {
  // The result is empty for null data, for data without URLs, or when no URL is local. Both drag
  // acceptance and the drop use this, so a drag of remote URLs only is refused.
  std::vector<std::string> names;
  if (!mime || !mime->hasUrls()) return names;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    // A folder may arrive as "dir/"; the entry is the folder's path as for a file.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    // Encoded with the local file-name encoding, as EditBox and ListControl read their bytes.
    names.push_back(QFile::encodeName(path).toStdString());
  }
  return names;
}

// Only these kinds join the tab chain. Labels, frames, panels and the about-box widgets are passed
// over, but their children are still walked.
bool TakesFocus(ui::Kind k) {
  return k == ui::Kind::Edit || k == ui::Kind::Button || k == ui::Kind::ListBox || k == ui::Kind::CheckBox ||
         k == ui::Kind::ComboBox;
}

// CustomizeWindowHint makes only the listed title-bar hints apply. A dialog border returns early,
// so minimise and maximise boxes appear only on ordinary windows.
Qt::WindowFlags FlagsFor(const ui::FormDesc& d) {
  Qt::WindowFlags f = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint;
  if (d.border == ui::FormDesc::Border::Dialog) return f | Qt::Dialog;
  f |= Qt::Window;
  if (d.minimizeBox) f |= Qt::WindowMinimizeButtonHint;
  if (d.maximizeBox) f |= Qt::WindowMaximizeButtonHint;
  return f;
}

}  // namespace

// Takes the first installed family among the wanted face and two named gothic faces. Failing that,
// it takes a proportional Japanese family whose name holds "Gothic" or "Sans", else the first
// Japanese family. If all fail, the wanted face is requested anyway and Qt substitutes. The pixel
// size is fontHeight, or 12 when that is not positive.
QFont WindowFont(const ui::FormDesc& desc) {
  const QStringList families = QFontDatabase::families();
  QString family;
  const QString wanted = Q(desc.fontFace.empty() ? ui::kFontFace : desc.fontFace);
  for (const QString& f : {wanted, QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")})
    if (families.contains(f)) {
      family = f;
      break;
    }
  if (family.isEmpty()) {
    // Any proportional Japanese sans: prefer a name that says gothic or sans.
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString& f : japanese)
      if (!QFontDatabase::isFixedPitch(f) &&
          (f.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive) ||
           f.contains(QStringLiteral("Sans"), Qt::CaseInsensitive))) {
        family = f;
        break;
      }
    if (family.isEmpty() && !japanese.isEmpty()) family = japanese.first();
  }
  QFont font(family.isEmpty() ? wanted : family);
  font.setPixelSize(desc.fontHeight > 0 ? desc.fontHeight : 12);
  return font;
}

// ---- the window ----

FormWindow::FormWindow(QtForm& form, QWidget* parent) : QDialog(parent), form_(form) {}

// The base handler runs first; FirstShow acts only on the first showing.
void FormWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  form_.FirstShow();
}

// The core's FormCloseQuery may veto the close. In a modal showing, done(mrCancel) ends exec with
// that result. Otherwise closed_ is set and onClosed is called.
void FormWindow::closeEvent(QCloseEvent* e) {
  if (!form_.CloseQuery()) {
    e->ignore();
    return;
  }
  e->accept();
  if (form_.inModal_) {
    // The close box ends a modal showing as Cancel; the form stays for the next showing.
    done(ui::mrCancel);
    return;
  }
  form_.closed_ = true;
  if (form_.onClosed) form_.onClosed();
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
  // held keeps only Shift, Ctrl, Alt and Meta. Esc with any of them goes to QDialog.
  const auto held = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (e->key() == Qt::Key_Escape && !held) {
    // Esc presses the cancel button; a form without one ignores it (QDialog would hide itself).
    for (const ui::ControlDesc& d : form_.desc_.controls)
      if (d.Has(ui::CancelButton))
        if (auto* b = qobject_cast<QPushButton*>(form_.Widget(d.name)); b && b->isVisible() && b->isEnabled()) {
          b->click();
          e->accept();
          return;
        }
    // Ignoring the key lets it propagate to the parent instead of QDialog hiding the window.
    e->ignore();
    return;
  }
  // Other keys go to QDialog, which presses the default button on Enter.
  QDialog::keyPressEvent(e);
}

// The drag is accepted only when it carries at least one local file or folder; moves are checked
// the same way.
void FormWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (!LocalNames(e->mimeData()).empty()) e->acceptProposedAction();
  else e->ignore();
}

void FormWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (!LocalNames(e->mimeData()).empty()) e->acceptProposedAction();
  else e->ignore();
}

void FormWindow::dropEvent(QDropEvent* e) {
  const std::vector<std::string> names = LocalNames(e->mimeData());
  if (names.empty()) {
    e->ignore();
    return;
  }
  // Only the local names reach the core, in the drop's order.
  e->acceptProposedAction();
  form_.Dropped(names);
}

// ---- the form ----

QtForm::QtForm(QtApp& app, const ui::FormDesc& desc, ui::FormEvents& sink)
    : app_(app), desc_(desc), sink_(sink) {
  // The window has no parent. It gets a fixed size, so the user cannot resize it. A centred form
  // is positioned by Show or ShowModal instead. Build must run before BuildTabOrder, which reads
  // widgets_. The form is registered in app_.forms_ until the destructor removes it.
  window_ = new FormWindow(*this, nullptr);
  window_->setObjectName(Q(desc.name));
  window_->setWindowTitle(Q(desc.caption));
  window_->setWindowFlags(FlagsFor(desc));
  window_->setFont(WindowFont(desc));
  window_->setFixedSize(desc.clientWidth, desc.clientHeight);
  if (!desc.centered) window_->move(desc.left, desc.top);
  Build();
  BuildTabOrder();
  app_.forms_.push_back(this);
}

// The height is stored negated: an unset height gives 12, stored as -12.
port::TFont QtForm::FormFont() const {
  port::TFont f;
  f.name = desc_.fontFace.empty() ? ui::kFontFace : desc_.fontFace;
  f.height = -(desc_.fontHeight > 0 ? desc_.fontHeight : 12);
  f.color = port::clWindowText;
  return f;
}

// The adapters are cleared before the window is deleted because they point at widgets that the
// window owns as Qt children. The popup menu, parented to the window, is deleted with it.
QtForm::~QtForm() {
  auto& f = app_.forms_;
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  controls_.clear();
  delete window_;
}

// A parent is looked up with at(), so a container must appear before its children in the
// description, or std::out_of_range is thrown.
void QtForm::Build() {
  for (const ui::ControlDesc& d : desc_.controls) {
    QWidget* parent = d.parent.empty() ? static_cast<QWidget*>(window_) : widgets_.at(d.parent);
    QWidget* w = nullptr;
    std::unique_ptr<ui::Control> control;
    switch (d.kind) {
      case ui::Kind::Edit: {
        auto* e = new QLineEdit(Q(d.caption), parent);
        // Drops go to the form, never into the text.
        e->setAcceptDrops(false);
        w = e;
        control = std::make_unique<EditBox>(d, e);
        break;
      }
      case ui::Kind::Button: {
        auto* b = new QPushButton(Q(d.caption), parent);
        if (d.Has(ui::DefaultButton)) b->setDefault(true);
        // The lambda keeps a reference into desc_.controls, which must stay valid as long as the
        // button lives.
        QObject::connect(b, &QPushButton::clicked, b, [this, &d] { Click(d); });
        w = b;
        control = std::make_unique<QtControl<ui::Control>>(d, w);
        break;
      }
      case ui::Kind::ListBox: {
        auto* l = new ListWidget(parent);
        // MultiSelect allows Shift and Ctrl ranges; otherwise one entry at a time.
        l->setSelectionMode(d.Has(ui::MultiSelect) ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
        l->setUniformItemSizes(true);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The delegate is parented to the list and is deleted with it.
        if (d.itemHeight > 0) l->setItemDelegate(new FixedHeightDelegate(d.itemHeight, l));
        l->setAcceptDrops(false);
        if (!d.onClick.empty()) l->onDoubleClick = [this, &d] { Click(d); };
        w = l;
        control = std::make_unique<ListControl>(d, l);
        break;
      }
      case ui::Kind::CheckBox: {
        auto* c = new QCheckBox(Q(d.caption), parent);
        c->setChecked(d.Has(ui::Checked));
        // clicked fires for user clicks, not for setChecked, so SetChecked from the core does not
        // run the handler.
        if (!d.onClick.empty()) QObject::connect(c, &QCheckBox::clicked, c, [this, &d] { Click(d); });
        w = c;
        control = std::make_unique<CheckControl>(d, c);
        break;
      }
      case ui::Kind::ComboBox: {
        auto* c = new QComboBox(parent);
        c->setEditable(false);
        for (const std::string& item : d.items) c->addItem(Q(item));
        if (d.itemHeight > 0) c->setItemDelegate(new FixedHeightDelegate(d.itemHeight, c));
        // A new drop-down list has no entry selected.
        c->setCurrentIndex(-1);
        c->setAcceptDrops(false);
        w = c;
        control = std::make_unique<ComboControl>(d, c);
        break;
      }
      case ui::Kind::GroupBox: {
        // A Rule becomes a sunken horizontal line; any other group box is a titled QGroupBox.
        if (d.Has(ui::Rule)) {
          auto* f = new QFrame(parent);
          f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
          w = f;
        } else {
          w = new QGroupBox(Q(d.caption), parent);
        }
        control = std::make_unique<QtControl<ui::Control>>(d, w);
        break;
      }
      case ui::Kind::Panel: {
        auto* f = new QFrame(parent);
        if (d.Has(ui::NoBorder)) f->setFrameStyle(QFrame::NoFrame);
        else if (d.Has(ui::BevelLowered)) f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        f->setLineWidth(1);
        // A panel covers what lies beneath it (the Progress view lies over the main window's controls).
        f->setAutoFillBackground(true);
        w = f;
        control = std::make_unique<QtControl<ui::Control>>(d, w);
        break;
      }
      case ui::Kind::ExLabel: {
        auto* l = new ExLabelWidget(d.caption, parent);
        widgets::TExLabel& x = l->label;
        x.caption = d.caption;
        x.alignment = d.Has(ui::AlignCenter) ? widgets::taCenter
                      : d.Has(ui::AlignRight) ? widgets::taRightJustify
                                              : widgets::taLeftJustify;
        x.font = FormFont();
        x.enabled = !d.Has(ui::Disabled);
        w = l;
        control = std::make_unique<ExLabelControl>(d, l);
        break;
      }
      case ui::Kind::UrlLabel: {
        // A font of its own: the window's face and height, blue, no underline.
        port::TFont font = FormFont();
        font.color = port::clBlue;
        const unsigned align = d.Has(ui::AlignCenter)  ? port::DT_CENTER
                               : d.Has(ui::AlignRight) ? port::DT_RIGHT
                                                       : port::DT_LEFT;
        auto* l = new UrlLabelWidget(font, align, parent);
        l->link.Caption = d.caption;
        l->link.URL = d.url;
        l->setCursor(Qt::PointingHandCursor);
        if (!d.hint.empty()) l->setToolTip(Q(d.hint));
        w = l;
        control = std::make_unique<UrlLabelControl>(d, l);
        break;
      }
      case ui::Kind::UrlImage: {
        QPixmap picture;
        // The picture is loaded from the resources as ":/brimvale/<name>.bmp". A failed load
        // leaves a null pixmap, and the widget keeps its designed bounds.
        if (!d.picture.empty()) picture.load(QStringLiteral(":/brimvale/") + Q(d.picture) + QStringLiteral(".bmp"));
        auto* l = new UrlImageWidget(picture, parent);
        l->image.URL = d.url;
        l->setCursor(Qt::PointingHandCursor);
        if (!d.hint.empty()) l->setToolTip(Q(d.hint));
        // AutoSize: the control takes the size of its picture.
        if (!picture.isNull()) l->setFixedSize(picture.size());
        w = l;
        control = std::make_unique<UrlImageControl>(d, l);
        break;
      }
      case ui::Kind::Label: {
        auto* l = new FormLabel(d, parent);
        l->setTextFormat(Qt::PlainText);
        l->setMargin(0);
        l->setIndent(0);
        Qt::Alignment a = Qt::AlignTop | Qt::AlignLeft;
        if (d.Has(ui::AlignCenter)) a = Qt::AlignTop | Qt::AlignHCenter;
        if (d.Has(ui::AlignRight)) a = Qt::AlignTop | Qt::AlignRight;
        l->setAlignment(a);
        // The geometry is set here, before the adapter is built, so RightAlignedLabel's first Fit
        // sees the designed y and height.
        l->setGeometry(d.bounds.left, d.bounds.top, d.bounds.width, d.bounds.height);
        w = l;
        if (d.Has(ui::AlignRight)) control = std::make_unique<RightAlignedLabel>(d, l);
        else control = std::make_unique<QtControl<ui::Control>>(d, w);
        break;
      }
    }
    w->setObjectName(Q(d.name));
    // Right-aligned labels are skipped so their fitted geometry is not overwritten.
    if (!(d.kind == ui::Kind::Label && d.Has(ui::AlignRight)))
      w->setGeometry(d.bounds.left, d.bounds.top, d.bounds.width, d.bounds.height);
    if (d.Has(ui::Disabled)) w->setEnabled(false);
    // Hidden only sets the control's own flag; the other controls appear when the window is shown.
    w->setVisible(!d.Has(ui::Hidden));
    // A later control with the same name replaces the earlier one in both maps.
    widgets_[d.name] = w;
    controls_[d.name] = std::move(control);
  }
  // Labels with a focus control move the focus there with their accelerator.
  for (const ui::ControlDesc& d : desc_.controls)
    if (!d.focusControl.empty())
      if (auto* l = qobject_cast<QLabel*>(widgets_.at(d.name)))
        if (QWidget* target = Widget(d.focusControl)) l->setBuddy(target);

  // The popup is built only when the description has entries. A "-" caption becomes a separator.
  // Each handler keeps a reference into desc_.popup and runs through Dispatch.
  if (!desc_.popup.empty()) {
    popup_ = new QMenu(window_);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const ui::MenuItemDesc& m : desc_.popup) {
      QAction* a = m.caption == "-" ? popup_->addSeparator() : popup_->addAction(Q(m.caption));
      a->setObjectName(Q(m.name));
      if (!m.onClick.empty())
        QObject::connect(a, &QAction::triggered, popup_,
                         [this, &m] { ui::Dispatch(app_, [&] { sink_.Invoke(m.onClick); }); });
    }
  }
}

// Walks depth-first from the window. Controls with tabOrder below 0 are left out together with
// their children. stable_sort keeps description order for equal tabOrder. Example: A(0), panel
// P(1) holding X(0) and Y(1), and B(2) give the chain A, X, Y, B.
void QtForm::BuildTabOrder() {
  // Tab order is kept per parent; a container's controls follow the container.
  std::vector<QWidget*> chain;
  std::function<void(const std::string&)> walk = [&](const std::string& parent) {
    std::vector<const ui::ControlDesc*> level;
    for (const ui::ControlDesc& d : desc_.controls)
      if (d.parent == parent && d.tabOrder >= 0) level.push_back(&d);
    std::stable_sort(level.begin(), level.end(),
                     [](const ui::ControlDesc* a, const ui::ControlDesc* b) { return a->tabOrder < b->tabOrder; });
    for (const ui::ControlDesc* d : level) {
      if (TakesFocus(d->kind)) chain.push_back(widgets_.at(d->name));
      walk(d->name);
    }
  };
  walk("");
  // Each adjacent pair is linked, which gives Qt the whole order.
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  // The first control in tab order has the focus when the window opens.
  if (!chain.empty()) chain.front()->setFocus(Qt::OtherFocusReason);
}

ui::Control* QtForm::Find(const std::string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second.get();
}

// Returns null when the focus is in another window or on no widget.
ui::Control* QtForm::FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  for (const auto& [name, w] : widgets_)
    if (w == focus) return Find(name);
  return nullptr;
}

// Only the push button with the given control's name becomes the default; every other push button
// loses the flag.
void QtForm::SetDefaultButton(ui::Control& button) {
  for (const auto& [name, w] : widgets_)
    if (auto* b = qobject_cast<QPushButton*>(w)) b->setDefault(name == button.Desc().name);
}

QWidget* QtForm::Widget(const std::string& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

// These are the widget's sizes, which exclude the window frame.
int QtForm::ClientWidth() const { return window_->width(); }
int QtForm::ClientHeight() const { return window_->height(); }

void QtForm::SetClientSize(int width, int height) { window_->setFixedSize(width, height); }

// suspended_ counts nested requests. Example: two Minimized calls then one restore keep repaints
// off, and a second restore turns them on. A restore at a count of 0 does nothing.
void QtForm::SetWindowState(ui::WindowState state) {
  // Minimising around a layout change only keeps it from being painted half done;
  // suspending repaints does that without the window leaving the screen.
  if (state == ui::WindowState::Minimized) {
    if (suspended_++ == 0) window_->setUpdatesEnabled(false);
  } else if (suspended_ > 0 && --suspended_ == 0) {
    window_->setUpdatesEnabled(true);
  }
}

bool QtForm::Visible() const { return window_->isVisible(); }

void QtForm::Close() { window_->close(); }

void QtForm::Show() {
  // Moves the window so that its centre lands on the centre of the screen's available area, using
  // its current size.
  if (desc_.centered) window_->move(window_->screen()->availableGeometry().center() - window_->rect().center());
  window_->show();
  window_->activateWindow();
}

// inModal_ is set around exec so that closeEvent and EndModal know a modal showing runs. The
// result starts at mrNone, and exec returns the value passed to done.
int QtForm::ShowModal() {
  if (desc_.centered) window_->move(window_->screen()->availableGeometry().center() - window_->rect().center());
  inModal_ = true;
  window_->setResult(ui::mrNone);
  const int r = window_->exec();
  inModal_ = false;
  return r;
}

// Outside a modal showing this does nothing.
void QtForm::EndModal(int result) {
  if (inModal_) window_->done(result);
}

void QtForm::OpenPopup(const QPoint& globalPos) {
  if (popup_) popup_->popup(globalPos);
}

// A control with a nonzero modalResult ends the modal showing, and its onClick handler is not run.
void QtForm::Click(const ui::ControlDesc& d) {
  if (d.modalResult != 0) {
    EndModal(d.modalResult);
    return;
  }
  if (!d.onClick.empty()) ui::Dispatch(app_, [&] { sink_.Invoke(d.onClick); });
}

// Later showings return at once. Drops are enabled on the first showing, before the core's
// FormShow runs.
void QtForm::FirstShow() {
  if (shown_) return;
  shown_ = true;
  if (desc_.acceptsDrops) window_->setAcceptDrops(true);
  ui::Dispatch(app_, [&] { sink_.FormShow(); });
}

// canClose starts true and takes the sink's answer.
bool QtForm::CloseQuery() {
  bool canClose = true;
  ui::Dispatch(app_, [&] { canClose = sink_.FormCloseQuery(); });
  return canClose;
}

void QtForm::EndSession() {
  ui::Dispatch(app_, [&] { sink_.EndSession(); });
}

// The drop references names and lives on the stack only for the dispatch.
void QtForm::Dropped(const std::vector<std::string>& names) {
  NameListDrop drop(names);
  ui::Dispatch(app_, [&] { sink_.WMDropFiles(drop); });
}

}  // namespace qtui
