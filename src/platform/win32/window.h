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

// The dots per inch a form is laid out for, kept on its top-level window
// (96, the designed size, where none was set). Every bound of a form
// description is in pixels at 96 DPI and is scaled by dpi / 96 on the way to
// a window, and back on the way out.
int LayoutDpi(HWND h);
void SetLayoutDpi(HWND top, int dpi);
inline int ToPixels(int v, int dpi) { return MulDiv(v, dpi, 96); }
inline int FromPixels(int v, int dpi) { return MulDiv(v, 96, dpi); }
// Edges are scaled, not widths, so that controls side by side stay so.
ui::Rect ToPixels(const ui::Rect& r, int dpi);
ui::Rect FromPixels(const ui::Rect& r, int dpi);

// The window's text, whole, as UTF-8.
std::string WindowText(HWND h);
// The window's class name.
std::string ClassOf(HWND h);
bool IsClass(HWND h, const char* cls);
bool IsPushButton(HWND h);

}  // namespace win32
