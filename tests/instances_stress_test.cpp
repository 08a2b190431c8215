// The Linux program itself, started many times in a quick loop: one window
// takes every file, exactly one program stays, and its save holds them all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "settings/profile.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

constexpr int kTrials = 10;
constexpr int kLaterStarts = 50;

// Starts the program in folder with one relative file name; its output goes nowhere.
pid_t Start(const std::string& folder, const std::string& name) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(folder.c_str()) == 0) execl(BRIMVALE_EXE, "brimvale", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits up to the time given for the process; its exit status, or -1 if it still runs.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

using testsupport::ReadFile;

TEST(ManyStarts, EveryFileOfFiftyQuickStartsReachesTheOneWindowAndItsSave) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int namesArrived = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial + 1));
    testsupport::TempDir dir;
    // A settings file of its own: the instance is per user and settings file,
    // so nothing else running on this machine takes part.
    setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    chmod(dir.path.c_str(), 0700);
    const std::string ini = dir.path + "/config/brimvale/brimvale.ini";

    std::vector<pid_t> pids = {Start(dir.path, "first.wav")};
    std::set<std::string> expected = {dir.path + "/first.wav"};
    // At once, without waiting for the first window: some starts find it
    // still being created.
    for (int i = 0; i < kLaterStarts; ++i) {
      const std::string name = "track " + std::to_string(i) + ".wav";
      pids.push_back(Start(dir.path, name));
      expected.insert(dir.path + "/" + name);
    }

    // Every start but one hands its file over and ends, successfully.
    std::vector<pid_t> running = pids;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running.size() > 1 && std::chrono::steady_clock::now() < deadline) {
      std::vector<pid_t> left;
      for (pid_t pid : running) {
        const int status = WaitFor(pid, std::chrono::milliseconds(0));
        if (status == -1)
          left.push_back(pid);
        else
          EXPECT_EQ(status, 0);
      }
      running.swap(left);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The one left is the window, and it stays.
    std::vector<pid_t> stillRunning;
    for (pid_t pid : running)
      if (WaitFor(pid, std::chrono::milliseconds(300)) == -1) stillRunning.push_back(pid);
    ASSERT_EQ(stillRunning.size(), 1u) << "programs left running";
    EXPECT_FALSE(access(ini.c_str(), F_OK) == 0) << "a start that handed its file over saved the settings";

    // The session ends: the window saves and closes.
    kill(stillRunning[0], SIGTERM);
    ASSERT_EQ(WaitFor(stillRunning[0], std::chrono::seconds(30)), 0);
    settings::Profile saved(ReadFile(ini));
    const int count = saved.ReadInteger("List", "Count", -1);
    std::set<std::string> listed;
    for (int i = 0; i < count; ++i) listed.insert(saved.ReadString("List", std::to_string(i), ""));
    EXPECT_EQ(count, kLaterStarts + 1);
    EXPECT_EQ(listed, expected);
    if (listed == expected && count == kLaterStarts + 1) namesArrived += count;
  }
  std::printf("%d trials of %d starts: %d of %d names arrived\n", kTrials, kLaterStarts + 1, namesArrived,
              kTrials * (kLaterStarts + 1));
}

}  // namespace
