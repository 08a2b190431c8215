#include "media/encoder_output.h"

namespace media {

namespace {

std::string Trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A line that reports a failure: "ERROR: ..." or one that says something failed.
bool IsFailureLine(const std::string& line) {
  if (line.compare(0, 5, "ERROR") == 0) return true;
  const size_t f = line.find("ailed");
  return f != std::string::npos && f > 0 && (line[f - 1] == 'f' || line[f - 1] == 'F');
}

// The value of the last "[ 45.3%]" in text: digits, at most one separator
// ('.' or ',', by the encoder's locale) and digits, after '[' and blanks.
std::optional<double> LastPercent(std::string_view text) {
  for (size_t end = text.rfind("%]"); end != std::string_view::npos && end > 0;
       end = end == 0 ? std::string_view::npos : text.rfind("%]", end - 1)) {
    size_t i = end;
    double value = 0, scale = 1;
    bool digits = false, separator = false;
    while (i > 0 && (IsDigit(text[i - 1]) || ((text[i - 1] == '.' || text[i - 1] == ',') && !separator))) {
      --i;
      if (IsDigit(text[i])) {
        value += (text[i] - '0') * scale;
        scale *= 10;
        digits = true;
      } else {
        if (!digits) break;
        separator = true;
        value /= scale;
        scale = 1;
      }
    }
    // The loop counts the fraction's digits before the separator is seen.
    size_t j = i;
    while (j > 0 && text[j - 1] == ' ') --j;
    if (digits && i < end && IsDigit(text[i]) && j > 0 && text[j - 1] == '[' && value <= 100) return value;
  }
  return std::nullopt;
}

}  // namespace

void EncoderOutput::Feed(std::string_view bytes) {
  constexpr size_t kHalf = kLineKeep / 2;
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    const std::string_view piece = bytes.substr(0, end);
    if (!piece.empty()) lastWasCr_ = false;
    // The line's first bytes go to start_, the rest to tail_, which keeps only its end.
    const size_t toStart = std::min(piece.size(), kHalf - std::min(kHalf, start_.size()));
    start_.append(piece.substr(0, toStart));
    std::string_view rest = piece.substr(toStart);
    if (rest.size() >= kHalf) {
      cut_ = cut_ || !tail_.empty() || rest.size() > kHalf;
      tail_.assign(rest.substr(rest.size() - kHalf));
    } else if (!rest.empty()) {
      tail_.append(rest);
      if (tail_.size() > kHalf) {
        tail_.erase(0, tail_.size() - kHalf);
        cut_ = true;
      }
    }
    if (!piece.empty()) {
      TakeProgress(start_);
      TakeProgress(tail_);
    }
    if (end == std::string_view::npos) break;
    const char lineEnd = bytes[end];
    // "\r\n" is one line end; "\r" alone ends oggenc's progress lines.
    if (!(lineEnd == '\n' && lastWasCr_)) EndLine();
    lastWasCr_ = lineEnd == '\r';
    bytes.remove_prefix(end + 1);
  }
}

void EncoderOutput::TakeProgress(std::string_view text) {
  if (text.find("%]") == std::string_view::npos) return;
  if (const auto p = LastPercent(text)) percent_ = p;
}

std::string EncoderOutput::Current() const { return cut_ ? start_ + "..." + tail_ : start_ + tail_; }

void EncoderOutput::EndLine() {
  const bool indented = !start_.empty() && start_[0] == '\t';
  const std::string line = Trim(Current());
  start_.clear();
  tail_.clear();
  cut_ = false;
  if (line.empty()) return;
  if (IsFailureLine(line)) lastError_ = line;
  if (!indented) {
    lastLine_ = line;
    lastLineEnded_ = true;
    return;
  }
  // Statistics (indented, no "[" of a progress line) close the encoder's
  // summary: neither they nor the line that heads them are a reason.
  if (line.find('[') == std::string::npos && lastLineEnded_) lastLine_.clear();
  lastLineEnded_ = false;
}

std::string EncoderOutput::Reason() const {
  const bool indented = !start_.empty() && start_[0] == '\t';
  const std::string pending = Trim(Current());
  if (IsFailureLine(pending)) return pending;
  if (!lastError_.empty()) return lastError_;
  return pending.empty() || indented ? lastLine_ : pending;
}

}  // namespace media
