/*
 * Reads the running executable's path from /proc/self/exe and takes a path's folder part from its
 * last slash.
 */
#include "platform/posix/paths.h"

#include <unistd.h>

#include <vector>

namespace posix {

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  while (true) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // A result that fills the buffer may be cut short, so the buffer doubles and the read repeats.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string DirName(const std::string& path) {
  const size_t i = path.rfind('/');
  if (i == std::string::npos) return ".";
  if (i == 0) return "/";
  return path.substr(0, i);
}

}  // namespace posix
