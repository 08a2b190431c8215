/*
 * Builds a form's window and its controls from a form description, keeping each control's widget
 * and its control object in two maps keyed by the control's name. FormWindow turns show, close,
 * Esc and drop events into calls on its QtForm, which passes them to the form's event sink through
 * ui::Dispatch. A modal showing runs through exec with inModal_ set, so that the close box ends
 * the showing as Cancel and leaves the form in place for the next one. Each form adds itself to
 * the app's form list when it is built and removes itself when it is destroyed.
 */
#include "platform/qt/form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include <algorithm>

#include "platform/qt/app.h"
#include "platform/qt/controls.h"
#include "platform/qt/font.h"

namespace qtui {
namespace {

// The files of one drop, as the core reads them.
class NameListDrop : public ui::DropSource {
 public:
  // Keeps only a reference, so the vector must outlive the drop; Dropped keeps both on its stack
  // for the length of the dispatched call.
  explicit NameListDrop(const std::vector<std::string>& names) : names_(names) {}
  int Count() override { return static_cast<int>(names_.size()); }
  // at() throws when the core asks for an index outside 0..Count()-1.
  std::string Name(int i) override { return names_.at(static_cast<size_t>(i)); }
  void Finish() override {}

 private:
  const std::vector<std::string>& names_;
};

// Local file and folder names of a drop, in the drop's order.
std::vector<std::string> LocalNames(const QMimeData* mime) {
  std::vector<std::string> names;
  if (!mime || !mime->hasUrls()) return names;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    // A folder may arrive as "dir/"; the entry is the folder's path as for a file.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    // encodeName gives the path as bytes in the local file system's encoding, not as UTF-16.
    names.push_back(QFile::encodeName(path).toStdString());
  }
  return names;
}

Qt::WindowFlags FlagsFor(const ui::FormDesc& d) {
  Qt::WindowFlags f =
      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  // A dialog border returns at once, so the minimise and maximise settings have no effect on it.
  if (d.border == ui::FormDesc::Border::Dialog) return f | Qt::Dialog;
  f |= Qt::Window;
  if (d.minimizeBox) f |= Qt::WindowMinimizeButtonHint;
  if (d.maximizeBox) f |= Qt::WindowMaximizeButtonHint;
  return f;
}

}  // namespace

FormWindow::FormWindow(QtForm& form, QWidget* parent) : QDialog(parent), form_(form) {}

void FormWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  form_.FirstShow();
}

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
  // Only a non-modal close marks the form closed and runs onClosed.
  form_.closed_ = true;
  if (form_.onClosed) form_.onClosed();
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
  const auto held = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (e->key() == Qt::Key_Escape && !held) {
    // Esc presses the cancel button; a form without one ignores it (QDialog would hide itself).
    if (const ui::ControlDesc* d = ui::EscapeButton(form_))
      if (auto* b = qobject_cast<QPushButton*>(form_.Widget(d->name))) {
        b->click();
        e->accept();
        return;
      }
    e->ignore();
    return;
  }
  QDialog::keyPressEvent(e);
}

void FormWindow::dragEnterEvent(QDragEnterEvent* e) {
  // The names are worked out again on every enter and move, and the drag is taken only when at
  // least one local file or folder is in it.
  if (!LocalNames(e->mimeData()).empty())
    e->acceptProposedAction();
  else
    e->ignore();
}

void FormWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (!LocalNames(e->mimeData()).empty())
    e->acceptProposedAction();
  else
    e->ignore();
}

void FormWindow::dropEvent(QDropEvent* e) {
  const std::vector<std::string> names = LocalNames(e->mimeData());
  if (names.empty()) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  form_.Dropped(names);
}

QtForm::QtForm(QtApp& app, const ui::FormDesc& desc, ui::FormEvents& sink) : app_(app), desc_(desc), sink_(sink) {
  // The window is created without a parent; the destructor deletes it.
  window_ = new FormWindow(*this, nullptr);
  window_->setObjectName(Q(desc.name));
  window_->setWindowTitle(Q(desc.caption));
  window_->setWindowFlags(FlagsFor(desc));
  window_->setFont(WindowFont(desc));
  window_->setFixedSize(desc.clientWidth, desc.clientHeight);
  if (!desc.centered) window_->move(desc.left, desc.top);
  // Build runs before BuildTabOrder because the tab order looks each control's widget up in
  // widgets_.
  Build();
  BuildTabOrder();
  app_.forms_.push_back(this);
}

QtForm::~QtForm() {
  auto& f = app_.forms_;
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  // The control objects go first, while the widgets they belong to still exist; deleting the
  // window then deletes the child widgets.
  controls_.clear();
  delete window_;
}

void QtForm::Build() {
  for (const ui::ControlDesc& d : desc_.controls) {
    // A parent must come earlier in the description than its children, otherwise widgets_.at
    // throws.
    QWidget* parent = d.parent.empty() ? static_cast<QWidget*>(window_) : widgets_.at(d.parent);
    // The click handler holds a reference into desc_.controls, so the description must outlive the
    // form.
    Created made = CreateControl({d, desc_, parent, [this, &d] { Click(d); }});
    widgets_[d.name] = made.widget;
    controls_[d.name] = std::move(made.control);
  }
  // Delete in a list runs its delete command (Ctrl+A is the list's own).
  for (const ui::ControlDesc& d : desc_.controls) {
    if (d.kind != ui::Kind::ListBox || d.onDeleteKey.empty()) continue;
    // WidgetShortcut makes Delete act only while the list itself has the focus.
    auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), widgets_.at(d.name), nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(del, &QShortcut::activated, del,
                     [this, &d] { ui::ListKeyPressed(app_, sink_, Get<ui::ListBox>(d.name), ui::ListKey::Delete); });
  }
  // Labels with a focus control move the focus there with their accelerator.
  for (const ui::ControlDesc& d : desc_.controls)
    if (!d.focusControl.empty())
      if (auto* l = qobject_cast<QLabel*>(widgets_.at(d.name)))
        if (QWidget* target = Widget(d.focusControl)) l->setBuddy(target);

  if (!desc_.popup.empty()) {
    popup_ = new QMenu(window_);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const ui::MenuItemDesc& m : desc_.popup) {
      // A "-" caption gives a separator, which still receives the item's name and any click
      // handler.
      QAction* a = m.caption == "-" ? popup_->addSeparator() : popup_->addAction(Q(m.caption));
      a->setObjectName(Q(m.name));
      if (!m.onClick.empty())
        QObject::connect(a, &QAction::triggered, popup_, [this, &m] { ui::RunHandler(app_, sink_, m.onClick); });
    }
  }
}

void QtForm::BuildTabOrder() {
  std::vector<QWidget*> chain;
  for (const ui::ControlDesc* d : ui::TabOrder(desc_)) chain.push_back(widgets_.at(d->name));
  // Links neighbours in pairs: for A, B, C it sets A before B and B before C.
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  // The first control in tab order has the focus when the window opens.
  if (!chain.empty()) chain.front()->setFocus(Qt::OtherFocusReason);
}

ui::Control* QtForm::Find(const std::string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second.get();
}

ui::Control* QtForm::FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  // Gives nullptr when the focus is in no widget of this form, including when it is in another
  // window.
  for (const auto& [name, w] : widgets_)
    if (w == focus) return Find(name);
  return nullptr;
}

void QtForm::SetDefaultButton(ui::Control& button) {
  for (const auto& [name, w] : widgets_)
    if (auto* b = qobject_cast<QPushButton*>(w)) b->setDefault(name == button.Desc().name);
}

void QtForm::SetCaption(const std::string& caption) { window_->setWindowTitle(Q(caption)); }

void QtForm::Activate() {
  // On X11 the window manager decides whether the window really comes up.
  if (window_->isMinimized()) window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

QWidget* QtForm::Widget(const std::string& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

int QtForm::ClientWidth() const { return window_->width(); }
int QtForm::ClientHeight() const { return window_->height(); }

void QtForm::SetClientSize(int width, int height) { window_->setFixedSize(width, height); }

void QtForm::SetWindowState(ui::WindowState state) {
  // Minimising around a layout change only keeps it from being painted half done;
  // suspending repaints does that without the window leaving the screen.
  if (state == ui::WindowState::Minimized) {
    // A counter makes the calls nest: Minimized twice and then Normal twice turns repainting back
    // on only at the second Normal.
    if (suspended_++ == 0) window_->setUpdatesEnabled(false);
  } else if (suspended_ > 0 && --suspended_ == 0) {
    window_->setUpdatesEnabled(true);
  }
}

bool QtForm::Visible() const { return window_->isVisible(); }

void QtForm::Close() { window_->close(); }

void QtForm::Show() {
  // Puts the window's centre on the centre of the screen's free area; e.g. a free area of
  // 1920x1040 has its centre at (960,520), and a 400x300 window has its centre at (199,149), so it
  // moves to (761,371).
  if (desc_.centered) window_->move(window_->screen()->availableGeometry().center() - window_->rect().center());
  window_->show();
  window_->activateWindow();
}

int QtForm::ShowModal() {
  if (desc_.centered) window_->move(window_->screen()->availableGeometry().center() - window_->rect().center());
  inModal_ = true;
  // The result is reset to mrNone, so a showing does not start with the result of the previous
  // one.
  window_->setResult(ui::mrNone);
  const int r = window_->exec();
  inModal_ = false;
  return r;
}

void QtForm::EndModal(int result) {
  // Outside a modal showing this does nothing.
  if (inModal_) window_->done(result);
}

void QtForm::OpenPopup(const QPoint& globalPos) {
  if (popup_) popup_->popup(globalPos);
}

void QtForm::Click(const ui::ControlDesc& d) { ui::Click(app_, *this, sink_, d); }

void QtForm::FirstShow() {
  // FormShow runs on the first showing only; drops are turned on at that point too.
  if (shown_) return;
  shown_ = true;
  if (desc_.acceptsDrops) window_->setAcceptDrops(true);
  ui::Dispatch(app_, [&] { sink_.FormShow(); });
}

bool QtForm::CloseQuery() {
  bool canClose = true;
  // The sink's answer is stored from inside the dispatched call.
  ui::Dispatch(app_, [&] { canClose = sink_.FormCloseQuery(); });
  return canClose;
}

void QtForm::EndSession() {
  ui::Dispatch(app_, [&] { sink_.EndSession(); });
}

void QtForm::Dropped(const std::vector<std::string>& names) {
  // The drop lives on this stack frame, so the sink must not keep it once WMDropFiles returns.
  NameListDrop drop(names);
  ui::Dispatch(app_, [&] { sink_.WMDropFiles(drop); });
}

}  // namespace qtui
