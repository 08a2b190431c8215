#include "platform/win32/mp3_decoder.h"

// clang-format off
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "media/sniff.h"
#include "platform/win32/text.h"

namespace win32 {

namespace {

std::atomic<Mp3Backend> g_backend{Mp3Backend::Automatic};

std::string HResultText(HRESULT hr) {
  char buf[16];
  wsprintfA(buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// One pass over a file's PCM: the decoders below are read twice, once to count.
class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // Opens the file; channels and rate into format. A reason on failure.
  virtual bool Open(const std::string& path, media::PcmFormat& format, std::string& reason) = 0;
  // Up to bytes of 16-bit PCM; 0 at the end or (with a reason) on failure.
  virtual size_t Read(char* buffer, size_t bytes, std::string& reason) = 0;
};

// --- Media Foundation, loaded at run time ---------------------------------

struct MediaFoundation {
  using StartupFn = HRESULT(WINAPI*)(ULONG, DWORD);
  using CreateMediaTypeFn = HRESULT(WINAPI*)(IMFMediaType**);
  using CreateReaderFn = HRESULT(WINAPI*)(LPCWSTR, IMFAttributes*, IMFSourceReader**);
  StartupFn startup = nullptr;
  CreateMediaTypeFn createMediaType = nullptr;
  CreateReaderFn createReader = nullptr;
  bool started = false;

  // Loaded once for the program's life; the DLLs stay loaded.
  static MediaFoundation& Get() {
    static MediaFoundation mf = Load();
    return mf;
  }

 private:
  static MediaFoundation Load() {
    MediaFoundation mf;
    HMODULE plat = LoadLibraryW(L"mfplat.dll");
    HMODULE readwrite = plat ? LoadLibraryW(L"mfreadwrite.dll") : nullptr;
    if (!readwrite) return mf;
    mf.startup = reinterpret_cast<StartupFn>(reinterpret_cast<void*>(GetProcAddress(plat, "MFStartup")));
    mf.createMediaType =
        reinterpret_cast<CreateMediaTypeFn>(reinterpret_cast<void*>(GetProcAddress(plat, "MFCreateMediaType")));
    mf.createReader = reinterpret_cast<CreateReaderFn>(
        reinterpret_cast<void*>(GetProcAddress(readwrite, "MFCreateSourceReaderFromURL")));
    // Started once and never shut down: the reader may be used from any thread.
    mf.started =
        mf.startup && mf.createMediaType && mf.createReader && SUCCEEDED(mf.startup(MF_VERSION, MFSTARTUP_LITE));
    return mf;
  }
};

template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// COM for the length of a call on the thread that makes it: the multithreaded
// apartment, left as it was found when the call returns. A thread that is in
// an apartment already (the window's thread is single-threaded) stays in it.
// The source is opened on a thread of the run's own; joining COM there and
// leaving it where the source is destroyed (the window's thread) would take
// the window's thread out of its apartment.
class ComForThisCall {
 public:
  ComForThisCall() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComForThisCall() {
    if (joined_) CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;

 private:
  const bool joined_;
};

// Keeps the multithreaded apartment in being while a source lives, so that
// the thread that reads it (the encoder's writer, which joins no apartment)
// finds it there after the opening thread has left. Windows 8 and later;
// before them Media Foundation's own threads keep it.
class MtaInUse {
 public:
  MtaInUse() {
    if (const Functions& f = Get(); f.increment) f.increment(&cookie_);
  }
  ~MtaInUse() {
    if (cookie_) Get().decrement(cookie_);
  }
  MtaInUse(const MtaInUse&) = delete;
  MtaInUse& operator=(const MtaInUse&) = delete;

 private:
  using Cookie = HANDLE;  // CO_MTA_USAGE_COOKIE
  struct Functions {
    HRESULT(WINAPI* increment)(Cookie*) = nullptr;
    HRESULT(WINAPI* decrement)(Cookie) = nullptr;
  };
  static const Functions& Get() {
    static const Functions f = [] {
      Functions found;
      if (HMODULE ole = GetModuleHandleW(L"ole32.dll")) {
        found.increment = reinterpret_cast<decltype(found.increment)>(
            reinterpret_cast<void*>(GetProcAddress(ole, "CoIncrementMTAUsage")));
        found.decrement = reinterpret_cast<decltype(found.decrement)>(
            reinterpret_cast<void*>(GetProcAddress(ole, "CoDecrementMTAUsage")));
      }
      if (!found.increment || !found.decrement) found = {};
      return found;
    }();
    return f;
  }
  Cookie cookie_ = nullptr;
};

class MediaFoundationSource : public PcmSource {
 public:
  ~MediaFoundationSource() override { Release(reader_); }

  bool Open(const std::string& path, media::PcmFormat& format, std::string& reason) override {
    const MediaFoundation& mf = MediaFoundation::Get();
    if (!mf.started) return Fail(reason, "Media Foundation を使えません");
    const ComForThisCall com;
    HRESULT hr = mf.createReader(Wide(path).c_str(), nullptr, &reader_);
    if (FAILED(hr)) return Fail(reason, HResultText(hr));
    reader_->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, FALSE);
    reader_->SetStreamSelection(MF_SOURCE_READER_FIRST_AUDIO_STREAM, TRUE);
    IMFMediaType* wanted = nullptr;
    hr = mf.createMediaType(&wanted);
    if (SUCCEEDED(hr)) {
      wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
      wanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
      wanted->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
      hr = reader_->SetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, nullptr, wanted);
    }
    Release(wanted);
    if (FAILED(hr)) return Fail(reason, HResultText(hr));
    IMFMediaType* current = nullptr;
    hr = reader_->GetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, &current);
    if (FAILED(hr)) return Fail(reason, HResultText(hr));
    UINT32 channels = 0, rate = 0, bits = 0;
    current->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
    current->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
    current->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits);
    Release(current);
    if (channels == 0 || rate == 0 || bits != 16) return Fail(reason, "PCM にできません");
    format.channels = static_cast<int>(channels);
    format.rate = rate;
    return true;
  }

  size_t Read(char* buffer, size_t bytes, std::string& reason) override {
    while (pending_.size() - used_ == 0) {
      if (ended_) return 0;
      pending_.clear();
      used_ = 0;
      DWORD flags = 0;
      IMFSample* sample = nullptr;
      const HRESULT hr = reader_->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, &flags, nullptr, &sample);
      if (FAILED(hr) || (flags & MF_SOURCE_READERF_ERROR)) {
        Release(sample);
        Fail(reason, HResultText(hr));
        return 0;
      }
      if (flags & MF_SOURCE_READERF_ENDOFSTREAM) ended_ = true;
      if (!sample) continue;
      IMFMediaBuffer* contiguous = nullptr;
      if (SUCCEEDED(sample->ConvertToContiguousBuffer(&contiguous))) {
        BYTE* data = nullptr;
        DWORD length = 0;
        if (SUCCEEDED(contiguous->Lock(&data, nullptr, &length))) {
          pending_.assign(reinterpret_cast<char*>(data), reinterpret_cast<char*>(data) + length);
          contiguous->Unlock();
        }
      }
      Release(contiguous);
      Release(sample);
    }
    const size_t n = std::min(bytes, pending_.size() - used_);
    std::memcpy(buffer, pending_.data() + used_, n);
    used_ += n;
    return n;
  }

 private:
  static bool Fail(std::string& reason, const std::string& detail) {
    reason = std::string(media::kCannotDecodeMp3) + " (Media Foundation): " + detail;
    return false;
  }

  MtaInUse mta_;  // released after the reader
  IMFSourceReader* reader_ = nullptr;
  bool ended_ = false;
  std::vector<char> pending_;
  size_t used_ = 0;
};

// --- ACM ------------------------------------------------------------------

class AcmSource : public PcmSource {
 public:
  ~AcmSource() override { Close(); }

  bool Open(const std::string& path, media::PcmFormat& format, std::string& reason) override {
    file_ = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return Fail(reason, "ファイルを開けません");
    LARGE_INTEGER size{};
    GetFileSizeEx(file_, &size);
    left_ = static_cast<uint64_t>(size.QuadPart);
    // The frames lie between an ID3v2 tag at the start, passed over by its
    // size unread, and an ID3v1 tag at the end.
    if (HasId3v1()) left_ -= 128;
    std::string head(static_cast<size_t>(std::min<uint64_t>(left_, 10)), '\0');
    if (!ReadExactly(head.data(), head.size())) return Fail(reason, "読み込めません");
    if (const size_t tag = media::Id3v2TagSize(head)) {
      if (tag - head.size() > left_) return Fail(reason, "MPEG Layer III のフレームがありません");
      LARGE_INTEGER skip{};
      skip.QuadPart = static_cast<LONGLONG>(tag - head.size());
      if (!SetFilePointerEx(file_, skip, nullptr, FILE_CURRENT)) return Fail(reason, "読み込めません");
      left_ -= tag - head.size();
      head.clear();
    }
    // Room for two of the longest frames and the zero padding some taggers
    // leave after a tag.
    const size_t more = static_cast<size_t>(std::min<uint64_t>(left_, 4096 - head.size()));
    head.resize(head.size() + more);
    if (!ReadExactly(head.data() + head.size() - more, more)) return Fail(reason, "読み込めません");
    size_t start = 0;
    while (start < head.size() && head[start] == '\0') ++start;  // padding after the tag
    std::optional<media::FrameHeader> first;
    while (start + 4 <= head.size() && !(first = media::ParseFrameHeader(std::string_view(head).substr(start))))
      ++start;
    if (!first || first->layer != 3) return Fail(reason, "MPEG Layer III のフレームがありません");
    // An encoder's Xing/Info frame holds no audio (ACM would give it as a
    // frame of silence). Its LAME delay and padding are dropped as libmpg123
    // drops them, so that both platforms give a file the same length: the
    // decoder's own delay of 529 samples and the encoder's delay at the start,
    // the padding less those 529 at the end.
    const size_t blockAlign = static_cast<size_t>(first->channels) * 2;
    if (const auto xing = media::ReadXingTag(std::string_view(head).substr(start))) {
      start += first->length;
      first = media::ParseFrameHeader(std::string_view(head).substr(std::min(start, head.size())));
      if (!first || first->layer != 3) return Fail(reason, "MPEG Layer III のフレームがありません");
      if (xing->lame) {
        skip_ = (xing->delay + media::kDecoderDelay) * blockAlign;
        holdBack_ = (std::max(xing->padding, media::kDecoderDelay) - media::kDecoderDelay) * blockAlign;
      }
    }
    // What was read past the first frame is fed to the converter first.
    input_.assign(head.begin() + static_cast<std::ptrdiff_t>(start), head.end());

    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = static_cast<WORD>(first->channels);
    mp3.wfx.nSamplesPerSec = first->sampleRate;
    mp3.wfx.nAvgBytesPerSec = first->bitRate / 8;
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    mp3.nBlockSize = static_cast<WORD>(first->length);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = 1393;
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = mp3.wfx.nChannels;
    pcm.nSamplesPerSec = first->sampleRate;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = static_cast<WORD>(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    const MMRESULT r = acmStreamOpen(&stream_, nullptr, reinterpret_cast<WAVEFORMATEX*>(&mp3), &pcm, nullptr, 0, 0,
                                     ACM_STREAMOPENF_NONREALTIME);
    if (r != MMSYSERR_NOERROR) {
      stream_ = nullptr;
      return Fail(reason, "acmStreamOpen " + std::to_string(r));
    }
    // The most PCM a chunk of input can give is bounded by the shortest
    // frame this kind of stream can have (8 kbit/s), not the first frame's:
    // a buffer sized from a VBR file's first frame loses the rest of a chunk.
    const size_t shortest = std::max<size_t>(1, (first->version == 1 ? 144 : 72) * 8000 / first->sampleRate);
    output_.resize((kChunk / shortest + 4) * first->samplesPerFrame * pcm.nBlockAlign);
    format.channels = pcm.nChannels;
    format.rate = pcm.nSamplesPerSec;
    return true;
  }

  size_t Read(char* buffer, size_t bytes, std::string& reason) override {
    // The last holdBack_ bytes of the stream are padding: nothing is given
    // out that may still turn out to be among them.
    while (pcm_.size() - used_ <= holdBack_) {
      if (done_) return 0;
      if (!Convert(reason)) return 0;
    }
    const size_t n = std::min(bytes, pcm_.size() - used_ - holdBack_);
    std::memcpy(buffer, pcm_.data() + used_, n);
    used_ += n;
    if (used_ > (1u << 20)) {
      pcm_.erase(0, used_);
      used_ = 0;
    }
    return n;
  }

  static constexpr size_t kChunk = 64 * 1024;

  bool ReadExactly(char* to, size_t n) {
    DWORD got = 0;
    while (n > 0) {
      if (!ReadFile(file_, to, static_cast<DWORD>(std::min<size_t>(n, 1 << 20)), &got, nullptr) || got == 0)
        return false;
      to += got;
      n -= got;
      left_ -= got;
    }
    return true;
  }

  bool HasId3v1() {
    if (left_ < 128) return false;
    LARGE_INTEGER here{}, zero{}, back{};
    SetFilePointerEx(file_, zero, &here, FILE_CURRENT);
    back.QuadPart = -128;
    SetFilePointerEx(file_, back, nullptr, FILE_END);
    char tag[3] = {};
    DWORD got = 0;
    const bool v1 = ReadFile(file_, tag, 3, &got, nullptr) && got == 3 && std::memcmp(tag, "TAG", 3) == 0;
    SetFilePointerEx(file_, here, nullptr, FILE_BEGIN);
    return v1;
  }

  // One conversion: more input when there is room, the end flag after the
  // last byte, and further calls with no new input until the converter gives
  // nothing more (it keeps samples back between calls).
  bool Convert(std::string& reason) {
    const size_t room = kChunk > input_.size() ? kChunk - input_.size() : 0;
    const size_t more = static_cast<size_t>(std::min<uint64_t>(room, left_));
    if (more > 0) {
      const size_t old = input_.size();
      input_.resize(old + more);
      if (!ReadExactly(input_.data() + old, more)) {
        input_.resize(old);
        left_ = 0;
      }
    }
    const bool last = left_ == 0;
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = reinterpret_cast<BYTE*>(input_.data());
    h.cbSrcLength = static_cast<DWORD>(input_.size());
    h.pbDst = reinterpret_cast<BYTE*>(output_.data());
    h.cbDstLength = static_cast<DWORD>(output_.size());
    if (acmStreamPrepareHeader(stream_, &h, 0) != MMSYSERR_NOERROR) return Fail(reason, "acmStreamPrepareHeader");
    DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN;
    if (!started_) flags |= ACM_STREAMCONVERTF_START;
    if (last) flags = (started_ ? 0 : ACM_STREAMCONVERTF_START) | ACM_STREAMCONVERTF_END;
    started_ = true;
    const MMRESULT r = acmStreamConvert(stream_, &h, flags);
    acmStreamUnprepareHeader(stream_, &h, 0);
    if (r != MMSYSERR_NOERROR) return Fail(reason, "acmStreamConvert " + std::to_string(r));
    input_.erase(input_.begin(), input_.begin() + std::min<size_t>(h.cbSrcLengthUsed, input_.size()));
    const size_t dropped = std::min<size_t>(skip_, h.cbDstLengthUsed);
    skip_ -= dropped;
    pcm_.append(output_.data() + dropped, h.cbDstLengthUsed - dropped);
    // At the end: done once a call with no input left gives nothing.
    if (last && h.cbDstLengthUsed == 0 && (input_.empty() || h.cbSrcLengthUsed == 0)) done_ = true;
    return true;
  }

  static bool Fail(std::string& reason, const std::string& detail) {
    reason = std::string(media::kCannotDecodeMp3) + " (ACM): " + detail;
    return false;
  }

  void Close() {
    if (stream_) acmStreamClose(stream_, 0);
    stream_ = nullptr;
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  HANDLE file_ = INVALID_HANDLE_VALUE;
  HACMSTREAM stream_ = nullptr;
  uint64_t left_ = 0;  // bytes of the file still to read, an ID3v1 tag left out
  std::vector<char> input_, output_;
  std::string pcm_;  // converted, not yet given out from used_ on
  size_t used_ = 0;
  size_t skip_ = 0, holdBack_ = 0;  // bytes dropped at the start and the end
  bool started_ = false, done_ = false;
};

// --- counting, then streaming -----------------------------------------------

class TwoPassDecoder : public media::Decoder {
 public:
  explicit TwoPassDecoder(Mp3Backend backend) : backend_(backend) {}

 protected:
  bool OpenFile(const std::string& path, media::PcmFormat& format) override {
    std::string reason;
    uint64_t bytes = 0;
    {
      auto counter = Make();
      if (!counter->Open(path, format, reason)) return Failure(reason);
      std::vector<char> buffer(1 << 16);
      while (const size_t n = counter->Read(buffer.data(), buffer.size(), reason)) {
        bytes += n;
        if (Cancelled()) return Failure(media::kMp3Cancelled);
      }
      if (!reason.empty()) return Failure(reason);
    }
    if (Cancelled()) return Failure(media::kMp3Cancelled);
    media::PcmFormat again;
    source_ = Make();
    if (!source_->Open(path, again, reason)) return Failure(reason);
    if (again.channels != format.channels || again.rate != format.rate) return Failure(media::kCannotDecodeMp3);
    format.frames = bytes / format.FrameBytes();
    return true;
  }

  size_t Decode(char* buffer, size_t bytes) override {
    std::string reason;
    const size_t n = source_->Read(buffer, bytes, reason);
    if (!reason.empty()) Fail(reason);
    return n;
  }

 private:
  std::unique_ptr<PcmSource> Make() const {
    if (backend_ == Mp3Backend::Acm) return std::make_unique<AcmSource>();
    return std::make_unique<MediaFoundationSource>();
  }

  bool Failure(const std::string& reason) {
    Fail(reason);
    source_.reset();
    return false;
  }

  Mp3Backend backend_;
  std::unique_ptr<PcmSource> source_;
};

}  // namespace

void SetMp3Backend(Mp3Backend backend) { g_backend = backend; }

bool MediaFoundationAvailable() { return MediaFoundation::Get().started; }

std::unique_ptr<media::Decoder> NewMp3Decoder() {
  Mp3Backend backend = g_backend;
  if (backend == Mp3Backend::Automatic)
    backend = MediaFoundationAvailable() ? Mp3Backend::MediaFoundation : Mp3Backend::Acm;
  return std::make_unique<TwoPassDecoder>(backend);
}

}  // namespace win32
