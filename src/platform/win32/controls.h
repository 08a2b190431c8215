// The controls of a form on Win32, one class per kind, each created from its
// description by its Create.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/window.h"
#include "ui/form_rules.h"

namespace win32 {

// What every control kind is created from.
struct CreateArgs {
  const ui::ControlDesc& desc;
  const ui::FormDesc& form;
  HWND parent;  // the form, or the control's container
  int id;       // the control's id in WM_COMMAND
  HINSTANCE instance;
  HFONT font;        // the form's font
  bool hasChildren;  // other controls name this one as their parent
  int dpi = 96;      // the form's layout DPI
  // The control's bounds in the window's pixels.
  ui::Rect Bounds() const { return ToPixels(desc.bounds, dpi); }
  int Px(int v) const { return ToPixels(v, dpi); }
  // WS_CHILD and WS_CLIPSIBLINGS, with WS_VISIBLE and WS_DISABLED as described.
  DWORD Style() const;
  // The caption in the ANSI code page.
  std::string Caption() const;
};

// A control made, and what its form keeps of it.
struct Created {
  std::unique_ptr<ui::Control> control;
  HWND hwnd = nullptr;   // its window; none for a windowless control
  HWND frame = nullptr;  // a group box's frame, to lie below the box's controls
};

// Creates the control of any kind.
Created CreateControl(const CreateArgs& args);

// What a control does when its form moves to another DPI: its font changed,
// after its bounds were set anew.
class Rescalable {
 public:
  virtual ~Rescalable() = default;
  virtual void FontChanged(HFONT font) = 0;
};

// A control of the form layer over a native window. Its bounds are given and
// read in the form description's units (96 DPI).
template <typename Base>
class NativeControl : public Base, public Rescalable {
 public:
  NativeControl(const ui::ControlDesc& d, HWND h, HWND textWindow, HFONT font)
      : desc_(d), hwnd_(h), text_(textWindow ? textWindow : h), font_(font) {}
  const ui::ControlDesc& Desc() const override { return desc_; }
  ui::Rect Bounds() const override { return FromPixels(PixelBounds(), LayoutDpi(hwnd_)); }
  void SetBounds(const ui::Rect& r) override {
    ui::Rect px = ToPixels(r, LayoutDpi(hwnd_));
    if (desc_.kind == ui::Kind::ComboBox)
      px.height += ToPixels(desc_.itemHeight * static_cast<int>(desc_.items.size() + 1), LayoutDpi(hwnd_));
    MoveWindow(hwnd_, px.left, px.top, px.width, px.height, TRUE);
  }
  void FontChanged(HFONT font) override {
    font_ = font;
    if (text_ != hwnd_) SendMessageA(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (desc_.Has(ui::AlignRight)) FitToText();
  }
  bool Visible() const override { return (GetWindowLongA(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
  void SetVisible(bool v) override { ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE); }
  std::string Text() const override { return WindowText(text_); }
  void SetText(const std::string& t) override {
    SetWindowTextW(text_, Wide(t).c_str());
    if (desc_.Has(ui::AlignRight)) FitToText();
  }
  bool Enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool e) override { EnableWindow(hwnd_, e ? TRUE : FALSE); }
  void BringToFront() override { SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
  void SetFocus() override { ::SetFocus(hwnd_); }

 protected:
  // The window's rectangle in its parent, in pixels.
  ui::Rect PixelBounds() const {
    RECT r;
    GetWindowRect(hwnd_, &r);
    MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  // A label sized to its text whose right edge stays where it is.
  void FitToText() {
    const std::wstring t = Wide(WindowText(hwnd_));
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    RECT calc{0, 0, 0, 0};
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    const ui::Rect b = PixelBounds();
    const int width = calc.right - calc.left;
    MoveWindow(hwnd_, b.left + b.width - width, b.top, width, b.height, TRUE);
  }

  const ui::ControlDesc& desc_;
  HWND hwnd_;
  HWND text_;
  HFONT font_;
};

class Label : public NativeControl<ui::Control> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
};

class Edit : public NativeControl<ui::Control> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
};

class Button : public NativeControl<ui::Control> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
};

class ListBox : public NativeControl<ui::ListBox> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
  int Count() const override { return static_cast<int>(entries_.size()); }
  // Clearing and the marks are in list_marks.cpp.
  void Clear() override;
  int ItemIndex() const override {
    // A multiple-selection list's current entry is the one with the focus rectangle.
    if (Count() == 0) return -1;
    return static_cast<int>(SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0));
  }
  void SetMark(int i, ui::Mark mark, const std::string& tip) override;
  ui::Mark MarkOf(int i) const override;
  std::string TipOf(int i) const override;
  void FontChanged(HFONT font) override;
  // The width the list scrolls over sideways: its widest entry's.
  int HorizontalExtent() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETHORIZONTALEXTENT, 0, 0)); }
  // Draws one entry with its mark (the list is owner-drawn).
  void DrawEntry(const DRAWITEMSTRUCT& item) const;
  // The tooltip window that shows a failed entry's reason (null until one has a reason).
  HWND TipWindow() const { return tip_; }

 protected:
  // The list's own rules (ui::ListBox) have checked every index given here.
  bool ItemAt(int i, std::string& text) const override;
  bool AddItem(const std::string& t) override;
  void DeleteAt(int i) override;
  bool SelectedAt(int i) const override;
  void SelectAt(int i, bool s) override;
  void SetCurrent(int i) override { SendMessageW(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(i), FALSE); }

 private:
  // What the list keeps beside each entry: its width in pixels, for the
  // sideways scroll range, and its mark and tip.
  struct Entry {
    int width = 0;
    ui::Mark mark = ui::Mark::None;
    std::string tip;
  };
  Entry* EntryAt(int i) const { return entries_[static_cast<size_t>(i)].get(); }
  void Attach();
  void Detach();
  void BeginBatch() const;
  void EndBatch();
  void UpdateExtent();
  void MeasureAll();
  int Measure(const std::string& text) const;
  int Gutter() const;
  void TrackTip(UINT msg, WPARAM wp, LPARAM lp);
  void ForgetTip();
  static LRESULT CALLBACK ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  std::vector<std::unique_ptr<Entry>> entries_;  // in step with the list's entries
  std::multiset<int> widths_;                    // every entry's width, the widest last
  int marked_ = 0;  // entries with a mark: while there are any, each entry leaves room for one
  int extent_ = -1;
  // Within one handler (until the message loop runs again) the selection is
  // read once, and deleting does not redraw after each entry.
  mutable bool batch_ = false;
  mutable std::vector<char> selection_;  // read at the batch's start, kept in step
  bool redrawOff_ = false;
  HWND owner_ = nullptr;
  HWND tip_ = nullptr;
  int tipEntry_ = -1;  // the entry the tooltip is about
};

class CheckBox : public NativeControl<ui::CheckBox> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
  bool Checked() const override { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetChecked(bool c) override { SendMessageA(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0); }
};

class ComboBox : public NativeControl<ui::ComboBox> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
  int ItemIndex() const override { return static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0)); }
  // i is an entry of the description, or -1 for none (ui::ComboBox).
  void Select(int i) override { SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(i), 0); }
};

// A thin progress bar (the common control), its position shown on the
// taskbar button of its window as well.
class Progress : public NativeControl<ui::ProgressBar> {
 public:
  using NativeControl::NativeControl;
  static Created Create(const CreateArgs& args);
  void SetPosition(int position) override;
  int Position() const override { return position_; }

 private:
  int position_ = kNone;
};

// A group box: a plain frame (also the horizontal rule), or, with controls
// inside, a panel holding the frame.
class GroupBox {
 public:
  static Created Create(const CreateArgs& args);
};

// The panel's window class.
extern const char* const kPanelClass;  // "TPanel"

// A panel: a container that draws its lowered bevel and passes its children's
// notifications on to its parent.
class PanelWindow : public Window {
 public:
  explicit PanelWindow(bool bevelLowered) : bevel_(bevelLowered) {}
  // Creates the container window of a panel or a group box with controls inside.
  HWND CreateIn(const CreateArgs& args, const char* caption);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool bevel_;
  HFONT font_ = nullptr;
};

class Panel : public NativeControl<ui::Control> {
 public:
  Panel(const ui::ControlDesc& d, std::unique_ptr<PanelWindow> window, HWND textWindow, HFONT font)
      : NativeControl(d, window->hwnd(), textWindow, font), window_(std::move(window)) {}
  static Created Create(const CreateArgs& args);
  // A group box's frame fills its panel.
  void SetBounds(const ui::Rect& r) override {
    NativeControl::SetBounds(r);
    if (text_ != hwnd_) {
      const ui::Rect px = PixelBounds();
      MoveWindow(text_, 0, 0, px.width, px.height, TRUE);
    }
  }

 private:
  std::unique_ptr<PanelWindow> window_;
};

// Creates the native window of a control and gives it the form's font;
// throws base::Error when it cannot be made.
HWND CreateNative(const CreateArgs& args, DWORD exStyle, const char* cls, DWORD style, int height);

}  // namespace win32
