// The forms' font on Win32: the designed face when it is installed, else one
// of the fallbacks the form rules name.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace win32 {

// The face to ask the font mapper for: the first of the fallbacks of the
// designed face (UTF-8) that is installed, else the designed face itself.
std::wstring ResolveFace(const std::string& face);

// Whether the face resolves to a fallback rather than to the designed face
// (under its Japanese or its English name).
bool IsFallbackFace(const std::string& face);

// A new font of the face (through its fallbacks; the mapper's choice when none
// is installed), its character height in pixels, for Shift-JIS text. A
// fallback is not metric-compatible with the designed face: it is made with
// height as its cell height, so that its underlines stay inside boxes made
// for the design, and narrowed to width (the average character width) when
// width is above 0.
HFONT CreateFormFont(const std::string& face, int height, int width = 0);

// The average character width that makes every caption of the form's labels,
// buttons and check boxes fit its box with the font, at the form's dpi; 0
// when they fit as they are.
int FittingWidth(HFONT font, const ui::FormDesc& form, int dpi);

// The face name the font mapper gave a font.
std::wstring FaceOf(HFONT font);

}  // namespace win32
