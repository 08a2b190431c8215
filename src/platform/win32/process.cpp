#include "platform/win32/process.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/text.h"

namespace win32 {

// The start-up record the shipped 32-bit program hands over is 68 bytes long.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA is 68 bytes on 32-bit Windows");

namespace {

// How long Terminate waits for an ended encoder to be gone.
constexpr DWORD kTerminateWaitMs = 5000;
// How long the error pipe is read on after the encoder's end, for what it
// wrote last, before the reader is cancelled (a helper may hold the pipe open).
constexpr DWORD kDrainMs = 500;

DWORD WINAPI FeedInput(void* arg) {
  auto* t = static_cast<Win32Process::PipeThread*>(arg);
  auto* input = static_cast<port::InputStream*>(t->target);
  std::vector<char> buffer(1 << 16);
  bool open = true;
  while (open && !t->cancelled) {
    const size_t n = input->Read(buffer.data(), buffer.size());
    if (n == 0) break;
    size_t done = 0;
    while (open && done < n && !t->cancelled) {
      DWORD w = 0;
      // Fails with ERROR_NO_DATA or ERROR_BROKEN_PIPE once the encoder has
      // closed its end, and with ERROR_OPERATION_ABORTED when cancelled.
      open = WriteFile(t->pipe, buffer.data() + done, static_cast<DWORD>(n - done), &w, nullptr) != FALSE;
      done += w;
    }
  }
  // The end of the stream: the encoder reads to here and no further.
  CloseHandle(t->pipe);
  t->pipe = nullptr;
  return 0;
}

DWORD WINAPI DrainErrors(void* arg) {
  auto* t = static_cast<Win32Process::PipeThread*>(arg);
  auto* sink = static_cast<port::OutputSink*>(t->target);
  char buffer[4096];
  DWORD n = 0;
  // Console programs write in the system's code page; the sink takes UTF-8.
  // A line break is never part of a double-byte character, so text up to the
  // last one is whole; a long stretch without one is cut between characters.
  std::string pending;
  const auto hand = [&](size_t count) {
    sink->Write(FromCodePage(pending.substr(0, count)));
    pending.erase(0, count);
  };
  // Ends when every writer has closed its end, or when cancelled.
  while (ReadFile(t->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    pending.append(buffer, n);
    const size_t lineEnd = pending.find_last_of("\r\n");
    if (lineEnd != std::string::npos) {
      hand(lineEnd + 1);
    } else if (pending.size() >= sizeof buffer) {
      size_t whole = 0;
      while (whole < pending.size()) {
        const size_t len = IsDBCSLeadByte(static_cast<BYTE>(pending[whole])) ? 2 : 1;
        if (whole + len > pending.size()) break;
        whole += len;
      }
      hand(whole);
    }
  }
  if (!pending.empty()) hand(pending.size());
  return 0;
}

// Ends a pipe thread: waits up to graceMs for it to end by itself, then
// cancels its blocking call until it has ended.
void EndThread(Win32Process::PipeThread& t, DWORD graceMs) {
  if (t.thread) {
    if (WaitForSingleObject(t.thread, graceMs) != WAIT_OBJECT_0) {
      InterlockedExchange(&t.cancelled, 1);
      while (WaitForSingleObject(t.thread, 0) != WAIT_OBJECT_0) {
        CancelSynchronousIo(t.thread);
        WaitForSingleObject(t.thread, 50);
      }
    }
    CloseHandle(t.thread);
  }
  if (t.pipe) CloseHandle(t.pipe);
  t = {};
}

HANDLE OpenNul(DWORD access, SECURITY_ATTRIBUTES* sa) {
  HANDLE h = CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, sa, OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

Win32Process::~Win32Process() {
  Terminate();
  CloseHandles();
  StopIo();
}

void Win32Process::StopIo() {
  // The input is of no use once the encoder has ended; its error output is
  // read to its end.
  EndThread(writer_, 0);
  EndThread(reader_, kDrainMs);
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
  StopIo();
  info_ = PROCESS_INFORMATION{};
  exitCode_ = 0;
}

bool Win32Process::Start(const port::EncoderCommand& cmd, const port::StartOptions& options) {
  Clear();
  const bool hideConsole = options.hideConsole;
  // The start-up record (68 bytes in the 32-bit program, flags 0x41:
  // STARTF_USESHOWWINDOW and STARTF_FORCEONFEEDBACK). With pipes it also carries the standard handles
  // (STARTF_USESTDHANDLES), and it grows to a STARTUPINFOEX whose attribute
  // list names the only handles the encoder inherits: its own pipe ends.
  STARTUPINFOEXA six{};
  STARTUPINFOA& si = six.StartupInfo;
  si.cb = sizeof si;  // 68 in the 32-bit program
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
  si.wShowWindow = static_cast<WORD>(hideConsole ? SW_HIDE : SW_SHOW);

  const bool readErrors = hideConsole && options.errors;
  const bool pipes = options.input || readErrors;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
  std::vector<HANDLE> inherited;
  std::vector<char> attributes;
  bool listMade = false;
  auto closeChildEnds = [&] {
    if (childIn) CloseHandle(childIn);
    if (childOut) CloseHandle(childOut);
    if (childErr && childErr != childOut) CloseHandle(childErr);
    childIn = childOut = childErr = nullptr;
    if (listMade) DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data()));
    listMade = false;
  };
  if (pipes) {
    // Only the encoder's ends are inheritable; this side's stay with us.
    bool ok = true;
    if (options.input) {
      ok = CreatePipe(&childIn, &writer_.pipe, &inherit, 1 << 16) &&
           SetHandleInformation(writer_.pipe, HANDLE_FLAG_INHERIT, 0);
    } else {
      childIn = OpenNul(GENERIC_READ, &inherit);
    }
    // With the console shown, the encoder writes into its own console window:
    // its output handles are left empty for the new console to fill in.
    if (ok && hideConsole) childOut = OpenNul(GENERIC_WRITE, &inherit);
    if (ok && readErrors)
      ok = CreatePipe(&reader_.pipe, &childErr, &inherit, 1 << 16) &&
           SetHandleInformation(reader_.pipe, HANDLE_FLAG_INHERIT, 0);
    else if (ok && hideConsole)
      childErr = childOut;
    if (!ok) {
      closeChildEnds();
      StopIo();
      return false;
    }
    si.dwFlags |= STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childErr;
    for (HANDLE h : {childIn, childOut, childErr})
      if (h && std::find(inherited.begin(), inherited.end(), h) == inherited.end()) inherited.push_back(h);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    listMade = size && InitializeProcThreadAttributeList(list, 1, 0, &size);
    // Without the list (a system that refuses it) the encoder inherits every
    // inheritable handle, which are only its own ends here.
    if (listMade && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                              inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
      six.lpAttributeList = list;
      si.cb = sizeof six;
    }
  }

  // The encoder runs in a job of its own, so that a stop reaches every process
  // it starts; everything in the job ends when the job's handle is closed.
  job_ = CreateJobObjectA(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // Suspended until it is in the job: nothing it starts can escape it. Beside
  // other encoders it runs below normal priority, so the desktop stays usable.
  DWORD flags = (options.belowNormal ? BELOW_NORMAL_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS) | CREATE_SUSPENDED;
  if (six.lpAttributeList) flags |= EXTENDED_STARTUPINFO_PRESENT;
  // The command line goes to the encoder whole, as UTF-16: an encoder that
  // reads it in the ANSI code page gets exactly today's bytes for every name
  // the code page holds (the run gives it no other names), and tag texts
  // outside the code page reach one that reads it wide.
  const std::wstring wide = Wide(cmd.commandLine);
  std::vector<wchar_t> line(wide.begin(), wide.end());
  line.push_back(L'\0');
  // The record's text fields are all null, so its wide form is the same bytes.
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, pipes, flags, nullptr, nullptr,
                                      reinterpret_cast<STARTUPINFOW*>(&si), &info_);
  closeChildEnds();
  if (!started) {
    info_ = PROCESS_INFORMATION{};
    CloseHandles();
    StopIo();
    return false;
  }
  // Wine starts every process at normal priority whatever the flags say; the
  // class is set again while the encoder is still suspended.
  if (options.belowNormal) SetPriorityClass(info_.hProcess, BELOW_NORMAL_PRIORITY_CLASS);
  // Without a job (a system that refuses it), a stop ends the encoder alone.
  if (job_ && !AssignProcessToJobObject(job_, info_.hProcess)) {
    CloseHandle(job_);
    job_ = nullptr;
  }
  ResumeThread(info_.hThread);
  if (options.input) {
    writer_.target = options.input;
    writer_.thread = CreateThread(nullptr, 0, FeedInput, &writer_, 0, nullptr);
  }
  if (readErrors) {
    reader_.target = options.errors;
    reader_.thread = CreateThread(nullptr, 0, DrainErrors, &reader_, 0, nullptr);
  }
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
  // The pipe threads end before the end is reported: the stream and the sink
  // are not touched after this.
  StopIo();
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
  StopIo();
  return running && ended;
}

intptr_t Win32Process::WaitHandle() const { return info_.hProcess ? reinterpret_cast<intptr_t>(info_.hProcess) : -1; }

}  // namespace win32
