// A file read by place: the tag reader and the MP3 test ask for the pieces
// they need instead of holding the file, so that a tag claiming hundreds of
// megabytes costs no more than the frames that are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace media {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Up to size bytes from offset: fewer at the end of the file, none past it
  // or when the file cannot be read.
  virtual std::string Read(uint64_t offset, size_t size) = 0;
};

// Bytes held in memory, read as a file.
class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}
  std::string Read(uint64_t offset, size_t size) override {
    if (offset >= bytes_.size()) return {};
    return std::string(bytes_.substr(static_cast<size_t>(offset), size));
  }

 private:
  std::string_view bytes_;
};

}  // namespace media
