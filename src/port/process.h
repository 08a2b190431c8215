// Port: the encoder process, started, waited for and stopped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace port {

// The exit code an encoder reports while it runs.
constexpr int kStillActive = 259;

struct EncoderCommand {
  std::string commandLine;        // the text CreateProcessA receives
  std::vector<std::string> argv;  // the same parts as separate arguments, for posix_spawn
};

// The encoder process record (one for the whole program).
class Process {
 public:
  virtual ~Process() = default;
  // Clears the record (handles of an earlier process are closed first).
  virtual void Clear() = 0;
  // Starts the encoder; false when it cannot be started.
  virtual bool Start(const EncoderCommand& cmd, bool hideConsole) = 0;
  // kStillActive while the process runs; its exit code once it has ended.
  // Once a stop was asked for and its grace period has passed, a call ends
  // whatever is left of the encoder forcibly.
  virtual int ExitCode() = 0;
  // Asks the encoder and everything it started to end, and returns at once;
  // true when an encoder that was still running was asked.
  virtual bool RequestStop() = 0;
  // Milliseconds until a stop asked for turns forcible (0 once it is due);
  // -1 when no stop is pending.
  virtual int StopGraceLeftMs() = 0;
  // Ends the encoder and everything it started, and waits a bounded time
  // until they are gone; true when it ended an encoder that was still running.
  virtual bool Terminate() = 0;
  // A handle the front end's wait can block on: a pidfd on Linux, a process
  // HANDLE on Windows; -1 when no process was started.
  virtual intptr_t WaitHandle() const = 0;
};

}  // namespace port
