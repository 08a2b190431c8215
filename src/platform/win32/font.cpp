#include "platform/win32/font.h"

#include <map>
#include <optional>

#include "platform/win32/text.h"
#include "ui/form_rules.h"

namespace win32 {
namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
  *reinterpret_cast<bool*>(p) = true;
  return 0;
}

bool FaceExists(const std::wstring& face) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &lf, &FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

std::optional<std::wstring> FirstInstalled(const std::string& face) {
  for (const std::string& f : ui::FontFallbacks(face)) {
    const std::wstring w = Widen(f, CP_UTF8);
    if (!w.empty() && FaceExists(w)) return w;
  }
  return std::nullopt;
}

}  // namespace

std::wstring ResolveFace(const std::string& face) {
  static std::map<std::string, std::wstring> cache;
  auto it = cache.find(face);
  if (it != cache.end()) return it->second;
  return cache[face] = FirstInstalled(face).value_or(Widen(face, CP_UTF8));
}

HFONT CreateFormFont(const std::string& face, int height) {
  LOGFONTW lf{};
  lf.lfHeight = -height;  // character height, without the internal leading
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  if (const std::optional<std::wstring> f = FirstInstalled(face)) lstrcpynW(lf.lfFaceName, f->c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

std::wstring FaceOf(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return face;
}

}  // namespace win32
