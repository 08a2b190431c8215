/*
 * Routes each window's messages to its C++ object, keeps the layout DPI on the top-level window as
 * a property, scales description rectangles by their edges, and offers small handle helpers.
 */
#include "platform/win32/window.h"

#include <algorithm>

#include "platform/win32/text.h"

namespace win32 {

LRESULT CALLBACK Window::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* self;
  // WM_NCCREATE carries lpCreateParams; storing the object in GWLP_USERDATA lets every later
  // message find it, while any earlier message finds zero and goes to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  // WM_NCDESTROY is the last message, so the link is cut here and hwnd_ cleared; HandleMessage
  // never sees it.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->HandleMessage(msg, wp, lp);
}

namespace {
const char* const kDpiProperty = "BrimvaleLayoutDpi";
}  // namespace

int LayoutDpi(HWND h) {
  HWND top = h ? GetAncestor(h, GA_ROOT) : nullptr;
  // The DPI is kept as the property's handle value; a missing property reads as 0 and falls back
  // to 96.
  const auto dpi = top ? reinterpret_cast<intptr_t>(GetPropA(top, kDpiProperty)) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : 96;
}

void SetLayoutDpi(HWND top, int dpi) {
  SetPropA(top, kDpiProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(dpi)));
}

ui::Rect ToPixels(const ui::Rect& r, int dpi) {
  const int left = ToPixels(r.left, dpi), top = ToPixels(r.top, dpi);
  // At 144 DPI, left 10 and width 10 give left 15, right 30, width 15.
  return {left, top, ToPixels(r.left + r.width, dpi) - left, ToPixels(r.top + r.height, dpi) - top};
}

ui::Rect FromPixels(const ui::Rect& r, int dpi) {
  const int left = FromPixels(r.left, dpi), top = FromPixels(r.top, dpi);
  return {left, top, FromPixels(r.left + r.width, dpi) - left, FromPixels(r.top + r.height, dpi) - top};
}

std::string WindowText(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return Utf8(s);
}

std::string ClassOf(HWND h) {
  char name[64] = {};
  GetClassNameA(h, name, sizeof name);
  return name;
}

bool IsClass(HWND h, const char* cls) { return lstrcmpiA(ClassOf(h).c_str(), cls) == 0; }

bool IsPushButton(HWND h) {
  if (!h || !IsClass(h, "Button")) return false;
  // The type mask leaves out check boxes, radio buttons and group boxes, which share the Button
  // class.
  const LONG type = GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace win32
