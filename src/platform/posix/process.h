// The encoder process on Linux: posix_spawn from an argv, in a process group
// of its own, stopped with everything it started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "port/process.h"

namespace posix {

// The encoder started with posix_spawn from an argv, never through a shell.
// It leads a process group of its own, and every process it starts inherits
// a variable naming this start, so that a stop reaches all of them.
class PosixProcess : public port::Process {
 public:
  // Also resets an inherited SIGCHLD disposition that would let the system
  // reap the encoder before its end could be seen.
  PosixProcess();
  ~PosixProcess() override;
  void Clear() override;
  using port::Process::Start;
  bool Start(const port::EncoderCommand& cmd, const port::StartOptions& options) override;
  int ExitCode() override;
  bool RequestStop() override;
  int StopGraceLeftMs() override;
  bool Terminate() override;
  intptr_t WaitHandle() const override { return pidfd_; }

  // Where a bare program name is looked for first (the executable's folder).
  std::string programDir;
  // Time SIGTERM is given before SIGKILL follows.
  int graceMs = 500;
  // Time Terminate waits for the end once SIGKILL was sent.
  int killWaitMs = 250;
  // The variable that every process of one encoder start carries.
  static constexpr const char* kRunVariable = "BRIMVALE_ENCODER_RUN";

  // The program a name resolves to: a name with a "/" as it is, a bare name
  // beside the executable, then on PATH; empty when not found.
  std::string Resolve(const std::string& name) const;

 private:
  using Clock = std::chrono::steady_clock;
  bool LeaderEnded();
  bool WaitForLeader(Clock::time_point until);
  void Signal(int sig);
  void Finish();
  void ReapAbandoned();
  // Ends the threads that feed the encoder's standard input and read its
  // standard error (the error pipe drained of what it holds first), and
  // closes the pipes.
  void StopIo();
  pid_t pid_ = 0;
  int pidfd_ = -1;
  bool running_ = false;
  // The leader was reaped by someone else: its ids may name other processes now.
  bool lost_ = false;
  int exitCode_ = 0;
  std::string runEntry_;  // kRunVariable=<this start's token>
  bool stopAsked_ = false;
  bool killed_ = false;
  Clock::time_point forceAt_{};
  // Leaders that did not end even after SIGKILL within the bounded wait.
  std::vector<pid_t> abandoned_;
  // The pipes' ends this side holds, the threads that serve them, and a pipe
  // whose write end, once closed, tells both threads to end.
  int inputFd_ = -1, errorFd_ = -1, cancelRead_ = -1, cancelWrite_ = -1;
  std::thread writer_, reader_;
};

}  // namespace posix
