/*
 * Draws for the canvas port with GDI on a device context it does not own. The constructor saves
 * the context's state; each setter creates its brush, pen or font, selects it, and only then
 * deletes the one it replaces, since a selected GDI object must not be deleted. The destructor
 * restores the saved state before deleting the last objects. Colours pass through ColorRef.
 */
#include "platform/win32/canvas.h"

#include "platform/win32/font.h"
#include "platform/win32/text.h"

namespace win32 {

// Colours with the top bit set are system colours: 0x80000005 gives GetSysColor(5). Others keep
// their low 24 bits, so 0x0100FF00 becomes 0x0000FF00, green.
COLORREF ColorRef(port::TColor c) {
  if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
  return static_cast<COLORREF>(c & 0x00FFFFFFu);  // 0x00BBGGRR is the GDI layout already
}

GdiCanvas::GdiCanvas(HDC dc) : dc_(dc), savedDc_(SaveDC(dc)) {}

GdiCanvas::~GdiCanvas() {
  // Restoring the context deselects our objects before they are deleted.
  RestoreDC(dc_, savedDc_);
  if (brush_) DeleteObject(brush_);
  if (pen_) DeleteObject(pen_);
  if (font_) DeleteObject(font_);
}

void GdiCanvas::SetBrushColor(port::TColor c) {
  HBRUSH b = CreateSolidBrush(ColorRef(c));
  // The brush colour also becomes the opaque text background, so text drawn afterwards fills its
  // cell with it.
  SelectObject(dc_, b);
  if (brush_) DeleteObject(brush_);
  brush_ = b;
  SetBkColor(dc_, ColorRef(c));
  SetBkMode(dc_, OPAQUE);
}

void GdiCanvas::SetBrushClear() {
  // Text drawn after this leaves what lies under it.
  SelectObject(dc_, GetStockObject(NULL_BRUSH));
  if (brush_) DeleteObject(brush_);
  brush_ = nullptr;
  SetBkMode(dc_, TRANSPARENT);
}

void GdiCanvas::SetPenColor(port::TColor c) {
  HPEN p = CreatePen(PS_SOLID, 1, ColorRef(c));
  SelectObject(dc_, p);
  if (pen_) DeleteObject(pen_);
  pen_ = p;
}

void GdiCanvas::Rectangle(const port::TRect& r) { ::Rectangle(dc_, r.left, r.top, r.right, r.bottom); }

void GdiCanvas::Ellipse(const port::TRect& r) { ::Ellipse(dc_, r.left, r.top, r.right, r.bottom); }

void GdiCanvas::RoundRect(const port::TRect& r, int w, int h) {
  ::RoundRect(dc_, r.left, r.top, r.right, r.bottom, w, h);
}

void GdiCanvas::SetFont(const port::TFont& f) {
  LOGFONTW lf{};
  // lfHeight is passed as given: negative asks for a character height, positive for a cell height.
  lf.lfHeight = f.height;
  lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = f.italic ? TRUE : FALSE;
  lf.lfUnderline = f.underline ? TRUE : FALSE;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // The face goes through ResolveFace; lstrcpynW truncates it to LF_FACESIZE characters including
  // the terminator.
  lstrcpynW(lf.lfFaceName, ResolveFace(f.name).c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc_, font);
  if (font_) DeleteObject(font_);
  font_ = font;
  SetTextColor(dc_, ColorRef(f.color));
}

int GdiCanvas::DrawText(const std::string& text, port::TRect& r, unsigned flags) {
  const std::wstring wide = Wide(text);
  RECT rc{r.left, r.top, r.right, r.bottom};
  // With DT_CALCRECT nothing is drawn and r receives the measured rectangle. Returns the text's
  // height, 0 on failure.
  const int h = DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &rc, flags);
  if (flags & DT_CALCRECT) r = port::TRect{rc.left, rc.top, rc.right, rc.bottom};
  return h;
}

}  // namespace win32
