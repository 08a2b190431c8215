// Byte-string rules shared by every part of the program: code-page-aware
// searches, the file-name part of a path, and number parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Which bytes of the program's 8-bit text start a double-byte character: on
// Windows those of the system's ANSI code page (the Win32 front end fills them
// in); in UTF-8 none, since ASCII bytes are always whole characters there.
class CodePage {
 public:
  // No lead bytes: UTF-8, and every single-byte code page.
  constexpr CodePage() = default;
  // Lead bytes from first to last, inclusive, in up to two ranges.
  static constexpr CodePage LeadRanges(unsigned first, unsigned last, unsigned first2 = 1, unsigned last2 = 0) {
    CodePage c;
    for (unsigned b = first; b <= last && b < 256; ++b) c.bits_[b / 64] |= uint64_t{1} << (b % 64);
    for (unsigned b = first2; b <= last2 && b < 256; ++b) c.bits_[b / 64] |= uint64_t{1} << (b % 64);
    return c;
  }
  constexpr bool IsLeadByte(unsigned char b) const { return (bits_[b / 64] >> (b % 64)) & 1; }
  void SetLeadByte(unsigned char b, bool lead) {
    const uint64_t bit = uint64_t{1} << (b % 64);
    bits_[b / 64] = lead ? (bits_[b / 64] | bit) : (bits_[b / 64] & ~bit);
  }
  constexpr bool HasLeadBytes() const { return (bits_[0] | bits_[1] | bits_[2] | bits_[3]) != 0; }
  constexpr bool operator==(const CodePage& o) const {
    return bits_[0] == o.bits_[0] && bits_[1] == o.bits_[1] && bits_[2] == o.bits_[2] && bits_[3] == o.bits_[3];
  }
  constexpr bool operator!=(const CodePage& o) const { return !(*this == o); }

  static const CodePage Utf8;   // no lead bytes
  static const CodePage Cp932;  // Shift-JIS: 0x81 to 0x9F and 0xE0 to 0xFC

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

inline constexpr CodePage CodePage::Utf8{};
inline constexpr CodePage CodePage::Cp932 = CodePage::LeadRanges(0x81, 0x9F, 0xE0, 0xFC);

// How the program's 8-bit text is encoded and how paths are formed.
struct PathRules {
  using CodePage = text::CodePage;
  CodePage codePage = CodePage::Utf8;
  // Characters after which the file-name part of a path starts.
  std::string_view separators = "/";
  // Joins a folder and a file name.
  char joiner = '/';
  // File names compare without regard to case.
  bool caseInsensitive = false;

  static PathRules
  Windows();  // CP932 (the Win32 front end keeps UTF-8 inside), "\\" and ":", joiner "\\", case-insensitive
  static PathRules Posix();  // UTF-8, "/", joiner "/"
};

// True when b starts a double-byte character in code page 932.
bool IsCp932LeadByte(unsigned char b);

// Index of the last whole character equal to the ASCII character c, or npos.
// A byte that is the second half of a double-byte character of the code page
// never matches; in UTF-8 ASCII bytes are always whole characters.
size_t FindLastChar(std::string_view s, char c, const CodePage& cp);

// Index of the last whole character that is one of the ASCII characters in set.
size_t FindLastOf(std::string_view s, std::string_view set, const CodePage& cp);

// The last whole character of s is c.
bool EndsWithChar(std::string_view s, char c, const CodePage& cp);

// Everything after the last separator of the path; the whole path without one.
std::string FileNamePart(std::string_view path, const PathRules& rules);

// Equality of two paths under the rules (ASCII case folding when case-insensitive).
bool SamePath(std::string_view a, std::string_view b, const PathRules& rules);

// UTF-16 from UTF-8. A byte that starts no valid sequence becomes U+FFFD; the
// three-byte form of a surrogate becomes that surrogate, so that a Windows name
// holding one alone comes back whole from Utf16ToUtf8.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-8 from UTF-16; a surrogate without its partner is written in the
// three-byte form that Utf8ToUtf16 reads back.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The length of the multi-byte UTF-8 sequence at s[i] (2 to 4 bytes); 0 for
// an ASCII byte, a byte that starts no valid sequence, or a surrogate.
size_t Utf8SequenceAt(std::string_view s, size_t i);
// The longest start of the UTF-8 text that is at most units UTF-16 code units
// long and ends between two characters.
std::string_view Utf8PrefixOfUnits(std::string_view utf8, size_t units);

// Integer as a profile file reads it: leading blanks skipped, then an optional
// sign and decimal digits within the signed 32-bit range, or hexadecimal digits
// after "0x", "0X", "$", "x" or "X" taken as a 32-bit pattern. The whole text
// must be used up; otherwise nothing.
std::optional<int32_t> ParseProfileInt(std::string_view s);

// Decimal text of n.
std::string Decimal(long long n);

}  // namespace text
