/*
 * Tracks a press on the link label to pick its text colour and, on release, to decide whether to
 * open its target and mark it visited.
 */
#include "widgets/url_link.h"

namespace widgets {

port::TColor TProUrlLabel::Color() const {
  if (pressed_ && inside_) return ActivatedColor;
  return visited_ ? VisitedColor : UnvisitedColor;
}

void TProUrlLabel::SetFontColor(port::TColor c) {
  if (pressed_) return;
  if (visited_)
    VisitedColor = c;
  else
    UnvisitedColor = c;
}

void TProUrlLabel::MouseDown() {
  pressed_ = true;
  inside_ = true;
}

void TProUrlLabel::MouseMove(int x, int y) {
  // Only while a button is held does leaving or re-entering change whether the activated colour
  // shows.
  if (pressed_) inside_ = Inside(x, y);
}

bool TProUrlLabel::MouseUp(int x, int y) {
  const bool open = pressed_ && Inside(x, y);
  pressed_ = false;
  inside_ = false;
  if (open) {
    visited_ = true;
    if (onOpen) onOpen(Target());
  }
  return open;
}

}  // namespace widgets
