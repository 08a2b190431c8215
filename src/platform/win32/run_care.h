// A long run on Windows: the system kept from sleeping for idleness while it
// goes on, and at its end, with the window in the background, the taskbar
// button flashing until the window comes to the front.
#pragma once

#include "platform/win32/win32.h"
#include "port/run_care.h"

namespace win32 {

class Win32RunCare : public port::RunCare {
 public:
  void KeepAwake(bool on) override;
  void RunEnded(const std::string& summary) override;
};

// The visible top-level window of this thread without an owner: the main window.
HWND MainWindowOfThread();

}  // namespace win32
