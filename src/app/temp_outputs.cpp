#include "app/temp_outputs.h"

#include <vector>

namespace app {

namespace {

const char* const kPrefix = ".brimvale-";
const char* const kSuffix = ".part";

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string TempOutputName(const std::string& instanceTag, unsigned long n) {
  return kPrefix + instanceTag + "-" + text::Decimal(static_cast<long long>(n)) + kSuffix;
}

std::optional<std::string> TempOutputOwner(const std::string& name) {
  const std::string prefix = kPrefix, suffix = kSuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      !EndsWith(name, suffix))
    return std::nullopt;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // "<tag>-<n>": the tag is everything before the last "-".
  const size_t dash = middle.rfind('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == middle.size()) return std::nullopt;
  for (char c : middle)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return std::nullopt;
  if (middle.find_first_not_of("0123456789", dash + 1) != std::string::npos) return std::nullopt;
  return middle.substr(0, dash);
}

TempOutputs::TempOutputs(port::FileSystem& fs, const text::PathRules& rules, std::string journalPath)
    : fs_(fs), rules_(rules), journal_(std::move(journalPath)) {}

std::optional<std::string> TempOutputs::CreateFor(const std::string& output) {
  // The folder part as the output has it, separator included, so that the
  // temporary file is where the encoder would have written.
  const size_t sep = text::FindLastOf(output, rules_.separators, rules_.codePage);
  return CreateIn(sep == std::string::npos ? std::string() : output.substr(0, sep + 1));
}

std::optional<std::string> TempOutputs::CreateIn(const std::string& folder) {
  if (tag_.empty()) tag_ = fs_.InstanceTag();
  if (!swept_.count(folder)) {
    swept_.insert(folder);
    if (Sweep(folder)) kept_.insert(folder);
  }
  // Noted before the file exists: a program killed right after leaves
  // nothing unnoted. A relative folder would mean another one to the next start.
  if (!folder.empty() && mine_.insert(folder).second) UpdateJournal();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + TempOutputName(tag_, ++next_);
    switch (fs_.CreateNewFile(path)) {
      case port::FileSystem::Created::Yes:
        return path;
      case port::FileSystem::Created::Exists:
        continue;
      case port::FileSystem::Created::Failed:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

bool TempOutputs::Sweep(const std::string& folder) {
  bool othersStay = false;
  for (const std::string& name : fs_.ListFolder(folder)) {
    const std::optional<std::string> owner = TempOutputOwner(name);
    if (!owner || *owner == tag_) continue;
    // A file that cannot be removed yet (an encoder left running still holds
    // it open) is tried again next time.
    if (fs_.InstanceRunning(*owner) || !fs_.RemoveFile(folder + name)) othersStay = true;
  }
  return othersStay;
}

void TempOutputs::RemoveAbandoned() {
  if (tag_.empty()) tag_ = fs_.InstanceTag();
  const std::optional<std::string> journal = fs_.ReadBytes(journal_, 0, 1 << 20);
  if (!journal) return;
  size_t at = 0;
  while (at < journal->size()) {
    size_t end = journal->find('\n', at);
    if (end == std::string::npos) end = journal->size();
    const std::string folder = journal->substr(at, end - at);
    at = end + 1;
    written_.insert(folder);
    if (folder.empty() || !swept_.insert(folder).second) continue;
    if (Sweep(folder)) kept_.insert(folder);
  }
  UpdateJournal();
}

void TempOutputs::AllGone() {
  // A file of this program that could not be removed when its encoder ended
  // (another program held it open) is tried once more; the journal keeps its
  // folder while one stays, so that the next start removes it.
  for (const std::string& folder : mine_)
    for (const std::string& name : fs_.ListFolder(folder))
      if (TempOutputOwner(name) == tag_ && !fs_.RemoveFile(folder + name)) kept_.insert(folder);
  mine_.clear();
  UpdateJournal();
}

void TempOutputs::UpdateJournal() {
  std::set<std::string> noted = kept_;
  noted.insert(mine_.begin(), mine_.end());
  if (journal_.empty() || noted == written_) return;
  if (noted.empty()) {
    if (fs_.RemoveFile(journal_) || !fs_.Exists(journal_)) written_.clear();
    return;
  }
  std::string content;
  for (const std::string& folder : noted) content += folder + "\n";
  if (fs_.WriteFile(journal_, content)) written_ = noted;
}

}  // namespace app
