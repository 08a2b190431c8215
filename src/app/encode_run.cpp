#include "app/encode_run.h"

#include <algorithm>
#include <chrono>

#include "base/text.h"
#include "encode/command_line.h"

namespace app {

namespace {

// How long a run waits, after a stop turned forcible, for an encoder that
// still has not ended before it gives up on it.
constexpr int kGiveUpAfterKillMs = 5000;

}  // namespace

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

int EncodeRun::WaitForEncoder() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point forcedAt{};
  while (true) {
    s_.app.ProcessMessages();
    // After Stop, wake when the stop turns forcible, not a second later; once
    // it is forcible, look again now and then until the encoder is gone.
    const int grace = s_.encoder.StopGraceLeftMs();
    const int wait = grace < 0 ? 1000 : grace == 0 ? 50 : std::min(grace, 1000);
    s_.app.WaitForProcessOrInput(s_.encoder, wait);
    const int code = s_.encoder.ExitCode();
    if (code != port::kStillActive) return code;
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
  v_.totalCount.SetText(text::Decimal(v_.list.Count()));

  for (int i = 0; i < v_.list.Count() && v_.form.Tag() == 0; ++i) {
    const std::string source = v_.list.Item(i);
    const bool toFolder = !v_.outputDir.Text().empty();
    // A folder filled in during the run applies to the files that follow.
    if (toFolder && !prepared) prepare();
    const std::string output = encode::BuildOutputPath(source, toFolder ? &folder : nullptr, s_.traits);
    const std::string encoder = v_.encoderPath.Text();
    const port::EncoderCommand command = encode::BuildCommand(encoder, optionText, source, output);
    v_.fileName.SetText(text::FileNamePart(source, s_.traits.path));
    v_.nowCount.SetText(text::Decimal(i + 1));

    if (encode::CheckEntry(encoder, source, output, command, s_.traits) != encode::Refusal::None ||
        IsOwnOutput(source, output)) {
      failed_.push_back(source);
      continue;
    }
    const std::string outputKey = s_.fs.ComparablePath(output);
    // What stood at the output path before this encoder: Stop deletes the
    // output only when the encoder created or changed it.
    const port::FileStamp before = s_.fs.Stat(output);
    if (!Claim(outputKey, before)) {
      failed_.push_back(source);
      continue;
    }
    if (!s_.encoder.Start(command, hideConsole)) return End::StartFailed;
    const int code = WaitForEncoder();
    const port::FileStamp after = s_.fs.Stat(output);
    ClaimFile(after);
    if (stopAsked_) {
      // A stopped encoder leaves a file that only looks finished; an older
      // file it never touched stays.
      if (after.exists && after != before) s_.fs.RemoveFile(output);
      stopAsked_ = false;
    } else if (code != 0 || !after.exists) {
      // An encoder that ends without its output file has failed as well.
      failed_.push_back(source);
    }
  }
  return v_.form.Tag() == 0 ? End::Finished : End::Stopped;
}

}  // namespace app
