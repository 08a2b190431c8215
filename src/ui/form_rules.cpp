/*
 * Carries out the shared form rules against the descriptions of ui/forms.h and the abstract
 * controls of ui/ui.h. TabOrder walks the description tree by parent name, while Reachable and
 * EscapeButton climb from a control to the form through the live controls. Click, RunHandler and
 * ListKeyPressed route user actions through Dispatch, so a throwing handler ends in the error box
 * and not in the message loop. The alignment and font helpers turn description flags into widget
 * and canvas values.
 */
#include "ui/form_rules.h"

#include <algorithm>
#include <functional>

namespace ui {

bool TakesFocus(Kind k) {
  return k == Kind::Edit || k == Kind::Button || k == Kind::ListBox || k == Kind::CheckBox || k == Kind::ComboBox;
}

std::vector<const ControlDesc*> TabOrder(const FormDesc& desc) {
  std::vector<const ControlDesc*> out;
  // Recursive by parent name: each level is sorted, then a container's children follow it at once,
  // so every focusable descendant of a panel at position 13 comes before its later siblings;
  // containers are walked even though TakesFocus leaves them out.
  std::function<void(const std::string&)> walk = [&](const std::string& parent) {
    std::vector<const ControlDesc*> level;
    for (const ControlDesc& c : desc.controls)
      if (c.parent == parent && c.tabOrder >= 0) level.push_back(&c);
    // Equal positions keep the order of the description.
    std::stable_sort(level.begin(), level.end(),
                     [](const ControlDesc* a, const ControlDesc* b) { return a->tabOrder < b->tabOrder; });
    for (const ControlDesc* c : level) {
      if (TakesFocus(c->kind)) out.push_back(c);
      walk(c->name);
    }
  };
  walk("");
  return out;
}

bool Reachable(Form& form, const ControlDesc& control) {
  const FormDesc& desc = form.Desc();
  // Climbs through the description's parent names up to the form; a name with no live control, or
  // a hidden or disabled control on the way, makes the control unreachable.
  for (const ControlDesc* d = &control; d; d = d->parent.empty() ? nullptr : desc.Find(d->parent)) {
    const Control* c = form.Find(d->name);
    if (!c || !c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

const ControlDesc* EscapeButton(Form& form) {
  for (const ControlDesc& d : form.Desc().controls)
    if (d.Has(CancelButton) && Reachable(form, d)) return &d;
  return nullptr;
}

void Click(App& app, Form& form, FormEvents& sink, const ControlDesc& control) {
  // A modal result replaces the handler entirely, so a dialog's OK and Cancel buttons need no
  // onClick.
  if (control.modalResult != mrNone) {
    form.EndModal(control.modalResult);
    return;
  }
  RunHandler(app, sink, control.onClick);
}

void RunHandler(App& app, FormEvents& sink, const std::string& handler) {
  if (!handler.empty()) Dispatch(app, [&] { sink.Invoke(handler); });
}

void ListKeyPressed(App& app, FormEvents& sink, ListBox& list, ListKey key) {
  if (!list.Enabled() || !list.Visible()) return;
  if (key == ListKey::Delete) {
    RunHandler(app, sink, list.Desc().onDeleteKey);
    return;
  }
  // Only SelectAll is left at this point, and a list without MultiSelect ignores it.
  if (!list.Desc().Has(MultiSelect)) return;
  Dispatch(app, [&] {
    for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, true);
  });
}

void ApplyLook(widgets::TExLabel& l, const ControlDesc& d) {
  l.SetBackFont(d.look3D.backFont);
  l.SetFont3D(d.look3D.font3D);
  l.SetDrawOutLine(d.look3D.drawOutLine);
  l.SetFontDepth(d.look3D.fontDepth);
  l.SetEdgeDepth(d.look3D.edgeDepth);
  l.SetOutLineColor(d.look3D.outLineColor);
  l.alignment = LabelAlignment(d);
  // The description's bounds are the label's: it never sizes itself to its text.
  l.autoSize = false;
}

Align AlignmentOf(const ControlDesc& c) {
  if (c.Has(AlignCenter)) return Align::Center;
  if (c.Has(AlignRight)) return Align::Right;
  return Align::Left;
}

widgets::TAlignment LabelAlignment(const ControlDesc& c) {
  switch (AlignmentOf(c)) {
    case Align::Center:
      return widgets::taCenter;
    case Align::Right:
      return widgets::taRightJustify;
    default:
      return widgets::taLeftJustify;
  }
}

unsigned TextAlignment(const ControlDesc& c) {
  switch (AlignmentOf(c)) {
    case Align::Center:
      return port::DT_CENTER;
    case Align::Right:
      return port::DT_RIGHT;
    default:
      return port::DT_LEFT;
  }
}

port::TFont FormFont(const FormDesc& desc) {
  port::TFont f;
  f.name = desc.fontFace.empty() ? kFontFace : desc.fontFace;
  // The height is stored negated: fontHeight 12 gives -12, and 0 or less falls back to 12, so it
  // also gives -12.
  f.height = -(desc.fontHeight > 0 ? desc.fontHeight : 12);
  f.color = port::clWindowText;
  return f;
}

std::vector<std::string> FontFallbacks(const std::string& face) {
  return {face, "MS PGothic", "IPAPGothic", "IPA Pゴシック", "MS UI Gothic", "IPAGothic", "IPAゴシック"};
}

}  // namespace ui
