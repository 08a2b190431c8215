/*
 * Builds and runs the program's forms on Win32. Win32App registers the window classes, caches
 * fonts, creates Win32Form objects from form descriptions and runs the message loops. Each
 * Win32Form turns its list of ControlDesc records into native child windows, or windowless labels
 * it paints itself, wrapped in ui::Control objects that are found by name or by command id. Every
 * queued message goes through Win32App::DispatchOne: the owning form's PreTranslate may consume it
 * (Tab, Enter, Escape, mnemonics, context menu), otherwise it is dispatched, and then the
 * default-button highlight is refreshed. Window::StaticProc reaches the C++ object through
 * GWLP_USERDATA, set from the create parameter at WM_NCCREATE, and every call into the FormEvents
 * sink is wrapped by Guard.
 */
#include "platform/win32/win32_ui.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>

#include "platform/win32/win32_canvas.h"
#include "platform/win32/win32_text.h"

namespace win32 {
namespace {

// Command ids are this base plus the control's index in desc.controls, and byId_ maps an id from
// WM_COMMAND back to its description; for example the control at index 3 gets id 103.
constexpr int kFirstControlId = 100;
// Registered by the Win32App constructor with Window::StaticProc; used for panels and for group
// boxes that contain controls.
const char* const kPanelClass = "TPanel";

// The buffer gets one byte more than the reported length for the terminating zero, then is cut to
// the count GetWindowTextA copied (zero on failure), so the string never ends in a stray zero.
std::string WindowText(HWND h) {
  const int n = GetWindowTextLengthA(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  const int got = GetWindowTextA(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return s;
}

// Names of 64 characters or more come back truncated; the comparisons here use only short class
// names.
std::string ClassOf(HWND h) {
  char name[64] = {};
  GetClassNameA(h, name, sizeof name);
  return name;
}

// Case-insensitive, so the class created as "EDIT" in CreateControls matches the "Edit" tested in
// MoveFocus and Mnemonic.
bool IsClass(HWND h, const char* cls) { return lstrcmpiA(ClassOf(h).c_str(), cls) == 0; }

// Check boxes and group boxes share the Button class; the BS_TYPEMASK bits tell them apart, so
// only plain and default push buttons pass.
bool IsPushButton(HWND h) {
  if (!h || !IsClass(h, "Button")) return false;
  const LONG type = GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The accelerator character of a caption: the one after a single "&".
char AcceleratorOf(const std::string& caption) {
  // "&&" is skipped as a literal ampersand; the first single "&" gives the following character
  // upper-cased. For "Save && &Quit" the pair at index 5 is skipped and the "&" at index 8 yields
  // 'Q'. A caption without one, or ending in a lone "&", gives 0.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

// The high bit of GetKeyState is set when the key was down as of the message being processed, not
// at this instant.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// A control of the form layer over a native window.
template <typename Base>
class NativeControl : public Base {
 public:
  // text_ is the window that Text and SetText use: a group box with children passes its frame
  // button, every other control passes null and uses its own window. desc_ is kept by reference,
  // so the form description must outlive the control.
  NativeControl(const ui::ControlDesc& d, HWND h, HWND textWindow, HFONT font)
      : desc_(d), hwnd_(h), text_(textWindow ? textWindow : h), font_(font) {}
  const ui::ControlDesc& Desc() const override { return desc_; }
  // The screen rectangle is mapped into the parent's client coordinates by treating the RECT as
  // two POINTs, so the result is in the same space as ControlDesc.bounds.
  ui::Rect Bounds() const override {
    RECT r;
    GetWindowRect(hwnd_, &r);
    MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  void SetBounds(const ui::Rect& r) override {
    // The caller gives the visible height and the combo box's open list is added as CreateControls
    // does: height 20 with itemHeight 14 and 3 items becomes 20 + 14 * 4 = 76.
    int h = r.height;
    // A drop-down list's window height includes its open list.
    if (desc_.kind == ui::Kind::ComboBox) h += desc_.itemHeight * static_cast<int>(desc_.items.size() + 1);
    MoveWindow(hwnd_, r.left, r.top, r.width, h, TRUE);
  }
  // Reads the control's own WS_VISIBLE bit rather than IsWindowVisible, so a control inside a
  // hidden container still reports its own setting.
  bool Visible() const override { return (GetWindowLongA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
  // SW_SHOWNA shows the control without activating anything.
  void SetVisible(bool v) override { ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE); }
  std::string Text() const override { return WindowText(text_); }
  // A right-aligned label is refitted after every text change so its right edge stays anchored.
  void SetText(const std::string& t) override {
    SetWindowTextA(text_, t.c_str());
    if (desc_.Has(ui::AlignRight)) FitToText();
  }
  bool Enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool e) override { EnableWindow(hwnd_, e ? TRUE : FALSE); }
  void BringToFront() override { SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
  void SetFocus() override { ::SetFocus(hwnd_); }

 protected:
  // A label sized to its text whose right edge stays where it is.
  void FitToText() {
    // Measures hwnd_'s text in the font given at construction; DT_CALCRECT only computes the size,
    // and the old font is put back before the DC is released. The height is kept and the left edge
    // moves: bounds left 100, width 80 and a new text 50 wide give left 130, width 50.
    const std::string t = WindowText(hwnd_);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    RECT calc{0, 0, 0, 0};
    DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    const ui::Rect b = Bounds();
    const int width = calc.right - calc.left;
    MoveWindow(hwnd_, b.left + b.width - width, b.top, width, b.height, TRUE);
  }

  const ui::ControlDesc& desc_;
  HWND hwnd_;
  HWND text_;
  HFONT font_;
};

// A list box over a native LISTBOX; every indexed call checks the index against Count first and
// throws kListIndexError when outside.
class NativeListBox : public NativeControl<ui::ListBox> {
 public:
  using NativeControl::NativeControl;
  int Count() const override { return static_cast<int>(SendMessageA(hwnd_, LB_GETCOUNT, 0, 0)); }
  // The length is asked before the text so the buffer holds the whole entry plus its terminating
  // zero; a failed read leaves an empty string.
  std::string Item(int i) const override {
    if (i < 0 || i >= Count()) throw base::Error(base::kListIndexError);
    const LRESULT n = SendMessageA(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n == LB_ERR) throw base::Error(base::kListIndexError);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    const LRESULT got = SendMessageA(hwnd_, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return s;
  }
  void Append(const std::string& t) override {
    // Without LBS_SORT the string goes to the end.
    const LRESULT r = SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    // LB_ERRSPACE means the list box could not allocate room for the string.
    if (r == LB_ERR || r == LB_ERRSPACE) throw base::Error(base::kListInsertError);
  }
  void Delete(int i) override {
    if (i < 0 || i >= Count()) throw base::Error(base::kListIndexError);
    SendMessageA(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  }
  void Clear() override { SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0); }
  // LB_GETSEL returns a positive value when selected, zero when not and LB_ERR (-1) on error,
  // hence the comparison with zero.
  bool Selected(int i) const override {
    if (i < 0 || i >= Count()) throw base::Error(base::kListIndexError);
    return SendMessageA(hwnd_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
  }
  void SetSelected(int i, bool s) override {
    if (i < 0 || i >= Count()) throw base::Error(base::kListIndexError);
    // LB_SETSEL takes the flag in wParam and the index in lParam, the reverse of most list
    // messages.
    SendMessageA(hwnd_, LB_SETSEL, s ? TRUE : FALSE, static_cast<LPARAM>(i));
  }
  int ItemIndex() const override {
    // A multiple-selection list's current entry is the one with the focus rectangle.
    if (Count() == 0) return -1;
    // An empty list answers -1 rather than a caret index of 0.
    return static_cast<int>(SendMessageA(hwnd_, LB_GETCARETINDEX, 0, 0));
  }
  // No range check here; FALSE in lParam makes the list scroll until the entry is fully visible.
  void SetItemIndex(int i) override { SendMessageA(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(i), FALSE); }
};

class NativeCheckBox : public NativeControl<ui::CheckBox> {
 public:
  using NativeControl::NativeControl;
  // BST_INDETERMINATE counts as unchecked.
  bool Checked() const override { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetChecked(bool c) override { SendMessageA(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0); }
};

class NativeComboBox : public NativeControl<ui::ComboBox> {
 public:
  using NativeControl::NativeControl;
  // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected.
  int ItemIndex() const override { return static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0)); }
  void SetItemIndex(int i) override {
    // The range comes from the description's items, which CreateControls added in order; any index
    // outside it clears the selection with -1, so with 3 items both 3 and -2 clear it.
    const int n = static_cast<int>(desc_.items.size());
    SendMessageA(hwnd_, CB_SETCURSEL, (i >= 0 && i < n) ? static_cast<WPARAM>(i) : static_cast<WPARAM>(-1), 0);
  }
};

// The files of one WM_DROPFILES, read whole through DragQueryFileA.
class Win32Drop : public ui::DropSource {
 public:
  // Holds the HDROP of one drop; Finish releases it at most once, whether the handler calls it or
  // the destructor does.
  explicit Win32Drop(HDROP h) : h_(h) {}
  ~Win32Drop() override { Finish(); }
  // The index 0xFFFFFFFF asks DragQueryFileA for the number of files rather than a name.
  int Count() override { return static_cast<int>(DragQueryFileA(h_, 0xFFFFFFFF, nullptr, 0)); }
  std::string Name(int i) override {
    // The length comes first, so no name is cut to a fixed buffer.
    const UINT n = DragQueryFileA(h_, static_cast<UINT>(i), nullptr, 0);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    const UINT got = DragQueryFileA(h_, static_cast<UINT>(i), s.data(), n + 1);
    // Cut to the copied count, never beyond the measured length, which drops the terminating zero.
    s.resize(std::min<size_t>(got, n));
    return s;
  }
  void Finish() override {
    if (!finished_) DragFinish(h_);
    finished_ = true;
  }

 private:
  HDROP h_;
  bool finished_ = false;
};

// Called once per matching font; sets the flag behind lParam and returns 0 to stop the enumeration
// at the first match.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
  *reinterpret_cast<bool*>(p) = true;
  return 0;
}

// A face counts as present when at least one family of that name exists in any character set;
// names longer than LF_FACESIZE - 1 characters are cut by lstrcpynW before the search.
bool FaceExists(const std::wstring& face) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &lf, &FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

// The hyperlink label: a window of its own that captures the mouse while a
// button is held on it, feeds the link its mouse, and paints in its colour.
class UrlLabelWindow : public Window {
 public:
  // The link starts with the caption, URL and size of the description; SetBounds and SetText in
  // NativeUrlLabel keep them in step afterwards.
  UrlLabelWindow(const ui::ControlDesc& d, HFONT formFont) {
    link_.Caption = d.caption;
    link_.URL = d.url;
    link_.Width = d.bounds.width;
    link_.Height = d.bounds.height;
    // Centre wins over right when both flags are set; otherwise left.
    align_ = d.Has(ui::AlignCenter) ? DT_CENTER : d.Has(ui::AlignRight) ? DT_RIGHT : DT_LEFT;
    // The window's font in the link's colour, without underline.
    LOGFONTW lf{};
    // The font is a copy owned by this window and deleted in the destructor; the form's font stays
    // with Win32App.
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
    // The short casts keep coordinates signed, so positions left of or above the window, reported
    // while the mouse is captured, arrive negative.
    const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        // The text is drawn transparently over a button-face fill, in the colour the link reports
        // for its current mouse state.
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, font_);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorRef(link_.Color()));
        const std::string text = ToAnsi(link_.Caption);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_EXPANDTABS | align_);
        SelectObject(dc, old);
        EndPaint(hwnd_, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        // Any of the three buttons captures the mouse so the release is seen even outside the
        // window, and the press repaints in the pressed colour.
        SetCapture(hwnd_);
        link_.MouseDown();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case WM_MOUSEMOVE:
        // Only moves during a press reach the link; the window repaints only when the colour
        // actually changes.
        if (GetCapture() == hwnd_) {
          const port::TColor before = link_.Color();
          link_.MouseMove(x, y);
          if (link_.Color() != before) InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (GetCapture() == hwnd_) {
          // The link decides (and opens) before the capture goes, which would end the press.
          link_.MouseUp(x, y);
          // Releasing the capture sends WM_CAPTURECHANGED, which calls MouseUp(-1, -1) after the
          // real release has been handled.
          ReleaseCapture();
          InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
      case WM_CAPTURECHANGED:
        // A press taken away by another window opens nothing.
        link_.MouseUp(-1, -1);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case WM_SETFONT:
        return 0;  // the link keeps its own font
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      default:
        return DefWindowProcA(hwnd_, msg, wp, lp);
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
  // The picture name is upper-cased before loading; an empty name or a failed load leaves bitmap_
  // null and the window plain.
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
    BITMAP bm{};
    // A zero size also when GetObjectA fails, so callers fall back to the described bounds.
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
        // The bitmap is copied once at its natural size at the top-left corner; any rest of the
        // window keeps the button-face fill.
        if (bitmap_) {
          HDC mem = CreateCompatibleDC(dc);
          HGDIOBJ old = SelectObject(mem, bitmap_);
          const SIZE sz = PictureSize();
          BitBlt(dc, 0, 0, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
          SelectObject(mem, old);
          DeleteDC(mem);
        }
        EndPaint(hwnd_, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN:
        // Only the left button starts a click here, unlike the hyperlink label.
        SetCapture(hwnd_);
        down_ = true;
        return 0;
      case WM_LBUTTONUP: {
        // A click needs the press to have started here, the capture to be still held and the
        // release inside the client area: pressing, dragging out and releasing fails PtInRect, so
        // Click is not called.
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
        // A press interrupted by another window is forgotten.
        down_ = false;
        return 0;
      default:
        return DefWindowProcA(hwnd_, msg, wp, lp);
    }
  }

 private:
  widgets::TProUrlImage image_;
  HBITMAP bitmap_ = nullptr;
  bool down_ = false;
};

class NativeUrlLabel : public NativeControl<ui::UrlLabelControl> {
 public:
  // The text lives in the link's caption rather than in the window text, so SetText invalidates
  // and the paint handler draws the new caption.
  NativeUrlLabel(const ui::ControlDesc& d, UrlLabelWindow& w) : NativeControl(d, w.hwnd(), nullptr, w.font()), w_(w) {}
  widgets::TProUrlLabel& Link() override { return w_.Link(); }
  std::string Text() const override { return w_.Link().Caption; }
  void SetText(const std::string& t) override {
    w_.Link().Caption = t;
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // The link's size is kept in step with the window, since the link is told its Width and Height
  // separately.
  void SetBounds(const ui::Rect& r) override {
    NativeControl::SetBounds(r);
    w_.Link().Width = r.width;
    w_.Link().Height = r.height;
  }

 private:
  UrlLabelWindow& w_;
};

class NativeUrlImage : public NativeControl<ui::UrlImageControl> {
 public:
  // No font: the image draws no text.
  NativeUrlImage(const ui::ControlDesc& d, UrlImageWindow& w) : NativeControl(d, w.hwnd(), nullptr, nullptr), w_(w) {}
  widgets::TProUrlImage& Image() override { return w_.Image(); }

 private:
  UrlImageWindow& w_;
};

// Registered by the Win32App constructor with the hand cursor; CreateControls creates the
// hyperlink windows with these class names.
const char* const kUrlLabelClass = "TProUrlLabel";
const char* const kUrlImageClass = "TProUrlImage";

}  // namespace


// ---- the windowless 3-D label ----

// A TExLabel painted by its form on the form's own surface, in creation order
// after the form's background; it has no window and never takes the focus.
class ExLabelWin : public ui::ExLabelControl {
 public:
  // parent is the window of the label's container, or the form; the font height is stored negated,
  // the same convention as the lfHeight used by Win32App::Font.
  ExLabelWin(const ui::ControlDesc& d, const ui::FormDesc& form, HWND parent) : desc_(d), parent_(parent) {
    label_.caption = d.caption;
    label_.left = d.bounds.left;
    label_.top = d.bounds.top;
    label_.width = d.bounds.width;
    label_.height = d.bounds.height;
    label_.alignment = d.Has(ui::AlignCenter) ? widgets::taCenter
                       : d.Has(ui::AlignRight) ? widgets::taRightJustify
                                               : widgets::taLeftJustify;
    label_.enabled = !d.Has(ui::Disabled);
    // Hidden labels are not painted by PaintOn, and only SetVisible changes this flag.
    visible_ = !d.Has(ui::Hidden);
    // The parent's colour and font.
    label_.color = port::clBtnFace;
    // The face is the form's designed face as written in the description, not the one resolved by
    // Win32App::Font.
    label_.font.name = form.fontFace;
    label_.font.height = -form.fontHeight;
    label_.font.color = port::clWindowText;
    // A request while transparent makes the parent erase its background under
    // the label first; one while opaque paints over what is there.
    label_.onRepaint = [this](bool transparent) { Invalidate(transparent); };
  }

  const ui::ControlDesc& Desc() const override { return desc_; }
  ui::Rect Bounds() const override { return {label_.left, label_.top, label_.width, label_.height}; }
  // Both the old and the new rectangle are invalidated with erase, so nothing of the label stays
  // behind where it was.
  void SetBounds(const ui::Rect& r) override {
    Invalidate(true);
    label_.left = r.left;
    label_.top = r.top;
    label_.width = r.width;
    label_.height = r.height;
    Invalidate(true);
  }
  bool Visible() const override { return visible_; }
  // An unchanged state causes no repaint.
  void SetVisible(bool v) override {
    if (v == visible_) return;
    visible_ = v;
    Invalidate(true);
  }
  std::string Text() const override { return label_.caption; }
  // Changing text over a transparent label needs the background erased first; an opaque one paints
  // its whole rectangle anyway.
  void SetText(const std::string& t) override {
    label_.caption = t;
    Invalidate(label_.Transparent());
  }
  bool Enabled() const override { return label_.enabled; }
  void SetEnabled(bool e) override {
    label_.enabled = e;
    Invalidate(label_.Transparent());
  }
  // No window means no z-order and no focus, so these two do nothing.
  void BringToFront() override {}
  void SetFocus() override {}
  widgets::TExLabel& Label() override { return label_; }

  // In the parent's client coordinates, as stored in the description.
  RECT Rect() const { return {label_.left, label_.top, label_.left + label_.width, label_.top + label_.height}; }
  HWND Parent() const { return parent_; }

  // Paints the label on the parent's context, clipped to its rectangle.
  void PaintOn(HDC dc) const {
    // SaveDC and RestoreDC undo the clip and viewport origin, so the next label and the rest of
    // the paint start from the form's own state.
    if (!visible_) return;
    const int saved = SaveDC(dc);
    const RECT r = Rect();
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    // The label's canvas has its origin at the label's top-left corner.
    SetViewportOrgEx(dc, r.left, r.top, nullptr);
    {
      // The canvas is scoped so it is destroyed before RestoreDC runs.
      GdiCanvas canvas(dc);
      label_.Paint(canvas);
    }
    RestoreDC(dc, saved);
  }

 private:
  // Only the label's rectangle of the parent is invalidated; erase decides whether the parent
  // clears its background first.
  void Invalidate(bool erase) {
    const RECT r = Rect();
    InvalidateRect(parent_, &r, erase ? TRUE : FALSE);
  }

  const ui::ControlDesc& desc_;
  HWND parent_;
  widgets::TExLabel label_;
  bool visible_ = true;
};

// Results are cached per requested face for the process's lifetime, including failed searches.
// When no candidate exists the designed face is returned anyway, and an empty designed face is
// skipped in the search.
std::wstring ResolveFace(const std::string& face) {
  static std::map<std::string, std::wstring> cache;
  auto it = cache.find(face);
  if (it != cache.end()) return it->second;
  // The designed face, then Japanese gothics with the same metrics.
  const std::vector<std::wstring> faces{Widen(face, CP_UTF8), L"MS PGothic", L"IPAPGothic", L"IPA Pゴシック",
                                        L"MS UI Gothic", L"IPAGothic", L"IPAゴシック"};
  std::wstring chosen = faces.front();
  for (const std::wstring& f : faces) {
    if (!f.empty() && FaceExists(f)) {
      chosen = f;
      break;
    }
  }
  return cache[face] = chosen;
}

// ---- Window ----

LRESULT CALLBACK Window::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages that come before WM_NCCREATE find no pointer yet and go to DefWindowProcA.
  Window* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  // WM_NCDESTROY is the last message a window gets: the link is cut in both directions, so the
  // Win32Form destructor sees hwnd_ null and does not destroy the window twice.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return self->HandleMessage(msg, wp, lp);
}

// The panel paints only its lowered bevel; the form's Paint and its children draw the rest.
LRESULT PanelWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      if (bevel_) {
        RECT r;
        GetClientRect(hwnd_, &r);
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_SETFONT:
      // The font is stored so that WM_GETFONT can answer with it.
      font_ = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_COMMAND:
    // Panels and group-box containers are the parents of their controls, so without forwarding a
    // click inside a panel would never reach Win32Form::HandleMessage and its byId_ lookup.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Children's notifications belong to the form.
      return SendMessageA(GetParent(hwnd_), msg, wp, lp);
    default:
      return DefWindowProcA(hwnd_, msg, wp, lp);
  }
}

// ---- Win32Form ----

Win32Form::Win32Form(Win32App& app, const ui::FormDesc& desc, ui::FormEvents& sink, HWND owner)
    : app_(app), desc_(desc), sink_(sink) {
  // When several controls are flagged DefaultButton, the last one in the description wins.
  for (const ui::ControlDesc& d : desc.controls)
    if (d.Has(ui::DefaultButton)) defaultName_ = d.name;
  // A dialog border gives a popup with a modal frame, any other border an overlapped window; both
  // take WS_EX_CONTROLPARENT.
  if (desc.border == ui::FormDesc::Border::Dialog) {
    style_ = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    exStyle_ = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  } else {
    style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    exStyle_ = WS_EX_CONTROLPARENT;
  }
  if (desc.minimizeBox) style_ |= WS_MINIMIZEBOX;
  if (desc.maximizeBox) style_ |= WS_MAXIMIZEBOX;
  // The description gives the client size; AdjustWindowRectEx grows it to the outer size the
  // window needs for that style.
  RECT r{0, 0, desc.clientWidth, desc.clientHeight};
  AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = desc.left, y = desc.top;
  // A centred form ignores desc.left and desc.top and is centred on the primary screen.
  if (desc.centered) {
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  }
  // Each form class is registered once, with the program's icon, and reused for later forms of the
  // same class name.
  const std::string& cls = app_.WindowClass(desc.className);
  // this is passed as the create parameter, so StaticProc sets hwnd_ during the call; a null hwnd_
  // afterwards means creation failed.
  CreateWindowExA(exStyle_, cls.c_str(), ToAnsi(desc.caption).c_str(), style_, x, y, w, h, owner, nullptr,
                  app_.instance(), static_cast<Window*>(this));
  if (!hwnd_) throw base::Error("ウィンドウを作成できません");
  // The form's font is set before any control exists, so children and containers can all take the
  // same cached font.
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(app_.Font(desc.fontFace, desc.fontHeight)), FALSE);
  CreateControls();
  // Menu ids are the item's index plus one, which keeps 0 free for "nothing chosen" in ShowPopup;
  // separators take an index but no id.
  if (!desc.popup.empty()) {
    popup_ = CreatePopupMenu();
    for (size_t i = 0; i < desc.popup.size(); ++i) {
      const ui::MenuItemDesc& m = desc.popup[i];
      if (m.caption == "-") AppendMenuA(popup_, MF_SEPARATOR, 0, nullptr);
      else AppendMenuA(popup_, MF_STRING, i + 1, ToAnsi(m.caption).c_str());
    }
  }
}

// Leaving forms_ and clearing main_ first keeps FormOf and OwnerWindow from reaching this form
// once it is gone.
Win32Form::~Win32Form() {
  auto& f = app_.forms_;
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  if (app_.main_ == this) app_.main_ = nullptr;
  if (hwnd_) DestroyWindow(hwnd_);
  if (popup_) DestroyMenu(popup_);
}

// A control's parent must come before it in the description, because hwnds_.at throws
// std::out_of_range for a name not yet created.
void Win32Form::CreateControls() {
  std::vector<HWND> frames;  // the frames of group boxes with controls inside
  HFONT font = app_.Font(desc_.fontFace, desc_.fontHeight);
  HINSTANCE inst = app_.instance();
  for (size_t i = 0; i < desc_.controls.size(); ++i) {
    const ui::ControlDesc& d = desc_.controls[i];
    const int id = kFirstControlId + static_cast<int>(i);
    HWND parent = d.parent.empty() ? hwnd_ : hwnds_.at(d.parent);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (!d.Has(ui::Hidden)) style |= WS_VISIBLE;
    if (d.Has(ui::Disabled)) style |= WS_DISABLED;
    DWORD ex = 0;
    const char* cls = "STATIC";
    const ui::Rect& b = d.bounds;
    int height = b.height;
    bool hasChildren = false;
    // Any control naming this one as parent makes it a container: a group box with children
    // becomes a panel window with a frame inside.
    for (const auto& c : desc_.controls) hasChildren = hasChildren || c.parent == d.name;
    const std::string caption = ToAnsi(d.caption);
    HWND h = nullptr, text = nullptr;
    switch (d.kind) {
      case ui::Kind::Label:
        // Without SS_NOPREFIX, "&" underlines the accelerator.
        style |= d.Has(ui::AlignRight) ? SS_RIGHT : d.Has(ui::AlignCenter) ? SS_CENTER : SS_LEFTNOWORDWRAP;
        break;
      case ui::Kind::Edit:
        cls = "EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ui::Kind::Button:
        cls = "BUTTON";
        style |= WS_TABSTOP | (d.Has(ui::DefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case ui::Kind::ListBox:
        cls = "LISTBOX";
        style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        if (d.Has(ui::MultiSelect)) style |= LBS_EXTENDEDSEL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ui::Kind::CheckBox:
        cls = "BUTTON";
        style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case ui::Kind::ComboBox:
        cls = "COMBOBOX";
        style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        // The window height includes the open list: height 21 with itemHeight 15 and 4 items gives
        // 21 + 15 * 5 = 96.
        height += d.itemHeight * static_cast<int>(d.items.size() + 1);
        break;
      case ui::Kind::GroupBox:
        cls = "BUTTON";
        style |= BS_GROUPBOX;
        break;
      case ui::Kind::Panel:
        cls = kPanelClass;
        break;
      default:
        break;
    }
    // A windowless label gets a null entry in hwnds_, so its name resolves while ControlHwnd gives
    // null, and Mnemonic passes over it because IsWindowVisible(nullptr) is false.
    if (d.kind == ui::Kind::ExLabel) {
      // Windowless: the form paints it (see Paint), so it is not a child window.
      auto label = std::make_unique<ExLabelWin>(d, desc_, parent);
      exLabels_.push_back(label.get());
      hwnds_[d.name] = nullptr;
      byId_[id] = &d;
      controls_[d.name] = std::move(label);
      continue;
    }
    // Each hyperlink window is a C++ object kept in windows_ alongside its wrapper, so it lives as
    // long as the form.
    if (d.kind == ui::Kind::UrlLabel || d.kind == ui::Kind::UrlImage) {
      std::unique_ptr<ui::Control> ctl;
      HWND lh = nullptr;
      if (d.kind == ui::Kind::UrlLabel) {
        auto w = std::make_unique<UrlLabelWindow>(d, font);
        lh = CreateWindowExA(0, kUrlLabelClass, caption.c_str(), style, b.left, b.top, b.width, b.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, static_cast<Window*>(w.get()));
        if (!lh) throw base::Error("ウィンドウを作成できません");
        ctl = std::make_unique<NativeUrlLabel>(d, *w);
        windows_.push_back(std::move(w));
      } else {
        auto w = std::make_unique<UrlImageWindow>(d, inst);
        // Sized to its picture.
        const SIZE pic = w->PictureSize();
        // An 88 by 31 bitmap gives an 88 by 31 window whatever the bounds say; without a picture
        // the bounds are used.
        const int iw = pic.cx > 0 ? pic.cx : b.width, ih = pic.cy > 0 ? pic.cy : b.height;
        lh = CreateWindowExA(0, kUrlImageClass, "", style, b.left, b.top, iw, ih, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, static_cast<Window*>(w.get()));
        if (!lh) throw base::Error("ウィンドウを作成できません");
        ctl = std::make_unique<NativeUrlImage>(d, *w);
        windows_.push_back(std::move(w));
      }
      // Hints are attached here only to the hyperlink controls.
      if (!d.hint.empty()) AddHint(lh, d.hint);
      hwnds_[d.name] = lh;
      byId_[id] = &d;
      controls_[d.name] = std::move(ctl);
      continue;
    }
    if (d.kind == ui::Kind::Panel || (d.kind == ui::Kind::GroupBox && hasChildren)) {
      // A container of our own that forwards its children's notifications;
      // a group box draws the frame of one with children.
      panels_.push_back(std::make_unique<PanelWindow>(d.Has(ui::BevelLowered)));
      // No WS_CLIPCHILDREN anywhere: a group box does not paint its inside, its parent does.
      DWORD pstyle = (style & (WS_VISIBLE | WS_DISABLED)) | WS_CHILD | WS_CLIPSIBLINGS;
      // A panel shows its caption as window text; a group-box container has none because its frame
      // child carries the caption.
      h = CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, d.kind == ui::Kind::Panel ? caption.c_str() : "",
                          pstyle, b.left, b.top, b.width, b.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          inst, static_cast<Window*>(panels_.back().get()));
      if (d.kind == ui::Kind::GroupBox) {
        // The frame fills the container from its top-left corner, and as text_ of the control it
        // is the window whose caption Text and SetText use.
        text = CreateWindowExA(0, "BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX,
                               0, 0, b.width, b.height, h, nullptr, inst, nullptr);
        SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Sent below the box's controls once they exist (a new child goes below its siblings).
        frames.push_back(text);
      }
    } else {
      // Plain controls get no create parameter: they run on their system class procedures and
      // report to their parent through WM_COMMAND.
      h = CreateWindowExA(ex, cls, caption.c_str(), style, b.left, b.top, b.width, height, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    }
    if (!h) throw base::Error("ウィンドウを作成できません");
    // The font is sent again to the containers, which PanelWindow stores for WM_GETFONT.
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    std::unique_ptr<ui::Control> ctl;
    switch (d.kind) {
      case ui::Kind::ListBox:
        // 12 pixels when the description gives no item height.
        SendMessageA(h, LB_SETITEMHEIGHT, 0, d.itemHeight > 0 ? d.itemHeight : 12);
        ctl = std::make_unique<NativeListBox>(d, h, nullptr, font);
        break;
      case ui::Kind::CheckBox:
        ctl = std::make_unique<NativeCheckBox>(d, h, nullptr, font);
        // The description's initial check state, set before the control is registered.
        if (d.Has(ui::Checked)) SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
        break;
      case ui::Kind::ComboBox:
        // Added in description order without CBS_SORT, so list indexes match desc.items as
        // NativeComboBox::SetItemIndex assumes.
        for (const std::string& item : d.items)
          SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToAnsi(item).c_str()));
        if (d.itemHeight > 0) SendMessageA(h, CB_SETITEMHEIGHT, 0, d.itemHeight);
        ctl = std::make_unique<NativeComboBox>(d, h, nullptr, font);
        break;
      case ui::Kind::Edit:
        // A limit of 0 raises the text limit to the system's maximum.
        SendMessageA(h, EM_LIMITTEXT, 0, 0);  // no length limit beyond the system's
        [[fallthrough]];
      default:
        // Labels, buttons, edits, panels and group boxes share the generic wrapper; only a
        // group-box container passes a separate text window.
        ctl = std::make_unique<NativeControl<ui::Control>>(d, h, text, font);
        break;
    }
    // Each control is registered under its name and its command id, which Find, ControlHwnd and
    // WM_COMMAND rely on.
    hwnds_[d.name] = h;
    byId_[id] = &d;
    controls_[d.name] = std::move(ctl);
  }
  // A frame above its box's controls would paint over them.
  for (HWND f : frames) SetWindowPos(f, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Null for a name the description does not have.
ui::Control* Win32Form::Find(const std::string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second.get();
}

// Only an exact handle matches, so a focused window that is a part of a control maps to no
// control.
ui::Control* Win32Form::FocusedControl() {
  HWND focus = GetFocus();
  if (!focus) return nullptr;  // windowless controls have no handle to match
  for (const auto& [name, h] : hwnds_)
    if (h == focus) return Find(name);
  return nullptr;
}

// Clearing defaultShown_ makes UpdateDefaultButton send the styles again even when the same button
// stays in front.
void Win32Form::SetDefaultButton(ui::Control& button) {
  defaultName_ = button.Desc().name;
  defaultShown_ = nullptr;
  UpdateDefaultButton();
}

void Win32Form::AddHint(HWND control, const std::string& hint) {
  // One tooltip per form, created on the first hint and owned by the form window; when it cannot
  // be created, hints are dropped without error.
  if (!tooltip_) {
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               app_.instance(), nullptr);
    if (!tooltip_) return;
    SendMessageA(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(app_.Font(desc_.fontFace, desc_.fontHeight)), FALSE);
  }
  const std::string text = ToAnsi(hint);
  TOOLINFOA ti{};
  // The first version of the record, which every comctl32 accepts.
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch that
  // control's mouse messages itself.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = const_cast<char*>(text.c_str());
  SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

// Visible child windows are cut out of the clip first, so an overlapping label never paints over
// them; only labels parented to the form itself and meeting the update rectangle are painted.
void Win32Form::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!exLabels_.empty()) {
    // Child windows paint themselves: keep the labels off them.
    for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
      ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    for (const ExLabelWin* l : exLabels_) {
      RECT r = l->Rect(), hit;
      if (l->Parent() == hwnd_ && IntersectRect(&hit, &r, &ps.rcPaint)) l->PaintOn(dc);
    }
  }
  EndPaint(hwnd_, &ps);
}

HWND Win32Form::ControlHwnd(const std::string& name) const {
  auto it = hwnds_.find(name);
  return it == hwnds_.end() ? nullptr : it->second;
}

// While minimised a size set by SetClientSize is reported before it is applied, so the core sees
// the size it asked for.
SIZE Win32Form::ClientSize() const {
  if (IsIconic(hwnd_) && hasPendingSize_) return pendingSize_;
  if (IsIconic(hwnd_)) {
    // A minimised window's client size is that of its restored placement.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(hwnd_, &wp);
    // For example, a normal position 400 by 300 with a frame adding 16 by 39 reports a client size
    // of 384 by 261.
    RECT adj{0, 0, 0, 0};
    AdjustWindowRectEx(&adj, style_, FALSE, exStyle_);
    return {(wp.rcNormalPosition.right - wp.rcNormalPosition.left) - (adj.right - adj.left),
            (wp.rcNormalPosition.bottom - wp.rcNormalPosition.top) - (adj.bottom - adj.top)};
  }
  RECT r;
  GetClientRect(hwnd_, &r);
  // The client rectangle's left and top are always 0, so right and bottom are the size.
  return {r.right, r.bottom};
}

int Win32Form::ClientWidth() const { return ClientSize().cx; }

int Win32Form::ClientHeight() const { return ClientSize().cy; }

void Win32Form::SetClientSize(int width, int height) {
  if (IsIconic(hwnd_)) {
    // Applied when the window is restored: a minimised window's size is not its own.
    pendingSize_ = {width, height};
    hasPendingSize_ = true;
    return;
  }
  // The client size is grown to the outer size with the form's own styles; the position and
  // z-order stay.
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::SetWindowState(ui::WindowState state) {
  // A hidden form ignores state changes, and minimising an already minimised form does nothing.
  if (!IsWindowVisible(hwnd_)) return;
  if (state == ui::WindowState::Minimized) {
    // A minimised window loses its focus (Wine sends no deactivation for it):
    // the control that had it gets it back on restoring.
    if (!IsIconic(hwnd_)) {
      RememberFocus();
      ShowWindow(hwnd_, SW_MINIMIZE);
    }
    return;
  }
  // Restoring comes first, because a size kept while minimised can only be applied to a restored
  // window.
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  if (hasPendingSize_) {
    hasPendingSize_ = false;
    SetClientSize(pendingSize_.cx, pendingSize_.cy);
  }
}

bool Win32Form::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

// Goes through WM_CLOSE, so a modal form ends with mrCancel and a modeless one asks the close
// query.
void Win32Form::Close() { SendMessageA(hwnd_, WM_CLOSE, 0, 0); }

void Win32Form::Show() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  // The first tab stop gets the focus unless one of this form's children already has it.
  if (!GetFocus() || !IsChild(hwnd_, GetFocus())) FocusFirst();
  UpdateDefaultButton();
}

// The owner is disabled only when it was enabled and is re-enabled afterwards. The loop dispatches
// every message of the program until EndModal sets a result; the form is hidden, not destroyed,
// and a loop left without a result answers mrCancel.
int Win32Form::ShowModal() {
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  modal_ = true;
  modalResult_ = ui::mrNone;
  focus_ = nullptr;
  Show();
  // A modal form always starts at its first tab stop, even when Show left the focus elsewhere.
  FocusFirst();
  MSG msg;
  while (modalResult_ == ui::mrNone) {
    const BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      // The program is ending: pass the quit on to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A GetMessageA error ends the modal loop as a cancel.
    if (r < 0) break;
    app_.DispatchOne(msg);
  }
  if (ownerEnabled) EnableWindow(owner, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  modal_ = false;
  const int result = modalResult_ == ui::mrNone ? ui::mrCancel : modalResult_;
  modalResult_ = ui::mrNone;
  return result;
}

// The posted WM_NULL makes a waiting GetMessageA return, so the loop sees the result at once.
void Win32Form::EndModal(int result) {
  modalResult_ = result;
  PostMessageA(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
}

void Win32Form::Guard(const std::function<void()>& handler) {
  // No exception may cross the window procedure; the policy is the core's.
  ui::Dispatch(app_, handler);
}

// A control with a modal result ends the modal loop instead of running its onClick: a button with
// mrOk closes the modal form and invokes nothing.
void Win32Form::Click(const ui::ControlDesc& d) {
  if (d.modalResult != ui::mrNone) {
    EndModal(d.modalResult);
    return;
  }
  // The handler is invoked by name through the sink, inside Guard.
  if (!d.onClick.empty()) Guard([&] { sink_.Invoke(d.onClick); });
}

std::vector<HWND> Win32Form::TabStops() const {
  // The tab order is hierarchical: a container's place holds its children in their own order.
  std::vector<HWND> out;
  // Controls with a negative tabOrder are left out, and the stable sort keeps description order
  // for equal tabOrder values; containers are entered where they stand, and labels are skipped.
  std::function<void(const std::string&)> walk = [&](const std::string& parent) {
    std::vector<const ui::ControlDesc*> kids;
    for (const auto& c : desc_.controls)
      if (c.parent == parent && c.tabOrder >= 0) kids.push_back(&c);
    std::stable_sort(kids.begin(), kids.end(),
                     [](const ui::ControlDesc* a, const ui::ControlDesc* b) { return a->tabOrder < b->tabOrder; });
    for (const ui::ControlDesc* c : kids) {
      switch (c->kind) {
        case ui::Kind::Panel:
        case ui::Kind::GroupBox:
          walk(c->name);
          break;
        case ui::Kind::Edit:
        case ui::Kind::Button:
        case ui::Kind::ListBox:
        case ui::Kind::CheckBox:
        case ui::Kind::ComboBox:
          out.push_back(hwnds_.at(c->name));
          break;
        default:
          break;
      }
    }
  };
  walk("");
  // IsWindowVisible also checks the ancestors, so the controls of a hidden panel drop out with it.
  out.erase(std::remove_if(out.begin(), out.end(), [](HWND h) { return !IsWindowVisible(h) || !IsWindowEnabled(h); }),
            out.end());
  return out;
}

// Without any usable tab stop the form window itself takes the focus, and its WM_SETFOCUS handler
// tries RestoreFocus.
void Win32Form::FocusFirst() {
  const std::vector<HWND> stops = TabStops();
  if (!stops.empty()) ::SetFocus(stops.front());
  else ::SetFocus(hwnd_);
}

// The order wraps around: with 3 stops, forward from index 2 gives 0 and backward from 0 gives 2;
// a focus matching no stop starts at the first or the last.
void Win32Form::MoveFocus(bool forward) {
  const std::vector<HWND> stops = TabStops();
  if (stops.empty()) return;
  HWND f = GetFocus();
  // The focus may sit in a part of a control (the edit of a combo box).
  while (f && GetParent(f) && std::find(stops.begin(), stops.end(), f) == stops.end() && IsChild(hwnd_, f))
    f = GetParent(f);
  auto it = std::find(stops.begin(), stops.end(), f);
  size_t i;
  if (it == stops.end()) i = forward ? 0 : stops.size() - 1;
  else {
    const size_t at = static_cast<size_t>(it - stops.begin());
    i = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  HWND next = stops[i];
  ::SetFocus(next);
  // An edit box entered with Tab has its text selected, as in a dialog.
  if (IsClass(next, "Edit")) SendMessageA(next, EM_SETSEL, 0, -1);
}

// Controls are tried in description order and the first visible, enabled match wins; a label with
// an unknown focusControl passes to the next candidate.
bool Win32Form::Mnemonic(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const ui::ControlDesc& d : desc_.controls) {
    if (AcceleratorOf(d.caption) != c) continue;
    HWND h = hwnds_.at(d.name);
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    switch (d.kind) {
      case ui::Kind::Button:
        // Pressed where it is: the focus stays on the control that had it.
        Click(d);
        return true;
      case ui::Kind::CheckBox:
        ::SetFocus(h);
        // BM_SETCHECK sends no notification, so the toggle is made here and Click is called only
        // when the check box has an onClick.
        SendMessageA(h, BM_SETCHECK, SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        if (!d.onClick.empty()) Click(d);
        return true;
      case ui::Kind::Label: {
        auto target = hwnds_.find(d.focusControl);
        if (target == hwnds_.end()) continue;
        if (IsWindowVisible(target->second) && IsWindowEnabled(target->second)) {
          ::SetFocus(target->second);
          if (IsClass(target->second, "Edit")) SendMessageA(target->second, EM_SETSEL, 0, -1);
        }
        return true;
      }
      default:
        continue;
    }
  }
  return false;
}

// The focused push button is shown as the default; otherwise the named default button is. For
// example, tabbing from an edit to a Cancel button gives Cancel the default style and every other
// button the plain one.
void Win32Form::UpdateDefaultButton() {
  HWND focus = GetFocus();
  HWND want = nullptr;
  if (focus && IsChild(hwnd_, focus) && IsPushButton(focus)) {
    want = focus;
  } else if (!defaultName_.empty()) {
    want = hwnds_.at(defaultName_);
  }
  // defaultShown_ caches the button last drawn as default, so unchanged states send nothing.
  if (want == defaultShown_) return;
  for (const ui::ControlDesc& d : desc_.controls) {
    if (d.kind != ui::Kind::Button) continue;
    HWND h = hwnds_.at(d.name);
    SendMessageA(h, BM_SETSTYLE, h == want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  defaultShown_ = want;
}

// True means the message was handled here and must not be translated or dispatched.
bool Win32Form::PreTranslate(const MSG& msg) {
  const bool ctrl = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU), shift = KeyDown(VK_SHIFT);
  HWND focus = GetFocus();
  // While a combo box's list is open, Enter and Escape are left to the combo box so they close its
  // list.
  const bool comboOpen = focus && IsClass(GetParent(focus) ? GetParent(focus) : focus, "ComboBox") &&
                         SendMessageA(GetParent(focus), CB_GETDROPPEDSTATE, 0, 0);
  const bool comboFocus = focus && IsClass(focus, "ComboBox") && SendMessageA(focus, CB_GETDROPPEDSTATE, 0, 0);
  switch (msg.message) {
    case WM_KEYDOWN:
      switch (msg.wParam) {
        case VK_TAB:
          // With Ctrl or Alt held, Tab is left to the system and the controls.
          if (ctrl || alt) return false;
          MoveFocus(!shift);
          UpdateDefaultButton();
          return true;
        case VK_RETURN: {
          if (comboOpen || comboFocus) return false;
          // Enter on a focused push button presses that button, found by its control id; the key
          // is consumed even when the button is hidden or disabled.
          if (focus && IsChild(hwnd_, focus) && IsPushButton(focus)) {
            // A button that is hidden or switched off is never pressed, focused or not.
            auto it = byId_.find(GetDlgCtrlID(focus));
            if (it != byId_.end() && IsWindowVisible(focus) && IsWindowEnabled(focus)) Click(*it->second);
            return true;
          }
          // Otherwise the default button is pressed when usable; if not, Enter goes on to the
          // focused control.
          if (!defaultName_.empty()) {
            HWND h = hwnds_.at(defaultName_);
            if (IsWindowVisible(h) && IsWindowEnabled(h)) {
              Click(*desc_.Find(defaultName_));
              return true;
            }
          }
          return false;
        }
        case VK_ESCAPE:
          if (comboOpen || comboFocus) return false;
          // The first visible, enabled control flagged CancelButton in description order is
          // pressed.
          for (const ui::ControlDesc& d : desc_.controls) {
            HWND h = hwnds_.at(d.name);
            if (d.Has(ui::CancelButton) && IsWindowVisible(h) && IsWindowEnabled(h)) {
              Click(d);
              return true;
            }
          }
          return false;
        case VK_APPS:
          // The key-down is swallowed so the menu opens once, on the key-up.
          return !shift && !ctrl && !alt;
        default:
          return false;
      }
    case WM_KEYUP:
      // The context-menu key opens the form's menu, whichever control has the focus.
      if (msg.wParam == VK_APPS && !shift && !ctrl && !alt && popup_) {
        ShowPopup(focus && IsChild(hwnd_, focus) ? focus : hwnd_, static_cast<LPARAM>(-1));
        return true;
      }
      return false;
    case WM_SYSCHAR:
      // WM_SYSCHAR carries the character of an Alt combination; an unmatched one goes on to the
      // system.
      return Mnemonic(static_cast<char>(msg.wParam));
    case WM_RBUTTONUP:
      // An edit box has a menu of its own; the form's menu stands in for it.
      if (popup_ && msg.hwnd != hwnd_ && IsClass(msg.hwnd, "Edit")) {
        // The coordinates are in the edit's client space and are turned to screen coordinates for
        // the menu.
        POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        ClientToScreen(msg.hwnd, &p);
        ShowPopup(msg.hwnd, MAKELPARAM(p.x, p.y));
        return true;
      }
      return false;
    default:
      return false;
  }
}

// TPM_RETURNCMD makes TrackPopupMenu return the chosen id instead of posting WM_COMMAND; 0 means
// dismissed, and the third item's id 3 maps to desc_.popup[2].
void Win32Form::ShowPopup(HWND from, LPARAM pos) {
  if (!popup_) return;
  POINT p;
  if (pos == static_cast<LPARAM>(-1)) {
    // From the keyboard: at the focused control's top-left corner.
    RECT r;
    GetWindowRect(from, &r);
    // from is used only for this keyboard position; a mouse position arrives in pos.
    p = {r.left + 4, r.top + 4};
  } else {
    p = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  }
  const UINT cmd = static_cast<UINT>(
      TrackPopupMenu(popup_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, hwnd_, nullptr));
  if (cmd >= 1 && cmd <= desc_.popup.size()) {
    const std::string handler = desc_.popup[cmd - 1].onClick;
    if (!handler.empty()) Guard([&] { sink_.Invoke(handler); });
  }
}

// Only a window inside this form is remembered.
void Win32Form::RememberFocus() {
  HWND f = GetFocus();
  if (f && IsChild(hwnd_, f)) focus_ = f;
}

// The remembered control is used only while it still exists as a visible, enabled child of this
// form; otherwise the first tab stop takes the focus.
void Win32Form::RestoreFocus() {
  if (focus_ && IsWindow(focus_) && IsChild(hwnd_, focus_) && IsWindowVisible(focus_) && IsWindowEnabled(focus_))
    ::SetFocus(focus_);
  else
    FocusFirst();
}

LRESULT Win32Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: {
      // Accelerators and menus send lParam 0; the popup's choice is handled in ShowPopup instead.
      if (lp == 0) break;  // menus answer through TrackPopupMenu's result
      auto it = byId_.find(LOWORD(wp));
      if (it == byId_.end()) break;
      const ui::ControlDesc& d = *it->second;
      const WORD code = HIWORD(wp);
      // Check boxes also go through Click, so a modal result on a check box ends the modal loop as
      // a button's would.
      if ((d.kind == ui::Kind::Button || d.kind == ui::Kind::CheckBox) && code == BN_CLICKED) Click(d);
      else if (d.kind == ui::Kind::ListBox && code == LBN_DBLCLK && !d.onClick.empty())
        Guard([&] { sink_.Invoke(d.onClick); });
      return 0;
    }
    case WM_SHOWWINDOW:
      // Only the first showing enables drops and raises FormShow; later showings fall through to
      // the default handling.
      if (wp && !shown_) {
        shown_ = true;
        // Drop acceptance comes first, then the core's FormShow.
        if (desc_.acceptsDrops) DragAcceptFiles(hwnd_, TRUE);
        Guard([&] { sink_.FormShow(); });
      }
      break;
    case WM_CLOSE: {
      // Closing a modal form only ends its loop; ShowModal hides it.
      if (modal_) {
        EndModal(ui::mrCancel);
        return 0;
      }
      bool canClose = true;
      Guard([&] { canClose = sink_.FormCloseQuery(); });
      // The form is hidden, not destroyed; closed_ ends Win32App::Run, and the main form also
      // posts the quit for the outer loop.
      if (canClose) {
        closed_ = true;
        ShowWindow(hwnd_, SW_HIDE);
        if (app_.main_ == this) PostQuitMessage(0);
      }
      return 0;
    }
    case WM_QUERYENDSESSION: {
      // The system asks before a log-off: the close query answers.
      bool canClose = true;
      Guard([&] { canClose = sink_.FormCloseQuery(); });
      // TRUE lets the session end; FALSE asks the system to hold it.
      return canClose ? TRUE : FALSE;
    }
    case WM_DROPFILES: {
      // The drop object lives only for this message, and the handler reads the files through it.
      Win32Drop drop(reinterpret_cast<HDROP>(wp));
      Guard([&] { sink_.WMDropFiles(drop); });
      return 0;  // the drop is released by its destructor when the handler did not
    }
    case WM_CONTEXTMENU: {
      if (!popup_) break;
      // lParam -1 means the menu was asked for from the keyboard; only a mouse position needs the
      // title-bar check.
      if (lp != static_cast<LPARAM>(-1)) {
        // Over the title bar the system menu stays.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd_, &p);
        RECT c;
        GetClientRect(hwnd_, &c);
        if (!PtInRect(&c, p)) break;
      }
      // wParam is the window that was clicked.
      ShowPopup(reinterpret_cast<HWND>(wp), lp);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command internally, so they are masked before
      // comparing.
      if ((wp & 0xFFF0) == SC_MINIMIZE) RememberFocus();
      break;
    case WM_ACTIVATE:
      // HIWORD is nonzero when the window is minimised; restoring focus then waits for the
      // restored activation. Returning 0 keeps DefWindowProcA from giving the focus to the form
      // window itself.
      if (LOWORD(wp) == WA_INACTIVE) {
        RememberFocus();
      } else if (!HIWORD(wp)) {
        RestoreFocus();
        UpdateDefaultButton();
      }
      return 0;
    case WM_SETFOCUS:
      // Focus given to the form window is passed on to the remembered control or the first tab
      // stop.
      RestoreFocus();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

// ---- Win32App ----

Win32App::Win32App(HINSTANCE instance) : instance_(instance) {
  // The common controls, tooltips among them, are initialised before any form can add a hint.
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);
  WindowClass(kPanelClass);
  // The links show the hand pointer.
  WindowClass(kUrlLabelClass, IDC_HAND);
  WindowClass(kUrlImageClass, IDC_HAND);
}

// Every cached font lives until the application object ends, so forms and controls must be gone
// before it.
Win32App::~Win32App() {
  for (auto& f : fonts_) DeleteObject(f.second);
}

// classes_ keeps a copy of each name, and the returned reference stays valid as other classes are
// added. Only form classes get the program's icon; the panel and hyperlink classes take none.
const std::string& Win32App::WindowClass(const std::string& name, LPCSTR cursor) {
  auto it = classes_.find(name);
  if (it != classes_.end()) return it->second;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Window::StaticProc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorA(nullptr, cursor);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name.c_str();
  if (name != kPanelClass && name != kUrlLabelClass && name != kUrlImageClass) {
    wc.hIcon = LoadIconA(instance_, "MAINICON");
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance_, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  }
  // A class left registered by an earlier instance in this process is reused.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw base::Error("ウィンドウクラスを登録できません");
  // A class registered by this process before is reused silently rather than failing.
  return classes_.emplace(name, name).first->second;
}

// Fonts are cached by face and height, so every form with the same design shares one handle. When
// none of the faces exists lfFaceName stays empty and GDI chooses from the charset and family.
HFONT Win32App::Font(const std::string& face, int height) {
  auto key = std::make_pair(face, height);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  // The designed face, then Japanese gothics with the same metrics, then any Shift-JIS face.
  std::vector<std::wstring> faces{Widen(face, CP_UTF8), L"MS PGothic", L"IPAPGothic", L"IPA Pゴシック",
                                  L"MS UI Gothic", L"IPAGothic", L"IPAゴシック"};
  LOGFONTW lf{};
  lf.lfHeight = -height;  // character height, without the internal leading
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  for (const std::wstring& f : faces) {
    if (!f.empty() && FaceExists(f)) {
      lstrcpynW(lf.lfFaceName, f.c_str(), LF_FACESIZE);
      break;
    }
  }
  HFONT font = CreateFontIndirectW(&lf);
  fonts_[key] = font;
  return font;
}

// Returns the face GDI actually selected for the font, which can differ from the face that was
// asked for.
std::wstring Win32App::FontFace(HFONT font) const {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return face;
}

// The first form created becomes the main form and owns every later one, so the main form must be
// created first.
std::unique_ptr<ui::Form> Win32App::CreateForm(const ui::FormDesc& desc, ui::FormEvents& sink) {
  auto form = std::make_unique<Win32Form>(*this, desc, sink, main_ ? main_->hwnd() : nullptr);
  if (!main_) main_ = form.get();
  forms_.push_back(form.get());
  return form;
}

HWND Win32App::MainHwnd() const { return main_ ? main_->hwnd() : nullptr; }

// The active window is used only when it belongs to one of our forms; otherwise the main form
// while visible, else no owner.
HWND Win32App::OwnerWindow() const {
  HWND active = GetActiveWindow();
  if (active && FormOf(active)) return active;
  HWND main = MainHwnd();
  return main && IsWindowVisible(main) ? main : nullptr;
}

// Matching the root ancestor lets messages aimed at a child control find their form; windows
// outside forms_ give null.
Win32Form* Win32App::FormOf(HWND hwnd) const {
  if (!hwnd) return nullptr;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  for (Win32Form* f : forms_)
    if (f->hwnd() == root) return f;
  return nullptr;
}

void Win32App::DispatchOne(MSG& msg) {
  Win32Form* form = FormOf(msg.hwnd);
  if (form && form->PreTranslate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  // Clicks and keys can move the focus, so the default button is refreshed after them; hwnd() is
  // checked because handling the message may have destroyed the window.
  if (form && form->hwnd() && (msg.message == WM_LBUTTONDOWN || msg.message == WM_KEYUP || msg.message == WM_KEYDOWN))
    form->UpdateDefaultButton();
}

// The loop ends when the form is closed, on WM_QUIT, or on a GetMessageA error.
void Win32App::Run(ui::Form& mainForm) {
  auto& form = static_cast<Win32Form&>(mainForm);
  form.Show();
  MSG msg;
  while (!form.Closed()) {
    const BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r <= 0) break;
    DispatchOne(msg);
  }
}

// Pumps only the messages already queued and returns, so long-running work can keep the forms
// responsive.
void Win32App::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit for the message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchOne(msg);
  }
}

// A wait handle of -1 means no process, so only input or the timeout ends the wait.
// MWMO_INPUTAVAILABLE also returns for input already queued but not yet seen; the result is not
// examined, so callers check the process again themselves.
void Win32App::WaitForProcessOrInput(port::Process& process, int ms) {
  const intptr_t h = process.WaitHandle();
  HANDLE handle = reinterpret_cast<HANDLE>(h);
  const DWORD n = h == -1 ? 0 : 1;
  // Any input ends the wait, so Stop or a close request takes effect at once.
  MsgWaitForMultipleObjectsEx(n, n ? &handle : nullptr, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// ANSI code page to UTF-8 by way of UTF-16.
std::string Win32App::ToUtf8(const std::string& ansi) const { return Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

// Text and caption are converted to the ANSI code page; flags and the return value are those of
// MessageBoxA.
int Win32App::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBoxA(OwnerWindow(), ToAnsi(text).c_str(), ToAnsi(caption).c_str(), flags);
}

void Win32App::ShowMessage(const std::string& text) {
  MessageBoxA(OwnerWindow(), ToAnsi(text).c_str(), ToAnsi(title_).c_str(), MB_OK);
}

// A full stop is appended to every error message.
void Win32App::ShowError(const std::string& message) {
  MessageBoxA(OwnerWindow(), ToAnsi(message + ".").c_str(), ToAnsi(title_).c_str(), MB_ICONHAND | MB_OK);
}

namespace {

// The buffer of an open-file dialog that grows with the choice while the
// dialog is open, so a choice of any size arrives whole from one showing.
struct OpenFileRoom {
  // ofn is the structure GetOpenFileNameA was given; buffer is the storage its lpstrFile points
  // to, replaced whenever it grows.
  OPENFILENAMEA* ofn = nullptr;
  std::vector<char> buffer;
  WNDPROC dialogProc = nullptr;  // the dialog's own procedure, under ours
};

// The window property that links a dialog to its OpenFileRoom, read by the subclassed procedure
// and by the hook.
const char* const kOpenFileRoomProp = "BrimvaleOpenFileRoom";

// Makes the buffer hold the folder and every name the dialog now has (the
// file-name box with the names of the selected files, each in quotes).
void MakeRoom(HWND dialog, OpenFileRoom& room, OPENFILENAMEA* notified) {
  // With no buffer, CDM_GETFOLDERPATH and CDM_GETSPEC return the size they need; a negative answer
  // leaves the buffer as it is.
  const LRESULT folder = SendMessageA(dialog, CDM_GETFOLDERPATH, 0, 0);
  const LRESULT spec = SendMessageA(dialog, CDM_GETSPEC, 0, 0);
  if (folder < 0 || spec < 0) return;
  // The quotes around each name make room for the zero bytes between them;
  // a name typed with a folder of its own may need a folder's length more.
  const size_t needed = static_cast<size_t>(folder) + static_cast<size_t>(spec) + 2 * MAX_PATH;
  // The buffer grows to twice the need so small changes do not regrow it: folder 40 and names
  // 70000 need 40 + 70000 + 520 = 70560, more than 65536, and the buffer becomes 141120 bytes.
  // Both structures the dialog may use are pointed at the new storage.
  if (needed <= room.buffer.size()) return;
  room.buffer.assign(needed * 2, '\0');
  for (OPENFILENAMEA* o : {room.ofn, notified}) {
    if (!o) continue;
    o->lpstrFile = room.buffer.data();
    o->nMaxFile = static_cast<DWORD>(room.buffer.size());
  }
}

// Open (a click, Enter in the file-name box) reaches the dialog through here
// first: the names typed or selected by then all fit before it takes them.
LRESULT CALLBACK OpenDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  // Subclass procedure of the dialog: the buffer is grown before the dialog's own procedure sees
  // Open.
  auto* room = static_cast<OpenFileRoom*>(GetPropA(dialog, kOpenFileRoomProp));
  if (!room) return DefWindowProcA(dialog, msg, wp, lp);
  const WNDPROC own = room->dialogProc;
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) MakeRoom(dialog, *room, nullptr);
  // At the final message the original procedure and the property are removed before the dialog's
  // procedure runs for the last time.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropA(dialog, kOpenFileRoomProp);
  }
  return CallWindowProcA(own, dialog, msg, wp, lp);
}

UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT msg, WPARAM, LPARAM lp) {
  // The hook is a child of the Explorer-style dialog.
  HWND dialog = GetParent(hook);
  // WM_INITDIALOG carries the OPENFILENAMEA, whose lCustData holds the room; the subclass is
  // installed only once per room.
  if (msg == WM_INITDIALOG) {
    auto* room = reinterpret_cast<OpenFileRoom*>(reinterpret_cast<OPENFILENAMEA*>(lp)->lCustData);
    if (room && dialog && !room->dialogProc) {
      SetPropA(dialog, kOpenFileRoomProp, room);
      room->dialogProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OpenDialogProc)));
    }
  } else if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == CDN_SELCHANGE) {
    // A double-click or Enter in the list opens without the Open button.
    auto* notice = reinterpret_cast<OFNOTIFYA*>(lp);
    // Each change of selection grows the buffer as well, through the structure the notification
    // carries.
    if (auto* room = static_cast<OpenFileRoom*>(GetPropA(dialog, kOpenFileRoomProp)))
      MakeRoom(dialog, *room, notice->lpOFN);
  }
  return 0;
}

}  // namespace

// The buffer starts at 64 KiB for a multiple choice and 4 KiB for one file; the hook is installed
// only for a multiple choice.
bool Win32App::OpenFiles(const ui::OpenFileOptions& options, std::vector<std::string>& files) {
  const std::string filter = FilterForDialog(ToAnsi(options.filter));
  OpenFileRoom room;
  room.buffer.assign(options.multiSelect ? 65536 : 4096, '\0');
  OPENFILENAMEA ofn{};
  room.ofn = &ofn;
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = room.buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(room.buffer.size());
  ofn.lpstrDefExt = options.defaultExt.empty() ? nullptr : options.defaultExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  if (options.multiSelect) {
    // The buffer grows while the dialog is open (see MakeRoom).
    ofn.Flags |= OFN_ALLOWMULTISELECT | OFN_ENABLEHOOK;
    ofn.lpfnHook = &OpenDialogHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&room);
  }
  // A failure (also a buffer that was too small after all) counts as a cancel;
  // the dialog is never shown a second time.
  if (!GetOpenFileNameA(&ofn)) return false;
  // An empty parsed list also counts as nothing chosen.
  files = ParseOpenFileResult(ofn.lpstrFile, ofn.nMaxFile);
  return !files.empty();
}

// Opens with the "open" verb; the result of ShellExecuteA is not examined.
void Win32App::OpenUrl(const std::string& url) {
  ShellExecuteA(OwnerWindow(), "open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

// The null verb uses the file's default action, with the main form as parent of any message.
void Win32App::OpenWithAssociated(const std::string& path) {
  ShellExecuteA(MainHwnd(), nullptr, path.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace win32
