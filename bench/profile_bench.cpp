// Figures of the settings file reader: the heap that reading a file and
// building its Profile takes, as a multiple of the file's size, for files that
// are all blank lines, comments, tiny keys or section headers; and the time to
// load a realistic list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "base/text.h"
#include "heap_count.h"
#include "platform/posix/settings_store.h"
#include "settings/profile.h"
#include "support/temp_dir.h"

namespace {

using TempDir = testsupport::TempDir;

constexpr size_t kFileSize = 50u << 20;

// A file of kFileSize bytes made of the given line over and over; "#" in the
// line stands for a running number.
std::string Repeat(const std::string& line) {
  std::string out;
  out.reserve(kFileSize + 64);
  for (uint64_t i = 0; out.size() < kFileSize; ++i) {
    const size_t hash = line.find('#');
    if (hash == std::string::npos)
      out += line;
    else
      out += line.substr(0, hash) + text::Decimal(static_cast<int64_t>(i)) + line.substr(hash + 1);
  }
  return out;
}

// Reading the file through the settings store and building its Profile, as
// loading the settings does: the peak and what the Profile keeps, per byte of file.
void ProfileMemory(benchmark::State& state, const std::string& prefix, const std::string& line) {
  const TempDir tmp("brimvale-bench");
  const std::string path = tmp.path + "/brimvale.ini";
  const std::string file = prefix + Repeat(line);
  std::ofstream(path, std::ios::binary) << file;
  posix::FileSettingsStore store(path);
  int64_t peak = 0, kept = 0;
  for (auto _ : state) {
    benchheap::Start();
    {
      std::string content;
      store.ReadContent(content);
      settings::Profile profile(content, 65535);
      std::string().swap(content);
      kept = benchheap::Now();
      benchmark::DoNotOptimize(profile.ReadString("List", "Count", ""));
    }
    benchheap::Stop();
    peak = benchheap::Peak();
  }
  state.counters["peak_x"] = static_cast<double>(peak) / static_cast<double>(file.size());
  state.counters["kept_x"] = static_cast<double>(kept) / static_cast<double>(file.size());
}
BENCHMARK_CAPTURE(ProfileMemory, BlankLines, "[List]\n", "\n")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProfileMemory, CommentLines, "[List]\n", ";\n")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProfileMemory, TinyKeys, "[List]\n", "#=\n")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProfileMemory, SectionHeaders, "", "[#]\n")->Iterations(1)->Unit(benchmark::kMillisecond);

// A list of realistic entries read back key by key, as loading the settings does.
void ProfileLoad(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string file = "[Setting]\nOggPath=/usr/bin/oggenc\n[Option]\nBitRate=1\nRawMode=0\nHideConsole=1\nShellExt=0\n";
  file += "[List]\nCount=" + text::Decimal(n) + "\n";
  for (int i = 0; i < n; ++i)
    file += text::Decimal(i) + "=/home/user/Music/Some Artist/Album Title (2019)/" + text::Decimal(i % 20 + 1) +
            " - Track Title Number " + text::Decimal(i) + ".wav\n";
  for (auto _ : state) {
    const settings::Profile profile(file, 65535);
    const int32_t count = profile.ReadInteger("List", "Count", 0);
    size_t bytes = 0;
    for (int32_t i = 0; i < count; ++i) bytes += profile.ReadString("List", text::Decimal(i), "").size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ProfileLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
