// The forms' font on Win32: the designed face when it is installed, else one
// of the fallbacks the form rules name.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace win32 {

// The face to ask the font mapper for: the first of the fallbacks of the
// designed face (UTF-8) that is installed, else the designed face itself.
std::wstring ResolveFace(const std::string& face);

// A new font of the face (through its fallbacks; the mapper's choice when none
// is installed), its character height in pixels, for Shift-JIS text.
HFONT CreateFormFont(const std::string& face, int height);

// The face name the font mapper gave a font.
std::wstring FaceOf(HFONT font);

}  // namespace win32
