#include "settings/shell_verb.h"

#include <initializer_list>
#include <utility>

namespace settings {

std::string VerbCommand(const std::string& executablePath) {
  // Quoted, so that a path with blanks arrives as one program name.
  return "\"" + executablePath + "\" \"%1\"";
}

namespace {

const char* const kExtensions[] = {".wav", ".mp3"};

std::string TypeName(port::Registry& reg, const std::string& extension) {
  std::string type;
  if (reg.OpenKey(extension, false)) {
    try {
      type = reg.ReadDefault();
    } catch (...) {
      reg.CloseKey();
      throw;
    }
  }
  reg.CloseKey();
  return type;
}

// Writes the key's default value, and the named values after it while the
// key is open.
void WriteKey(port::Registry& reg, const std::string& path, const std::string& value,
              std::initializer_list<std::pair<const char*, const char*>> named = {}) {
  if (reg.OpenKey(path, true)) {
    try {
      reg.WriteDefault(value);
      for (const auto& [name, text] : named) reg.WriteValue(name, text);
    } catch (...) {
      reg.CloseKey();
      throw;
    }
  }
  reg.CloseKey();
}

}  // namespace

void RegisterShellVerb(port::Registry& reg, const std::string& executablePath, const std::string& caption) {
  for (const char* ext : kExtensions) {
    const std::string type = TypeName(reg, ext);
    if (type.empty()) continue;
    const std::string verb = type + "\\shell\\" + kVerbName;
    WriteKey(reg, verb, caption, {{kMultiSelectName, kMultiSelectValue}});
    WriteKey(reg, verb + "\\command", VerbCommand(executablePath));
  }
}

void UnregisterShellVerb(port::Registry& reg) {
  for (const char* ext : kExtensions) {
    const std::string type = TypeName(reg, ext);
    if (type.empty()) continue;
    reg.DeleteKeyTree(type + "\\shell\\" + kVerbName);
  }
}

}  // namespace settings
