// The registry on Windows, and the Explorer verb written through it.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/win32.h"
#include "port/registry.h"
#include "settings/shell_verb.h"

namespace win32 {

// The registry accessor: one current key under a root, every key opened with
// all access rights.
class Win32Registry : public port::Registry {
 public:
  explicit Win32Registry(HKEY root) : root_(root) {}
  ~Win32Registry() override { CloseKey(); }
  Win32Registry(const Win32Registry&) = delete;
  Win32Registry& operator=(const Win32Registry&) = delete;

  bool OpenKey(const std::string& path, bool create) override;
  bool LastOpenRefused() const override { return refused_; }
  std::string ReadDefault() override;
  void WriteDefault(const std::string& value) override;
  void WriteValue(const std::string& name, const std::string& value) override;
  void CloseKey() override;
  void DeleteKeyTree(const std::string& path) override;

 private:
  HKEY root_;
  HKEY current_ = nullptr;
  bool refused_ = false;
};

// An accessor rooted at HKEY_CLASSES_ROOT: the factory of the Explorer verb.
std::unique_ptr<port::Registry> ClassesRootRegistry();
// An accessor rooted at HKEY_CURRENT_USER: where the verb goes when
// HKEY_CLASSES_ROOT refuses it.
std::unique_ptr<port::Registry> CurrentUserRegistry();
// The Explorer verb for a program at exePath, written wide, its caption whole;
// for a standard user under HKEY_CURRENT_USER.
settings::RegistryShellVerb ShellVerb(const std::string& exePath);

}  // namespace win32
