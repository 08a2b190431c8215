// Port: the encoder process, started, waited for and stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace port {

// The exit code an encoder reports while it runs.
constexpr int kStillActive = 259;

struct EncoderCommand {
  // The command line in the program's text (UTF-8); Windows hands it to the
  // encoder whole, as UTF-16 (what the encoder reads of it in its own code
  // page is its affair: paths it could not read so reach it another way).
  std::string commandLine;
  std::vector<std::string> argv;  // the same parts as separate arguments, for posix_spawn
};

// What the encoder reads on its standard input. Read is called on a thread
// of the process's own, never the window's.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Up to size bytes into buffer; 0 at the end (or after a failure, which the
  // stream keeps for its owner).
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Receives what the encoder writes on its standard error, on a thread of the
// process's own, in pieces of any size, as UTF-8 (Windows: converted from the
// system's code page, in which console programs write).
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

struct StartOptions {
  bool hideConsole = true;
  // Fed into the encoder's standard input when given; otherwise it reads nothing.
  InputStream* input = nullptr;
  // With hideConsole on and a sink given, the encoder's standard error is read
  // into it, always, so that the encoder never stalls on a full pipe.
  OutputSink* errors = nullptr;
  // Runs the encoder below normal priority (Windows BELOW_NORMAL_PRIORITY_CLASS,
  // a higher nice value on Linux), so that several at once leave the desktop usable.
  bool belowNormal = false;
};

// An encoder process record (the program's own, and one more per encoder
// that runs beside it).
class Process {
 public:
  virtual ~Process() = default;
  // Clears the record (handles of an earlier process are closed first).
  virtual void Clear() = 0;
  // Starts the encoder; false when it cannot be started. The input stream
  // and the sink are used until ExitCode has reported the end or Clear,
  // Terminate or the destructor has run; after that they are not touched
  // again, and the thread that fed the input has ended.
  virtual bool Start(const EncoderCommand& cmd, const StartOptions& options) = 0;
  bool Start(const EncoderCommand& cmd, bool hideConsole) {
    StartOptions o;
    o.hideConsole = hideConsole;
    return Start(cmd, o);
  }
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
