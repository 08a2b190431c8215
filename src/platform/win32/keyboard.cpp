// The keyboard rules of a Win32 form: Tab and Shift+Tab through the tab
// order, Enter, Esc, Alt+letter, the context-menu key, the default button,
// and the focus kept while the window is inactive or minimised.
#include <algorithm>
#include <cctype>

#include "platform/win32/app.h"
#include "platform/win32/form.h"
#include "ui/form_rules.h"

namespace win32 {
namespace {

// The accelerator character of a caption: the one after a single "&".
char AcceleratorOf(const std::string& caption) {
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

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

std::vector<HWND> Win32Form::TabStops() const {
  std::vector<HWND> out;
  for (const ui::ControlDesc* c : ui::TabOrder(desc_)) {
    HWND h = hwnds_.at(c->name);
    if (IsWindowVisible(h) && IsWindowEnabled(h)) out.push_back(h);
  }
  return out;
}

void Win32Form::FocusFirst() {
  const std::vector<HWND> stops = TabStops();
  if (!stops.empty())
    ::SetFocus(stops.front());
  else
    ::SetFocus(hwnd_);
}

void Win32Form::MoveFocus(bool forward) {
  const std::vector<HWND> stops = TabStops();
  if (stops.empty()) return;
  HWND f = GetFocus();
  // The focus may sit in a part of a control (the edit of a combo box).
  while (f && GetParent(f) && std::find(stops.begin(), stops.end(), f) == stops.end() && IsChild(hwnd_, f))
    f = GetParent(f);
  auto it = std::find(stops.begin(), stops.end(), f);
  size_t i;
  if (it == stops.end())
    i = forward ? 0 : stops.size() - 1;
  else {
    const size_t at = static_cast<size_t>(it - stops.begin());
    i = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  HWND next = stops[i];
  ::SetFocus(next);
  // An edit box entered with Tab has its text selected, as in a dialog.
  if (IsClass(next, "Edit")) SendMessageA(next, EM_SETSEL, 0, -1);
}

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
        SendMessageA(h, BM_SETCHECK, SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                     0);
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

bool Win32Form::PressSoleButton() {
  // Where the keyboard reaches a single button (the Progress view's Stop), Esc presses it.
  HWND sole = nullptr;
  for (HWND h : TabStops()) {
    if (!IsPushButton(h)) continue;
    if (sole) return false;
    sole = h;
  }
  auto it = sole ? byId_.find(GetDlgCtrlID(sole)) : byId_.end();
  if (it == byId_.end()) return false;
  Click(*it->second);
  return true;
}

void Win32Form::UpdateDefaultButton() {
  HWND focus = GetFocus();
  HWND want = nullptr;
  if (focus && IsChild(hwnd_, focus) && IsPushButton(focus)) {
    want = focus;
  } else if (!defaultName_.empty()) {
    want = hwnds_.at(defaultName_);
  }
  if (want == defaultShown_) return;
  for (const ui::ControlDesc& d : desc_.controls) {
    if (d.kind != ui::Kind::Button) continue;
    HWND h = hwnds_.at(d.name);
    SendMessageA(h, BM_SETSTYLE, h == want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  defaultShown_ = want;
}

bool Win32Form::PreTranslate(const MSG& msg) {
  const bool ctrl = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU), shift = KeyDown(VK_SHIFT);
  HWND focus = GetFocus();
  const bool comboOpen = focus && IsClass(GetParent(focus) ? GetParent(focus) : focus, "ComboBox") &&
                         SendMessageA(GetParent(focus), CB_GETDROPPEDSTATE, 0, 0);
  const bool comboFocus = focus && IsClass(focus, "ComboBox") && SendMessageA(focus, CB_GETDROPPEDSTATE, 0, 0);
  switch (msg.message) {
    case WM_KEYDOWN:
      switch (msg.wParam) {
        case VK_TAB:
          if (ctrl || alt) return false;
          MoveFocus(!shift);
          UpdateDefaultButton();
          return true;
        case VK_RETURN: {
          if (comboOpen || comboFocus) return false;
          if (focus && IsChild(hwnd_, focus) && IsPushButton(focus)) {
            // A button that is hidden or switched off is never pressed, focused or not.
            auto it = byId_.find(GetDlgCtrlID(focus));
            if (it != byId_.end() && IsWindowVisible(focus) && IsWindowEnabled(focus)) Click(*it->second);
            return true;
          }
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
          if (const ui::ControlDesc* d = ui::EscapeButton(*this)) {
            Click(*d);
            return true;
          }
          return PressSoleButton();
        case VK_APPS:
          return !shift && !ctrl && !alt;
        case VK_DELETE:
        case 'A': {
          // Delete and Ctrl+A in a list: its delete command, select all.
          if (!focus || msg.hwnd != focus || !IsClass(focus, "ListBox") || alt) return false;
          if (msg.wParam == 'A' && (!ctrl || shift)) return false;
          if (msg.wParam == VK_DELETE && (ctrl || shift)) return false;
          auto it = byId_.find(GetDlgCtrlID(focus));
          if (it == byId_.end()) return false;
          auto* list = dynamic_cast<ui::ListBox*>(Find(it->second->name));
          if (!list) return false;
          if (msg.wParam == VK_DELETE) {
            ui::ListKeyPressed(app_, sink_, *list, ui::ListKey::Delete);
          } else if (it->second->Has(ui::MultiSelect) && IsWindowEnabled(focus)) {
            // One message selects every entry, however many there are.
            SendMessageA(focus, LB_SETSEL, TRUE, -1);
          }
          return true;
        }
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
      return Mnemonic(static_cast<char>(msg.wParam));
    case WM_RBUTTONUP:
      // An edit box has a menu of its own; the form's menu stands in for it.
      if (popup_ && msg.hwnd != hwnd_ && IsClass(msg.hwnd, "Edit")) {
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

void Win32Form::RememberFocus() {
  HWND f = GetFocus();
  if (f && IsChild(hwnd_, f)) focus_ = f;
}

void Win32Form::RestoreFocus() {
  if (focus_ && IsWindow(focus_) && IsChild(hwnd_, focus_) && IsWindowVisible(focus_) && IsWindowEnabled(focus_))
    ::SetFocus(focus_);
  else
    FocusFirst();
}

}  // namespace win32
