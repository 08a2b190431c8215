#include "platform/win32/run_care.h"

namespace win32 {

void Win32RunCare::KeepAwake(bool on) {
  SetThreadExecutionState(on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

HWND MainWindowOfThread() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM p) -> BOOL {
        if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER)) return TRUE;
        *reinterpret_cast<HWND*>(p) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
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
