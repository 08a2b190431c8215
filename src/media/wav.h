// The header of a WAV stream written into the encoder's standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace media {

// Why a stream gets no header: its data would not fit RIFF's 32-bit sizes
// (about 6 h 45 min of 44.1 kHz 16-bit stereo).
extern const char* const kTooLongForWav;

// The canonical 44-byte RIFF/WAVE header of integer PCM (a "fmt " chunk of 16
// bytes, then "data") with the exact data length of frames frames. When that
// length is odd (8-bit mono), RIFF's size counts the pad byte that must follow
// the data. Nothing for sizes beyond 32 bits and for formats that have no
// such header (no channels, no rate, bits not a whole number of bytes).
std::optional<std::string> WavHeader(int channels, uint32_t rate, int bitsPerSample, uint64_t frames);

}  // namespace media
