#include "platform/posix/mime_apps.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/posix/desktop_verb.h"
#include "platform/posix/files.h"

namespace posix {
namespace {

std::vector<std::string> SplitAbsolute(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ':'))
    if (!item.empty() && item[0] == '/' && std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
  return v;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

void AddUnique(std::vector<std::string>& v, const std::string& s) {
  if (!Contains(v, s)) v.push_back(s);
}

// ---- Key files, read the way GLib's GKeyFile reads them ----

struct Group {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // key, raw value; a repeated key keeps its place
};
using KeyFile = std::vector<Group>;

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

std::string LeftTrimmed(const std::string& s) {
  const size_t at = s.find_first_not_of(" \t");
  return at == std::string::npos ? "" : s.substr(at);
}

// The group name of a header line ("[name]", blanks allowed after it).
std::optional<std::string> GroupHeader(const std::string& line) {
  const std::string s = LeftTrimmed(line);
  if (s.empty() || s[0] != '[') return std::nullopt;
  const size_t close = s.find(']');
  if (close == std::string::npos || !IsBlank(s.substr(close + 1))) return std::nullopt;
  return s.substr(1, close - 1);
}

// A line of text without its line ending ("\n", or "\r\n" as GKeyFile takes it).
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The groups of a key file; nullopt when GKeyFile would refuse the whole file.
std::optional<KeyFile> ParseKeyFile(const std::string& text) {
  KeyFile groups;
  Group* current = nullptr;
  for (const std::string& raw : TextLines(text)) {
    const std::string line = LeftTrimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    if (std::optional<std::string> name = GroupHeader(line)) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == *name; });
      if (it == groups.end()) it = groups.insert(groups.end(), Group{*name, {}});
      current = &*it;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || !current) return std::nullopt;
    std::string key = line.substr(0, eq);
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = line.substr(eq + 1);
    value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
    auto same =
        std::find_if(current->entries.begin(), current->entries.end(), [&](const auto& e) { return e.first == key; });
    if (same != current->entries.end())
      same->second = value;
    else
      current->entries.emplace_back(key, value);
  }
  return groups;
}

const Group* FindGroup(const KeyFile& kf, const std::string& name) {
  for (const Group& g : kf)
    if (g.name == name) return &g;
  return nullptr;
}

const std::string* FindValue(const Group* g, const std::string& key) {
  if (!g) return nullptr;
  for (const auto& [k, v] : g->entries)
    if (k == key) return &v;
  return nullptr;
}

// A string value unescaped; nullopt for an escape GKeyFile does not know.
std::optional<std::string> StringValue(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    if (++i == raw.size()) return std::nullopt;
    switch (raw[i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The items of a string-list value ("a;b;"), empty items left out.
std::vector<std::string> StringList(const std::string& raw) {
  std::vector<std::string> items;
  std::string item;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      const char c = raw[++i];
      item += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else if (raw[i] == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += raw[i];
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// The words of a command line split as GLib's g_shell_parse_argv splits it
// (quotes and backslashes, no expansion); nullopt when it cannot be split.
std::optional<std::vector<std::string>> ShellWords(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = s.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (true) {
    while (i < n && space(s[i])) ++i;
    if (i == n) break;
    if (s[i] == '#') break;  // a comment runs to the end
    std::string w;
    while (i < n && !space(s[i])) {
      const char c = s[i];
      if (c == '\\') {
        if (i + 1 < n && s[i + 1] != '\n') w += s[i + 1];
        i += 2;
      } else if (c == '\'') {
        const size_t close = s.find('\'', i + 1);
        if (close == std::string::npos) return std::nullopt;
        w += s.substr(i + 1, close - i - 1);
        i = close + 1;
      } else if (c == '"') {
        ++i;
        while (i < n && s[i] != '"') {
          if (s[i] == '\\' && i + 1 < n && std::string("\"\\`$\n").find(s[i + 1]) != std::string::npos) {
            if (s[i + 1] != '\n') w += s[i + 1];
            i += 2;
          } else {
            w += s[i++];
          }
        }
        if (i >= n) return std::nullopt;
        ++i;
      } else {
        w += c;
        ++i;
      }
    }
    words.push_back(w);
  }
  if (words.empty()) return std::nullopt;
  return words;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Whether a program name is found as GLib's g_find_program_in_path finds it.
bool ProgramFound(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return IsExecutableFile(program);
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "/bin:/usr/bin:.");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (IsExecutableFile((dir.empty() ? "." : dir) + "/" + program)) return true;
  return false;
}

// Whether GLib would load the desktop file as an application it can start.
bool LoadsAsApplication(const std::string& file) {
  const std::optional<std::string> text = ReadTextFile(file);
  if (!text) return false;
  const std::optional<KeyFile> kf = ParseKeyFile(*text);
  if (!kf || kf->empty() || kf->front().name != "Desktop Entry") return false;
  const Group* entry = &kf->front();
  const std::string* type = FindValue(entry, "Type");
  if (!type || StringValue(*type) != std::optional<std::string>("Application")) return false;
  if (const std::string* tryExec = FindValue(entry, "TryExec")) {
    const std::optional<std::string> program = StringValue(*tryExec);
    if (program && !program->empty() && !ProgramFound(*program)) return false;
  }
  if (const std::string* exec = FindValue(entry, "Exec")) {
    const std::optional<std::string> line = StringValue(*exec);
    if (line && !line->empty()) {
      const std::optional<std::vector<std::string>> words = ShellWords(*line);
      if (!words || !ProgramFound(words->front())) return false;
    }
  }
  return true;
}

// The desktop files under an applications folder by their desktop file id
// (the path below the folder with "/" turned into "-").
void ScanApplications(const std::string& folder, const std::string& prefix, int depth,
                      std::map<std::string, std::string>& apps) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth < 8) ScanApplications(path, prefix + name + "-", depth + 1, apps);
    } else if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
      apps.emplace(prefix + name, path);
    }
  }
}

// The folders GLib consults, in its order: the user's config folder, the
// system's config folders, then the user's and the system's applications.
class MimeApps {
 public:
  explicit MimeApps(const std::string& ignoredId) : db_(DataDirs()) {
    std::vector<std::string> desktops;
    if (const char* d = std::getenv("XDG_CURRENT_DESKTOP")) {
      std::stringstream ss(d);
      std::string name;
      while (std::getline(ss, name, ':'))
        if (!name.empty()) {
          for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
          desktops.push_back(name);
        }
    }
    std::vector<std::pair<std::string, bool>> folders{{ConfigHome(), true}};
    for (const std::string& d : ConfigDirs()) folders.emplace_back(d, true);
    for (const std::string& d : DataDirs()) folders.emplace_back(d + "/applications", false);
    for (const auto& [path, config] : folders) {
      Folder f;
      f.path = path;
      if (!config) {
        ScanApplications(path, "", 0, f.apps);
        f.apps.erase(ignoredId);
      }
      for (const std::string& desktop : desktops) ReadList(f, path + "/" + desktop + "-mimeapps.list");
      ReadList(f, path + "/mimeapps.list");
      if (!config) {
        ReadDefaultsOnly(f, path + "/defaults.list");
        ReadCache(f, path + "/mimeinfo.cache");
      }
      folders_.push_back(std::move(f));
    }
  }

  std::string Default(const std::string& type) const {
    std::vector<std::string> blocked;
    for (const std::string& t : db_.WithParents(type)) {
      std::vector<std::string> candidates;
      for (const Folder& f : folders_)
        if (const Tweaks* tw = Find(f, t))
          for (const std::string& id : tw->defaults) AddUnique(candidates, id);
      for (size_t i = 0; i < folders_.size(); ++i) {
        const Tweaks* tw = Find(folders_[i], t);
        if (!tw) continue;
        // An association counts only in the folder whose file of that id is the one in effect.
        for (const std::string& id : tw->additions)
          if (!Masked(i, id) && !Contains(blocked, id)) AddUnique(candidates, id);
        for (const std::string& id : tw->removals) AddUnique(blocked, id);
      }
      for (const std::string& id : candidates)
        for (const Folder& f : folders_) {
          auto it = f.apps.find(id);
          if (it != f.apps.end() && LoadsAsApplication(it->second)) return id;
        }
    }
    return "";
  }

 private:
  struct Tweaks {
    std::vector<std::string> additions, removals, defaults;
  };
  struct Folder {
    std::string path;
    std::map<std::string, std::string> apps;
    std::map<std::string, Tweaks> tweaks;
  };

  static const Tweaks* Find(const Folder& f, const std::string& type) {
    auto it = f.tweaks.find(type);
    return it == f.tweaks.end() ? nullptr : &it->second;
  }
  bool Masked(size_t folder, const std::string& id) const {
    for (size_t i = 0; i < folder; ++i)
      if (folders_[i].apps.count(id)) return true;
    return false;
  }
  // Items are added once, and not when the opposite list of the folder already has them.
  static void Expand(std::vector<std::string>& to, const std::vector<std::string>& items,
                     const std::vector<std::string>* opposite) {
    for (const std::string& id : items)
      if (!(opposite && Contains(*opposite, id))) AddUnique(to, id);
  }
  std::optional<KeyFile> Load(const std::string& path) const {
    const std::optional<std::string> text = ReadTextFile(path);
    return text ? ParseKeyFile(*text) : std::nullopt;
  }
  void ReadList(Folder& f, const std::string& path) const {
    const std::optional<KeyFile> kf = Load(path);
    if (!kf) return;
    if (const Group* g = FindGroup(*kf, "Added Associations"))
      for (const auto& [key, value] : g->entries) {
        Tweaks& tw = f.tweaks[db_.Unalias(key)];
        Expand(tw.additions, StringList(value), &tw.removals);
      }
    if (const Group* g = FindGroup(*kf, "Removed Associations"))
      for (const auto& [key, value] : g->entries) {
        Tweaks& tw = f.tweaks[db_.Unalias(key)];
        Expand(tw.removals, StringList(value), &tw.additions);
      }
    if (const Group* g = FindGroup(*kf, "Default Applications"))
      for (const auto& [key, value] : g->entries)
        Expand(f.tweaks[db_.Unalias(key)].defaults, StringList(value), nullptr);
  }
  // The older defaults.list of an applications folder: defaults only.
  void ReadDefaultsOnly(Folder& f, const std::string& path) const {
    const std::optional<KeyFile> kf = Load(path);
    if (!kf) return;
    if (const Group* g = FindGroup(*kf, "Default Applications"))
      for (const auto& [key, value] : g->entries)
        Expand(f.tweaks[db_.Unalias(key)].defaults, StringList(value), nullptr);
  }
  // What update-desktop-database gathered from the folder's MimeType lines.
  void ReadCache(Folder& f, const std::string& path) const {
    const std::optional<KeyFile> kf = Load(path);
    if (!kf) return;
    if (const Group* g = FindGroup(*kf, "MIME Cache"))
      for (const auto& [key, value] : g->entries) {
        Tweaks& tw = f.tweaks[db_.Unalias(key)];
        Expand(tw.additions, StringList(value), &tw.removals);
      }
  }

  MimeDatabase db_;
  std::vector<Folder> folders_;
};

// ---- Editing mimeapps.list ----

struct TextLine {
  size_t start, end;  // end: after the line ending, if there is one
  bool ended;         // the line has a line ending
  std::string text;   // without it
};

std::vector<TextLine> Lines(const std::string& text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    TextLine l;
    l.start = start;
    l.ended = nl != std::string::npos;
    l.end = l.ended ? nl + 1 : text.size();
    l.text = text.substr(start, (l.ended ? nl : text.size()) - start);
    if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
    lines.push_back(l);
    start = l.end;
  }
  return lines;
}

const char* const kDefaultsGroup = "Default Applications";

// The index of the first line of [Default Applications] that reads exactly so.
std::optional<size_t> FindDefaultLine(const std::vector<TextLine>& lines, const std::string& wanted) {
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string> g = GroupHeader(lines[i].text))
      inside = *g == kDefaultsGroup;
    else if (inside && lines[i].text == wanted)
      return i;
  }
  return std::nullopt;
}

std::optional<size_t> FindDefaultsHeader(const std::vector<TextLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (GroupHeader(lines[i].text) == std::optional<std::string>(kDefaultsGroup)) return i;
  return std::nullopt;
}

// Takes a line out with its line ending; a last line without one takes the
// ending of the line before it instead, so that the text ends as it did.
void EraseLine(std::string& text, const std::vector<TextLine>& lines, size_t i) {
  const TextLine& l = lines[i];
  if (l.ended || i == 0)
    text.erase(l.start, l.end - l.start);
  else
    text.erase(lines[i - 1].end - 1, l.end - lines[i - 1].end + 1);
}

}  // namespace

std::string ConfigHome() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config";
}

std::vector<std::string> ConfigDirs() {
  const char* x = std::getenv("XDG_CONFIG_DIRS");
  return SplitAbsolute(x && *x ? x : "/etc/xdg");
}

MimeDatabase::MimeDatabase(const std::vector<std::string>& dataDirs) {
  // GLib's MIME reader uses the compiled mime.cache files alone once any folder
  // has one; the text files beside each cache say the same as the cache.
  std::vector<std::string> dirs;
  for (const std::string& dir : dataDirs)
    if (access((dir + "/mime/mime.cache").c_str(), F_OK) == 0) dirs.push_back(dir);
  if (dirs.empty()) dirs = dataDirs;
  for (const std::string& dir : dirs) {
    std::stringstream aliases(ReadTextFile(dir + "/mime/aliases").value_or(""));
    std::string line;
    while (std::getline(aliases, line)) {
      const size_t sp = line.find(' ');
      if (line.empty() || line[0] == '#' || sp == std::string::npos) continue;
      aliases_.emplace(line.substr(0, sp), line.substr(sp + 1));
    }
    std::stringstream subclasses(ReadTextFile(dir + "/mime/subclasses").value_or(""));
    while (std::getline(subclasses, line)) {
      const size_t sp = line.find(' ');
      if (line.empty() || line[0] == '#' || sp == std::string::npos) continue;
      AddUnique(parents_[line.substr(0, sp)], line.substr(sp + 1));
    }
  }
}

std::string MimeDatabase::Unalias(const std::string& type) const {
  auto it = aliases_.find(type);
  return it == aliases_.end() ? type : it->second;
}

std::vector<std::string> MimeDatabase::WithParents(const std::string& type) const {
  std::vector<std::string> types{Unalias(type)};
  for (size_t i = 0; i < types.size(); ++i) {
    auto it = parents_.find(types[i]);
    if (it == parents_.end()) continue;
    for (const std::string& p : it->second) AddUnique(types, Unalias(p));
  }
  return types;
}

std::string DefaultApplication(const std::string& type, const std::string& ignoredId) {
  return MimeApps(ignoredId).Default(type);
}

std::optional<std::map<std::string, std::string>> DefaultEntries(const std::string& text, const MimeDatabase& db) {
  std::map<std::string, std::string> entries;
  const std::optional<KeyFile> kf = ParseKeyFile(text);
  if (!kf) return std::nullopt;
  if (const Group* g = FindGroup(*kf, kDefaultsGroup))
    for (const auto& [key, value] : g->entries) {
      const std::vector<std::string> ids = StringList(value);
      if (!ids.empty()) entries.emplace(db.Unalias(key), ids.front());
    }
  return entries;
}

std::optional<std::string> ReadTextFile(const std::string& path, bool* failed) {
  if (failed) *failed = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (failed) *failed = errno != ENOENT && errno != ENOTDIR;
    return std::nullopt;
  }
  std::string content;
  char buf[16384];
  while (true) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      if (failed) *failed = true;
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode, bool forceMode) {
  return ReplaceFileContent(path, content, FileMode{mode, forceMode});
}

std::string AddDefaultLines(const std::string& text, const std::vector<std::string>& add, AddedDefaults& added) {
  if (add.empty()) return text;
  added.lines.insert(added.lines.end(), add.begin(), add.end());
  std::string block;
  const std::vector<TextLine> lines = Lines(text);
  if (const std::optional<size_t> header = FindDefaultsHeader(lines)) {
    // Right below the header; after a header that ends the text, the text still ends without a line break.
    const TextLine& h = lines[*header];
    for (const std::string& l : add) block += h.ended ? l + "\n" : "\n" + l;
    return text.substr(0, h.end) + block + text.substr(h.end);
  }
  // A section of our own at the top, parted from the user's text by a blank line.
  block = std::string("[") + kDefaultsGroup + "]\n";
  for (const std::string& l : add) block += l + "\n";
  added.addedSection = true;
  added.addedBlankLine = !text.empty();
  return block + (text.empty() ? "" : "\n") + text;
}

std::string RemoveDefaultLines(const std::string& text, const AddedDefaults& added) {
  std::string out = text;
  for (const std::string& l : added.lines) {
    const std::vector<TextLine> lines = Lines(out);
    if (std::optional<size_t> i = FindDefaultLine(lines, l)) EraseLine(out, lines, *i);
  }
  if (!added.addedSection) return out;
  std::vector<TextLine> lines = Lines(out);
  const std::optional<size_t> header = FindDefaultsHeader(lines);
  if (!header) return out;
  const size_t next = *header + 1;
  const bool blankNext = next < lines.size() && lines[next].text.empty();
  // Nothing but the blank line we put there follows the header: the section is ours alone.
  if (next < lines.size() && !GroupHeader(lines[next].text) && !(blankNext && added.addedBlankLine)) return out;
  EraseLine(out, lines, *header);
  lines = Lines(out);
  if (blankNext && added.addedBlankLine && *header < lines.size() && lines[*header].text.empty())
    EraseLine(out, lines, *header);
  return out;
}

std::vector<std::string> LinesStillWritten(const std::string& text, const std::vector<std::string>& wanted) {
  std::vector<std::string> found;
  const std::vector<TextLine> lines = Lines(text);
  for (const std::string& l : wanted)
    if (FindDefaultLine(lines, l)) found.push_back(l);
  return found;
}

std::string FormatAddedDefaults(const AddedDefaults& added) {
  std::string text =
      "# Lines that Brimvale added to the file below so that its file-manager entry\n"
      "# leaves every default application as it was; they are taken out again when\n"
      "# the entry is turned off, where they still read as written.\n";
  text += "file=" + added.file + "\n";
  if (added.createdFile) text += "created-file=1\n";
  if (added.addedSection) text += "added-section=1\n";
  if (added.addedBlankLine) text += "added-blank-line=1\n";
  for (const std::string& l : added.lines) text += "line=" + l + "\n";
  return text;
}

AddedDefaults ParseAddedDefaults(const std::string& text) {
  AddedDefaults added;
  for (const std::string& line : TextLines(text)) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "file")
      added.file = value;
    else if (key == "created-file")
      added.createdFile = value == "1";
    else if (key == "added-section")
      added.addedSection = value == "1";
    else if (key == "added-blank-line")
      added.addedBlankLine = value == "1";
    else if (key == "line" && !value.empty())
      added.lines.push_back(value);
  }
  return added;
}

}  // namespace posix
