// EncodeRun: one batch run over the source list, driven by the Start handler.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services.h"
#include "ui/ui.h"

namespace app {

// Reasons the run gives for a failed entry (the encoder's own words and the
// decoder's reasons are given as they are).
extern const char* const kReasonOwnOutput;       // "出力先が元のファイルと同じです"
extern const char* const kReasonSameOutput;      // "同じ出力先のファイルが先にあります"
extern const char* const kReasonNoOutput;        // "出力ファイルができませんでした"
extern const char* const kReasonQuoteInPath;     // "ファイル名に \" が含まれています"
extern const char* const kReasonCommandTooLong;  // "コマンドラインが長すぎます"
// "終了コード <code>": an encoder that failed without a word.
std::string ExitCodeReason(int code);

// Each entry in turn: its output built and claimed, its encoder started and
// waited for while the window goes on answering, a stop honoured, and the
// entries that failed collected with their reasons. An MP3 source is decoded
// here and handed to the encoder as a WAV stream on its standard input.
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
  };

  EncodeRun(Services& services, const View& view);

  enum class End {
    Finished,     // every entry was handed on; Failed() names those that failed
    Stopped,      // the Tag ended the run before its end
    StartFailed,  // an encoder could not be started: the run ended there
  };
  End Run(const std::string& optionText, bool hideConsole);

  // The Stop command: asks the encoder of the current entry to end. The run
  // waits for it (and ends it forcibly after its grace period) and deletes
  // what it left of its output.
  void Stop();

  struct Failure {
    std::string source;  // the entry
    std::string reason;  // UTF-8
  };
  // The entries that failed, in list order.
  const std::vector<Failure>& Failed() const { return failed_; }

 private:
  class Entry;
  // The source would be read and written by its own encoder.
  bool IsOwnOutput(const std::string& source, const std::string& output);
  // Whether an earlier entry of this run writes the output already; claims it when not.
  bool Claim(const std::string& outputKey, const port::FileStamp& before);
  void ClaimFile(const port::FileStamp& f);
  // Waits for the encoder to end, answering the window meanwhile and showing
  // the progress after every wait; its exit code.
  int WaitForEncoder(Entry* entry);
  void ShowProgress(int position);

  Services& s_;
  View v_;
  bool stopAsked_ = false;  // Stop asked the encoder of the current entry to end
  std::vector<Failure> failed_;
  // The outputs handed to encoders in this run, as comparable paths and as
  // files, so that no entry writes over the output of an earlier one.
  std::set<std::string> claimedPaths_;
  std::set<std::pair<uint64_t, uint64_t>> claimedFiles_;
};

}  // namespace app
