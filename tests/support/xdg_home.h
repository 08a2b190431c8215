// A temporary desktop session for the file-manager entry: HOME, the XDG data
// and config folders of the user and of the system, and helpers that install
// applications there and ask GLib's own `gio` what it makes of them.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/env.h"
#include "support/files.h"

namespace testsupport {

// The standard output of a shell command.
inline std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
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

 public:
  ScopedVar desktop;

 private:
  std::map<std::string, std::map<std::string, std::string>> cache_;
};

inline bool HaveGio() { return access("/usr/bin/gio", X_OK) == 0; }

}  // namespace testsupport
