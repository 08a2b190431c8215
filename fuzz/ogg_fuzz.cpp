// The Ogg page reader and the comment-header rewrite over arbitrary bytes:
// truncated pages, bad CRCs, huge lacing values. Pages that hold together
// get their CRC made right first, so that the fuzzer reaches the rewrite and
// not only the CRC check; what comes out is pages that read back.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "media/ogg.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Memory : media::ByteSource, media::ByteSink {
  std::optional<std::string> Read(uint64_t offset, size_t size) override {
    if (offset >= bytes.size()) return std::string();
    // Small reads, so that pages are put together from pieces.
    return bytes.substr(offset, size < 97 ? size : 97);
  }
  bool Write(std::string_view b) override {
    bytes += b;
    return bytes.size() < (64u << 20);
  }
  std::string bytes;
};

// Sets the CRC of every page that is whole by its header and lacing.
std::string RepairCrcs(std::string s) {
  size_t at = 0;
  while (at + 27 <= s.size() && s.compare(at, 4, "OggS") == 0) {
    const size_t segments = static_cast<uint8_t>(s[at + 26]);
    if (at + 27 + segments > s.size()) break;
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += static_cast<uint8_t>(s[at + 27 + i]);
    if (at + size > s.size()) break;
    for (size_t i = 0; i < 4; ++i) s[at + 22 + i] = 0;
    const uint32_t crc = media::OggCrc(std::string_view(s).substr(at, size));
    for (size_t i = 0; i < 4; ++i) s[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    at += size;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (const std::string& input : {raw, RepairCrcs(raw)}) {
    media::OggPage page;
    size_t used = 0, needed = 0;
    if (media::ParseOggPage(input, page, used, &needed) == media::PageParse::Ok) {
      Check(used <= input.size());
      Check(page.lacing.size() <= 255);
      Check(page.Bytes() == input.substr(0, used));
    }
    Memory in, out;
    in.bytes = input;
    if (media::AddVorbisComments(in, out, {"A=b", std::string(300, 'p')}) == media::Rewrite::Done) {
      // Every page of the result reads back.
      size_t at = 0;
      while (at < out.bytes.size()) {
        size_t n = 0;
        Check(media::ParseOggPage(std::string_view(out.bytes).substr(at), page, n) == media::PageParse::Ok);
        at += n;
      }
    }
    (void)media::ParseVorbisComments(input);
    (void)media::ParsePictureBlock(input);
  }
  return 0;
}
