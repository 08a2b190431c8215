/*
 * Tests settings::Profile, which holds an INI-style file built from a string: it reads strings and
 * integers with a fallback default, writes keys in place, and renders the text again through
 * Serialize with a chosen line end. Each test builds a Profile from text or from nothing, calls
 * the read and write methods, and compares the values or the serialized text. The cases pin down
 * the reading rules, the writing rules, and the refusal of any name or value that would break a
 * line.
 */
#include <gtest/gtest.h>

#include "settings/profile.h"

namespace {

using settings::Profile;

// Each case pairs a whole file with one lookup, and "default" comes back whenever the section or
// the key is not found.
TEST(Profile, ReadsValuesAsTheProfileFunctionsDo) {
  struct Case {
    std::string file;
    std::string section, key;
    std::string expected;
  };
  // This is 1500 characters, more than the 1023 a default Profile keeps, so the read returns only
  // the first 1023 of them.
  const std::string longValue(1500, 'v');
  // Section and key names match without regard to case, and blanks around the value are trimmed.
  // One pair of matching quotes is removed and the blank inside them stays. A lone or unmatched
  // quote stays as text, and the value runs past a second '='. The first of two equal keys wins. A
  // key in another section or before any header is not found, and blanks inside a header's
  // brackets are ignored.
  const Case cases[] = {
      {"[Setting]\nOggPath=oggenc.exe\n", "Setting", "OggPath", "oggenc.exe"},
      {"[setting]\r\noggpath=x\r\n", "SETTING", "OGGPATH", "x"},
      {"[Setting]\nOggPath =  spaced value \t\n", "Setting", "OggPath", "spaced value"},
      {"[Setting]\nOggPath=\"quoted \"\n", "Setting", "OggPath", "quoted "},
      {"[Setting]\nOggPath='single'\n", "Setting", "OggPath", "single"},
      {"[Setting]\nOggPath=\"mixed'\n", "Setting", "OggPath", "\"mixed'"},
      {"[Setting]\nOggPath=\"\n", "Setting", "OggPath", "\""},
      {"[Setting]\nOggPath=" + longValue + "\n", "Setting", "OggPath", longValue.substr(0, 1023)},
      {"[Setting]\nOggPath=a=b\n", "Setting", "OggPath", "a=b"},
      {"[Setting]\nOggPath=first\nOggPath=second\n", "Setting", "OggPath", "first"},
      {"[Other]\nOggPath=x\n", "Setting", "OggPath", "default"},
      {"OggPath=outside\n[Setting]\n", "Setting", "OggPath", "default"},
      {"", "Setting", "OggPath", "default"},
      {"[ Setting ]\nOggPath=x", "Setting", "OggPath", "x"},
  };
  // The message shows only the first 60 characters of the file, so the 1500-character case stays
  // readable.
  for (const Case& c : cases)
    EXPECT_EQ(Profile(c.file).ReadString(c.section, c.key, "default"), c.expected) << c.file.substr(0, 60);
}

// Blanks, quotes and the 0x and $ prefixes are accepted. $FFFFFFFF comes back as -1, the signed
// reading of that 32-bit pattern. Text that does not parse, an empty value or a missing key gives
// the default 9.
TEST(Profile, IntegersFallBackToTheDefault) {
  const Profile p("[Option]\nA=0x3\nB=  -1 \nC=abc\nD=\nE=$FFFFFFFF\nF=\"7\"\n");
  EXPECT_EQ(p.ReadInteger("Option", "A", 9), 3);
  EXPECT_EQ(p.ReadInteger("Option", "B", 9), -1);
  EXPECT_EQ(p.ReadInteger("Option", "C", 9), 9);
  EXPECT_EQ(p.ReadInteger("Option", "D", 9), 9);
  EXPECT_EQ(p.ReadInteger("Option", "E", 9), -1);
  EXPECT_EQ(p.ReadInteger("Option", "F", 9), 7);
  EXPECT_EQ(p.ReadInteger("Option", "Missing", 9), 9);
}

// An existing key is rewritten in its own line. A key new to a section goes after that section's
// last key line and before its blank line; here "list" matches [List] and the header keeps its
// spelling. A section new to the file is appended at the end, and the comment line survives.
TEST(Profile, WritesKeepPlacesAndForeignContent) {
  Profile p("; note\n[List]\nCount=5\n0=a\n\n[Mine]\nx=1\n");
  p.WriteString("Setting", "OggPath", "oggenc");
  p.WriteInteger("List", "Count", 2);
  p.WriteString("list", "5", "new");
  p.WriteString("Mine", "y", "2");
  EXPECT_EQ(p.Serialize("\n"), "; note\n[List]\nCount=2\n0=a\n5=new\n\n[Mine]\nx=1\ny=2\n[Setting]\nOggPath=oggenc\n");
}

// Starting from no text, each first write to a section appends that section, so the sections come
// in the order of their first writes.
TEST(Profile, NewFileGetsSectionsInWriteOrder) {
  Profile p;
  p.WriteString("Setting", "OggPath", "oggenc.exe");
  p.WriteInteger("Option", "BitRate", 1);
  p.WriteInteger("List", "Count", 0);
  EXPECT_EQ(p.Serialize("\r\n"), "[Setting]\r\nOggPath=oggenc.exe\r\n[Option]\r\nBitRate=1\r\n[List]\r\nCount=0\r\n");
  // What was written reads back.
  const Profile q(p.Serialize("\r\n"));
  // Reading the CRLF text back gives the values that were written.
  EXPECT_EQ(q.ReadString("Setting", "OggPath", ""), "oggenc.exe");
  EXPECT_EQ(q.ReadInteger("Option", "BitRate", 9), 1);
}

}  // namespace

namespace {

using settings::Profile;

// CR, LF and CRLF each end a line, also mixed in one file.
TEST(Profile, ReadsEveryKindOfLineEnd) {
  struct Case {
    const char* what;
    std::string file;
  };
  // In the mixed case, "\n\r" after Count=2 reads as two line ends with an empty line between
  // them, and the last key has no line end at all.
  const Case cases[] = {
      {"LF", "[Setting]\nOggPath=/enc\n[List]\nCount=2\n0=/m/a.wav\n1=/m/b.wav\n"},
      {"CR", "[Setting]\rOggPath=/enc\r[List]\rCount=2\r0=/m/a.wav\r1=/m/b.wav\r"},
      {"CRLF", "[Setting]\r\nOggPath=/enc\r\n[List]\r\nCount=2\r\n0=/m/a.wav\r\n1=/m/b.wav\r\n"},
      {"mixed", "[Setting]\r\nOggPath=/enc\r[List]\nCount=2\n\r0=/m/a.wav\r1=/m/b.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Profile p(c.file);
    EXPECT_EQ(p.ReadString("Setting", "OggPath", "-"), "/enc");
    EXPECT_EQ(p.ReadInteger("List", "Count", -1), 2);
    EXPECT_EQ(p.ReadString("List", "0", "-"), "/m/a.wav");
    EXPECT_EQ(p.ReadString("List", "1", "-"), "/m/b.wav");
  }
}

// Serialize writes the line end it is given in place of each original one, of whatever kind, and
// adds one after ";tail", which had none.
TEST(Profile, WritesTheLineEndItIsGiven) {
  // "\n\r" is two line ends: the LF ends "Count=2", the CR an empty line.
  Profile p("; head\r[List]\r\nCount=2\n\r0=a\r\r\n;tail");
  // The new key goes after 0=a, the last key line of List, and before the empty line that follows
  // it.
  ASSERT_TRUE(p.WriteString("List", "1", "b"));
  EXPECT_EQ(p.Serialize("\n"), "; head\n[List]\nCount=2\n\n0=a\n1=b\n\n;tail\n");
  EXPECT_EQ(p.Serialize("\r\n"), "; head\r\n[List]\r\nCount=2\r\n\r\n0=a\r\n1=b\r\n\r\n;tail\r\n");
}

// A mark at the very start is held apart from the first line, so "[Setting]" still reads as a
// header. Serialize writes the mark once before everything else, and new sections go after it.
TEST(Profile, KeepsOneByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  Profile p(bom + "[Setting]\r\nOggPath=x\r\n");
  EXPECT_EQ(p.ReadString("Setting", "OggPath", "-"), "x");
  ASSERT_TRUE(p.WriteString("Setting", "OggPath", "y"));
  ASSERT_TRUE(p.WriteString("List", "Count", "0"));
  const std::string once = p.Serialize("\n");
  EXPECT_EQ(once, bom + "[Setting]\nOggPath=y\n[List]\nCount=0\n");
  EXPECT_EQ(Profile(once).Serialize("\n"), once) << "a second round adds no second mark";
  // A file without one gets none; a mark elsewhere is plain text.
  EXPECT_EQ(Profile("[A]\nk=v\n").Serialize("\n").substr(0, 3), "[A]");
  // Inside a value the same three bytes are kept as they are.
  EXPECT_EQ(Profile("[A]\nk=" + bom + "\n").ReadString("A", "k", ""), bom);
}

// Nothing written can split its line: a name or value that would is refused
// and the file stays as it was.
TEST(Profile, RefusesWhatWouldSplitOrRenameALine) {
  // Each case is a write that must return false. Afterwards the text serializes byte for byte as
  // before, and the existing key still reads.
  struct Case {
    const char* what;
    std::string section, key, value;
  };
  // A key containing '=' would read back as a different key. A key of blanks and brackets would
  // read as a section header once trimmed. A ']' would end a section's header early.
  const Case cases[] = {
      {"LF in a value", "List", "0", "/m/a.wav\n[x]"},
      {"CR in a value", "List", "0", "/m/a.wav\r5=/evil"},
      {"CRLF in a value", "List", "0", "a\r\n[Setting]\r\nOggPath=/evil"},
      {"a value of a line end alone", "List", "0", "\n"},
      {"LF in a new key's value", "List", "9", "x\ny=z"},
      {"line end in a key", "List", "1\n2", "v"},
      {"line end in a section", "Li\nst", "0", "v"},
      {"line end in a new section", "New\r", "k", "v"},
      {"equals sign in a key", "List", "a=b", "v"},
      {"a key that reads as a header", "List", " [x]", "v"},
      {"closing bracket in a section", "A]B", "k", "v"},
  };
  const std::string file = "[Setting]\nOggPath=/enc\n[List]\nCount=2\n0=/m/a.wav\n1=/m/b.wav\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p(file);
    EXPECT_FALSE(p.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(p.Serialize("\n"), file);
    EXPECT_EQ(p.ReadString("List", "0", "-"), "/m/a.wav");
  }
  // Anything else is accepted, even in a file whose lines end in CR alone.
  Profile p(file);
  EXPECT_TRUE(p.WriteString("List", "1", "\t \"odd = value\" [x] ; \x01\xff"));
  // Reading trims the leading tab and blank. The quote stays because the value does not end with a
  // matching quote.
  EXPECT_EQ(Profile(p.Serialize("\r")).ReadString("List", "1", "-"), "\"odd = value\" [x] ; \x01\xff");
}

// The second constructor argument is how many characters a read value keeps, and without it the
// limit is 1023.
TEST(Profile, LongValuesAreCutAtTheGivenLength) {
  const std::string v(70000, 'p');
  // The List value is quoted and 4100 long, so under the 65535 limit it comes back whole and
  // without its quotes.
  const std::string file = "[Setting]\nOggPath=" + v + "\n[List]\n0=\"" + v.substr(0, 4100) + "\"\n";
  const Profile onLinux(file, 65535), onWindows(file);
  EXPECT_EQ(onLinux.ReadString("Setting", "OggPath", ""), v.substr(0, 65535));
  EXPECT_EQ(onLinux.ReadString("List", "0", ""), v.substr(0, 4100));
  EXPECT_EQ(onWindows.ReadString("Setting", "OggPath", ""), v.substr(0, 1023));
}

}  // namespace
