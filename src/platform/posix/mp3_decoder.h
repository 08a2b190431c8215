// MP3 decoding with libmpg123 on Linux.
#pragma once

#include <memory>

#include "media/decoder.h"

namespace posix {

// A decoder over libmpg123. The length comes from a scan of every frame, so
// that a VBR file without a Xing header gets its true length, not libmpg123's
// estimate from the first frame; gapless decoding drops the encoder's delay
// and padding where a LAME tag gives them. Cancel ends the scan at its next
// read of the file.
std::unique_ptr<media::Decoder> NewMp3Decoder();

}  // namespace posix
