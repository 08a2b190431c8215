// The ID3 reader, MP3 sniffing, the WAV header and the encoder-output reader
// over arbitrary bytes: nothing read outside the input (ASan), and what comes
// out keeps its promises.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "media/byte_reader.h"
#include "media/encoder_output.h"
#include "media/sniff.h"
#include "media/tags.h"
#include "media/wav.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The input as a file, checking that the reader asks for a piece at a time:
// a window of the tag, or one kept frame, never the whole tag.
class PieceReader : public media::ByteReader {
 public:
  explicit PieceReader(std::string_view bytes) : file_(bytes) {}
  std::string Read(uint64_t offset, size_t size) override {
    Check(size <= media::kTextFrameLimit);
    return file_.Read(offset, size);
  }

 private:
  media::MemoryReader file_;
};

// A stand-in for the platforms' converters: one "?" a byte pair.
std::optional<std::string> FakeCp932(std::string_view bytes) {
  if (bytes.size() % 3 == 1) return std::nullopt;
  return std::string(bytes.size() / 2, '?');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copies of exactly the input's size, so that ASan sees any read past them.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view all(bytes);

  const std::string last(size >= 128 ? all.substr(size - 128) : all);
  PieceReader file(all);
  (void)media::LooksLikeMp3(file);
  if (const auto frame = media::ParseFrameHeader(all)) Check(frame->length > 0 && frame->sampleRate > 0);
  if (const auto xing = media::ReadXingTag(all)) Check(xing->delay < 4096 && xing->padding < 4096);

  media::TagReadOptions options;
  options.cp932 = FakeCp932;
  for (bool cp932 : {true, false}) {
    options.cp932InLatin1 = cp932;
    const media::Tags tags = media::ReadTags(file, last, options);
    for (const std::string* s : {&tags.title, &tags.artist, &tags.album, &tags.track, &tags.year, &tags.genre})
      Check(ValidUtf8(*s));
    Check(tags.year.size() <= 4 && tags.year.find_first_not_of("0123456789") == std::string::npos);
    Check(tags.track.find('/') == std::string::npos);
    const auto argv = media::TagOptions(tags);
    Check(argv.size() % 2 == 0 && argv.size() <= 12);
  }

  // The encoder's output, in pieces whose sizes the input's first byte sets.
  media::EncoderOutput out;
  const size_t piece = size > 0 ? 1 + static_cast<uint8_t>(bytes[0]) % 17 : 1;
  for (size_t i = 0; i < size; i += piece) out.Feed(all.substr(i, piece));
  if (const auto p = out.Percent()) Check(*p >= 0 && *p <= 100);
  Check(out.Reason().size() <= media::EncoderOutput::kLineKeep + 3);

  if (size >= 16) {
    const int channels = static_cast<uint8_t>(bytes[1]) % 9;
    const int bits = static_cast<uint8_t>(bytes[2]) % 40;
    uint32_t rate = 0;
    uint64_t frames = 0;
    for (int i = 0; i < 4; ++i) rate = rate << 8 | static_cast<uint8_t>(bytes[3 + i]);
    for (int i = 0; i < 8; ++i) frames = frames << 8 | static_cast<uint8_t>(bytes[7 + i]);
    if (const auto h = media::WavHeader(channels, rate, bits, frames)) {
      Check(h->size() == 44);
      const uint64_t dataSize = frames * static_cast<uint64_t>(channels) * static_cast<uint64_t>(bits / 8);
      uint32_t stated = 0;
      for (int i = 3; i >= 0; --i) stated = stated << 8 | static_cast<uint8_t>((*h)[40 + i]);
      Check(stated == dataSize);
    }
  }
  return 0;
}
