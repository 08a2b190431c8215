// Port: a registry accessor with one current key, paths given from its root.
#pragma once

#include <string>

namespace port {

// Messages of the registry layer; the value's name stands for %s.
inline constexpr const char* kRegBadType = "'%s' のﾃﾞｰﾀ型が不正です";
inline constexpr const char* kRegReadFail = "'%s' の取得に失敗しました";
inline constexpr const char* kRegWriteFail = "'%s' の設定に失敗しました";

// The message with the value name put in.
inline std::string RegistryMessage(const char* format, const std::string& valueName) {
  std::string f = format;
  const size_t at = f.find("%s");
  if (at != std::string::npos) f.replace(at, 2, valueName);
  return f;
}

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens an existing key (create false) or creates it and its missing parents.
  virtual bool OpenKey(const std::string& path, bool create) = 0;
  // Whether the last OpenKey failed because access was refused (the key may
  // exist), rather than because the key was missing.
  virtual bool LastOpenRefused() const { return false; }
  // The current key's default value as text; empty when missing. Throws
  // base::Error with kRegBadType or kRegReadFail.
  virtual std::string ReadDefault() = 0;
  // Writes the current key's default value; throws base::Error with kRegWriteFail.
  virtual void WriteDefault(const std::string& value) = 0;
  virtual void CloseKey() = 0;
  // Deletes the key with all its subkeys; failure is passed over.
  virtual void DeleteKeyTree(const std::string& path) = 0;
};

}  // namespace port
