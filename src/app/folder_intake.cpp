#include "app/folder_intake.h"

#include <algorithm>
#include <set>
#include <utility>

#include "encode/command_line.h"

namespace app {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Walk {
 public:
  Walk(port::FileSystem& fs, const text::PathRules& rules) : fs_(fs), rules_(rules) {}

  // The audio files below the folder, in name order, onto out.
  void Folder(const std::string& folder, const port::FileStamp& stamp, std::vector<std::string>& out) {
    if (!seen_.insert({stamp.device, stamp.inode}).second) return;
    std::vector<std::string> children = fs_.ListFolder(folder);
    std::sort(children.begin(), children.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    const size_t sep = text::FindLastOf(folder, rules_.separators, rules_.codePage);
    const std::string prefix = sep != std::string::npos && sep + 1 == folder.size() ? folder : folder + rules_.joiner;
    for (const std::string& name : children) {
      // Hidden names (and the "._" shadows some systems leave on shared disks) are no one's music.
      if (name.empty() || name[0] == '.') continue;
      const std::string path = prefix + name;
      const port::FileStamp s = fs_.Stat(path);
      if (!s.exists) continue;
      if (s.folder)
        Folder(path, s, out);
      else if (IsAudioName(name))
        out.push_back(path);
    }
  }

 private:
  port::FileSystem& fs_;
  const text::PathRules& rules_;
  // Folders gone through, by identity, so that a link back up ends there.
  std::set<std::pair<uint64_t, uint64_t>> seen_;
};

}  // namespace

bool IsAudioName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = Lower(c);
  return ext == "wav" || ext == "mp3" || ext == "flac" || ext == "aif" || ext == "aiff";
}

bool NaturalLess(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Whole runs of digits by their value: leading zeros dropped, then the
      // longer run is the larger number, else the first digit that differs.
      size_t ie = i, je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js;
      const int c = a.substr(is, ie - is).compare(b.substr(js, je - js));
      if (c != 0) return c < 0;
      i = ie;
      j = je;
      continue;
    }
    const char x = Lower(a[i]), y = Lower(b[j]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Equal so far ("a1" and "a01", "A" and "a"): by their bytes, so that the order is total.
  return a < b;
}

Intake ExpandFolders(port::FileSystem& fs, const text::PathRules& rules, const std::vector<std::string>& names) {
  Intake in;
  for (const std::string& name : names) {
    const port::FileStamp s = fs.Stat(name);
    if (!s.exists || !s.folder) {
      // A file given keeps no part below the output folder.
      in.names.push_back(encode::WithoutMarkers(name, rules));
      continue;
    }
    // Each folder given is gone through whole, also one given twice, as a file
    // given twice is listed twice. Its files keep their place below it.
    const size_t before = in.names.size();
    Walk(fs, rules).Folder(encode::MarkFolder(name, rules), s, in.names);
    if (in.names.size() == before) in.emptyFolders.push_back(name);
  }
  return in;
}

}  // namespace app
