// The rules every front end applies to a form in the same way: the tab order,
// what a click does, the alignment and font of labels, and the font fallbacks.
#pragma once

#include <string>
#include <vector>

#include "port/canvas.h"
#include "ui/forms.h"
#include "ui/ui.h"
#include "widgets/exlabel.h"

namespace ui {

// Controls of these kinds take the keyboard focus; panels and group boxes
// only hold tab positions for their children.
bool TakesFocus(Kind kind);

// The controls that take the focus, in tab order: the tab order is kept per
// parent, and a container's place holds its children in their own order.
// Which of them the keyboard reaches now (shown and enabled) is the front
// end's to check.
std::vector<const ControlDesc*> TabOrder(const FormDesc& desc);

// Whether the keyboard reaches the control now: it and every container around
// it are shown and enabled.
bool Reachable(Form& form, const ControlDesc& control);

// The button that Esc presses: the form's cancel button while the keyboard
// reaches it, else none (the form ignores Esc).
const ControlDesc* EscapeButton(Form& form);

// A click on a control: a button with a modal result ends its form's modal
// showing with it; otherwise the control's handler runs under Dispatch.
void Click(App& app, Form& form, FormEvents& sink, const ControlDesc& control);
// Runs a handler (of a menu item, a list's double-click) under Dispatch; an
// empty name runs nothing.
void RunHandler(App& app, FormEvents& sink, const std::string& handler);

// Keys a list answers beyond its platform's own: Delete runs the list's
// delete handler (its selected entries go), Ctrl+A selects every entry of a
// list with several selectable. A disabled list (during a run) answers none.
enum class ListKey { Delete, SelectAll };
void ListKeyPressed(App& app, FormEvents& sink, ListBox& list, ListKey key);

// The horizontal alignment of a label's text.
enum class Align { Left, Center, Right };
Align AlignmentOf(const ControlDesc& control);
widgets::TAlignment LabelAlignment(const ControlDesc& control);
// The DrawTextA alignment flag.
unsigned TextAlignment(const ControlDesc& control);

// Gives a 3-D text label the look, alignment and fixed size its description sets.
void ApplyLook(widgets::TExLabel& label, const ControlDesc& control);

// The form's font as a canvas takes it: its face and height (the designed
// ones when the description leaves them out), in the window text colour.
port::TFont FormFont(const FormDesc& desc);

// The faces to ask for, in order, for a designed face (UTF-8): the face
// itself, then the Japanese gothics with the metrics of "ＭＳ Ｐゴシック",
// then other Japanese gothics.
std::vector<std::string> FontFallbacks(const std::string& face);

}  // namespace ui
