// A run with MP3 sources, reasons and progress, on the headless front end with
// the stand-in encoder: an MP3 goes through the decoder into the encoder's
// standard input, each failure keeps its reason, and the bar follows the
// encoder's progress.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "headless/headless.h"
#include "media_fixtures.h"
#include "platform/posix/code_page.h"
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

  // Where encoders have a console of their own (Windows), showing it leaves
  // the bar to the file count.
  seen.clear();
  services.traits.encoderConsole = true;
  program.Options().SetHideConsole(false);
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  unsetenv("BRIMVALE_TEST_STDERR_FILE");
  for (const char* n : {"a.wav", "b.wav", "c.wav"}) list().Append(Src(n));
  Start();
  EXPECT_EQ(seen, (std::vector<int>{0, 333, 666}));
  EXPECT_EQ(bar().Position(), ui::ProgressBar::kNone);

  // Where they have none (Linux), the switch is not offered and the output is always read.
  seen.clear();
  services.traits.encoderConsole = false;
  setenv("BRIMVALE_TEST_STDERR_FILE", capture.c_str(), 1);
  list().Append(Src("a.wav"));
  Start();
  EXPECT_NE(std::find(seen.begin(), seen.end(), 944), seen.end());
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

// --- sources that take long to open -----------------------------------------

// Writes pieces into a file at the given places, leaving holes between them.
void WriteSparse(const std::string& path, const std::vector<std::pair<off_t, std::string>>& pieces) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  for (const auto& [at, bytes] : pieces) ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
  close(fd);
}

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

TEST_F(Mp3Run, AnMp3WithATagOfHundredsOfMegabytesKeepsItsTagsAndItsLength) {
  // A tag stating 256 MiB, most of it one frame of junk (a hole in the file),
  // with text frames before and after the junk, and the audio after the tag.
  const uint32_t frames = 8000 * 2 + 77;
  const std::string made = mediatest::Lame(dir, "made", mediatest::Wav(8000, 1, frames), "-b 32");
  ASSERT_FALSE(made.empty());
  const uint32_t body = (1u << 28) - 1;
  const std::string before = mediatest::Id3v23({{"TIT2", "Huge"}, {"TPE1", "Artist"}}).substr(10);
  const std::string after = mediatest::Id3v23({{"TALB", "After the junk"}}).substr(10);
  const uint32_t junk = body - static_cast<uint32_t>(before.size() + 10 + after.size());
  std::string header = "ID3\x03";
  header += std::string(2, '\0');
  for (int shift : {21, 14, 7, 0}) header += static_cast<char>((body >> shift) & 0x7F);
  const off_t junkAt = static_cast<off_t>(10 + before.size());
  WriteSparse(Src("huge.mp3"), {{0, header + before},
                                {junkAt, "PRIV" + Be32(junk) + std::string(2, '\0')},
                                {junkAt + 10 + junk, after},
                                {off_t{10} + body, ReadFile(made)}});
  list().Append(Src("huge.mp3"));
  Start();

  const auto starts = Starts();
  ASSERT_EQ(starts.size(), 1u);
  const std::vector<std::string> tags = {"-t", "Huge", "-a", "Artist", "-l", "After the junk"};
  EXPECT_NE(std::search(starts[0].begin(), starts[0].end(), tags.begin(), tags.end()), starts[0].end());
  EXPECT_EQ(starts[0].back(), "stdin " + std::to_string(frames) + " " + std::to_string(frames));
  EXPECT_EQ(list().Count(), 0);
}

// How far the gated decoders below have come; shared with the test.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool letGo = false;     // the test let the Opens go on
  int waiting = 0;        // Opens blocked now
  int cancelled = 0;      // Opens ended by Cancel
  bool timedOut = false;  // an Open gave up waiting
  std::thread::id openedOn;

  void LetGo() {
    {
      std::lock_guard<std::mutex> lock(m);
      letGo = true;
    }
    cv.notify_all();
  }
  int Waiting() {
    std::lock_guard<std::mutex> lock(m);
    return waiting;
  }
};

// A decoder whose Open blocks until the test lets it go on or the run cancels
// it (at most ten seconds, so that a run that never answers cannot hang the
// test); open, it gives a second of 8 kHz mono silence.
class GatedDecoder : public media::Decoder {
 public:
  explicit GatedDecoder(Gate& gate) : gate_(gate) {}

 protected:
  bool OpenFile(const std::string&, media::PcmFormat& format) override {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(gate_.m);
    gate_.openedOn = std::this_thread::get_id();
    ++gate_.waiting;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (!gate_.letGo && !Cancelled() && !gate_.timedOut) {
      // Cancel wakes nothing: it is looked at every few milliseconds.
      gate_.cv.wait_for(lock, std::chrono::milliseconds(5));
      gate_.timedOut = Clock::now() > until;
    }
    --gate_.waiting;
    if (Cancelled()) {
      ++gate_.cancelled;
      return false;
    }
    format = {1, 8000, 8000};
    return true;
  }
  size_t Decode(char* buffer, size_t bytes) override {
    std::fill_n(buffer, bytes, '\0');
    return bytes;
  }

 private:
  Gate& gate_;
};

// Stop, or a close request, while the first entry's decoder is still opening.
class SlowOpen : public Mp3Run, public testing::WithParamInterface<bool> {};

TEST_P(SlowOpen, TheWindowAnswersAndTheRunStopsWhileAnMp3Opens) {
  const bool byClose = GetParam();
  Gate gate;
  services.newDecoder = [&] { return std::make_unique<GatedDecoder>(gate); };
  // MP3 by its ID3v2 tag alone.
  WriteFile(Src("slow.mp3"), mediatest::Id3v23({{"TIT2", "Slow"}}));
  list().Append(Src("slow.mp3"));
  list().Append(Src("next.wav"));
  std::thread input;
  bool answered = false, whileOpening = false;
  app.onPump = [&] {
    if (input.joinable()) return;
    // Look again at once until the decoder is blocked in its Open.
    if (gate.Waiting() == 0) return app.Post([] {});
    // Input from elsewhere, as the window system would post it.
    input = std::thread([&] {
      app.Post([&] {
        answered = true;
        whileOpening = gate.Waiting() == 1;
        if (byClose)
          main.form().Close();
        else
          static_cast<headless::HeadlessForm&>(main.form()).Click("btnStopEncode");
      });
    });
  };
  Start();
  if (input.joinable()) input.join();

  EXPECT_TRUE(answered);
  EXPECT_TRUE(whileOpening) << "the input waited for the decoder";
  EXPECT_FALSE(gate.timedOut);
  EXPECT_EQ(gate.cancelled, 1) << "the decoder's Open is cancelled, not waited for";
  EXPECT_NE(gate.openedOn, std::this_thread::get_id()) << "the decoder opened on the window's thread";
  EXPECT_TRUE(Starts().empty()) << "nothing starts after the stop";
  EXPECT_EQ(list().Count(), 2);
  EXPECT_TRUE(app.messages.empty());
  EXPECT_FALSE(static_cast<headless::HeadlessForm&>(main.form()).Closed());
  EXPECT_FALSE(ctl("pnlProgress").Visible());
}

INSTANTIATE_TEST_SUITE_P(StopOrClose, SlowOpen, testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "CloseRequest" : "StopButton"; });

TEST_F(Mp3Run, WithTwoEncodersTheOtherEntriesGoOnWhileAnMp3Opens) {
  Gate gate;
  services.newDecoder = [&] { return std::make_unique<GatedDecoder>(gate); };
  WriteFile(Src("slow.mp3"), mediatest::Id3v23({{"TIT2", "Slow"}}));
  for (const char* n : {"slow.mp3", "a.wav", "b.wav", "c.wav"}) list().Append(Src(n));
  program.Options().SetJobs(2);
  // The decoder goes on only once the other three entries are done.
  app.onPump = [&] {
    const auto records = testsupport::ReadEncoderLog(log);
    if (!gate.letGo && gate.Waiting() == 1 && records.size() == 3 &&
        std::all_of(records.begin(), records.end(), [](const auto& r) { return r.ended; }))
      gate.LetGo();
  };
  Start();

  EXPECT_FALSE(gate.timedOut) << "the other entries waited for the decoder";
  const auto starts = Starts();
  ASSERT_EQ(starts.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(starts[i][3], Src(std::string(1, char('a' + i)) + ".wav"));
  EXPECT_EQ(starts[3][starts[3].size() - 3], "-") << "the MP3 through the decoder, last";
  EXPECT_EQ(starts[3].back(), "stdin 8000 8000");
  EXPECT_EQ(list().Count(), 0);
  EXPECT_TRUE(app.messages.empty());
}

TEST_F(Mp3Run, ANamedPipeAmongTheSourcesIsNotWaitedFor) {
  // Opening a named pipe to read it waits for a writer, which may never
  // come: the first look at the source must not, or the run (and Stop) would
  // wait on its thread for good.
  const std::string fifo = Src("pipe.mp3");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  list().Append(fifo);
  list().Append(Src("next.wav"));
  // Should the run wait after all, a writer comes after five seconds.
  std::atomic<bool> over{false}, unblocked{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !over; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (over) return;
    unblocked = true;
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
  });
  Start();
  over = true;
  watchdog.join();

  EXPECT_FALSE(unblocked) << "the run waited for a writer to the pipe";
  // Not MP3 by content (nothing could be read): both go to the encoder as they are.
  const auto starts = Starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0][3], fifo);
}

}  // namespace
