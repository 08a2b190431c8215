// The file system on Linux, as the batch run sees it.
#pragma once

#include <string>

#include "port/file_system.h"

namespace posix {

class PosixFileSystem : public port::FileSystem {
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
  bool WriteFile(const std::string& path, const std::string& content) override;
  // "<pid>-<the process's start time in clock ticks after boot>": a pid that
  // is used again later names another tag.
  std::string InstanceTag() override;
  bool InstanceRunning(const std::string& tag) override;
};

}  // namespace posix
