// Telling an MP3 file by its first bytes, and the MPEG audio frame header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "media/byte_reader.h"

namespace media {

// One MPEG audio frame header (MPEG 1, 2 or 2.5; layer I, II or III).
struct FrameHeader {
  int version = 0;       // 1, 2, or 25 for MPEG 2.5
  int layer = 0;         // 1, 2 or 3
  uint32_t bitRate = 0;  // bits per second
  uint32_t sampleRate = 0;
  int channels = 0;
  size_t length = 0;  // bytes of the whole frame, header included
  uint32_t samplesPerFrame = 0;
};

// The frame header at the start of bytes, when it is a valid one: the sync,
// a known version and layer, a bit rate other than "free" and "bad", a known
// sample rate and emphasis.
std::optional<FrameHeader> ParseFrameHeader(std::string_view bytes);

// What the Xing/Info frame that encoders put first says. The frame itself
// holds no audio. Encoders that write the LAME extension also give their
// delay and padding in samples, which a gapless decoder drops.
struct XingTag {
  bool lame = false;  // the LAME extension is there: delay and padding hold
  uint32_t delay = 0, padding = 0;
};

// The Xing or Info tag of the frame at the start of bytes, when it is one.
std::optional<XingTag> ReadXingTag(std::string_view frame);

// Samples a decoder puts before the first one of the stream (layer III).
constexpr uint32_t kDecoderDelay = 529;

// Bytes of the ID3v2 tag at the start of bytes (header, body and footer), or
// 0 when there is none. Needs the first 10 bytes only.
size_t Id3v2TagSize(std::string_view head);

// The file is MP3 by its content: an MPEG audio frame at its start, after the
// ID3v2 tags when there are any (each passed over by its size, unread, and
// the zero padding some taggers leave after one); when the frame's successor
// lies within a few kilobytes, it must be a frame of the same kind. A file
// that ends inside an ID3v2 tag counts as MP3 on the tag alone. The file name
// plays no part.
bool LooksLikeMp3(ByteReader& file);
// The same over a file held in memory.
bool LooksLikeMp3(std::string_view bytes);

}  // namespace media
