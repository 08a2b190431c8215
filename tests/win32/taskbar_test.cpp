// The taskbar button's progress during a run, seen through the seam that
// takes it in the system taskbar's place: it follows the bar, on the main
// window's button, and is taken away when the run is over.
#include "harness.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win32/taskbar.h"

namespace {

struct Shown {
  HWND window;
  int position;
  int max;
  int bar;  // the bar's position at that moment
};

class Taskbar : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    win32::SetTaskbarProgressSink([this](HWND w, int position, int max) {
      shown.push_back({w, position, max, static_cast<int>(SendMessageA(H("barProgress"), PBM_GETPOS, 0, 0))});
    });
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", (dir + "\\encoder.log").c_str());
    Show();
    main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  }
  void TearDown() override {
    win32::SetTaskbarProgressSink(nullptr);
    for (const char* v : {"BRIMVALE_TEST_LOG", "BRIMVALE_TEST_STDERR_FILE", "BRIMVALE_TEST_SLEEP_MS"})
      SetEnvironmentVariableA(v, nullptr);
    MainWindow::TearDown();
  }
  std::vector<Shown> shown;
};

TEST_F(Taskbar, TheMainWindowsButtonFollowsTheEncodersProgressAndIsClearedAfterTheRun) {
  char captures[MAX_PATH];
  std::snprintf(captures, sizeof captures, "%s/progress_c.txt", OGGENC_CAPTURES);
  SetEnvironmentVariableA("BRIMVALE_TEST_STDERR_FILE", captures);
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "1500");
  List().Append(dir + "\\a.wav");
  SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0);

  ASSERT_FALSE(shown.empty());
  std::vector<int> positions;
  for (const Shown& s : shown) {
    EXPECT_EQ(s.window, Main()) << "the button of the main window, not of the bar";
    EXPECT_EQ(s.max, ui::ProgressBar::kMax);
    EXPECT_EQ(s.bar, std::max(s.position, 0)) << "the button shows what the bar shows";
    if (s.position >= 0) positions.push_back(s.position);
  }
  // The encoder's progress lines (32.5%, 63.5%, 94.4%) reached the button, in order.
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(positions.back(), 325);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_LT(shown.back().position, 0) << "no progress on the button once the run is over";
}

}  // namespace
