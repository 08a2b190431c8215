// The program as its main builds it (Program: the main window, the about box,
// the options dialog), on the headless front end over the POSIX processes and
// file system, with a recording verb and the settings store and folder
// browser a test gives (an in-memory store and a cancelled browser when it
// gives none).
#pragma once

#include <string>
#include <vector>

#include "app/program.h"
#include "headless/headless.h"
#include "platform/posix/file_system.h"
#include "platform/posix/process.h"
#include "support/doubles.h"

namespace testsupport {

class HeadlessProgram {
 public:
  explicit HeadlessProgram(port::SettingsStore* store = nullptr, port::FolderBrowser* browser = nullptr,
                           std::vector<std::string> args = {});
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  headless::HeadlessForm& Form();  // the main window's
  ui::ListBox& List();             // lstSrcFile
  std::vector<std::string> Items();

  testdoubles::Fakes fakes;                             // every port the test gives none for
  testdoubles::MemoryStore& memoryStore = fakes.store;  // the store when the test gives none
  headless::HeadlessApp app;
  posix::PosixProcess proc;
  posix::PosixFileSystem fs;
  testdoubles::RecordingVerb& verb = fakes.verb;
  app::Services services;
  app::Program program;
  app::TOggEncodeF& main;
  app::TAboutF& about;
  app::TEncodeOptionF& options;
};

}  // namespace testsupport
