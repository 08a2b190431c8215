#include "settings/shell_verb.h"

#include <initializer_list>
#include <utility>

#include "base/error.h"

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

// The named values written beside a verb's caption.
using NamedValues = std::initializer_list<std::pair<const char*, const char*>>;
const NamedValues kVerbValues = {{kMultiSelectName, kMultiSelectValue}};

// True when the value was written; a key that cannot be made is passed over.
// With tolerant set, a refused write is a false result rather than an error.
// The named values follow the default value while the key is open.
bool WriteKey(port::Registry& reg, const std::string& path, const std::string& value, bool tolerant = false,
              NamedValues named = {}) {
  bool written = false;
  if (reg.OpenKey(path, true)) {
    try {
      reg.WriteDefault(value);
      for (const auto& [name, text] : named) reg.WriteValue(name, text);
      written = true;
    } catch (const base::Error&) {
      reg.CloseKey();
      if (!tolerant) throw;
      return false;
    }
  }
  reg.CloseKey();
  return written;
}

}  // namespace

std::string UserVerbKey(const std::string& extension) {
  return std::string("Software\\Classes\\SystemFileAssociations\\") + extension + "\\shell\\" + kVerbName;
}

void RegisterShellVerb(port::Registry& reg, const std::string& executablePath, const std::string& caption,
                       port::Registry* user) {
  for (const char* ext : kExtensions) {
    const std::string type = TypeName(reg, ext);
    // A standard user may not even open the extension's key for writing; an
    // extension without a file type (a system without a player) has no place
    // for the verb there. Both take the user's place, which needs no type.
    bool refused = type.empty();
    if (!type.empty()) {
      const std::string verb = type + "\\shell\\" + kVerbName;
      const bool tolerant = user != nullptr;
      const bool captionWritten = WriteKey(reg, verb, caption, tolerant, kVerbValues);
      const bool commandWritten = WriteKey(reg, verb + "\\command", VerbCommand(executablePath), tolerant);
      refused = !captionWritten || !commandWritten;
    }
    if (refused && user) {
      const std::string verb = UserVerbKey(ext);
      WriteKey(*user, verb, caption, false, kVerbValues);
      WriteKey(*user, verb + "\\command", VerbCommand(executablePath));
    }
  }
}

void UnregisterShellVerb(port::Registry& reg, port::Registry* user) {
  for (const char* ext : kExtensions) {
    const std::string type = TypeName(reg, ext);
    if (!type.empty()) reg.DeleteKeyTree(type + "\\shell\\" + kVerbName);
    if (user) user->DeleteKeyTree(UserVerbKey(ext));
  }
}

}  // namespace settings
