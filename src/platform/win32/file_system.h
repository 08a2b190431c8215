// The file system on Windows: UTF-8 paths through the W functions, long and
// short names, file identities, the names an encoder can be given.
#pragma once

#include "platform/win32/win32.h"
#include "port/file_system.h"

namespace win32 {

class Win32FileSystem : public port::FileSystem {
 public:
  std::string AbsolutePath(const std::string& path) override;
  std::string ComparablePath(const std::string& path) override;
  port::FileStamp Stat(const std::string& path) override;
  void ForceDirectories(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::string> ReadBytes(const std::string& path, int64_t offset, size_t size) override;
  Created CreateNewFile(const std::string& path) override;
  bool ReplaceFile(const std::string& from, const std::string& to) override;
  bool AppendBytes(const std::string& path, std::string_view bytes) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // The path itself where the code page holds it and it is shorter than
  // MAX_PATH; else its folder's short (8.3) form with its file name, where
  // those serve; else none.
  std::optional<std::string> NameForEncoder(const std::string& path) override;
  std::string TempFolder() override;
  bool MoveAcross(const std::string& from, const std::string& to) override;
  bool WriteFile(const std::string& path, const std::string& content) override;
  // "<pid>-<the process's creation time>": a pid that is used again later
  // names another tag.
  std::string InstanceTag() override;
  bool InstanceRunning(const std::string& tag) override;
  // Whether a new file can be made in the folder: a probe file is created and
  // removed at once (tests replace this to play a folder they cannot write).
  virtual bool CanCreateFileIn(const std::string& folder);
};

}  // namespace win32
