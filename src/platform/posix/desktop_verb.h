// The file-manager verb on Linux: a desktop entry "BrimvaleEncode.desktop" in
// $XDG_DATA_HOME/applications for the MIME types of .wav and .mp3 that leaves
// every default application as it was, and the right-click items of Dolphin,
// Nautilus and Nemo.
#pragma once

#include <string>
#include <utility>

#include "port/shell_verb.h"

namespace posix {

// The entry's icon is "brimvale" from the icon theme where it is installed;
// otherwise iconPng (the picture's bytes, empty for none) is written to
// IconPath() and named there by its absolute path.
class DesktopEntryVerb : public port::ShellVerb {
 public:
  explicit DesktopEntryVerb(std::string executablePath, std::string iconPng = {})
      : exe_(std::move(executablePath)), png_(std::move(iconPng)) {}
  void Register() override;
  void Unregister() override;
  // Where the entry and the file managers' items are written.
  static std::string EntryPath();
  static std::string DolphinMenuPath();
  static std::string NautilusScriptPath();
  static std::string NemoActionPath();
  // The icon written for a program that is not installed: $XDG_DATA_HOME/brimvale/brimvale.png.
  static std::string IconPath();
  // Where registering notes what it added to mimeapps.list.
  static std::string AddedDefaultsPath();
  // The folders that registering created, removed again when empty.
  static std::string CreatedFoldersPath();

 private:
  std::string Icon() const;
  std::string exe_;
  std::string png_;
};

}  // namespace posix
