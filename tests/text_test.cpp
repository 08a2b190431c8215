#include <gtest/gtest.h>

#include "base/text.h"
#include "encode/command_line.h"

namespace {

using text::PathRules;

// "表" in CP932 is 0x95 0x5C: its second byte is a backslash.
const std::string kHyo = "\x95\x5C";
// "ソ" in CP932 is 0x83 0x5C.
const std::string kSo = "\x83\x5C";

TEST(FileNamePart, WindowsAndPosixForms) {
  struct Case {
    std::string path;
    PathRules rules;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\music\\a.wav", PathRules::Windows(), "a.wav"},
      {"C:a.wav", PathRules::Windows(), "a.wav"},
      {"a.wav", PathRules::Windows(), "a.wav"},
      {"C:\\music\\", PathRules::Windows(), ""},
      {"C:\\" + kHyo + "\\" + kSo, PathRules::Windows(), kSo},
      {"C:\\dir\\x" + kHyo, PathRules::Windows(), "x" + kHyo},
      {"/home/u/a.wav", PathRules::Posix(), "a.wav"},
      {"/home/u/a\\b.wav", PathRules::Posix(), "a\\b.wav"},
      {"relative", PathRules::Posix(), "relative"},
      {"/home/u/日本語.wav", PathRules::Posix(), "日本語.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::FileNamePart(c.path, c.rules), c.expected) << c.path;
}

TEST(FindLastChar, SecondBytesOfDoubleByteCharactersNeverMatch) {
  const auto cp932 = PathRules::CodePage::Cp932;
  EXPECT_EQ(text::FindLastChar(kHyo, '\\', cp932), std::string::npos);
  EXPECT_EQ(text::FindLastChar("a\\" + kHyo, '\\', cp932), 1u);
  EXPECT_FALSE(text::EndsWithChar("D:\\out" + kSo, '\\', cp932));
  EXPECT_TRUE(text::EndsWithChar("D:\\out" + kSo + "\\", '\\', cp932));
  // A lead byte at the very end stands alone.
  EXPECT_EQ(text::FindLastChar("a.\x95", '.', cp932), 1u);
  // In UTF-8 every ASCII byte is a whole character.
  EXPECT_EQ(text::FindLastChar("日本.語", '.', PathRules::CodePage::Utf8), 6u);
}

TEST(SamePath, CaseFoldsOnlyWhereTheRulesSay) {
  EXPECT_TRUE(text::SamePath("C:\\A.OGG", "c:\\a.ogg", PathRules::Windows()));
  EXPECT_FALSE(text::SamePath("/a.OGG", "/a.ogg", PathRules::Posix()));
  // The second byte of a double-byte character is not folded: 0x83 0x41 vs 0x83 0x61 differ.
  EXPECT_FALSE(text::SamePath("\x83\x41", "\x83\x61", PathRules::Windows()));
}

// The rules follow the code page they are given: Western (1252, no lead
// bytes), Japanese (932) and Simplified Chinese (936, lead bytes 0x81 to 0xFE).
TEST(CodePage, PathRulesFollowTheLeadBytesTheyAreGiven) {
  const text::CodePage cp1252;
  const text::CodePage cp936 = text::CodePage::LeadRanges(0x81, 0xFE);
  const std::string folder = "D:\\out";
  struct Case {
    const char* what;
    std::string source;
    text::CodePage cp;
    std::string namePart, output;  // the output with an output folder
  };
  const Case cases[] = {
      // "é" is 0xE9, a lead byte in 932 and 936 but a letter in 1252.
      {"1252 folder", "C:\\Musique\\Caf\xE9\\a.wav", cp1252, "a.wav", folder + "\\a.ogg"},
      {"1252 name", "C:\\m\\\xE9.wav", cp1252, "\xE9.wav", folder + "\\\xE9.ogg"},
      {"1252 trail", "C:\\m\\x\x95\\a.wav", cp1252, "a.wav", folder + "\\a.ogg"},
      {"932 trail", "C:\\m\\x" + kHyo + ".wav", text::CodePage::Cp932, "x" + kHyo + ".wav",
       folder + "\\x" + kHyo + ".ogg"},
      // 0xFD 0x5C is a character in 936 but not in 932, whose lead bytes end at 0xFC.
      {"936 trail", "C:\\m\\x\xFD\\.wav", cp936, "x\xFD\\.wav", folder + "\\x\xFD\\.ogg"},
      {"932 no lead", "C:\\m\\x\xFD\\.wav", text::CodePage::Cp932, ".wav", folder + "\\.ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    encode::Traits t = encode::Traits::Windows();
    t.path.codePage = c.cp;
    EXPECT_EQ(text::FileNamePart(c.source, t.path), c.namePart);
    EXPECT_EQ(encode::BuildOutputPath(c.source, &folder, t), c.output);
  }
  // The default Windows rules are those of code page 932.
  EXPECT_EQ(text::PathRules::Windows().codePage, text::CodePage::Cp932);
  EXPECT_EQ(text::PathRules::Posix().codePage, text::CodePage::Utf8);
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(text::CodePage::Cp932.IsLeadByte(static_cast<unsigned char>(b)),
              (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
        << b;
}

TEST(CodePage, LeadBytesCanBeSetOneByOne) {
  text::CodePage cp;
  EXPECT_FALSE(cp.HasLeadBytes());
  cp.SetLeadByte(0xA1, true);
  EXPECT_TRUE(cp.IsLeadByte(0xA1));
  EXPECT_FALSE(cp.IsLeadByte(0xA0));
  EXPECT_EQ(text::FindLastChar("a\\\xA1\\b", '\\', cp), 1u);
  cp.SetLeadByte(0xA1, false);
  EXPECT_EQ(cp, text::CodePage::Utf8);
}

TEST(ParseProfileInt, AcceptsDecimalAndHexPatterns) {
  struct Case {
    const char* in;
    std::optional<int32_t> out;
  };
  const Case cases[] = {
      {"0", 0},
      {"12", 12},
      {"-1", -1},
      {"+7", 7},
      {"  5", 5},
      {"0x3", 3},
      {"0X1f", 31},
      {"$10", 16},
      {"x10", 16},
      {"X10", 16},
      {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"5 ", std::nullopt},
      {"1a", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(text::ParseProfileInt(c.in), c.out) << '"' << c.in << '"';
}

TEST(Utf16, EveryNameRoundTripsAndBrokenUtf8IsReplaced) {
  // UTF-16 names as Windows gives them: Latin, Hangul, a character beyond the
  // BMP (a surrogate pair), and surrogates alone, which a file name may hold.
  const std::u16string names[] = {u"Caf\u00e9.wav",
                                  u"\ud55c\uad6d\uc5b4.wav",
                                  u"\U0001F3B5 \u66f2.wav",
                                  std::u16string{u'a', 0xD800, u'b'},
                                  std::u16string{0xDC00},
                                  std::u16string{0xDBFF},
                                  u""};
  for (const std::u16string& n : names) {
    const std::string utf8 = text::Utf16ToUtf8(n);
    EXPECT_EQ(text::Utf8ToUtf16(utf8), n) << utf8;
  }
  EXPECT_EQ(text::Utf16ToUtf8(u"Caf\u00e9 \U0001F3B5"), "Café 🎵");
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string{0xD83C}), "\xED\xA0\xBC");
  // Bytes that are no UTF-8 (a lone continuation byte, a cut sequence, an
  // overlong form, 0xFF) become U+FFFD each, and nothing after them is lost.
  EXPECT_EQ(text::Utf8ToUtf16("a\x80"
                              "b"),
            u"a\ufffdb");
  EXPECT_EQ(text::Utf8ToUtf16("\xE6\x9B"), u"\ufffd\ufffd");
  EXPECT_EQ(text::Utf8ToUtf16("\xC0\xAF"
                              "x"),
            u"\ufffd\ufffdx");
  EXPECT_EQ(text::Utf8ToUtf16("\xFF\xE6\x9B\xB2"), u"\ufffd\u66f2");
}

TEST(Utf16, PrefixOfUnitsEndsBetweenCharacters) {
  const std::string s = "a曲🎵b";  // units: 1, 1, 2, 1
  const struct {
    size_t units;
    std::string prefix;
  } cases[] = {{0, ""}, {1, "a"}, {2, "a曲"}, {3, "a曲"}, {4, "a曲🎵"}, {5, s}, {99, s}};
  for (const auto& c : cases) EXPECT_EQ(text::Utf8PrefixOfUnits(s, c.units), c.prefix) << c.units;
}

}  // namespace
