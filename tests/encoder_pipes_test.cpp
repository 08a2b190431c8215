// The encoder's pipes on Linux: standard error always drained into the sink,
// standard input fed from a thread that a stop or the encoder's end finishes.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/process.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

class Collect : public port::OutputSink {
 public:
  void Write(std::string_view b) override {
    std::lock_guard<std::mutex> l(m);
    bytes.append(b);
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> l(m);
    return bytes;
  }
  std::mutex m;
  std::string bytes;
};

// Zeros without end, counting the reads.
class Endless : public port::InputStream {
 public:
  size_t Read(char* buffer, size_t size) override {
    ++reads;
    std::fill_n(buffer, size, '\0');
    return size;
  }
  std::atomic<int> reads{0};
};

// Waits (at most 20 s) for the encoder's end as the run does.
int WaitEnd(posix::PosixProcess& p) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int code;
  while ((code = p.ExitCode()) == port::kStillActive && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return code;
}

class EncoderPipes : public ::testing::Test {
 protected:
  EncoderPipes() {
    for (const char* v : {"BRIMVALE_TEST_LOG", "BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_STDERR_KB",
                          "BRIMVALE_TEST_STDIN", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_STDERR_FILE"})
      unsetenv(v);
  }
  port::EncoderCommand Command() { return {"", {TEST_ENCODER, "-", "--output=" + dir.path + "/o.ogg"}}; }
  testsupport::TempDir dir;
  posix::PosixProcess proc;
};

TEST_F(EncoderPipes, StandardErrorIsDrainedWholeAndTheEncoderNeverStalls) {
  // Far more than a pipe holds: an undrained pipe would stop the encoder for good.
  setenv("BRIMVALE_TEST_STDERR_KB", "2048", 1);
  Collect sink;
  port::StartOptions o;
  o.errors = &sink;
  ASSERT_TRUE(proc.Start(Command(), o));
  EXPECT_EQ(WaitEnd(proc), 0);
  EXPECT_EQ(sink.Bytes().size(), 2048u * 1024u);
}

TEST_F(EncoderPipes, WithTheConsoleShownNothingIsCaptured) {
  setenv("BRIMVALE_TEST_STDERR_KB", "1", 1);
  Collect sink;
  port::StartOptions o;
  o.hideConsole = false;
  o.errors = &sink;
  // The encoder writes where this program writes; keep the test's output clean.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(proc.Start(Command(), o));
  EXPECT_EQ(WaitEnd(proc), 0);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sink.Bytes(), "");
  EXPECT_EQ(shown.size(), 1024u);
}

TEST_F(EncoderPipes, AnEncoderThatEndsWithoutReadingEndsTheWriter) {
  // The writer meets a closed pipe (EPIPE, not a SIGPIPE that ends this program).
  Endless input;
  port::StartOptions o;
  o.input = &input;
  ASSERT_TRUE(proc.Start(Command(), o));
  EXPECT_EQ(WaitEnd(proc), 0);
  const int reads = input.reads;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(input.reads, reads) << "the input is read after the end was reported";
}

TEST_F(EncoderPipes, AStopEndsTheWriterBlockedOnAFullPipe) {
  // The encoder sleeps without reading: the writer fills the pipe and waits on it.
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  Endless input;
  port::StartOptions o;
  o.input = &input;
  ASSERT_TRUE(proc.Start(Command(), o));
  // The pipe is full once the writer's reads stop: the same count over 50 ms (20 s at most).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int seen = -1; seen != input.reads && std::chrono::steady_clock::now() < until;) {
    seen = input.reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(input.reads, 2) << "the writer fed the pipe";
  ASSERT_TRUE(proc.RequestStop());
  EXPECT_EQ(WaitEnd(proc), 0);
  const int reads = input.reads;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(input.reads, reads);
}

TEST_F(EncoderPipes, TheWholeStreamArrivesAndEndsTheInput) {
  // A WAV header of 1000 stereo frames and exactly those frames.
  class Stream : public port::InputStream {
   public:
    size_t Read(char* b, size_t size) override {
      const size_t n = std::min(size, data.size() - at);
      std::copy_n(data.data() + at, n, b);
      at += n;
      return n;
    }
    std::string data;
    size_t at = 0;
  } stream;
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 0xC4, 0x0F, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
                                    ' ', 16,  0,   0,   0,    1,    0,   2,   0,   0x44, 0xAC, 0,    0,   0x10, 0xB1,
                                    2,   0,   4,   0,   16,   0,    'd', 'a', 't', 'a',  0xA0, 0x0F, 0,   0};
  stream.data.assign(reinterpret_cast<const char*>(header), 44);
  stream.data.append(4000, '\1');
  const std::string log = dir.path + "/log";
  setenv("BRIMVALE_TEST_LOG", log.c_str(), 1);
  setenv("BRIMVALE_TEST_STDIN", "1", 1);
  port::StartOptions o;
  o.input = &stream;
  ASSERT_TRUE(proc.Start(Command(), o));
  EXPECT_EQ(WaitEnd(proc), 0);
  const std::string text = testsupport::ReadFile(log);
  EXPECT_NE(text.find("stdin 1000 1000\n"), std::string::npos) << text;
}

}  // namespace
