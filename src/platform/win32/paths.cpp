#include "platform/win32/paths.h"

#include <windows.h>

#include "platform/win32/text.h"

namespace win32 {

encode::Traits WindowsTraits() {
  encode::Traits t = encode::Traits::Windows();
  t.path.codePage = SystemCodePage();
  return t;
}

std::string ModulePath() {
  std::vector<char> buf(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args = encode::SplitArguments(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());  // the program's own path
  return args;
}

}  // namespace win32
