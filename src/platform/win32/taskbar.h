// The progress shown on the taskbar button of a window (ITaskbarList3).
#pragma once

#include "platform/win32/win32.h"

namespace win32 {

// Position 0 to max on the window's taskbar button, or none when position is
// negative. The taskbar object is created through COM at the first call; where
// it cannot be (no COM on this thread, an old system) nothing is shown.
void ShowTaskbarProgress(HWND window, int position, int max);

}  // namespace win32
