// The windowless 3-D label on Win32: a TExLabel painted by its form.
#pragma once

#include "platform/win32/controls.h"

namespace win32 {

// A TExLabel painted by its form on the form's own surface, in creation order
// after the form's background; it has no window and never takes the focus.
class ExLabel : public ui::ExLabelControl {
 public:
  ExLabel(const ui::ControlDesc& d, const ui::FormDesc& form, HWND parent);
  static Created Create(const CreateArgs& args);

  const ui::ControlDesc& Desc() const override { return desc_; }
  ui::Rect Bounds() const override { return {label_.left, label_.top, label_.width, label_.height}; }
  void SetBounds(const ui::Rect& r) override {
    Invalidate(true);
    label_.left = r.left;
    label_.top = r.top;
    label_.width = r.width;
    label_.height = r.height;
    Invalidate(true);
  }
  bool Visible() const override { return visible_; }
  void SetVisible(bool v) override {
    if (v == visible_) return;
    visible_ = v;
    Invalidate(true);
  }
  std::string Text() const override { return label_.caption; }
  void SetText(const std::string& t) override {
    label_.caption = t;
    Invalidate(label_.Transparent());
  }
  bool Enabled() const override { return label_.enabled; }
  void SetEnabled(bool e) override {
    label_.enabled = e;
    Invalidate(label_.Transparent());
  }
  void BringToFront() override {}
  void SetFocus() override {}
  widgets::TExLabel& Label() override { return label_; }

  // The label's rectangle on its parent, in pixels at the form's DPI.
  RECT Rect() const {
    const ui::Rect r = ToPixels(Bounds(), LayoutDpi(parent_));
    return {r.left, r.top, r.left + r.width, r.top + r.height};
  }
  HWND Parent() const { return parent_; }

  // Paints the label on the parent's context, clipped to its rectangle.
  void PaintOn(HDC dc) const;

 private:
  void Invalidate(bool erase) {
    const RECT r = Rect();
    InvalidateRect(parent_, &r, erase ? TRUE : FALSE);
  }

  const ui::ControlDesc& desc_;
  HWND parent_;
  widgets::TExLabel label_;
  bool visible_ = true;
};

}  // namespace win32
