#include "platform/posix/settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/posix/file_system.h"
#include "platform/posix/files.h"
#include "platform/posix/paths.h"

namespace posix {
namespace {

// Closes a descriptor at the end of its scope.
struct Fd {
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

}  // namespace

port::SettingsStore::ReadResult FileSettingsStore::ReadContent(std::string& content) {
  content.clear();
  // O_NONBLOCK: a FIFO in the file's place must not wait for a writer.
  const Fd f(open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat st;
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Unreadable;
  // Read at the size it has, so that the content takes no more than its bytes.
  content.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      content.clear();
      return ReadResult::Unreadable;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  return ReadResult::Ok;
}

bool FileSettingsStore::Write(const std::string& content) { return ReplaceFileContent(path_, content); }

std::string SettingsPath(const std::string& executablePath) {
  const std::string beside = DirName(executablePath) + "/brimvale.ini";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::string(h) + "/.config";
  else
    base = DirName(executablePath);
  const std::string dir = base + "/brimvale";
  PosixFileSystem().ForceDirectories(dir);
  return dir + "/brimvale.ini";
}

}  // namespace posix
