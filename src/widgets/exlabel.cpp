/*
 * Paints a label's caption over an optional filled shape and turns property changes into repaint
 * requests sent to onRepaint with the current transparency. Setters ignore unchanged values, and
 * those that move or reshape what is painted first run BackgroundRefresh so the parent clears the
 * old drawing.
 */
#include "widgets/exlabel.h"

namespace widgets {

TExLabel::TExLabel() = default;

void TExLabel::Repaint() const {
  if (onRepaint) onRepaint(transparent_);
}

void TExLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Repaint();
}

// Makes the parent repaint its background under the whole label, wiping what
// an earlier shape or back copy left where the new one paints nothing.
void TExLabel::BackgroundRefresh() {
  // Every caller runs this only while not transparent, so the switch to true always repaints,
  // giving the requests true, true, false before the caller's own Repaint.
  SetTransparent(true);
  Repaint();
  SetTransparent(false);
}

void TExLabel::SetBackFont(port::TColor v) {
  if (v == backFont_) return;
  backFont_ = v;
  // The back colour appears only in 3-D text, so only then can the old copy need clearing.
  if (font3D_ && !transparent_) BackgroundRefresh();
  Repaint();
}

void TExLabel::SetStyle3D(TStyle3D v) {
  if (v == style3D_) return;
  style3D_ = v;
  if (!transparent_) BackgroundRefresh();
  Repaint();
}

void TExLabel::SetFont3D(bool v) {
  if (v == font3D_) return;
  font3D_ = v;
  if (!transparent_) BackgroundRefresh();
  Repaint();
}

void TExLabel::SetDrawOutLine(bool v) {
  if (v == drawOutLine_) return;
  drawOutLine_ = v;
  Repaint();
}

void TExLabel::SetLabelType(TLabelType v) {
  if (v == labelType_) return;
  labelType_ = v;
  if (!transparent_) BackgroundRefresh();
  Repaint();
}

void TExLabel::SetFontDepth(uint8_t v) {
  if (v == fontDepth_) return;
  fontDepth_ = v;
  if (font3D_ && !transparent_) BackgroundRefresh();
  Repaint();
}

void TExLabel::SetEdgeDepth(uint8_t v) {
  if (v == edgeDepth_) return;
  edgeDepth_ = v;
  if (labelType_ == lbRoundRect && !transparent_) BackgroundRefresh();
  Repaint();
}

void TExLabel::SetOutLineColor(port::TColor v) {
  if (v == outLineColor_) return;
  outLineColor_ = v;
  // Without an outline the pen takes the fill colour, so the new colour would not show.
  if (drawOutLine_) Repaint();
}

void TExLabel::DrawCopy(port::Canvas& c, const std::string& text, int dx, int dy, unsigned flags,
                        port::TRect& r) const {
  // Vertically centres the client rectangle shifted by (dx, dy): height 17, dy 1 and a measured
  // height of 13 give top (1 + 18 - 13) / 2 = 3 and bottom 16; r is left in place for drawing a
  // second copy.
  r = port::TRect{0, 0, width, height};
  r.Offset(dx, dy);
  port::TRect scratch = r;
  c.DrawText(text, scratch, flags | port::DT_CALCRECT);
  const int h = scratch.bottom - scratch.top;
  r.top = (r.top + r.bottom - h) / 2;
  r.bottom = r.top + h;
  c.DrawText(text, r, flags);
}

void TExLabel::Paint(port::Canvas& c) const {
  std::string labelText = caption;
  // Empty text, or a lone ampersand that the prefix rule would hide, gets a trailing space so a
  // non-empty line is measured.
  if (labelText.empty() || (showAccelChar && labelText == "&")) labelText += ' ';

  unsigned flags = port::DT_EXPANDTABS;
  flags |= alignment == taRightJustify ? port::DT_RIGHT : alignment == taCenter ? port::DT_CENTER : port::DT_LEFT;
  if (wordWrap) flags |= port::DT_WORDBREAK;
  if (!showAccelChar) flags |= port::DT_NOPREFIX;

  const port::TRect client{0, 0, width, height};
  if (!transparent_) {
    c.SetBrushColor(color);
    c.SetPenColor(drawOutLine_ ? outLineColor_ : color);
    switch (labelType_) {
      case lbRectangle:
        c.Rectangle(client);
        break;
      case lbCircle:
        c.Ellipse(client);
        break;
      case lbRoundRect:
        c.RoundRect(client, edgeDepth_, edgeDepth_);
        break;
    }
  }
  c.SetFont(font);
  c.SetBrushClear();

  port::TRect r;
  if (!enabled) {
    port::TFont white = font;
    white.color = port::clWhite;
    c.SetFont(white);
    DrawCopy(c, labelText, 1, 1, flags, r);
    port::TFont gray = font;
    gray.color = port::clGray;
    c.SetFont(gray);
    r.Offset(-1, -1);
    c.DrawText(labelText, r, flags);
  } else if (!font3D_) {
    DrawCopy(c, labelText, 0, 0, flags, r);
  } else {
    // Lowered puts the back copy fontDepth_ pixels down and right of the front, raised up and
    // left; undoing the offset on r places the front.
    const int d = style3D_ == bsLowered ? fontDepth_ : -static_cast<int>(fontDepth_);
    port::TFont back = font;
    back.color = backFont_;
    c.SetFont(back);
    DrawCopy(c, caption, d, d, flags, r);
    c.SetFont(font);
    r.Offset(-d, -d);
    c.DrawText(caption, r, flags);
  }
}

}  // namespace widgets
