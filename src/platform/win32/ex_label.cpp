#include "platform/win32/ex_label.h"

#include "platform/win32/canvas.h"

namespace win32 {

ExLabel::ExLabel(const ui::ControlDesc& d, const ui::FormDesc& form, HWND parent) : desc_(d), parent_(parent) {
  label_.caption = d.caption;
  label_.left = d.bounds.left;
  label_.top = d.bounds.top;
  label_.width = d.bounds.width;
  label_.height = d.bounds.height;
  label_.alignment = ui::LabelAlignment(d);
  label_.enabled = !d.Has(ui::Disabled);
  visible_ = !d.Has(ui::Hidden);
  // The parent's colour and font.
  label_.color = port::clBtnFace;
  label_.font = ui::FormFont(form);
  // A request while transparent makes the parent erase its background under
  // the label first; one while opaque paints over what is there.
  label_.onRepaint = [this](bool transparent) { Invalidate(transparent); };
}

// Windowless: the form paints it (see Win32Form::Paint), so it is not a child window.
Created ExLabel::Create(const CreateArgs& a) { return {std::make_unique<ExLabel>(a.desc, a.form, a.parent), nullptr}; }

void ExLabel::PaintOn(HDC dc) const {
  if (!visible_) return;
  const int saved = SaveDC(dc);
  const RECT r = Rect();
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  // The label's canvas has its origin at the label's top-left corner and
  // draws in the description's units: above 96 DPI the world is scaled, so
  // the text, its depth and its shadow grow together.
  SetViewportOrgEx(dc, r.left, r.top, nullptr);
  const int dpi = LayoutDpi(parent_);
  if (dpi != 96) {
    SetGraphicsMode(dc, GM_ADVANCED);
    const float k = static_cast<float>(dpi) / 96.0f;
    const XFORM scale{k, 0, 0, k, 0, 0};
    SetWorldTransform(dc, &scale);
  }
  {
    GdiCanvas canvas(dc);
    label_.Paint(canvas);
  }
  RestoreDC(dc, saved);
}

}  // namespace win32
