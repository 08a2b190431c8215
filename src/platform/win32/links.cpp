/*
 * Implements the hyperlink label and hyperlink picture controls on Win32. Each control owns a
 * window object, UrlLabelWindow or UrlImageWindow, which is created first and handed to
 * CreateWindowExW as its creation parameter; its HandleMessage answers that window's messages. The
 * label window converts mouse positions from pixels to the description's units and passes presses,
 * moves and releases to its TProUrlLabel, which sets the colour and decides whether to open. The
 * image window reports only a finished click to its TProUrlImage. UrlLabel writes text and size
 * changes into the link's Caption, Width and Height, so the link's own hit test matches the
 * window.
 */
#include "platform/win32/links.h"

#include <cctype>

#include "platform/win32/canvas.h"
#include "platform/win32/text.h"

namespace win32 {

const char* const kUrlLabelClass = "TProUrlLabel";
const char* const kUrlImageClass = "TProUrlImage";

// The hyperlink label: a window of its own that captures the mouse while a
// button is held on it, feeds the link its mouse, and paints in its colour.
class UrlLabelWindow : public Window {
 public:
  // The link's Width and Height are in the description's units, the same units HandleMessage
  // converts mouse positions into. The font is a copy that this window owns and deletes; the
  // form's font is left untouched.
  UrlLabelWindow(const ui::ControlDesc& d, HFONT formFont) {
    link_.Caption = d.caption;
    link_.URL = d.url;
    link_.Width = d.bounds.width;
    link_.Height = d.bounds.height;
    align_ = ui::TextAlignment(d);
    // The window's font in the link's colour, without underline.
    LOGFONTW lf{};
    GetObjectW(formFont, sizeof lf, &lf);
    lf.lfUnderline = FALSE;
    font_ = CreateFontIndirectW(&lf);
  }
  ~UrlLabelWindow() override {
    if (font_) DeleteObject(font_);
  }
  widgets::TProUrlLabel& Link() { return link_; }
  HFONT font() const { return font_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    // The link measures in the description's units.
    const int dpi = LayoutDpi(hwnd_);
    // Computed for every message but used only by the mouse cases. The cast to short keeps
    // positions left of or above the window negative while the mouse is captured (0xFFF6 becomes
    // -10), so the link sees them as outside.
    const int x = FromPixels(static_cast<short>(LOWORD(lp)), dpi), y = FromPixels(static_cast<short>(HIWORD(lp)), dpi);
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, font_);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorRef(link_.Color()));
        const std::wstring text = Wide(link_.Caption);
        // align_ comes from the description's alignment, so the caption is drawn within the whole
        // client rectangle.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_EXPANDTABS | align_);
        SelectObject(dc, old);
        EndPaint(hwnd_, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        // With the mouse captured, the release still arrives here when it happens outside the
        // window. The press may change the link's colour, so the window is repainted.
        SetCapture(hwnd_);
        link_.MouseDown();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case WM_MOUSEMOVE:
        if (GetCapture() == hwnd_) {
          const port::TColor before = link_.Color();
          link_.MouseMove(x, y);
          // Repainting only when the colour changes avoids a redraw on every move.
          if (link_.Color() != before) InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (GetCapture() == hwnd_) {
          // The link decides (and opens) before the capture goes, which would end the press.
          link_.MouseUp(x, y);
          ReleaseCapture();
          InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
      case WM_CAPTURECHANGED:
        // A press taken away by another window opens nothing.
        link_.MouseUp(-1, -1);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case WM_SETFONT: {
        // The form's font (at a new DPI), without underline.
        LOGFONTW lf{};
        // A null or unreadable font leaves the current one in place. A nonzero lp is the redraw
        // flag of WM_SETFONT.
        if (!wp || !GetObjectW(reinterpret_cast<HFONT>(wp), sizeof lf, &lf)) return 0;
        lf.lfUnderline = FALSE;
        if (font_) DeleteObject(font_);
        font_ = CreateFontIndirectW(&lf);
        if (lp) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
      }
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      default:
        return DefWindowProcW(hwnd_, msg, wp, lp);
    }
  }

 private:
  widgets::TProUrlLabel link_;
  unsigned align_ = DT_LEFT;
  HFONT font_ = nullptr;
};

// The hyperlink picture: a bitmap resource of the program, sized to it; a
// click (press and release on it) goes to the image's Click.
class UrlImageWindow : public Window {
 public:
  UrlImageWindow(const ui::ControlDesc& d, HINSTANCE inst) {
    image_.URL = d.url;
    std::string name = d.picture;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty())
      bitmap_ = static_cast<HBITMAP>(LoadImageA(inst, name.c_str(), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  }
  ~UrlImageWindow() override {
    if (bitmap_) DeleteObject(bitmap_);
  }
  widgets::TProUrlImage& Image() { return image_; }
  // The picture's size, or none without a picture.
  SIZE PictureSize() const {
    // With no picture name, or a bitmap that failed to load, the size is 0 by 0, and Create falls
    // back to the description's bounds.
    BITMAP bm{};
    if (!bitmap_ || !GetObjectA(bitmap_, sizeof bm, &bm)) return {0, 0};
    return {bm.bmWidth, bm.bmHeight};
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        if (bitmap_) {
          HDC mem = CreateCompatibleDC(dc);
          HGDIOBJ old = SelectObject(mem, bitmap_);
          const SIZE sz = PictureSize();
          // Scaled with the form's DPI; at 96 copied as it is.
          if (r.right == sz.cx && r.bottom == sz.cy) {
            BitBlt(dc, 0, 0, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
          } else {
            SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, sz.cx, sz.cy, SRCCOPY);
          }
          SelectObject(mem, old);
          DeleteDC(mem);
        }
        EndPaint(hwnd_, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN:
        SetCapture(hwnd_);
        down_ = true;
        return 0;
      case WM_LBUTTONUP: {
        // Read before releasing the capture, because WM_CAPTURECHANGED clears down_. A click needs
        // the press to have started here and the release to land inside, so a release at (-3, 5)
        // opens nothing.
        const bool was = down_ && GetCapture() == hwnd_;
        down_ = false;
        if (GetCapture() == hwnd_) ReleaseCapture();
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT r;
        GetClientRect(hwnd_, &r);
        if (was && PtInRect(&r, p)) image_.Click();
        return 0;
      }
      case WM_CAPTURECHANGED:
        down_ = false;
        return 0;
      default:
        return DefWindowProcW(hwnd_, msg, wp, lp);
    }
  }

 private:
  widgets::TProUrlImage image_;
  HBITMAP bitmap_ = nullptr;
  bool down_ = false;
};

UrlLabel::UrlLabel(const ui::ControlDesc& d, std::unique_ptr<UrlLabelWindow> window)
    : NativeControl(d, window->hwnd(), nullptr, window->font()), w_(std::move(window)) {}

UrlLabel::~UrlLabel() = default;

Created UrlLabel::Create(const CreateArgs& a) {
  const ui::Rect b = a.Bounds();
  auto w = std::make_unique<UrlLabelWindow>(a.desc, a.font);
  HWND h = CreateWindowExW(0, Wide(kUrlLabelClass).c_str(), Wide(a.Caption()).c_str(), a.Style(), b.left, b.top,
                           b.width, b.height, a.parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.id)), a.instance,
                           static_cast<Window*>(w.get()));
  if (!h) throw base::Error("ウィンドウを作成できません");
  // The window object moves into the control, so it lives exactly as long as the control that
  // wraps its handle.
  return {std::make_unique<UrlLabel>(a.desc, std::move(w)), h};
}

widgets::TProUrlLabel& UrlLabel::Link() { return w_->Link(); }

std::string UrlLabel::Text() const { return w_->Link().Caption; }

void UrlLabel::SetText(const std::string& t) {
  w_->Link().Caption = t;
  // Repaints so that the new caption replaces the old one.
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void UrlLabel::SetBounds(const ui::Rect& r) {
  NativeControl::SetBounds(r);
  // Keeps the link's size equal to the window's, so a release inside the new bounds still counts
  // as inside.
  w_->Link().Width = r.width;
  w_->Link().Height = r.height;
}

UrlImage::UrlImage(const ui::ControlDesc& d, std::unique_ptr<UrlImageWindow> window)
    : NativeControl(d, window->hwnd(), nullptr, nullptr), w_(std::move(window)) {}

UrlImage::~UrlImage() = default;

Created UrlImage::Create(const CreateArgs& a) {
  const ui::Rect b = a.Bounds();
  auto w = std::make_unique<UrlImageWindow>(a.desc, a.instance);
  // Sized to its picture, scaled with the form.
  const SIZE pic = w->PictureSize();
  // Px scales the picture's pixel size to the form's DPI; without a picture the description's
  // width and height are used.
  const int iw = pic.cx > 0 ? a.Px(pic.cx) : b.width, ih = pic.cy > 0 ? a.Px(pic.cy) : b.height;
  HWND h =
      CreateWindowExW(0, Wide(kUrlImageClass).c_str(), L"", a.Style(), b.left, b.top, iw, ih, a.parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.id)), a.instance, static_cast<Window*>(w.get()));
  if (!h) throw base::Error("ウィンドウを作成できません");
  return {std::make_unique<UrlImage>(a.desc, std::move(w)), h};
}

widgets::TProUrlImage& UrlImage::Image() { return w_->Image(); }

}  // namespace win32
