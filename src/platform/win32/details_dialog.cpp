/*
 * Shows a modal message with OK and a button that opens a read-only box of details below it.
 * ShowMessageWithDetails converts the texts, picks the owner's DPI and a scaled message font, and
 * opens an empty in-memory dialog with a pointer to its State. On WM_INITDIALOG, DialogProc stores
 * that pointer in DWLP_USER, creates the text, the toggle button, the OK button and the hidden
 * edit box, then calls Layout. Layout sizes the dialog collapsed, centres it and records both
 * client heights. Toggle then switches between those heights, and the font is deleted once the
 * dialog returns unless it is the stock one.
 */
#include "platform/win32/details_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/window.h"

namespace win32 {
namespace {

const char* const kShowDetails = "詳細を表示(&D)";
const char* const kHideDetails = "詳細を隠す(&D)";

// Line ends as the edit box takes them.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A \r goes only before a \n that lacks one, so "a\nb" becomes "a\r\nb" while "a\r\nb" stays
    // as it is.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

struct State {
  std::wstring caption, text, details;
  HFONT font = nullptr;
  int dpi = 96;
  // Layout sets these heights, so Toggle gives correct sizes only after Layout has run.
  int collapsedHeight = 0, expandedHeight = 0;  // client heights
  bool expanded = false;
};

// Scales a value given at 96 DPI to the dialog's DPI: at 144 DPI, Px(s, 100) is MulDiv(100, 144,
// 96) = 150.
int Px(const State& s, int v) { return MulDiv(v, s.dpi, 96); }

HWND Child(HWND dialog, const wchar_t* cls, const std::wstring& text, DWORD style, DWORD exStyle, int id,
           const State& s) {
  HWND h = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  // FALSE means no redraw now; the control has zero size until Layout moves it.
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  return h;
}

SIZE TextSize(HWND h, HFONT font, const std::wstring& text, int maxWidth, UINT flags) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, maxWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | flags);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void SetClientHeight(HWND dialog, int height) {
  RECT c, w;
  GetClientRect(dialog, &c);
  GetWindowRect(dialog, &w);
  // The frame's height is kept: a window 200 high with a client area 170 high, asked for a client
  // height of 300, becomes 330 high.
  SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) + height - c.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Layout(HWND dialog, State& s) {
  const int margin = Px(s, 11), gap = Px(s, 7), buttonHeight = Px(s, 23);
  // Text wraps at 440 design pixels; the width returned may be narrower.
  const SIZE text = TextSize(dialog, s.font, s.text, Px(s, 440), DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  // The toggle's width comes from the hide caption only and is used for both captions.
  const SIZE toggle = TextSize(dialog, s.font, Wide(kHideDetails), 0, DT_SINGLELINE);
  const int toggleWidth = std::max(Px(s, 100), static_cast<int>(toggle.cx) + Px(s, 20)), okWidth = Px(s, 75);
  // The inner width is the widest of the text, the button row, and a minimum of 320.
  const int inner = std::max({static_cast<int>(text.cx), toggleWidth + gap + okWidth, Px(s, 320)});
  const int width = inner + 2 * margin;
  const int buttonsTop = margin + text.cy + margin;
  MoveWindow(GetDlgItem(dialog, 1000), margin, margin, inner, text.cy, FALSE);
  MoveWindow(GetDlgItem(dialog, kDetailsButtonId), margin, buttonsTop, toggleWidth, buttonHeight, FALSE);
  MoveWindow(GetDlgItem(dialog, IDOK), width - margin - okWidth, buttonsTop, okWidth, buttonHeight, FALSE);
  const int boxTop = buttonsTop + buttonHeight + gap;
  MoveWindow(GetDlgItem(dialog, kDetailsBoxId), margin, boxTop, inner, Px(s, 160), FALSE);
  s.collapsedHeight = buttonsTop + buttonHeight + margin;
  s.expandedHeight = boxTop + Px(s, 160) + margin;
  RECT c, w;
  GetClientRect(dialog, &c);
  GetWindowRect(dialog, &w);
  const int outerWidth = (w.right - w.left) + width - c.right;
  // The outer size is derived as in SetClientHeight, and the dialog starts collapsed.
  const int outerHeight = (w.bottom - w.top) + s.collapsedHeight - c.bottom;
  // Centred over the owner, as a message box is; else on the screen.
  RECT area;
  HWND owner = GetWindow(dialog, GW_OWNER);
  // With no owner, or one that is hidden, minimised or unreadable, the work area is used instead.
  if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &area))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(dialog, nullptr, area.left + ((area.right - area.left) - outerWidth) / 2,
               area.top + ((area.bottom - area.top) - outerHeight) / 2, outerWidth, outerHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Toggle(HWND dialog, State& s) {
  s.expanded = !s.expanded;
  SetDlgItemTextW(dialog, kDetailsButtonId, Wide(s.expanded ? kHideDetails : kShowDetails).c_str());
  HWND box = GetDlgItem(dialog, kDetailsBoxId);
  SetClientHeight(dialog, s.expanded ? s.expandedHeight : s.collapsedHeight);
  ShowWindow(box, s.expanded ? SW_SHOW : SW_HIDE);
  // Focus is moved off the box once it is hidden, so the keyboard still reaches a visible control.
  if (!s.expanded && GetFocus() == box) SetFocus(GetDlgItem(dialog, kDetailsButtonId));
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  // This is null for messages before WM_INITDIALOG, hence the check on s below.
  auto* s = reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<State*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
      SetWindowTextW(dialog, s->caption.c_str());
      Child(dialog, L"STATIC", s->text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 1000, *s);
      Child(dialog, L"BUTTON", Wide(kShowDetails), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, kDetailsButtonId, *s);
      HWND ok = Child(dialog, L"BUTTON", L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK, *s);
      // Read-only, not disabled: the details can be selected and copied.
      Child(dialog, L"EDIT", WithCrLf(s->details),
            WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
            WS_EX_CLIENTEDGE, kDetailsBoxId, *s);
      Layout(dialog, *s);
      SetFocus(ok);
      // FALSE keeps the focus on OK instead of letting the dialog manager pick a control.
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
          // OK, Escape and the close box all end the dialog with IDOK.
          EndDialog(dialog, IDOK);
          return TRUE;
        case kDetailsButtonId:
          if (HIWORD(wp) == BN_CLICKED && s) Toggle(dialog, *s);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void ShowMessageWithDetails(HINSTANCE instance, HWND owner, const std::string& caption, const std::string& text,
                            const std::string& details) {
  State s;
  s.caption = Wide(caption);
  s.text = Wide(text);
  s.details = Wide(details);
  s.dpi = owner ? LayoutDpi(owner) : 96;
  // The font of the system's message boxes.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    // Given at the system's DPI; the owner's monitor may have another.
    LOGFONTW lf = metrics.lfMessageFont;
    HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // For example, an lfHeight of -12 at a system DPI of 96 becomes -18 for an owner at 144.
    if (systemDpi > 0 && systemDpi != s.dpi) lf.lfHeight = MulDiv(lf.lfHeight, s.dpi, systemDpi);
    s.font = CreateFontIndirectW(&lf);
  }
  // The stock font is the fallback and is never deleted (see the end).
  if (!s.font) s.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // An empty template: the controls are made and laid out when it opens.
  struct {
    DLGTEMPLATE head;
    // The zeroed words give no menu, the default dialog class and an empty title, and cdit stays
    // zero, so the template has no items.
    WORD menu, cls, title;
  } tpl{};
  tpl.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  tpl.head.dwExtendedStyle = WS_EX_DLGMODALFRAME;
  // This call blocks until EndDialog, so s on this frame outlives every use of the pointer stored
  // in DWLP_USER.
  DialogBoxIndirectParamW(instance, &tpl.head, owner, &DialogProc, reinterpret_cast<LPARAM>(&s));
  if (s.font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(s.font);
}

}  // namespace win32
