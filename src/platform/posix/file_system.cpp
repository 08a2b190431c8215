#include "platform/posix/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/posix/files.h"

namespace posix {

void PosixFileSystem::ForceDirectories(const std::string& folder) {
  if (folder.empty()) return;
  std::string path;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t j = folder.find('/', i);
    if (j == std::string::npos) j = folder.size();
    path = folder.substr(0, j);
    if (!path.empty()) mkdir(path.c_str(), 0777);
    i = j + 1;
  }
}

std::string PosixFileSystem::AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return path;
    buf.resize(buf.size() * 2);
  }
  std::string cwd = buf.data();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + path;
}

namespace {

// "." and doubled separators dropped, ".." taking away the name before it.
std::string Lexical(const std::string& absolute) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= absolute.size()) {
    size_t j = absolute.find('/', i);
    if (j == std::string::npos) j = absolute.size();
    const std::string part = absolute.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string PosixFileSystem::ComparablePath(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  // The folder part through the file system, so that links and ".." mean what
  // they mean there; the name itself is compared as it is.
  const std::string lexical = Lexical(absolute);
  const size_t slash = absolute.find_last_of('/');
  std::string name = absolute.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return lexical;
  const std::string folder = absolute.substr(0, slash);
  char* real = realpath(folder.empty() ? "/" : folder.c_str(), nullptr);
  if (!real) return lexical;
  std::string out = real;
  free(real);
  if (out.empty() || out.back() != '/') out += '/';
  return out + name;
}

port::FileStamp PosixFileSystem::Stat(const std::string& path) {
  port::FileStamp f;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return f;
  f.exists = true;
  f.folder = S_ISDIR(st.st_mode);
  f.device = static_cast<uint64_t>(st.st_dev);
  f.inode = static_cast<uint64_t>(st.st_ino);
  f.size = static_cast<uint64_t>(st.st_size);
  f.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  f.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return f;
}

bool PosixFileSystem::RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::optional<std::string> PosixFileSystem::ReadBytes(const std::string& path, int64_t offset, size_t size) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, perhaps for
  // good; only a regular file is read, and there the flag changes nothing.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  if (offset < 0) offset = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) + offset);
  std::string out(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, &out[got], size - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(got);
  return out;
}

port::FileSystem::Created PosixFileSystem::CreateNewFile(const std::string& path) {
  // O_EXCL: a link at the path, even one that leads nowhere, makes it fail.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Created::Exists : Created::Failed;
  close(fd);
  return Created::Yes;
}

bool PosixFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileSystem::AppendBytes(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A full disk may only show at close.
  return close(fd) == 0 && done == bytes.size();
}

std::vector<std::string> PosixFileSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

bool PosixFileSystem::WriteFile(const std::string& path, const std::string& content) {
  return ReplaceFileContent(path, content);
}

namespace {

// Field 22 of /proc/<pid>/stat, the process's start time; empty when there is no such process.
std::string StartTime(const std::string& pid, bool* readable = nullptr) {
  std::ifstream in("/proc/" + pid + "/stat");
  if (readable) *readable = static_cast<bool>(in);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  // The name in parentheses may hold blanks: the fields are counted after it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return field;
  return {};
}

}  // namespace

std::string PosixFileSystem::InstanceTag() {
  const std::string pid = std::to_string(static_cast<long>(getpid()));
  const std::string start = StartTime(pid);
  return start.empty() ? pid : pid + "-" + start;
}

bool PosixFileSystem::InstanceRunning(const std::string& tag) {
  const size_t dash = tag.find('-');
  const std::string pid = tag.substr(0, dash);
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) return true;
  bool readable = false;
  const std::string start = StartTime(pid, &readable);
  // Without the entry (no /proc, or one that hides other users' processes)
  // the pid alone has to do.
  if (!readable) return kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH;
  return dash == std::string::npos || start == tag.substr(dash + 1);
}

}  // namespace posix
