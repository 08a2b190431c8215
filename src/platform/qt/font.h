// The forms' font on Qt: the designed face when it is installed, else one of
// the fallbacks the form rules name, else a proportional Japanese sans.
#pragma once

#include <QFont>

#include "ui/forms.h"

namespace qtui {

// The window font of a form description, at its height in pixels.
QFont WindowFont(const ui::FormDesc& desc);

}  // namespace qtui
