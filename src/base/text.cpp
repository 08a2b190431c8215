/*
 * Byte-string helpers for 8-bit text whose code page may have lead bytes: the searches step over a
 * lead byte together with the byte after it, so a trail byte in the ASCII range never matches.
 * Path helpers apply those searches with a PathRules' separators and case rule. A private UTF-8
 * decoder turns any invalid start into one byte of U+FFFD, and it drives the UTF-16 conversions
 * and the prefix cut.
 */
#include "base/text.h"

#include <cctype>
#include <utility>

namespace text {

// ':' also separates, so "C:x.mp3" has the file name "x.mp3".
PathRules PathRules::Windows() {
  PathRules r;
  r.codePage = CodePage::Cp932;
  r.separators = "\\:";
  r.joiner = '\\';
  r.caseInsensitive = true;
  return r;
}

PathRules PathRules::Posix() { return PathRules{}; }

bool IsCp932LeadByte(unsigned char b) { return CodePage::Cp932.IsLeadByte(b); }

size_t FindLastOf(std::string_view s, std::string_view set, const CodePage& cp) {
  // Without lead bytes every byte is a whole character, so the library search gives the same
  // answer.
  if (!cp.HasLeadBytes()) return s.find_last_of(set);
  // Walk forward so that trail bytes are skipped as part of their character.
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // In "a\x95\x5C" the 0x5C is a trail byte, so searching for '\\' gives npos; a lead byte in
    // the last place is tested alone.
    if (cp.IsLeadByte(b) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (set.find(static_cast<char>(b)) != std::string_view::npos) found = i;
  }
  return found;
}

size_t FindLastChar(std::string_view s, char c, const CodePage& cp) {
  return FindLastOf(s, std::string_view(&c, 1), cp);
}

bool EndsWithChar(std::string_view s, char c, const CodePage& cp) {
  // Empty text never ends with c.
  return !s.empty() && FindLastChar(s, c, cp) == s.size() - 1;
}

std::string FileNamePart(std::string_view path, const PathRules& rules) {
  const size_t i = FindLastOf(path, rules.separators, rules.codePage);
  if (i == std::string_view::npos) return std::string(path);
  // A path ending in a separator gives an empty name.
  return std::string(path.substr(i + 1));
}

bool SamePath(std::string_view a, std::string_view b, const PathRules& rules) {
  // ASCII folding keeps lengths, so the sizes must match.
  if (a.size() != b.size()) return false;
  if (!rules.caseInsensitive) return a == b;
  // ASCII folding only, and never inside a double-byte character.
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // A double-byte character must match exactly, trail included, so its trail byte is never
    // folded.
    if (rules.codePage.IsLeadByte(x)) {
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
    if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

namespace {

// The code point of the UTF-8 sequence at s[i] and its length in bytes; a
// byte that starts no valid sequence gives U+FFFD and 1. Surrogates in the
// three-byte form count as valid.
std::pair<char32_t, size_t> DecodeAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {c, 1};
  size_t len;
  char32_t cp;
  // Bytes 0x80 to 0xC1 and 0xF5 up start nothing valid. Example: 0xC3 0xA9 gives (0x03 << 6) |
  // 0x29 = U+00E9, length 2.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  // A truncated sequence or a bad continuation byte yields one byte, so decoding resumes at the
  // next byte.
  if (i + len > s.size()) return {0xFFFD, 1};
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms are no UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return {0xFFFD, 1};
  return {cp, len};
}

}  // namespace

size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const auto [cp, len] = DecodeAt(s, i);
  return len < 2 || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : len;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto [cp, len] = DecodeAt(utf8, i);
    i += len;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // Example: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // Only a high surrogate followed by a low one is joined; a lone one goes out in the three-byte
    // form.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string_view Utf8PrefixOfUnits(std::string_view utf8, size_t units) {
  size_t i = 0, used = 0;
  while (i < utf8.size()) {
    const auto [cp, len] = DecodeAt(utf8, i);
    const size_t n = cp >= 0x10000 ? 2 : 1;
    // Stops before a character that would not fit whole: "a" plus U+1F600 cut to 2 units gives
    // "a".
    if (used + n > units) break;
    used += n;
    i += len;
  }
  return utf8.substr(0, i);
}

std::optional<int32_t> ParseProfileInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  s.remove_prefix(i);
  if (s.empty()) return std::nullopt;
  size_t hexStart = 0;
  // A prefix alone, such as "0x" or "$", falls to the decimal branch and fails there.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    hexStart = 2;
  else if (s.size() > 1 && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
    hexStart = 1;
  if (hexStart) {
    uint64_t v = 0;
    for (size_t k = hexStart; k < s.size(); ++k) {
      const char ch = s[k];
      int d;
      if (ch >= '0' && ch <= '9')
        d = ch - '0';
      else if (ch >= 'a' && ch <= 'f')
        d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F')
        d = ch - 'A' + 10;
      else
        return std::nullopt;
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    // "0xFFFFFFFF" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  bool negative = false;
  size_t k = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    k = 1;
  }
  if (k >= s.size()) return std::nullopt;
  int64_t v = 0;
  for (; k < s.size(); ++k) {
    const char ch = s[k];
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
    // One past INT32_MAX passes so "-2147483648" parses; the check below rejects it when positive.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::string Decimal(long long n) { return std::to_string(n); }

}  // namespace text
