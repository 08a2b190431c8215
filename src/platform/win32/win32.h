// The Win32 headers as every file of this front end takes them: the form
// layer first, since <windows.h> defines macros (MB_YESNO, IDYES, MessageBox,
// DrawText) that would rewrite its names, and those two macros undone.
#pragma once

#include "ui/ui.h"

#include <windows.h>
#undef MessageBox
#undef DrawText
