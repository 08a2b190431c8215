#include "platform/win32/paths.h"

#include <windows.h>

#include "platform/win32/text.h"

namespace win32 {

encode::Traits WindowsTraits() {
  // The program's text is UTF-8, in which an ASCII byte is always a whole
  // character, whatever the system's code page.
  encode::Traits t = encode::Traits::Windows();
  t.path.codePage = text::CodePage::Utf8;
  return t;
}

std::string ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Utf8(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::vector<std::string> CommandLineArguments() {
  // The wide command line, split by the program's own rules: every name whole.
  std::vector<std::string> args = encode::SplitArguments(Utf8(GetCommandLineW()));
  if (!args.empty()) args.erase(args.begin());  // the program's own path
  return args;
}

}  // namespace win32
