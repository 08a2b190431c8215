#include "platform/posix/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/paths.h"

extern char** environ;

namespace posix {

namespace {

// How much nicer than the program an encoder that runs below normal priority
// is, and the nicest value there is.
constexpr int kBelowNormalNice = 10;
constexpr int kNicest = 19;

bool IsExecutableFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

int MsUntil(std::chrono::steady_clock::time_point t) {
  const auto left = t - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounded up, so that a wait of this length reaches the moment.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

std::string ReadAll(const std::string& path) {
  std::string out;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[16384];
  while (true) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Feeds the stream into fd (non-blocking) until the stream ends, the reader
// has gone (EPIPE) or cancel becomes readable; then closes fd. SIGPIPE is
// blocked on this thread, so a reader that died only fails the write; the
// signal stays pending on the thread and goes with it.
void FeedInput(port::InputStream* input, int fd, int cancel) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  std::vector<char> buffer(1 << 16);
  bool open = true;
  while (open) {
    const size_t n = input->Read(buffer.data(), buffer.size());
    if (n == 0) break;
    size_t done = 0;
    while (open && done < n) {
      const ssize_t w = write(fd, buffer.data() + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) {
        open = false;  // EPIPE: the encoder has closed its input
        break;
      }
      pollfd p[2] = {{fd, POLLOUT, 0}, {cancel, POLLIN, 0}};
      if (poll(p, 2, -1) < 0 && errno != EINTR) open = false;
      if (p[1].revents) open = false;
    }
    pollfd c{cancel, POLLIN, 0};
    if (poll(&c, 1, 0) > 0) open = false;
  }
  close(fd);
}

// Reads fd into the sink until its end, or until cancel becomes readable;
// then takes what the pipe still holds and ends.
void DrainErrors(port::OutputSink* sink, int fd, int cancel) {
  char buffer[4096];
  while (true) {
    pollfd p[2] = {{fd, POLLIN, 0}, {cancel, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      sink->Write(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (p[1].revents) break;
  }
  // Cancelled: what the encoder wrote before it ended is still in the pipe.
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sink->Write(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

}  // namespace

void PosixProcess::StopIo() {
  CloseFd(cancelWrite_);
  if (writer_.joinable()) writer_.join();
  if (reader_.joinable()) reader_.join();
  inputFd_ = -1;  // closed by the writer
  CloseFd(errorFd_);
  CloseFd(cancelRead_);
}

namespace {

// A token that no other start, of this program or another instance, shares.
std::string NewRunToken() {
  static unsigned long counter = 0;
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char text[64];
  std::snprintf(text, sizeof text, "%ld-%lu-%016llx", static_cast<long>(getpid()), ++counter,
                static_cast<unsigned long long>(random));
  return text;
}

// Sends sig to every process of this user whose environment holds entry
// ("NAME=token"): the encoder's helpers that left its process group or whose
// parent has ended. For SIGKILL the search is repeated while it finds
// processes not seen before (started while it ran).
void SignalRunHolders(const std::string& entry, int sig) {
  // Without a token every environment would match.
  if (entry.empty() || entry.back() == '=') return;
  std::string needle;
  needle.reserve(entry.size() + 2);
  needle += '\0';
  needle += entry;
  needle += '\0';
  const uid_t me = geteuid();
  const pid_t self = getpid();
  std::vector<pid_t> seen;
  for (int pass = 0; pass < 8; ++pass) {
    bool fresh = false;
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
      char* end = nullptr;
      const long n = std::strtol(e->d_name, &end, 10);
      if (n <= 0 || *end != '\0' || n == self) continue;
      const pid_t pid = static_cast<pid_t>(n);
      const std::string dir = std::string("/proc/") + e->d_name;
      struct stat st;
      if (stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
      const std::string envPath = dir + "/environ";
      auto holds = [&] { return ('\0' + ReadAll(envPath) + '\0').find(needle) != std::string::npos; };
      if (!holds()) continue;
      // Read again through a pidfd taken now, so that the signal reaches the
      // process that holds the token and no other that got its pid since.
      const int fd = PidfdOpen(pid);
      if (fd < 0 && errno != ENOSYS) continue;
      if (holds()) {
        if (fd >= 0)
          syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0);
        else
          kill(pid, sig);
        if (std::find(seen.begin(), seen.end(), pid) == seen.end()) {
          seen.push_back(pid);
          fresh = true;
        }
      }
      if (fd >= 0) close(fd);
    }
    closedir(proc);
    if (!fresh || sig != SIGKILL) break;
  }
}

}  // namespace

PosixProcess::PosixProcess() : programDir(DirName(ExecutablePath())) {
  // With SIGCHLD ignored (or SA_NOCLDWAIT) the kernel reaps the encoder itself
  // and its end can never be read, so every file would fail. A handler of
  // the front end's own is kept.
  struct sigaction sa;
  if (sigaction(SIGCHLD, nullptr, &sa) == 0) {
    if (!(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN) {
      sa.sa_handler = SIG_DFL;
      sa.sa_flags &= ~SA_NOCLDWAIT;
      sigaction(SIGCHLD, &sa, nullptr);
    } else if (sa.sa_flags & SA_NOCLDWAIT) {
      sa.sa_flags &= ~SA_NOCLDWAIT;
      sigaction(SIGCHLD, &sa, nullptr);
    }
  }
}

PosixProcess::~PosixProcess() {
  Terminate();
  Clear();
}

std::string PosixProcess::Resolve(const std::string& name) const {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  if (!programDir.empty()) {
    const std::string beside = programDir + "/" + name;
    if (IsExecutableFile(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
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

// Whether the leader has ended, without reaping it: while it is not reaped
// its pid, and so its process group id, cannot be given to another process.
bool PosixProcess::LeaderEnded() {
  if (lost_) return true;
  siginfo_t info{};
  int r;
  do {
    r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return info.si_pid == pid_;
  // Reaped by someone else (SIGCHLD set to ignore after we started): it has
  // ended, and neither its pid nor its group may be signalled any more.
  lost_ = true;
  return true;
}

bool PosixProcess::WaitForLeader(Clock::time_point until) {
  while (!LeaderEnded()) {
    const int ms = MsUntil(until);
    if (ms == 0) return false;
    if (pidfd_ >= 0)
      WaitReadable(pidfd_, ms);
    else
      usleep(static_cast<useconds_t>(std::min(ms, 10)) * 1000);
  }
  return true;
}

void PosixProcess::Signal(int sig) {
  if (!lost_) kill(-pid_, sig);
  SignalRunHolders(runEntry_, sig);
}

// The leader has ended: after a stop, whatever is left of the encoder is
// killed first, while the group id is still safe to use; then the leader is reaped.
void PosixProcess::Finish() {
  if (stopAsked_) Signal(SIGKILL);
  StopIo();
  int code = 1;
  if (!lost_) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid_ && WIFEXITED(status))
      code = WEXITSTATUS(status);
    else if (r == pid_ && WIFSIGNALED(status))
      code = 128 + WTERMSIG(status);
  }
  // A stopped encoder ends with 0, as a terminated process does on Windows.
  exitCode_ = stopAsked_ ? 0 : code;
  running_ = false;
  stopAsked_ = false;
  killed_ = false;
}

void PosixProcess::ReapAbandoned() {
  for (size_t i = 0; i < abandoned_.size();) {
    if (waitpid(abandoned_[i], nullptr, WNOHANG) != 0)
      abandoned_.erase(abandoned_.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

void PosixProcess::Clear() {
  // An earlier process that still runs is not ours to wait for any more; end it.
  if (running_) Terminate();
  StopIo();
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  lost_ = false;
  exitCode_ = 0;
  runEntry_.clear();
  stopAsked_ = false;
  killed_ = false;
  ReapAbandoned();
}

bool PosixProcess::Start(const port::EncoderCommand& cmd, const port::StartOptions& options) {
  Clear();
  const bool hideConsole = options.hideConsole;
  if (cmd.argv.empty()) return false;
  const std::string program = Resolve(cmd.argv[0]);
  if (program.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Our environment, with this start's token in place of any inherited one.
  const std::string prefix = std::string(kRunVariable) + "=";
  const std::string entry = prefix + NewRunToken();
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envp.push_back(*e);
  envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // The pipes: this side's ends stay close-on-exec, the encoder's become its
  // standard input and standard error.
  int in[2] = {-1, -1}, err[2] = {-1, -1}, cancel[2] = {-1, -1};
  const bool readErrors = hideConsole && options.errors;
  auto closeAll = [&] {
    for (int* p : {in, err, cancel}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  if ((options.input && pipe2(in, O_CLOEXEC) != 0) || (readErrors && pipe2(err, O_CLOEXEC) != 0) ||
      ((options.input || readErrors) && pipe2(cancel, O_CLOEXEC) != 0)) {
    closeAll();
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input)
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (hideConsole) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (readErrors)
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The encoder starts with default signal handling whatever the front end set
  // up, as the leader of a process group of its own.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int rc = 0;
  auto spawn = [&] { rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data()); };
  if (options.belowNormal) {
    // Linux keeps a nice value per thread and a child starts with its
    // creator's: a thread of its own, made nicer, starts the encoder, which so
    // runs below normal priority from its first instruction on.
    std::thread starter([&] {
      const id_t self = static_cast<id_t>(syscall(SYS_gettid));
      errno = 0;
      int nice = getpriority(PRIO_PROCESS, self);
      if (errno != 0) nice = 0;
      setpriority(PRIO_PROCESS, self, std::min(nice + kBelowNormalNice, kNicest));
      spawn();
    });
    starter.join();
  } else {
    spawn();
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The encoder's ends belong to it alone now.
  CloseFd(in[0]);
  CloseFd(err[1]);
  if (rc != 0) {
    closeAll();
    return false;
  }
  pid_ = pid;
  running_ = true;
  runEntry_ = entry;
  pidfd_ = PidfdOpen(pid);
  cancelRead_ = cancel[0];
  cancelWrite_ = cancel[1];
  if (options.input) {
    inputFd_ = in[1];
    fcntl(inputFd_, F_SETFL, fcntl(inputFd_, F_GETFL) | O_NONBLOCK);
    writer_ = std::thread(FeedInput, options.input, inputFd_, cancelRead_);
  }
  if (readErrors) {
    errorFd_ = err[0];
    // Non-blocking, so that the last read after a cancel cannot wait on a
    // pipe that something still holds open.
    fcntl(errorFd_, F_SETFL, fcntl(errorFd_, F_GETFL) | O_NONBLOCK);
    reader_ = std::thread(DrainErrors, options.errors, errorFd_, cancelRead_);
  }
  return true;
}

int PosixProcess::ExitCode() {
  ReapAbandoned();
  if (!running_) return exitCode_;
  if (LeaderEnded()) {
    Finish();
    return exitCode_;
  }
  // The grace of a stop has passed: end it forcibly. The poll that called us
  // sees the leader's end on the pidfd.
  if (stopAsked_ && !killed_ && MsUntil(forceAt_) == 0) {
    Signal(SIGKILL);
    killed_ = true;
  }
  return port::kStillActive;
}

bool PosixProcess::RequestStop() {
  if (!running_ || LeaderEnded()) return false;
  if (!stopAsked_) {
    stopAsked_ = true;
    forceAt_ = Clock::now() + std::chrono::milliseconds(graceMs);
    Signal(SIGTERM);
  }
  return true;
}

int PosixProcess::StopGraceLeftMs() {
  if (!running_ || !stopAsked_) return -1;
  return MsUntil(forceAt_);
}

bool PosixProcess::Terminate() {
  if (!running_) return false;
  if (LeaderEnded()) {
    Finish();
    return false;
  }
  if (!stopAsked_) {
    stopAsked_ = true;
    forceAt_ = Clock::now() + std::chrono::milliseconds(graceMs);
    Signal(SIGTERM);
  }
  if (!WaitForLeader(forceAt_)) {
    Signal(SIGKILL);
    killed_ = true;
    WaitForLeader(Clock::now() + std::chrono::milliseconds(killWaitMs));
  }
  if (LeaderEnded()) {
    Finish();
  } else {
    // Not even SIGKILL ended it in time (a process stuck in the kernel): it is
    // reaped later, whenever it ends, and not waited for now.
    abandoned_.push_back(pid_);
    StopIo();
    running_ = false;
    stopAsked_ = false;
    killed_ = false;
    exitCode_ = 0;
  }
  return true;
}

}  // namespace posix
