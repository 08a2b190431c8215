// The settings file on Linux: where it lives, and a store that reads it whole
// and replaces it atomically.
#pragma once

#include <string>

#include "port/settings_store.h"

namespace posix {

// The settings file, replaced atomically through a temporary file beside it.
class FileSettingsStore : public port::SettingsStore {
 public:
  explicit FileSettingsStore(std::string path) : path_(std::move(path)) {}
  std::string Path() const override { return path_; }
  ReadResult ReadContent(std::string& content) override;
  bool Write(const std::string& content) override;

 private:
  std::string path_;
};

// brimvale.ini beside the executable when one exists there (portable use),
// otherwise $XDG_CONFIG_HOME/brimvale/brimvale.ini (~/.config by default).
std::string SettingsPath(const std::string& executablePath);

}  // namespace posix
