// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
 public:
  // The folder's name begins with prefix, followed by a dash and a random
  // part; it lies in parent, by default the system's temporary folder.
  explicit TempDir(const std::string& prefix = "brimvale", const std::string& parent = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  operator const std::string&() const { return path; }

  const std::string path;
};

}  // namespace testsupport
