// The texts of the file-manager entry "Brimvaleに送る" on Linux: the desktop
// entry, Dolphin's service menu, Nautilus's script and Nemo's action, each
// starting the program once with every selected file.
#pragma once

#include <string>
#include <vector>

namespace posix {

// One argument of an Exec line, in double quotes with the characters escaped
// that desktop entries require (before the key file's own escaping).
std::string ExecArgument(const std::string& arg);

// The desktop entry's text; an Icon line when icon is not empty.
std::string DesktopEntry(const std::string& executablePath, const std::vector<std::string>& types,
                         const std::string& icon = {});
// The Dolphin service menu's text.
std::string DolphinMenu(const std::string& executablePath, const std::vector<std::string>& types);
// The Nautilus script's text.
std::string NautilusScript(const std::string& executablePath);
// The Nemo action's text.
std::string NemoAction(const std::string& executablePath, const std::vector<std::string>& types);

// Whether the hicolor icon theme under one of dataDirs holds the program's
// icon "brimvale" (the package installs it there).
bool ThemeHasIcon(const std::vector<std::string>& dataDirs);

}  // namespace posix
