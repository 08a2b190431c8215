#include "platform/win32/font.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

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

bool IsFallbackFace(const std::string& face) {
  const std::vector<std::string> names = ui::FontFallbacks(face);
  const std::optional<std::wstring> f = FirstInstalled(face);
  // The first two names are the designed face, in Japanese and in English.
  return !f || (*f != Widen(names[0], CP_UTF8) && (names.size() < 2 || *f != Widen(names[1], CP_UTF8)));
}

HFONT CreateFormFont(const std::string& face, int height, int width) {
  LOGFONTW lf{};
  // The designed face by its character height, without the internal leading;
  // a fallback by its cell height, which the design's boxes were made for.
  lf.lfHeight = IsFallbackFace(face) ? height : -height;
  lf.lfWidth = width;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  if (const std::optional<std::wstring> f = FirstInstalled(face)) lstrcpynW(lf.lfFaceName, f->c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

int FittingWidth(HFONT font, const ui::FormDesc& form, int dpi) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  double worst = 1.0;
  for (const ui::ControlDesc& c : form.controls) {
    // Room for the caption: a button's edges, a check box's box.
    int room = 0;
    if (c.kind == ui::Kind::Label && !c.Has(ui::AlignRight)) room = c.bounds.width;
    if (c.kind == ui::Kind::Button) room = c.bounds.width - 6;
    if (c.kind == ui::Kind::CheckBox) room = c.bounds.width - 18;
    if (room <= 0 || c.caption.empty()) continue;
    const std::wstring text = Wide(c.caption);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    worst = std::max(worst, static_cast<double>(r.right) / MulDiv(room, dpi, 96));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (worst <= 1.0) return 0;
  // Narrowed by the share the widest caption lacks, rounded down so it fits.
  return std::max(1, static_cast<int>(tm.tmAveCharWidth / worst));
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
