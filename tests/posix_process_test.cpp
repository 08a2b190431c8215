// The encoder process on POSIX: where a bare name is found, exit codes,
// termination, and where the encoder's output goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/file_system.h"
#include "platform/posix/paths.h"
#include "platform/posix/process.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;

// Runs the stand-in encoder to its end and returns its exit code.
int RunToEnd(posix::PosixProcess& p, bool hide) {
  port::EncoderCommand cmd{"", {TEST_ENCODER, "--output=/dev/null"}};
  if (!p.Start(cmd, hide)) return -1;
  // Polls every millisecond until ExitCode stops reporting kStillActive; there is no timeout, so
  // an encoder that never ends holds up the test.
  int code;
  while ((code = p.ExitCode()) == port::kStillActive) usleep(1000);
  return code;
}

TEST(PosixProcess, BareNamesAreFoundBesideTheProgramThenOnPath) {
  posix::PosixProcess p;
  const std::string dir = posix::DirName(TEST_ENCODER);
  p.programDir = dir;
  // With programDir set to the encoder's own directory, the bare name is found there before PATH
  // is looked at.
  EXPECT_EQ(p.Resolve("test_encoder"), std::string(TEST_ENCODER));
  p.programDir = "/nonexistent";
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
  EXPECT_EQ(p.Resolve("test_encoder"), std::string(TEST_ENCODER));
  setenv("PATH", "/nonexistent", 1);
  // With neither place holding it, Resolve gives an empty string and Start refuses both the bare
  // name and an empty one.
  EXPECT_EQ(p.Resolve("test_encoder"), "");
  EXPECT_FALSE(p.Start({"", {"test_encoder"}}, true));
  EXPECT_FALSE(p.Start({"", {""}}, true));
  setenv("PATH", oldPath.c_str(), 1);
  // A directory is no program.
  EXPECT_FALSE(p.Start({"", {"/tmp"}}, true));
}

TEST(PosixProcess, ExitCodesAndSignals) {
  posix::PosixProcess p;
  struct Case {
    const char* var;
    const char* value;
    int code;
  };
  const Case cases[] = {
      {"BRIMVALE_TEST_EXIT", "0", 0}, {"BRIMVALE_TEST_EXIT", "3", 3}, {"BRIMVALE_TEST_CRASH", "1", 128 + 6},  // SIGABRT
  };
  for (const Case& c : cases) {
    setenv(c.var, c.value, 1);
    EXPECT_EQ(RunToEnd(p, true), c.code) << c.var;
    // Each variable is cleared after its run so it cannot reach the next case.
    unsetenv(c.var);
  }
  // The last run has already been reaped, so Terminate has nothing to end.
  EXPECT_FALSE(p.Terminate()) << "nothing runs any more";
}

TEST(PosixProcess, TerminateEndsAHangingEncoderAndReapsIt) {
  posix::PosixProcess p;
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  ASSERT_TRUE(p.Start({"", {TEST_ENCODER}}, true));
  // The child gets its environment at Start, so the variable can be cleared while the encoder
  // sleeps.
  unsetenv("BRIMVALE_TEST_SLEEP_MS");
  EXPECT_EQ(p.ExitCode(), port::kStillActive);
  EXPECT_GE(p.WaitHandle(), 0);
  EXPECT_TRUE(p.Terminate());
  EXPECT_EQ(p.ExitCode(), 0);
  // The kernel's list of this process's children must be empty: the ended encoder was reaped, not
  // left a zombie.
  EXPECT_EQ(ReadFile("/proc/self/task/" + std::to_string(getpid()) + "/children"), "");
}

TEST(PosixProcess, HiddenConsoleDiscardsTheEncodersOutput) {
  char tmpl[] = "/tmp/brimvale-out-XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  const int saved = dup(1);
  setenv("BRIMVALE_TEST_FLOOD_KB", "64", 1);
  posix::PosixProcess p;
  // Standard output points at the file for both runs: the hidden run must add nothing, the shown
  // one exactly the 64 KiB flooded.
  dup2(fd, 1);
  const int hidden = RunToEnd(p, true);
  const size_t afterHidden = ReadFile(tmpl).size();
  const int shown = RunToEnd(p, false);
  // Standard output is put back before any EXPECT reports, so failures do not land in the file.
  dup2(saved, 1);
  close(saved);
  close(fd);
  unsetenv("BRIMVALE_TEST_FLOOD_KB");
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(afterHidden, 0u);
  EXPECT_EQ(ReadFile(tmpl).size(), 64u * 1024u);
  unlink(tmpl);
}

}  // namespace
