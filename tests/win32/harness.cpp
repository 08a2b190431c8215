/*
 * Implements the harness helpers that need more than a line: a noise WAV, matching and listing
 * temporary outputs, starting a process and polling for its main window, running lame through
 * Wine, and building the real main window. MainWindow::SetUp hands the fixture's own members to
 * Services as ports, so TearDown destroys Program before them.
 */
#include "harness.h"

#include <regex>

#include "encode/command_line.h"

namespace harness {

namespace {

// Appends v little-endian; Put(s, 0x1234, 2) appends 0x34, then 0x12.
void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string Wav(uint32_t rate, int channels, uint32_t frames) {
  std::string w = "RIFF";
  // Two bytes per sample: 100 stereo frames give 400, so the RIFF size is 36 + 400 = 436.
  const uint32_t data = frames * static_cast<uint32_t>(channels) * 2;
  Put(w, 36 + data, 4);
  w += "WAVEfmt ";
  Put(w, 16, 4);
  Put(w, 1, 2);
  Put(w, static_cast<uint32_t>(channels), 2);
  Put(w, rate, 4);
  Put(w, rate * static_cast<uint32_t>(channels) * 2, 4);
  Put(w, static_cast<uint32_t>(channels) * 2, 2);
  Put(w, 16, 2);
  w += "data";
  Put(w, data, 4);
  // The fixed seed makes equal arguments give equal bytes; the mask keeps each sample within
  // 0..16383.
  uint32_t noise = 1;
  for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i) {
    noise = noise * 1103515245u + 12345u;
    Put(w, (noise >> 16) & 0x3FFF, 2);
  }
  return w;
}

std::string FolderPart(const std::string& ansiPath) {
  size_t end = 0;
  for (size_t i = 0; i < ansiPath.size(); ++i) {
    // A lead byte skips its trail byte, so a trail byte 0x5C is no separator; "C:\a\b.txt" gives
    // "C:\a\".
    if (IsDBCSLeadByte(static_cast<BYTE>(ansiPath[i])) && i + 1 < ansiPath.size())
      ++i;
    else if (ansiPath[i] == '\\' || ansiPath[i] == ':')
      end = i + 1;
  }
  return ansiPath.substr(0, end);
}

bool IsTempOutputFor(const std::string& path, const std::string& output, DWORD pid) {
  const std::string folder = FolderPart(path);
  if (folder != FolderPart(output)) return false;
  // Only the name after the shared folder is matched, so a name in a subfolder fails.
  const std::regex name("\\.brimvale-" + std::to_string(pid) + "-[0-9]+-[0-9]+\\.part");
  return std::regex_match(path.substr(folder.size()), name);
}

std::vector<std::string> TempOutputsIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  // A missing folder or no match gives an empty list; the names carry no folder.
  HANDLE h = FindFirstFileA((folder + "\\.brimvale-*.part").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

namespace {

struct WindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<WindowSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  // Enumeration stops at the first visible window of that process with the main form's class.
  if (pid == s->pid && IsWindowVisible(h) && ClassName(h) == "TOggEncodeF") {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool StartProcess(std::string commandLine, const std::string& folder, PROCESS_INFORMATION& pi) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  pi = {};
  return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi) != 0;
}

HWND MainWindowOf(DWORD pid) {
  WindowSearch s{pid, nullptr};
  EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForMainWindow(const PROCESS_INFORMATION& pi) {
  HWND found = nullptr;
  // At most 400 waits of 50 ms, about 20 s, ending early once the process ends.
  for (int i = 0; i < 400 && !found; ++i) {
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
    found = MainWindowOf(pi.dwProcessId);
  }
  return found;
}

std::string LameBytes(const std::string& wav, const std::string& args) {
  static int counter = 0;
  // Pid and counter keep names apart across calls and test processes.
  const std::string base = "/tmp/bv-lame-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  WriteBytes("Z:" + base + ".wav", wav);
  // Wine starts a Unix program but cannot wait for it: lame writes beside the
  // name looked for, which appears whole once it is done.
  std::string cmd = "/bin/sh -c \"/usr/bin/lame --quiet " + args + " " + base + ".wav " + base + ".part && mv " + base +
                    ".part " + base + ".mp3\"";
  PROCESS_INFORMATION pi;
  if (!StartProcess(cmd, "", pi)) return {};
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  const std::string mp3 = "Z:" + base + ".mp3";
  // Up to 1200 polls of 50 ms; if no MP3 appears, ReadAll returns empty bytes.
  for (int i = 0; i < 1200 && !Exists(mp3); ++i) Sleep(50);
  const std::string bytes = ReadAll(mp3);
  DeleteFileA(mp3.c_str());
  DeleteFileA(("Z:" + base + ".wav").c_str());
  return bytes;
}

TestApp& App() {
  static TestApp app(GetModuleHandleA(nullptr));
  return app;
}

void MainWindow::SetUp() {
  App().SetTitle("Brimvale");
  dir = FreshDir();
  iniPath = dir + "\\brimvale.ini";
  settings = std::make_unique<win32::IniFileStore>(iniPath);
  app::ServicePorts ports;
  ports.app = &App();
  ports.encoder = &process;
  ports.fs = &fs;
  ports.settings = settings.get();
  ports.verb = &verb;
  ports.folders = &browser;
  fakes.FillIn(ports);
  services = std::make_unique<app::Services>(ports, win32::WindowsTraits());
  services->newProcess = [] { return std::make_unique<win32::Win32Process>(); };
  program = std::make_unique<app::Program>(*services);
  main = &program->Main();
  about = &program->About();
  options = &program->Options();
}

void MainWindow::TearDown() {
  // Program goes before the members passed to it through services; then leftover messages are
  // dispatched.
  program.reset();
  App().ProcessMessages();
}

}  // namespace harness
