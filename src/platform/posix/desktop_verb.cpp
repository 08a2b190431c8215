#include "platform/posix/desktop_verb.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/posix/file_system.h"
#include "platform/posix/mime_apps.h"
#include "platform/posix/paths.h"
#include "platform/posix/process.h"
#include "platform/posix/settings_store.h"

extern char** environ;

namespace posix {
namespace {

std::vector<std::string> SplitPath(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ':'))
    if (!item.empty() && item[0] == '/') v.push_back(item);
  return v;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void AddUnique(std::vector<std::string>& v, const std::string& s) {
  if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

// Runs update-desktop-database on the folder when the tool is installed.
void UpdateDesktopDatabase(const std::string& folder) {
  PosixProcess finder;
  const std::string tool = finder.Resolve("update-desktop-database");
  if (tool.empty()) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv{const_cast<char*>(tool.c_str()), const_cast<char*>(folder.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::string DataHome() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return x;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs{DataHome()};
  const char* x = std::getenv("XDG_DATA_DIRS");
  for (const std::string& d : SplitPath(x && *x ? x : "/usr/local/share:/usr/share")) AddUnique(dirs, d);
  return dirs;
}

std::vector<std::string> MimeTypesFor(const std::vector<std::string>& globs, const std::vector<std::string>& dataDirs) {
  std::vector<std::string> types;
  std::vector<std::pair<std::string, std::string>> aliases;  // alias, canonical
  for (const std::string& dir : dataDirs) {
    std::ifstream g(dir + "/mime/globs2");
    std::string line;
    while (std::getline(g, line)) {
      if (line.empty() || line[0] == '#') continue;
      // weight:type:glob[:flags]
      const size_t a = line.find(':');
      const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      const std::string type = line.substr(a + 1, b - a - 1);
      std::string glob = line.substr(b + 1);
      glob = glob.substr(0, glob.find(':'));
      for (const std::string& want : globs)
        if (Lower(glob) == Lower(want)) AddUnique(types, type);
    }
    std::ifstream al(dir + "/mime/aliases");
    while (std::getline(al, line)) {
      const size_t sp = line.find(' ');
      if (line.empty() || line[0] == '#' || sp == std::string::npos) continue;
      aliases.emplace_back(line.substr(0, sp), line.substr(sp + 1));
    }
  }
  // Older databases call .wav audio/x-wav, newer ones audio/vnd.wave: list both.
  std::vector<std::string> result;
  for (const std::string& t : types) {
    AddUnique(result, t);
    for (const auto& [alias, canonical] : aliases) {
      if (canonical == t) AddUnique(result, alias);
      if (alias == t) AddUnique(result, canonical);
    }
  }
  return result;
}

std::string ExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The Exec value is itself a string value, where a backslash is written twice.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::string DesktopEntry(const std::string& executablePath, const std::vector<std::string>& types,
                         const std::string& icon) {
  std::string mime;
  for (const std::string& t : types) mime += t + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Brimvaleに送る\n"
         "Exec=" +
         ExecArgument(executablePath) +
         " %F\n"
         "MimeType=" +
         mime + "\n" + (icon.empty() ? std::string() : "Icon=" + icon + "\n") +
         "NoDisplay=true\n"
         "Terminal=false\n";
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
  std::string mime;
  for (const std::string& t : types) mime += t + ";";
  // TopLevel puts the item beside "Open With" rather than in the Actions submenu;
  // the service type is what Dolphin before KDE Frameworks 5.85 looks for.
  return "[Desktop Entry]\n"
         "Type=Service\n"
         "Name=Brimvaleに送る\n"
         "MimeType=" +
         mime +
         "\n"
         "Actions=BrimvaleEncode;\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
         "X-KDE-Priority=TopLevel\n"
         "\n"
         "[Desktop Action BrimvaleEncode]\n"
         "Name=Brimvaleに送る\n"
         "Exec=" +
         ExecArgument(executablePath) + " %F\n";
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
  std::string mime;
  for (const std::string& t : types) mime += t + ";";
  // Nemo reads Exec as a key-file string and splits it as a shell would, after
  // putting every selected path in double quotes in place of %F.
  return "[Nemo Action]\n"
         "Name=Brimvaleに送る\n"
         "Exec=" +
         ExecArgument(executablePath) +
         " %F\n"
         "Selection=notnone\n"
         "Mimetypes=" +
         mime +
         "\n"
         "Quote=double\n";
}

std::string DesktopEntryVerb::EntryPath() { return DataHome() + "/applications/BrimvaleEncode.desktop"; }
std::string DesktopEntryVerb::DolphinMenuPath() { return DataHome() + "/kio/servicemenus/BrimvaleEncode.desktop"; }
std::string DesktopEntryVerb::NautilusScriptPath() { return DataHome() + "/nautilus/scripts/Brimvaleに送る"; }
std::string DesktopEntryVerb::NemoActionPath() { return DataHome() + "/nemo/actions/brimvale.nemo_action"; }
std::string DesktopEntryVerb::IconPath() { return DataHome() + "/brimvale/brimvale.png"; }
std::string DesktopEntryVerb::AddedDefaultsPath() { return DataHome() + "/brimvale/mimeapps-added"; }

namespace {

const char* const kEntryId = "BrimvaleEncode.desktop";

// Writes the file unless it already holds the content with the mode; true when it was written.
bool WriteIfChanged(const std::string& path, const std::string& content, mode_t mode) {
  struct stat st;
  if (ReadTextFile(path) == content && stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == mode) return false;
  PosixFileSystem().ForceDirectories(DirName(path));
  return ReplaceFile(path, content, mode, true);
}

void RemoveEntry() {
  const std::string path = DesktopEntryVerb::EntryPath();
  if (unlink(path.c_str()) == 0) UpdateDesktopDatabase(DirName(path));
}

// Takes out of mimeapps.list what registering added, where it still reads as
// written. The note is kept when the list cannot be written, for the next try.
void ReleaseDefaults() {
  const std::string notePath = DesktopEntryVerb::AddedDefaultsPath();
  const std::optional<std::string> note = ReadTextFile(notePath);
  if (!note) return;
  const AddedDefaults added = ParseAddedDefaults(*note);
  bool done = true;
  if (!added.file.empty()) {
    if (const std::optional<std::string> text = ReadTextFile(added.file)) {
      const std::string rest = RemoveDefaultLines(*text, added);
      if (added.createdFile && rest.empty())
        done = unlink(added.file.c_str()) == 0;
      else if (rest != *text)
        done = ReplaceFile(added.file, rest, 0644);
    }
  }
  if (!done) return;
  unlink(notePath.c_str());
  rmdir(DirName(notePath).c_str());  // only when nothing else is kept there
}

// Makes sure that the entry's MIME types keep the default application they
// have without the entry: for each type the user's mimeapps.list names no
// default for, the one the desktop would choose is written there, and noted.
// False when that cannot be made sure of (the entry must then stay away).
bool KeepDefaults(const std::vector<std::string>& types) {
  const MimeDatabase db(DataDirs());
  const std::string listPath = ConfigHome() + "/mimeapps.list";
  const std::string notePath = DesktopEntryVerb::AddedDefaultsPath();
  bool failed = false;
  std::optional<std::string> note = ReadTextFile(notePath, &failed);
  if (failed) return false;
  AddedDefaults added = note ? ParseAddedDefaults(*note) : AddedDefaults{};
  if (!added.file.empty() && added.file != listPath) {
    // The config folder moved: what went into the old list goes out of it first.
    ReleaseDefaults();
    note = ReadTextFile(notePath);
    if (note) return false;
    added = AddedDefaults{};
  }
  const std::optional<std::string> text = ReadTextFile(listPath, &failed);
  if (failed) return false;
  const std::optional<std::map<std::string, std::string>> named =
      text ? DefaultEntries(*text, db) : std::map<std::string, std::string>{};
  // A list GLib cannot read counts for nothing, and neither would our lines in it.
  if (!named) return false;

  // Lines the user has changed or taken out since are no longer ours.
  added.lines = text ? LinesStillWritten(*text, added.lines) : std::vector<std::string>{};
  if (added.lines.empty()) added = AddedDefaults{};
  added.file = listPath;

  std::vector<std::string> canonical;
  for (const std::string& t : types)
    if (std::find(canonical.begin(), canonical.end(), db.Unalias(t)) == canonical.end())
      canonical.push_back(db.Unalias(t));
  std::vector<std::string> lines;
  for (const std::string& type : canonical) {
    if (named->count(type)) continue;
    const std::string app = DefaultApplication(type, kEntryId);
    if (!app.empty()) lines.push_back(type + "=" + app + ";");
  }
  if (!text && !lines.empty()) added.createdFile = true;
  const std::string newText = AddDefaultLines(text.value_or(""), lines, added);

  // The note first: a line it names that never reached the list is simply not found later.
  const std::string newNote = added.empty() ? "" : FormatAddedDefaults(added);
  if (newNote.empty()) {
    if (note) unlink(notePath.c_str());
  } else if (note != newNote) {
    PosixFileSystem().ForceDirectories(DirName(notePath));
    if (!ReplaceFile(notePath, newNote, 0644, true)) return false;
  }
  if (lines.empty()) return true;
  PosixFileSystem().ForceDirectories(DirName(listPath));
  return ReplaceFile(listPath, newText, 0644);
}

}  // namespace

void DesktopEntryVerb::Register() {
  const std::vector<std::string> types = MimeTypesFor({"*.wav", "*.mp3"}, DataDirs());
  // No type, no entry; and a path with a line break cannot stand in an Exec line.
  if (types.empty() || exe_.find_first_of("\r\n") != std::string::npos) return Unregister();
  // The defaults are in place before the entry exists, so that it never takes
  // one over; without them there is no entry, as without write rights.
  if (KeepDefaults(types)) {
    if (WriteIfChanged(EntryPath(), DesktopEntry(exe_, types, Icon()), 0644))
      UpdateDesktopDatabase(DirName(EntryPath()));
  } else {
    RemoveEntry();
  }
  WriteIfChanged(DolphinMenuPath(), DolphinMenu(exe_, types), 0755);
  WriteIfChanged(NautilusScriptPath(), NautilusScript(exe_), 0755);
  WriteIfChanged(NemoActionPath(), NemoAction(exe_, types), 0644);
}

std::string DesktopEntryVerb::Icon() const {
  if (ThemeHasIcon(DataDirs())) return "brimvale";
  // Not installed: the picture is written where the entry can name it.
  if (png_.empty()) return {};
  WriteIfChanged(IconPath(), png_, 0644);
  return ReadTextFile(IconPath()) == png_ ? IconPath() : std::string();
}

void DesktopEntryVerb::Unregister() {
  // The entry goes first, so that it cannot become a default once ours are gone.
  RemoveEntry();
  ReleaseDefaults();
  for (const std::string& path : {DolphinMenuPath(), NautilusScriptPath(), NemoActionPath(), IconPath()})
    unlink(path.c_str());
}

}  // namespace posix
