// The about box's controls on Qt: the 3-D text label, the mail link and the banner.
#pragma once

#include "platform/qt/controls.h"

namespace qtui {

Created CreateExLabel(const CreateArgs& args);
Created CreateUrlLabel(const CreateArgs& args);
Created CreateUrlImage(const CreateArgs& args);

}  // namespace qtui
