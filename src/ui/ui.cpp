/*
 * Defines the list control's two error messages declared in ui.h.
 */
#include "ui/ui.h"

namespace ui {

const char* const kListIndexError = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています";
const char* const kListInsertError = "行を挿入できません";

}  // namespace ui
