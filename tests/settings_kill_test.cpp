// Saves killed at random moments: a child saves over and over, alternating
// two complete contents, and is killed with SIGKILL at a random time. After
// every kill the settings file holds one of the two whole; the next save
// leaves no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "platform/posix/settings_store.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

int64_t NowUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

TEST(SettingsKill, TwoHundredKilledSavesLeaveAWholeFileAndNoTemporaryFile) {
  const testsupport::TempDir dir;
  const std::string ini = dir.path + "/brimvale.ini";
  // Two contents of different sizes, so that a mix of them or a cut one shows.
  std::string a = "[List]\nCount=6000\n", b = "[List]\nCount=4000\n";
  for (int i = 0; i < 6000; ++i) a += std::to_string(i) + "=/music/a/" + std::to_string(i) + ".wav\n";
  for (int i = 0; i < 4000; ++i) b += std::to_string(i) + "=/music/bb/" + std::to_string(i) + ".wav\n";
  ASSERT_TRUE(posix::FileSettingsStore(ini).Write(a));

  // How long one save takes here, so that the kills fall across whole saves.
  const int64_t start = NowUs();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(posix::FileSettingsStore(ini).Write(i % 2 ? a : b));
  const int64_t saveUs = std::max<int64_t>((NowUs() - start) / 10, 50);

  std::mt19937 rng(20240611);
  int leftovers = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      posix::FileSettingsStore store(ini);
      for (int k = 0;; ++k) store.Write(k % 2 ? a : b);
    }
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, 3 * saveUs)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string now;
    ASSERT_EQ(posix::FileSettingsStore(ini).ReadContent(now), port::SettingsStore::ReadResult::Ok);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    leftovers += static_cast<int>(testsupport::FolderNames(dir.path).size()) - 1;
  }
  std::printf("%d of 200 kills found a temporary file beside the settings file\n", leftovers);
  ASSERT_TRUE(posix::FileSettingsStore(ini).Write(b));
  EXPECT_EQ(testsupport::FolderNames(dir.path), std::set<std::string>{"brimvale.ini"});
}

}  // namespace
