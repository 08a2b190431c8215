// Environment variables and the user's home for the life of an object.
#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

// Sets (or, with nullopt, removes) an environment variable; the old value comes back at the end.
class ScopedVar {
 public:
  ScopedVar(const char* name, const std::optional<std::string>& value);
  ~ScopedVar();
  void Set(const std::optional<std::string>& value);
  ScopedVar(const ScopedVar&) = delete;
  ScopedVar& operator=(const ScopedVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME in a fresh folder, so that the
// file-manager verb and the settings file's default place never reach the
// real home. Every test executable's main makes one; tests that look into
// these folders make their own.
class TempHome {
 public:
  explicit TempHome(const std::string& prefix = "brimvale-home");
  std::string Home() const { return root.path + "/home"; }
  std::string ConfigHome() const { return Home() + "/.config"; }
  std::string DataHome() const { return Home() + "/.local/share"; }

  const TempDir root;

 private:
  ScopedVar home_, configHome_, dataHome_;
};

}  // namespace testsupport
