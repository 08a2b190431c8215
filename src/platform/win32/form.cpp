#include "platform/win32/form.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/win32/app.h"
#include "platform/win32/controls.h"
#include "platform/win32/drop.h"
#include "platform/win32/ex_label.h"
#include "platform/win32/text.h"
#include "ui/form_rules.h"

namespace win32 {
namespace {

constexpr int kFirstControlId = 100;

}  // namespace

Win32Form::Win32Form(Win32App& app, const ui::FormDesc& desc, ui::FormEvents& sink, HWND owner)
    : app_(app), desc_(desc), sink_(sink) {
  for (const ui::ControlDesc& d : desc.controls)
    if (d.Has(ui::DefaultButton)) defaultName_ = d.name;
  if (desc.border == ui::FormDesc::Border::Dialog) {
    style_ = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    exStyle_ = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  } else {
    style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    exStyle_ = WS_EX_CONTROLPARENT;
  }
  if (desc.minimizeBox) style_ |= WS_MINIMIZEBOX;
  if (desc.maximizeBox) style_ |= WS_MAXIMIZEBOX;
  // Laid out for the DPI of the monitor where the window goes.
  dpi_ = app_.DpiAt(POINT{desc.left, desc.top});
  RECT r{0, 0, ToPixels(desc.clientWidth, dpi_), ToPixels(desc.clientHeight, dpi_)};
  AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = ToPixels(desc.left, dpi_), y = ToPixels(desc.top, dpi_);
  if (desc.centered) {
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  }
  const std::string& cls = app_.WindowClass(desc.className);
  CreateWindowExW(exStyle_, Wide(cls).c_str(), Wide(desc.caption).c_str(), style_, x, y, w, h, owner, nullptr,
                  app_.instance(), static_cast<Window*>(this));
  if (!hwnd_) throw base::Error("ウィンドウを作成できません");
  SetLayoutDpi(hwnd_, dpi_);
  if (dpi_ != 96) ApplyClientSize(ToPixels(desc.clientWidth, dpi_), ToPixels(desc.clientHeight, dpi_));
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
  SetIcons();
  CreateControls();
  if (!desc.popup.empty()) {
    popup_ = CreatePopupMenu();
    for (size_t i = 0; i < desc.popup.size(); ++i) {
      const ui::MenuItemDesc& m = desc.popup[i];
      if (m.caption == "-")
        AppendMenuA(popup_, MF_SEPARATOR, 0, nullptr);
      else
        AppendMenuW(popup_, MF_STRING, i + 1, Wide(m.caption).c_str());
    }
  }
}

Win32Form::~Win32Form() {
  auto& f = app_.forms_;
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  if (app_.main_ == this) app_.main_ = nullptr;
  if (hwnd_) {
    SetLayoutDpi(hwnd_, 0);
    RemovePropA(hwnd_, "BrimvaleLayoutDpi");
    DestroyWindow(hwnd_);
  }
  if (popup_) DestroyMenu(popup_);
  for (HICON i : icons_)
    if (i) DestroyIcon(i);
}

HFONT Win32Form::FormFont() const { return app_.Font(desc_.fontFace, ToPixels(desc_.fontHeight, dpi_), &desc_, dpi_); }

void Win32Form::SetIcons() {
  // The icon chosen by the size the title bar and the task bar ask at this
  // DPI; the system's resampling of the nearest image where none fits.
  const int sizes[2] = {ToPixels(32, dpi_), ToPixels(16, dpi_)};
  for (int i = 0; i < 2; ++i) {
    HICON icon = static_cast<HICON>(LoadImageA(app_.instance(), "MAINICON", IMAGE_ICON, sizes[i], sizes[i], 0));
    if (!icon) continue;
    SendMessageA(hwnd_, WM_SETICON, i == 0 ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    if (icons_[i]) DestroyIcon(icons_[i]);
    icons_[i] = icon;
  }
}

void Win32Form::ApplyClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame's metrics may follow another DPI than the adjustment assumed:
  // what the client area lacks or has too much is made up.
  RECT c, w;
  GetClientRect(hwnd_, &c);
  GetWindowRect(hwnd_, &w);
  const int dx = width - c.right, dy = height - c.bottom;
  if (dx || dy)
    SetWindowPos(hwnd_, nullptr, 0, 0, (w.right - w.left) + dx, (w.bottom - w.top) + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::Rescale(int dpi, const RECT* suggested) {
  if (dpi <= 0) return;
  // Everything in the description's units first, read at the old DPI.
  const int logicalWidth = ClientWidth(), logicalHeight = ClientHeight();
  std::vector<std::pair<ui::Control*, ui::Rect>> bounds;
  for (const ui::ControlDesc& d : desc_.controls)
    if (ui::Control* c = Find(d.name)) bounds.emplace_back(c, c->Bounds());
  dpi_ = dpi;
  SetLayoutDpi(hwnd_, dpi_);
  if (suggested)
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!IsIconic(hwnd_)) ApplyClientSize(ToPixels(logicalWidth, dpi_), ToPixels(logicalHeight, dpi_));
  HFONT font = FormFont();
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (tooltip_) SendMessageA(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Parents before children, as the description lists them.
  for (auto& [control, r] : bounds) control->SetBounds(r);
  for (auto& [control, r] : bounds)
    if (auto* s = dynamic_cast<Rescalable*>(control)) s->FontChanged(font);
  SetIcons();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Form::CreateControls() {
  HFONT font = FormFont();
  std::vector<HWND> frames;  // the frames of group boxes with controls inside
  for (size_t i = 0; i < desc_.controls.size(); ++i) {
    const ui::ControlDesc& d = desc_.controls[i];
    const int id = kFirstControlId + static_cast<int>(i);
    bool hasChildren = false;
    for (const auto& c : desc_.controls) hasChildren = hasChildren || c.parent == d.name;
    const CreateArgs args{d,           desc_, d.parent.empty() ? hwnd_ : hwnds_.at(d.parent), id, app_.instance(), font,
                          hasChildren, dpi_};
    Created made = CreateControl(args);
    if (auto* label = dynamic_cast<ExLabel*>(made.control.get())) exLabels_.push_back(label);
    if (made.frame) frames.push_back(made.frame);
    if (made.hwnd && !d.hint.empty()) AddHint(made.hwnd, d.hint);
    hwnds_[d.name] = made.hwnd;
    byId_[id] = &d;
    controls_[d.name] = std::move(made.control);
  }
  // A frame above its box's controls would paint over them (a new child goes below its siblings).
  for (HWND f : frames) SetWindowPos(f, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

ui::Control* Win32Form::Find(const std::string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second.get();
}

ui::Control* Win32Form::FocusedControl() {
  HWND focus = GetFocus();
  if (!focus) return nullptr;  // windowless controls have no handle to match
  for (const auto& [name, h] : hwnds_)
    if (h == focus) return Find(name);
  return nullptr;
}

void Win32Form::SetDefaultButton(ui::Control& button) {
  defaultName_ = button.Desc().name;
  defaultShown_ = nullptr;
  UpdateDefaultButton();
}

void Win32Form::SetCaption(const std::string& caption) { SetWindowTextW(hwnd_, Wide(caption).c_str()); }

void Win32Form::Activate() {
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  // Granted when the sender allowed it (AllowSetForegroundWindow); otherwise
  // the system only flashes the taskbar button.
  SetForegroundWindow(hwnd_);
}

void Win32Form::AddHint(HWND control, const std::string& hint) {
  if (!tooltip_) {
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, app_.instance(), nullptr);
    if (!tooltip_) return;
    SendMessageA(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
  }
  std::wstring text = Wide(hint);
  TOOLINFOW ti{};
  // The first version of the record, which every comctl32 accepts.
  ti.cbSize = TTTOOLINFOW_V1_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = text.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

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
    for (const ExLabel* l : exLabels_) {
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

SIZE Win32Form::ClientSize() const {
  if (IsIconic(hwnd_) && hasPendingSize_) return {ToPixels(pendingSize_.cx, dpi_), ToPixels(pendingSize_.cy, dpi_)};
  if (IsIconic(hwnd_)) {
    // A minimised window's client size is that of its restored placement.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(hwnd_, &wp);
    RECT adj{0, 0, 0, 0};
    AdjustWindowRectEx(&adj, style_, FALSE, exStyle_);
    return {(wp.rcNormalPosition.right - wp.rcNormalPosition.left) - (adj.right - adj.left),
            (wp.rcNormalPosition.bottom - wp.rcNormalPosition.top) - (adj.bottom - adj.top)};
  }
  RECT r;
  GetClientRect(hwnd_, &r);
  return {r.right, r.bottom};
}

int Win32Form::ClientWidth() const {
  if (IsIconic(hwnd_) && hasPendingSize_) return pendingSize_.cx;
  return FromPixels(ClientSize().cx, dpi_);
}

int Win32Form::ClientHeight() const {
  if (IsIconic(hwnd_) && hasPendingSize_) return pendingSize_.cy;
  return FromPixels(ClientSize().cy, dpi_);
}

void Win32Form::SetClientSize(int width, int height) {
  if (IsIconic(hwnd_)) {
    // Applied when the window is restored: a minimised window's size is not its own.
    pendingSize_ = {width, height};
    hasPendingSize_ = true;
    return;
  }
  if (dpi_ == 96) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  ApplyClientSize(ToPixels(width, dpi_), ToPixels(height, dpi_));
}

void Win32Form::SetWindowState(ui::WindowState state) {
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
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  if (hasPendingSize_) {
    hasPendingSize_ = false;
    SetClientSize(pendingSize_.cx, pendingSize_.cy);
  }
}

bool Win32Form::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

void Win32Form::Close() { SendMessageA(hwnd_, WM_CLOSE, 0, 0); }

void Win32Form::Show() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  if (!GetFocus() || !IsChild(hwnd_, GetFocus())) FocusFirst();
  UpdateDefaultButton();
}

int Win32Form::ShowModal() {
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  modal_ = true;
  modalResult_ = ui::mrNone;
  focus_ = nullptr;
  Show();
  FocusFirst();
  MSG msg;
  while (modalResult_ == ui::mrNone) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      // The program is ending: pass the quit on to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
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

void Win32Form::EndModal(int result) {
  modalResult_ = result;
  PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
}

// No exception may cross the window procedure: every handler runs under the
// form layer's one policy (ui::Dispatch, through the form rules).
void Win32Form::Click(const ui::ControlDesc& d) { ui::Click(app_, *this, sink_, d); }

void Win32Form::ShowPopup(HWND from, LPARAM pos) {
  if (!popup_) return;
  POINT p;
  if (pos == static_cast<LPARAM>(-1)) {
    // From the keyboard: at the focused control's top-left corner.
    RECT r;
    GetWindowRect(from, &r);
    p = {r.left + 4, r.top + 4};
  } else {
    p = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  }
  // An item works as the controls with its handler do: during a run they are
  // switched off, and so is the item (the menu key must not clear the queue).
  for (size_t i = 0; i < desc_.popup.size(); ++i) {
    if (desc_.popup[i].caption == "-") continue;
    bool bound = false, enabled = false;
    for (const ui::ControlDesc& d : desc_.controls) {
      if (d.onClick != desc_.popup[i].onClick) continue;
      bound = true;
      enabled = enabled || IsWindowEnabled(hwnds_.at(d.name));
    }
    if (!bound) enabled = true;
    EnableMenuItem(popup_, static_cast<UINT>(i + 1), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
  const UINT cmd = static_cast<UINT>(TrackPopupMenu(
      popup_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, hwnd_, nullptr));
  if (cmd >= 1 && cmd <= desc_.popup.size() && !(GetMenuState(popup_, cmd, MF_BYCOMMAND) & MF_GRAYED)) {
    const std::string handler = desc_.popup[cmd - 1].onClick;
    ui::RunHandler(app_, sink_, handler);
  }
}

LRESULT Win32Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (messageHook) {
    LRESULT result = 0;
    if (messageHook(msg, wp, lp, result)) return result;
  }
  switch (msg) {
    case WM_COMMAND: {
      if (lp == 0) break;  // menus answer through TrackPopupMenu's result
      auto it = byId_.find(LOWORD(wp));
      if (it == byId_.end()) break;
      const ui::ControlDesc& d = *it->second;
      const WORD code = HIWORD(wp);
      if ((d.kind == ui::Kind::Button || d.kind == ui::Kind::CheckBox) && code == BN_CLICKED)
        Click(d);
      else if (d.kind == ui::Kind::ListBox && code == LBN_DBLCLK)
        ui::RunHandler(app_, sink_, d.onClick);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wp && !shown_) {
        shown_ = true;
        // Drop acceptance comes first, then the core's FormShow.
        if (desc_.acceptsDrops) DragAcceptFiles(hwnd_, TRUE);
        ui::Dispatch(app_, [&] { sink_.FormShow(); });
      }
      break;
    case WM_CLOSE: {
      if (modal_) {
        EndModal(ui::mrCancel);
        return 0;
      }
      bool canClose = true;
      ui::Dispatch(app_, [&] { canClose = sink_.FormCloseQuery(); });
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
      ui::Dispatch(app_, [&] { canClose = sink_.FormCloseQuery(); });
      return canClose ? TRUE : FALSE;
    }
    case WM_DROPFILES: {
      Win32Drop drop(reinterpret_cast<HDROP>(wp));
      ui::Dispatch(app_, [&] { sink_.WMDropFiles(drop); });
      return 0;  // the drop is released by its destructor when the handler did not
    }
    case WM_CONTEXTMENU: {
      if (!popup_) break;
      if (lp != static_cast<LPARAM>(-1)) {
        // Over the title bar the system menu stays.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd_, &p);
        RECT c;
        GetClientRect(hwnd_, &c);
        if (!PtInRect(&c, p)) break;
      }
      ShowPopup(reinterpret_cast<HWND>(wp), lp);
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE) RememberFocus();
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        RememberFocus();
      } else if (!HIWORD(wp)) {
        RestoreFocus();
        UpdateDefaultButton();
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DPICHANGED:
      // Moved to a monitor of another DPI, or the user changed the scale.
      Rescale(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace win32
