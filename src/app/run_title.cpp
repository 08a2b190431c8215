/*
 * Formats a run's progress for the window title and its end summary: RunTitle shows the truncated
 * percent and adds the time left only when SecondsLeft can estimate it, spelled by DurationText.
 */
#include "app/run_title.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace app {

std::string DurationText(long long seconds) {
  seconds = std::max(0LL, seconds);
  // 3725 s gives h=1, m=2, s=5, shown as 1時間2分.
  const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return text::Decimal(h) + "時間" + text::Decimal(m) + "分";
  if (m > 0) return text::Decimal(m) + "分" + text::Decimal(s) + "秒";
  return text::Decimal(s) + "秒";
}

std::optional<long long> SecondsLeft(double share, double elapsedSeconds) {
  // The negated comparisons also refuse NaN; share 0.25 after 30 s gives ceil(30*0.75/0.25) = 90
  // seconds.
  if (!(share >= 0.01) || !(elapsedSeconds >= 3) || share > 1) return std::nullopt;
  // At the pace so far; rounded up, so that the last seconds do not read 0.
  return static_cast<long long>(std::ceil(elapsedSeconds * (1 - share) / share));
}

std::string RunTitle(const std::string& title, double share, double elapsedSeconds) {
  // Truncated, so 0.999 reads 99% until the share reaches 1.
  const int percent = static_cast<int>(std::clamp(share, 0.0, 1.0) * 100);
  std::string t = text::Decimal(percent) + "%";
  if (const auto left = SecondsLeft(share, elapsedSeconds)) t += " 残り " + DurationText(*left);
  return t + " - " + title;
}

std::string RunSummary(int encoded, int failed) {
  std::string s = text::Decimal(encoded) + " 個のファイルをエンコードしました。";
  if (failed > 0) s += text::Decimal(failed) + " 個のファイルはエンコードできませんでした。";
  return s;
}

}  // namespace app
