#include "platform/win32/registry.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "platform/win32/text.h"

namespace win32 {

bool Win32Registry::OpenKey(const std::string& path, bool create) {
  CloseKey();
  HKEY key = nullptr;
  LONG r;
  if (create) {
    r = RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
  } else {
    r = RegOpenKeyExA(root_, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  }
  refused_ = r == ERROR_ACCESS_DENIED;
  if (r != ERROR_SUCCESS) return false;
  current_ = key;
  return true;
}

std::string Win32Registry::ReadDefault() {
  if (!current_) return {};
  DWORD type = 0, size = 0;
  // A missing or empty value reads as empty text.
  if (RegQueryValueExA(current_, "", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
  std::string data(size, '\0');
  DWORD got = size;
  if (RegQueryValueExA(current_, "", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
    throw base::Error(port::RegistryMessage(port::kRegReadFail, ""));
  // REG_EXPAND_SZ is taken as it stands, unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw base::Error(port::RegistryMessage(port::kRegBadType, ""));
  data.resize(std::min<size_t>(got, data.size()));
  const size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  return data;
}

void Win32Registry::WriteDefault(const std::string& value) {
  // The value is ANSI text already (ShellVerb below converts the caption), so
  // a path's bytes are written exactly as they are.
  if (!current_ || RegSetValueExA(current_, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    throw base::Error(port::RegistryMessage(port::kRegWriteFail, ""));
}

void Win32Registry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
}

namespace {

// Deletes the subkeys of parent\\name first, each the same way, then the key;
// whatever cannot be opened or deleted is passed over.
void DeleteTree(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS) {
      // The names first: deleting while enumerating would shift the indexes.
      std::vector<std::string> names;
      std::vector<char> buf(longest + 1);
      for (DWORD i = 0; i < count; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (RegEnumKeyExA(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
          names.emplace_back(buf.data(), len);
      }
      for (const std::string& n : names) DeleteTree(key, n);
    }
    RegCloseKey(key);
  }
  RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

void Win32Registry::DeleteKeyTree(const std::string& path) {
  CloseKey();
  DeleteTree(root_, path);
}

std::unique_ptr<port::Registry> ClassesRootRegistry() { return std::make_unique<Win32Registry>(HKEY_CLASSES_ROOT); }

std::unique_ptr<port::Registry> CurrentUserRegistry() { return std::make_unique<Win32Registry>(HKEY_CURRENT_USER); }

settings::RegistryShellVerb ShellVerb(const std::string& exePath) {
  return settings::RegistryShellVerb(&ClassesRootRegistry, exePath, ToAnsi(settings::kVerbCaption),
                                     &CurrentUserRegistry);
}

}  // namespace win32
