#include "harness.h"

#include "encode/command_line.h"

namespace harness {

TestApp& App() {
  static TestApp app(GetModuleHandleA(nullptr));
  return app;
}

void MainWindow::SetUp() {
  App().SetTitle("Brimvale");
  dir = FreshDir();
  iniPath = dir + "\\brimvale.ini";
  settings = std::make_unique<win32::IniFileStore>(iniPath);
  services = std::make_unique<app::Services>(
      app::Services{App(), process, fs, *settings, verb, browser, win32::WindowsTraits(), {}});
  program = std::make_unique<app::Program>(*services);
  main = &program->Main();
  about = &program->About();
  options = &program->Options();
}

void MainWindow::TearDown() {
  program.reset();
  App().ProcessMessages();
}

}  // namespace harness
