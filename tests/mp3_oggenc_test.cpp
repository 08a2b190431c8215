// End to end with Debian's oggenc and lame: MP3s encode with their exact
// length and their tags, and oggenc's own reason reaches the failure message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "headless/headless.h"
#include "media/ogg.h"
#include "media_fixtures.h"
#include "platform/posix/code_page.h"
#include "platform/posix/mp3_decoder.h"
#include "support/headless_program.h"

namespace {

using mediatest::Quote;
using mediatest::ReadFile;
using mediatest::WriteFile;

struct OggencRun {
  OggencRun() {
    for (const char* v : {"BRIMVALE_TEST_LOG", "BRIMVALE_TEST_STDIN"}) unsetenv(v);
    services.newDecoder = posix::NewMp3Decoder;
    services.tagOptions.cp932 = posix::Cp932ToUtf8;
    app.SetTitle("Brimvale");
    program.Options().SetBitRateIndex(0);
    static_cast<headless::HeadlessForm&>(program.Main().form()).Show();
  }
  void Encode(const std::vector<std::string>& sources) {
    auto& list = program.Main().form().Get<ui::ListBox>("lstSrcFile");
    for (const auto& s : sources) list.Append(s);
    program.Main().btnStartEncodeClick();
  }
  testsupport::HeadlessProgram p;
  headless::HeadlessApp& app = p.app;
  app::Services& services = p.services;
  app::Program& program = p.program;
};

TEST(Mp3Oggenc, Mp3sEncodeWithTheirLengthAndTags) {
  testsupport::TempDir dir;
  const uint32_t rate = 44100, frames = rate * 7 + 12345;
  const std::string wav = mediatest::Wav(rate, 2, frames);
  // Constant bit rate with tags lame writes, one Japanese text as CP932 in a
  // Latin-1 frame; and VBR without a Xing header, whose length only a scan finds.
  const std::string cbr = mediatest::Lame(dir, "cbr", wav, "-b 128 --id3v2-only");
  const std::string vbrMade = mediatest::Lame(dir, "vbr", wav, "--vbr-new -V 2 -t");
  ASSERT_FALSE(cbr.empty());
  ASSERT_FALSE(vbrMade.empty());
  // "日本のアルバム" in CP932.
  const std::string album = "\x93\xfa\x96\x7b\x82\xcc\x83\x41\x83\x8b\x83\x6f\x83\x80";
  WriteFile(cbr, mediatest::Id3v23({{"TIT2", "Title One"},
                                    {"TPE1", "Some Artist"},
                                    {"TALB", album},
                                    {"TRCK", "4/9"},
                                    {"TYER", "1999"},
                                    {"TCON", "(17)"}}) +
                     ReadFile(cbr));
  OggencRun run;
  run.Encode({cbr, vbrMade});
  EXPECT_TRUE(run.app.messages.empty()) << run.app.messages[0];

  const double seconds = double(frames) / rate;
  for (const std::string& ogg : {dir.path + "/cbr.ogg", dir.path + "/vbr.ogg"})
    EXPECT_NEAR(mediatest::OggSeconds(ogg), seconds, 0.050) << ogg;
  const std::string comments = mediatest::Run("vorbiscomment -l " + Quote(dir.path + "/cbr.ogg"));
  for (const char* c : {"title=Title One\n", "artist=Some Artist\n", "album=日本のアルバム\n", "tracknumber=4\n",
                        "date=1999\n", "genre=Rock\n"})
    EXPECT_NE(comments.find(c), std::string::npos) << c << " in\n" << comments;
}

TEST(Mp3Oggenc, OggencsReasonReachesTheFailureMessage) {
  testsupport::TempDir dir;
  const std::string text = dir.path + "/text.wav";
  WriteFile(text, "this is text, not a WAV file\n");
  OggencRun run;
  run.Encode({text});
  ASSERT_EQ(run.app.messages.size(), 1u);
  EXPECT_EQ(run.app.messages[0], "エンコードできなかったファイルが 1 個あります。リストに残しました。\n" + text +
                                     ": ERROR: Input file \"" + text + "\" is not a supported format");
}

// Base64 as the picture comment holds it, read back.
std::string FromBase64(const std::string& s) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int have = 0;
  for (char c : s) {
    const size_t v = kDigits.find(c);
    if (v == std::string::npos) break;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += static_cast<char>((bits >> have) & 0xFF);
    }
  }
  return out;
}

// The value of a comment in vorbiscomment's listing; empty when it is not there.
std::string CommentValue(const std::string& listing, const std::string& name) {
  const size_t at = listing.find("\n" + name + "=") != std::string::npos   ? listing.find("\n" + name + "=") + 1
                    : listing.compare(0, name.size() + 1, name + "=") == 0 ? 0
                                                                           : std::string::npos;
  if (at == std::string::npos) return {};
  const size_t from = at + name.size() + 1;
  return listing.substr(from, listing.find('\n', from) - from);
}

// A cover and the tags the encoder's options cannot carry reach the Ogg file:
// the encoder's own output with its comment header rewritten, the same audio,
// nothing found amiss by ogginfo. A source without any gets the encoder's
// file exactly. The encoder here is oggenc behind a script that keeps a copy
// of what oggenc wrote.
TEST(Mp3Oggenc, CoversAndTagsTheOptionsCannotCarryReachTheOggFile) {
  testsupport::TempDir dir;
  const std::string wav = mediatest::Wav(44100, 2, 44100 * 2);
  // A 5 MB JPEG (its bytes need not draw anything) and a small PNG.
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  uint32_t noise = 7;
  while (jpeg.size() < 5 * 1024 * 1024) {
    noise = noise * 1103515245u + 12345u;
    jpeg += static_cast<char>(noise >> 16);
  }
  WriteFile(dir.path + "/cover.jpg", jpeg);
  int status = -1;
  mediatest::Run("convert -size 3x2 xc:red " + Quote(dir.path + "/cover.png"), &status);
  ASSERT_EQ(status, 0);
  const std::string png = ReadFile(dir.path + "/cover.png");

  const std::string tagged = mediatest::Lame(
      dir, "tagged", wav,
      "--ti " + Quote(dir.path + "/cover.jpg") +
          " --tt Title --tv TPE2=アルバムの人 --tv TPOS=1/2 --tv TCOM=作曲者 --tc ひとこと --id3v2-only");
  const std::string plain = mediatest::Lame(dir, "plain", wav, "--tt Plain --id3v2-only");
  ASSERT_FALSE(tagged.empty());
  ASSERT_FALSE(plain.empty());
  WriteFile(dir.path + "/f.wav", wav);
  mediatest::Run("flac -s -f --picture=" + Quote(dir.path + "/cover.png") + " -T TITLE=Flac -o " +
                     Quote(dir.path + "/pictured.flac") + " " + Quote(dir.path + "/f.wav"),
                 &status);
  ASSERT_EQ(status, 0);

  const std::string keeper = dir.path + "/keeper.sh";
  WriteFile(keeper,
            "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --output=*) out=\"${a#--output=}\";; esac; done\n"
            "oggenc \"$@\"; rc=$?\ncp \"$out\" \"$(dirname \"$0\")/encoders.ogg\"\nexit $rc\n");
  chmod(keeper.c_str(), 0755);

  struct Case {
    std::string source, output;
    std::vector<std::pair<std::string, std::string>> comments;  // expected beside the encoder's
    std::string picture, mime;
    uint32_t type;  // as the source has it: lame writes "other", flac the front cover
  } cases[] = {
      {tagged,
       dir.path + "/tagged.ogg",
       {{"ALBUMARTIST", "アルバムの人"},
        {"DISCNUMBER", "1"},
        {"COMPOSER", "作曲者"},
        {"COMMENT", "ひとこと"},
        {"title", "Title"}},
       jpeg,
       "image/jpeg",
       0},
      {dir.path + "/pictured.flac", dir.path + "/pictured.ogg", {{"TITLE", "Flac"}}, png, "image/png", 3},
      {plain, dir.path + "/plain.ogg", {{"title", "Plain"}}, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    OggencRun run;
    run.program.Main().form().Get<ui::Control>("edtOggPath").SetText(keeper);
    run.Encode({c.source});
    EXPECT_TRUE(run.app.messages.empty()) << run.app.messages[0];
    const std::string encoders = dir.path + "/encoders.ogg";

    const std::string info = mediatest::Run("ogginfo " + Quote(c.output) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
    const std::string listing = mediatest::Run("vorbiscomment -l " + Quote(c.output));
    for (const auto& [name, value] : c.comments) EXPECT_EQ(CommentValue(listing, name), value) << name;
    const std::string block = FromBase64(CommentValue(listing, "METADATA_BLOCK_PICTURE"));
    if (c.picture.empty()) {
      EXPECT_TRUE(block.empty());
      EXPECT_TRUE(ReadFile(c.output) == ReadFile(encoders)) << "not the encoder's own file";
      continue;
    }
    const auto picture = media::ParsePictureBlock(block);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->type, c.type);
    EXPECT_EQ(picture->mime, c.mime);
    EXPECT_TRUE(picture->data == c.picture) << picture->data.size() << " bytes, not " << c.picture.size();
    for (const std::string& f : {c.output, encoders})
      mediatest::Run("oggdec -Q -R " + Quote(f) + " -o " + Quote(f + ".raw"));
    const std::string pcm = ReadFile(c.output + ".raw");
    EXPECT_GT(pcm.size(), 44100u * 4);
    EXPECT_TRUE(pcm == ReadFile(encoders + ".raw")) << "the samples differ";
  }
}

}  // namespace
