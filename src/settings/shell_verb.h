// The file-manager verb "BrimvaleEncode" on the file types of .wav and .mp3,
// written through the registry port rooted at HKEY_CLASSES_ROOT.
#pragma once

#include <memory>
#include <string>

#include "port/registry.h"
#include "port/shell_verb.h"

namespace settings {

constexpr const char* kVerbName = "BrimvaleEncode";
constexpr const char* kVerbCaption = "&Brimvaleに送る";
// Beside the caption: Explorer offers the verb for any number of selected
// files (without it, for 15 at most), and starts it once per file.
constexpr const char* kMultiSelectName = "MultiSelectModel";
constexpr const char* kMultiSelectValue = "Player";

// The command value: the executable's path in quotes, a blank and "%1".
std::string VerbCommand(const std::string& executablePath);

// The verb's key for one user, by extension, in a registry rooted at
// HKEY_CURRENT_USER: Software\Classes\SystemFileAssociations\<ext>\shell\BrimvaleEncode.
std::string UserVerbKey(const std::string& extension);

// The caption is written as given: the platform's text (on Windows the ANSI
// code page), as is the executable's path. With a user registry, an extension
// whose verb HKEY_CLASSES_ROOT refuses (a standard user), or that has no file
// type, gets it under UserVerbKey there instead; unregistering removes both places.
void RegisterShellVerb(port::Registry& reg, const std::string& executablePath,
                       const std::string& caption = kVerbCaption, port::Registry* user = nullptr);
void UnregisterShellVerb(port::Registry& reg, port::Registry* user = nullptr);

// The verb through a registry accessor created for each operation.
class RegistryShellVerb : public port::ShellVerb {
 public:
  using Factory = std::unique_ptr<port::Registry> (*)();
  RegistryShellVerb(Factory factory, std::string executablePath, std::string caption = kVerbCaption,
                    Factory userFactory = nullptr)
      : factory_(factory), userFactory_(userFactory), exe_(std::move(executablePath)), caption_(std::move(caption)) {}
  void Register() override {
    auto user = userFactory_ ? userFactory_() : nullptr;
    RegisterShellVerb(*factory_(), exe_, caption_, user.get());
  }
  void Unregister() override {
    auto user = userFactory_ ? userFactory_() : nullptr;
    UnregisterShellVerb(*factory_(), user.get());
  }

 private:
  Factory factory_;
  Factory userFactory_;
  std::string exe_;
  std::string caption_;
};

}  // namespace settings
