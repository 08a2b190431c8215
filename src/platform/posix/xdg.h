// The Linux desktop as GLib sees it: the XDG folders, the MIME types of file
// names, and the application a type opens with. GLib reads the environment
// once per process and keeps what it found in the folders: it learns of
// changed applications through file monitors, and looks at the MIME database
// again after five seconds at the earliest.
#pragma once

#include <string>
#include <vector>

namespace posix {

// $XDG_DATA_HOME (or ~/.local/share) and $XDG_CONFIG_HOME (or ~/.config).
std::string UserDataDir();
std::string UserConfigDir();
// The user's data folder, then the system's ($XDG_DATA_DIRS, or
// /usr/local/share and /usr/share).
std::vector<std::string> DataDirs();

// The MIME types that the shared MIME database gives file names with these
// extensions (".wav"), each followed by its other names (aliases), in the
// order found; an extension without a type gives none.
std::vector<std::string> MimeTypesOf(const std::vector<std::string>& extensions);
// Whether two names stand for one MIME type (one may be an alias of the other).
bool SameMimeType(const std::string& a, const std::string& b);

// The desktop file id of the application that opens `type` by default, as if
// the application `ignoredId` were not installed; empty when no installed
// application handles the type.
std::string DefaultApplication(const std::string& type, const std::string& ignoredId);

}  // namespace posix
