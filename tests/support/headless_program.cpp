/*
 * Builds the services the way the program's main does, but with test ports: the headless app,
 * POSIX process and file system, and the given store and browser, with Fakes supplying any left
 * null.
 */
#include "support/headless_program.h"

#include <memory>
#include <utility>

namespace testsupport {
namespace {

app::Services Build(ui::App& app, port::Process& proc, port::FileSystem& fs, port::SettingsStore* store,
                    port::FolderBrowser* browser, testdoubles::Fakes& fakes, std::vector<std::string> args) {
  app::ServicePorts ports;
  ports.app = &app;
  ports.encoder = &proc;
  ports.fs = &fs;
  ports.settings = store;
  ports.folders = browser;
  // ports.verb is never set here, so the verb is always the recording one from fakes.
  fakes.FillIn(ports);
  app::Services services(ports, encode::Traits::Posix());
  services.args = std::move(args);
  return services;
}

}  // namespace

HeadlessProgram::HeadlessProgram(port::SettingsStore* store, port::FolderBrowser* browser,
                                 std::vector<std::string> args)
    : services(Build(app, proc, fs, store, browser, fakes, std::move(args))),
      program(services),
      main(program.Main()),
      about(program.About()),
      options(program.Options()) {
  // Set after construction, so each new process the services ask for is a real POSIX process.
  services.newProcess = [] { return std::make_unique<posix::PosixProcess>(); };
}

headless::HeadlessForm& HeadlessProgram::Form() { return static_cast<headless::HeadlessForm&>(main.form()); }

ui::ListBox& HeadlessProgram::List() { return main.form().Get<ui::ListBox>("lstSrcFile"); }

std::vector<std::string> HeadlessProgram::Items() {
  std::vector<std::string> v;
  // Read by index from the main window's list box, in list order.
  for (int i = 0; i < List().Count(); ++i) v.push_back(List().Item(i));
  return v;
}

}  // namespace testsupport
