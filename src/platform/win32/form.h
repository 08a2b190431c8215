// A form of the form layer on Win32: its window, built with its controls from
// the form description; its keyboard rules are in keyboard.cpp.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/window.h"

namespace win32 {

class ExLabel;
class Win32App;

class Win32Form : public ui::Form, public Window {
 public:
  Win32Form(Win32App& app, const ui::FormDesc& desc, ui::FormEvents& sink, HWND owner);
  ~Win32Form() override;

  const ui::FormDesc& Desc() const override { return desc_; }
  ui::Control* Find(const std::string& name) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  SIZE ClientSize() const;
  void SetClientSize(int width, int height) override;
  void SetWindowState(ui::WindowState state) override;
  bool Visible() const override;
  void Close() override;
  int ShowModal() override;
  void EndModal(int result) override;
  intptr_t NativeHandle() const override { return reinterpret_cast<intptr_t>(hwnd_); }
  ui::Control* FocusedControl() override;
  void SetDefaultButton(ui::Control& button) override;
  void Activate() override;
  void SetCaption(const std::string& caption) override;

  // Shows the window modelessly; the first showing runs FormShow.
  void Show();
  bool Closed() const { return closed_; }
  // The window of a control (its outer window for a group box with children).
  HWND ControlHwnd(const std::string& name) const;
  // The context menu built from the description.
  HMENU PopupMenu() const { return popup_; }

  // Keyboard handling of the message loop (keyboard.cpp): Tab, Enter, Esc,
  // Alt+letter and the context-menu key. True when the message was used up.
  bool PreTranslate(const MSG& msg);
  // The focused button is the default one; without one the designed default.
  void UpdateDefaultButton();
  // A click on the control, by the form rules.
  void Click(const ui::ControlDesc& desc);
  // The tooltip window that shows the controls' hints (null without hints).
  HWND Tooltip() const { return tooltip_; }
  // Sees every message first; true when it answered it (the result in the
  // last argument). The channel of other starts takes WM_COPYDATA here.
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> messageHook;
  // The DPI the window is laid out for: the bounds of the description and
  // the font are scaled by Dpi() / 96.
  int Dpi() const { return dpi_; }
  // The form's font at its DPI.
  HFONT FormFont() const;
  // Lays the window out anew for another DPI (WM_DPICHANGED); the window
  // takes the suggested rectangle when one is given.
  void Rescale(int dpi, const RECT* suggested);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateControls();
  std::vector<HWND> TabStops() const;
  void MoveFocus(bool forward);
  void FocusFirst();
  bool Mnemonic(char c);
  bool PressSoleButton();
  void ShowPopup(HWND from, LPARAM pos);
  // The focused control is remembered while the window is inactive or
  // minimised, and gets the focus back when it returns.
  void RememberFocus();
  void RestoreFocus();
  void AddHint(HWND control, const std::string& hint);
  void Paint();
  // The client area set to a size in pixels, whatever the frame measures.
  void ApplyClientSize(int width, int height);
  void SetIcons();

  Win32App& app_;
  const ui::FormDesc& desc_;
  ui::FormEvents& sink_;
  DWORD style_ = 0, exStyle_ = 0;
  int dpi_ = 96;
  HICON icons_[2] = {nullptr, nullptr};  // big and small, sized for dpi_
  std::map<std::string, std::unique_ptr<ui::Control>> controls_;
  std::map<std::string, HWND> hwnds_;
  std::map<int, const ui::ControlDesc*> byId_;
  std::vector<ExLabel*> exLabels_;  // windowless labels, in creation order
  HWND tooltip_ = nullptr;
  HMENU popup_ = nullptr;
  HWND focus_ = nullptr;         // the control that had the focus when the window was deactivated
  HWND defaultShown_ = nullptr;  // the button drawn as default
  std::string defaultName_;      // the button Enter presses when no button has the focus
  bool shown_ = false;
  bool closed_ = false;
  bool modal_ = false;
  int modalResult_ = ui::mrNone;
  SIZE pendingSize_{0, 0};  // client size set while minimised, in the description's units
  bool hasPendingSize_ = false;
};

}  // namespace win32
