#include "platform/win32/drop.h"

#include <algorithm>

#include "platform/win32/text.h"

namespace win32 {

int Win32Drop::Count() { return static_cast<int>(DragQueryFileW(h_, 0xFFFFFFFF, nullptr, 0)); }

std::string Win32Drop::Name(int i) {
  // The length comes first, so no name is cut to a fixed buffer.
  const UINT n = DragQueryFileW(h_, static_cast<UINT>(i), nullptr, 0);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  const UINT got = DragQueryFileW(h_, static_cast<UINT>(i), s.data(), n + 1);
  s.resize(std::min<size_t>(got, n));
  return Utf8(s);
}

void Win32Drop::Finish() {
  if (!finished_) DragFinish(h_);
  finished_ = true;
}

}  // namespace win32
