// A small ID3 reader (ID3v2.2 to 2.4 and ID3v1/1.1) for the tags that the
// encoder can carry over, and the encoder options that carry them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/byte_reader.h"

namespace media {

// Tag texts in UTF-8; an empty text is a tag the file does not have.
struct Tags {
  std::string title, artist, album;
  std::string track;  // the track number alone: "3/12" gives "3"
  std::string year;   // the year part of a date: "2004-05-01" gives "2004"
  std::string genre;  // a name: "(17)", "17" and ID3v1's 17 give "Rock"
  // What the encoder's options cannot carry; they become comments of the Ogg
  // file once it is written.
  std::string albumArtist;  // TPE2
  std::string disc;         // TPOS: the disc number alone, "1/2" gives "1"
  std::string composer;     // TCOM
  std::string comment;      // COMM: the first one without a description
  std::string picture;      // APIC: the front cover, else the first picture, as a FLAC picture block

  bool operator==(const Tags& o) const {
    return title == o.title && artist == o.artist && album == o.album && track == o.track && year == o.year &&
           genre == o.genre && albumArtist == o.albumArtist && disc == o.disc && composer == o.composer &&
           comment == o.comment && picture == o.picture;
  }
};

// Converts CP932 bytes to UTF-8, or gives nothing when they are not valid
// CP932. The platforms supply it; the core has no converter of its own.
using Cp932ToUtf8 = std::function<std::optional<std::string>(std::string_view)>;

struct TagReadOptions {
  // Text marked Latin-1 that is valid CP932 with at least one double-byte
  // character is read as CP932 (Japanese files are often written so).
  bool cp932InLatin1 = true;
  Cp932ToUtf8 cp932;  // without it, Latin-1 stays Latin-1
};

// The tags of a file: its ID3v2 tag (versions 2.2 to 2.4) read piece by piece
// through file, frames of no use passed over unread, and ID3v1 from its last
// 128 bytes. ID3v2 comes first; ID3v1 fills in what ID3v2 did not give. Any
// bytes are safe.
Tags ReadTags(ByteReader& file, std::string_view last128, const TagReadOptions& options = {});
// The same over the file's first bytes (as many as there are) in memory.
Tags ReadTags(std::string_view head, std::string_view last128, const TagReadOptions& options = {});

// The most bytes a text frame (and a picture) may hold to be read; a larger
// one is passed over as if it were not there.
constexpr size_t kTextFrameLimit = 64 * 1024;
constexpr size_t kPictureFrameLimit = 16 * 1024 * 1024;

// A FLAC file's picture (its front cover, else its first PICTURE block) as
// the block's body; empty when it has none or is no FLAC file.
std::string ReadFlacPicture(ByteReader& file);

// The ID3v1 genre name of a number (0 to 191), or nothing.
std::optional<std::string_view> GenreName(int number);

// The encoder's options for the tags present: "-t" title, "-a" artist,
// "-l" album, "-N" track, "-d" year, "-G" genre, each as two argv items.
std::vector<std::string> TagOptions(const Tags& tags);

// The Vorbis comments for the tags the options cannot carry, as they are
// added to the encoded file: "ALBUMARTIST=", "DISCNUMBER=", "COMPOSER=",
// "COMMENT=" and "METADATA_BLOCK_PICTURE=" with the picture block in base64.
std::vector<std::string> ExtraComments(const Tags& tags);

}  // namespace media
