// What the encoder prints on its standard error, read as it comes: the
// progress of the file it encodes and the reason it gives for a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace media {

class EncoderOutput {
 public:
  // The bytes as they come, in pieces of any size; lines end in "\n", "\r"
  // or "\r\n".
  void Feed(std::string_view bytes);

  // The last progress oggenc printed ("[ 45.3%]", also "[ 45,3%]"), 0 to 100;
  // nothing before the first.
  std::optional<double> Percent() const { return percent_; }

  // The encoder's complaint: the last line that starts with "ERROR" or says
  // that something failed ("Failed writing data to output stream", "Mode
  // initialisation failed: ..."), else the last non-empty line (the
  // unfinished last line included) unless the encoder's closing summary came
  // after it. Progress and statistics lines (those indented with a tab:
  // "\tAverage bitrate: ...") and the summary's head ("Done encoding file
  // ...") never count. Blanks around it removed; empty when there is none.
  std::string Reason() const;

  // Longest line kept whole; of a longer one the start and the end are kept.
  static constexpr size_t kLineKeep = 1024;

 private:
  void EndLine();
  void TakeProgress(std::string_view text);
  std::string Current() const;

  std::string start_;  // the current line's first bytes, up to kLineKeep / 2
  std::string tail_;   // its bytes after those, the last kLineKeep / 2 of them
  bool cut_ = false;   // bytes were dropped between start_ and tail_
  bool lastWasCr_ = false;
  std::string lastError_, lastLine_;
  bool lastLineEnded_ = false;  // the last line ended a plain line, not a progress or statistics line
  std::optional<double> percent_;
};

}  // namespace media
