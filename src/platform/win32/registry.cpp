/*
 * Wraps the Windows registry as a port::Registry that holds at most one open key under a fixed
 * root. OpenKey replaces that key, and ReadDefault, WriteDefault and WriteValue act on it,
 * converting between UTF-8 and UTF-16 and throwing base::Error when a read or write fails.
 * DeleteKeyTree drops the current key, then removes a whole subtree depth-first. The two root
 * factories are handed to RegistryShellVerb, so it can fall back from HKEY_CLASSES_ROOT to
 * HKEY_CURRENT_USER.
 */
#include "platform/win32/registry.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "platform/win32/text.h"

namespace win32 {

bool Win32Registry::OpenKey(const std::string& path, bool create) {
  // The old key is closed before opening, so after a failed open no key is current.
  CloseKey();
  HKEY key = nullptr;
  LONG r;
  if (create) {
    r = RegCreateKeyExW(root_, Wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
  } else {
    r = RegOpenKeyExW(root_, Wide(path).c_str(), 0, KEY_ALL_ACCESS, &key);
  }
  // Set on every call, so it describes only the latest open; a missing key leaves it false.
  refused_ = r == ERROR_ACCESS_DENIED;
  if (r != ERROR_SUCCESS) return false;
  current_ = key;
  return true;
}

std::string Win32Registry::ReadDefault() {
  if (!current_) return {};
  DWORD type = 0, size = 0;
  // A missing or empty value reads as empty text.
  if (RegQueryValueExW(current_, L"", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
  // The size is in bytes; the extra character keeps room for a terminator the stored value may
  // lack, e.g. 10 bytes gives 6 characters.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = size;
  if (RegQueryValueExW(current_, L"", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
    throw base::Error(port::RegistryMessage(port::kRegReadFail, ""));
  // REG_EXPAND_SZ is taken as it stands, unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw base::Error(port::RegistryMessage(port::kRegBadType, ""));
  // Trims to what the second call actually returned, then cuts at the first zero, e.g. "abc\0" in
  // 8 bytes gives "abc".
  data.resize(std::min<size_t>(got / sizeof(wchar_t), data.size()));
  const size_t zero = data.find(L'\0');
  if (zero != std::wstring::npos) data.resize(zero);
  return Utf8(data);
}

void Win32Registry::WriteDefault(const std::string& value) { WriteValue("", value); }

void Win32Registry::WriteValue(const std::string& name, const std::string& value) {
  // Wide, so that a path outside the code page is written whole.
  const std::wstring wide = Wide(value);
  // The byte count includes the terminating zero: (size + 1) * 2.
  if (!current_ || RegSetValueExW(current_, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                                  static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    throw base::Error(port::RegistryMessage(port::kRegWriteFail, name));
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
  if (RegOpenKeyExW(parent, Wide(name).c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS) {
      // The names first: deleting while enumerating would shift the indexes.
      std::vector<std::string> names;
      // The reported longest name excludes its terminating zero.
      std::vector<wchar_t> buf(longest + 1);
      for (DWORD i = 0; i < count; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (RegEnumKeyExW(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
          names.push_back(Utf8(std::wstring(buf.data(), len)));
      }
      for (const std::string& n : names) DeleteTree(key, n);
    }
    RegCloseKey(key);
  }
  // Runs last because RegDeleteKeyW refuses a key that still has subkeys; its result is ignored.
  RegDeleteKeyW(parent, Wide(name).c_str());
}

}  // namespace

void Win32Registry::DeleteKeyTree(const std::string& path) {
  CloseKey();
  DeleteTree(root_, path);
}

std::unique_ptr<port::Registry> ClassesRootRegistry() { return std::make_unique<Win32Registry>(HKEY_CLASSES_ROOT); }

std::unique_ptr<port::Registry> CurrentUserRegistry() { return std::make_unique<Win32Registry>(HKEY_CURRENT_USER); }

settings::RegistryShellVerb ShellVerb(const std::string& exePath) {
  return settings::RegistryShellVerb(&ClassesRootRegistry, exePath, settings::kVerbCaption, &CurrentUserRegistry);
}

}  // namespace win32
