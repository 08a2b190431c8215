#include "app/encode_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "base/text.h"
#include "encode/command_line.h"
#include "media/encoder_output.h"
#include "media/sniff.h"
#include "media/tags.h"
#include "media/wav.h"

namespace app {

const char* const kReasonOwnOutput = "出力先が元のファイルと同じです";
const char* const kReasonSameOutput = "同じ出力先のファイルが先にあります";
const char* const kReasonNoOutput = "出力ファイルができませんでした";
const char* const kReasonQuoteInPath = "ファイル名に \" が含まれています";
const char* const kReasonCommandTooLong = "コマンドラインが長すぎます";

std::string ExitCodeReason(int code) { return "終了コード " + text::Decimal(code); }

namespace {

// How long a run waits, after a stop turned forcible, for an encoder that
// still has not ended before it gives up on it.
constexpr int kGiveUpAfterKillMs = 5000;
// Longest wait between two looks at the progress while an encoder runs.
constexpr int kProgressPollMs = 250;

const char* RefusalReason(encode::Refusal r) {
  switch (r) {
    case encode::Refusal::SourceIsOutput:
      return kReasonOwnOutput;
    case encode::Refusal::QuoteInPath:
      return kReasonQuoteInPath;
    case encode::Refusal::CommandTooLong:
      return kReasonCommandTooLong;
    case encode::Refusal::None:
      break;
  }
  return "";
}

// The encoder's standard error as it comes, on the process's reader thread.
class ErrorSink : public port::OutputSink {
 public:
  void Write(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(m_);
    out_.Feed(bytes);
  }
  std::optional<double> Percent() {
    std::lock_guard<std::mutex> lock(m_);
    return out_.Percent();
  }
  std::string Reason() {
    std::lock_guard<std::mutex> lock(m_);
    return out_.Reason();
  }

 private:
  std::mutex m_;
  media::EncoderOutput out_;
};

// A WAV header and then the decoder's PCM, read on the process's writer thread.
class WavStream : public port::InputStream {
 public:
  WavStream(std::string header, media::Decoder& decoder)
      : header_(std::move(header)),
        decoder_(decoder),
        total_(header_.size() + decoder.Format().frames * decoder.Format().FrameBytes()) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = 0;
    if (headerAt_ < header_.size()) {
      n = std::min(size, header_.size() - headerAt_);
      std::copy_n(header_.data() + headerAt_, n, buffer);
      headerAt_ += n;
    } else {
      n = decoder_.Read(buffer, size);
    }
    written_ += n;
    return n;
  }
  // The share of the stream handed on so far, 0 to 1.
  double Share() const { return total_ ? static_cast<double>(written_.load()) / static_cast<double>(total_) : 0; }

 private:
  std::string header_;
  size_t headerAt_ = 0;
  media::Decoder& decoder_;
  const uint64_t total_;
  std::atomic<uint64_t> written_{0};
};

}  // namespace

// One entry on its way through the encoder: its command, and for an MP3
// source the decoder and the stream that feeds the encoder.
class EncodeRun::Entry {
 public:
  ErrorSink errors;
  std::unique_ptr<media::Decoder> decoder;
  std::unique_ptr<WavStream> stream;
  bool hideConsole = true;

  // How far the encoder has come, 0 to ProgressBar::kMax: its own figure, or
  // the share of the WAV stream written when it prints none.
  std::optional<int> Position() {
    std::optional<double> share;
    if (const auto percent = errors.Percent()) share = *percent / 100;
    if (!share && stream) share = stream->Share();
    if (!share) return std::nullopt;
    return static_cast<int>(std::clamp(*share, 0.0, 1.0) * ui::ProgressBar::kMax);
  }
};

EncodeRun::EncodeRun(Services& services, const View& view) : s_(services), v_(view) {}

void EncodeRun::Stop() {
  if (s_.encoder.RequestStop()) stopAsked_ = true;
}

bool EncodeRun::IsOwnOutput(const std::string& source, const std::string& output) {
  if (text::SamePath(source, output, s_.traits.path)) return true;
  if (s_.fs.ComparablePath(source) == s_.fs.ComparablePath(output)) return true;
  // Links (symbolic or hard), short names and the like name one file by several paths.
  return s_.fs.Stat(source).SameFile(s_.fs.Stat(output));
}

void EncodeRun::ClaimFile(const port::FileStamp& f) {
  if (f.exists) claimedFiles_.insert({f.device, f.inode});
}

bool EncodeRun::Claim(const std::string& outputKey, const port::FileStamp& before) {
  if (claimedPaths_.count(outputKey) || (before.exists && claimedFiles_.count({before.device, before.inode})))
    return false;
  claimedPaths_.insert(outputKey);
  ClaimFile(before);
  return true;
}

void EncodeRun::ShowProgress(int position) {
  if (v_.progress && v_.progress->Position() != position) v_.progress->SetPosition(position);
}

int EncodeRun::WaitForEncoder(Entry* entry) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point forcedAt{};
  // The bar moves with the encoder only when its output is read.
  Entry* tracked = entry && entry->hideConsole ? entry : nullptr;
  while (true) {
    s_.app.ProcessMessages();
    // After Stop, wake when the stop turns forcible, not a second later; once
    // it is forcible, look again now and then until the encoder is gone.
    const int grace = s_.encoder.StopGraceLeftMs();
    const int poll = tracked && v_.progress ? kProgressPollMs : 1000;
    const int wait = grace < 0 ? poll : grace == 0 ? 50 : std::min(grace, poll);
    s_.app.WaitForProcessOrInput(s_.encoder, wait);
    const int code = s_.encoder.ExitCode();
    if (code != port::kStillActive) return code;
    if (tracked)
      if (const auto p = tracked->Position()) ShowProgress(*p);
    if (v_.form.Tag() != 0 && !stopAsked_) return code;
    if (stopAsked_ && s_.encoder.StopGraceLeftMs() == 0) {
      // An encoder that outlives its forcible end (a hung device) is given up.
      if (forcedAt == Clock::time_point{})
        forcedAt = Clock::now();
      else if (Clock::now() - forcedAt > std::chrono::milliseconds(kGiveUpAfterKillMs))
        return code;
    }
  }
}

EncodeRun::End EncodeRun::Run(const std::string& optionText, bool hideConsole) {
  stopAsked_ = false;
  bool prepared = false;
  std::string folder;
  auto prepare = [&] {
    folder = encode::PrepareOutputFolder(v_.outputDir.Text(), s_.traits);
    s_.fs.ForceDirectories(folder);
    prepared = true;
  };
  if (!v_.outputDir.Text().empty()) prepare();
  const int total = v_.list.Count();
  v_.totalCount.SetText(text::Decimal(total));
  ShowProgress(0);

  for (int i = 0; i < v_.list.Count() && v_.form.Tag() == 0; ++i) {
    const std::string source = v_.list.Item(i);
    const bool toFolder = !v_.outputDir.Text().empty();
    // A folder filled in during the run applies to the files that follow.
    if (toFolder && !prepared) prepare();
    const std::string output = encode::BuildOutputPath(source, toFolder ? &folder : nullptr, s_.traits);
    const std::string encoder = v_.encoderPath.Text();
    port::EncoderCommand command = encode::BuildCommand(encoder, optionText, source, output);
    v_.fileName.SetText(text::FileNamePart(source, s_.traits.path));
    v_.nowCount.SetText(text::Decimal(i + 1));
    // Without the encoder's output the bar follows the file count.
    ShowProgress(hideConsole ? 0 : ui::ProgressBar::kMax * i / std::max(total, i + 1));
    auto fail = [&](const std::string& reason) { failed_.push_back({source, reason}); };

    const encode::Refusal refusal = encode::CheckEntry(encoder, source, output, command, s_.traits);
    if (refusal != encode::Refusal::None) {
      fail(RefusalReason(refusal));
      continue;
    }
    if (IsOwnOutput(source, output)) {
      fail(kReasonOwnOutput);
      continue;
    }

    Entry entry;
    entry.hideConsole = hideConsole;
    // An MP3 source (by its content) is decoded here, unless the encoder is
    // the old one that reads MP3 itself. A source that cannot be read goes to
    // the encoder as it is, which says why it cannot read it.
    std::optional<std::string> head;
    if (s_.newDecoder && !encode::IsOldEncoder(encoder, s_.traits))
      if (const auto first = s_.fs.ReadBytes(source, 0, 10))
        head = s_.fs.ReadBytes(source, 0, media::HeadBytesWanted(*first));
    if (head && media::LooksLikeMp3(*head)) {
      entry.decoder = s_.newDecoder();
      if (!entry.decoder->Open(source)) {
        fail(entry.decoder->Reason());
        continue;
      }
      const media::PcmFormat& f = entry.decoder->Format();
      const std::optional<std::string> header = media::WavHeader(f.channels, f.rate, 16, f.frames);
      if (!header) {
        fail(media::kTooLongForWav);
        continue;
      }
      const std::string last128 = s_.fs.ReadBytes(source, -128, 128).value_or("");
      std::vector<std::string> extra;
      if (s_.traits.utf8TagOption) extra.push_back("--utf8");
      for (std::string& t : media::TagOptions(media::ReadTags(*head, last128, s_.tagOptions)))
        extra.push_back(std::move(t));
      command = encode::BuildPipeCommand(encoder, optionText, extra, output);
      if (encode::CheckEntry(encoder, source, output, command, s_.traits) == encode::Refusal::CommandTooLong) {
        fail(kReasonCommandTooLong);
        continue;
      }
      entry.stream = std::make_unique<WavStream>(*header, *entry.decoder);
    }

    const std::string outputKey = s_.fs.ComparablePath(output);
    // What stood at the output path before this encoder: Stop deletes the
    // output only when the encoder created or changed it.
    const port::FileStamp before = s_.fs.Stat(output);
    if (!Claim(outputKey, before)) {
      fail(kReasonSameOutput);
      continue;
    }
    port::StartOptions start;
    start.hideConsole = hideConsole;
    start.input = entry.stream.get();
    start.errors = &entry.errors;
    if (!s_.encoder.Start(command, start)) return End::StartFailed;
    const int code = WaitForEncoder(&entry);
    // An encoder the run gives up on is ended here, so that nothing feeds
    // from or writes into this entry once it is gone.
    if (code == port::kStillActive) s_.encoder.Terminate();
    const port::FileStamp after = s_.fs.Stat(output);
    ClaimFile(after);
    const bool decodeFailed = entry.decoder && entry.decoder->Failed();
    if (stopAsked_ || decodeFailed) {
      // A stopped encoder, or one whose stream broke off, leaves a file that
      // only looks finished; an older file it never touched stays.
      if (after.exists && after != before) s_.fs.RemoveFile(output);
    }
    if (stopAsked_) {
      stopAsked_ = false;
    } else if (decodeFailed) {
      fail(entry.decoder->Reason());
    } else if (code != 0) {
      const std::string said = entry.errors.Reason();
      fail(said.empty() ? ExitCodeReason(code) : s_.app.ToUtf8(said));
    } else if (!after.exists) {
      // An encoder that ends without its output file has failed as well.
      fail(kReasonNoOutput);
    }
  }
  return v_.form.Tag() == 0 ? End::Finished : End::Stopped;
}

}  // namespace app
