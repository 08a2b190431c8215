/*
 * Runs a folder-browsing dialog over a file-system model filtered to one root folder, and a picker
 * that shows it modally and reports its events to a callback. Paths travel as bytes converted with
 * the local file-name encoding, so names that are not UTF-8 keep their bytes. The dialog's own
 * address serves as its window handle: Browse passes it with each notice, and SetSelection and
 * SetStatusText reach the dialog only while Browse has it open.
 */
#include "platform/qt/folder_picker.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/qt/app.h"

namespace qtui {
namespace {

// Decodes bytes with the file-name encoding; QFile::encodeName turns the result back into the same
// bytes.
QString Decode(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

// The separator is required, so "/home/ab" is not under "/home/a"; "/" holds every path.
bool Under(const QString& path, const QString& folder) {
  return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

// Keeps the root, what lies below it, and the folders on the way to it, so
// that the view can show the root itself as its one top item.
class RootFilter : public QSortFilterProxyModel {
 public:
  RootFilter(const QString& root, QObject* parent) : QSortFilterProxyModel(parent), root_(root) {}

 protected:
  // With root "/home/a", this keeps "/", "/home", "/home/a" and "/home/a/x", and drops "/usr" and
  // "/home/b".
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* m = static_cast<const QFileSystemModel*>(sourceModel());
    const QString path = m->filePath(m->index(row, 0, parent));
    return Under(path, root_) || Under(root_, path);
  }

 private:
  QString root_;
};

}  // namespace

FolderPickerDialog::FolderPickerDialog(const std::string& root, const std::string& title, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FolderPicker"));
  setWindowTitle(QStringLiteral("フォルダの参照"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // A root that names no folder gives the whole tree, as an unparsable root does on Windows.
  const QFileInfo rootInfo(Decode(root));
  // The root is stored cleaned and absolute, so the prefix tests in Under compare like with like.
  root_ = !root.empty() && rootInfo.isDir() ? QDir::cleanPath(rootInfo.absoluteFilePath()) : QStringLiteral("/");

  title_ = new QLabel(Decode(title), this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);

  model_ = new QFileSystemModel(this);
  // Only folders are listed, without the "." and ".." entries.
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
  model_->setRootPath(root_);
  proxy_ = new RootFilter(root_, this);
  proxy_->setSourceModel(model_);

  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("tree"));
  tree_->setModel(proxy_);
  tree_->setHeaderHidden(true);
  // Hides every column but the name.
  for (int c = 1; c < proxy_->columnCount(); ++c) tree_->hideColumn(c);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The view's root is the parent of the root folder. The filter lets no sibling of the root
  // through, so the root is the only top item.
  tree_->setRootIndex(proxy_->mapFromSource(model_->index(root_).parent()));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setTextFormat(Qt::PlainText);
  // Space for one line is kept while the status is empty, so that setting a status later does not
  // resize the layout.
  status_->setMinimumHeight(status_->fontMetrics().height());

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(tree_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  resize(320, 360);

  // The root is selected when the dialog opens; without a root the home folder is shown open.
  const QModelIndex top = IndexOf(root_);
  tree_->setCurrentIndex(top);
  tree_->expand(top);
  if (root.empty() || root_ == QLatin1String("/")) {
    const QModelIndex home = IndexOf(QDir::homePath());
    for (QModelIndex i = home; i.isValid(); i = i.parent()) tree_->expand(i);
  }
  // OK stays disabled when the root could not be found in the model.
  ok_->setEnabled(top.isValid());
  // The model reads folders in the background and sorts them as they arrive, which
  // moves rows after Select scrolled: until the user scrolls or selects, the
  // selection is scrolled into view again whenever the rows change.
  auto follow = [this] {
    // follow_ is set only by Select and cleared by user action, so the view never scrolls away
    // from where the user put it.
    if (!follow_.isEmpty() && tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
  };
  // The connection is queued so that scrollTo runs after the view has taken in the changed rows.
  connect(proxy_, &QAbstractItemModel::layoutChanged, this, follow, Qt::QueuedConnection);
  connect(proxy_, &QAbstractItemModel::rowsInserted, this, follow, Qt::QueuedConnection);
  connect(model_, &QFileSystemModel::directoryLoaded, this, follow, Qt::QueuedConnection);
  // actionTriggered is emitted for user actions on the scroll bar, not for scrolling done by code.
  connect(tree_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { follow_.clear(); });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    ok_->setEnabled(current.isValid());
    // selecting_ is true only inside Select, so only a selection the user makes stops the
    // following.
    if (!selecting_) follow_.clear();
    if (!current.isValid()) return;
    const QString path = PathOf(current);
    if (onSelectionChanged) onSelectionChanged(QFile::encodeName(path).toStdString());
  });
}

void FolderPickerDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Runs only once per dialog, so the initialisation notice is not repeated when the dialog is
  // shown again.
  if (shown_) return;
  shown_ = true;
  // The initialisation notice comes once the dialog is on the screen.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (onShown) onShown();
      },
      Qt::QueuedConnection);
}

QString FolderPickerDialog::PathOf(const QModelIndex& proxyIndex) const {
  return model_->filePath(proxy_->mapToSource(proxyIndex));
}

// Returns an invalid index for an empty path, a path that is not a folder, or a folder outside the
// root.
QModelIndex FolderPickerDialog::IndexOf(const QString& path) const {
  if (path.isEmpty()) return {};
  const QFileInfo info(path);
  if (!info.isDir()) return {};
  const QString clean = QDir::cleanPath(info.absoluteFilePath());
  if (!Under(clean, root_)) return {};
  return proxy_->mapFromSource(model_->index(clean));
}

bool FolderPickerDialog::Select(const std::string& path) {
  const QModelIndex i = IndexOf(Decode(path));
  if (!i.isValid()) return false;
  // Expands every ancestor, so that the selected row can be shown.
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) tree_->expand(p);
  follow_ = PathOf(i);
  selecting_ = true;
  tree_->setCurrentIndex(i);
  selecting_ = false;
  // Scrolls now; the follow handler scrolls again as rows move while loading.
  tree_->scrollTo(i);
  return true;
}

void FolderPickerDialog::SetStatus(const std::string& text) { status_->setText(Decode(text)); }

std::string FolderPickerDialog::Selected() const {
  const QModelIndex i = tree_->currentIndex();
  // Nothing current gives an empty string, which Browse reports as no choice.
  return i.isValid() ? QFile::encodeName(PathOf(i)).toStdString() : std::string();
}

bool QtFolderPicker::Browse(const Request& request, Callback& callback, std::string& chosen) {
  // The owner is the form's window that the component was given (QtForm::NativeHandle).
  QWidget* owner = request.owner ? reinterpret_cast<QWidget*>(request.owner) : app_.DialogParent();
  FolderPickerDialog dialog(request.rootDir, request.title, owner);
  // This handle is what the callback receives and what DialogFor compares against.
  const intptr_t handle = reinterpret_cast<intptr_t>(&dialog);
  // The lambdas capture by reference; this holds because the dialog and its handlers end within
  // this call.
  dialog.onShown = [&] { callback.Notice(handle, port::BFFM_INITIALIZED, nullptr); };
  dialog.onSelectionChanged = [&](const std::string& path) { callback.Notice(handle, port::BFFM_SELCHANGED, &path); };
  // open_ points at the dialog only while RunModal runs, so handles used before or after it find
  // no dialog.
  open_ = &dialog;
  const int result = app_.RunModal(dialog);
  open_ = nullptr;
  // Cancel, or an accepted dialog with nothing selected, returns false.
  if (result != QDialog::Accepted) return false;
  chosen = dialog.Selected();
  return !chosen.empty();
}

FolderPickerDialog* QtFolderPicker::DialogFor(intptr_t window) const {
  // A handle matches only the one dialog open at the time; any other value gives null, and the
  // calls below do nothing.
  return open_ && reinterpret_cast<intptr_t>(open_) == window ? open_ : nullptr;
}

void QtFolderPicker::SetSelection(intptr_t window, const std::string& path) {
  if (FolderPickerDialog* d = DialogFor(window)) d->Select(path);
}

void QtFolderPicker::SetStatusText(intptr_t window, const std::string& text) {
  if (FolderPickerDialog* d = DialogFor(window)) d->SetStatus(text);
}

}  // namespace qtui
