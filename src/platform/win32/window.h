// The base of every window class this front end registers, and small helpers
// over window handles.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace win32 {

// One static window procedure finds the object from lpCreateParams at
// creation and hands every message to its member function.
class Window {
 public:
  virtual ~Window() = default;
  HWND hwnd() const { return hwnd_; }
  static LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) = 0;
  HWND hwnd_ = nullptr;
};

// The window's text, whole.
std::string WindowText(HWND h);
// The window's class name.
std::string ClassOf(HWND h);
bool IsClass(HWND h, const char* cls);
bool IsPushButton(HWND h);

}  // namespace win32
