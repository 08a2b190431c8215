#include "app/source_preparation.h"

#include <utility>

#include "media/byte_reader.h"
#include "media/sniff.h"
#include "media/wav.h"

namespace app {

namespace {

// The source through the file system port, a piece at a time; nothing more
// once the work is cancelled, so that a tag being read ends at its next piece.
class FileReader : public media::ByteReader {
 public:
  FileReader(port::FileSystem& fs, const std::string& path, const std::atomic<bool>& cancelled)
      : fs_(fs), path_(path), cancelled_(cancelled) {}
  std::string Read(uint64_t offset, size_t size) override {
    if (cancelled_ || size == 0) return {};
    return fs_.ReadBytes(path_, static_cast<int64_t>(offset), size).value_or("");
  }

 private:
  port::FileSystem& fs_;
  const std::string& path_;
  const std::atomic<bool>& cancelled_;
};

}  // namespace

SourcePreparation::SourcePreparation(const Needs& needs, std::string source, std::function<void()> done)
    : needs_(needs), source_(std::move(source)), done_(std::move(done)) {
  thread_ = std::thread([this] { Work(); });
}

SourcePreparation::~SourcePreparation() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

void SourcePreparation::Cancel() {
  cancelled_ = true;
  std::lock_guard<std::mutex> lock(decoderLock_);
  if (opening_) opening_->Cancel();
}

SourcePreparation::Result SourcePreparation::Take() {
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(error_);
  return std::move(result_);
}

void SourcePreparation::Work() {
  try {
    FileReader file(needs_.fs, source_, cancelled_);
    // A source that cannot be read goes to the encoder as it is, which says
    // why it cannot read it.
    if (media::LooksLikeMp3(file)) {
      result_.mp3 = true;
      std::unique_ptr<media::Decoder> decoder = needs_.newDecoder();
      {
        std::lock_guard<std::mutex> lock(decoderLock_);
        opening_ = decoder.get();
      }
      if (cancelled_) decoder->Cancel();
      const bool opened = decoder->Open(source_);
      {
        std::lock_guard<std::mutex> lock(decoderLock_);
        opening_ = nullptr;
      }
      if (!opened) {
        result_.failure = decoder->Reason();
      } else {
        const media::PcmFormat& f = decoder->Format();
        const std::optional<std::string> header = media::WavHeader(f.channels, f.rate, 16, f.frames);
        if (!header) {
          result_.failure = media::kTooLongForWav;
        } else {
          result_.wavHeader = *header;
          const std::string last128 = cancelled_ ? "" : needs_.fs.ReadBytes(source_, -128, 128).value_or("");
          if (needs_.utf8TagOption) result_.tagOptions.push_back("--utf8");
          const media::Tags tags = media::ReadTags(file, last128, needs_.tagOptions);
          for (std::string& t : media::TagOptions(tags)) result_.tagOptions.push_back(std::move(t));
          result_.comments = media::ExtraComments(tags);
          result_.decoder = std::move(decoder);
        }
      }
    } else {
      // FLAC's own comments the encoder copies; its picture it leaves.
      media::Tags tags;
      tags.picture = media::ReadFlacPicture(file);
      result_.comments = media::ExtraComments(tags);
    }
  } catch (...) {
    error_ = std::current_exception();
  }
  ready_ = true;
  try {
    done_();
  } catch (...) {
    // The run also looks at Ready after every wait.
  }
}

}  // namespace app
