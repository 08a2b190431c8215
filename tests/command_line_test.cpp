/*
 * Checks the encoder front end's helpers case by case: option text from a bit-rate index, quality
 * and raw flag; output paths built beside the source or under an output folder, keeping a marked
 * part of the source path; command lines and argv lists built from the same pieces; the checks
 * that refuse an entry; recognition of the old encoder; and splitting a command line into
 * arguments. Windows and Posix traits are each exercised where the rules differ.
 */
#include <gtest/gtest.h>

#include "encode/command_line.h"

namespace {

using encode::Traits;

const std::string kHyo = "\x95\x5C";  // CP932 character whose second byte is a backslash

TEST(OptionText, BitRatesAndRawMode) {
  struct Case {
    int index;
    bool raw;
    const char* text;
  };
  // Only indexes 1 to 5 add a bit rate; 0, -1 and 6 add nothing, and raw mode appends "-r " after
  // any bit rate. Each piece ends in a space.
  const Case cases[] = {
      {-1, false, ""},       {0, false, ""},        {1, false, "-b 128 "}, {2, false, "-b 160 "},
      {3, false, "-b 192 "}, {4, false, "-b 256 "}, {5, false, "-b 350 "}, {5, true, "-b 350 -r "},
      {0, true, "-r "},      {6, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(encode::BuildOptionText(c.index, c.raw), c.text) << c.index;
}

// A quality counts only without a bit rate ("指定しない"), and only 0 to 10.
TEST(OptionText, QualityWithoutABitRate) {
  struct Case {
    int index, quality;
    bool raw;
    const char* text;
  };
  // A bit rate wins over any quality (index 1 shows only "-b 128 "), and index -1 drops the
  // quality as well.
  const Case cases[] = {
      {0, 6, false, "-q 6 "}, {0, 0, false, "-q 0 "},   {0, 10, true, "-q 10 -r "}, {0, -1, false, ""},
      {0, 11, false, ""},     {1, 6, false, "-b 128 "}, {-1, 6, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(encode::BuildOptionText(c.index, c.raw, c.quality), c.text) << c.index << " " << c.quality;
}

TEST(OutputPath, WindowsForms) {
  const Traits w = Traits::Windows();
  struct Case {
    std::string folderText;  // the Output folder as typed; empty for none
    std::string source;
    std::string output;
  };
  // Each output swaps the text after the last dot of the file name for "ogg", or appends ".ogg"
  // when the name has no dot; a single trailing separator on the folder is not doubled, while a
  // folder typed with two keeps both.
  const Case cases[] = {
      {"", "C:\\music\\a.wav", "C:\\music\\a.ogg"},
      {"D:\\out", "C:\\music\\a.wav", "D:\\out\\a.ogg"},
      {"D:\\out\\", "C:\\music\\a.wav", "D:\\out\\a.ogg"},
      {"D:\\out\\\\", "C:\\music\\a.wav", "D:\\out\\\\a.ogg"},
      {"C:\\", "C:\\music\\a.wav", "C:\\a.ogg"},
      {"", "C:\\music\\a.b.mp3", "C:\\music\\a.b.ogg"},
      {"", "C:\\music\\track", "C:\\music\\track.ogg"},
      // The dot of a folder name does not start an extension.
      {"", "C:\\my.music\\track", "C:\\my.music\\track.ogg"},
      {"", "C:a.wav", "C:a.ogg"},
      {"", "a", "a.ogg"},
      // A folder whose last character has 0x5C as its second byte is left whole.
      {"D:\\" + kHyo, "C:\\a.wav", "D:\\" + kHyo + "\\a.ogg"},
      {"", "C:\\" + kHyo + "\\x.wav", "C:\\" + kHyo + "\\x.ogg"},
      // An entry of a folder keeps its part below the output folder; beside its source without one.
      {"D:\\out", "C:\\music\\.\\Artist\\CD 2\\01.wav", "D:\\out\\Artist\\CD 2\\01.ogg"},
      {"", "C:\\music\\.\\Artist\\01.wav", "C:\\music\\.\\Artist\\01.ogg"},
      {"D:\\out", "C:\\.\\Artist\\01.wav", "D:\\out\\Artist\\01.ogg"},
      // "表" ends in 0x5C: "表.\\" holds no marker.
      {"D:\\out", "C:\\" + kHyo + ".\\x.wav", "D:\\out\\x.ogg"},
      {"D:\\out", "C:\\m\\.\\" + kHyo + "\\x.wav", "D:\\out\\" + kHyo + "\\x.ogg"},
      // A kept part that climbs out of the folder is not kept.
      {"D:\\out", "C:\\m\\.\\..\\..\\x.wav", "D:\\out\\x.ogg"},
  };
  for (const Case& c : cases) {
    // The folder is prepared every time but passed only when typed; nullptr puts the output beside
    // its source.
    const std::string folder = encode::PrepareOutputFolder(c.folderText, w);
    EXPECT_EQ(encode::BuildOutputPath(c.source, c.folderText.empty() ? nullptr : &folder, w), c.output)
        << c.source << " / " << c.folderText;
  }
}

TEST(OutputPath, PosixForms) {
  const Traits p = Traits::Posix();
  struct Case {
    std::string folderText, source, output;
  };
  // Here a backslash is an ordinary character, so "C:\x.wav" is one file name, and ".hidden"
  // counts as all extension and becomes ".ogg".
  const Case cases[] = {
      {"", "/music/a.wav", "/music/a.ogg"},
      {"/out/", "/music/a.wav", "/out/a.ogg"},
      {"/", "/music/a.wav", "/a.ogg"},
      {"", "/my.music/track", "/my.music/track.ogg"},
      {"", "/music/.hidden", "/music/.ogg"},
      {"", "/music/C:\\x.wav", "/music/C:\\x.ogg"},
      {"", "/音楽/曲.mp3", "/音楽/曲.ogg"},
      {"/out", "/music/./Artist/Album 1/01.flac", "/out/Artist/Album 1/01.ogg"},
      {"/out/", "/music/./Artist/01.wav", "/out/Artist/01.ogg"},
      {"", "/music/./Artist/01.wav", "/music/./Artist/01.ogg"},
      // The last marker counts.
      {"/out", "/a/./b/./c/01.wav", "/out/c/01.ogg"},
      {"/out", "/m/./../x.wav", "/out/x.ogg"},
      {"/out", "/m/.hidden/./x.wav", "/out/x.ogg"},
  };
  for (const Case& c : cases) {
    const std::string folder = encode::PrepareOutputFolder(c.folderText, p);
    EXPECT_EQ(encode::BuildOutputPath(c.source, c.folderText.empty() ? nullptr : &folder, p), c.output) << c.source;
  }
}

// A folder's files are marked where its own name begins; a file's marks go.
TEST(OutputPath, MarksOfTheKeptPart) {
  const text::PathRules p = text::PathRules::Posix(), w = text::PathRules::Windows();
  struct Case {
    const text::PathRules* rules;
    std::string folder, marked;  // MarkFolder
    std::string kept;            // the kept part of a file in it, "x.wav"; empty: none
  };
  // MarkFolder drops a trailing separator, removes earlier markers and puts one before the last
  // name; a root, or a drive-relative name with no separator, is left alone and marks nothing, so
  // no part is kept.
  const Case marks[] = {
      {&p, "/music/Artist", "/music/./Artist", "Artist/x.wav"},
      {&p, "/music/Artist/", "/music/./Artist", "Artist/x.wav"},
      {&p, "/music/./Artist", "/music/./Artist", "Artist/x.wav"},
      {&p, "/music/x/./y/./Artist", "/music/x/y/./Artist", "Artist/x.wav"},
      {&p, "/Artist", "/./Artist", "Artist/x.wav"},
      {&p, "/", "/", ""},
      {&w, "C:\\m\\Artist", "C:\\m\\.\\Artist", "Artist\\x.wav"},
      {&w, "C:\\Artist\\", "C:\\.\\Artist", "Artist\\x.wav"},
      {&w, "C:\\" + kHyo, "C:\\.\\" + kHyo, kHyo + "\\x.wav"},
      {&w, "C:\\", "C:\\", ""},
      {&w, "C:Artist", "C:Artist", ""},
  };
  for (const Case& c : marks) {
    EXPECT_EQ(encode::MarkFolder(c.folder, *c.rules), c.marked) << c.folder;
    // The joiner is added only when the marked folder does not already end in one, as "/" and
    // "C:\" do.
    const bool ends = text::EndsWithChar(c.marked, c.rules->joiner, c.rules->codePage);
    const std::string file = c.marked + (ends ? "" : std::string(1, c.rules->joiner)) + "x.wav";
    const size_t at = encode::KeptPartStart(file, *c.rules);
    // npos from KeptPartStart means nothing is kept, compared here as an empty string.
    EXPECT_EQ(at == std::string::npos ? "" : file.substr(at), c.kept) << file;
  }
  EXPECT_EQ(encode::WithoutMarkers("/a/./b/././c/x.wav", p), "/a/b/c/x.wav");
  // Only whole "." components go; names that merely begin with dots stay.
  EXPECT_EQ(encode::WithoutMarkers("/a/.b/..c/x.wav", p), "/a/.b/..c/x.wav");
  EXPECT_EQ(encode::WithoutMarkers("C:\\a\\.\\b\\.\\x.wav", w), "C:\\a\\b\\x.wav");
  EXPECT_EQ(encode::WithoutMarkers("C:\\" + kHyo + ".\\x.wav", w), "C:\\" + kHyo + ".\\x.wav");
}

TEST(CommandLine, WindowsTextRoundTripsThroughTheSplitter) {
  struct Case {
    std::string encoder, options, source, output, line;
  };
  const Case cases[] = {
      {"oggenc.exe", "-b 128 ", "C:\\music\\a.wav", "C:\\music\\a.ogg",
       "\"oggenc.exe\" -b 128  \"C:\\music\\a.wav\" --output=\"C:\\music\\a.ogg\""},
      {"C:\\tools\\oggenc.exe", "-b 192 -r ", "C:\\my music\\a.wav", "D:\\out\\a.ogg",
       "\"C:\\tools\\oggenc.exe\" -b 192 -r  \"C:\\my music\\a.wav\" --output=\"D:\\out\\a.ogg\""},
      {"oggenc.exe", "", "-x.wav", "-x.ogg", "\"oggenc.exe\"  \"-x.wav\" --output=\"-x.ogg\""},
  };
  for (const Case& c : cases) {
    // The encoder, source and output are quoted and the options are inserted as given, hence the
    // two blanks before the source.
    const std::string line = encode::BuildCommandLine(c.encoder, c.options, c.source, c.output);
    EXPECT_EQ(line, c.line);
    std::vector<std::string> expected{c.encoder};
    const auto argv = encode::BuildArgv(c.encoder, c.options, c.source, c.output);
    // The encoder reads the same arguments that the argv form passes (but for the "./" guard).
    const auto split = encode::SplitArguments(line);
    ASSERT_EQ(split.size(), argv.size()) << line;
    // The last two are checked on their own: argv may prefix a leading-dash source with "./" while
    // the line carries it bare, as the third case shows.
    for (size_t i = 0; i + 2 < split.size(); ++i) EXPECT_EQ(split[i], argv[i]);
    EXPECT_EQ(split.back(), "--output=" + c.output);
    EXPECT_EQ(split[split.size() - 2], c.source);
  }
}

TEST(CommandLine, ArgvKeepsEveryNameWholeAndGuardsALeadingDash) {
  // Names with blanks, quotes, shell syntax, a newline, raw high bytes or Japanese text each
  // arrive as one untouched argument, while the option text is split into "-b" and "128".
  const std::vector<std::string> names = {"a b.wav",       "it's \"q\".wav", "$(rm -rf x).wav",    "`x`.wav",
                                          "new\nline.wav", "\xff\xfe.wav",   "日本語 ファイル.wav"};
  for (const std::string& n : names) {
    const auto argv = encode::BuildArgv("oggenc", "-b 128 ", "/m/" + n, "/o/" + n + ".ogg");
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], "oggenc");
    EXPECT_EQ(argv[1], "-b");
    EXPECT_EQ(argv[2], "128");
    EXPECT_EQ(argv[3], "/m/" + n);
    EXPECT_EQ(argv[4], "--output=/o/" + n + ".ogg");
  }
  // Empty options add no argument; the source gains "./" so it cannot be read as an option, while
  // the output already sits behind "--output=".
  const auto dash = encode::BuildArgv("oggenc", "", "-rf.wav", "-rf.ogg");
  ASSERT_EQ(dash.size(), 3u);
  EXPECT_EQ(dash[1], "./-rf.wav");
  EXPECT_EQ(dash[2], "--output=-rf.ogg");
}

TEST(CheckEntry, RefusesWhatWouldBreakOrOverwrite) {
  const Traits w = Traits::Windows();
  const Traits p = Traits::Posix();
  auto check = [](const std::string& enc, const std::string& src, const std::string& out, const Traits& t) {
    return encode::CheckEntry(enc, src, out, encode::BuildCommand(enc, "-b 128 ", src, out), t);
  };
  using R = encode::Refusal;
  // Windows compares source and output without regard to case, Posix exactly; a double quote in
  // any path is refused only on Windows.
  EXPECT_EQ(check("oggenc.exe", "C:\\a.wav", "C:\\a.ogg", w), R::None);
  EXPECT_EQ(check("oggenc.exe", "C:\\A.OGG", "C:\\A.ogg", w), R::SourceIsOutput);
  EXPECT_EQ(check("oggenc", "/m/A.OGG", "/m/A.ogg", p), R::None);
  EXPECT_EQ(check("oggenc", "/m/a.ogg", "/m/a.ogg", p), R::SourceIsOutput);
  EXPECT_EQ(check("oggenc.exe", "C:\\a\"b.wav", "C:\\a\"b.ogg", w), R::QuoteInPath);
  EXPECT_EQ(check("ogg\"enc.exe", "C:\\a.wav", "C:\\a.ogg", w), R::QuoteInPath);
  EXPECT_EQ(check("oggenc", "/m/a\"b.wav", "/m/a\"b.ogg", p), R::None);
  // 32,767 characters with the terminating zero is the most CreateProcess takes.
  const size_t fixed = encode::BuildCommandLine("e", "-b 128 ", "", "").size();
  const std::string src(16000, 's');
  // fits brings the whole line to exactly 32,766 characters: fixed + 16000 + (32766 - fixed -
  // 16000). One more character is too long on Windows only.
  const std::string fits(32766 - fixed - src.size(), 'o');
  EXPECT_EQ(check("e", src, fits, w), R::None);
  EXPECT_EQ(check("e", src, fits + "o", w), R::CommandTooLong);
  EXPECT_EQ(check("e", src, fits + "o", p), R::None);
}

TEST(OldEncoder, MatchesTheFileNamePartExactly) {
  const Traits w = Traits::Windows();
  const Traits p = Traits::Posix();
  struct Case {
    const char* path;
    bool windows, posix;
  };
  // Windows matches the exact name "ogglame.exe" after the last backslash, case included; Posix
  // takes "ogglame" or "ogglame.exe" after the last slash, so a whole backslash path counts as one
  // name there, and a trailing blank never matches.
  const Case cases[] = {
      {"C:\\tools\\ogglame.exe", true, false}, {"ogglame.exe", true, true},    {"C:\\tools\\OGGLAME.EXE", false, false},
      {"C:\\tools\\ogglame", false, false},    {"ogglame.exe ", false, false}, {"/usr/bin/ogglame", false, true},
      {"/opt/ogglame.exe", false, true},       {"oggenc.exe", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode::IsOldEncoder(c.path, w), c.windows) << c.path;
    EXPECT_EQ(encode::IsOldEncoder(c.path, p), c.posix) << c.path;
  }
}

TEST(SplitArguments, BlanksSeparateQuotesGroup) {
  using V = std::vector<std::string>;
  // Spaces and tabs separate, quotes group and vanish even mid-word, an empty pair yields an empty
  // argument, and an unterminated quote runs to the end.
  EXPECT_EQ(encode::SplitArguments(""), V{});
  EXPECT_EQ(encode::SplitArguments("  a   b "), (V{"a", "b"}));
  EXPECT_EQ(encode::SplitArguments("\"C:\\my music\\a.wav\" b"), (V{"C:\\my music\\a.wav", "b"}));
  EXPECT_EQ(encode::SplitArguments("a\"b c\"d"), (V{"ab cd"}));
  EXPECT_EQ(encode::SplitArguments("\"\""), (V{""}));
  EXPECT_EQ(encode::SplitArguments("a\tb"), (V{"a", "b"}));
  EXPECT_EQ(encode::SplitArguments("\"unterminated x"), (V{"unterminated x"}));
}

}  // namespace
