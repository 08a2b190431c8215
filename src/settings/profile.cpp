#include "settings/profile.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/text.h"

namespace settings {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Line names and table values are 32-bit; a slot holds a value + 1.
constexpr size_t kRefLimit = std::numeric_limits<uint32_t>::max() - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerChar(c);
  return r;
}

bool HasLineBreak(std::string_view s) {
  for (char c : s)
    if (IsLineEnd(c)) return true;
  return false;
}

// FNV-1a over the lower-case bytes, finished with a mixer so that the low
// bits that pick a slot depend on every byte.
uint64_t HashLower(std::string_view s, uint64_t seed) {
  uint64_t h = 1469598103934665603ULL ^ (seed * 0x9E3779B97F4A7C15ULL);
  for (char c : s) {
    h ^= static_cast<unsigned char>(LowerChar(c));
    h *= 1099511628211ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (LowerChar(s[i]) != lower[i]) return false;
  return true;
}

// The name in a header line "[name]"; a header without its closing bracket
// names everything after "[".
std::string_view SectionName(std::string_view headerLine) {
  std::string_view name = Trim(headerLine).substr(1);
  const size_t close = name.find(']');
  if (close != std::string_view::npos) name = name.substr(0, close);
  return Trim(name);
}

// The key of a key line: what stands before its first "=", trimmed.
std::string_view KeyName(std::string_view line) { return Trim(line.substr(0, line.find('='))); }

// The slot that holds a value for which match() is true, or the free slot
// where such a value would go.
template <class Match>
size_t Probe(const std::vector<uint32_t>& slots, uint64_t hash, Match match) {
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask)
    if (slots[i] == 0 || match(slots[i] - 1)) return i;
}

// Makes room for one more value, keeping the table at most half full.
template <class HashOf>
void Reserve(std::vector<uint32_t>& slots, size_t used, HashOf hashOf) {
  if ((used + 1) * 2 <= slots.size()) return;
  std::vector<uint32_t> grown(std::max<size_t>(16, slots.size() * 2), 0);
  for (uint32_t v : slots)
    if (v != 0) grown[Probe(grown, hashOf(v - 1), [](uint32_t) { return false; })] = v;
  slots.swap(grown);
}

}  // namespace

Profile::Profile(std::string content, size_t maxValue) : maxValue_(maxValue), text_(std::move(content)) { Parse(); }

void Profile::Parse() {
  begin_ = text_.compare(0, kBom.size(), kBom) == 0 ? kBom.size() : 0;
  indexedEnd_ = std::min(text_.size(), kRefLimit);
  size_t pos = begin_;
  while (pos < indexedEnd_) {
    size_t end = pos;
    while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
    const std::string_view raw(text_.data() + pos, end - pos);
    const std::string_view t = Trim(raw);
    const LineRef ref = static_cast<LineRef>(pos);
    if (!t.empty() && t.front() == '[') {
      headers_.push_back(ref);
      fileSections_ = headers_.size();
      AddSection(static_cast<uint32_t>(headers_.size() - 1));
    } else if (!headers_.empty() && raw.find('=') != std::string_view::npos) {
      AddKey(ref, static_cast<uint32_t>(headers_.size() - 1), KeyName(raw));
    }
    // Only a line that is not a header or a key (blank lines, comments) costs
    // nothing beyond its bytes.
    pos = end + (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n' ? 2 : 1);
  }
}

std::string_view Profile::Line(LineRef ref) const {
  if (ref >= text_.size()) return added_[ref - text_.size()].text;
  size_t end = ref;
  while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
  return std::string_view(text_.data() + ref, end - ref);
}

uint32_t Profile::SectionOf(LineRef ref) const {
  if (ref >= text_.size()) return added_[ref - text_.size()].section;
  const auto first = headers_.begin(), last = headers_.begin() + static_cast<std::ptrdiff_t>(fileSections_);
  return static_cast<uint32_t>(std::upper_bound(first, last, ref) - first - 1);
}

uint64_t Profile::KeyHash(LineRef ref) const {
  // Only the part before "=" is read, so a long value costs nothing here.
  if (ref >= text_.size()) return HashLower(KeyName(Line(ref)), SectionOf(ref) + 1);
  size_t end = ref;
  while (end < text_.size() && text_[end] != '=' && !IsLineEnd(text_[end])) ++end;
  return HashLower(Trim(std::string_view(text_.data() + ref, end - ref)), SectionOf(ref) + 1);
}

uint64_t Profile::SectionHash(uint32_t section) const { return HashLower(SectionName(Line(headers_[section])), 0); }

bool Profile::KeyIs(LineRef ref, std::string_view lowerKey) const {
  const std::string_view s =
      ref >= text_.size() ? std::string_view(added_[ref - text_.size()].text) : std::string_view(text_).substr(ref);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (s.size() - i < lowerKey.size()) return false;
  for (char c : lowerKey)
    if (LowerChar(s[i++]) != c) return false;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i < s.size() && s[i] == '=';
}

size_t Profile::SectionSlot(std::string_view lowerName, uint64_t hash) const {
  return Probe(sections_.slots, hash,
               [&](uint32_t s) { return EqualsLower(SectionName(Line(headers_[s])), lowerName); });
}

size_t Profile::KeySlot(uint32_t section, std::string_view lowerKey, uint64_t hash) const {
  return Probe(keys_.slots, hash, [&](LineRef ref) { return KeyIs(ref, lowerKey) && SectionOf(ref) == section; });
}

const uint32_t* Profile::FindSection(std::string_view lowerName) const {
  if (sections_.slots.empty()) return nullptr;
  const size_t i = SectionSlot(lowerName, HashLower(lowerName, 0));
  return sections_.slots[i] ? &sections_.slots[i] : nullptr;
}

const uint32_t* Profile::FindKey(uint32_t section, std::string_view lowerKey) const {
  // No key in the file holds an "=" or a line end; a name with one would match across them.
  if (keys_.slots.empty() || HasLineBreak(lowerKey) || lowerKey.find('=') != std::string_view::npos) return nullptr;
  const size_t i = KeySlot(section, lowerKey, HashLower(lowerKey, section + 1));
  return keys_.slots[i] ? &keys_.slots[i] : nullptr;
}

void Profile::AddSection(uint32_t section) {
  // A second section of the same name is kept in the file but never found.
  Reserve(sections_.slots, sections_.used, [&](uint32_t s) { return SectionHash(s); });
  const std::string lower = Lower(SectionName(Line(headers_[section])));
  const size_t i = SectionSlot(lower, HashLower(lower, 0));
  if (sections_.slots[i]) return;
  sections_.slots[i] = section + 1;
  ++sections_.used;
}

void Profile::AddKey(LineRef ref, uint32_t section, std::string_view key) {
  // The first of two equal keys is the one that counts.
  Reserve(keys_.slots, keys_.used, [&](LineRef r) { return KeyHash(r); });
  const std::string lower = Lower(key);
  const size_t i = KeySlot(section, lower, HashLower(lower, section + 1));
  if (keys_.slots[i]) return;
  keys_.slots[i] = ref + 1;
  ++keys_.used;
}

Profile::LineRef Profile::LastKeyLine(uint32_t section) const {
  LineRef last = headers_[section];
  size_t pos = last;
  while (pos < indexedEnd_) {
    size_t end = pos;
    while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
    const std::string_view raw(text_.data() + pos, end - pos);
    if (pos != headers_[section]) {
      const std::string_view t = Trim(raw);
      if (!t.empty() && t.front() == '[') break;
      if (raw.find('=') != std::string_view::npos) last = static_cast<LineRef>(pos);
    }
    pos = end + (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n' ? 2 : 1);
  }
  return last;
}

Profile::LineRef Profile::AddLine(std::string text, uint32_t section) {
  added_.push_back(Added{std::move(text), section});
  return static_cast<LineRef>(text_.size() + added_.size() - 1);
}

std::string Profile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  std::string_view v = def;
  if (const uint32_t* s = FindSection(Lower(Trim(section))))
    if (const uint32_t* k = FindKey(*s - 1, Lower(Trim(key)))) {
      const std::string_view line = Line(*k - 1);
      v = line.substr(line.find('=') + 1);
    }
  v = Trim(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.size() > maxValue_) v = v.substr(0, maxValue_);
  return std::string(v);
}

int32_t Profile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const std::string v = ReadString(section, key, "");
  return text::ParseProfileInt(v).value_or(def);
}

bool Profile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A line break would end the line early and make the rest a line of its
  // own; an "=" in the key or a leading "[" would read back as another key or
  // a header; a "]" would end the section's name early.
  const std::string_view trimmedKey = Trim(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || key.find('=') != std::string_view::npos ||
      (!trimmedKey.empty() && trimmedKey.front() == '[') || section.find(']') != std::string_view::npos)
    return false;
  const uint32_t* found = FindSection(Lower(Trim(section)));
  // Room for a header and a key line among the names of lines.
  if (text_.size() + added_.size() + (found ? 1 : 2) >= kRefLimit) return false;
  uint32_t s;
  if (found) {
    s = *found - 1;
  } else {
    s = static_cast<uint32_t>(headers_.size());
    const LineRef header = AddLine("[" + std::string(section) + "]", s);
    headers_.push_back(header);
    AddSection(s);
    inserted_[s].after = header;
  }
  const std::string lowerKey = Lower(trimmedKey);
  if (uint32_t* slot = FindKey(s, lowerKey)) {
    const LineRef ref = *slot - 1;
    const std::string_view line = Line(ref);
    std::string text(line.substr(0, line.find('=') + 1));
    text += value;
    if (ref >= text_.size()) {
      added_[ref - text_.size()].text = std::move(text);
    } else {
      // The key keeps its place in the file; reads now find its new line.
      *slot = AddLine(std::move(text), s) + 1;
      replaced_.emplace_back(ref, static_cast<uint32_t>(added_.size() - 1));
    }
    return true;
  }
  std::string text(key);
  text += '=';
  text += value;
  const LineRef ref = AddLine(std::move(text), s);
  auto ins = inserted_.find(s);
  if (ins == inserted_.end()) ins = inserted_.emplace(s, Insertion{LastKeyLine(s), {}}).first;
  ins->second.lines.push_back(static_cast<uint32_t>(added_.size() - 1));
  AddKey(ref, s, trimmedKey);
  return true;
}

bool Profile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  return WriteString(section, key, text::Decimal(value));
}

std::string Profile::Serialize(std::string_view newline) const {
  size_t addedBytes = 0;
  for (const Added& a : added_) addedBytes += a.text.size() + newline.size();
  std::string out;
  out.reserve(text_.size() + addedBytes + newline.size());
  if (begin_) out += kBom;
  // Keys added to sections of the file, in the order of the lines they follow.
  std::vector<std::pair<LineRef, const Insertion*>> anchors;
  for (const auto& [section, ins] : inserted_)
    if (section < fileSections_) anchors.emplace_back(ins.after, &ins);
  std::sort(anchors.begin(), anchors.end());
  auto anchor = anchors.begin();
  std::vector<std::pair<LineRef, uint32_t>> replacedInOrder = replaced_;
  std::sort(replacedInOrder.begin(), replacedInOrder.end());
  auto replaced = replacedInOrder.begin();
  size_t pos = begin_;
  while (pos < text_.size()) {
    size_t end = pos;
    while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
    if (replaced != replacedInOrder.end() && replaced->first == pos) {
      out += added_[replaced->second].text;
      ++replaced;
    } else {
      out.append(text_, pos, end - pos);
    }
    out += newline;
    if (anchor != anchors.end() && anchor->first == pos) {
      for (uint32_t i : anchor->second->lines) {
        out += added_[i].text;
        out += newline;
      }
      ++anchor;
    }
    pos = end + (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n' ? 2 : 1);
  }
  // Sections that the file did not have, in the order they were written.
  for (size_t s = fileSections_; s < headers_.size(); ++s) {
    out += Line(headers_[s]);
    out += newline;
    for (uint32_t i : inserted_.at(static_cast<uint32_t>(s)).lines) {
      out += added_[i].text;
      out += newline;
    }
  }
  return out;
}

}  // namespace settings
