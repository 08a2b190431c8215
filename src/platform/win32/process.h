// The encoder process on Windows: CreateProcessW in a job object of its own.
#pragma once

#include "platform/win32/win32.h"
#include "port/process.h"

namespace win32 {

// The encoder process record: CreateProcessW with the command line as given,
// the encoder in a job object of its own that a stop ends as a whole.
class Win32Process : public port::Process {
 public:
  Win32Process() = default;
  ~Win32Process() override;
  Win32Process(const Win32Process&) = delete;
  Win32Process& operator=(const Win32Process&) = delete;

  void Clear() override;
  using port::Process::Start;
  bool Start(const port::EncoderCommand& cmd, const port::StartOptions& options) override;
  int ExitCode() override;
  bool RequestStop() override;
  int StopGraceLeftMs() override;
  bool Terminate() override;
  intptr_t WaitHandle() const override;

  // The record of the process started last (zeros after Clear).
  const PROCESS_INFORMATION& Info() const { return info_; }

  // The thread that feeds the encoder's standard input and the one that reads
  // its standard error, with the pipe end each serves.
  struct PipeThread {
    HANDLE thread = nullptr;
    HANDLE pipe = nullptr;
    void* target = nullptr;  // the input stream or the error sink
    volatile LONG cancelled = 0;
  };

 private:
  // Ends the pipe threads (the error pipe read to its end first, for a short
  // while) and closes this side's pipe ends.
  void StopIo();
  void CloseHandles();
  // Ends the job (or the process where there is none); false when refused.
  bool EndJob();
  PROCESS_INFORMATION info_{};
  HANDLE job_ = nullptr;
  bool endJobOnClose_ = true;  // closing the job's handle ends what is left in it
  bool stopped_ = false;       // a stop has ended the job; waiting for the process to go
  DWORD exitCode_ = 0;
  PipeThread writer_, reader_;
};

}  // namespace win32
