#include "media/tags.h"

#include <algorithm>
#include <cstdint>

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

// Undoes unsynchronisation: every 0xFF 0x00 was written for a 0xFF.
std::string Resync(Bytes s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (Byte(s, i) == 0xFF && i + 1 < s.size() && s[i + 1] == '\0') ++i;
  }
  return out;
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

// UTF-8 as given, with every ill-formed sequence replaced.
std::string FromUtf8(Bytes s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = Byte(s, i);
    size_t n = b < 0x80                   ? 1
               : (b >= 0xC2 && b <= 0xDF) ? 2
               : (b >= 0xE0 && b <= 0xEF) ? 3
               : (b >= 0xF0 && b <= 0xF4) ? 4
                                          : 0;
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n != 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const uint8_t t = Byte(s, i + k);
      ok = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are ill-formed too.
    if (ok && ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF))))
      ok = false;
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      AppendUtf8(out, kReplacement);
      ++i;
    }
  }
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string TrimBoth(std::string s) {
  s = TrimRight(std::move(s));
  const size_t start = s.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : s.substr(start);
}

// The first non-empty value of a text frame (version 2.4 separates several
// values with the encoding's terminator), in UTF-8.
std::string TextFrame(Bytes data, const TagReadOptions& options) {
  if (data.empty()) return {};
  const uint8_t encoding = Byte(data, 0);
  data.remove_prefix(1);
  const bool wide = encoding == 1 || encoding == 2;
  while (!data.empty()) {
    size_t end = data.size(), next = data.size();
    if (wide) {
      for (size_t i = 0; i + 1 < data.size(); i += 2) {
        if (data[i] == '\0' && data[i + 1] == '\0') {
          end = i;
          next = i + 2;
          break;
        }
      }
    } else if (const size_t z = data.find('\0'); z != Bytes::npos) {
      end = z;
      next = z + 1;
    }
    const Bytes value = data.substr(0, end);
    std::string text = encoding == 0   ? FromLatin1(value, options)
                       : wide          ? FromUtf16(value, encoding == 2)
                       : encoding == 3 ? FromUtf8(value)
                                       : std::string();
    text = TrimBoth(std::move(text));
    if (!text.empty()) return text;
    data.remove_prefix(next);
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

enum class Field { None, Title, Artist, Album, Track, Year, Genre };

Field FieldOf(Bytes id) {
  static constexpr struct {
    const char* id;
    Field field;
  } kIds[] = {{"TIT2", Field::Title}, {"TT2", Field::Title}, {"TPE1", Field::Artist}, {"TP1", Field::Artist},
              {"TALB", Field::Album}, {"TAL", Field::Album}, {"TRCK", Field::Track},  {"TRK", Field::Track},
              {"TDRC", Field::Year},  {"TYER", Field::Year}, {"TYE", Field::Year},    {"TCON", Field::Genre},
              {"TCO", Field::Genre}};
  for (const auto& k : kIds)
    if (id == k.id) return k.field;
  return Field::None;
}

void Store(Tags& tags, Field field, const std::string& text) {
  std::string* slot = nullptr;
  std::string value;
  switch (field) {
    case Field::Title:
      slot = &tags.title;
      value = text;
      break;
    case Field::Artist:
      slot = &tags.artist;
      value = text;
      break;
    case Field::Album:
      slot = &tags.album;
      value = text;
      break;
    case Field::Track:
      slot = &tags.track;
      value = TrackText(text);
      break;
    case Field::Year:
      slot = &tags.year;
      value = YearText(text);
      break;
    case Field::Genre:
      slot = &tags.genre;
      value = GenreText(text);
      break;
    case Field::None:
      return;
  }
  if (slot->empty()) *slot = value;  // the first frame of a kind counts
}

bool IsFrameIdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

Tags ReadId3v2(Bytes head, const TagReadOptions& options) {
  Tags tags;
  const size_t tagSize = Id3v2TagSize(head);
  if (tagSize == 0) return tags;
  const int major = Byte(head, 3);
  const uint8_t flags = Byte(head, 5);
  if (major < 2 || major > 4) return tags;
  if (major == 2 && (flags & 0x40)) return tags;  // 2.2's compression was never defined
  const size_t bodyEnd = std::min(head.size(), 10 + static_cast<size_t>(Syncsafe(head, 6).value_or(0)));
  std::string body(head.substr(10, bodyEnd - 10));
  if ((flags & 0x80) && major < 4) body = Resync(body);  // 2.4 marks it frame by frame
  const Bytes b = body;

  size_t pos = 0;
  if ((flags & 0x40) && major >= 3) {
    if (b.size() < 4) return tags;
    size_t extended;
    if (major == 3) {
      extended = size_t{BigEndian(b, 0, 4)} + 4;  // 2.3's size leaves out its own 4 bytes
    } else {
      const auto size = Syncsafe(b, 0);
      if (!size) return tags;
      extended = *size;
    }
    if (extended > b.size()) return tags;
    pos = extended;
  }

  const size_t header = major == 2 ? 6 : 10, idLength = major == 2 ? 3 : 4;
  while (pos + header <= b.size()) {
    const Bytes id = b.substr(pos, idLength);
    if (!std::all_of(id.begin(), id.end(), IsFrameIdChar)) break;  // padding or garbage
    size_t size;
    if (major == 2) {
      size = BigEndian(b, pos + 3, 3);
    } else if (major == 3) {
      size = BigEndian(b, pos + 4, 4);
    } else {
      // Some writers put plain sizes into 2.4 tags; a byte with its top bit
      // set can only be one of those.
      size = Syncsafe(b, pos + 4).value_or(BigEndian(b, pos + 4, 4));
    }
    if (size > b.size() - pos - header) break;  // a frame beyond the tag
    Bytes data = b.substr(pos + header, size);
    const uint8_t format = major == 2 ? 0 : Byte(b, pos + 9);
    pos += header + size;
    const Field field = FieldOf(id);
    if (field == Field::None) continue;

    std::string resynced;
    if (major == 3) {
      if (format & 0xC0) continue;  // compressed or encrypted
      if (format & 0x20) {          // a group byte
        if (data.empty()) continue;
        data.remove_prefix(1);
      }
    } else if (major == 4) {
      if (format & 0x0C) continue;  // compressed or encrypted
      if (format & 0x40) {
        if (data.empty()) continue;
        data.remove_prefix(1);
      }
      if (format & 0x01) {  // the data length indicator
        if (data.size() < 4) continue;
        data.remove_prefix(4);
      }
      if ((format & 0x02) || (flags & 0x80)) {
        resynced = Resync(data);
        data = resynced;
      }
    }
    Store(tags, field, TextFrame(data, options));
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

Tags ReadTags(std::string_view head, std::string_view last128, const TagReadOptions& options) {
  Tags tags = ReadId3v2(head, options);
  const Tags v1 = ReadId3v1(last128, options);
  for (auto member : {&Tags::title, &Tags::artist, &Tags::album, &Tags::track, &Tags::year, &Tags::genre})
    if ((tags.*member).empty()) tags.*member = v1.*member;
  return tags;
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
