// The Linux program: the Qt front end over the core.
#include <QApplication>
#include <QFile>

#include <csignal>
#include <memory>

#include "app/program.h"
#include "platform/posix/code_page.h"
#include "platform/posix/desktop_verb.h"
#include "platform/posix/file_system.h"
#include "platform/posix/mp3_decoder.h"
#include "platform/posix/paths.h"
#include "platform/posix/process.h"
#include "platform/posix/settings_store.h"
#include "platform/qt/app.h"
#include "platform/qt/folder_picker.h"
#include "platform/qt/instance_channel.h"
#include "platform/qt/run_care.h"

int main(int argc, char** argv) {
  // An inherited "ignore" would make the encoders' ends unreadable.
  signal(SIGCHLD, SIG_DFL);
  // Every argument is a source file, so Qt gets none of them to interpret.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);

  qtui::QtApp app;
  app.EndSessionOnSignals();
  posix::PosixProcess encoder;
  posix::PosixFileSystem fs;
  const std::string exe = posix::ExecutablePath();
  const std::string settingsPath = posix::SettingsPath(exe);
  posix::FileSettingsStore settings(settingsPath);
  // The entry's icon: the installed theme's, else this picture written beside the entry.
  QFile icon(QStringLiteral(":/brimvale/brimvale.png"));
  posix::DesktopEntryVerb verb(exe, icon.open(QIODevice::ReadOnly) ? icon.readAll().toStdString() : std::string());
  qtui::QtFolderPicker picker(app);
  app::ServicePorts ports;
  ports.app = &app;
  ports.encoder = &encoder;
  ports.fs = &fs;
  ports.settings = &settings;
  ports.verb = &verb;
  ports.folders = &picker;
  app::Services services(ports, encode::Traits::Posix());
  services.args = args;
  // MP3 sources are decoded here and their tags carried over.
  services.newDecoder = posix::NewMp3Decoder;
  services.tagOptions.cp932 = posix::Cp932ToUtf8;
  // Runs with several encoders at once take further process records.
  services.newProcess = [] { return std::make_unique<posix::PosixProcess>(); };
  // The system stays awake during a run, and its end is told in the background.
  qtui::QtRunCare care;
  services.care = &care;
  // A start while the user's window is open hands its files to that window.
  qtui::LocalInstanceChannel instances(qtui::InstanceName(settingsPath));
  return app::RunApplication(services, &instances);
}
