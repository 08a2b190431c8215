#include "support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {

std::string Create(const std::string& prefix, const std::string& parent) {
  namespace fs = std::filesystem;
  static std::mt19937_64 rng{std::random_device{}()};
  const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[9];
    std::snprintf(name, sizeof name, "%08llx", static_cast<unsigned long long>(rng() & 0xffffffffu));
    const fs::path dir = base / (prefix + "-" + name);
    // create_directory says false when the folder was there already: another name then.
    if (fs::create_directory(dir)) {
      fs::permissions(dir, fs::perms::owner_all);  // as mkdtemp makes it: for this user only
      return dir.string();
    }
  }
  throw std::runtime_error("no temporary folder could be made under " + base.string());
}

}  // namespace

TempDir::TempDir(const std::string& prefix, const std::string& parent) : path(Create(prefix, parent)) {}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace testsupport
