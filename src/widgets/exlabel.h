// TExLabel: a windowless label that paints its caption as 3-D text over a
// rectangle, ellipse or rounded-rectangle background, through the canvas port.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "port/canvas.h"

namespace widgets {

enum TStyle3D : uint8_t { bsLowered = 0, bsRaised = 1 };
enum TLabelType : uint8_t { lbRectangle = 0, lbCircle = 1, lbRoundRect = 2 };
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TExLabel {
 public:
  TExLabel();

  // Own properties.
  port::TColor BackFont() const { return backFont_; }
  TStyle3D Style3D() const { return style3D_; }
  bool Font3D() const { return font3D_; }
  TLabelType LabelType() const { return labelType_; }
  uint8_t FontDepth() const { return fontDepth_; }
  uint8_t EdgeDepth() const { return edgeDepth_; }
  port::TColor OutLineColor() const { return outLineColor_; }
  bool DrawOutLine() const { return drawOutLine_; }
  void SetBackFont(port::TColor v);
  void SetStyle3D(TStyle3D v);
  void SetFont3D(bool v);
  void SetLabelType(TLabelType v);
  void SetFontDepth(uint8_t v);
  void SetEdgeDepth(uint8_t v);
  void SetOutLineColor(port::TColor v);
  void SetDrawOutLine(bool v);

  // Inherited label properties the painting uses.
  std::string caption;
  TAlignment alignment = taLeftJustify;
  bool wordWrap = false;
  bool showAccelChar = true;
  bool enabled = true;
  bool autoSize = true;
  port::TColor color = port::clBtnFace;
  port::TFont font;
  int left = 0, top = 0, width = 65, height = 17;
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);

  // Called for every repaint request, with whether the label is transparent at
  // that moment (a request while transparent repaints the parent under it).
  std::function<void(bool transparent)> onRepaint;

  void Paint(port::Canvas& canvas) const;

 private:
  void Repaint() const;
  void BackgroundRefresh();
  void DrawCopy(port::Canvas& c, const std::string& text, int dx, int dy, unsigned flags, port::TRect& r) const;

  port::TColor backFont_ = port::clYellow;
  TStyle3D style3D_ = bsLowered;
  bool font3D_ = false;
  TLabelType labelType_ = lbRectangle;
  uint8_t fontDepth_ = 1;
  uint8_t edgeDepth_ = 10;
  port::TColor outLineColor_ = port::clBlack;
  bool drawOutLine_ = false;
  bool transparent_ = false;
};

}  // namespace widgets
