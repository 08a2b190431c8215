#include "platform/qt/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

#include "platform/qt/about_controls.h"

namespace qtui {
namespace {

// An edit box that keeps the exact bytes it was given (a path need not be
// UTF-8 on Linux) while it shows them; once its text was changed, it holds
// the text it shows.
class EditBox : public QtControl<ui::Control> {
 public:
  EditBox(const ui::ControlDesc& d, QLineEdit* e) : QtControl(d, e), edit_(e), bytes_(d.caption) {}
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
  RightAlignedLabel(const ui::ControlDesc& d, QLabel* l)
      : QtControl(d, l),
        label_(l),
        digits_(static_cast<int>(Q(d.caption).size()), QLatin1Char('0')),
        designWidth_(d.bounds.width) {
    right_ = d.bounds.left + d.bounds.width;
    Fit();
  }
  void SetText(const std::string& t) override {
    label_->setText(Q(t));
    Fit();
  }
  void SetBounds(const ui::Rect& r) override {
    right_ = r.left + r.width;
    label_->setGeometry(r.left, r.top, r.width, r.height);
  }

 private:
  void Fit() {
    // Narrowed as far as digits as many as its designed text need to fit its
    // designed box, so that numbers take the room the layout gave them (our
    // gothic's digits are wider than those of the font the layout was made for).
    QFont f = label_->font();
    f.setStretch(QFont::Unstretched);
    for (int stretch = 99; QFontMetrics(f).horizontalAdvance(digits_) > designWidth_ && stretch >= 60; --stretch)
      f.setStretch(stretch);
    if (f != label_->font()) label_->setFont(f);
    const int w = QFontMetrics(f).horizontalAdvance(label_->text());
    label_->setGeometry(right_ - w, label_->y(), w, label_->height());
  }
  QLabel* label_;
  QString digits_;
  int designWidth_;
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

// The entry's bytes are kept beside its shown text, so a name that is not
// valid UTF-8 comes back exactly as it went in; its mark beside them.
constexpr int kBytesRole = Qt::UserRole + 1;
constexpr int kMarkRole = Qt::UserRole + 2;
// Set on a list while any of its entries has a mark: the entries then leave
// room before their text for one.
const char* const kMarksProperty = "brimvaleMarks";

// A run's mark for an entry, drawn in a square of the entry's height: a blue
// triangle for running, a green tick for done, a red cross for failed, a grey
// bar for skipped.
void PaintMark(QPainter& p, const QRect& square, ui::Mark mark) {
  const QRectF r = QRectF(square).adjusted(2.5, 2.5, -2.5, -2.5);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  switch (mark) {
    case ui::Mark::Running: {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x1f, 0x5f, 0xd0));
      const QPointF tri[3] = {r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()};
      p.drawPolygon(tri, 3);
      break;
    }
    case ui::Mark::Done:
      p.setPen(QPen(QColor(0x1a, 0x8a, 0x2e), 2));
      p.drawPolyline(QPolygonF(
          {QPointF(r.left(), r.center().y()), QPointF(r.left() + r.width() * 0.4, r.bottom()), r.topRight()}));
      break;
    case ui::Mark::Failed:
      p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomLeft());
      break;
    case ui::Mark::Skipped:
      p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
      p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
      break;
    case ui::Mark::None:
      break;
  }
  p.restore();
}

// Entry height of a list, fixed as on the designed list box. An entry lower
// than the font's line is drawn lifted, so that descenders are not cut off.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    return QSize(QStyledItemDelegate::sizeHint(o, i).width(), height_);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // Background, selection and focus frame as the style draws them; the text below.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
    if (w && w->property(kMarksProperty).toBool()) {
      const QRect square(r.left(), opt.rect.top(), opt.rect.height(), opt.rect.height());
      PaintMark(*p, square, static_cast<ui::Mark>(index.data(kMarkRole).toInt()));
      r.setLeft(square.right() + 2);
    }
    const QFontMetrics fm(opt.font);
    const int lift = std::max(0, fm.ascent() + fm.descent() - r.height());
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    p->save();
    p->setClipRect(opt.rect);
    p->setFont(opt.font);
    p->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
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
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

class ListControl : public QtControl<ui::ListBox> {
 public:
  ListControl(const ui::ControlDesc& d, ListWidget* l) : QtControl(d, l), list_(l) {}
  int Count() const override { return list_->count(); }
  int ItemIndex() const override { return list_->currentRow(); }

 protected:
  bool ItemAt(int i, std::string& text) const override {
    text = list_->item(i)->data(kBytesRole).toByteArray().toStdString();
    return true;
  }
  bool AddItem(const std::string& t) override {
    if (list_->count() >= kCapacity) return false;
    auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(t)));
    item->setData(kBytesRole, QByteArray::fromStdString(t));
    list_->addItem(item);
    KeepCurrent();
    return true;
  }
  void DeleteAt(int i) override {
    QListWidgetItem* item = list_->takeItem(i);
    marked_ -= item->data(kMarkRole).toInt() != 0;
    delete item;
    KeepCurrent();
    UpdateMarks();
  }
  void Clear() override {
    list_->clear();
    marked_ = 0;
    UpdateMarks();
  }
  bool SelectedAt(int i) const override { return list_->item(i)->isSelected(); }
  void SelectAt(int i, bool s) override { list_->item(i)->setSelected(s); }
  void SetCurrent(int i) override {
    if (i >= 0)
      list_->setCurrentRow(i, QItemSelectionModel::NoUpdate);
    else
      list_->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
  }
  void SetMark(int i, ui::Mark mark, const std::string& tip) override {
    if (i < 0 || i >= list_->count()) return;
    QListWidgetItem* item = list_->item(i);
    marked_ += (mark != ui::Mark::None) - (item->data(kMarkRole).toInt() != 0);
    item->setData(kMarkRole, static_cast<int>(mark));
    item->setToolTip(QString::fromStdString(tip));
    UpdateMarks();
  }
  ui::Mark MarkOf(int i) const override {
    return i >= 0 && i < list_->count() ? static_cast<ui::Mark>(list_->item(i)->data(kMarkRole).toInt())
                                        : ui::Mark::None;
  }
  std::string TipOf(int i) const override {
    return i >= 0 && i < list_->count() ? list_->item(i)->toolTip().toStdString() : std::string();
  }

 private:
  static constexpr int kCapacity = 0x7fffffff;
  int marked_ = 0;  // entries with a mark
  // Room for marks only while an entry has one, so that a list without marks
  // looks as it always has.
  void UpdateMarks() {
    const bool any = marked_ > 0;
    if (list_->property(kMarksProperty).toBool() == any) return;
    list_->setProperty(kMarksProperty, any);
    list_->viewport()->update();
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
  std::string Text() const override { return S(combo_->currentText()); }
  void SetText(const std::string&) override {}
  int ItemIndex() const override { return combo_->currentIndex(); }

 protected:
  void Select(int i) override { combo_->setCurrentIndex(i); }

 private:
  QComboBox* combo_;
};

Created CreateLabel(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  auto* l = new FormLabel(d, a.parent);
  l->setTextFormat(Qt::PlainText);
  l->setMargin(0);
  l->setIndent(0);
  switch (ui::AlignmentOf(d)) {
    case ui::Align::Center:
      l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      break;
    case ui::Align::Right:
      l->setAlignment(Qt::AlignTop | Qt::AlignRight);
      break;
    default:
      l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
      break;
  }
  l->setGeometry(d.bounds.left, d.bounds.top, d.bounds.width, d.bounds.height);
  if (d.Has(ui::AlignRight)) return {std::make_unique<RightAlignedLabel>(d, l), l};
  return {std::make_unique<QtControl<ui::Control>>(d, l), l};
}

Created CreateEdit(const CreateArgs& a) {
  auto* e = new QLineEdit(Q(a.desc.caption), a.parent);
  // Drops go to the form, never into the text.
  e->setAcceptDrops(false);
  return {std::make_unique<EditBox>(a.desc, e), e};
}

Created CreateButton(const CreateArgs& a) {
  auto* b = new QPushButton(Q(a.desc.caption), a.parent);
  if (a.desc.Has(ui::DefaultButton)) b->setDefault(true);
  QObject::connect(b, &QPushButton::clicked, b, [click = a.click] { click(); });
  return {std::make_unique<QtControl<ui::Control>>(a.desc, b), b};
}

Created CreateListBox(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  auto* l = new ListWidget(a.parent);
  l->setSelectionMode(d.Has(ui::MultiSelect) ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
  l->setUniformItemSizes(true);
  // A path longer than the list is wide can be scrolled to.
  l->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  if (d.itemHeight > 0) l->setItemDelegate(new FixedHeightDelegate(d.itemHeight, l));
  l->setAcceptDrops(false);
  if (!d.onClick.empty()) l->onDoubleClick = [click = a.click] { click(); };
  return {std::make_unique<ListControl>(d, l), l};
}

Created CreateCheckBox(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  auto* c = new QCheckBox(Q(d.caption), a.parent);
  c->setChecked(d.Has(ui::Checked));
  if (!d.onClick.empty()) QObject::connect(c, &QCheckBox::clicked, c, [click = a.click] { click(); });
  return {std::make_unique<CheckControl>(d, c), c};
}

Created CreateComboBox(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  auto* c = new QComboBox(a.parent);
  c->setEditable(false);
  for (const std::string& item : d.items) c->addItem(Q(item));
  if (d.itemHeight > 0) c->setItemDelegate(new FixedHeightDelegate(d.itemHeight, c));
  // A new drop-down list has no entry selected.
  c->setCurrentIndex(-1);
  c->setAcceptDrops(false);
  return {std::make_unique<ComboControl>(d, c), c};
}

Created CreateGroupBox(const CreateArgs& a) {
  QWidget* w;
  if (a.desc.Has(ui::Rule)) {
    auto* f = new QFrame(a.parent);
    f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    w = f;
  } else {
    w = new QGroupBox(Q(a.desc.caption), a.parent);
  }
  return {std::make_unique<QtControl<ui::Control>>(a.desc, w), w};
}

Created CreatePanel(const CreateArgs& a) {
  const ui::ControlDesc& d = a.desc;
  auto* f = new QFrame(a.parent);
  if (d.Has(ui::NoBorder))
    f->setFrameStyle(QFrame::NoFrame);
  else if (d.Has(ui::BevelLowered))
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  else
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
  f->setLineWidth(1);
  // A panel covers what lies beneath it (the Progress view lies over the main window's controls).
  f->setAutoFillBackground(true);
  return {std::make_unique<QtControl<ui::Control>>(d, f), f};
}

class ProgressControl : public QtControl<ui::ProgressBar> {
 public:
  ProgressControl(const ui::ControlDesc& d, QProgressBar* b) : QtControl(d, b), bar_(b) {}
  void SetPosition(int p) override {
    position_ = p;
    if (p < 0)
      bar_->reset();
    else
      bar_->setValue(std::min(p, kMax));
  }
  int Position() const override { return position_; }

 private:
  QProgressBar* bar_;
  int position_ = kNone;
};

// A thin bar without text: a few pixels high, it has no room for any.
Created CreateProgress(const CreateArgs& a) {
  auto* b = new QProgressBar(a.parent);
  b->setRange(0, ui::ProgressBar::kMax);
  b->setTextVisible(false);
  b->reset();
  b->setFocusPolicy(Qt::NoFocus);
  return {std::make_unique<ProgressControl>(a.desc, b), b};
}

}  // namespace

Created CreateControl(const CreateArgs& a) {
  Created made;
  switch (a.desc.kind) {
    case ui::Kind::Label:
      made = CreateLabel(a);
      break;
    case ui::Kind::Edit:
      made = CreateEdit(a);
      break;
    case ui::Kind::Button:
      made = CreateButton(a);
      break;
    case ui::Kind::ListBox:
      made = CreateListBox(a);
      break;
    case ui::Kind::CheckBox:
      made = CreateCheckBox(a);
      break;
    case ui::Kind::ComboBox:
      made = CreateComboBox(a);
      break;
    case ui::Kind::GroupBox:
      made = CreateGroupBox(a);
      break;
    case ui::Kind::Panel:
      made = CreatePanel(a);
      break;
    case ui::Kind::ExLabel:
      made = CreateExLabel(a);
      break;
    case ui::Kind::UrlLabel:
      made = CreateUrlLabel(a);
      break;
    case ui::Kind::UrlImage:
      made = CreateUrlImage(a);
      break;
    case ui::Kind::Progress:
      made = CreateProgress(a);
      break;
  }
  const ui::ControlDesc& d = a.desc;
  QWidget* w = made.widget;
  w->setObjectName(Q(d.name));
  // A label sized to its text has placed itself.
  if (!(d.kind == ui::Kind::Label && d.Has(ui::AlignRight)))
    w->setGeometry(d.bounds.left, d.bounds.top, d.bounds.width, d.bounds.height);
  if (d.Has(ui::Disabled)) w->setEnabled(false);
  w->setVisible(!d.Has(ui::Hidden));
  return made;
}

}  // namespace qtui
