#include "platform/win32/run_care.h"

namespace win32 {

void Win32RunCare::KeepAwake(bool on) {
  SetThreadExecutionState(on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

namespace {

// Keeps the first visible window without an owner (the 32-bit build needs a
// function of the system's calling convention, which a lambda is not).
BOOL CALLBACK KeepMainWindow(HWND hwnd, LPARAM found) {
  if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

}  // namespace

HWND MainWindowOfThread() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), KeepMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void Win32RunCare::RunEnded(const std::string&) {
  // The user at the window sees the end there.
  if (GetActiveWindow()) return;
  HWND main = MainWindowOfThread();
  if (!main) return;
  FLASHWINFO f{};
  f.cbSize = sizeof f;
  f.hwnd = main;
  f.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  FlashWindowEx(&f);
}

}  // namespace win32
