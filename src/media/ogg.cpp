/*
 * Reads, builds and rewrites Ogg Vorbis data. Pages are parsed and serialised with their CRC,
 * packets are laced into pages, and the Vorbis comment packet and FLAC picture block are encoded
 * and decoded. AddVorbisComments pulls pages through a PageReader until the three header packets
 * are complete. It lays the comment and setup packets out anew with PagePackets, then streams
 * every later page to the sink, renumbering those of the same stream. The only shared state is the
 * CRC table, built once.
 */
#include "media/ogg.h"

#include <array>

namespace media {

namespace {

// Fixed part of a page: magic, version, flags, 8-byte granule, serial, sequence, CRC at offset 22
// and the segment count at offset 26.
constexpr size_t kHeaderBytes = 27;

// Built on first use as a function-local static. Entry i is the most-significant-bit-first CRC of
// byte i placed in the top eight bits.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

uint32_t CrcUpdate(uint32_t crc, std::string_view bytes) {
  const auto& t = CrcTable();
  // Byte at a time: the register's top byte XOR the input byte picks the entry that the shifted
  // register is XORed with.
  for (unsigned char b : bytes) crc = (crc << 8) ^ t[((crc >> 24) ^ b) & 0xFF];
  return crc;
}

// Little-endian; the caller must make sure four bytes exist from at.
uint32_t Le32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

void PutLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutBe32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Big-endian, the byte order of FLAC picture fields.
uint32_t Be32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The size check keeps the compare inside the packet; type is the packet's first byte.
bool HasVorbisHead(const std::string& packet, char type) {
  return packet.size() >= 7 && packet[0] == type && packet.compare(1, 6, "vorbis") == 0;
}

// Pages of a file read one after another through a buffer of at most a few pages.
class PageReader {
 public:
  // Holds a reference to the source, which must outlive the reader.
  explicit PageReader(ByteSource& in) : in_(in) {}
  // The next page; Ok, NeedMore at the clean end of the file, Bad for
  // anything else (also a read that failed, in failed).
  PageParse Next(OggPage& page, std::string& raw) {
    while (true) {
      size_t used = 0, needed = 0;
      // Parses only the unread part, from at_ on.
      const PageParse r = ParseOggPage(std::string_view(buffer_).substr(at_), page, used, &needed);
      if (r == PageParse::Ok) {
        raw.assign(buffer_, at_, used);
        at_ += used;
        return r;
      }
      if (r == PageParse::Bad) return r;
      // Refill: what is left first, then as much as a whole page takes.
      buffer_.erase(0, at_);
      at_ = 0;
      const size_t want = std::max<size_t>(needed > buffer_.size() ? needed - buffer_.size() : 0, 1 << 16);
      const std::optional<std::string> more = in_.Read(offset_, want);
      if (!more) {
        failed = true;
        return PageParse::Bad;
      }
      // An empty read is the end of the file. It is clean only when no partial page is left;
      // leftover bytes are a cut-off page and give Bad.
      if (more->empty()) return buffer_.empty() ? PageParse::NeedMore : PageParse::Bad;
      offset_ += more->size();
      buffer_ += *more;
    }
  }
  bool failed = false;

 private:
  ByteSource& in_;
  std::string buffer_;
  size_t at_ = 0;
  uint64_t offset_ = 0;
};

}  // namespace

// Starts at 0 with no final XOR, matching the table's unreflected form.
uint32_t OggCrc(std::string_view bytes) { return CrcUpdate(0, bytes); }

std::string OggPage::Bytes() const {
  std::string s = "OggS";
  s += '\0';
  s += static_cast<char>(flags);
  for (int i = 0; i < 8; ++i) s += static_cast<char>((granule >> (8 * i)) & 0xFF);
  PutLe32(s, serial);
  PutLe32(s, sequence);
  // The CRC field is zero while the checksum is computed, then patched little-endian into bytes 22
  // to 25.
  PutLe32(s, 0);
  s += static_cast<char>(lacing.size());
  for (uint8_t l : lacing) s += static_cast<char>(l);
  s += body;
  const uint32_t crc = OggCrc(s);
  for (int i = 0; i < 4; ++i) s[22 + static_cast<size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return s;
}

PageParse ParseOggPage(std::string_view bytes, OggPage& page, size_t& used, size_t* needed) {
  if (needed) *needed = 0;
  const std::string_view magic = bytes.substr(0, 5);
  // Comparing only the bytes present lets a buffer ending inside the magic ask for more. A
  // differing byte, including a nonzero version, is Bad at once.
  if (std::string_view("OggS\0", 5).substr(0, magic.size()) != magic) return PageParse::Bad;
  if (bytes.size() < kHeaderBytes) return PageParse::NeedMore;
  const size_t segments = static_cast<unsigned char>(bytes[26]);
  // Before the segment table is read the page size is unknown, so *needed stays 0 and PageReader
  // falls back to its 64 KiB read.
  if (bytes.size() < kHeaderBytes + segments) return PageParse::NeedMore;
  size_t bodySize = 0;
  for (size_t i = 0; i < segments; ++i) bodySize += static_cast<unsigned char>(bytes[kHeaderBytes + i]);
  const size_t total = kHeaderBytes + segments + bodySize;
  if (bytes.size() < total) {
    if (needed) *needed = total;
    return PageParse::NeedMore;
  }
  // The CRC over the page with its own field zero.
  uint32_t crc = CrcUpdate(0, bytes.substr(0, 22));
  crc = CrcUpdate(crc, std::string_view("\0\0\0\0", 4));
  crc = CrcUpdate(crc, bytes.substr(26, total - 26));
  if (crc != Le32(bytes, 22)) return PageParse::Bad;
  page.flags = static_cast<uint8_t>(bytes[5]);
  page.granule = 0;
  for (int i = 7; i >= 0; --i) page.granule = (page.granule << 8) | static_cast<unsigned char>(bytes[6 + i]);
  page.serial = Le32(bytes, 14);
  page.sequence = Le32(bytes, 18);
  page.lacing.assign(bytes.begin() + kHeaderBytes,
                     bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + segments));
  page.body.assign(bytes.substr(kHeaderBytes + segments, bodySize));
  used = total;
  return PageParse::Ok;
}

std::vector<OggPage> PagePackets(const std::vector<std::string>& packets, uint32_t serial, uint32_t firstSequence,
                                 uint64_t granule, bool firstOfStream) {
  std::vector<OggPage> pages;
  OggPage page;
  bool continued = false;
  // Finishes the current page. Its sequence comes from its position, kFirst goes only on the first
  // page when firstOfStream, and kContinued is set when the previous page ended mid-packet.
  // Granule is ~0 unless some segment below 255 ends a packet here.
  auto flush = [&] {
    page.serial = serial;
    page.sequence = firstSequence + static_cast<uint32_t>(pages.size());
    page.flags = static_cast<uint8_t>((continued ? OggPage::kContinued : 0) |
                                      (pages.empty() && firstOfStream ? OggPage::kFirst : 0));
    bool ends = false;
    for (uint8_t l : page.lacing) ends = ends || l < 255;
    page.granule = ends ? granule : ~uint64_t{0};
    continued = !page.EndsPacket();
    pages.push_back(std::move(page));
    page = OggPage();
  };
  for (const std::string& packet : packets) {
    size_t at = 0;
    // 255-byte segments, then one shorter (possibly empty) that ends the packet.
    while (true) {
      // Checked before pushing, so a page never exceeds 255 segments. A packet whose size is a
      // multiple of 255 ends with a zero segment: 510 bytes lace as 255, 255, 0.
      if (page.lacing.size() == 255) flush();
      const size_t n = std::min<size_t>(255, packet.size() - at);
      page.lacing.push_back(static_cast<uint8_t>(n));
      page.body.append(packet, at, n);
      at += n;
      if (n < 255) break;
    }
  }
  // The last, partly filled page.
  if (!page.lacing.empty()) flush();
  return pages;
}

std::optional<VorbisComments> ParseVorbisComments(std::string_view p) {
  if (p.size() < 7 || p[0] != 3 || p.substr(1, 6) != "vorbis") return std::nullopt;
  size_t at = 7;
  auto take32 = [&](uint32_t& v) {
    // at never passes size, so the subtraction cannot wrap, and comparing against it avoids
    // overflowing at + n.
    if (p.size() - at < 4) return false;
    v = Le32(p, at);
    at += 4;
    return true;
  };
  VorbisComments c;
  uint32_t n = 0;
  if (!take32(n) || p.size() - at < n) return std::nullopt;
  c.vendor.assign(p.substr(at, n));
  at += n;
  uint32_t count = 0;
  if (!take32(count)) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) {
    if (!take32(n) || p.size() - at < n) return std::nullopt;
    c.comments.emplace_back(p.substr(at, n));
    at += n;
  }
  // The framing bit.
  if (at >= p.size() || (p[at] & 1) == 0) return std::nullopt;
  return c;
}

std::string VorbisCommentPacket(const VorbisComments& c) {
  std::string p = "\x03vorbis";
  PutLe32(p, static_cast<uint32_t>(c.vendor.size()));
  p += c.vendor;
  PutLe32(p, static_cast<uint32_t>(c.comments.size()));
  for (const std::string& comment : c.comments) {
    PutLe32(p, static_cast<uint32_t>(comment.size()));
    p += comment;
  }
  // The framing bit that ParseVorbisComments requires.
  p += '\x01';
  return p;
}

std::string Base64(std::string_view bytes) {
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Whole three-byte groups give four digits each.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
  }
  // One leftover byte gives two digits and "=="; two give three digits and "=".
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string PictureBlock(const Picture& p) {
  std::string b;
  PutBe32(b, p.type);
  PutBe32(b, static_cast<uint32_t>(p.mime.size()));
  b += p.mime;
  PutBe32(b, static_cast<uint32_t>(p.description.size()));
  b += p.description;
  for (uint32_t v : {p.width, p.height, p.depth, p.colors}) PutBe32(b, v);
  PutBe32(b, static_cast<uint32_t>(p.data.size()));
  b += p.data;
  return b;
}

std::optional<Picture> ParsePictureBlock(std::string_view b) {
  Picture p;
  size_t at = 0;
  auto take32 = [&](uint32_t& v) {
    if (b.size() - at < 4) return false;
    v = Be32(b, at);
    at += 4;
    return true;
  };
  auto takeText = [&](std::string& s) {
    uint32_t n = 0;
    if (!take32(n) || b.size() - at < n) return false;
    s.assign(b.substr(at, n));
    at += n;
    return true;
  };
  // Fields are taken in the order PictureBlock writes them, stopping at the first short one; bytes
  // after the image are ignored.
  if (!take32(p.type) || !takeText(p.mime) || !takeText(p.description) || !take32(p.width) || !take32(p.height) ||
      !take32(p.depth) || !take32(p.colors) || !takeText(p.data))
    return std::nullopt;
  return p;
}

Rewrite AddVorbisComments(ByteSource& in, ByteSink& out, const std::vector<std::string>& comments) {
  PageReader reader(in);
  OggPage page;
  std::string raw, firstPage;
  // The three header packets, from pages of one stream.
  std::vector<std::string> packets(1);
  uint32_t serial = 0, headerPages = 0;
  while (packets.size() < 4) {
    const PageParse r = reader.Next(page, raw);
    if (r != PageParse::Ok) return reader.failed ? Rewrite::Failed : Rewrite::NotOurs;
    // The first page must begin the stream; its raw bytes are kept to be copied unchanged.
    if (headerPages == 0) {
      if (!(page.flags & OggPage::kFirst)) return Rewrite::NotOurs;
      serial = page.serial;
      firstPage = raw;
    } else if (page.serial != serial || page.sequence != headerPages) {
      return Rewrite::NotOurs;
    }
    ++headerPages;
    size_t at = 0;
    for (size_t i = 0; i < page.lacing.size(); ++i) {
      // Audio that shares a page with the last header: pages would have to be cut anew.
      if (packets.size() == 4) return Rewrite::NotOurs;
      packets.back().append(page.body, at, page.lacing[i]);
      at += page.lacing[i];
      // A segment below 255 closes the packet and opens the next.
      if (page.lacing[i] < 255) packets.emplace_back();
    }
    // The identification header stands on the first page alone.
    if (headerPages == 1 && packets.size() != 2) return Rewrite::NotOurs;
  }
  // Drops the empty packet opened after the setup header.
  packets.pop_back();
  if (!HasVorbisHead(packets[0], 1) || !HasVorbisHead(packets[2], 5)) return Rewrite::NotOurs;
  std::optional<VorbisComments> header = ParseVorbisComments(packets[1]);
  if (!header) return Rewrite::NotOurs;
  header->comments.insert(header->comments.end(), comments.begin(), comments.end());

  // The new header pages follow the copied first page, from sequence 1 with granule 0 and no
  // kFirst.
  const std::vector<OggPage> laid = PagePackets({VorbisCommentPacket(*header), packets[2]}, serial, 1, 0, false);
  if (!out.Write(firstPage)) return Rewrite::Failed;
  for (const OggPage& p : laid)
    if (!out.Write(p.Bytes())) return Rewrite::Failed;
  // The pages after the headers: numbered on from the new header pages.
  const uint32_t shift = static_cast<uint32_t>(1 + laid.size()) - headerPages;
  while (true) {
    const PageParse r = reader.Next(page, raw);
    // The reader's NeedMore is the clean end of the file.
    if (r == PageParse::NeedMore) return Rewrite::Done;
    if (r == PageParse::Bad) return Rewrite::Failed;
    // Pages of other streams, and all pages when shift is 0, are copied as read; renumbered ones
    // get a fresh CRC through Bytes.
    if (page.serial == serial && shift != 0) {
      page.sequence += shift;
      raw = page.Bytes();
    }
    if (!out.Write(raw)) return Rewrite::Failed;
  }
}

}  // namespace media
