// An INI (profile) file held in memory: read with the rules of the Windows
// profile functions, changed key by key, and written back whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace settings {

class Profile {
 public:
  // Longest value a read returns on Windows, in bytes (the reader's buffer
  // holds 1024 with the zero).
  static constexpr size_t kMaxValue = 1023;

  Profile() = default;
  // CR, LF and CRLF all end a line; a UTF-8 byte-order mark at the start is
  // skipped and written again by Serialize. Lines are places in the one
  // buffer, so blank lines and comments cost only their bytes. Of a file over
  // 4 GiB only the lines that start in the first 4 GiB are read, and it takes
  // no writes.
  explicit Profile(std::string content, size_t maxValue = kMaxValue);

  // The value of the key, trimmed of blanks, without one pair of enclosing
  // quotes, cut to the longest value; def when the section or key is missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // The value parsed as a profile integer; def when missing, empty or no number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

  // Replaces the key's value where it stands, or adds the key after the last
  // key of its section, or the section after the last section. Refuses (false,
  // nothing changed) what the file could not hold as written: a line break
  // anywhere, an "=" in the key or a key that reads as a header, a "]" in the
  // section.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int64_t value);

  // The whole file with the given line end.
  std::string Serialize(std::string_view newline) const;

 private:
  // A line is named by where it starts: below text_.size() an offset into
  // text_, from there on text_.size() + its index in added_.
  using LineRef = uint32_t;
  struct Added {
    std::string text;
    uint32_t section;  // for a header, the section it opens
  };
  // The lines written into one section that has no such key yet: they follow
  // its last key line as it stood in the file (or its header) in this order.
  struct Insertion {
    LineRef after;
    std::vector<uint32_t> lines;  // indices in added_
  };
  // Open addressing with linear probing; each slot holds a value + 1, 0 is free.
  struct Table {
    std::vector<uint32_t> slots;
    size_t used = 0;
  };

  void Parse();
  std::string_view Line(LineRef ref) const;
  uint32_t SectionOf(LineRef ref) const;
  uint64_t KeyHash(LineRef ref) const;
  uint64_t SectionHash(uint32_t section) const;
  bool KeyIs(LineRef ref, std::string_view lowerKey) const;
  size_t SectionSlot(std::string_view lowerName, uint64_t hash) const;
  size_t KeySlot(uint32_t section, std::string_view lowerKey, uint64_t hash) const;
  const uint32_t* FindSection(std::string_view lowerName) const;
  const uint32_t* FindKey(uint32_t section, std::string_view lowerKey) const;
  uint32_t* FindKey(uint32_t section, std::string_view lowerKey) {
    return const_cast<uint32_t*>(static_cast<const Profile*>(this)->FindKey(section, lowerKey));
  }
  void AddSection(uint32_t section);
  void AddKey(LineRef ref, uint32_t section, std::string_view key);
  LineRef LastKeyLine(uint32_t section) const;
  LineRef AddLine(std::string text, uint32_t section);

  size_t maxValue_ = kMaxValue;
  std::string text_;                                    // the file as read
  size_t begin_ = 0;                                    // where its lines start (after a byte-order mark)
  size_t indexedEnd_ = 0;                               // lines from here on are kept but not looked at
  std::vector<LineRef> headers_;                        // each section's header line, in order
  size_t fileSections_ = 0;                             // how many of headers_ are in text_
  Table sections_;                                      // lower-case name -> first section of that name
  Table keys_;                                          // (section, lower-case key) -> its first line
  std::vector<Added> added_;                            // lines made by writes
  std::vector<std::pair<LineRef, uint32_t>> replaced_;  // a line of text_ and its new text in added_
  std::unordered_map<uint32_t, Insertion> inserted_;    // section -> the keys added to it
};

}  // namespace settings
