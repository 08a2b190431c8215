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

// The caption is written as given: the platform's text (on Windows the ANSI
// code page), as is the executable's path.
void RegisterShellVerb(port::Registry& reg, const std::string& executablePath,
                       const std::string& caption = kVerbCaption);
void UnregisterShellVerb(port::Registry& reg);

// The verb through a registry accessor created for each operation.
class RegistryShellVerb : public port::ShellVerb {
 public:
  using Factory = std::unique_ptr<port::Registry> (*)();
  RegistryShellVerb(Factory factory, std::string executablePath, std::string caption = kVerbCaption)
      : factory_(factory), exe_(std::move(executablePath)), caption_(std::move(caption)) {}
  void Register() override { RegisterShellVerb(*factory_(), exe_, caption_); }
  void Unregister() override { UnregisterShellVerb(*factory_()); }

 private:
  Factory factory_;
  std::string exe_;
  std::string caption_;
};

}  // namespace settings
