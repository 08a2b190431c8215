// The files of one WM_DROPFILES as the form layer's drop source.
#pragma once

#include <string>

#include "platform/win32/win32.h"

#include <shellapi.h>

namespace win32 {

// Names read whole through DragQueryFileW, as UTF-8; the drop is released by Finish or,
// at the latest, by the destructor.
class Win32Drop : public ui::DropSource {
 public:
  explicit Win32Drop(HDROP h) : h_(h) {}
  ~Win32Drop() override { Finish(); }
  int Count() override;
  std::string Name(int i) override;
  void Finish() override;

 private:
  HDROP h_;
  bool finished_ = false;
};

}  // namespace win32
