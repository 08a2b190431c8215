// Port: a drawing surface with the Windows GDI's rules, and the colours, fonts
// and rectangles it takes.
#pragma once

#include <cstdint>
#include <string>

namespace port {

using TColor = uint32_t;  // 0x00BBGGRR, or 0x80000000 + a system colour index
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clGray = 0x00808080;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clNavy = 0x00800000;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;

// DrawTextA flags the program uses.
constexpr unsigned DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_WORDBREAK = 0x10, DT_EXPANDTABS = 0x40,
                   DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800;

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  void Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct TFont {
  std::string name = "ＭＳ Ｐゴシック";
  int height = -12;  // negative: character height in pixels
  TColor color = clWindowText;
  bool bold = false, italic = false, underline = false;
};

// Right and bottom edges exclusive, DrawText as DrawTextA with the flags above.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetBrushColor(TColor c) = 0;  // a solid brush
  virtual void SetBrushClear() = 0;          // no fill behind text
  virtual void SetPenColor(TColor c) = 0;    // 1 pixel, solid
  virtual void Rectangle(const TRect& r) = 0;
  virtual void Ellipse(const TRect& r) = 0;
  virtual void RoundRect(const TRect& r, int w, int h) = 0;
  virtual void SetFont(const TFont& f) = 0;  // every attribute, the colour included
  // Draws (or with DT_CALCRECT measures, adjusting r) the text; returns its height.
  virtual int DrawText(const std::string& text, TRect& r, unsigned flags) = 0;
};

}  // namespace port
