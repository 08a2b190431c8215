/*
 * Runs one external encoder process at a time and answers file-system questions on Linux.
 * PosixProcess finds the program beside the executable or along PATH. It spawns it with stdin from
 * /dev/null and keeps its pid and a pidfd. ExitCode and Terminate reap it through waitpid, and
 * Start, Clear and the destructor end any run still going before the state is reset.
 * PosixFileSystem turns stat, mkdir, unlink, getcwd and realpath into file stamps and comparable
 * paths.
 */
#include "platform/posix/posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace posix {

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  while (true) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string DirName(const std::string& path) {
  const size_t i = path.rfind('/');
  if (i == std::string::npos) return ".";
  if (i == 0) return "/";
  return path.substr(0, i);
}

namespace {

// access checks with the real user and group, so a file this process could not run is passed over.
bool IsExecutableFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// The result is -1 when the call fails, and Terminate then skips the grace wait.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A pidfd turns readable when its process exits; false on timeout or error, and an interrupted
// poll restarts with the full time.
bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

PosixProcess::PosixProcess() : programDir(DirName(ExecutablePath())) {}

PosixProcess::~PosixProcess() {
  Terminate();
  Clear();
}

std::string PosixProcess::Resolve(const std::string& name) const {
  if (name.empty()) return {};
  // A name with a slash is used as the path it is; a relative one is taken from the working
  // directory.
  if (name.find('/') != std::string::npos) return name;
  if (!programDir.empty()) {
    const std::string beside = programDir + "/" + name;
    if (IsExecutableFile(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // An empty PATH entry means the working directory: "/usr/bin::/bin" tries "." second, and the <=
  // also tries "." after a trailing colon.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

void PosixProcess::Reap(bool block) {
  if (!running_) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    running_ = false;
    // A death by signal reads as 128 plus its number, as shells report it: SIGKILL (9) gives 137.
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
    else exitCode_ = 1;
  } else if (r < 0) {
    // The child is gone without a status we can read; count it as failed.
    running_ = false;
    exitCode_ = 1;
  }
}

void PosixProcess::Clear() {
  // An earlier process that still runs is not ours to wait for any more; end it.
  if (running_) Terminate();
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  exitCode_ = 0;
}

bool PosixProcess::Start(const ui::EncoderCommand& cmd, bool hideConsole) {
  Clear();
  if (cmd.argv.empty()) return false;
  const std::string program = Resolve(cmd.argv[0]);
  if (program.empty()) return false;
  std::vector<char*> argv;
  // The pointers point into cmd's strings, which outlive the spawn call; nothing writes through
  // them.
  for (const std::string& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The encoder never reads the terminal; with hideConsole its output goes to /dev/null, and
  // stderr shares that descriptor.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (hideConsole) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The encoder starts with default signal handling whatever the front end set up.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno; on failure no process is kept.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  pid_ = pid;
  running_ = true;
  pidfd_ = PidfdOpen(pid);
  return true;
}

int PosixProcess::ExitCode() {
  Reap(false);
  return running_ ? ui::kStillActive : exitCode_;
}

// Stops at once for now; the stop with a grace period that does not block
// the window follows.
bool PosixProcess::RequestStop() { return Terminate(); }

int PosixProcess::StopGraceLeftMs() { return -1; }

bool PosixProcess::Terminate() {
  // A process that has already ended is reaped first and counts as not stopped, so it keeps its
  // exit code.
  Reap(false);
  if (!running_) return false;
  kill(pid_, SIGTERM);
  // Without a pidfd there is no way to wait for SIGTERM to take effect, so SIGKILL follows at
  // once.
  if (pidfd_ >= 0) {
    WaitReadable(pidfd_, graceMs);
    Reap(false);
  }
  if (running_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  exitCode_ = 0;
  return true;
}

// Creates each prefix in turn: "/a/b" makes "/a" and then "/a/b". mkdir errors, such as an
// existing folder, are ignored, and the bits are 0777 under the umask.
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
  // getcwd fails with ERANGE when the buffer is too short, so the buffer doubles; any other
  // failure returns the path unchanged.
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
  // ".." at the root stays at the root: "/a/./b//../c" gives "/a/c" and "/../x" gives "/x".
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
  // A trailing slash, "." or ".." leaves no name to keep, so the lexical form is used; the same
  // holds when the folder does not resolve.
  if (name.empty() || name == "." || name == "..") return lexical;
  const std::string folder = absolute.substr(0, slash);
  char* real = realpath(folder.empty() ? "/" : folder.c_str(), nullptr);
  if (!real) return lexical;
  std::string out = real;
  free(real);
  if (out.empty() || out.back() != '/') out += '/';
  return out + name;
}

// Times are in nanoseconds since the epoch, and stat follows links. A failed stat returns the
// stamp without setting exists.
app::FileStamp PosixFileSystem::Stat(const std::string& path) {
  app::FileStamp f;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return f;
  f.exists = true;
  f.device = static_cast<uint64_t>(st.st_dev);
  f.inode = static_cast<uint64_t>(st.st_ino);
  f.size = static_cast<uint64_t>(st.st_size);
  f.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  f.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return f;
}

bool PosixFileSystem::RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// A link whose target is missing counts as not existing, since stat follows it.
bool PosixFileSystem::Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace posix
