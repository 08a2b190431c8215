// The program's settings file: the table of its keys, and loading and saving
// the values they hold through the settings-store port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "port/settings_store.h"
#include "port/shell_verb.h"

namespace settings {

// What the settings file holds, as the program holds it.
struct Values {
  std::string encoderPath;        // [Setting] OggPath
  int bitRateIndex = 1;           // [Option] BitRate
  bool rawMode = false;           // [Option] RawMode
  bool hideConsole = true;        // [Option] HideConsole
  bool shellExt = false;          // [Option] ShellExt
  int jobs = 1;                   // [Option] Jobs: encoders at once, kMinJobs to kMaxJobs
  int quality = -1;               // [Option] Quality: -1 the encoder's default, or 0 to 10 without a bit rate
  int ifExists = 0;               // [Option] IfExists: 0 overwrite an output that exists, 1 skip the entry
  std::vector<std::string> list;  // [List] Count, then the entries under 0 to Count - 1
};

// One key of the file: its section and name, the value it holds, and what a
// load takes when the file lacks it.
struct Key {
  using Field = std::variant<std::string Values::*, int Values::*, bool Values::*, std::vector<std::string> Values::*>;
  const char* section;
  const char* name;
  Field field;
  // A missing key reads as this number; without one, as the value held now.
  std::optional<int32_t> fallback;
};

// Every key, in the order both loading and saving walk them.
const std::vector<Key>& Keys();

// How many encoders a run may keep going at once; a load brings a value
// outside into this range.
constexpr int kMinJobs = 1;
constexpr int kMaxJobs = 16;
// The quality without a bit rate: the encoder's default, or 0 to 10; a load
// brings a value outside into this range.
constexpr int kDefaultQuality = -1;
constexpr int kMaxQuality = 10;

// Largest number of list entries a load reads.
constexpr int32_t kMaxListCount = 100000;

class SettingsFile {
 public:
  // maxValue: the longest text value read; newline: the line end written.
  // shown gives the file's path as a message shows it.
  SettingsFile(port::SettingsStore& store, size_t maxValue, std::string newline,
               std::function<std::string(const std::string&)> shown);

  struct LoadResult {
    Values values;
    bool unreadable = false;  // the file is there but could not be read: the values are the defaults
    int64_t listCount = 0;    // the Count the file gives, beyond kMaxListCount and 32 bits too
  };
  // Reads every key; a key the file lacks keeps its fallback or the value in held.
  LoadResult Load(const Values& held);

  // Writes every key into the file as it stands, keeping the keys and sections
  // this program does not write, and replaces the file at once. The verb step
  // stands between the options and the list: when it throws, the keys before
  // it are written and the list is not. Throws base::Error "<path> に書き込めません"
  // when the file cannot be written, and always after a load found it unreadable.
  void Save(const Values& values, port::ShellVerb& verb);

  // Load has run: before it a save would lose the file's list.
  bool Loaded() const { return loaded_; }

 private:
  port::SettingsStore& store_;
  size_t maxValue_;
  std::string newline_;
  std::function<std::string(const std::string&)> shown_;
  bool loaded_ = false;
  bool unreadable_ = false;  // never save over a file that could not be read
};

}  // namespace settings
