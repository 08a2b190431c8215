/*
 * Converts text between the program's UTF-8, the UTF-16 of the W functions and the system's ANSI
 * code page, and reads the open-file dialog's strings. Widen and Narrow wrap the system
 * conversions as a size query followed by a fill, and InCodePage, FromCodePage and ToAnsi are
 * built on them.
 */
#include "platform/win32/text.h"

#include <windows.h>

namespace win32 {

text::CodePage SystemCodePage() {
  const UINT acp = GetACP();
  text::CodePage cp;
  // Bytes below 0x80 are not asked about.
  for (unsigned b = 0x80; b < 256; ++b)
    cp.SetLeadByte(static_cast<unsigned char>(b), IsDBCSLeadByteEx(acp, static_cast<BYTE>(b)));
  return cp;
}

std::wstring Wide(const std::string& utf8) {
  const std::u16string units = text::Utf8ToUtf16(utf8);
  // Each UTF-16 unit becomes one wchar_t, which is 16 bits on Windows.
  return std::wstring(units.begin(), units.end());
}

std::string Utf8(const std::wstring& wide) { return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end())); }

std::string Utf8(const wchar_t* wide) { return wide ? Utf8(std::wstring(wide)) : std::string(); }

std::optional<std::string> InCodePage(const std::string& utf8) {
  const std::wstring w = Wide(utf8);
  // Empty input is returned as empty text here, since the size query would report 0 and be taken
  // for failure.
  if (w.empty()) return std::string();
  // No best-fit look-alikes; a character the code page lacks shows as the
  // default character, and the way back tells the two apart.
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      &usedDefault);
  // The result is widened back and compared, so output that does not read back as the same UTF-16
  // is refused as well.
  if (usedDefault || Widen(s, CP_ACP) != w) return std::nullopt;
  return s;
}

std::string FromCodePage(const std::string& ansi) { return Utf8(Widen(ansi, CP_ACP)); }

std::wstring Widen(const std::string& text, unsigned codePage) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // When the size query fails, n is 0 and the result is empty.
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& text, unsigned codePage) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string ToAnsi(const std::string& text) {
  std::wstring wide;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      wide += static_cast<wchar_t>(c);
      ++i;
      continue;
    }
    // A nonzero n marks n bytes from i to be read as UTF-8 together.
    size_t n = text::Utf8SequenceAt(text, i);
    unsigned cp = CP_UTF8;
    if (n == 0) {
      // Not UTF-8 here: one character of the ANSI code page.
      cp = CP_ACP;
      // A DBCS lead byte takes the next byte with it unless it is the last byte of the text, which
      // then stands alone.
      n = (IsDBCSLeadByte(c) && i + 1 < text.size()) ? 2 : 1;
    }
    wide += Widen(text.substr(i, n), cp);
    i += n;
  }
  return Narrow(wide, CP_ACP);
}

std::wstring FilterForDialog(const std::string& filter) {
  std::wstring f = Wide(filter);
  // For example, "Wave|*.wav" becomes Wave, zero, *.wav, then two zeros.
  for (wchar_t& c : f)
    if (c == L'|') c = L'\0';
  f.push_back(L'\0');
  f.push_back(L'\0');
  return f;
}

size_t FileNameStart(const std::string& p) {
  // In UTF-8 an ASCII byte is always a whole character.
  const size_t at = p.find_last_of("\\:");
  // For example, "C:\a\b.wav" gives 5, "C:b.wav" gives 2 and a bare name gives 0.
  return at == std::string::npos ? 0 : at + 1;
}

std::vector<std::string> ParseOpenFileResult(const wchar_t* buffer, size_t size) {
  std::vector<std::string> parts;
  size_t i = 0;
  // A zero at the start gives no parts, and the size bound stops at the buffer's end when the
  // final zero is absent.
  while (i < size && buffer[i] != L'\0') {
    size_t end = i;
    while (end < size && buffer[end] != L'\0') ++end;
    parts.push_back(Utf8(std::wstring(buffer + i, end - i)));
    i = end + 1;
  }
  // A single string is already a full path and is returned as it is.
  if (parts.size() <= 1) return parts;
  // A folder and the names chosen in it.
  std::string folder = parts[0];
  // A folder such as a drive root may already end in a backslash. Otherwise one is added, so
  // C:\music with a.wav and b.wav gives C:\music\a.wav and C:\music\b.wav.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  std::vector<std::string> files;
  for (size_t k = 1; k < parts.size(); ++k) files.push_back(folder + parts[k]);
  return files;
}

}  // namespace win32
