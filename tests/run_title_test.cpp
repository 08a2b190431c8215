// The title a run shows: the share done and the time left, once it can be told.
#include <gtest/gtest.h>

#include <string>

#include "app/run_title.h"

namespace {

TEST(RunTitle, ShareAndTimeLeftForAssortedMomentsOfARun) {
  struct Case {
    double share, elapsed;
    const char* title;
  };
  const Case cases[] = {
      {0, 0, "0% - Brimvale"},                      // the start
      {0.005, 60, "0% - Brimvale"},                 // too little done to tell
      {0.5, 2, "50% - Brimvale"},                   // too early to tell
      {0.45, 65.5, "45% 残り 1分21秒 - Brimvale"},  // 80.06 s left, rounded up
      {0.5, 10, "50% 残り 10秒 - Brimvale"},
      {0.1, 3600, "10% 残り 9時間0分 - Brimvale"},  // hours without the seconds
      {0.25, 1300, "25% 残り 1時間5分 - Brimvale"},
      {0.999, 1000, "99% 残り 2秒 - Brimvale"},  // never "0秒" while work is left
      {1, 500, "100% 残り 0秒 - Brimvale"},
      {1.5, 10, "100% - Brimvale"},  // a share past the end tells nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::RunTitle("Brimvale", c.share, c.elapsed), c.title) << c.share << " " << c.elapsed;
}

TEST(RunTitle, DurationsInJapanese) {
  EXPECT_EQ(app::DurationText(0), "0秒");
  EXPECT_EQ(app::DurationText(59), "59秒");
  EXPECT_EQ(app::DurationText(60), "1分0秒");
  EXPECT_EQ(app::DurationText(3599), "59分59秒");
  EXPECT_EQ(app::DurationText(3600), "1時間0分");
  EXPECT_EQ(app::DurationText(90061), "25時間1分");
  EXPECT_EQ(app::DurationText(-5), "0秒");
}

TEST(RunTitle, WhatTheEndOfARunSays) {
  EXPECT_EQ(app::RunSummary(3, 0), "3 個のファイルをエンコードしました。");
  EXPECT_EQ(app::RunSummary(0, 2), "0 個のファイルをエンコードしました。2 個のファイルはエンコードできませんでした。");
}

}  // namespace
