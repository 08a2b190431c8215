#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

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

std::string BaseName(const std::string& path) {
  const size_t i = path.rfind('/');
  return i == std::string::npos ? path : path.substr(i + 1);
}

// The file a path names after every symbolic link along its last part is
// followed; the path itself when it is no link (or there is none).
std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return path;
    std::string target(buf.data(), static_cast<size_t>(n));
    if (target.empty()) return path;
    path = target[0] == '/' ? target : DirName(path) + "/" + target;
  }
  return path;
}

// The mode a new file gets from open(..., 0666) under the process's umask.
mode_t DefaultMode() {
  const std::string status = ReadWholeFile("/proc/self/status").value_or("");
  const size_t at = status.find("\nUmask:");
  if (at != std::string::npos) return 0666 & ~static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
  // Without /proc the umask can only be read by setting it.
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// A name part that nobody can guess beforehand.
std::string RandomPart() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without getrandom the time and the address of a local still vary.
    const uint64_t t = static_cast<uint64_t>(clock()) ^ reinterpret_cast<uintptr_t>(&bytes);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(t >> (8 * i));
  }
  char hex[2 * sizeof bytes + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  return hex;
}

// Removes the temporary files that saves of this file left when they were
// killed: "<name>.tmp<pid>" with or without "-<random>", whose pid names no
// live process and which no save holds locked. A save in progress is alive
// and holds its file locked, so it keeps it.
void RemoveAbandoned(const std::string& folder, const std::string& name) {
  const std::string prefix = name + ".tmp";
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> abandoned;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    size_t i = prefix.size(), digits = 0;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i, ++digits;
    if (digits == 0 || digits > 9) continue;
    if (i < entry.size()) {
      if (entry[i] != '-' || i + 1 == entry.size()) continue;
      bool hex = true;
      for (size_t j = i + 1; j < entry.size(); ++j) hex = hex && std::isxdigit(static_cast<unsigned char>(entry[j]));
      if (!hex) continue;
    }
    const pid_t pid = static_cast<pid_t>(std::strtol(entry.c_str() + prefix.size(), nullptr, 10));
    if (pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH)) continue;
    abandoned.push_back(entry);
  }
  closedir(d);
  for (const std::string& entry : abandoned) {
    const std::string path = folder + "/" + entry;
    // O_NOFOLLOW: a link in that place is removed, never opened.
    const Fd f(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (f.fd >= 0 && flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
    unlink(path.c_str());
  }
}

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, bool* unreadable) {
  if (unreadable) *unreadable = false;
  // O_NONBLOCK: a FIFO in the file's place must not wait for a writer.
  const Fd f(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  const bool missing = f.fd < 0 && errno == ENOENT;
  if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (unreadable) *unreadable = !missing;
    return std::nullopt;
  }
  // Read at the size it has, so that the content takes no more than its bytes.
  std::string content;
  content.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (unreadable) *unreadable = true;
      return std::nullopt;
    }
    if (n == 0) return content;
    content.append(buf, static_cast<size_t>(n));
  }
}

bool ReplaceFileContent(const std::string& path, const std::string& content, const FileMode& mode) {
  // A link is written through: the new file replaces the link's final target,
  // from beside it, so that the rename stays on its file system.
  const std::string target = FinalTarget(path);
  const std::string folder = DirName(target), name = BaseName(target);
  RemoveAbandoned(folder, name);

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    tmp = target + ".tmp" + std::to_string(getpid()) + "-" + RandomPart();
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const Fd f(fd);
  // Locked while it is written, so that no other copy takes it for abandoned.
  flock(fd, LOCK_EX | LOCK_NB);

  bool ok = WriteAll(fd, content);
  // The file keeps its permission bits (unless they are forced) and, where the
  // program may set them, its owner and group; a new file gets the bits asked
  // for, or what the umask gives.
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (ok && geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) ok = false;
    const mode_t bits = mode.force && mode.newFile ? *mode.newFile : st.st_mode & 07777;
    if (ok && fchmod(fd, bits) != 0) ok = false;
  } else if (ok && fchmod(fd, mode.newFile ? *mode.newFile : DefaultMode()) != 0) {
    ok = false;
  }
  // The data is on disk before the rename makes it the file.
  if (ok && fsync(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // And the rename is on disk once the folder is.
  const Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) fsync(dir.fd);
  return true;
}

}  // namespace posix
