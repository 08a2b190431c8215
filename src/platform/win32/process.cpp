#include "platform/win32/process.h"

#include <vector>

namespace win32 {

// The start-up record the shipped 32-bit program hands over is 68 bytes long.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA is 68 bytes on 32-bit Windows");

namespace {

// How long Terminate waits for an ended encoder to be gone.
constexpr DWORD kTerminateWaitMs = 5000;

}  // namespace

Win32Process::~Win32Process() {
  Terminate();
  CloseHandles();
}

void Win32Process::CloseHandles() {
  if (info_.hThread) CloseHandle(info_.hThread);
  if (info_.hProcess) CloseHandle(info_.hProcess);
  info_.hThread = nullptr;
  info_.hProcess = nullptr;
  stopped_ = false;
  if (job_) {
    // The job ends what is left in it as its handle closes; an encoder that
    // ended by itself leaves its helpers as they would be without the job.
    if (!endJobOnClose_) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    CloseHandle(job_);
    job_ = nullptr;
  }
  endJobOnClose_ = true;
}

void Win32Process::Clear() {
  // An earlier encoder that still runs would be left without an owner; end it.
  Terminate();
  CloseHandles();
  info_ = PROCESS_INFORMATION{};
  exitCode_ = 0;
}

bool Win32Process::Start(const port::EncoderCommand& cmd, bool hideConsole) {
  Clear();
  STARTUPINFOA si{};
  si.cb = sizeof si;  // 68 in the 32-bit program
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
  si.wShowWindow = static_cast<WORD>(hideConsole ? SW_HIDE : SW_SHOW);
  // The encoder runs in a job of its own, so that a stop reaches every process
  // it starts; everything in the job ends when the job's handle is closed.
  job_ = CreateJobObjectA(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::vector<char> line(cmd.commandLine.begin(), cmd.commandLine.end());
  line.push_back('\0');
  // Suspended until it is in the job: nothing it starts can escape it.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr,
                      nullptr, &si, &info_)) {
    info_ = PROCESS_INFORMATION{};
    CloseHandles();
    return false;
  }
  // Without a job (a system that refuses it), a stop ends the encoder alone.
  if (job_ && !AssignProcessToJobObject(job_, info_.hProcess)) {
    CloseHandle(job_);
    job_ = nullptr;
  }
  ResumeThread(info_.hThread);
  return true;
}

int Win32Process::ExitCode() {
  if (!info_.hProcess) return static_cast<int>(exitCode_);
  // The code is read only once the process has ended: a process that ends
  // between the two calls must not leave STILL_ACTIVE behind for good.
  if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) return port::kStillActive;
  DWORD code = 0;
  if (!GetExitCodeProcess(info_.hProcess, &code)) code = 0;
  exitCode_ = code;
  // An ended process gives its handles back at once; after a stop the job
  // takes everything the encoder started with it.
  endJobOnClose_ = stopped_;
  CloseHandles();
  return static_cast<int>(code);
}

bool Win32Process::EndJob() {
  // A console program has no gentle request to end: the job ends at once.
  if (job_ && TerminateJobObject(job_, 0)) return true;
  return TerminateProcess(info_.hProcess, 0) != FALSE;
}

bool Win32Process::RequestStop() {
  if (!info_.hProcess || stopped_) return false;
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0) return false;
  // The window goes on at once; the run's wait sees the process end.
  EndJob();
  stopped_ = true;
  return true;
}

// The stop, once asked for, is forcible already: 0 until the encoder is gone.
int Win32Process::StopGraceLeftMs() { return stopped_ && info_.hProcess ? 0 : -1; }

bool Win32Process::Terminate() {
  if (!info_.hProcess) return false;
  const bool running = WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0;
  if (running) EndJob();
  // Failed or not, the end is waited for a bounded time only: a process that
  // cannot be ended must not hang the window.
  const bool ended = WaitForSingleObject(info_.hProcess, running ? kTerminateWaitMs : 0) == WAIT_OBJECT_0;
  exitCode_ = 0;
  CloseHandles();
  return running && ended;
}

intptr_t Win32Process::WaitHandle() const { return info_.hProcess ? reinterpret_cast<intptr_t>(info_.hProcess) : -1; }

}  // namespace win32
