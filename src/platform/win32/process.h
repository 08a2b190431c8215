// The encoder process on Windows: CreateProcessA in a job object of its own.
#pragma once

#include "platform/win32/win32.h"
#include "port/process.h"

namespace win32 {

// The encoder process record: CreateProcessA with the command line as given,
// the encoder in a job object of its own that a stop ends as a whole.
class Win32Process : public port::Process {
 public:
  Win32Process() = default;
  ~Win32Process() override;
  Win32Process(const Win32Process&) = delete;
  Win32Process& operator=(const Win32Process&) = delete;

  void Clear() override;
  bool Start(const port::EncoderCommand& cmd, bool hideConsole) override;
  int ExitCode() override;
  bool RequestStop() override;
  int StopGraceLeftMs() override;
  bool Terminate() override;
  intptr_t WaitHandle() const override;

  // The record of the process started last (zeros after Clear).
  const PROCESS_INFORMATION& Info() const { return info_; }

 private:
  void CloseHandles();
  // Ends the job (or the process where there is none); false when refused.
  bool EndJob();
  PROCESS_INFORMATION info_{};
  HANDLE job_ = nullptr;
  bool endJobOnClose_ = true;  // closing the job's handle ends what is left in it
  bool stopped_ = false;       // a stop has ended the job; waiting for the process to go
  DWORD exitCode_ = 0;
};

}  // namespace win32
