/*
 * Defines two constant message strings in namespace base.
 */
#include "base/error.h"

namespace base {

const char* const kListIndexError = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています";
const char* const kListInsertError = "行を挿入できません";

}  // namespace base
