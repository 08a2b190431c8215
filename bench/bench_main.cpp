// Figures of the core on the headless front end: settings save and load, the
// cost of a run per file against a bare start-and-wait loop, and list intake.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/posix/process.h"
#include "platform/posix/settings_store.h"
#include "support/headless_program.h"
#include "support/temp_dir.h"

namespace {

// The headless program over a settings file at the given path.
struct Rig {
  explicit Rig(const std::string& iniPath) : store(iniPath) { options.SetBitRateIndex(1); }
  ui::ListBox& list() { return program.List(); }
  posix::FileSettingsStore store;
  testsupport::HeadlessProgram program{&store};
  headless::HeadlessApp& app = program.app;
  app::TOggEncodeF& main = program.main;
  app::TEncodeOptionF& options = program.options;
};

using TempDir = testsupport::TempDir;

void SaveAndLoad(benchmark::State& state) {
  const TempDir tmp("brimvale-bench");
  const std::string& dir = tmp;
  Rig rig(dir + "/brimvale.ini");
  for (int i = 0; i < state.range(0); ++i)
    rig.list().Append("/home/user/music/album/track " + std::to_string(i) + ".wav");
  for (auto _ : state) {
    rig.main.SaveSettings();
    rig.main.LoadSettings();
  }
  if (rig.list().Count() != state.range(0)) state.SkipWithError("list changed");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SaveAndLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Load(benchmark::State& state) {
  const TempDir tmp("brimvale-bench");
  const std::string& dir = tmp;
  Rig rig(dir + "/brimvale.ini");
  for (int i = 0; i < state.range(0); ++i)
    rig.list().Append("/home/user/music/album/track " + std::to_string(i) + ".wav");
  rig.main.SaveSettings();
  for (auto _ : state) rig.main.LoadSettings();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Load)->Arg(100000)->Unit(benchmark::kMillisecond);

void DropAppend(benchmark::State& state) {
  const TempDir tmp("brimvale-bench");
  const std::string& dir = tmp;
  std::vector<std::string> names;
  for (int i = 0; i < state.range(0); ++i) names.push_back("/home/user/music/" + std::to_string(i) + ".wav");
  for (auto _ : state) {
    Rig rig(dir + "/brimvale.ini");
    static_cast<headless::HeadlessForm&>(rig.main.form()).Drop(names);
    benchmark::DoNotOptimize(rig.list().Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DropAppend)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr int kRunFiles = 200;

// A whole run over kRunFiles entries with an encoder that does nothing.
void RunPerFile(benchmark::State& state) {
  const TempDir tmp("brimvale-bench");
  const std::string& dir = tmp;
  Rig rig(dir + "/brimvale.ini");
  rig.main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
  unsetenv("BRIMVALE_TEST_LOG");
  for (auto _ : state) {
    for (int i = 0; i < kRunFiles; ++i) rig.list().Append(dir + "/" + std::to_string(i) + ".wav");
    rig.main.btnStartEncodeClick();
  }
  state.SetItemsProcessed(state.iterations() * kRunFiles);
}
BENCHMARK(RunPerFile)->Unit(benchmark::kMillisecond);

// The reference: start and wait for the same encoder as often, with nothing around it.
void BareStartAndWait(benchmark::State& state) {
  const TempDir tmp("brimvale-bench");
  const std::string& dir = tmp;
  posix::PosixProcess proc;
  for (auto _ : state) {
    for (int i = 0; i < kRunFiles; ++i) {
      const std::string out = dir + "/" + std::to_string(i) + ".ogg";
      proc.Start({"", {TEST_ENCODER, "-b", "128", dir + "/" + std::to_string(i) + ".wav", "--output=" + out}}, true);
      pollfd p{static_cast<int>(proc.WaitHandle()), POLLIN, 0};
      poll(&p, 1, 1000);
      proc.ExitCode();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRunFiles);
}
BENCHMARK(BareStartAndWait)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// From the Stop command to the stopped encoder being gone, as the run does it:
// ask it to end, then wait on the process for at most the grace left and read
// the exit code until it reports the end.
void StopLatency(benchmark::State& state) {
  posix::PosixProcess proc;
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  for (auto _ : state) {
    state.PauseTiming();
    proc.Start({"", {TEST_ENCODER}}, true);
    usleep(2000);  // let it start sleeping
    state.ResumeTiming();
    proc.RequestStop();
    while (proc.ExitCode() == port::kStillActive) {
      const int grace = proc.StopGraceLeftMs();
      pollfd p{static_cast<int>(proc.WaitHandle()), POLLIN, 0};
      poll(&p, 1, grace < 0 ? 1000 : std::clamp(grace, 1, 1000));
    }
  }
  unsetenv("BRIMVALE_TEST_SLEEP_MS");
}
BENCHMARK(StopLatency)->Unit(benchmark::kMillisecond)->Iterations(50);

// From a Stop click during a run until the window handles its next event,
// with an encoder that ignores SIGTERM (its forcible end comes only after the
// grace period, which the window must not wait for).
void StopToNextEvent(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const TempDir tmp("brimvale-bench");
  const std::string& dir = tmp;
  const std::string pids = dir + "/pids";
  Rig rig(dir + "/brimvale.ini");
  auto& form = static_cast<headless::HeadlessForm&>(rig.main.form());
  form.Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
  unsetenv("BRIMVALE_TEST_LOG");
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  setenv("BRIMVALE_TEST_IGNORE_TERM", "1", 1);
  setenv("BRIMVALE_TEST_PID_FILE", pids.c_str(), 1);
  for (auto _ : state) {
    unlink(pids.c_str());
    rig.list().Append(dir + "/a.wav");
    Clock::time_point clicked{}, handled{};
    rig.app.onPump = [&] {
      if (clicked != Clock::time_point{}) return;
      // Poll again at once until the encoder runs and ignores SIGTERM.
      if (access(pids.c_str(), F_OK) != 0) return rig.app.Post([] {});
      clicked = Clock::now();
      form.Click("btnStopEncode");
      rig.app.Post([&] {
        if (handled == Clock::time_point{}) handled = Clock::now();
      });
    };
    rig.main.btnStartEncodeClick();
    if (handled == Clock::time_point{}) state.SkipWithError("the event after Stop was not handled during the run");
    state.SetIterationTime(std::chrono::duration<double>(handled - clicked).count());
    rig.list().Clear();
  }
  rig.app.onPump = nullptr;
  for (const char* v : {"BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_IGNORE_TERM", "BRIMVALE_TEST_PID_FILE"}) unsetenv(v);
}
BENCHMARK(StopToNextEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
