// The window's title during a run: the share done and, once it can be told,
// the time left, so that the taskbar button shows how far a run has come.
#pragma once

#include <optional>
#include <string>

namespace app {

// "1時間5分", "1分20秒", "45秒": whole seconds, the seconds left out from an hour on.
std::string DurationText(long long seconds);

// Seconds left, from the share done (0 to 1) and the seconds since the run
// began; none while too little is done to tell (under 1% or 3 s in).
std::optional<long long> SecondsLeft(double share, double elapsedSeconds);

// "45% 残り 1分20秒 - Brimvale", or "45% - Brimvale" while the time left
// cannot be told yet.
std::string RunTitle(const std::string& title, double share, double elapsedSeconds);

// What a notification says at the end of a run: "3 個のファイルをエンコードしました。",
// and "1 個のファイルはエンコードできませんでした。" after it when any failed.
std::string RunSummary(int encoded, int failed);

}  // namespace app
