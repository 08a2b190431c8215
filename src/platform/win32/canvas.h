// The canvas port on Windows: GDI on a device context.
#pragma once

#include "platform/win32/win32.h"
#include "port/canvas.h"

#include <string>

namespace win32 {

// A TColor as a GDI colour: system colours (0x80000000 + index) through GetSysColor.
COLORREF ColorRef(port::TColor c);

// Draws on a device context it does not own; the context's own pen, brush,
// font and background mode are put back when the canvas goes.
class GdiCanvas : public port::Canvas {
 public:
  explicit GdiCanvas(HDC dc);
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void SetBrushColor(port::TColor c) override;
  void SetBrushClear() override;
  void SetPenColor(port::TColor c) override;
  void Rectangle(const port::TRect& r) override;
  void Ellipse(const port::TRect& r) override;
  void RoundRect(const port::TRect& r, int w, int h) override;
  void SetFont(const port::TFont& f) override;
  int DrawText(const std::string& text, port::TRect& r, unsigned flags) override;

 private:
  HDC dc_;
  int savedDc_;
  HBRUSH brush_ = nullptr;
  HPEN pen_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace win32
