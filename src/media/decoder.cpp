/*
 * The platform-independent part of Decoder. Open resets the state and calls the platform's
 * OpenFile. Read caps the platform's Decode at the frame count learned there. Fail keeps only the
 * first reason, and having a reason is the failed state.
 */
#include "media/decoder.h"

#include <algorithm>

namespace media {

const char* const kCannotOpenMp3 = "MP3 ファイルとして開けません";
const char* const kCannotDecodeMp3 = "MP3 をデコードできません";
const char* const kMp3EndedEarly = "MP3 のデコードが途中で終わりました";
const char* const kMp3Cancelled = "MP3 を開くのを取りやめました";

bool Decoder::Open(const std::string& path) {
  format_ = {};
  delivered_ = 0;
  reason_.clear();
  open_ = OpenFile(path, format_);
  if (Cancelled()) {
    // Whatever the platform said of a pass it was made to give up.
    reason_ = kMp3Cancelled;
    open_ = false;
  }
  if (open_ && (format_.channels <= 0 || format_.rate == 0)) {
    Fail(kCannotOpenMp3);
    open_ = false;
  }
  if (!open_ && reason_.empty()) reason_ = kCannotOpenMp3;
  return open_;
}

size_t Decoder::Read(char* buffer, size_t bytes) {
  if (!open_ || Failed()) return 0;
  const uint64_t total = format_.frames * format_.FrameBytes();
  // delivered_ only grows by amounts capped at what remains, so this never underflows.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes, total - delivered_));
  if (want == 0) return 0;
  const size_t got = std::min(Decode(buffer, want), want);
  if (got == 0 && !Failed()) Fail(kMp3EndedEarly);
  if (Failed()) return 0;
  delivered_ += got;
  return got;
}

void Decoder::Fail(std::string reason) {
  // The first reason wins; an empty one stands for the generic decode failure.
  if (reason_.empty()) reason_ = reason.empty() ? kCannotDecodeMp3 : std::move(reason);
}

}  // namespace media
