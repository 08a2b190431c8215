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

// Each entry in turn: its output built and claimed, its encoder started and
// waited for while the window goes on answering, a stop honoured, and the
// entries that failed collected.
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

  // The entries that failed, in list order.
  const std::vector<std::string>& Failed() const { return failed_; }

 private:
  // The source would be read and written by its own encoder.
  bool IsOwnOutput(const std::string& source, const std::string& output);
  // Whether an earlier entry of this run writes the output already; claims it when not.
  bool Claim(const std::string& outputKey, const port::FileStamp& before);
  void ClaimFile(const port::FileStamp& f);
  // Waits for the encoder to end, answering the window meanwhile; its exit code.
  int WaitForEncoder();

  Services& s_;
  View v_;
  bool stopAsked_ = false;  // Stop asked the encoder of the current entry to end
  std::vector<std::string> failed_;
  // The outputs handed to encoders in this run, as comparable paths and as
  // files, so that no entry writes over the output of an earlier one.
  std::set<std::string> claimedPaths_;
  std::set<std::pair<uint64_t, uint64_t>> claimedFiles_;
};

}  // namespace app
