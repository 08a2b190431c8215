/*
 * Copies the encoder's finished output into a second file with its comment header rewritten by
 * media::AddVorbisComments, on a thread the constructor starts. FileSource reads through the file
 * system port and FileSink buffers its writes; both fail once the shared cancelled flag is set.
 * Work stores the result, sets ready and then calls done. Result and the destructor join the
 * thread.
 */
#include "app/comment_rewrite.h"

#include <utility>

namespace app {

namespace {

// The encoder's output, read through the file system port.
class FileSource : public media::ByteSource {
 public:
  FileSource(port::FileSystem& fs, const std::string& path, const std::atomic<bool>& cancelled)
      : fs_(fs), path_(path), cancelled_(cancelled) {}
  std::optional<std::string> Read(uint64_t offset, size_t size) override {
    if (cancelled_) return std::nullopt;
    return fs_.ReadBytes(path_, static_cast<int64_t>(offset), size);
  }

 private:
  port::FileSystem& fs_;
  const std::string& path_;
  const std::atomic<bool>& cancelled_;
};

// The new file, written in pieces of a few hundred kilobytes.
class FileSink : public media::ByteSink {
 public:
  FileSink(port::FileSystem& fs, const std::string& path, const std::atomic<bool>& cancelled)
      : fs_(fs), path_(path), cancelled_(cancelled) {}
  bool Write(std::string_view bytes) override {
    pending_.append(bytes);
    // Bytes gather until 256 KiB and then go out in one append; a smaller tail waits for Work's
    // final Flush.
    return pending_.size() < kPiece || Flush();
  }
  bool Flush() {
    if (cancelled_) return false;
    // Pending bytes are cleared even when the append fails, and the false result turns Done into
    // Failed.
    const bool ok = pending_.empty() || fs_.AppendBytes(path_, pending_);
    pending_.clear();
    return ok;
  }

 private:
  static constexpr size_t kPiece = 256 * 1024;
  port::FileSystem& fs_;
  const std::string& path_;
  const std::atomic<bool>& cancelled_;
  std::string pending_;
};

}  // namespace

CommentRewrite::CommentRewrite(port::FileSystem& fs, std::string from, std::string to,
                               std::vector<std::string> comments, std::function<void()> done)
    : fs_(fs), from_(std::move(from)), to_(std::move(to)), comments_(std::move(comments)), done_(std::move(done)) {
  thread_ = std::thread([this] { Work(); });
}

CommentRewrite::~CommentRewrite() {
  // Cancelling first makes every later read and flush fail, so the join does not wait for a whole
  // copy.
  cancelled_ = true;
  if (thread_.joinable()) thread_.join();
}

media::Rewrite CommentRewrite::Result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void CommentRewrite::Work() {
  try {
    FileSource in(fs_, from_, cancelled_);
    FileSink out(fs_, to_, cancelled_);
    result_ = media::AddVorbisComments(in, out, comments_);
    if (result_ == media::Rewrite::Done && !out.Flush()) result_ = media::Rewrite::Failed;
  } catch (...) {
    // Memory that ran out: the encoder's own output stays.
    result_ = media::Rewrite::Failed;
  }
  // Ready is set before done runs, so the wake-up that done posts already finds Ready true.
  ready_ = true;
  try {
    done_();
  } catch (...) {
    // The run also looks at Ready after every wait.
  }
}

}  // namespace app
