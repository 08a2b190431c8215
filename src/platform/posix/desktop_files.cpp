#include "platform/posix/desktop_files.h"

#include <glib.h>
#include <sys/stat.h>

#include <memory>

namespace posix {
namespace {

const char* const kName = "Brimvaleに送る";

// A key file being written; GKeyFile escapes each value as key files require.
class KeyFile {
 public:
  KeyFile() : kf_(g_key_file_new(), g_key_file_free) {}
  KeyFile& Set(const char* group, const char* key, const std::string& value) {
    g_key_file_set_string(kf_.get(), group, key, value.c_str());
    return *this;
  }
  KeyFile& SetList(const char* group, const char* key, const std::vector<std::string>& items) {
    std::vector<const gchar*> list;
    for (const std::string& item : items) list.push_back(item.c_str());
    g_key_file_set_string_list(kf_.get(), group, key, list.data(), list.size());
    return *this;
  }
  std::string Text() const {
    gsize size = 0;
    gchar* data = g_key_file_to_data(kf_.get(), &size, nullptr);
    std::string text(data, size);
    g_free(data);
    return text;
  }

 private:
  std::unique_ptr<GKeyFile, void (*)(GKeyFile*)> kf_;
};

std::string ExecLine(const std::string& executablePath) { return ExecArgument(executablePath) + " %F"; }

}  // namespace

std::string ExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + '"';
}

std::string DesktopEntry(const std::string& executablePath, const std::vector<std::string>& types,
                         const std::string& icon) {
  const char* const g = "Desktop Entry";
  KeyFile kf;
  kf.Set(g, "Type", "Application").Set(g, "Name", kName).Set(g, "Exec", ExecLine(executablePath));
  kf.SetList(g, "MimeType", types);
  if (!icon.empty()) kf.Set(g, "Icon", icon);
  return kf.Set(g, "NoDisplay", "true").Set(g, "Terminal", "false").Text();
}

bool ThemeHasIcon(const std::vector<std::string>& dataDirs) {
  static const char* const kSizes[] = {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"};
  for (const std::string& dir : dataDirs) {
    struct stat st;
    if (stat((dir + "/icons/hicolor/scalable/apps/brimvale.svg").c_str(), &st) == 0) return true;
    for (const char* size : kSizes)
      if (stat((dir + "/icons/hicolor/" + size + "/apps/brimvale.png").c_str(), &st) == 0) return true;
  }
  return false;
}

std::string DolphinMenu(const std::string& executablePath, const std::vector<std::string>& types) {
  // TopLevel puts the item beside "Open With" rather than in the Actions submenu;
  // the service type is what Dolphin before KDE Frameworks 5.85 looks for.
  const char* const g = "Desktop Entry";
  const char* const action = "Desktop Action BrimvaleEncode";
  KeyFile kf;
  kf.Set(g, "Type", "Service").Set(g, "Name", kName).SetList(g, "MimeType", types);
  kf.SetList(g, "Actions", {"BrimvaleEncode"});
  kf.Set(g, "X-KDE-ServiceTypes", "KonqPopupMenu/Plugin").Set(g, "X-KDE-Priority", "TopLevel");
  return kf.Set(action, "Name", kName).Set(action, "Exec", ExecLine(executablePath)).Text();
}

std::string NautilusScript(const std::string& executablePath) {
  std::string quoted = "'";
  for (char c : executablePath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  // Nautilus lists the selected local files one per line: split at line
  // breaks only, and expand no pattern, so that every name arrives whole.
  return "#!/bin/sh\n"
         "# Brimvaleに送る: starts Brimvale once with every selected file.\n"
         "[ -n \"$NAUTILUS_SCRIPT_SELECTED_FILE_PATHS\" ] || exit 0\n"
         "IFS='\n'\n"
         "set -f\n"
         "exec " +
         quoted + " $NAUTILUS_SCRIPT_SELECTED_FILE_PATHS\n";
}

std::string NemoAction(const std::string& executablePath, const std::vector<std::string>& types) {
  // Nemo reads Exec as a key-file string and splits it as a shell would, after
  // putting every selected path in double quotes in place of %F.
  const char* const g = "Nemo Action";
  KeyFile kf;
  kf.Set(g, "Name", kName).Set(g, "Exec", ExecLine(executablePath)).Set(g, "Selection", "notnone");
  return kf.SetList(g, "Mimetypes", types).Set(g, "Quote", "double").Text();
}

}  // namespace posix
