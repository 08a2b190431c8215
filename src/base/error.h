// The program's error type and the messages the list control raises.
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

// Messages of the list control.
extern const char* const kListIndexError;   // "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています"
extern const char* const kListInsertError;  // "行を挿入できません"

}  // namespace base
