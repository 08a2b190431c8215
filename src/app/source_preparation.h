// The run's first look at a source, on a thread of its own so that the window
// never waits on the file: whether it is MP3 by its content and, for an MP3,
// its decoder opened (which may take a pass over the whole file) and its tags;
// for a FLAC file, its picture.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/decoder.h"
#include "media/tags.h"
#include "port/file_system.h"

namespace app {

class SourcePreparation {
 public:
  // What the work needs; the file system is only read (ReadBytes), from the
  // work's thread.
  struct Needs {
    port::FileSystem& fs;
    std::function<std::unique_ptr<media::Decoder>()> newDecoder;
    media::TagReadOptions tagOptions;
    bool utf8TagOption = false;  // "--utf8" goes before the tag options
  };

  struct Result {
    bool mp3 = false;                         // false: the source goes to the encoder as it is
    std::string failure;                      // why the entry fails (UTF-8); empty when it does not
    std::unique_ptr<media::Decoder> decoder;  // an MP3's, opened
    std::string wavHeader;                    // the start of the stream the decoder feeds
    std::vector<std::string> tagOptions;      // the encoder's options that carry the tags
    std::vector<std::string> comments;        // what goes into the encoded file's comments afterwards
  };

  // Starts the work; done is called on the work's thread once it is Ready.
  SourcePreparation(const Needs& needs, std::string source, std::function<void()> done);
  // Cancels the work and waits for its thread.
  ~SourcePreparation();
  SourcePreparation(const SourcePreparation&) = delete;
  SourcePreparation& operator=(const SourcePreparation&) = delete;

  bool Ready() const { return ready_; }
  // The result, once Ready (waits for it otherwise). An exception the work
  // met is thrown here, on the caller's thread, as if the work had run there.
  Result Take();
  // Asks the work to end soon: the file is read no further and the decoder's
  // Open is cancelled. Any thread.
  void Cancel();

 private:
  void Work();

  Needs needs_;
  const std::string source_;
  const std::function<void()> done_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ready_{false};
  std::mutex decoderLock_;
  media::Decoder* opening_ = nullptr;  // the decoder while its Open runs
  Result result_;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace app
