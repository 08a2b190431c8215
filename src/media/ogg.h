// Ogg Vorbis files read and written page by page: the page format with its
// CRC, packets laced into pages, the Vorbis comment packet, and the rewrite of
// an encoded file's comment header that adds comments the encoder's options
// cannot carry, copying every audio packet byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection, start 0),
// over the page with its CRC field zero.
uint32_t OggCrc(std::string_view bytes);

struct OggPage {
  static constexpr uint8_t kContinued = 0x01, kFirst = 0x02, kLast = 0x04;
  uint8_t flags = 0;
  uint64_t granule = 0;  // ~0: no packet ends on this page
  uint32_t serial = 0, sequence = 0;
  std::vector<uint8_t> lacing;  // segment sizes, at most 255 of them
  std::string body;             // the segments, the sum of lacing

  // The page as it is stored, with its CRC.
  std::string Bytes() const;
  // Whether the last segment ends a packet (a lacing value below 255).
  bool EndsPacket() const { return !lacing.empty() && lacing.back() < 255; }
};

enum class PageParse { Ok, NeedMore, Bad };
// The page at the start of bytes: Ok with its size in used, NeedMore when the
// bytes end inside it (needed then says how many a whole page takes, when it is
// known), Bad for anything that is not a page with a correct CRC.
PageParse ParseOggPage(std::string_view bytes, OggPage& page, size_t& used, size_t* needed = nullptr);

// Packets laced into pages of one stream: each page holds at most 255
// segments; a packet that does not fit goes on in the next page, marked
// continued. The pages are numbered from firstSequence; a page on which a
// packet ends gets granule, one on which none ends ~0.
std::vector<OggPage> PagePackets(const std::vector<std::string>& packets, uint32_t serial, uint32_t firstSequence,
                                 uint64_t granule, bool firstOfStream);

// A Vorbis comment header: the vendor and the "NAME=value" comments.
struct VorbisComments {
  std::string vendor;
  std::vector<std::string> comments;
};
std::optional<VorbisComments> ParseVorbisComments(std::string_view packet);
std::string VorbisCommentPacket(const VorbisComments& c);

// Base64 as the METADATA_BLOCK_PICTURE comment holds it (with padding).
std::string Base64(std::string_view bytes);

// A FLAC picture block (the body of a PICTURE metadata block): picture type,
// MIME type, description, the image's size and colours where known, and the
// image's bytes. Its base64 is the value of METADATA_BLOCK_PICTURE.
struct Picture {
  uint32_t type = 3;  // 3: the front cover
  std::string mime, description;
  uint32_t width = 0, height = 0, depth = 0, colors = 0;
  std::string data;
};
std::string PictureBlock(const Picture& p);
// The picture of a FLAC PICTURE block's body; none for one that does not hold together.
std::optional<Picture> ParsePictureBlock(std::string_view block);

// Reads a file by offset; nothing when it cannot, fewer bytes at its end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::optional<std::string> Read(uint64_t offset, size_t size) = 0;
};
// Receives a file's bytes in order; false when they could not be written.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(std::string_view bytes) = 0;
};

enum class Rewrite {
  Done,     // the file went to the sink with the comments added
  NotOurs,  // not one Ogg Vorbis stream whose headers end on a page of their own: nothing written
  Failed,   // reading or writing failed part way: what the sink has is not a file
};
// Copies the Ogg Vorbis file to the sink with the comments appended to its
// comment header. The header pages are laid out anew; every page after them
// goes over with its body and lacing as they were, its sequence number moved
// by the change in the number of header pages and its CRC made anew.
Rewrite AddVorbisComments(ByteSource& in, ByteSink& out, const std::vector<std::string>& comments);

}  // namespace media
