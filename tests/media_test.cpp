// The media pieces on their own: MP3 by content, the ID3 reader and the tag
// options, the WAV stream header (checked with the real oggenc), and oggenc's
// standard error read from real captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "media/decoder.h"
#include "media/encoder_output.h"
#include "media/ogg.h"
#include "media/sniff.h"
#include "media/tags.h"
#include "media/wav.h"
#include "media_fixtures.h"
#include "platform/posix/code_page.h"

// The tag cases name the fields they hold, title to genre; the rest stay empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace media {
// Readable failures for tag comparisons.
void PrintTo(const Tags& t, std::ostream* os) {
  *os << "{title \"" << t.title << "\", artist \"" << t.artist << "\", album \"" << t.album << "\", track \"" << t.track
      << "\", year \"" << t.year << "\", genre \"" << t.genre << "\"}";
}
}  // namespace media

namespace {

using mediatest::Lame;
using mediatest::ReadFile;
using mediatest::Wav;
using testsupport::TempDir;

// --- hand-built ID3 -------------------------------------------------------

std::string Be(uint32_t v, int bytes) {
  // Writes the low `bytes` bytes of v, most significant first: Be(0x1234, 3) gives 00 12 34.
  // Higher bytes are dropped, so Be(0x10000, 2) gives 00 00.
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Seven bits go to each byte and the top bit is always clear, so four bytes hold at most 2^28 − 1.
// Syncsafe(200) gives 00 00 01 48, since 200 = 1 × 128 + 72. Bits above the 28th are lost.
std::string Syncsafe(uint32_t v) {
  std::string s;
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (7 * i)) & 0x7F);
  return s;
}

// Every 0xFF followed by 0x00, as unsynchronisation writes it.
std::string Unsync(const std::string& s) {
  // Decoding drops the 0x00 after each 0xFF, so inserting one after every 0xFF, whatever follows
  // it, gives back the input exactly. For example, "A\xFF\xFF" becomes A FF 00 FF 00.
  std::string out;
  for (char c : s) {
    out += c;
    if (static_cast<unsigned char>(c) == 0xFF) out += '\0';
  }
  return out;
}

// A 10-byte header made of "ID3", the major version, revision 0 and the flags, then the body's
// syncsafe size, which does not count the header. Tag(3, 0, "") is the header alone and states
// size 0.
std::string Tag(int major, uint8_t flags, const std::string& body) {
  return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
         Syncsafe(static_cast<uint32_t>(body.size())) + body;
}
// A 2.2 frame is a three-letter id and a three-byte big-endian size with no flag bytes, so its
// header is 6 bytes.
std::string Frame22(const std::string& id, const std::string& data) { return id + Be(uint32_t(data.size()), 3) + data; }
// A 2.3 frame has a four-byte big-endian size, a zero status byte and `format` as the second flag
// byte. The cases use 0x80 for compressed, 0x40 for encrypted and 0x20 for a group byte, each with
// its extra bytes at the start of the data.
std::string Frame23(const std::string& id, const std::string& data, uint8_t format = 0) {
  return id + Be(uint32_t(data.size()), 4) + '\0' + static_cast<char>(format) + data;
}
// As in 2.3, but the size is syncsafe. The cases use format bits 0x40 for a group byte, 0x08 for
// compression, 0x02 for unsynchronisation and 0x01 for a data length indicator, so 0x03 and 0x09
// each combine two of them.
std::string Frame24(const std::string& id, const std::string& data, uint8_t format = 0) {
  return id + Syncsafe(uint32_t(data.size())) + '\0' + static_cast<char>(format) + data;
}
// Puts a text frame's encoding byte before the bytes: 0 for Latin-1 here, 3 for UTF-8 in Utf8Text.
std::string Latin1(const std::string& bytes) { return std::string(1, '\0') + bytes; }
std::string Utf8Text(const std::string& s) { return std::string(1, '\3') + s; }
// UTF-16 code units with a byte-order mark, little- or big-endian.
std::string Utf16(const std::u16string& s, bool bigEndian, bool bom = true) {
  // Characters beyond the BMP are already surrogate pairs in a u16string, so each code unit is
  // written alone. Little-endian puts the low byte first, and big-endian goes through Be(u, 2).
  // With bom false only the units are written, as the no-BOM cases need.
  std::string out;
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : s)
    out += bigEndian ? Be(u, 2) : std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

// Builds the 128-byte ID3v1 block. "TAG" (3 bytes), then title, artist and album (30 each) and
// year (4), which puts the comment at byte 97. The 30 comment bytes follow, and the genre byte is
// at 127.
std::string V1(const std::string& title, const std::string& artist, const std::string& album, const std::string& year,
               int track, int genre) {
  // Resizes to exactly n, cutting longer text and zero-padding shorter text, so no field shifts
  // the offsets after it.
  auto field = [](std::string s, size_t n) {
    s.resize(n, '\0');
    return s;
  };
  std::string t = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
  std::string comment = field("comment", 30);
  // ID3v1.1 marks a track with a zero at comment byte 28 and the number at byte 29. With track 0
  // both bytes stay zero, which reads as no track.
  if (track > 0) {
    comment[28] = '\0';
    comment[29] = static_cast<char>(track);
  }
  return t + comment + static_cast<char>(genre);
}

const std::string kCp932Nihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語 in CP932
// The same three characters in UTF-8, which is what converting kCp932Nihongo from CP932 must give.
const std::string kNihongo = "日本語";

// `on` sets only the cp932InLatin1 switch; the converter is always set. So WithCp932(false) tests
// the switch alone, and default options test the case with neither.
media::TagReadOptions WithCp932(bool on = true) {
  media::TagReadOptions o;
  o.cp932InLatin1 = on;
  o.cp932 = posix::Cp932ToUtf8;
  return o;
}

// An MPEG-1 layer III frame header, 128 kbit/s, 44.1 kHz, joint stereo: 417 bytes a frame.
const std::string kFrameHeader = "\xFF\xFB\x90\x44";
// Each frame is the 4-byte header plus 413 filler bytes, 417 in all, which is the length the
// header states. So each next header sits where the previous frame says it should, and 0x11 filler
// can never be mistaken for the 0xFF sync byte.
std::string Frames(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kFrameHeader + std::string(413, '\x11');
  return s;
}

// --- MP3 by content ---------------------------------------------------------

TEST(Mp3Sniff, RealFilesAndOthers) {
  // Holds the WAVs and MP3s that Lame writes under the names given, so names must differ between
  // cases.
  TempDir dir;
  // One second of 44.1 kHz stereo. It is the source of several encodes and is also the non-MP3 "a
  // WAV file" case.
  const std::string wav = Wav(44100, 2, 44100);
  // The true cases show the sniffer skipping tags, zero padding and two tags in a row. They also
  // show it accepting a head that ends inside the tag or inside the only frame. The false cases
  // show it refusing a first frame followed by garbage, and headers with a free, reserved or
  // invalid field.
  struct Case {
    const char* what;
    std::string bytes;
    bool mp3;
  } cases[] = {
      {"lame CBR, no tag", ReadFile(Lame(dir, "cbr", wav, "-b 128 -t")), true},
      {"lame with an ID3v2 tag", ReadFile(Lame(dir, "v2", wav, "-b 128 --add-id3v2 --tt Title")), true},
      {"lame VBR with a Xing header", ReadFile(Lame(dir, "vbr", wav, "--vbr-new -V 2")), true},
      {"MPEG 2 layer III (22.05 kHz)", ReadFile(Lame(dir, "m2", Wav(22050, 1, 22050), "-b 32")), true},
      {"MPEG 2.5 layer III (8 kHz)", ReadFile(Lame(dir, "m25", Wav(8000, 1, 8000), "-b 16")), true},
      {"a WAV file", wav, false},
      {"text", "hello, this is text\n", false},
      {"empty", "", false},
      {"zeros", std::string(8192, '\0'), false},
      {"ID3v2 before FLAC", Tag(3, 0, Frame23("TIT2", Latin1("x"))) + "fLaC" + std::string(100, '\0'), false},
      {"zero padding after the tag", Tag(3, 0, Frame23("TIT2", Latin1("x"))) + std::string(300, '\0') + Frames(3),
       true},
      {"two tags in a row", Tag(3, 0, Frame23("TIT2", Latin1("x"))) + Tag(4, 0, "") + Frames(3), true},
      {"a head that ends inside the tag", Tag(3, 0, std::string(5000, '\0')).substr(0, 4096), true},
      {"one frame, the head ends before the next", Frames(1).substr(0, 300), true},
      {"a frame followed by garbage", Frames(1) + std::string(500, 'x'), false},
      {"bit-rate index 15", "\xFF\xFB\xF0\x44" + std::string(2000, '\0'), false},
      {"bit-rate index 0 (free)", "\xFF\xFB\x00\x44" + std::string(2000, '\0'), false},
      {"sample-rate index 3", "\xFF\xFB\x9C\x44" + std::string(2000, '\0'), false},
      {"reserved version", "\xFF\xEB\x90\x44" + std::string(2000, '\0'), false},
      {"reserved layer", "\xFF\xF9\x90\x44" + std::string(2000, '\0'), false},
  };
  for (const auto& c : cases) {
    if (c.mp3) {
      // Lame gives an empty path when lame exits non-zero. Empty bytes in an MP3 case therefore
      // point to the encode rather than the sniffer, and the assert keeps that from reading as a
      // sniffing fault.
      ASSERT_FALSE(c.bytes.empty()) << c.what;
    }
    EXPECT_EQ(media::LooksLikeMp3(c.bytes), c.mp3) << c.what;
  }
}

TEST(Mp3Sniff, TagSizeFollowsTheFooterFlagOfVersion4Only) {
  // Version 4 counts a 10-byte footer when the flag says so; in 2.3 the bit means nothing.
  const std::string v4 = Tag(4, 0x10, std::string(20, '\0')) + "3DI" + std::string(7, '\0') + Frames(3);
  // The 0x10 flag is set here too, yet the tag is 10 + 20 = 30 bytes and the frames follow at
  // once.
  const std::string v3 = Tag(3, 0x10, std::string(20, '\0')) + Frames(3);
  // The header, body and footer give 10 + 20 + 10 = 40. The footer built above starts with "3DI",
  // as a 2.4 footer does.
  EXPECT_EQ(media::Id3v2TagSize(v4), 40u);
  EXPECT_EQ(media::Id3v2TagSize(v3), 30u);
  // The frames begin at byte 40 in v4 and at byte 30 in v3, which are the sizes checked above.
  EXPECT_TRUE(media::LooksLikeMp3(v4));
  EXPECT_TRUE(media::LooksLikeMp3(v3));
  // A size byte with its top bit set is no ID3v2 size.
  EXPECT_EQ(media::Id3v2TagSize(std::string("ID3\3\0\0\0\0\x80\0", 10)), 0u);
}

TEST(Mp3Sniff, FrameLengths) {
  // version is 1, 2 or 25 (for MPEG 2.5), and layer is 1 to 3.
  struct Case {
    std::string header;
    int version, layer;
    uint32_t bitRate, sampleRate;
    size_t length;
    uint32_t samples;
  } cases[] = {
      {"\xFF\xFB\x90\x44", 1, 3, 128000, 44100, 417, 1152},   // MPEG 1 layer III
      {"\xFF\xFB\x92\x44", 1, 3, 128000, 44100, 418, 1152},   // with the padding bit
      {"\xFF\xF3\x40\xC4", 2, 3, 32000, 22050, 104, 576},     // MPEG 2 layer III, mono
      {"\xFF\xE3\x28\xC4", 25, 3, 16000, 8000, 144, 576},     // MPEG 2.5
      {"\xFF\xFD\xE8\x44", 1, 2, 384000, 32000, 1728, 1152},  // MPEG 1 layer II, the longest frame
      {"\xFF\xFF\x10\x44", 1, 1, 32000, 44100, 32, 384},      // MPEG 1 layer I
  };
  for (const auto& c : cases) {
    // Only the four header bytes are given, because parsing needs no frame body.
    const auto h = media::ParseFrameHeader(c.header);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->version, c.version);
    EXPECT_EQ(h->layer, c.layer);
    EXPECT_EQ(h->bitRate, c.bitRate);
    EXPECT_EQ(h->sampleRate, c.sampleRate);
    EXPECT_EQ(h->length, c.length);
    // 1152 samples for layers II and III of MPEG 1, 576 for layer III of MPEG 2 and 2.5, and 384
    // for layer I.
    EXPECT_EQ(h->samplesPerFrame, c.samples);
  }
}

TEST(Mp3Sniff, XingTagGivesDelayAndPadding) {
  // lame's Info/Xing frame: delay and padding that, taken off every frame's
  // samples, leave the source's length.
  TempDir dir;
  // The cases cover CBR and VBR, stereo and mono, and the MPEG 2 rates of 22.05 and 16 kHz, whose
  // frames hold 576 samples.
  struct Case {
    uint32_t rate;
    int channels;
    const char* args;
  } cases[] = {{44100, 2, "-b 128"}, {44100, 1, "--vbr-new -V 2"}, {22050, 2, "-b 64"}, {16000, 1, "-b 64"}};
  int n = 0;
  for (const auto& c : cases) {
    // Two seconds plus 77 frames, for example 88277 at 44.1 kHz. The count is odd, so with the
    // 576-sample delay it is never a whole number of frames and the padding is never zero.
    const uint32_t frames = c.rate * 2 + 77;
    const std::string mp3 = ReadFile(Lame(dir, "x" + std::to_string(n++), Wav(c.rate, c.channels, frames), c.args));
    const auto tag = media::ReadXingTag(mp3);
    ASSERT_TRUE(tag) << c.args;
    EXPECT_TRUE(tag->lame);
    EXPECT_EQ(tag->delay, 576u) << c.args;
    uint64_t samples = 0;
    // Counting starts after the tag's own frame, which carries no audio. The loop then adds each
    // frame's samples until ParseFrameHeader finds no header, either at the end or at bytes that
    // are no frame.
    size_t pos = media::ParseFrameHeader(mp3)->length;
    while (const auto h = media::ParseFrameHeader(std::string_view(mp3).substr(pos))) {
      samples += h->samplesPerFrame;
      pos += h->length;
    }
    // All the frames' samples, less the delay before the audio and the padding after it, must give
    // back the generated frame count exactly.
    EXPECT_EQ(samples - tag->delay - tag->padding, frames) << c.args;
  }
  // Without the tag (lame -t) the first frame is audio.
  EXPECT_FALSE(media::ReadXingTag(ReadFile(Lame(dir, "plain", Wav(44100, 2, 44100), "-b 128 -t"))));
  // Hand-built frames hold only 0x11 filler after their headers, so no tag can be found in them.
  EXPECT_FALSE(media::ReadXingTag(Frames(2)));
  // A lone header leaves no room for a tag after it.
  EXPECT_FALSE(media::ReadXingTag(kFrameHeader));
}

// --- tags from lame ---------------------------------------------------------

media::Tags TagsOfFile(const std::string& path, const media::TagReadOptions& options = WithCp932()) {
  // ID3v1 lives in the last 128 bytes. A file shorter than that is passed whole as the tail.
  const std::string bytes = ReadFile(path);
  const std::string last = bytes.size() >= 128 ? bytes.substr(bytes.size() - 128) : bytes;
  return media::ReadTags(bytes, last, options);
}

TEST(Id3Tags, LameWrittenTags) {
  TempDir dir;
  // A quarter second of stereo, since tags need only a short file.
  const std::string wav = Wav(44100, 2, 11025);
  const std::string tags = "--tt 'A Title' --ta 'The Artist' --tl 'Some Album' --tn 3/12 --ty 2004 --tg Rock";
  // The fields are in the order title, artist, album, track, year, genre, as PrintTo lists them.
  // --tn 3/12 comes back as track 3.
  const media::Tags expected{"A Title", "The Artist", "Some Album", "3", "2004", "Rock"};
  // --tg 17 names the genre by number and is expected back as Rock, while 'Jazz+Funk' is given by
  // name. The UTF-16 case holds text outside Latin-1, including a character outside the BMP.
  struct Case {
    const char* args;
    media::Tags tags;
  } cases[] = {
      {"", expected},  // lame's default: ID3v1, and ID3v2 only when v1 cannot hold the tags
      {"--id3v1-only", expected},
      {"--id3v2-only", expected},
      {"--add-id3v2", expected},
      {"--id3v2-only --tg 17", {"A Title", "The Artist", "Some Album", "3", "2004", "Rock"}},
      {"--id3v1-only --tg 'Jazz+Funk'", {"A Title", "The Artist", "Some Album", "3", "2004", "Jazz+Funk"}},
      {"--id3v2-only --id3v2-utf16 --tt '日本語 Café' --ta 'Ärtist 𝄞'",
       {"日本語 Café", "Ärtist 𝄞", "Some Album", "3", "2004", "Rock"}},
      // Longer than ID3v1's 30 bytes: lame writes both, the reader takes ID3v2's whole title.
      {"--tt 'A title that is far longer than thirty bytes'",
       {"A title that is far longer than thirty bytes", "The Artist", "Some Album", "3", "2004", "Rock"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The case's options come last. Where a case gives its own --tt or --tg, the expected tags
    // hold those values.
    const std::string mp3 = Lame(dir, "t" + std::to_string(n++), wav, "-b 64 " + tags + " " + c.args);
    ASSERT_FALSE(mp3.empty()) << c.args;
    // TagsOfFile reads the file's head and its last 128 bytes with the CP932 switch on.
    const media::Tags got = TagsOfFile(mp3);
    // Fields are compared one by one, so a failure names both the field and the options.
    EXPECT_EQ(got.title, c.tags.title) << c.args;
    EXPECT_EQ(got.artist, c.tags.artist) << c.args;
    EXPECT_EQ(got.album, c.tags.album) << c.args;
    EXPECT_EQ(got.track, c.tags.track) << c.args;
    EXPECT_EQ(got.year, c.tags.year) << c.args;
    EXPECT_EQ(got.genre, c.tags.genre) << c.args;
  }
  // Without tags there is nothing to carry.
  EXPECT_EQ(TagsOfFile(Lame(dir, "none", wav, "-b 64")), media::Tags{});
}

TEST(Id3Tags, GenreNamesAgreeWithLame) {
  // lame lists the genres it knows as "number name"; the one name we write
  // differently is 133, which newer lists give as "Afro-Punk".
  const std::string list = mediatest::Run("lame --genre-list 2>&1");
  std::istringstream lines(list);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    int number = -1;
    char name[64] = {};
    // Lines not of the form "number name" are skipped, and so is 133. Names longer than 63 bytes
    // are cut to fit `name`.
    if (std::sscanf(line.c_str(), "%d %63[^\n]", &number, name) != 2 || number == 133) continue;
    // value_or("?") turns a number with no name into a mismatch that still prints.
    EXPECT_EQ(media::GenreName(number).value_or("?"), name) << number;
    ++checked;
  }
  // Requiring at least 140 compared names keeps a changed list format from passing by matching no
  // lines.
  EXPECT_GE(checked, 140);
  // 191 is the last number with a name; 192, 255 and negative numbers have none.
  EXPECT_EQ(media::GenreName(191).value_or(""), "Psybient");
  EXPECT_FALSE(media::GenreName(192));
  EXPECT_FALSE(media::GenreName(255));
  EXPECT_FALSE(media::GenreName(-1));
}

// --- hand-built tags ---------------------------------------------------------

TEST(Id3Tags, EachVersionAndItsRules) {
  // The 2.3 extended header's size, 6, leaves out its own four bytes, while 2.4's Syncsafe(6)
  // counts them. A 2.4 data length indicator gives the size before unsynchronisation: 5, for the
  // encoding byte, A and three 0xFF. Be(0x80, 4) is not syncsafe, so it is read as the plain size
  // 128: one encoding byte and 127 x.
  struct Case {
    const char* what;
    std::string head;
    media::Tags tags;
  } cases[] = {
      {"2.2",
       Tag(2, 0,
           Frame22("TT2", Latin1("Two")) + Frame22("TP1", Latin1("Ar")) + Frame22("TAL", Latin1("Al")) +
               Frame22("TRK", Latin1("7/9")) + Frame22("TYE", Latin1("1999")) + Frame22("TCO", Latin1("(8)"))),
       {"Two", "Ar", "Al", "7", "1999", "Jazz"}},
      {"2.2 compressed tag is ignored", Tag(2, 0x40, Frame22("TT2", Latin1("Two"))), {}},
      {"2.3 with an extended header",
       Tag(3, 0x40, Be(6, 4) + std::string(6, '\0') + Frame23("TIT2", Latin1("Ext")) + Frame23("TYER", Latin1("2001"))),
       {"Ext", "", "", "", "2001", ""}},
      {"2.3 whole-tag unsynchronisation",
       Tag(3, 0x80, Unsync(Frame23("TIT2", Latin1("A\xFF\xFF")) + Frame23("TPE1", Latin1("B\xFF")))),
       {"Aÿÿ", "Bÿ", "", "", "", ""}},
      {"2.4 with an extended header, UTF-8 and TDRC",
       Tag(4, 0x40,
           Syncsafe(6) + std::string("\x01\x00", 2) + Frame24("TIT2", Utf8Text("Über")) +
               Frame24("TDRC", Utf8Text("2004-05-01T10:00"))),
       {"Über", "", "", "", "2004", ""}},
      {"2.4 frame unsynchronisation with a data length indicator",
       Tag(4, 0,
           Frame24("TIT2", Syncsafe(5) + Unsync(Latin1("A\xFF\xFF\xFF")), 0x03) + Frame24("TALB", Latin1("Next"))),
       {"Aÿÿÿ", "", "Next", "", "", ""}},
      {"2.4 unsynchronisation flagged for the whole tag",
       Tag(4, 0x80, Frame24("TIT2", Unsync(Latin1("\xFFZ")))),
       {"ÿZ", "", "", "", "", ""}},
      {"2.4 with a footer",
       Tag(4, 0x10, Frame24("TIT2", Latin1("Foot"))) + "3DI\4\0\x10" + Syncsafe(14),
       {"Foot", "", "", "", "", ""}},
      {"2.4 group byte", Tag(4, 0, Frame24("TIT2", "\x05" + Latin1("Grouped"), 0x40)), {"Grouped", "", "", "", "", ""}},
      {"2.4 several values: the first",
       Tag(4, 0, Frame24("TPE1", Latin1(std::string("One\0Two", 7)))),
       {"", "One", "", "", "", ""}},
      {"2.4 plain (not syncsafe) size as some writers put it",
       Tag(4, 0, std::string("TIT2") + Be(0x80, 4) + std::string(2, '\0') + Latin1(std::string(0x7F, 'x'))),
       {std::string(0x7F, 'x'), "", "", "", "", ""}},
      {"2.3 compressed and encrypted frames are skipped",
       Tag(3, 0,
           Frame23("TIT2", Be(100, 4) + "zz", 0x80) + Frame23("TIT2", "\x01" + Latin1("Enc"), 0x40) +
               Frame23("TIT2", Latin1("Plain"))),
       {"Plain", "", "", "", "", ""}},
      {"2.4 compressed frame is skipped",
       Tag(4, 0, Frame24("TIT2", Syncsafe(9) + "zz", 0x09) + Frame24("TIT2", Latin1("Plain"))),
       {"Plain", "", "", "", "", ""}},
      {"2.3 group byte", Tag(3, 0, Frame23("TALB", "\x07" + Latin1("G"), 0x20)), {"", "", "G", "", "", ""}},
      {"the first frame of a kind counts",
       Tag(3, 0, Frame23("TIT2", Latin1("First")) + Frame23("TIT2", Latin1("Second"))),
       {"First", "", "", "", "", ""}},
      {"an empty value leaves the tag out", Tag(3, 0, Frame23("TIT2", Latin1("   ")) + Frame23("TIT2", "")), {}},
      {"unknown version", Tag(5, 0, Frame24("TIT2", Latin1("Five"))), {}},
  };
  // With an empty tail only ID3v2 counts. In 2.2, flag 0x40 marks a compressed tag, which is
  // dropped whole, and major version 5 is refused.
  for (const auto& c : cases) EXPECT_EQ(media::ReadTags(c.head, "", WithCp932()), c.tags) << c.what;
}

TEST(Id3Tags, TextEncodings) {
  // A lone surrogate becomes U+FFFD and an odd trailing byte is dropped. Text stops at the first
  // two-zero terminator. Encoding byte 2 is big-endian without a BOM, byte 1 without a BOM is read
  // as little-endian, and an unknown encoding byte gives nothing.
  struct Case {
    const char* what;
    std::string frame;  // the TIT2 frame's data
    std::string title;
  } cases[] = {
      {"Latin-1", Latin1("Caf\xE9"), "Café"},
      {"UTF-16 little-endian with BOM", "\x01" + Utf16(u"日本語 Ä", false), "日本語 Ä"},
      {"UTF-16 big-endian with BOM", "\x01" + Utf16(u"日本語 Ä", true), "日本語 Ä"},
      {"UTF-16BE without BOM", "\x02" + Utf16(u"Bé", true, false), "Bé"},
      {"UTF-16 without BOM is taken as little-endian", "\x01" + Utf16(u"Lé", false, false), "Lé"},
      {"surrogate pair", "\x01" + Utf16(u"\U0001D11E!", false), "𝄞!"},
      {"lone high surrogate", "\x01" + Utf16(u"a\xD834z", false), "a\uFFFDz"},
      {"lone low surrogate", "\x01" + Utf16(u"a\xDD1E", false), "a\uFFFD"},
      {"odd UTF-16 length", "\x01" + Utf16(u"ok", false) + "\x41", "ok"},
      {"UTF-16 terminated, then a second value",
       "\x01" + Utf16(u"one", false) + std::string(2, '\0') + Utf16(u"two", false), "one"},
      {"UTF-8", Utf8Text("日本語"), "日本語"},
      {"ill-formed UTF-8 is replaced", Utf8Text("a\xC3(b\xED\xA0\x80"), "a\uFFFD(b\uFFFD\uFFFD\uFFFD"},
      {"unknown encoding byte", "\x07text", ""},
      {"CP932 in a Latin-1 frame", Latin1(kCp932Nihongo), kNihongo},
      {"CP932 with half-width katakana and ASCII", Latin1("\xB1\xB2 " + kCp932Nihongo + "!"), "ｱｲ " + kNihongo + "!"},
      {"Latin-1 that is no valid CP932 stays Latin-1", Latin1("Gr\xFC\xDF"), "Grüß"},
      {"Latin-1 without a double-byte character stays Latin-1", Latin1("\xB1\xB2"), "±²"},
  };
  // Each case is a single 2.3 TIT2 frame read with the CP932 switch on. The CP932 reading is used
  // only when there is at least one double-byte character and the bytes are valid CP932; otherwise
  // the text stays Latin-1.
  for (const auto& c : cases)
    EXPECT_EQ(media::ReadTags(Tag(3, 0, Frame23("TIT2", c.frame)), "", WithCp932()).title, c.title) << c.what;

  // With the switch off, or without a converter, Latin-1 is Latin-1.
  const std::string tag = Tag(3, 0, Frame23("TIT2", Latin1(kCp932Nihongo)));
  // Read as Latin-1, each byte becomes the code point of its own value, which takes two UTF-8
  // bytes above 0x7F.
  EXPECT_EQ(media::ReadTags(tag, "", WithCp932(false)).title, "\u0093ú\u0096{\u008cê");
  EXPECT_EQ(media::ReadTags(tag, "", media::TagReadOptions{}).title, "\u0093ú\u0096{\u008cê");
  // A converter that refuses the bytes leaves them Latin-1.
  media::TagReadOptions refusing;
  // A converter refuses by returning no value. Apart from the converter, `refusing` keeps its
  // default options.
  refusing.cp932 = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_EQ(media::ReadTags(tag, "", refusing).title, "\u0093ú\u0096{\u008cê");
}

TEST(Id3Tags, GenresTracksAndYears) {
  struct Case {
    // A number, bare or in parentheses, names a genre, and text after the number wins over it. Of
    // two numbers the first counts. RX and CR stand for Remix and Cover, and "((" escapes a
    // literal parenthesis. 255 and an overlong number give nothing, while an unclosed "(17" stays
    // as text.
    std::string genre, expected;
  } genres[] = {
      {"(17)", "Rock"},
      {"17", "Rock"},
      {"(17)Rock & Roll", "Rock & Roll"},
      {"(17)(80)", "Rock"},
      {"(RX)", "Remix"},
      {"(CR)", "Cover"},
      {"RX", "Remix"},
      {"((Paren) text", "(Paren) text"},
      {"Shoegaze", "Shoegaze"},
      {"(255)", ""},
      {"(191)", "Psybient"},
      {"(17", "(17"},
      {"99999999999999999", ""},
  };
  // Read with no options argument and an empty tail.
  for (const auto& g : genres)
    EXPECT_EQ(media::ReadTags(Tag(3, 0, Frame23("TCON", Latin1(g.genre))), "").genre, g.expected) << g.genre;

  // A track keeps what comes before the slash, trimmed and with its leading zeros. A year keeps
  // only the year of a TDRC date, and text that is no year gives nothing.
  struct Text {
    const char* id;
    std::string value, expected;
  } texts[] = {
      {"TRCK", "3/12", "3"},    {"TRCK", " 05 ", "05"},      {"TRCK", "/12", ""},
      {"TYER", "1987", "1987"}, {"TDRC", "2004-05", "2004"}, {"TYER", "circa", ""},
  };
  for (const auto& t : texts) {
    const media::Tags tags = media::ReadTags(Tag(4, 0, Frame24(t.id, Latin1(t.value))), "");
    // The id's second letter tells them apart: R for TRCK, Y or D for TYER and TDRC.
    EXPECT_EQ(t.id[1] == 'R' ? tags.track : tags.year, t.expected) << t.id << " " << t.value;
  }
}

TEST(Id3Tags, Id3v1FillsWhatVersion2Lacks) {
  // Track 9 and genre 17 go into ID3v1.1's track byte and the genre byte.
  const std::string v1 = V1("V1 title", "V1 artist", "V1 album", "1977", 9, 17);
  // ID3v1 alone, ID3v1.1's track and the genre byte.
  EXPECT_EQ(media::ReadTags("", v1), (media::Tags{"V1 title", "V1 artist", "V1 album", "9", "1977", "Rock"}));
  // ID3v2's values win; ID3v1 gives the rest.
  EXPECT_EQ(media::ReadTags(Tag(3, 0, Frame23("TIT2", Latin1("V2 title")) + Frame23("TCON", Latin1("(8)"))), v1),
            (media::Tags{"V2 title", "V1 artist", "V1 album", "9", "1977", "Jazz"}));
  // ID3v1.0: the comment fills its 30 bytes, so there is no track; 255 is no genre.
  std::string v10 = V1("T", "", "", "", 0, 255);
  // The comment starts at byte 97 (3 + 30 + 30 + 30 + 4). Thirty non-zero bytes leave comment byte
  // 28 non-zero, so no track is read.
  v10.replace(97, 30, std::string(30, 'c'));
  EXPECT_EQ(media::ReadTags("", v10), (media::Tags{"T", "", "", "", "", ""}));
  // Blank-padded fields, CP932 in ID3v1, and the last 128 bytes of a longer tail.
  EXPECT_EQ(media::ReadTags("", "junk" + V1("Pad   ", kCp932Nihongo, "", "", 0, 255), WithCp932()).artist, kNihongo);
  // Trailing blanks are trimmed, so "Pad   " reads as "Pad".
  EXPECT_EQ(media::ReadTags("", "junk" + V1("Pad   ", "", "", "", 0, 255)).title, "Pad");
  // 103 bytes starting with TAG are too short for an ID3v1 block, so nothing is read.
  EXPECT_EQ(media::ReadTags("", "TAG" + std::string(100, 'x')), media::Tags{});
}

TEST(Id3Tags, HostileSizesStayInsideTheBuffer) {
  // In most cases this good frame sits before or after the fault. The result shows whether reading
  // stopped at the fault or went on past it.
  const std::string good = Frame23("TALB", Latin1("Good"));
  // A frame that runs past the tag, or a tag that runs past the head, ends reading but keeps
  // frames already read. Zero-size frames and frames holding only a group byte are passed over. An
  // oversized or non-syncsafe extended header, an id like "ti t", or a head cut inside a frame
  // header gives nothing.
  struct Case {
    const char* what;
    std::string head;
    media::Tags tags;
  } cases[] = {
      {"frame larger than the tag",
       Tag(3, 0, good + "TIT2" + Be(0x7FFFFFFF, 4) + std::string(2, '\0') + "\0abc"),
       {"", "", "Good", "", "", ""}},
      {"tag larger than the head",
       Tag(3, 0, good + std::string(100000, '\0')).substr(0, 60),
       {"", "", "Good", "", "", ""}},
      {"zero-size frame, then a good one", Tag(3, 0, Frame23("TIT2", "") + good), {"", "", "Good", "", "", ""}},
      {"extended header beyond the tag", Tag(3, 0x40, Be(0xFFFFFFF0u, 4) + good), {}},
      {"2.4 extended header size not syncsafe", Tag(4, 0x40, "\xFF\xFF\xFF\xFF" + good), {}},
      {"2.4 data length indicator in a 2-byte frame",
       Tag(4, 0, Frame24("TIT2", "ab", 0x01) + good),
       {"", "", "Good", "", "", ""}},
      {"group byte in an empty frame", Tag(3, 0, Frame23("TIT2", "", 0x20) + good), {"", "", "Good", "", "", ""}},
      {"a frame inside a frame", Tag(3, 0, Frame23("TIT2", Frame23("TIT2", Latin1("Inner")))), {}},
      {"garbage frame id ends the frames", Tag(3, 0, "ti t" + std::string(6, '\0') + good), {}},
      {"header only", std::string("ID3\3\0\0\0\0\0\x20", 10), {}},
      {"cut inside a frame header", Tag(3, 0, good).substr(0, 15), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(media::ReadTags(c.head, "", WithCp932()), c.tags) << c.what;
}

// --- tags of any size, read in pieces ------------------------------------------

// A file of the given size, zero but for the pieces put into it, that notes
// what it is asked for: the largest piece asked for at once, and the bytes
// handed out in all.
class SparseFile : public media::ByteReader {
 public:
  // size is the whole file's length, and any read at or past it gets nothing.
  explicit SparseFile(uint64_t size) : size_(size) {}
  // Returns the file so Puts can chain. Pieces lie over zeros in the order put, and a later piece
  // wins where two overlap.
  SparseFile& Put(uint64_t at, std::string bytes) {
    pieces_.push_back({at, std::move(bytes)});
    return *this;
  }
  // largest records the size asked for, even past the end, so a reader asking for too much at once
  // is seen even when little comes back.
  std::string Read(uint64_t offset, size_t size) override {
    largest = std::max(largest, size);
    // At or past the end the result is empty and handedOut does not change.
    if (offset >= size_) return {};
    // A read never returns more than is left: asking for 4096 bytes at 100 bytes before the end
    // gives 100 zero bytes before the pieces go in.
    std::string out(static_cast<size_t>(std::min<uint64_t>(size, size_ - offset)), '\0');
    for (const auto& [at, bytes] : pieces_) {
      // The overlap of the piece and the request, in file offsets. A 5-byte piece at 10, read from
      // 12 with size 10, gives the range 12 to 15, so its bytes 2 to 4 go into out's bytes 0 to 2.
      const uint64_t from = std::max(at, offset), to = std::min(at + bytes.size(), offset + out.size());
      if (from < to) std::copy_n(bytes.data() + (from - at), to - from, out.data() + (from - offset));
    }
    // Counts bytes returned rather than asked for, so tests can bound everything a reader pulled
    // in.
    handedOut += out.size();
    return out;
  }
  size_t largest = 0;
  uint64_t handedOut = 0;

 private:
  uint64_t size_;
  std::vector<std::pair<uint64_t, std::string>> pieces_;
};

constexpr uint32_t kMostTagBody = (1u << 28) - 1;  // the largest size an ID3v2 header can state

// An ID3v2 header stating a body of the given size.
std::string TagHeader(int major, uint8_t flags, uint32_t body) {
  // States `body` as the size without writing any body, so a tag can claim more than the file
  // holds.
  return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) + Syncsafe(body);
}

// A tag whose body states 256 MiB, holding the frames before, a frame of
// junk that fills all but the last 100 bytes less the frames after, and the
// frames after: a file of 256 MiB that is read in a few pieces.
SparseFile HugeTag(int major, const std::string& before, const std::string& after) {
  // The junk frame starts after the 10-byte tag header and the frames before it.
  const uint64_t junkAt = 10 + before.size();
  // Sized so the frames after it end 100 bytes before the tag does, leaving 100 zero bytes of
  // padding. With 30 bytes before and 30 after, junk is 268435455 − 30 − 10 − 30 − 100 =
  // 268435285.
  const uint32_t junk = static_cast<uint32_t>(kMostTagBody - before.size() - 10 - after.size() - 100);
  // 2.4 states frame sizes syncsafe and 2.3 states them plain. junk stays under 2^28, so both
  // forms can hold it.
  const std::string junkHeader =
      major == 4 ? "PRIV" + Syncsafe(junk) + std::string(2, '\0') : "PRIV" + Be(junk, 4) + std::string(2, '\0');
  // 4096 zero bytes follow the tag, so reads just past it return zeros.
  SparseFile file(10 + uint64_t{kMostTagBody} + 4096);
  // Only the header, the frames before, the junk header and four bytes of junk are stored. The
  // rest of the 256 MiB reads as zeros.
  file.Put(0, TagHeader(major, 0, kMostTagBody) + before).Put(junkAt, junkHeader + "junk");
  // The frames after land exactly where the junk frame's size says it ends.
  file.Put(junkAt + 10 + junk, after);
  return file;
}

TEST(Id3Tags, ATagOfHundredsOfMegabytesIsReadInPieces) {
  // What the reader may ask for at once: a window of the tag, or one kept frame.
  constexpr size_t kMostAtOnce = 4096;
  // A bound on all bytes handed out; a reader that read the junk would pull in 256 MiB.
  constexpr uint64_t kFewPieces = 64 * 1024;
  // 40000 x plus the encoding byte make a 40001-byte frame, larger than a 4096-byte window, which
  // is read whole.
  const std::string big(40000, 'x');  // a kept frame larger than a window
  struct Case {
    const char* what;
    SparseFile file;
    media::Tags tags;
    size_t mostAtOnce;
  } cases[] = {
      {"2.3: frames before and after 256 MiB of junk",
       HugeTag(3, Frame23("TIT2", Latin1("Title")) + Frame23("TPE1", Latin1("Artist")),
               Frame23("TALB", Latin1("Album")) + Frame23("TRCK", Latin1("4/9"))),
       {"Title", "Artist", "Album", "4", "", ""},
       kMostAtOnce},
      {"2.4: the same",
       HugeTag(4, Frame24("TIT2", Utf8Text("題名")) + Frame24("TDRC", Latin1("2001-02")),
               Frame24("TCON", Latin1("(17)"))),
       {"題名", "", "", "", "2001", "Rock"},
       kMostAtOnce},
      {"a kept frame larger than a window is read whole, once",
       HugeTag(3, Frame23("TIT2", Latin1(big)), Frame23("TALB", Latin1("Album"))),
       {big, "", "Album", "", "", ""},
       big.size() + 1},
      {"the header claims 256 MiB, the file ends after its first frames",
       SparseFile(200).Put(0, TagHeader(3, 0, kMostTagBody) + Frame23("TIT2", Latin1("Cut short"))),
       {"Cut short", "", "", "", "", ""},
       kMostAtOnce},
      {"a frame beyond the tag ends the frames",
       SparseFile(300).Put(0, TagHeader(3, 0, 100) + Frame23("TIT2", Latin1("In")) + "TALB" + Be(kMostTagBody, 4) +
                                  std::string(2, '\0') + Latin1("Out")),
       {"In", "", "", "", "", ""},
       kMostAtOnce},
  };
  // Not const, because reading updates each file's counters.
  for (auto& c : cases) {
    EXPECT_EQ(media::ReadTags(c.file, ""), c.tags) << c.what;
    EXPECT_LE(c.file.largest, c.mostAtOnce) << c.what;
    // The title's size is allowed on top of the bound, because a large kept frame adds its own
    // bytes once.
    EXPECT_LT(c.file.handedOut, kFewPieces + c.tags.title.size()) << c.what;
  }
}

TEST(Id3Tags, FramesOfNoUseAreNeitherReadNorKept) {
  // A text frame over its limit, and one after the first of its kind, are
  // passed over unread: only their headers are read.
  const std::string huge = "TIT2" + Be(200u << 20, 4) + std::string(2, '\0');
  SparseFile overLimit = HugeTag(3, huge + "x", "");
  // This frame starts right after the oversized one: 10 tag header + 10 frame header + 200 MiB.
  // HugeTag's junk header lies inside the skipped data, so this TIT2 is the next frame the reader
  // meets.
  overLimit.Put(10 + 10 + (200u << 20), Frame23("TIT2", Latin1("Second")));
  // The first TIT2 was passed over, so the second is the first of its kind to count.
  EXPECT_EQ(media::ReadTags(overLimit, "").title, "Second");
  // The 200 MiB frame was skipped by its size, never read.
  EXPECT_LE(overLimit.largest, 4096u);

  // The 60000-byte TIT2 after the first one is passed over, as the largest read shows.
  SparseFile again = HugeTag(3, Frame23("TIT2", Latin1("First")), Frame23("TIT2", Latin1(std::string(60000, 'y'))));
  EXPECT_EQ(media::ReadTags(again, "").title, "First");
  EXPECT_LE(again.largest, 4096u);

  // The limit itself: a frame of exactly kTextFrameLimit bytes is read, one byte more is not.
  const std::string atLimit(media::kTextFrameLimit - 1, 'z');
  EXPECT_EQ(media::ReadTags(Tag(3, 0, Frame23("TIT2", Latin1(atLimit))), "").title, atLimit);
  EXPECT_EQ(media::ReadTags(Tag(3, 0, Frame23("TIT2", Latin1(atLimit + "z"))), "").title, "");
  // ID3v1 still fills what the passed-over frame would have given.
  EXPECT_EQ(media::ReadTags(Tag(3, 0, Frame23("TIT2", Latin1(atLimit + "z"))), V1("V1", "", "", "", 0, 255)).title,
            "V1");
}

TEST(Id3Tags, UnsynchronisedTagsAreUndoneAcrossEveryPiece) {
  // Junk full of 0xFF: unsynchronised, every one of them is followed by a
  // 0x00 that the frame sizes do not count, so a reader that lost one at the
  // edge of a piece would find the frames after the junk in the wrong place.
  std::string junk;
  // A fixed seed gives the same junk on every run. About two bytes in three are 0xFF, and the rest
  // are the seed's top byte.
  uint32_t seed = 7;
  // 1 MiB of junk, far more than a window, so 0xFF bytes fall on window edges.
  for (int i = 0; i < (1 << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    junk += (seed >> 16) % 3 ? '\xFF' : static_cast<char>(seed >> 24);
  }
  // The kept frames hold 0xFF in their own text too, so a lost or doubled zero shows in the
  // values. The last frame, over 9000 bytes, is larger than a window.
  const std::string frames = Frame23("TIT2", Latin1("A\xFF")) + Frame23("PRIV", junk) +
                             Frame23("TALB", Latin1("B\xFF\xFF")) + Frame23("TPE1", Latin1(std::string(9000, '\xFF')));
  // 2.2 and 2.3 flag unsynchronisation for the whole tag; 2.4 is tried further down.
  for (const int major : {2, 3}) {
    const std::string body = major == 3 ? frames
                                        : Frame22("TT2", Latin1("A\xFF")) + Frame22("PRV", junk) +
                                              Frame22("TAL", Latin1("B\xFF\xFF")) +
                                              Frame22("TP1", Latin1(std::string(9000, '\xFF')));
    // Frame sizes count the plain bytes while the tag's size counts the unsynchronised body. The
    // reader must therefore undo the zeros before using any frame size.
    const std::string tag = Tag(major, 0x80, Unsync(body));
    SparseFile file(tag.size());
    file.Put(0, tag);
    const media::Tags tags = media::ReadTags(file, "");
    EXPECT_EQ(tags.title, "Aÿ") << major;
    EXPECT_EQ(tags.album, "Bÿÿ") << major;
    std::string ys;
    // U+00FF takes two bytes in UTF-8, so the expected artist is 18000 bytes.
    for (int i = 0; i < 9000; ++i) ys += "ÿ";
    EXPECT_EQ(tags.artist, ys) << major;
    EXPECT_LE(file.largest, 4096u) << major;
  }
  // 2.4 undoes it frame by frame, also in a frame larger than a window.
  const std::string title = "C" + std::string(30000, '\xFF');
  const media::Tags v4 =
      media::ReadTags(Tag(4, 0, Frame24("TIT2", Unsync(Latin1(title)), 0x02) + Frame24("TALB", Latin1("D"))), "");
  // C is one byte, and each 0xFF read as Latin-1 is U+00FF at two UTF-8 bytes: 1 + 60000.
  EXPECT_EQ(v4.title.size(), 1 + 30000 * 2u);
  EXPECT_EQ(v4.album, "D");
}

TEST(Mp3Sniff, TheTagIsPassedOverByItsSizeUnread) {
  struct Case {
    const char* what;
    std::string after;  // what follows a tag stating 256 MiB
    bool mp3;
  } cases[] = {
      {"frames", Frames(3), true},
      {"zero padding, then frames", std::string(3000, '\0') + Frames(3), true},
      {"a second tag, then frames", Tag(4, 0, std::string(20, '\0')) + Frames(3), true},
      {"FLAC", "fLaC" + std::string(100, '\0'), false},
      {"a frame, then garbage", Frames(1) + std::string(500, 'x'), false},
      {"nothing: the file ends with the tag", "", true},
  };
  for (const auto& c : cases) {
    // The file ends right after `after`; in the empty case, right after the stated body.
    SparseFile file(10 + uint64_t{kMostTagBody} + c.after.size());
    file.Put(0, TagHeader(3, 0, kMostTagBody)).Put(10 + uint64_t{kMostTagBody}, c.after);
    EXPECT_EQ(media::LooksLikeMp3(file), c.mp3) << c.what;
    // Fewer than 16384 bytes in all, so the 256 MiB body is stepped over by its size.
    EXPECT_LT(file.handedOut, 4u * 4096) << c.what;
  }
}

TEST(Id3Tags, OptionsForTheEncoder) {
  const media::Tags all{"T", "A", "L", "3", "2004", "Rock"};
  // Each filled field gives a flag and its value, in the order title, artist, album, track, year,
  // genre.
  EXPECT_EQ(media::TagOptions(all),
            (std::vector<std::string>{"-t", "T", "-a", "A", "-l", "L", "-N", "3", "-d", "2004", "-G", "Rock"}));
  const media::Tags some{"日本語", "", "", "7", "", ""};
  // Empty fields give no flag, and text outside Latin-1 passes through as UTF-8.
  EXPECT_EQ(media::TagOptions(some), (std::vector<std::string>{"-t", "日本語", "-N", "7"}));
  EXPECT_TRUE(media::TagOptions(media::Tags{}).empty());
}

// The frames the encoder's options cannot carry become the comments added
// to its output; of the pictures the front cover wins, else the first.
TEST(Id3Tags, AlbumArtistDiscComposerCommentAndCover) {
  // APIC data: encoding byte 0 and the MIME type (through Latin1), a zero, the picture type, the
  // description ending in a zero, then the image.
  auto apic = [](const std::string& mime, uint8_t type, const std::string& description, const std::string& image) {
    return Latin1(mime) + '\0' + static_cast<char>(type) + description + '\0' + image;
  };
  // front is 70004 bytes. It comes after a back cover (type 4) and before a second front cover
  // (type 3), so the first front cover must win.
  const std::string back = "\x89PNG back", front = std::string("\xFF\xD8\xFF\xE0") + std::string(70000, '\0');
  // The first COMM has the description iTunNORM and is not the comment kept. The second has an
  // empty UTF-16 description, and its text follows the two-zero end.
  const media::Tags t =
      media::ReadTags(Tag(3, 0,
                          Frame23("TPE2", Latin1("Various")) + Frame23("TPOS", Latin1("2/3")) +
                              Frame23("TCOM", "\x01" + Utf16(u"作曲者", false)) +
                              Frame23("COMM", Latin1("eng") + "iTunNORM" + '\0' + " 0000 1111") +
                              Frame23("COMM",
                                      "\x01"
                                      "eng" +
                                          Utf16(u"", false) + std::string(2, '\0') + Utf16(u"ひとこと", false)) +
                              Frame23("APIC", apic("image/png", 4, "back", back)) +
                              Frame23("APIC", apic("image/jpeg", 3, "front", front)) +
                              Frame23("APIC", apic("image/png", 3, "second front", back))),
                      "", WithCp932());
  EXPECT_EQ(t.albumArtist, "Various");
  // TPOS 2/3 keeps the disc number before the slash.
  EXPECT_EQ(t.disc, "2");
  EXPECT_EQ(t.composer, "作曲者");
  EXPECT_EQ(t.comment, "ひとこと");
  // A comment's text without a byte-order mark of its own takes the description's.
  EXPECT_EQ(media::ReadTags(Tag(3, 0,
                                Frame23("COMM",
                                        "\x01"
                                        "eng" +
                                            Utf16(u"", true) + std::string(2, '\0') + Utf16(u"逆", true, false))),
                            "", WithCp932())
                .comment,
            "逆");
  // picture holds a FLAC picture block, which is read back here.
  const auto picture = media::ParsePictureBlock(t.picture);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->type, 3u);
  EXPECT_EQ(picture->mime, "image/jpeg");
  EXPECT_EQ(picture->description, "front");
  // EXPECT_TRUE keeps a failure from printing 70004 bytes.
  EXPECT_TRUE(picture->data == front);
  // Only the fields the encoder's options lack become comments, in this order, with the picture as
  // Base64 of its block.
  EXPECT_EQ(media::ExtraComments(t),
            (std::vector<std::string>{"ALBUMARTIST=Various", "DISCNUMBER=2", "COMPOSER=作曲者", "COMMENT=ひとこと",
                                      "METADATA_BLOCK_PICTURE=" + media::Base64(t.picture)}));

  // The 2.2 PIC frame holds encoding 0, the format PNG, type 4, description d and image img. It is
  // the only picture, so it is kept. A missing type byte, a description without its end, or an
  // empty image gives no picture, and a bare format becomes image/png.
  struct Case {
    const char* what;
    std::string head;
    std::string mime;  // of the picture kept; empty: none
    std::string data;
  } cases[] = {
      {"2.2 PIC",
       Tag(2, 0,
           Frame22("PIC", std::string("\0PNG\x04"
                                      "d\0img",
                                      10))),
       "image/png", "img"},
      {"no type byte", Tag(3, 0, Frame23("APIC", Latin1("image/png") + '\0')), "", ""},
      {"a description without its end",
       Tag(3, 0,
           Frame23("APIC", Latin1("image/png") + '\0' +
                               "\x03"
                               "desc")),
       "", ""},
      {"no image", Tag(3, 0, Frame23("APIC", apic("image/png", 3, "d", ""))), "", ""},
      {"the first when none is the front",
       Tag(3, 0, Frame23("APIC", apic("image/gif", 0, "", "one")) + Frame23("APIC", apic("image/png", 5, "", "two"))),
       "image/gif", "one"},
      {"a format alone for a type", Tag(3, 0, Frame23("APIC", apic("PNG", 3, "", "p"))), "image/png", "p"},
  };
  for (const auto& c : cases) {
    const std::string block = media::ReadTags(c.head, "", WithCp932()).picture;
    // An empty mime marks a case where no picture may be kept.
    if (c.mime.empty()) {
      EXPECT_TRUE(block.empty()) << c.what;
      continue;
    }
    const auto p = media::ParsePictureBlock(block);
    ASSERT_TRUE(p.has_value()) << c.what;
    EXPECT_EQ(p->mime, c.mime) << c.what;
    EXPECT_EQ(p->data, c.data) << c.what;
  }
}

// A FLAC file's PICTURE blocks: the front cover, else the first; nothing from
// blocks that do not hold together or from what is no FLAC file.
TEST(FlacPicture, TheFrontCoverElseTheFirst) {
  // A FLAC metadata block: one byte holding the type, with 0x80 for the last block, then a
  // three-byte big-endian length.
  auto block = [](uint8_t type, const std::string& body, bool last = false) {
    return std::string(1, static_cast<char>(type | (last ? 0x80 : 0))) + Be(uint32_t(body.size()), 3) + body;
  };
  // PictureBlock writes the body that a PICTURE block (type 6) holds. Only the type, MIME and data
  // are set here.
  auto picture = [](uint32_t type, const std::string& data) {
    media::Picture p;
    p.type = type;
    p.mime = "image/png";
    p.data = data;
    return media::PictureBlock(p);
  };
  // Type 0 with 34 bytes, the size of a STREAMINFO block, so picture blocks follow it as in a real
  // file.
  const std::string info = block(0, std::string(34, '\0'));
  // A STREAMINFO flagged as last hides the blocks after it. A block cut short, one whose MIME
  // length outruns the block, and a file without the fLaC mark each give nothing.
  struct Case {
    const char* what;
    std::string file;
    std::string data;  // of the picture kept; empty: none
  } cases[] = {
      {"front cover after another", "fLaC" + info + block(6, picture(4, "back")) + block(6, picture(3, "front"), true),
       "front"},
      {"the first when none is the front", "fLaC" + info + block(6, picture(0, "a")) + block(6, picture(5, "b"), true),
       "a"},
      {"blocks after the last are not read", "fLaC" + block(0, std::string(34, '\0'), true) + block(6, picture(3, "x")),
       ""},
      {"a picture block cut short", "fLaC" + info + block(6, picture(3, "front")).substr(0, 20), ""},
      {"a picture block that does not hold together", "fLaC" + info + block(6, "\0\0\0\3\xFF\xFF\xFF\xFF", true), ""},
      {"no FLAC file", "RIFF" + info + block(6, picture(3, "front"), true), ""},
  };
  for (const auto& c : cases) {
    // ReadFlacPicture reads through a ByteReader, and MemoryReader serves it the case's bytes.
    media::MemoryReader file(c.file);
    const std::string kept = media::ReadFlacPicture(file);
    if (c.data.empty()) {
      EXPECT_TRUE(kept.empty()) << c.what;
      continue;
    }
    const auto p = media::ParsePictureBlock(kept);
    ASSERT_TRUE(p.has_value()) << c.what;
    EXPECT_EQ(p->data, c.data) << c.what;
  }
}

// --- WAV stream header -----------------------------------------------------

uint32_t Le32(const std::string& s, size_t at) {
  // WAV fields are little-endian, least significant byte first.
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
uint32_t Le16(const std::string& s, size_t at) { return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8; }

TEST(WavStream, HeaderFields) {
  // Two channels, 44100 Hz, 16 bits and 1000 frames make 1000 × 2 × 2 = 4000 data bytes.
  const auto h = media::WavHeader(2, 44100, 16, 1000);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->size(), 44u);
  EXPECT_EQ(h->substr(0, 4), "RIFF");
  // RIFF's size counts everything after its own 8 bytes: 36 header bytes plus the data.
  EXPECT_EQ(Le32(*h, 4), 36u + 4000u);
  EXPECT_EQ(h->substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(*h, 16), 16u);
  EXPECT_EQ(Le16(*h, 20), 1u);
  EXPECT_EQ(Le16(*h, 22), 2u);
  EXPECT_EQ(Le32(*h, 24), 44100u);
  // The byte rate is 44100 × 4 = 176400, and the block align below is 2 channels × 2 bytes = 4.
  EXPECT_EQ(Le32(*h, 28), 176400u);
  EXPECT_EQ(Le16(*h, 32), 4u);
  EXPECT_EQ(Le16(*h, 34), 16u);
  EXPECT_EQ(h->substr(36, 4), "data");
  EXPECT_EQ(Le32(*h, 40), 4000u);
  // An odd data length: RIFF's size counts the pad byte.
  const auto odd = media::WavHeader(1, 8000, 8, 3);
  ASSERT_TRUE(odd);
  EXPECT_EQ(Le32(*odd, 40), 3u);
  EXPECT_EQ(Le32(*odd, 4), 40u);
}

TEST(WavStream, LimitsOfTheSizes) {
  // 16-bit stereo: 4 bytes a frame; RIFF's size 36 + data must fit 32 bits.
  const uint64_t most = (0xFFFFFFFFull - 36) / 4;
  // most = (4294967295 − 36) / 4 = 1073741814. Its data is 4294967256 bytes and its RIFF size
  // 4294967292, the last that fits. One frame more makes 4294967296.
  const auto last = media::WavHeader(2, 44100, 16, most);
  ASSERT_TRUE(last);
  EXPECT_EQ(Le32(*last, 40), most * 4);
  EXPECT_FALSE(media::WavHeader(2, 44100, 16, most + 1));
  EXPECT_FALSE(media::WavHeader(2, 44100, 16, ~uint64_t{0}));  // would wrap when multiplied
  // Zero channels, a zero rate and 12 bits are each refused.
  EXPECT_FALSE(media::WavHeader(0, 44100, 16, 1));
  EXPECT_FALSE(media::WavHeader(2, 0, 16, 1));
  EXPECT_FALSE(media::WavHeader(2, 44100, 12, 1));
  // The message for a length too long for WAV must hold some text.
  EXPECT_STRNE(media::kTooLongForWav, "");
}

TEST(WavStream, OggencReadsHeaderAndPcmFromItsStandardInput) {
  TempDir dir;
  struct Case {
    uint32_t rate;
    int channels;
    uint32_t frames;
    const char* length;
  } cases[] = {{44100, 2, 44100 * 3, "0m:03.000s"}, {22050, 1, 22050 * 3 / 2, "0m:01.500s"}};
  for (const auto& c : cases) {
    // The header states exactly the frame count that the PCM written after it holds.
    const auto header = media::WavHeader(c.channels, c.rate, 16, c.frames);
    ASSERT_TRUE(header);
    const std::string stream = dir.path + "/stream", ogg = dir.path + "/x.ogg";
    mediatest::WriteFile(stream, *header + mediatest::PcmBytes(mediatest::Samples(c.rate, c.channels, c.frames)));
    int status = -1;
    // oggenc reads "-", its standard input, which the shell fills from the file; -Q keeps oggenc
    // quiet.
    mediatest::Run("oggenc -Q - -o " + mediatest::Quote(ogg) + " < " + mediatest::Quote(stream) + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string info = mediatest::Run("ogginfo " + mediatest::Quote(ogg) + " 2>&1");
    // ogginfo's length, channels and rate must match what the header stated, and its whole output
    // is printed on failure.
    EXPECT_NE(info.find(std::string("Playback length: ") + c.length), std::string::npos) << info;
    EXPECT_NE(info.find("Channels: " + std::to_string(c.channels)), std::string::npos) << info;
    EXPECT_NE(info.find("Rate: " + std::to_string(c.rate)), std::string::npos) << info;
  }
}

// --- the encoder's standard error --------------------------------------------

std::string Capture(const std::string& name) {
  // The captures are found in data/oggenc, in the directory that __FILE__ names.
  const std::string file = __FILE__;
  return ReadFile(file.substr(0, file.rfind('/')) + "/data/oggenc/" + name);
}

TEST(EncoderOutputReader, RealCapturesInPiecesOfAnySize) {
  // The German and French captures must give the same percent as the C-locale ones, and the French
  // reason keeps its non-ASCII text.
  struct Case {
    const char* capture;
    std::optional<double> percent;
    std::string reason;
  } cases[] = {
      // A whole encode ends in its summary, which is never a reason.
      {"progress_c.txt", 94.4, ""},
      {"progress_de.txt", 94.4, ""},
      {"progress_fr.txt", 94.4, ""},
      {"progress_stdin.txt", 94.4, ""},
      {"no_percent.txt", std::nullopt, ""},
      // The complaint of an encode that could not write, before its summary.
      {"disk_full.txt", 61.6, "Failed writing data to output stream"},
      {"not_supported.txt", std::nullopt, "ERROR: Input file \"text.wav\" is not a supported format"},
      {"not_supported_fr.txt", std::nullopt,
       "Erreur : le fichier d'entr\u00e9e \u00ab text.wav \u00bb n'est pas dans un format reconnu"},
      {"missing_input.txt", std::nullopt, "ERROR: Cannot open input file \"missing.wav\": No such file or directory"},
      {"output_not_a_folder.txt", std::nullopt,
       "ERROR: Could not create required subdirectories for output filename \"file/x.ogg\""},
      {"output_is_a_folder.txt", std::nullopt, "ERROR: Cannot open output file \"dir.ogg\": Is a directory"},
      {"bad_bitrate.txt", std::nullopt, "Mode initialisation failed: invalid parameters for bitrate"},
  };
  for (const auto& c : cases) {
    const std::string bytes = Capture(c.capture);
    // An empty capture would make the last piece size zero, and the loop below would then never
    // advance.
    ASSERT_FALSE(bytes.empty()) << c.capture;
    // Pieces of 1, 3 and 64 bytes and the whole must give the same result, so lines and numbers
    // cut between Feed calls have to be joined.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{64}, bytes.size()}) {
      media::EncoderOutput out;
      for (size_t i = 0; i < bytes.size(); i += piece) out.Feed(std::string_view(bytes).substr(i, piece));
      EXPECT_EQ(out.Percent(), c.percent) << c.capture << " in pieces of " << piece;
      EXPECT_EQ(out.Reason(), c.reason) << c.capture << " in pieces of " << piece;
    }
  }
}

TEST(EncoderOutputReader, ProgressAsItComes) {
  // The values appear one by one as the encoder's "\r"-separated lines arrive.
  const std::string bytes = Capture("progress_de.txt");
  media::EncoderOutput out;
  std::vector<double> seen;
  for (char c : bytes) {
    out.Feed(std::string_view(&c, 1));
    // Only changes are recorded, so a value seen over many feeds counts once.
    if (out.Percent() && (seen.empty() || seen.back() != *out.Percent())) seen.push_back(*out.Percent());
  }
  EXPECT_EQ(seen, (std::vector<double>{32.5, 63.5, 94.4}));
  // The value is there as soon as its "%]" is, before the line ends.
  media::EncoderOutput partial;
  // A decimal comma is read like a point: 12,5 gives 12.5.
  partial.Feed("\r\t[ 12,");
  EXPECT_FALSE(partial.Percent());
  partial.Feed("5%] [ 0m01s remaining]");
  EXPECT_EQ(partial.Percent(), 12.5);
  // Each is refused: no percent, no digits, a dot with no digit on one side, over 100, no opening
  // bracket, and two dots.
  for (const char* notProgress : {"[ 0m05s so far]", "[%]", "[ .5%]", "[ 5.%]", "[ 101%]", "x 50%]", "[ 1.2.3%]"}) {
    media::EncoderOutput o;
    o.Feed(notProgress);
    EXPECT_FALSE(o.Percent()) << notProgress;
  }
}

TEST(EncoderOutputReader, LineEndsAndReasons) {
  // The reason is the last non-blank line, trimmed, including a final line without its end; \r and
  // \n both end lines. An ERROR: or Failed line outlasts later plain lines, and a later line of
  // that kind replaces it. Progress lines change nothing, lower-case Error: is a plain line, and
  // the summary lines after Done encoding leave no reason.
  struct Case {
    std::vector<std::string> pieces;
    std::string reason;
  } cases[] = {
      {{"first\r", "\nsecond\r\n", "\r\n"}, "second"},
      {{"ERROR: one\n", "ERROR: two\r", "later words\n", "\n  \t\n"}, "ERROR: two"},
      {{"  ERROR: indented  \n"}, "ERROR: indented"},
      {{"no line end at all"}, "no line end at all"},
      {{"ERROR: old\n", "ERROR: unfinished"}, "ERROR: unfinished"},
      {{"Error: not ours\n", "last\n"}, "last"},
      {{"a complaint\n", "\t[ 10.0%] [ 0m01s remaining]\r"}, "a complaint"},
      {{"a complaint\n", "Done encoding file \"a.ogg\"\n", "\tRate: 1.0\n", "\tAverage bitrate: 1.0 kb/s\n"}, ""},
      {{"Failed to open output\n", "later words\n"}, "Failed to open output"},
      {{"\tAverage bitrate: 1.0 kb/s"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    media::EncoderOutput out;
    for (const auto& p : c.pieces) out.Feed(p);
    // On failure the case is named by its first piece.
    EXPECT_EQ(out.Reason(), c.reason) << (c.pieces.empty() ? "" : c.pieces[0]);
  }
}

TEST(EncoderOutputReader, AFloodWithoutLineEndsKeepsABoundedLine) {
  media::EncoderOutput out;
  // 64 KiB, fed 160 times below.
  const std::string chunk(65536, 'x');
  out.Feed("ERROR: start of a long line ");
  for (int i = 0; i < 160; ++i) out.Feed(chunk);  // 10 MiB
  out.Feed(" the end");
  std::string reason = out.Reason();
  // A line of over 10 MiB keeps its start and its end within kLineKeep plus three bytes.
  EXPECT_LE(reason.size(), media::EncoderOutput::kLineKeep + 3);
  EXPECT_EQ(reason.rfind("ERROR: start of a long line ", 0), 0u);
  EXPECT_EQ(reason.substr(reason.size() - 8), " the end");
  // The line still ends, and what follows is read as usual.
  out.Feed("\n\r\t[ 50.0%] [ 0m01s remaining]\rDone\n");
  EXPECT_EQ(out.Percent(), 50.0);
  EXPECT_EQ(out.Reason().substr(0, 28), "ERROR: start of a long line ");
  EXPECT_LE(out.Reason().size(), media::EncoderOutput::kLineKeep + 3);
}

// --- the decoder's length contract ---------------------------------------------

// Gives `produce` frames of stereo PCM in pieces of at most `piece` bytes,
// after saying it has `promised`.
class FakeDecoder : public media::Decoder {
 public:
  // left_ counts bytes, four to a frame of 16-bit stereo, so 1500 frames are 6000 bytes.
  FakeDecoder(uint64_t promised, uint64_t produce, bool open = true)
      : promised_(promised), left_(produce * 4), open_(open) {}

 protected:
  // With open_ false, Fail records the reason that Reason reports, and opening fails.
  bool OpenFile(const std::string&, media::PcmFormat& format) override {
    if (!open_) {
      Fail("no such thing");
      return false;
    }
    // promised_ goes in as the format's third field, the frame count the output is held to.
    format = {2, 48000, promised_};
    return true;
  }
  size_t Decode(char* buffer, size_t bytes) override {
    // Each call gives at most 1000 bytes, less than ReadAllBytes' 4096-byte buffer, so a whole
    // stream takes many Decode calls. A return of 0 ends the data.
    const size_t n = static_cast<size_t>(std::min<uint64_t>({bytes, left_, 1000}));
    std::fill(buffer, buffer + n, '\x01');
    left_ -= n;
    return n;
  }

 private:
  uint64_t promised_, left_;
  bool open_;
};

// Reads until Read gives 0 and returns the sum of the bytes.
uint64_t ReadAllBytes(media::Decoder& d) {
  std::vector<char> buffer(4096);
  uint64_t total = 0;
  while (size_t n = d.Read(buffer.data(), buffer.size())) total += n;
  return total;
}

TEST(DecoderContract, DeliversExactlyTheFramesItPromised) {
  // 1500 frames are made but 1000 promised, so 1000 × 4 = 4000 bytes come out.
  FakeDecoder more(1000, 1500);
  ASSERT_TRUE(more.Open("x"));
  EXPECT_EQ(ReadAllBytes(more), 4000u);  // the surplus is dropped
  EXPECT_FALSE(more.Failed());

  // 600 of 1000 frames give 2400 bytes, then failure with kMp3EndedEarly.
  FakeDecoder fewer(1000, 600);
  ASSERT_TRUE(fewer.Open("x"));
  EXPECT_EQ(ReadAllBytes(fewer), 2400u);
  EXPECT_TRUE(fewer.Failed());
  EXPECT_EQ(fewer.Reason(), media::kMp3EndedEarly);

  // Open fails with the decoder's own reason, and Read then gives nothing.
  FakeDecoder closed(1000, 1000, false);
  EXPECT_FALSE(closed.Open("x"));
  EXPECT_EQ(closed.Reason(), "no such thing");
  char b[16];
  EXPECT_EQ(closed.Read(b, sizeof b), 0u);
}

}  // namespace
