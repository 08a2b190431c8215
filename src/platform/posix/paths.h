// The running program's own path on Linux, and the folder part of a path.
#pragma once

#include <string>

namespace posix {

// The full path of the running executable.
std::string ExecutablePath();
// The folder part of a path ("." when it has none).
std::string DirName(const std::string& path);

}  // namespace posix
