// EncodeRun: one batch run over the source list, driven by the Start handler.
#pragma once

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
  // jobs: how many encoders may run at once (1: one after another, the bar
  // following the current file; more: the bar gives the share of the run
  // that is done, and the encoders run below normal priority).
  End Run(const std::string& optionText, bool hideConsole, int jobs = 1);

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

 private:
  class Entry;
  // An encoder process and the entry it is working on, if any.
  struct Slot {
    port::Process* process = nullptr;
    std::unique_ptr<port::Process> owned;  // the records made for this run beside the program's own
    std::unique_ptr<Entry> entry;
  };
  enum class Begin { Started, Preparing, Failed, StartFailed };
  // Builds the entry at index i and claims its output; then starts the first
  // look at its source in the slot, or its encoder, or fails it.
  Begin BeginEntry(int i, Slot& slot);
  // Starts the entry's encoder in the slot (fed by the decoder of prepared,
  // for an MP3), or fails it.
  Begin Launch(Slot& slot, std::unique_ptr<Entry> entry, SourcePreparation::Result* prepared);
  // The first look at the slot's source is over: its encoder starts, or the
  // entry fails, or (stopped) it is dropped.
  void Prepared(Slot& slot);
  // The labels (and with one encoder, the bar) for the entry that starts or
  // fails now: lblNowCount gives the number of the latest started.
  void ShowEntry(int index, const std::string& source);
  // The encoder of the slot has ended with code (kStillActive: given up on).
  void FinishEntry(Slot& slot, int code);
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
  // More than one encoder at once in this run.
  bool Parallel() const { return slots_.size() > 1; }

  Services& s_;
  View v_;
  TempOutputs& temps_;
  std::vector<Slot> slots_;
  std::string optionText_;  // fixed for the run
  bool hideConsole_ = true;
  bool startFailed_ = false;                       // an encoder could not be started: the run ends
  int handled_ = 0;                                // entries finished (done or failed) in this run
  int next_ = 0;                                   // the list position of the first entry not taken yet
  int shownTotal_ = -1;                            // the total the view shows
  std::optional<std::string> preparedFolder_;      // the output folder made for this run
  std::vector<std::pair<int, Failure>> failures_;  // with their list positions
  std::vector<Failure> failed_;
  // The outputs handed to encoders in this run, as comparable paths and as
  // files, so that no entry writes over the output of an earlier one.
  std::set<std::string> claimedPaths_;
  std::set<std::pair<uint64_t, uint64_t>> claimedFiles_;
};

}  // namespace app
