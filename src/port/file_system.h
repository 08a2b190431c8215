// Port: the file system as the batch run sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port {

// What a file is and how it stands: its identity (Linux: device and inode;
// Windows: volume serial number and file index), size and times.
struct FileStamp {
  bool exists = false;
  bool folder = false;
  uint64_t device = 0, inode = 0;
  uint64_t size = 0;
  int64_t modified = 0, changed = 0;  // in the platform's own units
  // Both name one existing file.
  bool SameFile(const FileStamp& o) const { return exists && o.exists && device == o.device && inode == o.inode; }
  // Nothing about the file differs.
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
           changed == o.changed;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// Paths, identities and the few changes the run makes to files and folders.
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
  // Up to size bytes of the file from offset (a negative offset counts from
  // its end; a file shorter than that is read from its start); fewer at its
  // end; nothing when it cannot be read. The run calls it from threads of its
  // own.
  virtual std::optional<std::string> ReadBytes(const std::string& path, int64_t offset, size_t size) = 0;

  enum class Created { Yes, Exists, Failed };
  // Creates the file, empty, only where nothing stands at the path yet (a link
  // there, even one that leads nowhere, counts); never through a link.
  virtual Created CreateNewFile(const std::string& path) = 0;
  // Puts the file at from in to's place in one step, replacing what stands
  // there (a link itself, never its target); false when it could not.
  virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
  // Adds the bytes at the end of a file that exists (never one reached
  // through a link); false when they could not all be written. The run calls
  // it from threads of its own.
  virtual bool AppendBytes(const std::string& path, std::string_view bytes) = 0;
  // The names in the folder, "." and ".." left out; none when it cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // Replaces the file's content whole: a reader sees the old content or the
  // new, never a part; false when it could not.
  virtual bool WriteFile(const std::string& path, const std::string& content) = 0;

  // The path as an encoder can be given it on its command line: the path
  // itself, or another name of the same file; none when there is none. Every
  // Windows oggenc reads its arguments in the system's code page and opens
  // paths of at most MAX_PATH characters, so there a path the code page
  // cannot hold whole, or a longer one, is named through the short (8.3) form
  // of its folder where that serves. Elsewhere every path is its own name.
  virtual std::optional<std::string> NameForEncoder(const std::string& path) { return path; }
  // The user's folder for temporary files, with its trailing separator;
  // empty when there is none.
  virtual std::string TempFolder() { return {}; }
  // Moves the file at from into to's place, replacing what stands there,
  // also onto another volume (by copying, so not in one step there); false
  // when it could not.
  virtual bool MoveAcross(const std::string& from, const std::string& to) { return ReplaceFile(from, to); }

  // This running program as a name part (ASCII letters, digits and "-"), and
  // whether the program a tag names still runs (an unreadable tag: true).
  virtual std::string InstanceTag() = 0;
  virtual bool InstanceRunning(const std::string& tag) = 0;
};

}  // namespace port
