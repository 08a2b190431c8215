// The main window of the headless program over the stand-in encoder, which
// logs its runs into a fresh folder; the window is shown with the Encoder path
// set and the first bit rate chosen. Helpers read the list, the encoder's log
// and what was saved.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "settings/profile.h"
#include "support/doubles.h"
#include "support/encoder_log.h"
#include "support/files.h"
#include "support/headless_program.h"
#include "support/temp_dir.h"

namespace testsupport {

// Children of this process that have not been reaped.
inline std::string ChildProcesses() {
  std::string all;
  DIR* d = opendir("/proc/self/task");
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] == '.') continue;
    all += ReadFile(std::string("/proc/self/task/") + e->d_name + "/children");
  }
  if (d) closedir(d);
  return all;
}

class MainForm : public ::testing::Test {
 protected:
  MainForm() {
    setenv("BRIMVALE_TEST_LOG", log.c_str(), 1);
    for (const char* v : {"BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_FAIL_IF",
                          "BRIMVALE_TEST_SLEEP_IF", "BRIMVALE_TEST_TIMES_DIR"})
      unsetenv(v);
    app.SetTitle("Brimvale");
    main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
    options.SetBitRateIndex(1);
    form().Show();
  }

  headless::HeadlessForm& form() { return rig.Form(); }
  ui::ListBox& list() { return rig.List(); }
  ui::Control& ctl(const std::string& n) { return main.form().Get<ui::Control>(n); }
  std::vector<std::string> Items() { return rig.Items(); }
  void Fill(const std::vector<std::string>& names) {
    for (const auto& n : names) list().Append(n);
  }
  std::string Src(const std::string& name) { return dir + "/" + name; }
  std::vector<EncoderRecord> Records() { return ReadEncoderLog(log); }
  settings::Profile Saved() { return settings::Profile(store.content.value_or("")); }

  const TempDir tmp{"brimvale-test"};
  const std::string dir = tmp.path, log = dir + "/log";
  testdoubles::MemoryStore store;
  testdoubles::ScriptedBrowser browser;
  HeadlessProgram rig{&store, &browser};
  headless::HeadlessApp& app = rig.app;
  posix::PosixProcess& proc = rig.proc;
  posix::PosixFileSystem& fs = rig.fs;
  testdoubles::RecordingVerb& verb = rig.verb;
  app::Program& program = rig.program;
  app::TOggEncodeF& main = rig.main;
  app::TAboutF& about = rig.about;
  app::TEncodeOptionF& options = rig.options;
};

}  // namespace testsupport
