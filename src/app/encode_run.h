// EncodeRun: one batch run over the source list, driven by the Start handler.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services.h"
#include "app/source_preparation.h"
#include "app/temp_outputs.h"
#include "ui/ui.h"

namespace app {

// Reasons the run gives for a failed entry (the encoder's own words and the
// decoder's reasons are given as they are).
extern const char* const kReasonOwnOutput;       // "出力先が元のファイルと同じです"
extern const char* const kReasonSameOutput;      // "同じ出力先のファイルが先にあります"
extern const char* const kReasonNoOutput;        // "出力ファイルができませんでした"
extern const char* const kReasonQuoteInPath;     // "ファイル名に \" が含まれています"
extern const char* const kReasonCommandTooLong;  // "コマンドラインが長すぎます"
extern const char* const kReasonFolderRefused;   // "出力先のフォルダに書き込めません"
extern const char* const kReasonNotReplaced;     // "出力先のファイルを置き換えられません"
// The tips of entries a run skipped and encoded at a lower bit rate ("<rate>" + kTipLowered).
extern const char* const kTipSkipped;  // "出力先に同名のファイルがあるためスキップしました"
extern const char* const kTipLowered;  // " でエンコードしました"
// The name of a bit-rate entry as the options dialog shows it ("指定しない", "128 kbps" ...).
std::string BitRateName(int index);
// The encoder can be given no name of the output's folder, nor of the user's temporary folder.
extern const char* const kReasonFolderNotNameable;  // "出力先のフォルダ名をエンコーダに渡せません"
// A source fed through the encoder's standard input could not be read to its end.
extern const char* const kReasonSourceUnreadable;  // "元のファイルを読み込めません"
// "終了コード <code>": an encoder that failed without a word.
std::string ExitCodeReason(int code);

// The entries in list order, each with its output built and claimed and its
// encoder started and waited for while the window goes on answering; with
// several encoders at once, the next entry starts as soon as one is free. A
// stop is honoured, and the entries that failed are collected with their
// reasons. An MP3 source is decoded here and handed to the encoder as a WAV
// stream on its standard input; the first look at a source (is it MP3, its
// tags, the decoder's pass over it) runs on a thread of its own while the
// window goes on answering and the other encoders go on with the entries
// after it. Each encoder writes into a temporary file
// beside its output, which takes the output's place only when the encoder
// ended well and wrote something; the output's name is untouched otherwise.
// An encoder is never given another file's name: a source it cannot be
// given by name is fed through its standard input as it is, and where it
// cannot be given the output folder's name it writes into the user's
// temporary folder, from where the file comes beside the output.
class EncodeRun {
 public:
  // The controls the run reads its entries and folders from and shows its
  // progress in; the form's Tag turning non-zero ends the run.
  struct View {
    ui::Form& form;
    ui::ListBox& list;
    ui::Control& encoderPath;
    ui::Control& outputDir;
    ui::Control& fileName;
    ui::Control& nowCount;
    ui::Control& totalCount;
    ui::ProgressBar* progress = nullptr;  // how far the current file (or the run) has come
    ui::Control* countSlash = nullptr;    // the "/" between the two counts
  };

  EncodeRun(Services& services, const View& view, TempOutputs& temps);
  ~EncodeRun();

  enum class End {
    Finished,     // every entry was handed on; Failed() names those that failed
    Stopped,      // the Tag ended the run before its end
    StartFailed,  // an encoder could not be started: the run ended there, the others were stopped
  };
  // What the run takes from the options when it starts.
  struct Options {
    std::string optionText;  // the options every encoder gets
    bool hideConsole = true;
    // How many encoders may run at once (1: one after another, the bar
    // following the current file; more: the bar gives the share of the run
    // that is done, and the encoders run below normal priority).
    int jobs = 1;
    // An entry whose output exists is skipped (and counts as done) instead of overwritten.
    bool skipExisting = false;
    // The bit rate and raw mode the option text was built from: when the
    // encoder refuses the rate for a source, the entry is encoded again at
    // the next lower rate of the list, down to the encoder's own default.
    int bitRateIndex = -1;
    bool rawMode = false;
  };
  End Run(const Options& options);

  // The Stop command: asks every running encoder to end. The run waits for
  // them (and ends each forcibly after its grace period) and deletes what
  // they left of their outputs.
  void Stop();

  // The list changed under the run (the context menu reaches it during a run):
  // an entry was deleted, or every entry. The entries after it move up, and
  // the run goes on with the first it has not taken yet.
  void EntryRemoved(int index);
  void ListCleared();

  struct Failure {
    std::string source;  // the entry
    std::string reason;  // UTF-8
  };
  // The entries that failed, in list order.
  const std::vector<Failure>& Failed() const { return failed_; }
  // How many entries were skipped because their output existed.
  int Skipped() const { return skipped_; }
  // How many entries were encoded (not skipped, not failed) in this run.
  int Encoded() const { return handled_ - skipped_ - static_cast<int>(failed_.size()); }
  struct Fallback {
    std::string source;   // the entry
    std::string setting;  // what it was encoded at instead: "160 kbps", "指定しない"
  };
  // The entries encoded at a lower bit rate than the one chosen, in list order.
  const std::vector<Fallback>& Fallbacks() const { return fallbacks_; }
  // The entries encoded whole whose cover and further tags could not be
  // added to the output, in list order.
  const std::vector<std::string>& WithoutComments() const { return withoutComments_; }

 private:
  class Entry;
  // An encoder process and the entry it is working on, if any.
  struct Slot {
    port::Process* process = nullptr;
    std::unique_ptr<port::Process> owned;  // the records made for this run beside the program's own
    std::unique_ptr<Entry> entry;
  };
  enum class Begin { Started, Preparing, Failed, Skipped, StartFailed };
  // Builds the entry at index i and claims its output; then starts the first
  // look at its source in the slot, or its encoder, or fails it.
  Begin BeginEntry(int i, Slot& slot);
  // Starts the entry's encoder in the slot (fed by the decoder of prepared,
  // for an MP3), or fails it.
  Begin Launch(Slot& slot, std::unique_ptr<Entry> entry, SourcePreparation::Result* prepared);
  // Starts the first look at the entry's source in the slot when it may be
  // MP3, else its encoder.
  Begin Look(Slot& slot, std::unique_ptr<Entry> entry);
  // The first look at the slot's source is over: its encoder starts, or the
  // entry fails, or (stopped) it is dropped.
  void Prepared(Slot& slot);
  // The encoder refused the entry's bit rate: the entry goes again at the
  // next lower one (or the encoder's default) in the slot; false when there
  // is none left.
  bool Lower(Slot& slot, Entry& failed);
  // The labels (and with one encoder, the bar) for the entry that starts or
  // fails now: lblNowCount gives the number of the latest started.
  void ShowEntry(int index, const std::string& source);
  // The encoder of the slot has ended with code (kStillActive: given up on).
  void FinishEntry(Slot& slot, int code);
  // The comments have been written into a copy of the slot's output (or not).
  void Rewritten(Slot& slot);
  // The entry is done with: its output takes its name when whole, its mark
  // and reason are shown.
  void Complete(std::unique_ptr<Entry> entry, bool whole, int code);
  // One wait for any encoder's end or for input, after handling the input;
  // then every slot whose encoder has ended (or is given up on) is finished.
  void WaitOnce();
  // Asks every running encoder to end.
  void StopAll();
  // The source would be read and written by its own encoder.
  bool IsOwnOutput(const std::string& source, const std::string& output);
  // Whether an earlier entry of this run writes the output already; claims it when not.
  bool Claim(const std::string& outputKey, const port::FileStamp& before);
  void ClaimFile(const port::FileStamp& f);
  // Makes the output folder the field names; the run keeps it to its end.
  void PrepareFolder();
  void Fail(int index, const std::string& source, const std::string& reason);
  void ShowProgress(int position);
  // The total follows the list, also when entries are appended during the run.
  void ShowTotal();
  // The counts stay apart however many digits they have.
  void LayOutCounts();
  // With several encoders: the bar shows the share of the entries handled,
  // the running ones by how far each has come.
  void ShowRunShare();
  // The share of the run done, 0 to 1: the entries handled, the running ones
  // by how far each has come.
  double RunShare();
  // The window's caption shows the share done and the time left.
  void ShowCaption();
  // More than one encoder at once in this run.
  bool Parallel() const { return slots_.size() > 1; }

  Services& s_;
  View v_;
  TempOutputs& temps_;
  std::vector<Slot> slots_;
  Options options_;           // fixed for the run
  bool startFailed_ = false;  // an encoder could not be started: the run ends
  int handled_ = 0;           // entries finished (done or failed) in this run
  int next_ = 0;              // the list position of the first entry not taken yet
  int shownTotal_ = -1;       // the total the view shows
  std::string shownCaption_;  // the caption the window shows during the run
  std::chrono::steady_clock::time_point startedAt_;
  std::optional<std::string> preparedFolder_;      // the output folder made for this run
  std::vector<std::pair<int, Failure>> failures_;  // with their list positions
  std::vector<Failure> failed_;
  int skipped_ = 0;
  std::vector<std::pair<int, Fallback>> lowered_;  // with their list positions
  std::vector<Fallback> fallbacks_;
  std::vector<std::pair<int, std::string>> unrewritten_;  // with their list positions
  std::vector<std::string> withoutComments_;
  // The outputs handed to encoders in this run, as comparable paths and as
  // files, so that no entry writes over the output of an earlier one.
  std::set<std::string> claimedPaths_;
  std::set<std::pair<uint64_t, uint64_t>> claimedFiles_;
};

}  // namespace app
