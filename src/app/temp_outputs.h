// Outputs that appear only when whole: each encoder writes into a temporary
// file of the run's own beside its output, and only a whole file is renamed
// into the output's place.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "base/text.h"
#include "port/file_system.h"

namespace app {

// ".brimvale-<instance tag>-<n>.part": ASCII, recognisable, and tied to the
// program that made it.
std::string TempOutputName(const std::string& instanceTag, unsigned long n);
// The instance tag in a temporary output's name; none for any other name.
std::optional<std::string> TempOutputOwner(const std::string& name);

// The temporary outputs of this program. The folders they are made in are
// noted in a journal beside the settings file first, so that what a killed
// program left there is found and removed by the next start.
class TempOutputs {
 public:
  TempOutputs(port::FileSystem& fs, const text::PathRules& rules, std::string journalPath);

  // A new, empty temporary file in the output's folder, created by this call
  // alone (never through a link); none when the folder takes no new file.
  // The first time a folder is used, what programs no longer running left
  // there is removed.
  std::optional<std::string> CreateFor(const std::string& output);
  // The same in the folder (its path ending in a separator).
  std::optional<std::string> CreateIn(const std::string& folder);
  // Removes what programs no longer running left in the folders the journal
  // names (at start, before any run of this program).
  void RemoveAbandoned();
  // A run has ended: what is left of this program's temporary files is
  // removed, and the journal keeps only the folders where files stay.
  void AllGone();

 private:
  // Removes the abandoned temporary files of the folder; whether any
  // temporary file of another running program stays there.
  bool Sweep(const std::string& folder);
  // The journal names the folders of mine_ and kept_.
  void UpdateJournal();

  port::FileSystem& fs_;
  text::PathRules rules_;
  std::string journal_;
  std::string tag_;
  unsigned long next_ = 0;
  std::set<std::string> swept_;    // folders looked into since the program started
  std::set<std::string> mine_;     // folders of this program's files since it last held none
  std::set<std::string> kept_;     // folders where files stay that could not be removed
  std::set<std::string> written_;  // the folders the journal names
};

}  // namespace app
