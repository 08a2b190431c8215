// The settings file on Windows: brimvale.ini beside the executable, replaced atomically.
#pragma once

#include <string>

#include "platform/win32/win32.h"
#include "port/settings_store.h"

namespace win32 {

// The settings file, replaced atomically: a temporary file beside it, then MoveFileExA.
class IniFileStore : public port::SettingsStore {
 public:
  explicit IniFileStore(std::string path) : path_(std::move(path)) {}
  std::string Path() const override { return path_; }
  ReadResult ReadContent(std::string& content) override;
  bool Write(const std::string& content) override;

 private:
  std::string path_;
};

// brimvale.ini beside the executable.
std::string SettingsPathBesideExe();

}  // namespace win32
