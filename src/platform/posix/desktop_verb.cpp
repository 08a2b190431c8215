#include "platform/posix/desktop_verb.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/posix/desktop_files.h"
#include "platform/posix/files.h"
#include "platform/posix/mime_apps.h"
#include "platform/posix/paths.h"
#include "platform/posix/xdg.h"

namespace posix {

std::string DesktopEntryVerb::EntryPath() { return UserDataDir() + "/applications/BrimvaleEncode.desktop"; }
std::string DesktopEntryVerb::DolphinMenuPath() { return UserDataDir() + "/kio/servicemenus/BrimvaleEncode.desktop"; }
std::string DesktopEntryVerb::NautilusScriptPath() { return UserDataDir() + "/nautilus/scripts/Brimvaleに送る"; }
std::string DesktopEntryVerb::NemoActionPath() { return UserDataDir() + "/nemo/actions/brimvale.nemo_action"; }
std::string DesktopEntryVerb::IconPath() { return UserDataDir() + "/brimvale/brimvale.png"; }
std::string DesktopEntryVerb::AddedDefaultsPath() { return UserDataDir() + "/brimvale/mimeapps-added"; }
std::string DesktopEntryVerb::CreatedFoldersPath() { return UserDataDir() + "/brimvale/folders-created"; }

namespace {

const char* const kEntryId = "BrimvaleEncode.desktop";

// Notes the folders below the user's data folder that making path's folder
// creates, so that turning the entry off removes them again (when empty).
void NoteCreatedFolders(const std::string& path) {
  const std::string top = UserDataDir();
  std::vector<std::string> missing;
  for (std::string f = DirName(path); f.size() > top.size() && f.compare(0, top.size(), top) == 0; f = DirName(f)) {
    struct stat st;
    if (stat(f.c_str(), &st) == 0) break;
    missing.push_back(f);
  }
  if (missing.empty()) return;
  const std::string notePath = DesktopEntryVerb::CreatedFoldersPath();
  std::string note = ReadWholeFile(notePath).value_or("");
  for (const std::string& f : missing)
    if (f.find('\n') == std::string::npos && ("\n" + note).find("\n" + f + "\n") == std::string::npos) note += f + "\n";
  g_mkdir_with_parents(DirName(notePath).c_str(), 0777);
  ReplaceFileContent(notePath, note, FileMode{0644});
}

// Whether the folder holds the one name and nothing else.
bool ListsOnly(const std::string& folder, const char* name) {
  GDir* d = g_dir_open(folder.c_str(), 0, nullptr);
  if (!d) return false;
  int names = 0;
  bool found = false;
  while (const gchar* n = g_dir_read_name(d)) {
    ++names;
    found = found || std::string(n) == name;
  }
  g_dir_close(d);
  return names == 1 && found;
}

// Removes the noted folders that are empty, deepest first, then the note.
void RemoveCreatedFolders() {
  const std::string notePath = DesktopEntryVerb::CreatedFoldersPath();
  const std::optional<std::string> note = ReadWholeFile(notePath);
  if (!note) return;
  std::vector<std::string> folders;
  for (size_t at = 0, end; (end = note->find('\n', at)) != std::string::npos; at = end + 1)
    folders.push_back(note->substr(at, end - at));
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& f : folders) {
    // The desktop database's cache of a folder that held only the entry goes with it.
    if (ListsOnly(f, "mimeinfo.cache")) unlink((f + "/mimeinfo.cache").c_str());
    rmdir(f.c_str());  // only when nothing else is kept there
  }
  unlink(notePath.c_str());
  rmdir(DirName(notePath).c_str());
}

bool Replace(const std::string& path, const std::string& content, mode_t mode) {
  NoteCreatedFolders(path);
  g_mkdir_with_parents(DirName(path).c_str(), 0777);
  return ReplaceFileContent(path, content, FileMode{mode, true});
}

// Writes the file unless it already holds the content with the mode; true when it was written.
bool WriteIfChanged(const std::string& path, const std::string& content, mode_t mode) {
  struct stat st;
  if (ReadWholeFile(path) == content && stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == mode) return false;
  return Replace(path, content, mode);
}

// Runs update-desktop-database on the folder when the tool is installed, so
// that the folder's mimeinfo.cache lists the entry's types.
void UpdateDesktopDatabase(const std::string& folder) {
  gchar* tool = g_find_program_in_path("update-desktop-database");
  if (!tool) return;
  gchar* argv[] = {tool, const_cast<gchar*>(folder.c_str()), nullptr};
  const auto quiet = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  g_spawn_sync(nullptr, argv, nullptr, quiet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  g_free(tool);
}

void RemoveEntry() {
  const std::string path = DesktopEntryVerb::EntryPath();
  if (unlink(path.c_str()) == 0) UpdateDesktopDatabase(DirName(path));
}

// Takes out of mimeapps.list what registering added, where it still reads as
// written. The note is kept when the list cannot be written, for the next try.
void ReleaseDefaults() {
  const std::string notePath = DesktopEntryVerb::AddedDefaultsPath();
  const std::optional<std::string> note = ReadWholeFile(notePath);
  if (!note) return;
  const AddedDefaults added = ParseAddedDefaults(*note);
  bool done = true;
  if (!added.file.empty()) {
    if (const std::optional<std::string> text = ReadWholeFile(added.file)) {
      const std::string rest = RemoveDefaultLines(*text, added);
      if (added.createdFile && rest.empty())
        done = unlink(added.file.c_str()) == 0;
      else if (rest != *text)
        done = ReplaceFileContent(added.file, rest, FileMode{0644});
    }
  }
  if (!done) return;
  unlink(notePath.c_str());
  rmdir(DirName(notePath).c_str());  // only when nothing else is kept there
}

bool Holds(const std::vector<std::string>& types, const std::string& type) {
  return std::any_of(types.begin(), types.end(), [&](const std::string& t) { return SameMimeType(t, type); });
}

// Makes sure that the entry's MIME types keep the default application they
// have without the entry: for each type the user's mimeapps.list names no
// default for, the one the desktop would choose is written there, and noted.
// False when that cannot be made sure of (the entry must then stay away).
bool KeepDefaults(const std::vector<std::string>& types) {
  const std::string listPath = UserConfigDir() + "/mimeapps.list";
  const std::string notePath = DesktopEntryVerb::AddedDefaultsPath();
  bool unreadable = false;
  std::optional<std::string> note = ReadWholeFile(notePath, &unreadable);
  if (unreadable) return false;
  AddedDefaults added = note ? ParseAddedDefaults(*note) : AddedDefaults{};
  if (!added.file.empty() && added.file != listPath) {
    // The config folder moved: what went into the old list goes out of it first.
    ReleaseDefaults();
    note = ReadWholeFile(notePath);
    if (note) return false;
    added = AddedDefaults{};
  }
  const std::optional<std::string> text = ReadWholeFile(listPath, &unreadable);
  if (unreadable) return false;
  const std::optional<std::vector<std::string>> named = text ? TypesWithDefaults(*text) : std::vector<std::string>{};
  // A list GLib cannot read counts for nothing, and neither would our lines in it.
  if (!named) return false;

  // Lines the user has changed or taken out since are no longer ours.
  added.lines = text ? LinesStillWritten(*text, added.lines) : std::vector<std::string>{};
  if (added.lines.empty()) added = AddedDefaults{};
  added.file = listPath;

  std::vector<std::string> seen, lines;
  for (const std::string& type : types) {
    // One line per type, under the name the database gives it first; none
    // where the user's own choice stands, under whichever name.
    if (Holds(seen, type)) continue;
    seen.push_back(type);
    if (Holds(*named, type)) continue;
    const std::string app = DefaultApplication(type, kEntryId);
    if (!app.empty()) lines.push_back(type + "=" + app + ";");
  }
  if (!text && !lines.empty()) added.createdFile = true;
  const std::string newText = AddDefaultLines(text.value_or(""), lines, added);

  // The note first: a line it names that never reached the list is simply not found later.
  const std::string newNote = added.empty() ? "" : FormatAddedDefaults(added);
  if (newNote.empty()) {
    if (note) unlink(notePath.c_str());
  } else if (note != newNote && !Replace(notePath, newNote, 0644)) {
    return false;
  }
  if (lines.empty()) return true;
  g_mkdir_with_parents(DirName(listPath).c_str(), 0777);
  return ReplaceFileContent(listPath, newText, FileMode{0644});
}

}  // namespace

void DesktopEntryVerb::Register() {
  const std::vector<std::string> types = MimeTypesOf({".wav", ".mp3"});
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
  return ReadWholeFile(IconPath()) == png_ ? IconPath() : std::string();
}

void DesktopEntryVerb::Unregister() {
  // The entry goes first, so that it cannot become a default once ours are gone.
  RemoveEntry();
  ReleaseDefaults();
  for (const std::string& path : {DolphinMenuPath(), NautilusScriptPath(), NemoActionPath(), IconPath()})
    unlink(path.c_str());
  RemoveCreatedFolders();
}

}  // namespace posix
