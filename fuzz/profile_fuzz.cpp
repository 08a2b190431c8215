// The profile reader and writer: whatever is read survives a write and a
// second read with any line end; a written value reads back as the reading
// rules say, whatever its bytes; a write that the file could not hold is
// refused and changes nothing; no write changes what another key reads.
//
// Input: one byte of flags (bit 0: a byte-order mark before the file; bits 1-2:
// the line end written; bit 3: the Linux value length), then the file, whose
// first half also gives the value written and a section and key name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "settings/profile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

std::string Trim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Names that occur in the file: what follows "[" on a line as a section, what
// stands before "=" as a key. Lines end at CR, LF or CRLF.
void Names(const std::string& s, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = pos;
    while (end < s.size() && !IsLineEnd(s[end])) ++end;
    const std::string line = Trim(s.substr(pos, end - pos));
    if (!line.empty() && line[0] == '[')
      sections.push_back(line.substr(1, line.find(']') - 1));
    else if (line.find('=') != std::string::npos)
      keys.push_back(line.substr(0, line.find('=')));
    pos = end + 1;
  }
}

// What a read gives for a value written as it stands: blanks at the ends
// dropped, then one pair of enclosing quotes, then cut to the longest value.
std::string AsRead(const std::string& written, size_t maxValue) {
  std::string v = Trim(written);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.size() > maxValue) v.resize(maxValue);
  return v;
}

// Whether a write of this section and key is one the file can hold as written.
bool Writable(const std::string& section, const std::string& key, const std::string& value) {
  const std::string k = Trim(key);
  return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) && key.find('=') == std::string::npos &&
         (k.empty() || k[0] != '[') && section.find(']') == std::string::npos;
}

// The names whose reads are compared: the program's own and those in the input.
struct Candidates {
  std::vector<std::string> sections{"Setting", "Option", "List"};
  std::vector<std::string> keys{"Count", "0", "5", "OggPath"};
};

// Every name pair reads the same from both, except the one that was written.
void SameReads(const settings::Profile& a, const settings::Profile& b, const Candidates& n,
               const std::pair<std::string, std::string>& except = {"\n", "\n"}) {
  for (const auto& s : n.sections)
    for (const auto& k : n.keys) {
      if (Lower(Trim(s)) == except.first && Lower(Trim(k)) == except.second) continue;
      Check(a.ReadString(s, k, "\x01") == b.ReadString(s, k, "\x01"));
      Check(a.ReadInteger(s, k, 7) == b.ReadInteger(s, k, 7));
    }
}

// Writes one key and checks all of the above; the profile is the edited one after.
void Edit(settings::Profile& p, const std::string& section, const std::string& key, const std::string& value,
          const std::string& newline, size_t maxValue, const Candidates& names) {
  const std::string before = p.Serialize(newline);
  const settings::Profile old(before, maxValue);
  const bool written = p.WriteString(section, key, value);
  const std::string after = p.Serialize(newline);
  const settings::Profile reread(after, maxValue);
  Check(written == Writable(section, key, value));
  if (!written) {
    Check(after == before);
    SameReads(old, reread, names);
    return;
  }
  Check(reread.ReadString(section, key, "\x01") == AsRead(value, maxValue));
  SameReads(old, reread, names, {Lower(Trim(section)), Lower(Trim(key))});
  // Once written, a file reads and writes back to the same bytes.
  Check(settings::Profile(after, maxValue).Serialize(newline) == after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string bom = "\xEF\xBB\xBF";
  const std::string input = (flags & 1) ? bom + body : body;
  static const char* const kNewlines[] = {"\n", "\r\n", "\r", "\n"};
  const std::string newline = kNewlines[(flags >> 1) & 3];
  const size_t maxValue = (flags & 8) ? 65535 : settings::Profile::kMaxValue;

  Candidates names;
  Names(body, names.sections, names.keys);
  const settings::Profile first(input, maxValue);
  const std::string once = first.Serialize(newline);
  const settings::Profile second(once, maxValue);
  SameReads(first, second, names);
  Check(once.compare(0, 3, bom) == 0 || !(flags & 1));
  Check(second.Serialize(newline) == once);

  // A value of any bytes from the input, written where the list keeps entries
  // and under a section and key taken from the input as well.
  settings::Profile edited(input, maxValue);
  const std::string half = body.substr(0, body.size() / 2);
  Edit(edited, "List", "5", half, newline, maxValue, names);
  edited.WriteInteger("List", "Count", static_cast<int64_t>(size) - 100);
  Check(settings::Profile(edited.Serialize(newline)).ReadInteger("List", "Count", 0) ==
        static_cast<int32_t>(size) - 100);
  const size_t cut = half.find('\x02');
  if (cut != std::string::npos) {
    const std::string section = half.substr(0, cut), rest = half.substr(cut + 1);
    const size_t cut2 = rest.find('\x02');
    Edit(edited, section, rest.substr(0, cut2), cut2 == std::string::npos ? "" : rest.substr(cut2 + 1), newline,
         maxValue, names);
  }
  return 0;
}
