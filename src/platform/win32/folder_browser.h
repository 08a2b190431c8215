// The folder browser on Windows: SHBrowseForFolderA.
#pragma once

#include <string>

#include "platform/win32/win32.h"
#include "port/folder_browser.h"

#include <objidl.h>

namespace win32 {

// The system's folder browser: SHBrowseForFolderA with its callback, the
// shell's allocator, the root parsed through the desktop folder.
class Win32FolderBrowser : public port::FolderBrowser {
 public:
  Win32FolderBrowser() = default;
  ~Win32FolderBrowser() override;
  Win32FolderBrowser(const Win32FolderBrowser&) = delete;
  Win32FolderBrowser& operator=(const Win32FolderBrowser&) = delete;

  bool Available() override;
  bool Browse(const Request& request, Callback& callback, std::string& chosen) override;
  void SetSelection(intptr_t window, const std::string& path) override;
  void SetStatusText(intptr_t window, const std::string& text) override;
  std::string ChosenPathTooLong() const override { return tooLong_; }

 private:
  IMalloc* malloc_ = nullptr;  // from Available until the end of Browse
  std::string tooLong_;        // the chosen folder's path when the A functions cannot take it
};

}  // namespace win32
