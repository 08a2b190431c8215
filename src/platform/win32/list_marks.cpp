// The source list's entries on Win32: each entry's width, mark and tip kept in
// its item data, the entries drawn with their marks (the list is owner-drawn),
// a failed entry's reason as the tooltip of the entry under the pointer, and
// deleting many entries without redrawing after each.
#include "platform/win32/controls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/text.h"

namespace win32 {
namespace {

// Ends a batch of deletions: posted to the list, it runs once the handler
// that deleted has returned to the message loop.
constexpr UINT kEndBatch = WM_APP + 0x61;
constexpr UINT_PTR kSubclassId = 0x4C4D;  // "LM"

// A run's mark in a square of the entry's height, as the Qt list draws it: a
// blue triangle for running, a green tick for done, a red cross for failed, a
// grey bar for skipped.
void PaintMark(HDC dc, const RECT& square, ui::Mark mark, int dpi) {
  const int inset = std::max(2, ToPixels(3, dpi));
  const RECT r{square.left + inset, square.top + inset, square.right - inset, square.bottom - inset};
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int midY = (r.top + r.bottom) / 2;
  const int pen = std::max(1, ToPixels(2, dpi));
  auto line = [&](COLORREF colour, const POINT* points, int n) {
    HPEN p = CreatePen(PS_SOLID, pen, colour);
    HGDIOBJ old = SelectObject(dc, p);
    Polyline(dc, points, n);
    SelectObject(dc, old);
    DeleteObject(p);
  };
  switch (mark) {
    case ui::Mark::Running: {
      HBRUSH b = CreateSolidBrush(RGB(0x1f, 0x5f, 0xd0));
      HPEN p = CreatePen(PS_SOLID, 1, RGB(0x1f, 0x5f, 0xd0));
      HGDIOBJ oldBrush = SelectObject(dc, b), oldPen = SelectObject(dc, p);
      const POINT tri[3] = {{r.left, r.top}, {r.right - 1, midY}, {r.left, r.bottom - 1}};
      Polygon(dc, tri, 3);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      DeleteObject(b);
      DeleteObject(p);
      break;
    }
    case ui::Mark::Done: {
      const POINT tick[3] = {{r.left, midY}, {r.left + (r.right - r.left) * 2 / 5, r.bottom - 1}, {r.right - 1, r.top}};
      line(RGB(0x1a, 0x8a, 0x2e), tick, 3);
      break;
    }
    case ui::Mark::Failed: {
      const POINT a[2] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}};
      const POINT b[2] = {{r.right - 1, r.top}, {r.left, r.bottom - 1}};
      line(RGB(0xd0, 0x20, 0x20), a, 2);
      line(RGB(0xd0, 0x20, 0x20), b, 2);
      break;
    }
    case ui::Mark::Skipped: {
      const POINT bar[2] = {{r.left, midY}, {r.right - 1, midY}};
      line(RGB(0x80, 0x80, 0x80), bar, 2);
      break;
    }
    case ui::Mark::None:
      break;
  }
}

}  // namespace

void ListBox::Attach() {
  owner_ = GetParent(hwnd_);
  SetWindowSubclass(hwnd_, &ListBox::ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  // The list's owner gets WM_DRAWITEM; this list's are answered here.
  SetWindowSubclass(owner_, &ListBox::OwnerProc, reinterpret_cast<UINT_PTR>(hwnd_), reinterpret_cast<DWORD_PTR>(this));
}

void ListBox::Detach() {
  entries_.clear();
  widths_.clear();
  RemoveWindowSubclass(owner_, &ListBox::OwnerProc, reinterpret_cast<UINT_PTR>(hwnd_));
  if (tip_) DestroyWindow(tip_);
  tip_ = nullptr;
}

int ListBox::Measure(const std::string& text) const {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE size{0, 0};
  const std::wstring wide = Wide(text);
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  return size.cx;
}

void ListBox::MeasureAll() {
  widths_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    entries_[i]->width = Measure(Item(static_cast<int>(i)));
    widths_.insert(entries_[i]->width);
  }
}

int ListBox::Gutter() const {
  // A square of the entry's height, and a small gap before the text.
  if (marked_ == 0) return 0;
  const int height = static_cast<int>(SendMessageA(hwnd_, LB_GETITEMHEIGHT, 0, 0));
  return height + ToPixels(2, LayoutDpi(hwnd_));
}

void ListBox::UpdateExtent() {
  const int widest = widths_.empty() ? 0 : *widths_.rbegin();
  // The entries are drawn with a small margin on each side, after the marks' room.
  const int extent = widest > 0 ? widest + ToPixels(4, LayoutDpi(hwnd_)) + Gutter() : 0;
  if (extent == extent_) return;
  extent_ = extent;
  SendMessageA(hwnd_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
}

bool ListBox::ItemAt(int i, std::string& text) const {
  const LRESULT n = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n == LB_ERR) return false;
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
  text = Utf8(s);
  return true;
}

bool ListBox::AddItem(const std::string& t) {
  // Without LBS_SORT the string goes to the end.
  const LRESULT r = SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(t).c_str()));
  if (r == LB_ERR || r == LB_ERRSPACE) return false;
  entries_.push_back(std::make_unique<Entry>(Entry{Measure(t), ui::Mark::None, {}}));
  if (batch_) selection_.push_back(0);
  widths_.insert(entries_.back()->width);
  UpdateExtent();
  return true;
}

void ListBox::DeleteAt(int i) {
  // The core deletes a selection entry by entry: the list redraws once, after
  // the last (under Wine each redraw of 10,000 took most of a minute).
  BeginBatch();
  if (batch_ && !redrawOff_) {
    redrawOff_ = true;
    SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
  }
  SendMessageA(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  const Entry& e = *EntryAt(i);
  auto w = widths_.find(e.width);
  if (w != widths_.end()) widths_.erase(w);
  if (e.mark != ui::Mark::None) --marked_;
  entries_.erase(entries_.begin() + i);
  if (static_cast<size_t>(i) < selection_.size()) selection_.erase(selection_.begin() + i);
  ForgetTip();
  UpdateExtent();
}

void ListBox::Clear() {
  SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0);
  entries_.clear();
  selection_.clear();
  widths_.clear();
  marked_ = 0;
  ForgetTip();
  UpdateExtent();
}

bool ListBox::SelectedAt(int i) const {
  BeginBatch();
  return selection_[static_cast<size_t>(i)] != 0;
}

void ListBox::SelectAt(int i, bool s) {
  SendMessageA(hwnd_, LB_SETSEL, s ? TRUE : FALSE, static_cast<LPARAM>(i));
  if (batch_) selection_[static_cast<size_t>(i)] = s;
}

void ListBox::BeginBatch() const {
  if (batch_) return;
  // The whole selection in one message rather than one per entry.
  selection_.assign(entries_.size(), 0);
  const LRESULT n = SendMessageA(hwnd_, LB_GETSELCOUNT, 0, 0);
  if (n > 0) {
    std::vector<int> chosen(static_cast<size_t>(n));
    const LRESULT got =
        SendMessageA(hwnd_, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(chosen.data()));
    for (LRESULT k = 0; k < got; ++k)
      if (chosen[static_cast<size_t>(k)] >= 0 &&
          static_cast<size_t>(chosen[static_cast<size_t>(k)]) < selection_.size())
        selection_[static_cast<size_t>(chosen[static_cast<size_t>(k)])] = 1;
  }
  // Ended by the message loop, before it takes the next input (posted
  // messages come first); a list that cannot take it reads anew each time.
  batch_ = PostMessageA(hwnd_, kEndBatch, 0, 0) != FALSE;
}

void ListBox::EndBatch() {
  batch_ = false;
  selection_.clear();
  if (!redrawOff_) return;
  redrawOff_ = false;
  SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ListBox::SetMark(int i, ui::Mark mark, const std::string& tip) {
  if (i < 0 || i >= Count()) return;
  Entry* e = EntryAt(i);
  const bool hadMarks = marked_ > 0;
  marked_ += (mark != ui::Mark::None) - (e->mark != ui::Mark::None);
  e->mark = mark;
  e->tip = tip;
  if (hadMarks != (marked_ > 0)) {
    // The room for the marks came or went: every entry moves.
    UpdateExtent();
    InvalidateRect(hwnd_, nullptr, TRUE);
  } else {
    RECT r;
    if (SendMessageA(hwnd_, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
      InvalidateRect(hwnd_, &r, TRUE);
  }
  if (i == tipEntry_) ForgetTip();
}

ui::Mark ListBox::MarkOf(int i) const {
  const Entry* e = i >= 0 && i < Count() ? EntryAt(i) : nullptr;
  return e ? e->mark : ui::Mark::None;
}

std::string ListBox::TipOf(int i) const {
  const Entry* e = i >= 0 && i < Count() ? EntryAt(i) : nullptr;
  return e ? e->tip : std::string();
}

void ListBox::FontChanged(HFONT font) {
  NativeControl::FontChanged(font);
  SendMessageA(hwnd_, LB_SETITEMHEIGHT, 0, ToPixels(desc_.itemHeight > 0 ? desc_.itemHeight : 12, LayoutDpi(hwnd_)));
  MeasureAll();
  extent_ = -1;
  UpdateExtent();
  if (tip_) SendMessageA(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void ListBox::DrawEntry(const DRAWITEMSTRUCT& d) const {
  HDC dc = d.hDC;
  RECT rc = d.rcItem;
  if (d.itemID == static_cast<UINT>(-1) || d.itemAction == ODA_FOCUS) {
    // An empty list's focus, or only the focus moved: the focus rectangle alone.
    if (d.itemAction == ODA_FOCUS || (d.itemState & ODS_FOCUS)) DrawFocusRect(dc, &rc);
    return;
  }
  const int i = static_cast<int>(d.itemID);
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  const int fg = selected ? COLOR_HIGHLIGHTTEXT : (d.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(fg));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The entry as the list holds it (ANSI), drawn through the wide function.
  std::string entry;
  const std::wstring text = ItemAt(i, entry) ? Wide(entry) : std::wstring();
  // The text where the list draws it itself, one pixel in, after the marks' room.
  const int gutter = Gutter();
  ExtTextOutW(dc, rc.left + 1 + gutter, rc.top, ETO_OPAQUE | ETO_CLIPPED, &rc, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
  if (gutter > 0 && i < Count()) {
    const int side = rc.bottom - rc.top;
    const RECT square{rc.left + 1, rc.top, rc.left + 1 + side, rc.bottom};
    PaintMark(dc, square, EntryAt(i)->mark, LayoutDpi(hwnd_));
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  if (d.itemState & ODS_FOCUS) DrawFocusRect(dc, &rc);
}

void ListBox::ForgetTip() {
  if (tipEntry_ < 0 || !tip_) return;
  tipEntry_ = -1;
  SendMessageA(tip_, TTM_POP, 0, 0);
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.hwnd = hwnd_;
  ti.uId = 1;
  SendMessageA(tip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void ListBox::TrackTip(UINT msg, WPARAM wp, LPARAM lp) {
  int entry = -1;
  if (msg == WM_MOUSEMOVE) {
    const LRESULT hit = SendMessageA(hwnd_, LB_ITEMFROMPOINT, 0, lp);
    if (hit != LB_ERR && HIWORD(hit) == 0) entry = LOWORD(hit);
  } else {
    entry = tipEntry_;
  }
  const std::string tip = entry >= 0 ? TipOf(entry) : std::string();
  if (!tip_ && tip.empty()) return;
  if (!tip_) {
    // Made when the pointer first rests on an entry with a reason.
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(hwnd_, GA_ROOT),
                           nullptr, nullptr, nullptr);
    if (!tip_) return;
    SendMessageA(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // A long reason wraps instead of running off the screen.
    SendMessageA(tip_, TTM_SETMAXTIPWIDTH, 0, ToPixels(480, LayoutDpi(hwnd_)));
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    ti.lpszText = const_cast<char*>("");
    SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  if (entry != tipEntry_) {
    // The tool is the entry under the pointer; one without a reason has an empty tool.
    SendMessageA(tip_, TTM_POP, 0, 0);
    tipEntry_ = tip.empty() ? -1 : entry;
    const std::string text = ToAnsi(tip);
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    if (tipEntry_ >= 0)
      SendMessageA(hwnd_, LB_GETITEMRECT, static_cast<WPARAM>(tipEntry_), reinterpret_cast<LPARAM>(&ti.rect));
    SendMessageA(tip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
    ti.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  MSG m{hwnd_, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
  const DWORD pos = GetMessagePos();
  m.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

LRESULT CALLBACK ListBox::ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
  auto* list = reinterpret_cast<ListBox*>(self);
  switch (msg) {
    case kEndBatch:
      list->EndBatch();
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      list->TrackTip(msg, wp, lp);
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      // The entries move under the pointer.
      list->ForgetTip();
      break;
    case WM_DESTROY:
      list->Detach();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(h, &ListBox::ListProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(h, msg, wp, lp);
}

LRESULT CALLBACK ListBox::OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
  auto* list = reinterpret_cast<ListBox*>(self);
  // An owner-drawn list tells of every entry it deletes; the entries are ours already.
  if (msg == WM_DELETEITEM && reinterpret_cast<const DELETEITEMSTRUCT*>(lp)->hwndItem == list->hwnd_) return TRUE;
  if (msg == WM_DRAWITEM) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    if (d->CtlType == ODT_LISTBOX && d->hwndItem == list->hwnd_) {
      list->DrawEntry(*d);
      return TRUE;
    }
  }
  return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace win32
