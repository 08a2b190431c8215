// The program's error type.
#pragma once

#include <stdexcept>
#include <string>

namespace base {

// An error the user is told about. The top-level error box shows its message
// with "." appended.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace base
