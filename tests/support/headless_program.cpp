#include "support/headless_program.h"

#include <memory>
#include <utility>

namespace testsupport {

HeadlessProgram::HeadlessProgram(port::SettingsStore* store, port::FolderBrowser* browser,
                                 std::vector<std::string> args)
    : services{app,
               proc,
               fs,
               store ? *store : memoryStore,
               verb,
               browser ? *browser : noFolders,
               encode::Traits::Posix(),
               std::move(args)},
      program(services),
      main(program.Main()),
      about(program.About()),
      options(program.Options()) {
  services.newProcess = [] { return std::make_unique<posix::PosixProcess>(); };
}

headless::HeadlessForm& HeadlessProgram::Form() { return static_cast<headless::HeadlessForm&>(main.form()); }

ui::ListBox& HeadlessProgram::List() { return main.form().Get<ui::ListBox>("lstSrcFile"); }

std::vector<std::string> HeadlessProgram::Items() {
  std::vector<std::string> v;
  for (int i = 0; i < List().Count(); ++i) v.push_back(List().Item(i));
  return v;
}

}  // namespace testsupport
