#include "platform/win32/drop.h"

#include <algorithm>

namespace win32 {

int Win32Drop::Count() { return static_cast<int>(DragQueryFileA(h_, 0xFFFFFFFF, nullptr, 0)); }

std::string Win32Drop::Name(int i) {
  // The length comes first, so no name is cut to a fixed buffer.
  const UINT n = DragQueryFileA(h_, static_cast<UINT>(i), nullptr, 0);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  const UINT got = DragQueryFileA(h_, static_cast<UINT>(i), s.data(), n + 1);
  s.resize(std::min<size_t>(got, n));
  return s;
}

void Win32Drop::Finish() {
  if (!finished_) DragFinish(h_);
  finished_ = true;
}

}  // namespace win32
