// The settings file on Windows: brimvale.ini beside the executable, replaced atomically.
#pragma once

#include <string>

#include "platform/win32/win32.h"
#include "port/settings_store.h"

namespace win32 {

// The settings file, replaced atomically: a temporary file beside it, then a rename.
class IniFileStore : public port::SettingsStore {
 public:
  explicit IniFileStore(std::string path) : path_(std::move(path)) {}
  std::string Path() const override { return path_; }
  ReadResult ReadContent(std::string& content) override;
  bool Write(const std::string& content) override;
  // The file's code page is the system's ANSI code page.
  std::string FromCodePage(const std::string& bytes) const override;
  std::optional<std::string> ToCodePage(const std::string& utf8) const override;

 private:
  std::string path_;
};

class Win32FileSystem;

// brimvale.ini beside the executable.
std::string SettingsPathBesideExe();

// The settings file of a program at exePath. A brimvale.ini beside it keeps
// its place (portable use); without one, beside the program when its folder
// can be written, and otherwise appData\Brimvale\brimvale.ini, its folder
// made (a standard user under Program Files).
std::string ChooseSettingsPath(const std::string& exePath, const std::string& appData, Win32FileSystem& fs);

// The user's roaming application data folder (%APPDATA%); empty when unknown.
std::string AppDataFolder();

}  // namespace win32
