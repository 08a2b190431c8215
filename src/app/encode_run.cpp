#include "app/encode_run.h"

#include "app/comment_rewrite.h"
#include "app/run_title.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "base/text.h"
#include "encode/command_line.h"
#include "media/encoder_output.h"

namespace app {

const char* const kReasonOwnOutput = "出力先が元のファイルと同じです";
const char* const kReasonSameOutput = "同じ出力先のファイルが先にあります";
const char* const kReasonNoOutput = "出力ファイルができませんでした";
const char* const kReasonQuoteInPath = "ファイル名に \" が含まれています";
const char* const kReasonCommandTooLong = "コマンドラインが長すぎます";
const char* const kReasonFolderRefused = "出力先のフォルダに書き込めません";
const char* const kReasonNotReplaced = "出力先のファイルを置き換えられません";
const char* const kTipSkipped = "出力先に同名のファイルがあるためスキップしました";
const char* const kTipLowered = " でエンコードしました";

std::string BitRateName(int index) {
  static const char* const kNames[] = {"指定しない", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "350 kbps"};
  return index >= 0 && index <= 5 ? kNames[index] : "";
}
const char* const kReasonFolderNotNameable = "出力先のフォルダ名をエンコーダに渡せません";
const char* const kReasonSourceUnreadable = "元のファイルを読み込めません";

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

// What feeds the encoder's standard input, read on the process's writer thread.
class FedStream : public port::InputStream {
 public:
  // The share of the stream handed on so far, 0 to 1.
  double Share() const { return total_ ? static_cast<double>(written_.load()) / static_cast<double>(total_) : 0; }

 protected:
  explicit FedStream(uint64_t total) : total_(total) {}
  void Count(size_t n) { written_ += n; }

 private:
  const uint64_t total_;
  std::atomic<uint64_t> written_{0};
};

// A WAV header and then the decoder's PCM.
class WavStream : public FedStream {
 public:
  WavStream(std::string header, media::Decoder& decoder)
      : FedStream(header.size() + decoder.Format().frames * decoder.Format().FrameBytes()),
        header_(std::move(header)),
        decoder_(decoder) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = 0;
    if (headerAt_ < header_.size()) {
      n = std::min(size, header_.size() - headerAt_);
      std::copy_n(header_.data() + headerAt_, n, buffer);
      headerAt_ += n;
    } else {
      n = decoder_.Read(buffer, size);
    }
    Count(n);
    return n;
  }

 private:
  std::string header_;
  size_t headerAt_ = 0;
  media::Decoder& decoder_;
};

// The source's bytes as they are, for an encoder that cannot be given its name.
class FileStream : public FedStream {
 public:
  FileStream(port::FileSystem& fs, std::string path, uint64_t size)
      : FedStream(size), fs_(fs), path_(std::move(path)) {}
  size_t Read(char* buffer, size_t size) override {
    if (failed_) return 0;
    const std::optional<std::string> got = fs_.ReadBytes(path_, static_cast<int64_t>(at_), size);
    if (!got) {
      failed_ = true;
      return 0;
    }
    std::copy(got->begin(), got->end(), buffer);
    at_ += got->size();
    Count(got->size());
    return got->size();
  }
  // The source could not be read to its end.
  bool Failed() const { return failed_; }

 private:
  port::FileSystem& fs_;
  const std::string path_;
  uint64_t at_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace

// One entry on its way through an encoder: its place, source and output, its
// stop, and for a source fed through the encoder's standard input (an MP3,
// or a file the encoder cannot be given by name) the stream that feeds it.
class EncodeRun::Entry {
 public:
  int index = 0;
  std::string source;
  std::string output;
  std::string encoder;     // the Encoder path when the entry was taken
  std::string optionText;  // the options its encoder gets
  int rateIndex = -1;      // the bit-rate entry the options were built from
  std::string temp;        // the file beside the output, renamed to output when whole
  std::string parked;      // where the encoder cannot name temp's folder: the file it writes instead, moved to temp
  port::FileStamp before;  // what stood at the output path before the encoder started
  std::unique_ptr<SourcePreparation> preparing;  // while the source is first looked at
  std::vector<std::string> comments;             // added to the output once it is whole
  std::string rewritten;                         // the second file the comments are written into
  std::unique_ptr<CommentRewrite> rewriting;     // while they are
  ErrorSink errors;
  std::unique_ptr<media::Decoder> decoder;
  std::unique_ptr<FedStream> stream;
  FileStream* file = nullptr;  // the stream, when it is the source's own bytes
  bool hideConsole = true;
  bool stopAsked = false;                            // Stop asked this encoder (or preparation) to end
  std::chrono::steady_clock::time_point forcedAt{};  // when its stop turned forcible

  // How far the encoder has come, 0 to ProgressBar::kMax: its own figure, or
  // the share of the WAV stream written when it prints none; only while its
  // output is read.
  std::optional<int> Position() {
    if (!hideConsole) return std::nullopt;
    std::optional<double> share;
    if (const auto percent = errors.Percent()) share = *percent / 100;
    if (!share && stream) share = stream->Share();
    if (!share) return std::nullopt;
    return static_cast<int>(std::clamp(*share, 0.0, 1.0) * ui::ProgressBar::kMax);
  }
};

EncodeRun::EncodeRun(Services& services, const View& view, TempOutputs& temps)
    : s_(services), v_(view), temps_(temps) {}

EncodeRun::~EncodeRun() {
  // A run left by an exception ends the encoders it started, so that none
  // writes on unwatched, and deletes what they wrote.
  // A preparation still going is cancelled and waited for as its entry goes.
  bool any = false;
  for (Slot& slot : slots_) {
    if (!slot.entry || slot.entry->preparing) continue;
    any = true;
    try {
      if (slot.entry->rewriting) {
        slot.entry->rewriting.reset();
        s_.fs.RemoveFile(slot.entry->rewritten);
      } else {
        slot.process->Terminate();
      }
      s_.fs.RemoveFile(slot.entry->temp);
      if (!slot.entry->parked.empty()) s_.fs.RemoveFile(slot.entry->parked);
    } catch (...) {
    }
  }
  if (any) try {
      temps_.AllGone();
    } catch (...) {
    }
  if (!shownCaption_.empty()) try {
      v_.form.SetCaption(v_.form.Desc().caption);
    } catch (...) {
    }
}

void EncodeRun::Stop() { StopAll(); }

void EncodeRun::EntryRemoved(int index) {
  if (index < next_) --next_;
  // Positions keep the failures in list order.
  for (Slot& slot : slots_)
    if (slot.entry && slot.entry->index > index) --slot.entry->index;
  for (auto& f : failures_)
    if (f.first > index) --f.first;
  for (auto& f : lowered_)
    if (f.first > index) --f.first;
  for (auto& f : unrewritten_)
    if (f.first > index) --f.first;
}

void EncodeRun::ListCleared() { next_ = 0; }

void EncodeRun::StopAll() {
  for (Slot& slot : slots_) {
    if (!slot.entry) continue;
    if (slot.entry->preparing) {
      // Nothing has started for it yet: the first look is cancelled, and the
      // entry goes once its thread has noticed.
      slot.entry->preparing->Cancel();
      slot.entry->stopAsked = true;
    } else if (slot.entry->rewriting) {
      // The encoder has finished the file: the comments are added still, which
      // takes no longer than copying it.
    } else if (slot.process->RequestStop()) {
      slot.entry->stopAsked = true;
    }
  }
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

void EncodeRun::PrepareFolder() {
  // A relative name is taken from the folder the program was started in, as
  // arguments are, and shown so.
  const std::string typed = v_.outputDir.Text();
  const std::string absolute = s_.fs.AbsolutePath(typed);
  if (absolute != typed) v_.outputDir.SetText(absolute);
  preparedFolder_ = encode::PrepareOutputFolder(absolute, s_.traits);
  s_.fs.ForceDirectories(*preparedFolder_);
}

void EncodeRun::Fail(int index, const std::string& source, const std::string& reason) {
  v_.list.SetMark(index, ui::Mark::Failed, reason);
  failures_.push_back({index, {source, reason}});
}

void EncodeRun::ShowProgress(int position) {
  if (v_.progress && v_.progress->Position() != position) v_.progress->SetPosition(position);
}

void EncodeRun::ShowTotal() {
  const int total = v_.list.Count();
  if (total == shownTotal_) return;
  shownTotal_ = total;
  v_.totalCount.SetText(text::Decimal(total));
  LayOutCounts();
}

void EncodeRun::LayOutCounts() {
  if (!v_.countSlash) return;
  // The total keeps its right edge and grows to the left, first into the
  // blank after the "/", then "/" and the number before it move left with it,
  // so that "100000/100000" stays readable.
  constexpr int kBlankAfterSlash = 4;
  const ui::Rect& totalRoom = v_.totalCount.Desc().bounds;
  const int shift = std::max(0, totalRoom.left - kBlankAfterSlash - v_.totalCount.Bounds().left);
  ui::Rect slash = v_.countSlash->Desc().bounds;
  slash.left -= shift;
  if (v_.countSlash->Bounds() != slash) v_.countSlash->SetBounds(slash);
  const ui::Rect& nowRoom = v_.nowCount.Desc().bounds;
  ui::Rect now = v_.nowCount.Bounds();
  const int right = nowRoom.left + nowRoom.width - shift;
  if (now.left + now.width != right) {
    now.left = right - now.width;
    v_.nowCount.SetBounds(now);
  }
}

double EncodeRun::RunShare() {
  const long long entries = std::max(v_.list.Count(), 1);
  long long done = static_cast<long long>(handled_) * ui::ProgressBar::kMax;
  for (Slot& slot : slots_)
    if (slot.entry)
      if (const auto p = slot.entry->Position()) done += *p;
  return std::min(1.0, static_cast<double>(done) / static_cast<double>(entries * ui::ProgressBar::kMax));
}

void EncodeRun::ShowRunShare() {
  if (!v_.progress) return;
  ShowProgress(static_cast<int>(RunShare() * ui::ProgressBar::kMax));
}

void EncodeRun::ShowCaption() {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
  const std::string caption = RunTitle(v_.form.Desc().caption, RunShare(), elapsed);
  if (caption == shownCaption_) return;
  shownCaption_ = caption;
  v_.form.SetCaption(caption);
}

void EncodeRun::ShowEntry(int index, const std::string& source) {
  v_.fileName.SetText(text::FileNamePart(source, s_.traits.path));
  v_.nowCount.SetText(text::Decimal(index + 1));
  ShowTotal();
  LayOutCounts();
  if (!Parallel()) {
    // Without the encoder's output the bar follows the file count.
    const int total = std::max(v_.list.Count(), index + 1);
    ShowProgress(options_.hideConsole ? 0 : ui::ProgressBar::kMax * index / total);
  }
}

EncodeRun::Begin EncodeRun::BeginEntry(int i, Slot& slot) {
  const std::string source = v_.list.Item(i);
  const bool toFolder = !v_.outputDir.Text().empty();
  // A folder filled in during the run applies to the files that follow.
  if (toFolder && !preparedFolder_) PrepareFolder();
  const std::string output = encode::BuildOutputPath(source, toFolder ? &*preparedFolder_ : nullptr, s_.traits);
  const std::string encoder = v_.encoderPath.Text();
  auto fail = [&](const std::string& reason) {
    ShowEntry(i, source);
    Fail(i, source, reason);
    return Begin::Failed;
  };

  const port::EncoderCommand command = encode::BuildCommand(encoder, options_.optionText, source, output);
  const encode::Refusal refusal = encode::CheckEntry(encoder, source, output, command, s_.traits);
  if (refusal != encode::Refusal::None) return fail(RefusalReason(refusal));
  if (IsOwnOutput(source, output)) return fail(kReasonOwnOutput);

  auto entry = std::make_unique<Entry>();
  entry->index = i;
  entry->source = source;
  entry->output = output;
  entry->encoder = encoder;
  entry->optionText = options_.optionText;
  entry->rateIndex = options_.bitRateIndex;
  entry->hideConsole = options_.hideConsole;
  // What stood at the output path before this encoder, so that no later
  // entry of the run writes it again under another name.
  entry->before = s_.fs.Stat(output);
  // An output that is there already (whole: outputs only ever appear whole)
  // is kept when the user asked for that; the entry counts as done.
  if (options_.skipExisting && entry->before.exists && !entry->before.folder) {
    ShowEntry(i, source);
    v_.list.SetMark(i, ui::Mark::Skipped, kTipSkipped);
    ++skipped_;
    return Begin::Skipped;
  }
  // Claimed in list order, before anything else is done for the entry: of
  // two entries with one output, the later fails, also while the earlier is
  // still being prepared or running.
  if (!Claim(s_.fs.ComparablePath(output), entry->before)) return fail(kReasonSameOutput);
  // An output kept below the output folder gets the folders it needs.
  if (toFolder) {
    const size_t cut = text::FindLastOf(output, s_.traits.path.separators, s_.traits.path.codePage);
    if (cut != std::string::npos && cut > preparedFolder_->size()) s_.fs.ForceDirectories(output.substr(0, cut));
  }
  v_.list.SetMark(i, ui::Mark::Running);
  return Look(slot, std::move(entry));
}

EncodeRun::Begin EncodeRun::Look(Slot& slot, std::unique_ptr<Entry> entry) {
  // A source that may be MP3 (by its content) is looked at first, on a thread
  // of its own, unless the encoder is the old one that reads MP3 itself.
  if (s_.newDecoder && !encode::IsOldEncoder(entry->encoder, s_.traits)) {
    SourcePreparation::Needs needs{s_.fs, s_.newDecoder, s_.tagOptions, s_.traits.utf8TagOption};
    ui::App& app = s_.app;
    entry->preparing = std::make_unique<SourcePreparation>(needs, entry->source, [&app] { app.Post([] {}); });
    // The name says which file is being worked on; the number stays the
    // latest started until this one starts.
    v_.fileName.SetText(text::FileNamePart(entry->source, s_.traits.path));
    slot.entry = std::move(entry);
    return Begin::Preparing;
  }
  return Launch(slot, std::move(entry), nullptr);
}

EncodeRun::Begin EncodeRun::Launch(Slot& slot, std::unique_ptr<Entry> entry, SourcePreparation::Result* prepared) {
  ShowEntry(entry->index, entry->source);
  const std::string& encoder = entry->encoder;
  const std::string& source = entry->source;
  const std::string& output = entry->output;
  auto fail = [&](const std::string& reason) {
    Fail(entry->index, source, reason);
    return Begin::Failed;
  };
  // An MP3 goes through the decoder into the encoder's standard input, its
  // tags as options.
  std::vector<std::string> pipeArgs;
  if (prepared && prepared->mp3) {
    pipeArgs = std::move(prepared->tagOptions);
    const port::EncoderCommand command = encode::BuildPipeCommand(encoder, entry->optionText, pipeArgs, output);
    if (encode::CheckEntry(encoder, source, output, command, s_.traits) == encode::Refusal::CommandTooLong)
      return fail(kReasonCommandTooLong);
    entry->decoder = std::move(prepared->decoder);
    entry->stream = std::make_unique<WavStream>(std::move(prepared->wavHeader), *entry->decoder);
  } else if (s_.fs.NameForEncoder(source) != source) {
    // An encoder that would read another name than the source's (Windows: a
    // character the code page lacks, a path longer than it opens) reads the
    // source's bytes as they are from its standard input instead.
    auto file = std::make_unique<FileStream>(s_.fs, source, s_.fs.Stat(source).size);
    entry->file = file.get();
    entry->stream = std::move(file);
  }
  if (prepared) entry->comments = std::move(prepared->comments);

  const std::optional<std::string> temp = temps_.CreateFor(output);
  if (!temp) return fail(kReasonFolderRefused);
  entry->temp = *temp;
  // The encoder writes the temporary file, by a name it can be given: the
  // file's own, the short form of its folder, or else a temporary file in the
  // user's temporary folder, which is moved beside the output once whole.
  std::optional<std::string> written = s_.fs.NameForEncoder(entry->temp);
  if (!written) {
    const std::string folder = s_.fs.TempFolder();
    const std::optional<std::string> parked = folder.empty() ? std::nullopt : temps_.CreateIn(folder);
    if (parked) {
      entry->parked = *parked;
      written = s_.fs.NameForEncoder(entry->parked);
    }
    if (!written) {
      s_.fs.RemoveFile(entry->temp);
      if (parked) s_.fs.RemoveFile(*parked);
      return fail(kReasonFolderNotNameable);
    }
  }
  // Everything else on the command line stays as built for the output.
  const port::EncoderCommand command = entry->stream
                                           ? encode::BuildPipeCommand(encoder, entry->optionText, pipeArgs, *written)
                                           : encode::BuildCommand(encoder, entry->optionText, source, *written);
  const auto removeTemps = [&] {
    s_.fs.RemoveFile(entry->temp);
    if (!entry->parked.empty()) s_.fs.RemoveFile(entry->parked);
  };
  if (encode::CheckEntry(encoder, source, output, command, s_.traits) == encode::Refusal::CommandTooLong) {
    removeTemps();
    return fail(kReasonCommandTooLong);
  }
  port::StartOptions start;
  start.hideConsole = options_.hideConsole;
  start.input = entry->stream.get();
  start.errors = &entry->errors;
  start.belowNormal = Parallel();
  if (!slot.process->Start(command, start)) {
    removeTemps();
    return Begin::StartFailed;
  }
  slot.entry = std::move(entry);
  return Begin::Started;
}

void EncodeRun::Prepared(Slot& slot) {
  // An error the preparation met leaves the run here, as it would have where
  // the entry was begun.
  SourcePreparation::Result result = slot.entry->preparing->Take();
  std::unique_ptr<Entry> entry = std::move(slot.entry);
  entry->preparing.reset();
  // A stopped entry is neither started nor failed.
  if (entry->stopAsked || v_.form.Tag() != 0) {
    v_.list.SetMark(entry->index, ui::Mark::None);
    return;
  }
  Begin b;
  if (!result.failure.empty()) {
    ShowEntry(entry->index, entry->source);
    Fail(entry->index, entry->source, result.failure);
    b = Begin::Failed;
  } else {
    b = Launch(slot, std::move(entry), &result);
  }
  if (b == Begin::Failed) ++handled_;
  if (b == Begin::StartFailed) {
    startFailed_ = true;
    StopAll();
  }
}

void EncodeRun::FinishEntry(Slot& slot, int code) {
  std::unique_ptr<Entry> entry = std::move(slot.entry);
  // An encoder the run gives up on is ended here, so that nothing feeds
  // from or writes into this entry once it is gone.
  if (code == port::kStillActive) slot.process->Terminate();
  const bool decodeFailed = entry->decoder && entry->decoder->Failed();
  const bool readFailed = entry->file && entry->file->Failed();
  // Only an encoder that ended well with something written leaves a whole
  // file: a stopped one, one whose stream broke off, or one that failed
  // leaves a file that only looks finished, and the output's name keeps
  // what stood there.
  const std::string wrote = entry->parked.empty() ? entry->temp : entry->parked;
  const port::FileStamp written = s_.fs.Stat(wrote);
  const bool whole = !entry->stopAsked && !decodeFailed && !readFailed && code == 0 && written.exists &&
                     !written.folder && written.size > 0;
  if (!whole) {
    if (written.exists) s_.fs.RemoveFile(wrote);
    if (!entry->parked.empty() && s_.fs.Exists(entry->temp)) s_.fs.RemoveFile(entry->temp);
  }
  // An encoder that refuses the bit rate for the source (oggenc: a mono or
  // low-rate source at a high rate) ends at once, without a word of ERROR
  // and without writing: the entry goes again at a lower rate.
  if (!entry->stopAsked && !decodeFailed && !readFailed && code != 0 && code != port::kStillActive &&
      written.size == 0 && entry->errors.Reason().compare(0, 5, "ERROR") != 0 && Lower(slot, *entry))
    return;
  // A file written in the user's temporary folder comes beside the output
  // first, so that the output still takes its name in one step.
  if (whole && !entry->parked.empty()) {
    if (!s_.fs.MoveAcross(entry->parked, entry->temp)) {
      ++handled_;
      s_.fs.RemoveFile(entry->temp);
      s_.fs.RemoveFile(entry->parked);
      Fail(entry->index, entry->source, kReasonNotReplaced);
      return;
    }
    entry->parked.clear();
  }
  // What the encoder's options could not carry is written into a copy of the
  // whole output before it takes the output's name.
  if (whole && !entry->comments.empty()) {
    if (const std::optional<std::string> second = temps_.CreateFor(entry->output)) {
      entry->rewritten = *second;
      ui::App& app = s_.app;
      entry->rewriting = std::make_unique<CommentRewrite>(s_.fs, entry->temp, entry->rewritten, entry->comments,
                                                          [&app] { app.Post([] {}); });
      slot.entry = std::move(entry);
      return;
    }
    unrewritten_.push_back({entry->index, entry->source});
  }
  Complete(std::move(entry), whole, code);
}

void EncodeRun::Rewritten(Slot& slot) {
  std::unique_ptr<Entry> entry = std::move(slot.entry);
  if (entry->rewriting->Result() == media::Rewrite::Done) {
    s_.fs.RemoveFile(entry->temp);
    entry->temp = entry->rewritten;
  } else {
    // The encoder's own output stays: whole, without the added comments.
    s_.fs.RemoveFile(entry->rewritten);
    unrewritten_.push_back({entry->index, entry->source});
  }
  entry->rewriting.reset();
  Complete(std::move(entry), true, 0);
}

void EncodeRun::Complete(std::unique_ptr<Entry> entry, bool whole, int code) {
  ++handled_;
  if (whole && !s_.fs.ReplaceFile(entry->temp, entry->output)) {
    s_.fs.RemoveFile(entry->temp);
    Fail(entry->index, entry->source, kReasonNotReplaced);
    return;
  }
  ClaimFile(s_.fs.Stat(entry->output));
  if (entry->stopAsked) {
    // Stopped before its end: it is neither done nor failed.
    v_.list.SetMark(entry->index, ui::Mark::None);
    return;
  }
  if (entry->decoder && entry->decoder->Failed()) {
    Fail(entry->index, entry->source, entry->decoder->Reason());
  } else if (entry->file && entry->file->Failed()) {
    Fail(entry->index, entry->source, kReasonSourceUnreadable);
  } else if (code != 0) {
    const std::string said = entry->errors.Reason();
    Fail(entry->index, entry->source, said.empty() ? ExitCodeReason(code) : said);
  } else if (!whole) {
    // An encoder that ends without writing its output has failed as well.
    Fail(entry->index, entry->source, kReasonNoOutput);
  } else if (entry->rateIndex != options_.bitRateIndex) {
    const std::string setting = BitRateName(entry->rateIndex);
    v_.list.SetMark(entry->index, ui::Mark::Done, setting + kTipLowered);
    lowered_.push_back({entry->index, {entry->source, setting}});
  } else {
    v_.list.SetMark(entry->index, ui::Mark::Done);
  }
}

bool EncodeRun::Lower(Slot& slot, Entry& failed) {
  if (failed.rateIndex < 1) return false;
  auto entry = std::make_unique<Entry>();
  entry->index = failed.index;
  entry->source = failed.source;
  entry->output = failed.output;
  entry->encoder = failed.encoder;
  entry->before = failed.before;
  entry->hideConsole = failed.hideConsole;
  entry->rateIndex = failed.rateIndex - 1;
  // Entry 0 leaves the encoder its own default quality.
  entry->optionText = encode::BuildOptionText(entry->rateIndex, options_.rawMode);
  const Begin b = Look(slot, std::move(entry));
  if (b == Begin::Failed) ++handled_;
  if (b == Begin::StartFailed) {
    startFailed_ = true;
    StopAll();
  }
  return true;
}

void EncodeRun::WaitOnce() {
  using Clock = std::chrono::steady_clock;
  s_.app.ProcessMessages();
  ShowTotal();
  std::vector<port::Process*> running;
  bool preparing = false, prepared = false;
  // The bar moves with an encoder only when its output is read.
  bool tracked = false;
  // After Stop, wake when a stop turns forcible, not a second later; once it
  // is forcible, look again now and then until the encoder is gone.
  int grace = -1;
  for (Slot& slot : slots_) {
    if (!slot.entry) continue;
    if (slot.entry->preparing || slot.entry->rewriting) {
      preparing = true;
      // Work that ended before the messages were handled has posted its
      // wake-up already.
      prepared = prepared || (slot.entry->preparing ? slot.entry->preparing->Ready() : slot.entry->rewriting->Ready());
      continue;
    }
    running.push_back(slot.process);
    tracked = tracked || slot.entry->hideConsole;
    const int g = slot.process->StopGraceLeftMs();
    if (g >= 0) grace = grace < 0 ? g : std::min(grace, g);
  }
  if (running.empty() && !preparing) return;
  // A preparation that is over ends the wait as input does.
  const int poll = tracked && v_.progress ? kProgressPollMs : 1000;
  const int wait = grace < 0 ? poll : grace == 0 ? 50 : std::min(grace, poll);
  if (!prepared) s_.app.WaitForProcessesOrInput(running, wait);
  // Entries dropped meanwhile count at once.
  ShowTotal();
  for (Slot& slot : slots_) {
    if (!slot.entry) continue;
    Entry& entry = *slot.entry;
    if (entry.preparing) {
      if (v_.form.Tag() != 0 && !entry.stopAsked) {
        // The run was ended without a stop reaching this preparation.
        entry.preparing->Cancel();
        entry.stopAsked = true;
      }
      if (entry.preparing->Ready()) Prepared(slot);
      continue;
    }
    if (entry.rewriting) {
      if (entry.rewriting->Ready()) Rewritten(slot);
      continue;
    }
    const int code = slot.process->ExitCode();
    if (code != port::kStillActive) {
      FinishEntry(slot, code);
      continue;
    }
    if (!Parallel())
      if (const auto p = entry.Position()) ShowProgress(*p);
    if (v_.form.Tag() != 0 && !entry.stopAsked) {
      // The run was ended without a stop reaching this encoder: it is ended here.
      FinishEntry(slot, code);
    } else if (entry.stopAsked && slot.process->StopGraceLeftMs() == 0) {
      // An encoder that outlives its forcible end (a hung device) is given up.
      if (entry.forcedAt == Clock::time_point{})
        entry.forcedAt = Clock::now();
      else if (Clock::now() - entry.forcedAt > std::chrono::milliseconds(kGiveUpAfterKillMs))
        FinishEntry(slot, code);
    }
  }
  if (Parallel()) ShowRunShare();
  ShowCaption();
}

EncodeRun::End EncodeRun::Run(const Options& options) {
  slots_.clear();
  slots_.push_back({&s_.encoder, nullptr, nullptr});
  for (int k = 1; k < options.jobs && s_.newProcess; ++k) {
    Slot slot;
    slot.owned = s_.newProcess();
    slot.process = slot.owned.get();
    slots_.push_back(std::move(slot));
  }
  options_ = options;
  startFailed_ = false;
  handled_ = 0;
  skipped_ = 0;
  failures_.clear();
  lowered_.clear();
  unrewritten_.clear();
  preparedFolder_.reset();
  // A folder given at the start is made even when no entry reaches it.
  if (!v_.outputDir.Text().empty()) PrepareFolder();
  shownTotal_ = -1;
  ShowTotal();
  startedAt_ = std::chrono::steady_clock::now();
  shownCaption_.clear();
  ShowCaption();
  // None has started yet (the first may be looked at for a while first).
  v_.nowCount.SetText("0");
  LayOutCounts();
  v_.fileName.SetText("");
  ShowProgress(0);

  next_ = 0;
  while (true) {
    // Entries are taken in list order as encoders are free; entries appended
    // meanwhile are taken as well.
    for (Slot& slot : slots_) {
      while (!slot.entry && !startFailed_ && v_.form.Tag() == 0 && next_ < v_.list.Count()) {
        const int i = next_++;
        const Begin b = BeginEntry(i, slot);
        if (b == Begin::Failed || b == Begin::Skipped) ++handled_;
        if (b == Begin::StartFailed) {
          // The run ends here: the encoders still going are stopped, and
          // what they wrote is deleted.
          startFailed_ = true;
          StopAll();
        }
      }
    }
    ShowTotal();
    if (Parallel()) ShowRunShare();
    if (std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.entry != nullptr; })) break;
    WaitOnce();
  }
  const auto byPosition = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(failures_.begin(), failures_.end(), byPosition);
  failed_.clear();
  for (auto& f : failures_) failed_.push_back(std::move(f.second));
  std::stable_sort(lowered_.begin(), lowered_.end(), byPosition);
  fallbacks_.clear();
  for (auto& f : lowered_) fallbacks_.push_back(std::move(f.second));
  std::stable_sort(unrewritten_.begin(), unrewritten_.end(), byPosition);
  withoutComments_.clear();
  for (auto& f : unrewritten_) withoutComments_.push_back(std::move(f.second));
  slots_.clear();
  temps_.AllGone();
  v_.form.SetCaption(v_.form.Desc().caption);
  shownCaption_.clear();
  if (startFailed_) return End::StartFailed;
  return v_.form.Tag() == 0 ? End::Finished : End::Stopped;
}

}  // namespace app
