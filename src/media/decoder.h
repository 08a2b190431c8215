// An MP3 decoder as the run uses it: open a file, learn its format and exact
// length, then read it as interleaved 16-bit little-endian PCM. Each platform
// has its own implementation (platform/posix, platform/win32).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

struct PcmFormat {
  int channels = 0;
  uint32_t rate = 0;
  uint64_t frames = 0;  // samples per channel, exact
  size_t FrameBytes() const { return static_cast<size_t>(channels) * 2; }
};

// Reasons a decoder gives on its own (the platform's words may follow).
extern const char* const kCannotOpenMp3;    // the file could not be opened as MP3
extern const char* const kCannotDecodeMp3;  // decoding stopped with an error
extern const char* const kMp3EndedEarly;    // fewer samples than counted at the start
extern const char* const kMp3Cancelled;     // Cancel ended the Open

class Decoder {
 public:
  virtual ~Decoder() = default;

  // Opens the file (a path in the program's 8-bit text) and learns its format
  // with the exact number of frames, which may take a pass over the whole
  // file. False, with a reason, on failure. May run on any one thread.
  bool Open(const std::string& path);
  // Asks an Open in progress on another thread to give up as soon as the
  // platform lets it; that Open then fails. Any thread.
  void Cancel() { cancelled_ = true; }
  const PcmFormat& Format() const { return format_; }

  // Up to bytes of PCM into buffer; 0 at the end or on a failure. All reads
  // together give exactly Format().frames frames: what the platform decodes
  // beyond them is dropped, and a stream that ends before them fails with
  // kMp3EndedEarly, so that a header written from Format() always holds.
  size_t Read(char* buffer, size_t bytes);

  bool Failed() const { return !reason_.empty(); }
  const std::string& Reason() const { return reason_; }
  uint64_t BytesRead() const { return delivered_; }

 protected:
  // Opens the file and fills in format; on failure calls Fail and returns false.
  virtual bool OpenFile(const std::string& path, PcmFormat& format) = 0;
  // Decodes up to bytes of PCM into buffer and returns how many it wrote;
  // 0 at the end of the stream, or after calling Fail.
  virtual size_t Decode(char* buffer, size_t bytes) = 0;
  void Fail(std::string reason);
  // Cancel was called: a long Open looks at this as it goes.
  bool Cancelled() const { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
  PcmFormat format_;
  uint64_t delivered_ = 0;
  bool open_ = false;
  std::string reason_;
};

}  // namespace media
