/*
 * Scoped environment changes: ScopedVar remembers a variable's value and puts it back on
 * destruction, and TempHome points the home variables into a fresh folder.
 */
#include "support/env.h"

#include <stdlib.h>

#include <filesystem>

namespace testsupport {

ScopedVar::ScopedVar(const char* name, const std::optional<std::string>& value) : name_(name) {
  // An unset variable leaves old_ empty, so the destructor unsets it again.
  if (const char* old = getenv(name)) old_ = old;
  Set(value);
}

ScopedVar::~ScopedVar() { Set(old_); }

void ScopedVar::Set(const std::optional<std::string>& value) {
  if (value)
    setenv(name_, value->c_str(), 1);
  else
    unsetenv(name_);
}

// root is declared before the ScopedVar members, so root.path exists when they are built.
TempHome::TempHome(const std::string& prefix)
    : root(prefix),
      home_("HOME", root.path + "/home"),
      configHome_("XDG_CONFIG_HOME", root.path + "/home/.config"),
      dataHome_("XDG_DATA_HOME", root.path + "/home/.local/share") {
  // create_directories makes the home folder too, as the parent of both.
  std::filesystem::create_directories(ConfigHome());
  std::filesystem::create_directories(DataHome());
}

}  // namespace testsupport
