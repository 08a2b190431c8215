// A run with MP3 sources, reasons and progress, on the headless front end with
// the stand-in encoder: an MP3 goes through the decoder into the encoder's
// standard input, each failure keeps its reason, and the bar follows the
// encoder's progress.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "media_fixtures.h"
#include "platform/headless/headless.h"
#include "platform/posix/mp3_decoder.h"
#include "support/encoder_log.h"
#include "support/files.h"
#include "support/headless_program.h"

namespace {

using mediatest::ReadFile;
using mediatest::WriteFile;

class Mp3Run : public ::testing::Test {
 protected:
  Mp3Run() {
    for (const char* v : {"BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_FAIL_IF",
                          "BRIMVALE_TEST_STDERR_FILE", "BRIMVALE_TEST_NO_OUTPUT", "BRIMVALE_TEST_STDERR_KB"})
      unsetenv(v);
    setenv("BRIMVALE_TEST_LOG", log.c_str(), 1);
    setenv("BRIMVALE_TEST_STDIN", "1", 1);
    services.newDecoder = posix::NewMp3Decoder;
    services.tagOptions.cp932 = posix::Cp932ToUtf8;
    app.SetTitle("Brimvale");
    main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
    program.Options().SetBitRateIndex(1);
    static_cast<headless::HeadlessForm&>(main.form()).Show();
  }
  ~Mp3Run() override { unsetenv("BRIMVALE_TEST_STDIN"); }

  ui::ListBox& list() { return main.form().Get<ui::ListBox>("lstSrcFile"); }
  ui::Control& ctl(const std::string& n) { return main.form().Get<ui::Control>(n); }
  ui::ProgressBar& bar() { return main.form().Get<ui::ProgressBar>("barProgress"); }
  std::string Src(const std::string& name) { return dir.path + "/" + name; }
  void Start() { static_cast<headless::HeadlessForm&>(main.form()).Click("btnStartEncode"); }

  // The argv of each encoder start, and the "stdin" lines the encoder wrote.
  std::vector<std::vector<std::string>> Starts() {
    std::vector<std::vector<std::string>> out;
    for (testsupport::EncoderRecord& r : testsupport::ReadEncoderLog(log)) {
      out.push_back(std::move(r.args));
      if (!r.stdinFrames.empty()) out.back().push_back("stdin " + r.stdinFrames);
    }
    return out;
  }

  testsupport::TempDir dir;
  std::string log = dir.path + "/log";
  testsupport::HeadlessProgram p;
  headless::HeadlessApp& app = p.app;
  app::Services& services = p.services;
  app::Program& program = p.program;
  app::TOggEncodeF& main = p.main;
};

TEST_F(Mp3Run, AnMp3GoesThroughStandardInputWithItsTagsAndItsExactLength) {
  // Named .wav: the content decides, not the name.
  const uint32_t frames = 44100 + 1234;
  const std::string made = mediatest::Lame(dir, "made", mediatest::Wav(44100, 2, frames), "-b 128");
  ASSERT_FALSE(made.empty()) << "lame";
  // "題名" in CP932 in a frame marked Latin-1.
  WriteFile(Src("song.wav"),
            mediatest::Id3v23({{"TIT2", "\x91\xe8\x96\xbc"}, {"TPE1", "Artist"}, {"TRCK", "3/12"}}) + ReadFile(made));
  list().Append(Src("song.wav"));
  Start();

  const auto starts = Starts();
  ASSERT_EQ(starts.size(), 1u);
  const std::vector<std::string> expected = {TEST_ENCODER,
                                             "-b",
                                             "128",
                                             "--utf8",
                                             "-t",
                                             "題名",
                                             "-a",
                                             "Artist",
                                             "-N",
                                             "3",
                                             "-",
                                             "--output=" + Src("song.ogg"),
                                             "stdin " + std::to_string(frames) + " " + std::to_string(frames)};
  EXPECT_EQ(testsupport::AsFinalOutput(starts[0], Src("song.ogg")), expected);
  EXPECT_EQ(list().Count(), 0);
  EXPECT_TRUE(app.messages.empty());
}

// Several encoders at once, each fed by a decoder of its own: every stream
// arrives whole at its own encoder.
TEST_F(Mp3Run, EncodersRunningAtOnceEachReadTheirOwnWholeStream) {
  const std::string times = Src("times");
  ASSERT_EQ(mkdir(times.c_str(), 0700), 0);
  setenv("BRIMVALE_TEST_TIMES_DIR", times.c_str(), 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "200", 1);
  std::vector<uint32_t> frames;
  for (int i = 0; i < 5; ++i) {
    frames.push_back(8000 + 1111 * static_cast<uint32_t>(i));
    const std::string name = "s" + std::to_string(i);
    list().Append(mediatest::Lame(dir, name, mediatest::Wav(8000, 1, frames.back()), "-b 32"));
  }
  program.Options().SetJobs(3);
  Start();
  unsetenv("BRIMVALE_TEST_TIMES_DIR");

  const std::vector<testsupport::EncoderTimes> t = testsupport::ReadEncoderTimes(times);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_GE(testsupport::MostAtOnce(t), 2);
  // The files differ in length: each length arrives whole, once.
  std::multiset<std::string> read, sent;
  for (const auto& e : t) read.insert(e.stdinFrames);
  for (uint32_t f : frames) sent.insert(std::to_string(f) + " " + std::to_string(f));
  EXPECT_EQ(read, sent);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(testsupport::Exists(Src("s" + std::to_string(i) + ".ogg")));
  EXPECT_EQ(list().Count(), 0);
  EXPECT_TRUE(app.messages.empty());
}

TEST_F(Mp3Run, TheOldEncoderReadsTheMp3Itself) {
  const std::string made = mediatest::Lame(dir, "made", mediatest::Wav(8000, 1, 8000), "-b 32");
  ASSERT_FALSE(made.empty());
  const std::string ogglame = Src("ogglame");
  ASSERT_EQ(std::system(("cp " + mediatest::Quote(TEST_ENCODER) + " " + mediatest::Quote(ogglame)).c_str()), 0);
  ctl("edtOggPath").SetText(ogglame);
  list().Append(made);
  Start();
  const auto starts = Starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0][3], made);
  EXPECT_EQ(starts[0].back(), "stdin -1 -1") << "nothing was fed";
}

// Every reason a failed entry can have, in one run, and the message that names them.
TEST_F(Mp3Run, EachFailedEntryIsNamedWithItsReason) {
  unsetenv("BRIMVALE_TEST_STDIN");
  const std::string notSupported = std::string(OGGENC_CAPTURES) + "/not_supported.txt";
  struct Case {
    std::string name, reason;
    std::function<void()> before;  // sets up the encoder for this entry
  };
  const std::vector<Case> cases = {
      {"ok.wav", "", [] {}},
      {"said.wav", "ERROR: Input file \"text.wav\" is not a supported format",
       [&] {
         setenv("BRIMVALE_TEST_STDERR_FILE", notSupported.c_str(), 1);
         setenv("BRIMVALE_TEST_EXIT", "1", 1);
       }},
      {"silent.wav", "終了コード 3", [] { setenv("BRIMVALE_TEST_EXIT", "3", 1); }},
      {"nothing.wav", "出力ファイルができませんでした", [] { setenv("BRIMVALE_TEST_NO_OUTPUT", "1", 1); }},
      {"self.ogg", "出力先が元のファイルと同じです", [] {}},
      {"ok.mp3", "同じ出力先のファイルが先にあります", [] {}},
      {"broken.mp3", "MP3 ファイルとして開けません", [] {}},
  };
  // An ID3v2 tag and nothing after it: MP3 by its content, but no audio.
  WriteFile(Src("broken.mp3"), mediatest::Id3v23({{"TIT2", "x"}}));
  WriteFile(Src("ok.mp3"), "not read: its output is taken");
  for (const Case& c : cases) list().Append(Src(c.name));
  app.onPump = [&] {
    static std::string seen;
    const std::string now = ctl("lblNowCount").Text();
    if (now == seen) return;
    seen = now;
    for (const char* v : {"BRIMVALE_TEST_STDERR_FILE", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_NO_OUTPUT"}) unsetenv(v);
    const size_t i = static_cast<size_t>(std::atoi(now.c_str()));
    if (i < cases.size()) cases[i].before();  // for the entry after this one
  };
  cases[0].before();
  Start();

  std::string expected = "エンコードできなかったファイルが 6 個あります。リストに残しました。";
  std::vector<std::string> left;
  for (size_t i = 1; i < cases.size(); ++i) {
    if (i <= 5) expected += "\n" + Src(cases[i].name) + ": " + cases[i].reason;
    left.push_back(Src(cases[i].name));
  }
  expected += "\nほか 1 個";
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], expected);
  ASSERT_EQ(list().Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list().Item(i), left[static_cast<size_t>(i)]);
}

TEST_F(Mp3Run, TheFailureMessageNamesTheDecodersReason) {
  unsetenv("BRIMVALE_TEST_STDIN");
  WriteFile(Src("broken.mp3"), mediatest::Id3v23({{"TIT2", "x"}}));
  list().Append(Src("broken.mp3"));
  Start();
  EXPECT_TRUE(Starts().empty()) << "nothing is started for a source that cannot be decoded";
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_NE(app.messages[0].find(Src("broken.mp3") + ": MP3 ファイルとして開けません"), std::string::npos)
      << app.messages[0];
}

// The bar: the encoder's own "[ 32.5%]" figures with the console hidden, the
// file count with it shown; empty again once the run is over.
TEST_F(Mp3Run, TheBarFollowsTheEncodersProgressOrTheFileCount) {
  unsetenv("BRIMVALE_TEST_STDIN");
  const std::string capture = std::string(OGGENC_CAPTURES) + "/progress_c.txt";
  setenv("BRIMVALE_TEST_STDERR_FILE", capture.c_str(), 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "1500", 1);
  std::vector<int> seen;
  app.onPump = [&] {
    if (seen.empty() || seen.back() != bar().Position()) seen.push_back(bar().Position());
  };
  list().Append(Src("a.wav"));
  Start();
  // Only what the encoder printed shows (a busy machine may pump past a line
  // before the next replaces it); the last percentage stays until the end.
  EXPECT_EQ(seen.front(), 0);
  for (int v : seen) EXPECT_TRUE(v == 0 || v == 325 || v == 635 || v == 944) << v;
  EXPECT_NE(std::find(seen.begin(), seen.end(), 944), seen.end());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the bar moved back";
  EXPECT_EQ(bar().Position(), ui::ProgressBar::kNone);

  seen.clear();
  program.Options().SetHideConsole(false);
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  unsetenv("BRIMVALE_TEST_STDERR_FILE");
  for (const char* n : {"a.wav", "b.wav", "c.wav"}) list().Append(Src(n));
  Start();
  EXPECT_EQ(seen, (std::vector<int>{0, 333, 666}));
  EXPECT_EQ(bar().Position(), ui::ProgressBar::kNone);
}

TEST_F(Mp3Run, AnMp3WithoutPercentMovesTheBarByTheStreamWritten) {
  // The encoder reads slowly: the bar shows how much of the stream it has taken.
  const std::string made = mediatest::Lame(dir, "made", mediatest::Wav(44100, 2, 44100 * 20), "-b 64");
  ASSERT_FALSE(made.empty());
  unsetenv("BRIMVALE_TEST_STDIN");
  setenv("BRIMVALE_TEST_SLEEP_MS", "800", 1);
  std::vector<int> seen;
  app.onPump = [&] {
    if (seen.empty() || seen.back() != bar().Position()) seen.push_back(bar().Position());
  };
  list().Append(made);
  Start();
  // Nothing reads the pipe while the encoder sleeps: what fits into it is
  // written, a share above 0 and well below the whole.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_GT(seen[1], 0);
  EXPECT_LT(seen[1], 100);
}

}  // namespace
