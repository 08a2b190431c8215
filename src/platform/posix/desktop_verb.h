// The file-manager verb on Linux: a desktop entry "BrimvaleEncode.desktop" in
// $XDG_DATA_HOME/applications for the MIME types of .wav and .mp3 that leaves
// every default application as it was, and the right-click items of Dolphin,
// Nautilus and Nemo.
#pragma once

#include <string>
#include <vector>

#include "port/shell_verb.h"

namespace posix {

// $XDG_DATA_HOME (or ~/.local/share) followed by $XDG_DATA_DIRS (or
// /usr/local/share:/usr/share).
std::vector<std::string> DataDirs();
std::string DataHome();

// The MIME types the shared MIME databases under dataDirs give the file-name
// globs (such as "*.wav"), each with its aliases, in the order found.
std::vector<std::string> MimeTypesFor(const std::vector<std::string>& globs, const std::vector<std::string>& dataDirs);

// One argument of an Exec line, quoted and escaped as desktop entries require.
std::string ExecArgument(const std::string& arg);

// The desktop entry's text; an Icon line when icon is not empty.
std::string DesktopEntry(const std::string& executablePath, const std::vector<std::string>& types,
                         const std::string& icon = {});
// Whether the hicolor icon theme under one of dataDirs holds the program's
// icon "brimvale" (the package installs it there).
bool ThemeHasIcon(const std::vector<std::string>& dataDirs);
// The Dolphin service menu's text.
std::string DolphinMenu(const std::string& executablePath, const std::vector<std::string>& types);
// The Nautilus script's text.
std::string NautilusScript(const std::string& executablePath);
// The Nemo action's text.
std::string NemoAction(const std::string& executablePath, const std::vector<std::string>& types);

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

 private:
  std::string Icon() const;
  std::string exe_;
  std::string png_;
};

}  // namespace posix
