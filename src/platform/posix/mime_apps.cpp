#include "platform/posix/mime_apps.h"

#include <glib.h>

#include <memory>

namespace posix {
namespace {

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

// A line of the text: "\n" ends it, and a "\r" before that is no part of it,
// as GKeyFile reads it.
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

std::optional<std::vector<std::string>> TypesWithDefaults(const std::string& text) {
  // Read as GLib reads the file: a list it refuses counts for nothing.
  const std::unique_ptr<GKeyFile, void (*)(GKeyFile*)> kf(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_data(kf.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  std::vector<std::string> types;
  gchar** keys = g_key_file_get_keys(kf.get(), kDefaultsGroup, nullptr, nullptr);
  for (gchar** key = keys; key && *key; ++key) {
    gchar** ids = g_key_file_get_string_list(kf.get(), kDefaultsGroup, *key, nullptr, nullptr);
    bool names = false;
    for (gchar** id = ids; id && *id; ++id) names = names || **id;
    if (names) types.push_back(*key);
    g_strfreev(ids);
  }
  g_strfreev(keys);
  return types;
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
  for (const TextLine& l : Lines(text)) {
    const std::string& line = l.text;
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
