// End to end with Debian's oggenc and lame: MP3s encode with their exact
// length and their tags, and oggenc's own reason reaches the failure message.
#include <gtest/gtest.h>

#include "headless/headless.h"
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

}  // namespace
