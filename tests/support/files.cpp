/*
 * File helpers over the standard library and stat. Failures are not reported here but show as
 * empty results.
 */
#include "support/files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that failed to open leaves the stream empty, so the result is "".
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // Errors making the folders are dropped; the write then simply fails without a word.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream(path, std::ios::binary) << content;
}

bool Exists(const std::string& path) {
  struct stat st;
  // stat follows links, so a dangling link counts as missing; PathExists uses lstat and does not
  // follow them.
  return stat(path.c_str(), &st) == 0;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::set<std::string> FolderNames(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  // An error on opening or moving on ends the loop, leaving whatever names were gathered.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

}  // namespace testsupport
