// The platform services the main window needs beyond the form layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encode/command_line.h"
#include "ui/ui.h"
#include "widgets/folder_dialog.h"

namespace app {

// What a file is and how it stands: its identity (Linux: device and inode;
// Windows: volume serial number and file index), size and times.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0;
  uint64_t size = 0;
  int64_t modified = 0, changed = 0;  // in the platform's own units
  // Both name one existing file.
  bool SameFile(const FileStamp& o) const { return exists && o.exists && device == o.device && inode == o.inode; }
  // Nothing about the file differs.
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified && changed == o.changed;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The path made absolute against the folder the program was started in;
  // an absolute path is returned as it is.
  virtual std::string AbsolutePath(const std::string& path) = 0;
  // A form of the path for comparing two paths: absolute, with ".", ".." and
  // doubled separators resolved (Linux: symbolic links of the folder part too;
  // Windows: short 8.3 names as their long names, and case folded).
  virtual std::string ComparablePath(const std::string& path) = 0;
  // The file's identity, size and times; exists false when there is none.
  virtual FileStamp Stat(const std::string& path) = 0;
  // Creates the folder and every missing parent; failure is not reported.
  virtual void ForceDirectories(const std::string& folder) = 0;
  // Removes a file; false when it could not be removed.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Whether a file (or folder) exists.
  virtual bool Exists(const std::string& path) = 0;
};

// The settings file: its full path, its whole content, and an atomic replace.
class SettingsStore {
 public:
  enum class ReadResult { Ok, Missing, Unreadable };
  virtual ~SettingsStore() = default;
  virtual std::string Path() const = 0;
  // Ok and the content; Missing when no such file exists; Unreadable for every
  // other failure (no permission, a lock, an I/O error, a folder in its place).
  virtual ReadResult ReadContent(std::string& content) = 0;
  // The content, or nothing when it could not be read for whatever reason.
  std::optional<std::string> Read() {
    std::string content;
    if (ReadContent(content) != ReadResult::Ok) return std::nullopt;
    return content;
  }
  // Replaces the file's content at once; false when the write was refused.
  virtual bool Write(const std::string& content) = 0;
};

// The file-manager verb that sends .wav and .mp3 files to the program.
class ShellVerb {
 public:
  virtual ~ShellVerb() = default;
  virtual void Register() = 0;    // may throw ui::Error
  virtual void Unregister() = 0;  // may throw ui::Error
};

struct Services {
  ui::App& app;
  ui::Process& encoder;  // EncoderProcess
  FileSystem& fs;
  SettingsStore& settings;
  ShellVerb& verb;
  widgets::FolderBrowserPort& folders;  // the browser behind the output-folder dialog
  encode::Traits traits;
  std::vector<std::string> args;  // command-line arguments after the program's own name
};

}  // namespace app
