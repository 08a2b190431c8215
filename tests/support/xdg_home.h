// A temporary desktop session for the file-manager entry: HOME, the XDG data
// and config folders of the user and of the system, and helpers that install
// applications there and ask GLib's own `gio` what it makes of them.
//
// GLib reads the XDG folders from the environment once per process and keeps
// what it found in them, so a session is what the program's GLib sees only in
// a process where no test had another one before. ctest runs every test in a
// process of its own; run in one process with others, a test with a session
// runs again in a new process (RunsHere).
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/xdg.h"
#include "support/env.h"
#include "support/files.h"

namespace testsupport {

// The standard output of a shell command, and its wait status when asked for.
inline std::string Output(const std::string& cmd, int* status = nullptr) {
  std::string out;
  if (status) *status = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int s = pclose(p);
    if (status) *status = s;
  }
  return out;
}

// The home of TempHome, and the system's data and config folders beside it.
class XdgSession : public TempHome {
 public:
  XdgSession()
      : TempHome("brimvale-xdg"),
        dataDirs_("XDG_DATA_DIRS", root.path + "/share"),
        configDirs_("XDG_CONFIG_DIRS", root.path + "/etc/xdg"),
        desktop("XDG_CURRENT_DESKTOP", std::nullopt) {
    std::filesystem::create_directories(Share());
    std::filesystem::create_directories(root.path + "/etc/xdg");
    // The first session of a process fixes GLib's folders here.
    seenByGlib_ = posix::UserDataDir() == DataHome() && posix::UserConfigDir() == ConfigHome() &&
                  posix::DataDirs() == std::vector<std::string>{DataHome(), Share()};
  }

  // Whether the test can run in this process, GLib seeing this session.
  // Otherwise it has just run again in a new process of this program, whose
  // failures are this test's; the caller then skips the rest of it here.
  bool RunsHere() const {
    if (seenByGlib_) return true;
    if (std::getenv("BRIMVALE_TEST_ALONE")) {
      ADD_FAILURE() << "GLib read the XDG folders before the test's session was set";
      return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string cmd = "BRIMVALE_TEST_ALONE=1 '" + self + "' '--gtest_filter=" + test->test_suite_name() + "." +
                            test->name() + "' 2>&1";
    int status = -1;
    const std::string out = Output(cmd, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << cmd << "\n" << out;
    return false;
  }

  std::string Share() const { return root.path + "/share"; }
  std::string UserList() const { return ConfigHome() + "/mimeapps.list"; }

  // The system's shared MIME database, as a desktop has it.
  void SystemMimeDatabase() const {
    const std::string ln = "ln -s /usr/share/mime '" + Share() + "/mime'";
    ASSERT_EQ(std::system(ln.c_str()), 0);
  }

  // An application's desktop file under <dataDir>/applications, with the MIME
  // types it opens added to that folder's mimeinfo.cache as
  // update-desktop-database would list them.
  void App(const std::string& dataDir, const std::string& relPath, const std::vector<std::string>& types,
           const std::string& extra = "") {
    std::string mime;
    for (const std::string& t : types) mime += t + ";";
    WriteFile(dataDir + "/applications/" + relPath, "[Desktop Entry]\nType=Application\nName=" + relPath +
                                                        "\nExec=true %F\n" + extra +
                                                        (types.empty() ? "" : "MimeType=" + mime + "\n"));
    std::string id = relPath;
    for (char& c : id)
      if (c == '/') c = '-';
    for (const std::string& t : types) cache_[dataDir][t] += id + ";";
    std::string text = "[MIME Cache]\n";
    for (const auto& [t, ids] : cache_[dataDir]) text += t + "=" + ids + "\n";
    WriteFile(dataDir + "/applications/mimeinfo.cache", text);
  }

  // What GLib names as the default application of the type ("" for none).
  static std::string GioDefault(const std::string& type) {
    const std::string out = Output("gio mime '" + type + "' 2>/dev/null");
    const std::string mark = "Default application for “" + type + "”: ";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return "";
    const size_t start = at + mark.size();
    return out.substr(start, out.find('\n', start) - start);
  }
  // Every application GLib offers for the type ("Registered applications").
  static std::string GioRegistered(const std::string& type) {
    const std::string out = Output("gio mime '" + type + "' 2>/dev/null");
    const size_t at = out.find("Registered applications:");
    return at == std::string::npos ? "" : out.substr(at, out.find("Recommended", at) - at);
  }

 private:
  ScopedVar dataDirs_, configDirs_;
  bool seenByGlib_ = false;

 public:
  ScopedVar desktop;

 private:
  std::map<std::string, std::map<std::string, std::string>> cache_;
};

inline bool HaveGio() { return access("/usr/bin/gio", X_OK) == 0; }

}  // namespace testsupport
