// A registry in memory for the Explorer verb's tests: key paths compare
// without regard to case, missing parents are made along the way, and it can
// refuse what a standard user is refused.
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "base/error.h"
#include "port/registry.h"

namespace testdoubles {

class MemoryRegistry : public port::Registry {
 public:
  // What it refuses: opening an existing key, creating a key, or writing.
  enum Refusal { None, OpenExisting, Create, Write };
  explicit MemoryRegistry(Refusal r = None) : refusal(r) {}

  struct Key {
    std::optional<std::string> value;
    bool stringType = true;
    std::map<std::string, std::string> named;  // named values, by folded name
  };
  static std::string Fold(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // Sets a key's default value, making the key (and its parents) when missing.
  void Put(const std::string& path, std::optional<std::string> value, bool stringType = true) {
    MakeKey(Fold(path));
    Key& k = keys[Fold(path)];
    k.value = std::move(value);
    k.stringType = stringType;
  }

  bool OpenKey(const std::string& path, bool create) override {
    refused_ = false;
    const std::string k = Fold(path);
    const bool exists = keys.count(k) != 0;
    if (exists && refusal == OpenExisting) return Refuse();
    if (!exists) {
      if (!create || readOnly) return false;
      if (refusal == Create) return Refuse();
      MakeKey(k);
    }
    current = k;
    return true;
  }
  bool LastOpenRefused() const override { return refused_; }
  std::string ReadDefault() override {
    const Key& key = keys.at(current);
    if (!key.stringType) throw base::Error(port::RegistryMessage(port::kRegBadType, ""));
    return key.value.value_or("");
  }
  void WriteDefault(const std::string& v) override {
    if (refusal == Write) throw base::Error(port::RegistryMessage(port::kRegWriteFail, ""));
    ++writes;
    keys.at(current).value = v;
  }
  void WriteValue(const std::string& name, const std::string& v) override {
    if (refusal == Write) throw base::Error(port::RegistryMessage(port::kRegWriteFail, name));
    ++writes;
    keys.at(current).named[Fold(name)] = v;
  }
  void CloseKey() override { current.clear(); }
  void DeleteKeyTree(const std::string& path) override {
    const std::string k = Fold(path);
    for (auto it = keys.begin(); it != keys.end();)
      it = it->first == k || it->first.rfind(k + "\\", 0) == 0 ? keys.erase(it) : std::next(it);
  }

  // A key's default value ("" when it has none); nothing when the key is missing.
  std::optional<std::string> Value(const std::string& path) const {
    auto it = keys.find(Fold(path));
    if (it == keys.end()) return std::nullopt;
    return it->second.value.value_or("");
  }
  bool Has(const std::string& path) const { return keys.count(Fold(path)) != 0; }
  std::optional<std::string> Named(const std::string& path, const std::string& name) const {
    auto it = keys.find(Fold(path));
    if (it == keys.end() || !it->second.named.count(Fold(name))) return std::nullopt;
    return it->second.named.at(Fold(name));
  }

  std::map<std::string, Key> keys;  // by folded path
  std::string current;
  Refusal refusal;
  bool readOnly = false;  // a missing key cannot be made, and nothing says it was refused
  int writes = 0;

 private:
  void MakeKey(const std::string& k) {
    for (size_t i = k.find('\\'); i != std::string::npos; i = k.find('\\', i + 1)) keys.emplace(k.substr(0, i), Key{});
    keys.emplace(k, Key{});
  }
  bool Refuse() {
    refused_ = true;
    return false;
  }
  bool refused_ = false;
};

}  // namespace testdoubles
