// The settings file on Linux: what a read tells apart, and what a save keeps
// of the file it replaces and of the folder around it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/posix/files.h"
#include "platform/posix/settings_store.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using posix::FileSettingsStore;
using Read = port::SettingsStore::ReadResult;
using testsupport::TempDir;

using testsupport::ReadFile;
using testsupport::WriteFile;

struct stat Lstat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// A pid that named a process a moment ago and names none now.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(FileSettingsStore, ReadTellsMissingFromUnreadable) {
  const TempDir dir;
  WriteFile(dir.path + "/file", "x");
  mkdir((dir.path + "/folder").c_str(), 0755);
  mkfifo((dir.path + "/fifo").c_str(), 0644);
  struct Case {
    std::string path;
    Read expected;
  };
  const Case cases[] = {
      {dir.path + "/none.ini", Read::Missing},
      {dir.path + "/file", Read::Ok},
      {dir.path + "/folder", Read::Unreadable},
      {dir.path + "/file/below.ini", Read::Unreadable},  // a path through a regular file
      {dir.path + "/fifo", Read::Unreadable},            // and no wait for a writer
      {"/proc/self/mem", Read::Unreadable},              // an I/O error at the first read
  };
  for (const Case& c : cases) {
    std::string content = "left over";
    EXPECT_EQ(FileSettingsStore(c.path).ReadContent(content), c.expected) << c.path;
    EXPECT_EQ(content, c.expected == Read::Ok ? "x" : "") << c.path;
  }
}

// A link planted at the predictable temporary name "brimvale.ini.tmp<pid>".
TEST(FileSettingsStore, APlantedLinkAtThePredictableTemporaryNameIsNotWrittenThrough) {
  const TempDir dir;
  const std::string ini = dir.path + "/brimvale.ini";
  WriteFile(dir.path + "/victim", "precious");
  ASSERT_EQ(symlink((dir.path + "/victim").c_str(), (ini + ".tmp" + std::to_string(getpid())).c_str()), 0);
  ASSERT_TRUE(FileSettingsStore(ini).Write("[List]\nCount=0\n"));
  EXPECT_EQ(ReadFile(dir.path + "/victim"), "precious");
  EXPECT_EQ(ReadFile(ini), "[List]\nCount=0\n");
}

// The file-manager entry's files (mimeapps.list, the desktop entries, the
// note of what was added) go through the same writer: a link planted at a
// predictable temporary name is not written through, a new file gets the
// mode asked for, and a forced mode holds for a file that exists.
TEST(FileSettingsStore, TheDesktopFilesAreReplacedByTheSameWriter) {
  const TempDir dir;
  const std::string list = dir.path + "/mimeapps.list";
  WriteFile(dir.path + "/victim", "precious");
  ASSERT_EQ(symlink((dir.path + "/victim").c_str(), (list + ".brimvale-" + std::to_string(getpid())).c_str()), 0);
  ASSERT_TRUE(posix::ReplaceFileContent(list, "[Default Applications]\n", {0644}));
  EXPECT_EQ(ReadFile(dir.path + "/victim"), "precious");
  EXPECT_EQ(ReadFile(list), "[Default Applications]\n");
  EXPECT_EQ(Lstat(list).st_mode & 07777, 0644u);
  ASSERT_EQ(chmod(list.c_str(), 0600), 0);
  ASSERT_TRUE(posix::ReplaceFileContent(list, "kept mode\n", {0644}));
  EXPECT_EQ(Lstat(list).st_mode & 07777, 0600u);
  ASSERT_TRUE(posix::ReplaceFileContent(list, "forced mode\n", {0755, true}));
  EXPECT_EQ(Lstat(list).st_mode & 07777, 0755u);
  EXPECT_EQ(ReadFile(list), "forced mode\n");
}

// The link stays a link, and the new content reaches its final target, which
// here lies on another file system than the link: a temporary file beside the
// link could not be renamed over it.
TEST(FileSettingsStore, ASymbolicLinkIsWrittenThrough) {
  const TempDir dir;
  const TempDir elsewhere("brimvale", "/dev/shm");
  const std::string target = elsewhere.path + "/real.ini";
  WriteFile(target, "old");
  chmod(target.c_str(), 0640);
  ASSERT_EQ(symlink(target.c_str(), (dir.path + "/middle").c_str()), 0);
  ASSERT_EQ(symlink("middle", (dir.path + "/brimvale.ini").c_str()), 0);  // relative, and a chain of two
  FileSettingsStore store(dir.path + "/brimvale.ini");
  ASSERT_TRUE(store.Write("new"));
  EXPECT_TRUE(S_ISLNK(Lstat(dir.path + "/brimvale.ini").st_mode));
  EXPECT_TRUE(S_ISLNK(Lstat(dir.path + "/middle").st_mode));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Lstat(target).st_mode & 07777, 0640u);
  EXPECT_EQ(testsupport::FolderNames(dir.path), (std::set<std::string>{"brimvale.ini", "middle"}));
  EXPECT_EQ(testsupport::FolderNames(elsewhere.path), (std::set<std::string>{"real.ini"}));
  // A link whose target does not exist yet gets it made.
  ASSERT_EQ(unlink(target.c_str()), 0);
  ASSERT_TRUE(store.Write("again"));
  EXPECT_TRUE(S_ISLNK(Lstat(dir.path + "/brimvale.ini").st_mode));
  EXPECT_EQ(ReadFile(target), "again");
}

TEST(FileSettingsStore, TheFileKeepsItsModeAndOwner) {
  const TempDir dir;
  const std::string ini = dir.path + "/brimvale.ini";
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    WriteFile(ini, "old");
    ASSERT_EQ(chmod(ini.c_str(), mode), 0);
    ASSERT_TRUE(FileSettingsStore(ini).Write("new"));
    EXPECT_EQ(Lstat(ini).st_mode & 07777, mode) << std::oct << mode;
  }
  if (geteuid() == 0) {
    ASSERT_EQ(chown(ini.c_str(), 1234, 5678), 0);
    ASSERT_TRUE(FileSettingsStore(ini).Write("newer"));
    EXPECT_EQ(Lstat(ini).st_uid, 1234u);
    EXPECT_EQ(Lstat(ini).st_gid, 5678u);
  }
  // A new file gets what the umask leaves of rw for everyone.
  for (const mode_t mask : {022, 077, 002}) {
    unlink(ini.c_str());
    const mode_t old = umask(mask);
    const bool written = FileSettingsStore(ini).Write("fresh");
    umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(Lstat(ini).st_mode & 07777, 0666 & ~mask) << std::oct << mask;
  }
}

// Temporary files of saves that were killed go at the next save; one that
// another running copy is writing stays, and so does everything else.
TEST(FileSettingsStore, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
  const TempDir dir;
  const std::string ini = dir.path + "/brimvale.ini";
  const std::string dead = std::to_string(DeadPid()), alive = std::to_string(getppid());
  const std::set<std::string> stale = {
      "brimvale.ini.tmp" + dead,  // the predictable name
      "brimvale.ini.tmp" + dead + "-0123456789abcdef",
  };
  const std::set<std::string> kept = {
      "brimvale.ini.tmp" + alive + "-0123456789abcdef",  // a copy that is saving now
      "brimvale.ini.tmpx",
      "brimvale.ini.tmp",
      "other.ini.tmp" + dead,
      "brimvale.ini.bak",
  };
  for (const std::string& n : stale) WriteFile(dir.path + "/" + n, std::string(1000, 'x'));
  for (const std::string& n : kept) WriteFile(dir.path + "/" + n, "keep");
  // A stale name that is a link to a folder: the link goes, not what it points at.
  mkdir((dir.path + "/folder").c_str(), 0755);
  const std::string linkName = "brimvale.ini.tmp" + dead + "-fedcba9876543210";
  ASSERT_EQ(symlink((dir.path + "/folder").c_str(), (dir.path + "/" + linkName).c_str()), 0);

  ASSERT_TRUE(FileSettingsStore(ini).Write("[List]\nCount=0\n"));
  std::set<std::string> expected = kept;
  expected.insert({"brimvale.ini", "folder"});
  EXPECT_EQ(testsupport::FolderNames(dir.path), expected);
  for (const std::string& n : kept) EXPECT_EQ(ReadFile(dir.path + "/" + n), "keep") << n;
}

// A write refused midway (here the file-size limit stands in for a full
// disk) leaves the old file whole and no temporary file.
TEST(FileSettingsStore, ARefusedWriteLeavesTheOldFile) {
  const TempDir dir;
  const std::string ini = dir.path + "/brimvale.ini";
  WriteFile(ini, "old");
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(FileSettingsStore(ini).Write(std::string(100000, 'n')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
  EXPECT_EQ(ReadFile(ini), "old");
  EXPECT_EQ(testsupport::FolderNames(dir.path), (std::set<std::string>{"brimvale.ini"}));
  // A folder that runs through a regular file refuses at once.
  EXPECT_FALSE(FileSettingsStore(ini + "/below.ini").Write("new"));
  EXPECT_EQ(ReadFile(ini), "old");
}

TEST(FileSettingsStore, ReplacesWholeAndRefusesWithoutHarm) {
  const testsupport::TempDir tmp("brimvale-ini");
  const std::string dir = tmp.path;
  posix::FileSettingsStore store(dir + "/brimvale.ini");
  EXPECT_FALSE(store.Read().has_value());
  ASSERT_TRUE(store.Write("[List]\nCount=0\n"));
  ASSERT_TRUE(store.Write("[List]\nCount=1\n0=a\n"));
  EXPECT_EQ(store.Read().value_or(""), "[List]\nCount=1\n0=a\n");
  // A path that runs through a regular file cannot be written.
  posix::FileSettingsStore blocked(dir + "/brimvale.ini/x.ini");
  EXPECT_FALSE(blocked.Write("x"));
  EXPECT_EQ(store.Read().value_or(""), "[List]\nCount=1\n0=a\n");
}

// A writer killed at any moment of a save leaves the old file or the new one.
TEST(FileSettingsStore, AKilledSaveLeavesTheOldOrTheNewFile) {
  const testsupport::TempDir tmp("brimvale-kill");
  const std::string dir = tmp.path;
  const std::string path = dir + "/brimvale.ini";
  std::string a = "[List]\nCount=20000\n", b = "[List]\nCount=20000\n";
  for (int i = 0; i < 20000; ++i) {
    a += std::to_string(i) + "=/music/a/" + std::to_string(i) + ".wav\n";
    b += std::to_string(i) + "=/music/b/" + std::to_string(i) + ".wav\n";
  }
  ASSERT_TRUE(posix::FileSettingsStore(path).Write(a));
  unsigned seed = 12345;
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      posix::FileSettingsStore store(path);
      for (int k = 0;; ++k) store.Write(k % 2 ? a : b);
    }
    usleep(200 + rand_r(&seed) % 5000);
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    const std::string now = posix::FileSettingsStore(path).Read().value_or("");
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
