// A message with details on Win32: the message and OK, as a message box shows
// them, and a button that opens a read-only box below with the details, where
// they can be selected and copied.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace win32 {

// The button that shows and hides the details, and the box that holds them.
constexpr int kDetailsButtonId = 1001;
constexpr int kDetailsBoxId = 1002;

// Shows the modal message owned by the window; the texts are the core's.
void ShowMessageWithDetails(HINSTANCE instance, HWND owner, const std::string& caption, const std::string& text,
                            const std::string& details);

}  // namespace win32
