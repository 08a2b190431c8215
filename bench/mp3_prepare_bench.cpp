// What MP3 sources cost the window and the memory, in runs of one entry on
// the headless program with libmpg123 and the stand-in encoder: a 1-hour MP3
// (its first pass scans every frame) and an MP3 whose ID3v2 tag states 256 MiB
// (a title of 48 KiB, the largest frame kept, then junk; a sparse file).
//   WindowGap: the longest time the window does not answer input during the
//     run: the largest gap between two handled events that another thread
//     posts every 2 ms (from the click on Start to the run's end); a WAV
//     file, which no decoder opens, for reference.
//   StopWhileOpening: from a Stop posted 5 ms after Start, while the 1-hour
//     MP3 is scanned, until the run ended.
//   TagMemory: the heap peak of reading the tags of the 256 MiB-tag file, as
//     a multiple of its largest kept frame, and the program's peak resident
//     memory over a run of it, above what it held before.
//   RunPerFileWithDecoder: a run of 200 WAV entries with the decoder on, so
//     that every entry is looked at first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "heap_count.h"
#include "media/tags.h"
#include "media_fixtures.h"
#include "platform/posix/code_page.h"
#include "platform/posix/mp3_decoder.h"
#include "support/headless_program.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A line of /proc/self/status in MiB ("VmHWM:", "VmRSS:").
double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == key) {
      double kb = 0;
      status >> kb;
      return kb / 1024;
    }
  return -1;
}

// The load average over the last minute, as the kernel reports it.
double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// The peak resident memory starts again from what is resident now.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

struct Sources {
  Sources() {
    const std::string piece =
        mediatest::ReadFile(mediatest::Lame(dir, "piece", mediatest::Wav(44100, 2, 441000), "-b 128 -t"));
    wav = dir.path + "/ten-seconds.wav";
    mediatest::WriteFile(wav, mediatest::Wav(44100, 2, 441000));
    hour = dir.path + "/hour.mp3";
    {
      std::ofstream out(hour, std::ios::binary);
      for (int i = 0; i < 360; ++i) out << piece;
    }
    // ID3v2.3: TIT2 (48 KiB of Latin-1), TPE1, a PRIV frame of junk that
    // fills the tag's 256 MiB but for TALB at its end, then the audio.
    const uint32_t body = (1u << 28) - 1;
    const std::string before = mediatest::Id3v23({{"TIT2", std::string(48 * 1024, 't')}, {"TPE1", "Artist"}});
    const std::string after = mediatest::Id3v23({{"TALB", "After"}}).substr(10);
    largestKept = 48 * 1024 + 1;
    std::string header = before.substr(0, 6);
    for (int shift : {21, 14, 7, 0}) header += static_cast<char>((body >> shift) & 0x7F);
    const std::string frames = before.substr(10);
    const uint32_t junk = body - static_cast<uint32_t>(frames.size() + 10 + after.size());
    const off_t junkAt = static_cast<off_t>(10 + frames.size());
    hugeTag = dir.path + "/huge-tag.mp3";
    const int fd = open(hugeTag.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto put = [&](off_t at, const std::string& bytes) {
      if (pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) hugeTag.clear();
    };
    put(0, header + frames);
    put(junkAt, "PRIV" + Be32(junk) + std::string(2, '\0'));
    put(junkAt + 10 + junk, after);
    put(off_t{10} + body, piece);
    close(fd);
  }
  testsupport::TempDir dir{"/tmp/brimvale-bench-XXXXXX"};
  std::string hour, hugeTag, wav;
  size_t largestKept = 0;
};

Sources& Files() {
  static Sources s;
  return s;
}

const std::string& Source(int which) { return which == 0 ? Files().hour : which == 1 ? Files().hugeTag : Files().wav; }

// Posts an event every 2 ms from a thread of its own and notes when the window
// handles each. The events share the state, so those still queued when the
// ticker goes are harmless.
class Ticker {
 public:
  explicit Ticker(ui::App& app) : app_(app), state_(std::make_shared<State>()) {
    state_->last = Clock::now();
    thread_ = std::thread([this] {
      while (!stop_) {
        app_.Post([s = state_] { s->Handled(Clock::now()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~Ticker() {
    stop_ = true;
    thread_.join();
  }
  // The longest gap so far, the time since the last handled event included.
  double LongestGapMs() {
    std::lock_guard<std::mutex> lock(state_->m);
    return Ms(std::max(state_->longest, Clock::now() - state_->last));
  }

 private:
  struct State {
    std::mutex m;
    Clock::time_point last;
    Clock::duration longest{};
    void Handled(Clock::time_point now) {
      std::lock_guard<std::mutex> lock(m);
      longest = std::max(longest, now - last);
      last = now;
    }
  };
  ui::App& app_;
  std::shared_ptr<State> state_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The program with the MP3 decoder and the stand-in encoder, which ends at
// once without reading its input.
struct Mp3Program {
  Mp3Program() {
    unsetenv("BRIMVALE_TEST_LOG");
    unsetenv("BRIMVALE_TEST_STDIN");
    p.services.newDecoder = posix::NewMp3Decoder;
    p.services.tagOptions.cp932 = posix::Cp932ToUtf8;
    p.main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
    p.main.form().Get<ui::Control>("edtOutputDir").SetText(out.path);
  }
  const testsupport::TempDir out{"/tmp/brimvale-bench-out-XXXXXX"};
  testsupport::HeadlessProgram p;
};

void WindowGap(benchmark::State& state) {
  const std::string source = Source(static_cast<int>(state.range(0)));
  Mp3Program m;
  double longest = 0;
  state.counters["load_before"] = LoadAverage();
  for (auto _ : state) {
    m.p.List().Append(source);
    const Clock::time_point start = Clock::now();
    double gap;
    {
      Ticker ticker(m.p.app);
      m.p.main.btnStartEncodeClick();
      gap = ticker.LongestGapMs();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (m.p.List().Count() != 0) state.SkipWithError("the entry failed");
    longest = std::max(longest, gap);
  }
  state.counters["longest_gap_ms"] = longest;
  state.counters["load_after"] = LoadAverage();
}
BENCHMARK(WindowGap)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void StopWhileOpening(benchmark::State& state) {
  const std::string source = Source(static_cast<int>(state.range(0)));
  Mp3Program m;
  auto& form = static_cast<headless::HeadlessForm&>(m.p.main.form());
  for (auto _ : state) {
    m.p.List().Append(source);
    Clock::time_point posted{};
    std::thread stop([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      posted = Clock::now();
      m.p.app.Post([&] { form.Click("btnStopEncode"); });
    });
    m.p.main.btnStartEncodeClick();
    const Clock::time_point ended = Clock::now();
    stop.join();
    // The stop may come only after the run has ended on its own.
    m.p.app.ProcessMessages();
    state.SetIterationTime(std::chrono::duration<double>(ended - std::min(posted, ended)).count());
    m.p.List().Clear();
  }
}
BENCHMARK(StopWhileOpening)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The tags read as the run reads them: through the file system port, a piece at a time.
class PortReader : public media::ByteReader {
 public:
  PortReader(port::FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  std::string Read(uint64_t offset, size_t size) override {
    return fs_.ReadBytes(path_, static_cast<int64_t>(offset), size).value_or("");
  }

 private:
  port::FileSystem& fs_;
  std::string path_;
};

void TagMemory(benchmark::State& state) {
  const std::string& source = Files().hugeTag;
  Mp3Program m;
  int64_t tagPeak = 0;
  double runPeak = 0;
  for (auto _ : state) {
    benchheap::Start();
    {
      PortReader file(m.p.fs, source);
      const media::Tags tags = media::ReadTags(file, m.p.fs.ReadBytes(source, -128, 128).value_or(""));
      if (tags.album != "After" || tags.title.size() != Files().largestKept - 1)
        state.SkipWithError("the tags were not read");
    }
    benchheap::Stop();
    tagPeak = std::max(tagPeak, benchheap::Peak());

    m.p.List().Append(source);
    const double before = StatusMiB("VmRSS:");
    ResetPeakResident();
    m.p.main.btnStartEncodeClick();
    runPeak = std::max(runPeak, StatusMiB("VmHWM:") - before);
    if (m.p.List().Count() != 0) state.SkipWithError("the entry failed");
  }
  state.counters["tag_heap_peak_KiB"] = static_cast<double>(tagPeak) / 1024;
  state.counters["tag_heap_peak_x_largest_frame"] =
      static_cast<double>(tagPeak) / static_cast<double>(Files().largestKept);
  state.counters["run_peak_resident_MiB"] = runPeak;
}
BENCHMARK(TagMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kRunFiles = 200;

void RunPerFileWithDecoder(benchmark::State& state) {
  Mp3Program m;
  for (auto _ : state) {
    for (int i = 0; i < kRunFiles; ++i) m.p.List().Append(m.out.path + "/" + std::to_string(i) + ".wav");
    m.p.main.btnStartEncodeClick();
  }
  state.SetItemsProcessed(state.iterations() * kRunFiles);
}
BENCHMARK(RunPerFileWithDecoder)->Unit(benchmark::kMillisecond);

}  // namespace
