/*
 * Reads the settings file whole, telling a missing file from an unreadable one, and writes it
 * through ReplaceFileContent. SettingsPath picks brimvale.ini beside the executable when it
 * exists, else one in a brimvale folder under the config base, which it creates.
 */
#include "platform/posix/settings_store.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/posix/file_system.h"
#include "platform/posix/files.h"
#include "platform/posix/paths.h"

namespace posix {

port::SettingsStore::ReadResult FileSettingsStore::ReadContent(std::string& content) {
  bool unreadable = false;
  std::optional<std::string> read = ReadWholeFile(path_, &unreadable);
  // On failure the caller still gets an empty string, never stale text.
  content = read ? std::move(*read) : std::string();
  if (read) return ReadResult::Ok;
  return unreadable ? ReadResult::Unreadable : ReadResult::Missing;
}

bool FileSettingsStore::Write(const std::string& content) { return ReplaceFileContent(path_, content); }

std::string SettingsPath(const std::string& executablePath) {
  const std::string beside = DirName(executablePath) + "/brimvale.ini";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  std::string base;
  // Only an absolute value counts; a relative or empty one falls back to $HOME/.config, then to
  // the executable's folder.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::string(h) + "/.config";
  else
    base = DirName(executablePath);
  const std::string dir = base + "/brimvale";
  PosixFileSystem().ForceDirectories(dir);
  return dir + "/brimvale.ini";
}

}  // namespace posix
