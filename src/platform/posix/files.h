// Whole files on Linux: the one reader and the one writer of every file the
// program reads or replaces whole (the settings file, the desktop files, its
// own notes).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace posix {

// The content of a regular file; nullopt when there is none. unreadable, when
// given, tells a file that is missing (no such path) from one that exists but
// cannot be read: no rights, a folder or a FIFO in its place, a path through a
// regular file, an I/O error. A FIFO is never waited on.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* unreadable = nullptr);

// The permission bits a replaced file ends with.
struct FileMode {
  // For a file that does not exist yet; none: what open(..., 0666) gives under the umask.
  std::optional<mode_t> newFile;
  // Set also on a file that exists, which otherwise keeps its bits (and, for
  // root, its owner and group).
  bool force = false;
};

// Writes the content into a new file beside the file (created exclusively,
// never through a link, locked while it is written), puts it on disk and
// renames it over the file, so that a reader sees the old content or the new
// one whole. A symbolic link is written through: the link's final target is
// replaced from beside it. Temporary files that writers of the same file left
// when they were killed are removed first. False when any step failed; the
// file is then as it was.
bool ReplaceFileContent(const std::string& path, const std::string& content, const FileMode& mode = {});

}  // namespace posix
