#include "media/tags.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "media/ogg.h"
#include "media/sniff.h"

namespace media {

namespace {

using Bytes = std::string_view;

uint8_t Byte(Bytes s, size_t i) { return static_cast<uint8_t>(s[i]); }

uint32_t BigEndian(Bytes s, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | Byte(s, at + i);
  return v;
}

// Sizes of ID3v2.4 hold 7 bits a byte; nothing when a byte has its top bit.
std::optional<uint32_t> Syncsafe(Bytes s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (Byte(s, at + i) & 0x80) return std::nullopt;
    v = (v << 7) | Byte(s, at + i);
  }
  return v;
}

// Undoes unsynchronisation in place: every 0xFF 0x00 was written for a 0xFF.
void Resync(std::string& s) {
  size_t to = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    s[to++] = s[i];
    if (static_cast<uint8_t>(s[i]) == 0xFF && i + 1 < s.size() && s[i + 1] == '\0') ++i;
  }
  s.resize(to);
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

std::string Latin1ToUtf8(Bytes s) {
  std::string out;
  for (char ch : s) AppendUtf8(out, static_cast<uint8_t>(ch));
  return out;
}

// The bytes are well-formed CP932 (lead and trail bytes in their ranges,
// half-width katakana allowed) and hold at least one double-byte character:
// plain ASCII and Western Latin-1 text do not qualify.
bool LooksLikeCp932(Bytes s) {
  bool doubleByte = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t b = Byte(s, i);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
    if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) || i + 1 >= s.size()) return false;
    const uint8_t t = Byte(s, ++i);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
    doubleByte = true;
  }
  return doubleByte;
}

std::string FromLatin1(Bytes s, const TagReadOptions& options) {
  if (options.cp932InLatin1 && options.cp932 && LooksLikeCp932(s)) {
    if (auto utf8 = options.cp932(s)) return *utf8;
  }
  return Latin1ToUtf8(s);
}

std::string FromUtf16(Bytes s, bool bigEndian) {
  if (s.size() >= 2) {
    if (Byte(s, 0) == 0xFF && Byte(s, 1) == 0xFE) {
      bigEndian = false;
      s.remove_prefix(2);
    } else if (Byte(s, 0) == 0xFE && Byte(s, 1) == 0xFF) {
      bigEndian = true;
      s.remove_prefix(2);
    }
  }
  std::string out;
  const auto unit = [&](size_t i) -> uint32_t {
    return bigEndian ? (Byte(s, i) << 8 | Byte(s, i + 1)) : (Byte(s, i + 1) << 8 | Byte(s, i));
  };
  for (size_t i = 0; i + 1 < s.size(); i += 2) {  // an odd last byte is dropped
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  return out;
}

// The length of the well-formed UTF-8 sequence at s[i], or 0 when there is none:
// overlong forms, surrogates and values past U+10FFFF are ill-formed too.
size_t Utf8SequenceAt(Bytes s, size_t i) {
  const uint8_t b = Byte(s, i);
  const size_t n = b < 0x80                   ? 1
                   : (b >= 0xC2 && b <= 0xDF) ? 2
                   : (b >= 0xE0 && b <= 0xEF) ? 3
                   : (b >= 0xF0 && b <= 0xF4) ? 4
                                              : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    const uint8_t t = Byte(s, i + k);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF))) return 0;
  return n;
}

bool WellFormedUtf8(Bytes s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool Ascii(Bytes s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// UTF-8 as given, with every ill-formed sequence replaced.
std::string FromUtf8(Bytes s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceAt(s, i);
    if (n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      AppendUtf8(out, kReplacement);
      ++i;
    }
  }
  return out;
}

bool BlankAtEnd(char c) { return c == ' ' || c == '\0' || c == '\t'; }
bool BlankAtStart(char c) { return c == ' ' || c == '\t'; }

// Blanks off both ends, in place.
void Trim(std::string& s) {
  while (!s.empty() && BlankAtEnd(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && BlankAtStart(s[start])) ++start;
  s.erase(0, start);
}

std::string TrimBoth(std::string s) {
  Trim(s);
  return s;
}

// The first non-empty value of a text frame (version 2.4 separates several
// values with the encoding's terminator), in UTF-8. Text that is UTF-8 as it
// stands (ASCII, or well-formed UTF-8 where the frame says so) is cut out of
// the frame's own bytes rather than copied, so that a long value is held once.
std::string TextFrame(std::string&& data, const TagReadOptions& options) {
  if (data.empty()) return {};
  const uint8_t encoding = Byte(data, 0);
  const bool wide = encoding == 1 || encoding == 2;
  size_t pos = 1;
  while (pos < data.size()) {
    size_t end = data.size(), next = data.size();
    if (wide) {
      for (size_t i = pos; i + 1 < data.size(); i += 2) {
        if (data[i] == '\0' && data[i + 1] == '\0') {
          end = i;
          next = i + 2;
          break;
        }
      }
    } else if (const size_t z = data.find('\0', pos); z != std::string::npos) {
      end = z;
      next = z + 1;
    }
    const Bytes value = Bytes(data).substr(pos, end - pos);
    if ((encoding == 0 && Ascii(value)) || (encoding == 3 && WellFormedUtf8(value))) {
      size_t first = 0, last = value.size();
      while (last > first && BlankAtEnd(value[last - 1])) --last;
      while (first < last && BlankAtStart(value[first])) ++first;
      if (first < last) {
        data.erase(pos + last);
        data.erase(0, pos + first);
        return std::move(data);
      }
    } else {
      std::string text = encoding == 0   ? FromLatin1(value, options)
                         : wide          ? FromUtf16(value, encoding == 2)
                         : encoding == 3 ? FromUtf8(value)
                                         : std::string();
      Trim(text);
      if (!text.empty()) return text;
    }
    pos = next;
  }
  return {};
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string GenreOfNumber(const std::string& digits) {
  if (digits.size() > 3) return {};
  const auto name = GenreName(std::stoi(digits));
  return name ? std::string(*name) : std::string();
}

// "(17)", "17", "(17)Rock" (the text refines the number and wins), "(RX)",
// "(CR)", "((text" (an escaped parenthesis) or plain text.
std::string GenreText(std::string s) {
  std::string first;
  while (!s.empty() && s[0] == '(') {
    if (s.size() > 1 && s[1] == '(') {
      s.erase(0, 1);
      break;
    }
    const size_t close = s.find(')');
    if (close == std::string::npos) break;
    const std::string inner = s.substr(1, close - 1);
    s.erase(0, close + 1);
    if (first.empty())
      first = inner == "RX" ? "Remix" : inner == "CR" ? "Cover" : AllDigits(inner) ? GenreOfNumber(inner) : "";
  }
  s = TrimBoth(std::move(s));
  if (s.empty()) return first;
  if (AllDigits(s)) return GenreOfNumber(s);
  if (s == "RX") return "Remix";
  if (s == "CR") return "Cover";
  return s;
}

std::string TrackText(const std::string& s) { return TrimBoth(s.substr(0, s.find('/'))); }

// The leading digits of a date, at most four.
std::string YearText(const std::string& s) {
  size_t n = 0;
  while (n < s.size() && n < 4 && s[n] >= '0' && s[n] <= '9') ++n;
  return s.substr(0, n);
}

std::string PlainText(std::string&& data, const TagReadOptions& options) { return TextFrame(std::move(data), options); }
std::string Track(std::string&& data, const TagReadOptions& options) {
  return TrackText(TextFrame(std::move(data), options));
}
std::string Year(std::string&& data, const TagReadOptions& options) {
  return YearText(TextFrame(std::move(data), options));
}
std::string Genre(std::string&& data, const TagReadOptions& options) {
  return GenreText(TextFrame(std::move(data), options));
}

// The end of a text that is terminated in the frame's encoding (a zero byte,
// or two for UTF-16), from at; npos when it has none.
size_t TerminatorAt(Bytes data, size_t at, bool wide) {
  if (!wide) return data.find('\0', at);
  for (size_t i = at; i + 1 < data.size(); i += 2)
    if (data[i] == '\0' && data[i + 1] == '\0') return i;
  return std::string::npos;
}

std::string DecodeText(uint8_t encoding, Bytes value, const TagReadOptions& options) {
  std::string text = encoding == 0                    ? FromLatin1(value, options)
                     : encoding == 1 || encoding == 2 ? FromUtf16(value, encoding == 2)
                     : encoding == 3                  ? FromUtf8(value)
                                                      : std::string();
  Trim(text);
  return text;
}

// COMM: encoding, language, a description and the text. Only a comment
// without a description is the user's; others are players' own notes.
std::string Comment(std::string&& data, const TagReadOptions& options) {
  if (data.size() < 5) return {};
  const uint8_t encoding = Byte(data, 0);
  const bool wide = encoding == 1 || encoding == 2;
  const size_t end = TerminatorAt(data, 4, wide);
  if (end == std::string::npos || !DecodeText(encoding, Bytes(data).substr(4, end - 4), options).empty()) return {};
  const Bytes text = Bytes(data).substr(end + (wide ? 2 : 1));
  // A UTF-16 text without a byte-order mark of its own takes the description's.
  const bool ownMark = text.size() >= 2 && ((Byte(text, 0) == 0xFF && Byte(text, 1) == 0xFE) ||
                                            (Byte(text, 0) == 0xFE && Byte(text, 1) == 0xFF));
  const bool bigEndianDescription = encoding == 1 && end >= 6 && Byte(data, 4) == 0xFE && Byte(data, 5) == 0xFF;
  return DecodeText(encoding == 1 && !ownMark && bigEndianDescription ? 2 : encoding, text, options);
}

std::string Disc(std::string&& data, const TagReadOptions& options) {
  return TrackText(TextFrame(std::move(data), options));
}

// APIC (2.3, 2.4: a MIME type) or PIC (2.2: a three-letter format), then the
// picture type, a description and the image's bytes; none when it does not
// hold together or holds no image.
std::optional<Picture> PictureFrame(std::string&& data, bool v22, const TagReadOptions& options) {
  if (data.size() < 2) return std::nullopt;
  const uint8_t encoding = Byte(data, 0);
  const bool wide = encoding == 1 || encoding == 2;
  Picture p;
  size_t at = 1;
  if (v22) {
    if (data.size() < 5) return std::nullopt;
    std::string format(Bytes(data).substr(1, 3));
    for (char& c : format) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    p.mime = format == "JPG" ? "image/jpeg" : format == "PNG" ? "image/png" : "image/" + format;
    at = 4;
  } else {
    const size_t end = data.find('\0', 1);
    if (end == std::string::npos) return std::nullopt;
    p.mime = data.substr(1, end - 1);
    // Some writers give the format alone.
    if (p.mime.find('/') == std::string::npos) p.mime = p.mime == "PNG" || p.mime == "png" ? "image/png" : "image/jpeg";
    at = end + 1;
  }
  if (at >= data.size()) return std::nullopt;
  p.type = Byte(data, at++);
  const size_t end = TerminatorAt(data, at, wide);
  if (end == std::string::npos) return std::nullopt;
  p.description = DecodeText(encoding, Bytes(data).substr(at, end - at), options);
  at = end + (wide ? 2 : 1);
  if (at >= data.size()) return std::nullopt;
  // The image's bytes are moved, not copied: the frame's string becomes them.
  data.erase(0, at);
  p.data = std::move(data);
  return p;
}

// A frame the reader keeps: its id (four characters in 2.3 and 2.4, three in
// 2.2), the most bytes it may hold to be read, the place it fills, and how its
// data (after the bytes its flags add) becomes that place's text. The first
// frame of a kind counts: once its place is filled, later ones are passed
// over unread. Keeping another frame is one more row.
struct KeptFrame {
  std::string_view id;
  size_t limit;
  std::string Tags::*place;
  std::string (*read)(std::string&& data, const TagReadOptions& options);
};

constexpr KeptFrame kKept[] = {
    {"TIT2", kTextFrameLimit, &Tags::title, PlainText},
    {"TT2", kTextFrameLimit, &Tags::title, PlainText},
    {"TPE1", kTextFrameLimit, &Tags::artist, PlainText},
    {"TP1", kTextFrameLimit, &Tags::artist, PlainText},
    {"TALB", kTextFrameLimit, &Tags::album, PlainText},
    {"TAL", kTextFrameLimit, &Tags::album, PlainText},
    {"TRCK", kTextFrameLimit, &Tags::track, Track},
    {"TRK", kTextFrameLimit, &Tags::track, Track},
    {"TDRC", kTextFrameLimit, &Tags::year, Year},
    {"TYER", kTextFrameLimit, &Tags::year, Year},
    {"TYE", kTextFrameLimit, &Tags::year, Year},
    {"TCON", kTextFrameLimit, &Tags::genre, Genre},
    {"TCO", kTextFrameLimit, &Tags::genre, Genre},
    {"TPE2", kTextFrameLimit, &Tags::albumArtist, PlainText},
    {"TP2", kTextFrameLimit, &Tags::albumArtist, PlainText},
    {"TPOS", kTextFrameLimit, &Tags::disc, Disc},
    {"TPA", kTextFrameLimit, &Tags::disc, Disc},
    {"TCOM", kTextFrameLimit, &Tags::composer, PlainText},
    {"TCM", kTextFrameLimit, &Tags::composer, PlainText},
    {"COMM", kTextFrameLimit, &Tags::comment, Comment},
    {"COM", kTextFrameLimit, &Tags::comment, Comment},
};

const KeptFrame* Kept(Bytes id) {
  for (const KeptFrame& k : kKept)
    if (id == k.id) return &k;
  return nullptr;
}

bool IsFrameIdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The tag's frames as the reader sees them, taken from the file a window at a
// time. With unsynchronisation of the whole tag (2.2 and 2.3: the frames and
// their sizes are those of the tag with every 0xFF 0x00 made 0xFF) the bytes
// are undone as they pass, so everything is read, a window at a time; without
// it, what is passed over is never read.
class TagBody {
 public:
  TagBody(ByteReader& file, uint64_t begin, uint64_t end, bool unsync)
      : file_(file), pos_(begin), end_(end), unsync_(unsync) {}

  // The next n bytes (n no more than a kept frame's limit); fewer when the
  // tag or the file ends first.
  std::string Take(size_t n) {
    if (unsync_) {
      std::string out;
      out.reserve(n);
      while (out.size() < n) {
        const int c = NextUnsynced();
        if (c < 0) break;
        out += static_cast<char>(c);
      }
      return out;
    }
    n = static_cast<size_t>(std::min<uint64_t>(n, end_ - pos_));
    if (!InWindow(pos_, n)) {
      // A piece larger than the window is read on its own, into the string
      // that is handed on.
      if (n > kWindow) {
        std::string out = file_.Read(pos_, n);
        pos_ += out.size();
        return out;
      }
      Fill();
    }
    const size_t at = static_cast<size_t>(pos_ - windowAt_);
    std::string out = window_.substr(at, std::min(n, window_.size() - at));
    pos_ += out.size();
    return out;
  }

  // Passes over n bytes; false when the tag or the file ends first.
  bool Skip(uint64_t n) {
    if (!unsync_) {
      if (n > end_ - pos_) return false;
      pos_ += n;
      return true;
    }
    for (; n > 0; --n)
      if (NextUnsynced() < 0) return false;
    return true;
  }

  // The most bytes the tag can still give (exactly these without
  // unsynchronisation, unless the file ends first).
  uint64_t MostLeft() const { return end_ - pos_; }

 private:
  static constexpr size_t kWindow = 4096;

  bool InWindow(uint64_t at, size_t n) const { return at >= windowAt_ && at - windowAt_ + n <= window_.size(); }
  bool Fill() {
    windowAt_ = pos_;
    window_ = file_.Read(pos_, static_cast<size_t>(std::min<uint64_t>(kWindow, end_ - pos_)));
    return !window_.empty();
  }
  // The next byte of the tag with its unsynchronisation undone, or -1 at its end.
  int NextUnsynced() {
    while (pos_ < end_) {
      if (!InWindow(pos_, 1) && !Fill()) return -1;
      const uint8_t c = static_cast<uint8_t>(window_[static_cast<size_t>(pos_++ - windowAt_)]);
      if (afterFF_ && c == 0) {
        afterFF_ = false;
        continue;
      }
      afterFF_ = c == 0xFF;
      return c;
    }
    return -1;
  }

  ByteReader& file_;
  uint64_t pos_, end_;  // the next byte of the file to give, and the tag's end
  const bool unsync_;
  bool afterFF_ = false;
  std::string window_;  // bytes of the file from windowAt_ on
  uint64_t windowAt_ = 0;
};

// Compressed or encrypted frames are passed over without reading them.
bool Sealed(int major, uint8_t format) { return (major == 3 && (format & 0xC0)) || (major == 4 && (format & 0x0C)); }

// The frame's data without the bytes its flags put before it (a group byte, a
// data length indicator), with a frame's own unsynchronisation (2.4) undone;
// false when those bytes are missing.
bool Unwrap(int major, uint8_t format, bool tagUnsync, std::string& data) {
  if (major == 3 && (format & 0x20)) {  // a group byte
    if (data.empty()) return false;
    data.erase(0, 1);
  } else if (major == 4) {
    if (format & 0x40) {
      if (data.empty()) return false;
      data.erase(0, 1);
    }
    if (format & 0x01) {  // the data length indicator
      if (data.size() < 4) return false;
      data.erase(0, 4);
    }
    if ((format & 0x02) || tagUnsync) Resync(data);
  }
  return true;
}

Tags ReadId3v2(ByteReader& file, const TagReadOptions& options) {
  Tags tags;
  const std::string header = file.Read(0, 10);
  if (Id3v2TagSize(header) == 0) return tags;
  const int major = Byte(header, 3);
  const uint8_t flags = Byte(header, 5);
  if (major < 2 || major > 4) return tags;
  if (major == 2 && (flags & 0x40)) return tags;  // 2.2's compression was never defined
  // 2.4 marks unsynchronisation frame by frame, the older versions for the whole tag.
  const bool tagUnsync = (flags & 0x80) != 0;
  TagBody body(file, 10, 10 + uint64_t{*Syncsafe(header, 6)}, tagUnsync && major < 4);

  if ((flags & 0x40) && major >= 3) {
    const std::string size = body.Take(4);
    if (size.size() < 4) return tags;
    uint64_t rest;  // the extended header after its size
    if (major == 3) {
      rest = BigEndian(size, 0, 4);  // 2.3's size leaves out its own 4 bytes
    } else {
      const auto whole = Syncsafe(size, 0);
      if (!whole || *whole < 4) return tags;
      rest = *whole - 4;
    }
    if (rest > body.MostLeft() || !body.Skip(rest)) return tags;
  }

  const size_t headerSize = major == 2 ? 6 : 10, idLength = major == 2 ? 3 : 4;
  bool frontCover = false;
  while (true) {
    const std::string frame = body.Take(headerSize);
    if (frame.size() < headerSize) break;
    const Bytes id = Bytes(frame).substr(0, idLength);
    if (!std::all_of(id.begin(), id.end(), IsFrameIdChar)) break;  // padding or garbage
    uint64_t size;
    if (major == 2) {
      size = BigEndian(frame, 3, 3);
    } else if (major == 3) {
      size = BigEndian(frame, 4, 4);
    } else {
      // Some writers put plain sizes into 2.4 tags; a byte with its top bit
      // set can only be one of those.
      size = Syncsafe(frame, 4).value_or(BigEndian(frame, 4, 4));
    }
    if (size > body.MostLeft()) break;  // a frame beyond the tag
    const uint8_t format = major == 2 ? 0 : Byte(frame, 9);
    // Pictures: the first is kept until a front cover (type 3) takes its place.
    if (id == "APIC" || id == "PIC") {
      if (frontCover || size > kPictureFrameLimit || Sealed(major, format)) {
        if (!body.Skip(size)) break;
        continue;
      }
      std::string data = body.Take(static_cast<size_t>(size));
      if (data.size() < size) break;
      if (!Unwrap(major, format, tagUnsync, data)) continue;
      if (auto picture = PictureFrame(std::move(data), major == 2, options)) {
        if (picture->type == 3 || tags.picture.empty()) {
          frontCover = picture->type == 3;
          tags.picture = PictureBlock(*picture);
        }
      }
      continue;
    }
    const KeptFrame* kept = Kept(id);
    if (!kept || !(tags.*kept->place).empty() || size > kept->limit || Sealed(major, format)) {
      if (!body.Skip(size)) break;
      continue;
    }
    std::string data = body.Take(static_cast<size_t>(size));
    if (data.size() < size) break;  // the file ends inside the frame
    if (!Unwrap(major, format, tagUnsync, data)) continue;
    tags.*kept->place = kept->read(std::move(data), options);
  }
  return tags;
}

// A fixed field of ID3v1: up to the first zero byte, trailing blanks dropped.
std::string V1Field(Bytes field, const TagReadOptions& options) {
  field = field.substr(0, field.find('\0'));
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return TrimBoth(FromLatin1(field, options));
}

Tags ReadId3v1(Bytes tail, const TagReadOptions& options) {
  Tags tags;
  if (tail.size() < 128) return tags;
  tail = tail.substr(tail.size() - 128);
  if (tail.substr(0, 3) != "TAG") return tags;
  tags.title = V1Field(tail.substr(3, 30), options);
  tags.artist = V1Field(tail.substr(33, 30), options);
  tags.album = V1Field(tail.substr(63, 30), options);
  tags.year = YearText(V1Field(tail.substr(93, 4), options));
  // ID3v1.1: a zero byte before the comment's last byte makes that byte the track.
  if (tail[125] == '\0' && tail[126] != '\0') tags.track = std::to_string(Byte(tail, 126));
  if (const auto genre = GenreName(Byte(tail, 127))) tags.genre = std::string(*genre);
  return tags;
}

}  // namespace

Tags ReadTags(ByteReader& file, std::string_view last128, const TagReadOptions& options) {
  Tags tags = ReadId3v2(file, options);
  const Tags v1 = ReadId3v1(last128, options);
  for (auto member : {&Tags::title, &Tags::artist, &Tags::album, &Tags::track, &Tags::year, &Tags::genre})
    if ((tags.*member).empty()) tags.*member = v1.*member;
  return tags;
}

Tags ReadTags(std::string_view head, std::string_view last128, const TagReadOptions& options) {
  MemoryReader file(head);
  return ReadTags(file, last128, options);
}

std::optional<std::string_view> GenreName(int number) {
  // ID3v1 and its Winamp extensions.
  static constexpr const char* kNames[] = {
      "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age",
      "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska",
      "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
      "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
      "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
      "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
      "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native US",
      "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz",
      "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
      // 80
      "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass",
      "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band",
      "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
      "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore",
      "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Cappella",
      "Euro-House", "Dance Hall",
      // 126
      "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Afro-Punk", "Polsk Punk", "Beat",
      "Christian Gangsta", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock",
      "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "SynthPop",
      // 148
      "Abstract", "Art Rock", "Baroque", "Bhangra", "Big Beat", "Breakbeat", "Chillout", "Downtempo", "Dub", "EBM",
      "Eclectic", "Electro", "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM", "Illbient",
      "Industro-Goth", "Jam Band", "Krautrock", "Leftfield", "Lounge", "Math Rock", "New Romantic", "Nu-Breakz",
      "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock", "Trop Rock", "World Music", "Neoclassical",
      "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock", "G-Funk", "Dubstep", "Garage Rock",
      "Psybient"};
  static_assert(sizeof kNames / sizeof kNames[0] == 192, "ID3v1 genres 0 to 191");
  if (number < 0 || number >= 192) return std::nullopt;
  return std::string_view(kNames[number]);
}

std::string ReadFlacPicture(ByteReader& file) {
  if (file.Read(0, 4) != "fLaC") return {};
  std::string kept;
  uint64_t at = 4;
  // The metadata blocks: one byte of last-flag and type, three of size.
  for (int blocks = 0; blocks < 1024; ++blocks) {
    const std::string header = file.Read(at, 4);
    if (header.size() < 4) break;
    const uint8_t type = Byte(header, 0) & 0x7F;
    const uint32_t size = (uint32_t{Byte(header, 1)} << 16) | (uint32_t{Byte(header, 2)} << 8) | Byte(header, 3);
    at += 4;
    if (type == 127) break;  // invalid
    if (type == 6 && size <= kPictureFrameLimit) {
      std::string block = file.Read(at, size);
      if (block.size() < size) break;
      if (const auto picture = ParsePictureBlock(block)) {
        if (picture->type == 3) return block;
        if (kept.empty()) kept = std::move(block);
      }
    }
    at += size;
    if (Byte(header, 0) & 0x80) break;  // the last block
  }
  return kept;
}

std::vector<std::string> ExtraComments(const Tags& tags) {
  std::vector<std::string> comments;
  const std::pair<const char*, const std::string*> kFields[] = {{"ALBUMARTIST=", &tags.albumArtist},
                                                                {"DISCNUMBER=", &tags.disc},
                                                                {"COMPOSER=", &tags.composer},
                                                                {"COMMENT=", &tags.comment}};
  for (const auto& f : kFields)
    if (!f.second->empty()) comments.push_back(f.first + *f.second);
  if (!tags.picture.empty()) comments.push_back("METADATA_BLOCK_PICTURE=" + Base64(tags.picture));
  return comments;
}

std::vector<std::string> TagOptions(const Tags& tags) {
  std::vector<std::string> argv;
  const std::pair<const char*, const std::string*> kOptions[] = {{"-t", &tags.title}, {"-a", &tags.artist},
                                                                 {"-l", &tags.album}, {"-N", &tags.track},
                                                                 {"-d", &tags.year},  {"-G", &tags.genre}};
  for (const auto& [option, value] : kOptions) {
    if (value->empty()) continue;
    argv.push_back(option);
    argv.push_back(*value);
  }
  return argv;
}

}  // namespace media
