/*
 * Builds the real program on top of test ports and a Qt app whose modal hook intercepts every
 * dialog: message boxes are recorded and answered with their first button, file dialogs and the
 * folder picker go to a test's callbacks or are rejected, and any other dialog runs through exec.
 * The Harness owns the ports, the settings file and the program; its constructor clears the
 * encoder's test variables and points the encoder log at LogPath before the program starts.
 * RunShown and ClickAndRunShown run a test's actions once a dialog is on screen and then close the
 * dialog if it is still open, so a test cannot hang. DropOn and TabChain drive drag-and-drop and
 * Tab focus.
 */
#include "harness.h"

#include <stdlib.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

#include "support/encoder_log.h"

namespace qttest {

UrlRecorder::UrlRecorder(const QString& scheme) : scheme_(scheme) {
  // Registers this object's "open" slot as the handler for the scheme, so
  // QDesktopServices::openUrl for that scheme comes here instead of starting a program; the
  // destructor removes the handler.
  QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder() { QDesktopServices::unsetUrlHandler(scheme_); }

// Keeps only the argument list of each logged encoder run, in log order.
std::vector<std::vector<std::string>> EncoderRuns(const std::string& logPath) {
  std::vector<std::vector<std::string>> runs;
  for (testsupport::EncoderRecord& r : testsupport::ReadEncoderLog(logPath)) runs.push_back(std::move(r.args));
  return runs;
}

app::ServicePorts Harness::Ports(port::ShellVerb* shellVerb) {
  app::ServicePorts ports;
  ports.app = &app;
  ports.encoder = &encoder;
  ports.fs = &fs;
  ports.settings = &store;
  // A shell verb passed by the test replaces the harness's own; after the named ports are set, the
  // rest is left to fakes.FillIn.
  ports.verb = shellVerb ? shellVerb : &verb;
  ports.folders = &picker;
  fakes.FillIn(ports);
  return ports;
}

Harness::Harness(std::vector<std::string> args, std::string encoderPath, port::ShellVerb* shellVerb)
    : store(dir + "/brimvale.ini"), picker(app), services(Ports(shellVerb), encode::Traits::Posix()) {
  services.args = std::move(args);
  // Clears variables that an earlier test may have set, so every harness starts with the encoder's
  // default behaviour.
  for (const char* v : {"BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_FAIL_IF", "BRIMVALE_TEST_CRASH",
                        "BRIMVALE_TEST_FLOOD_KB", "BRIMVALE_TEST_NO_OUTPUT"})
    unsetenv(v);
  setenv("BRIMVALE_TEST_LOG", LogPath().c_str(), 1);
  // Writes the settings file before the program exists, so the program starts with encoderPath as
  // its encoder.
  WriteFile(store.Path(), "[Setting]\nOggPath=" + encoderPath + "\n");

  app.modalHook = [this](QDialog& d) -> int {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
      const QList<QAbstractButton*> buttons = box->buttons();
      // Answers with the standard value of the box's first button, or 0 for a box without buttons.
      return buttons.isEmpty() ? 0 : box->standardButton(buttons.first());
    }
    if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
      ++fileDialogs;
      return onFileDialog ? onFileDialog(*fd) : QDialog::Rejected;
    }
    if (auto* fp = dynamic_cast<qtui::FolderPickerDialog*>(&d)) {
      ++folderPickers;
      // Without an onFolderPicker callback the picker is rejected without being shown.
      return onFolderPicker ? onFolderPicker(*fp) : QDialog::Rejected;
    }
    return d.exec();
  };

  // The start-up order of the program: title, main window, about box, options dialog.
  app.SetTitle("Brimvale");
  // Each new process is a real POSIX process, so the encoder actually runs and writes the log.
  services.newProcess = [] { return std::make_unique<posix::PosixProcess>(); };
  program = std::make_unique<app::Program>(services);
  main = &program->Main();
  about = &program->About();
  options = &program->Options();
}

// Destroys the program before any other member, since the program was built from the harness's
// ports.
Harness::~Harness() { program.reset(); }

qtui::QtForm& Harness::Form() { return static_cast<qtui::QtForm&>(main->form()); }

QWidget* Harness::Window() { return Form().Window(); }

std::vector<std::string> Harness::Entries() {
  std::vector<std::string> v;
  for (int i = 0; i < List().Count(); ++i) v.push_back(List().Item(i));
  return v;
}

void Harness::Append(const std::vector<std::string>& entries) {
  for (const std::string& e : entries) List().Append(e);
}

void Harness::Show() {
  Form().Show();
  // Waiting for activation matters because the key and focus tests read QApplication::focusWidget
  // right after Show.
  if (!QTest::qWaitForWindowActive(Window())) ADD_FAILURE() << "the main window did not become active";
}

bool DropOn(QWidget* target, const QStringList& paths, QPoint local) {
  QWidget* window = target->window();
  // A negative x means no point was given, so the target's centre is used.
  if (local.x() < 0) local = target->rect().center();
  const QPoint pos = target->mapTo(window, local);
  QWindow* handle = window->windowHandle();
  if (!handle) return false;
  QMimeData mime;
  QList<QUrl> urls;
  // Strings containing "://" are taken as URLs and all others as local paths.
  for (const QString& p : paths) urls << (p.contains(QStringLiteral("://")) ? QUrl(p) : QUrl::fromLocalFile(p));
  mime.setUrls(urls);
  // File managers also offer the names as plain text, which an edit box would take.
  mime.setText(paths.join(QLatin1Char('\n')));
  QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // The events go to the native window, so Qt routes them to the widget under the point as it does
  // for a real drag.
  QCoreApplication::sendEvent(handle, &enter);
  // A rejected enter is followed by a leave, as a real drag would send, and the drop is reported
  // as not taken.
  if (!enter.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(handle, &leave);
    return false;
  }
  QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &move);
  QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &drop);
  return drop.isAccepted();
}

int RunShown(QDialog& dialog, const std::function<void()>& act) {
  // With the dialog as context, the timer fires inside exec's loop once the dialog is running, and
  // is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &dialog, [&dialog, act] {
    act();
    QTimer::singleShot(0, &dialog, [&dialog] {
      // Rejects a dialog that act left open, so that exec always returns.
      if (dialog.isVisible()) dialog.reject();
    });
  });
  return dialog.exec();
}

bool ClickAndRunShown(QWidget* button, qtui::QtForm& form, const std::function<void()>& act) {
  struct ShowHook : QObject {
    std::function<void()> run;
    // On the first Show of the form's window, queues run and clears it, so act runs once the
    // window is up and never twice.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show && run) {
        QTimer::singleShot(0, run);
        run = nullptr;
      }
      return false;
    }
  } hook;
  // Counts the showings, so that the clean-up of one never ends a later one.
  static int showings = 0;
  QWidget* window = form.Window();
  bool ran = false;
  const int showing = ++showings;
  // ran tells the caller whether the window was ever shown.
  hook.run = [&form, window, act, &ran, showing] {
    ran = true;
    act();
    QTimer::singleShot(0, window, [&form, window, showing] {
      // Ends only the showing this call started; if a later ClickAndRunShown has raised the count,
      // this clean-up does nothing.
      if (showings == showing && window->isVisible()) form.EndModal(ui::mrCancel);
    });
  };
  window->installEventFilter(&hook);
  // The click leads to the window being shown, and the hook must stay installed until the click
  // returns.
  QTest::mouseClick(button, Qt::LeftButton);
  window->removeEventFilter(&hook);
  return ran;
}

std::vector<std::string> TabChain(QWidget* window) {
  std::vector<std::string> names;
  QWidget* first = QApplication::focusWidget();
  if (!first) return names;
  names.push_back(first->objectName().toStdString());
  // At most 64 presses, so a chain that never comes back to its first widget still ends.
  for (int i = 0; i < 64; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    // Stops when the focus wraps back to the first widget, is lost, or leaves the window.
    if (!now || now == first || now->window() != window) break;
    names.push_back(now->objectName().toStdString());
  }
  return names;
}

}  // namespace qttest
