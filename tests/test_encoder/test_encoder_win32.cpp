// Windows only: before main runs, the stand-in encoder appends to
// $BRIMVALE_TEST_LOG the command line it received (GetCommandLineA) and its
// start-up record, as "cmdline <length> <bytes>\n" and
// "startup <dwFlags> <wShowWindow> <process id>\n", then the wide command line
// (GetCommandLineW) in UTF-8 as "wcmdline <length> <bytes>\n".
//
// With BRIMVALE_TEST_SPAWN=<n> (n > 0) it also starts a helper of its own, a
// copy of itself without the log and with n - 1, so that n = 2 gives a child
// and a grandchild, the grandchild in a process group of its own and without a
// console. Each of them appends its process id, one a line, to
// $BRIMVALE_TEST_PIDS. A helper runs for BRIMVALE_TEST_SLEEP_MS as the encoder does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void AppendTo(const char* path, const std::string& text) {
  if (FILE* f = std::fopen(path, "ab")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// Starts the helper one level down; the log is left to the encoder itself.
void SpawnHelper(int depth) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = "\"" + std::string(self) + "\" --helper";
  char log[MAX_PATH] = {};
  const bool hadLog = GetEnvironmentVariableA("BRIMVALE_TEST_LOG", log, MAX_PATH) > 0;
  SetEnvironmentVariableA("BRIMVALE_TEST_LOG", nullptr);
  SetEnvironmentVariableA("BRIMVALE_TEST_SPAWN", std::to_string(depth - 1).c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The last one leaves the console and the process group, as a daemon would.
  const DWORD flags = depth == 1 ? (CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS) : 0;
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  SetEnvironmentVariableA("BRIMVALE_TEST_SPAWN", std::to_string(depth).c_str());
  if (hadLog) SetEnvironmentVariableA("BRIMVALE_TEST_LOG", log);
}

struct RecordStart {
  RecordStart() {
    const char* log = std::getenv("BRIMVALE_TEST_LOG");
    if (log && *log) {
      STARTUPINFOA si{};
      si.cb = sizeof si;
      GetStartupInfoA(&si);
      const std::string line = GetCommandLineA();
      AppendTo(log, "cmdline " + std::to_string(line.size()) + " " + line + "\nstartup " + std::to_string(si.dwFlags) +
                        " " + std::to_string(si.wShowWindow) + " " + std::to_string(GetCurrentProcessId()) + "\n");
      const wchar_t* wide = GetCommandLineW();
      const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
      std::string utf8(static_cast<size_t>(n > 0 ? n : 1), '\0');
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], n, nullptr, nullptr);
      utf8.resize(utf8.size() - 1);
      AppendTo(log, "wcmdline " + std::to_string(utf8.size()) + " " + utf8 + "\n");
    }
    char spawn[16] = {}, pids[MAX_PATH] = {};
    if (GetEnvironmentVariableA("BRIMVALE_TEST_SPAWN", spawn, sizeof spawn) == 0) return;
    if (GetEnvironmentVariableA("BRIMVALE_TEST_PIDS", pids, sizeof pids) > 0)
      AppendTo(pids, std::to_string(GetCurrentProcessId()) + "\n");
    const int depth = std::atoi(spawn);
    if (depth > 0) SpawnHelper(depth);
  }
} recordStart;

}  // namespace
