#include "platform/posix/mp3_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace posix {

namespace {

class Mpg123Decoder : public media::Decoder {
 public:
  ~Mpg123Decoder() override { Close(); }

 protected:
  bool OpenFile(const std::string& path, media::PcmFormat& format) override {
    Close();
    // mpg123_init is needed once before the first handle by older versions.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) return Failure(media::kCannotOpenMp3, mpg123_plain_strerror(err));
    // The tags are read elsewhere: libmpg123 would hold a whole ID3v2 tag in
    // memory (hundreds of megabytes, if the tag claims them), so it passes over it.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    // 16-bit samples at the file's own rate and channel count.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    // The file is read through our own calls, so that Cancel ends the scan
    // below at its next read.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return Failure(media::kCannotOpenMp3, std::strerror(errno));
    if (mpg123_replace_reader_handle(handle_, &Mpg123Decoder::ReadFd, &Mpg123Decoder::SeekFd, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, this) != MPG123_OK)
      return Failure(media::kCannotOpenMp3, Error());
    // Without the scan a VBR file with no Xing header gets a length estimated
    // from its first frame: far too short, and the encoder would stop there.
    if (mpg123_scan(handle_) != MPG123_OK) return Failure(media::kCannotOpenMp3, Error());
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK)
      return Failure(media::kCannotOpenMp3, Error());
    const off_t length = mpg123_length(handle_);
    if (length < 0 || rate <= 0 || channels <= 0 || encoding != MPG123_ENC_SIGNED_16)
      return Failure(media::kCannotOpenMp3, Error());
    format.channels = channels;
    format.rate = static_cast<uint32_t>(rate);
    format.frames = static_cast<uint64_t>(length);
    format_ = format;
    return true;
  }

  size_t Decode(char* buffer, size_t bytes) override {
    for (;;) {
      size_t done = 0;
      const int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(buffer), bytes, &done);
      if (r == MPG123_NEW_FORMAT) {
        // The header promised one format for the whole stream.
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(handle_, &rate, &channels, &encoding);
        if (rate != static_cast<long>(format_.rate) || channels != format_.channels) {
          Fail(std::string(media::kCannotDecodeMp3) + ": サンプリング周波数かチャンネル数が途中で変わります");
          return 0;
        }
        if (done == 0) continue;
      } else if (r != MPG123_OK && r != MPG123_DONE) {
        Fail(std::string(media::kCannotDecodeMp3) + ": " + Error());
        return 0;
      }
      SwapToLittleEndian(buffer, done);
      if (done > 0 || r == MPG123_DONE) return done;
    }
  }

 private:
  bool Failure(const char* what, const std::string& detail) {
    Fail(detail.empty() ? std::string(what) : std::string(what) + ": " + detail);
    Close();
    return false;
  }

  std::string Error() const { return handle_ ? mpg123_strerror(handle_) : ""; }

  static mpg123_ssize_t ReadFd(void* self, void* buffer, size_t bytes) {
    auto* d = static_cast<Mpg123Decoder*>(self);
    if (d->Cancelled()) {
      errno = ECANCELED;
      return -1;
    }
    ssize_t n;
    do n = read(d->fd_, buffer, bytes);
    while (n < 0 && errno == EINTR);
    return n;
  }
  static off_t SeekFd(void* self, off_t offset, int whence) {
    return lseek(static_cast<Mpg123Decoder*>(self)->fd_, offset, whence);
  }

  static void SwapToLittleEndian(char* buffer, size_t bytes) {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    if (first == 1) return;  // already little-endian
    for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(buffer[i], buffer[i + 1]);
  }

  void Close() {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
      handle_ = nullptr;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  mpg123_handle* handle_ = nullptr;
  int fd_ = -1;
  media::PcmFormat format_;
};

}  // namespace

std::unique_ptr<media::Decoder> NewMp3Decoder() { return std::make_unique<Mpg123Decoder>(); }

}  // namespace posix
