/*
 * Builds the 44-byte WAV header in memory: WavHeader checks the format and sizes first, then
 * appends each field in RIFF order through Put16 and Put32, low byte first.
 */
#include "media/wav.h"

namespace media {

const char* const kTooLongForWav = "長すぎるため WAV に変換できません";

namespace {

// Keeps only the low 16 bits of v and writes the low byte first, as RIFF stores its integers.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::optional<std::string> WavHeader(int channels, uint32_t rate, int bitsPerSample, uint64_t frames) {
  if (channels < 1 || channels > 0xFFFF || rate == 0 || bitsPerSample < 8 || bitsPerSample > 32 ||
      bitsPerSample % 8 != 0)
    return std::nullopt;
  const uint64_t blockAlign = uint64_t(channels) * uint64_t(bitsPerSample / 8);
  const uint64_t byteRate = uint64_t(rate) * blockAlign;
  if (blockAlign > 0xFFFF || byteRate > 0xFFFFFFFFu) return std::nullopt;
  // Checked before multiplying: frames near 2^64 would wrap.
  constexpr uint64_t kMaxRiff = 0xFFFFFFFFu;
  // Dividing keeps this bound exact without an overflowing product; 36 is the header's length
  // after the RIFF size field.
  if (frames > (kMaxRiff - 36) / blockAlign) return std::nullopt;
  const uint64_t data = frames * blockAlign;
  // For example, three frames of 8-bit mono give data 3 and riff 36 + 3 + 1 = 40.
  const uint64_t riff = 36 + data + (data & 1);
  if (riff > kMaxRiff) return std::nullopt;

  std::string h = "RIFF";
  Put32(h, static_cast<uint32_t>(riff));
  h += "WAVEfmt ";
  Put32(h, 16);
  Put16(h, 1);  // integer PCM
  Put16(h, static_cast<uint32_t>(channels));
  Put32(h, rate);
  Put32(h, static_cast<uint32_t>(byteRate));
  Put16(h, static_cast<uint32_t>(blockAlign));
  Put16(h, static_cast<uint32_t>(bitsPerSample));
  h += "data";
  Put32(h, static_cast<uint32_t>(data));
  return h;
}

}  // namespace media
