// The progress shown on the taskbar button of a window (ITaskbarList3).
#pragma once

#include <functional>

#include "platform/win32/win32.h"

namespace win32 {

// Position 0 to max on the window's taskbar button, or none when position is
// negative. The taskbar object is created through COM at the first call; where
// it cannot be (no COM on this thread, an old system) nothing is shown.
void ShowTaskbarProgress(HWND window, int position, int max);

// What takes the progress in the system taskbar's place until it is set back
// to nothing: the tests see what reaches the taskbar button through it.
using TaskbarProgressSink = std::function<void(HWND window, int position, int max)>;
void SetTaskbarProgressSink(TaskbarProgressSink sink);

}  // namespace win32
