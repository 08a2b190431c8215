#include "media/sniff.h"

#include <string>

namespace media {

namespace {

// Kilobits per second by bit-rate index; index 0 ("free") and 15 ("bad") are
// refused before these are read.
constexpr uint16_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG 2 and 2.5, layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG 2 and 2.5, layers II and III
};
constexpr uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

}  // namespace

std::optional<FrameHeader> ParseFrameHeader(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const uint8_t b1 = Byte(bytes, 1), b2 = Byte(bytes, 2), b3 = Byte(bytes, 3);
  if (Byte(bytes, 0) != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (b1 >> 3) & 3, layerBits = (b1 >> 1) & 3;
  const int rateIndex = b2 >> 4, srIndex = (b2 >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3 || (b3 & 3) == 2)
    return std::nullopt;
  FrameHeader h;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.layer = 4 - layerBits;
  const int table = h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
  h.bitRate = kBitRates[table][rateIndex] * 1000u;
  h.sampleRate = kSampleRates[h.version == 1 ? 0 : h.version == 2 ? 1 : 2][srIndex];
  h.channels = (b3 >> 6) == 3 ? 1 : 2;
  const uint32_t padding = (b2 >> 1) & 1;
  if (h.layer == 1) {
    h.samplesPerFrame = 384;
    h.length = (12 * h.bitRate / h.sampleRate + padding) * 4;
  } else {
    const bool half = h.layer == 3 && h.version != 1;  // MPEG 2/2.5 layer III: 576 samples
    h.samplesPerFrame = half ? 576 : 1152;
    h.length = (half ? 72 : 144) * h.bitRate / h.sampleRate + padding;
  }
  return h;
}

std::optional<XingTag> ReadXingTag(std::string_view frame) {
  const auto h = ParseFrameHeader(frame);
  if (!h || h->layer != 3 || frame.size() < h->length) return std::nullopt;
  frame = frame.substr(0, h->length);
  // The tag follows the side information, whose size depends on version and channels.
  const size_t at = 4 + (h->version == 1 ? (h->channels == 1 ? 17 : 32) : (h->channels == 1 ? 9 : 17));
  if (frame.size() < at + 8) return std::nullopt;
  const std::string_view id = frame.substr(at, 4);
  if (id != "Xing" && id != "Info") return std::nullopt;
  const uint32_t flags = uint32_t(Byte(frame, at + 4)) << 24 | uint32_t(Byte(frame, at + 5)) << 16 |
                         uint32_t(Byte(frame, at + 6)) << 8 | Byte(frame, at + 7);
  size_t pos = at + 8;
  if (flags & 1) pos += 4;    // frame count
  if (flags & 2) pos += 4;    // byte count
  if (flags & 4) pos += 100;  // seek table
  if (flags & 8) pos += 4;    // quality
  XingTag tag;
  // The LAME extension: a 9-byte encoder name, then delay and padding as two
  // 12-bit numbers 21 bytes in.
  if (frame.size() >= pos + 24) {
    const std::string_view encoder = frame.substr(pos, 4);
    if (encoder == "LAME" || encoder == "Lavf" || encoder == "Lavc") {
      tag.lame = true;
      tag.delay = uint32_t(Byte(frame, pos + 21)) << 4 | Byte(frame, pos + 22) >> 4;
      tag.padding = uint32_t(Byte(frame, pos + 22) & 0x0F) << 8 | Byte(frame, pos + 23);
    }
  }
  return tag;
}

size_t Id3v2TagSize(std::string_view head) {
  if (head.size() < 10 || head.substr(0, 3) != "ID3") return 0;
  const uint8_t major = Byte(head, 3), minor = Byte(head, 4), flags = Byte(head, 5);
  if (major == 0xFF || minor == 0xFF) return 0;
  uint32_t size = 0;
  for (size_t i = 6; i < 10; ++i) {
    if (Byte(head, i) & 0x80) return 0;  // sizes are syncsafe: 7 bits a byte
    size = (size << 7) | Byte(head, i);
  }
  // Only version 4 has a footer; in older versions the bit means nothing.
  const size_t footer = (major >= 4 && (flags & 0x10)) ? 10 : 0;
  return 10 + size_t{size} + footer;
}

bool LooksLikeMp3(ByteReader& file) {
  // Two of the longest frames (layer II at 384 kbit/s and 32 kHz: 1728 bytes)
  // fit in one read.
  constexpr size_t kWindow = 4096;
  // Files with a second tag after the first are known; each is passed over.
  constexpr int kMostTags = 4;
  uint64_t pos = 0;
  std::string window = file.Read(0, kWindow);
  bool tagged = false;
  for (int tags = 0; tags < kMostTags; ++tags) {
    const size_t tag = Id3v2TagSize(window);
    if (tag == 0) break;
    tagged = true;
    pos += tag;
    window = file.Read(pos, kWindow);
    if (window.empty()) return true;  // the file ends inside the tag, or with it
  }
  if (tagged) {
    // Some taggers pad after the tag's stated end.
    const size_t frame = window.find_first_not_of('\0');
    if (frame == std::string::npos) return true;
    if (frame > 0) window = file.Read(pos + frame, kWindow);
  }
  const auto first = ParseFrameHeader(window);
  if (!first) return false;
  const size_t next = first->length;
  if (next + 4 > window.size()) return true;  // the file ends before the next frame
  const auto second = ParseFrameHeader(std::string_view(window).substr(next));
  return second && second->version == first->version && second->layer == first->layer &&
         second->sampleRate == first->sampleRate;
}

bool LooksLikeMp3(std::string_view bytes) {
  MemoryReader file(bytes);
  return LooksLikeMp3(file);
}

}  // namespace media
