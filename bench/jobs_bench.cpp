// Runs of eight entries with one encoder and with two at once: with a stand-in
// encoder that sleeps 200 ms (so the figure measures the scheduling, not the
// processor), and with Debian's oggenc on 30-second WAVs (which does depend on
// how many cores the machine gives the run; the cores and the load are
// reported beside the figure).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "media_fixtures.h"
#include "support/headless_program.h"
#include "support/temp_dir.h"

namespace {

constexpr int kEntries = 8;

// The load average over the last minute, as the kernel reports it.
double LoadAverage() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// Eight entries, encoded into a folder of their own by the given encoder with
// the given number of encoders at once, once per iteration.
void RunEight(benchmark::State& state, const std::string& encoder, const std::vector<std::string>& sources) {
  const testsupport::TempDir out("/tmp/brimvale-bench-out-XXXXXX");
  testsupport::HeadlessProgram p;
  p.options.SetBitRateIndex(0);
  p.options.SetJobs(static_cast<int>(state.range(0)));
  p.main.form().Get<ui::Control>("edtOggPath").SetText(encoder);
  p.main.form().Get<ui::Control>("edtOutputDir").SetText(out.path);
  const double loadBefore = LoadAverage();
  for (auto _ : state) {
    for (const std::string& s : sources) p.List().Append(s);
    p.main.btnStartEncodeClick();
    if (p.List().Count() != 0 || !p.app.messages.empty()) state.SkipWithError("the run failed");
  }
  state.counters["jobs"] = static_cast<double>(state.range(0));
  state.counters["cores"] = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}

void SleepingEncoder(benchmark::State& state) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "200", 1);
  unsetenv("BRIMVALE_TEST_LOG");
  std::vector<std::string> sources;
  for (int i = 0; i < kEntries; ++i) sources.push_back("/tmp/brimvale-bench-source-" + std::to_string(i) + ".wav");
  RunEight(state, TEST_ENCODER, sources);
  unsetenv("BRIMVALE_TEST_SLEEP_MS");
}
BENCHMARK(SleepingEncoder)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Eight WAVs of 30 seconds of stereo 44.1 kHz noise-like audio.
struct Wavs {
  Wavs() {
    const std::string bytes = mediatest::Wav(44100, 2, 44100 * 30);
    for (int i = 0; i < kEntries; ++i) {
      paths.push_back(dir.path + "/track" + std::to_string(i) + ".wav");
      mediatest::WriteFile(paths.back(), bytes);
    }
  }
  testsupport::TempDir dir{"/tmp/brimvale-bench-XXXXXX"};
  std::vector<std::string> paths;
};

void Oggenc(benchmark::State& state) {
  static Wavs wavs;
  RunEight(state, "oggenc", wavs.paths);
}
BENCHMARK(Oggenc)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
