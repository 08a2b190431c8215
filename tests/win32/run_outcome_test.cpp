// Each file's fate on the Windows front end: the marks drawn in the list, a
// failed entry's reason as its tooltip, the failure message's details, and
// the keyboard and the context menu during a run.
#include "harness.h"

#include "platform/win32/controls.h"
#include "platform/win32/details_dialog.h"

#include <commctrl.h>

namespace {

using harness::Ansi;
using harness::App;
using harness::Text;

class ListMarks : public harness::MainWindow {
 protected:
  win32::ListBox& Native() { return static_cast<win32::ListBox&>(List()); }
  RECT EntryRect(int i) {
    RECT r{};
    SendMessageA(H("lstSrcFile"), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // How many pixels of the entry's leading square (the entry's height wide)
  // are near the colour, as the list shows them now.
  int PixelsNear(int entry, COLORREF colour) {
    HWND list = H("lstSrcFile");
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT r = EntryRect(entry);
    HDC dc = GetDC(list);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.left + (r.bottom - r.top) + 1; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (std::abs(GetRValue(c) - GetRValue(colour)) < 40 && std::abs(GetGValue(c) - GetGValue(colour)) < 40 &&
            std::abs(GetBValue(c) - GetBValue(colour)) < 40)
          ++n;
      }
    ReleaseDC(list, dc);
    return n;
  }
  // The leftmost column of the entry where anything but the list's background is drawn.
  int FirstInk(int entry) {
    HWND list = H("lstSrcFile");
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT r = EntryRect(entry);
    HDC dc = GetDC(list);
    const COLORREF back = GetSysColor(COLOR_WINDOW);
    int first = -1;
    for (int x = r.left; x < r.right && first < 0; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (GetPixel(dc, x, y) != back) {
          first = x;
          break;
        }
    ReleaseDC(list, dc);
    return first;
  }
  std::string TipText() {
    char buf[512] = {};
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = H("lstSrcFile");
    ti.uId = 1;
    ti.lpszText = buf;
    SendMessageA(Native().TipWindow(), TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return buf;
  }
  bool TipEmpty() {
    const RECT r = TipRect();
    return IsRectEmpty(&r) != FALSE;
  }
  RECT TipRect() {
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = H("lstSrcFile");
    ti.uId = 1;
    SendMessageA(Native().TipWindow(), TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti));
    return ti.rect;
  }
  void PointAt(int entry) {
    const RECT r = EntryRect(entry);
    SendMessageA(H("lstSrcFile"), WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2));
  }
};

const COLORREF kBlue = RGB(0x1f, 0x5f, 0xd0), kGreen = RGB(0x1a, 0x8a, 0x2e), kRed = RGB(0xd0, 0x20, 0x20),
               kGrey = RGB(0x80, 0x80, 0x80);

TEST_F(ListMarks, EachMarkIsDrawnBeforeItsEntryAndWithoutMarksTheListIsAsBefore) {
  Show();
  for (const char* n : {"C:\\a.wav", "C:\\b.wav", "C:\\c.wav", "C:\\d.wav", "C:\\e.wav"}) List().Append(n);
  const int plainInk = FirstInk(4), plainExtent = Native().HorizontalExtent();
  // Without marks the text starts at the list's own place: no room is left for them.
  EXPECT_LE(plainInk, EntryRect(4).left + 3);

  List().SetMark(0, ui::Mark::Running);
  List().SetMark(1, ui::Mark::Done);
  List().SetMark(2, ui::Mark::Failed, "ERROR: Input file is not a WAV file");
  List().SetMark(3, ui::Mark::Skipped);
  const struct {
    int entry;
    COLORREF colour;
  } marks[] = {{0, kBlue}, {1, kGreen}, {2, kRed}, {3, kGrey}};
  for (const auto& m : marks) {
    SCOPED_TRACE(m.entry);
    EXPECT_GE(PixelsNear(m.entry, m.colour), 4);
    // No other entry's colour in its square.
    for (const auto& other : marks) {
      if (other.entry != m.entry) {
        EXPECT_EQ(PixelsNear(m.entry, other.colour), 0);
      }
    }
  }
  // An entry without a mark has an empty square, and every text moves past the squares.
  for (const auto& m : marks) EXPECT_EQ(PixelsNear(4, m.colour), 0);
  const int height = EntryRect(4).bottom - EntryRect(4).top;
  EXPECT_GE(FirstInk(4), plainInk + height);
  EXPECT_GE(Native().HorizontalExtent(), plainExtent + height);

  // The marks stay beside their entries when others go (the list paints once
  // the loop has run).
  List().Delete(0);
  App().ProcessMessages();
  EXPECT_EQ(List().MarkOf(0), ui::Mark::Done);
  EXPECT_EQ(List().MarkOf(1), ui::Mark::Failed);
  EXPECT_EQ(List().TipOf(1), "ERROR: Input file is not a WAV file");
  EXPECT_GE(PixelsNear(1, kRed), 4);

  // With the last mark gone the list looks as it did.
  for (int i = 0; i < List().Count(); ++i) List().SetMark(i, ui::Mark::None);
  App().ProcessMessages();
  EXPECT_EQ(FirstInk(3), plainInk);
  EXPECT_EQ(Native().HorizontalExtent(), plainExtent);
}

TEST_F(ListMarks, SelectionAndFocusAreDrawnAsTheSystemDrawsThem) {
  Show();
  List().Append("C:\\a.wav");
  List().Append("C:\\b.wav");
  List().SetMark(0, ui::Mark::Done);
  List().SetSelected(0, true);
  SetFocus(H("lstSrcFile"));
  App().ProcessMessages();
  HWND list = H("lstSrcFile");
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const RECT r = EntryRect(0);
  HDC dc = GetDC(list);
  // The selected entry's background past its text is the highlight colour.
  EXPECT_EQ(GetPixel(dc, r.right - 5, (r.top + r.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  const RECT other = EntryRect(1);
  EXPECT_EQ(GetPixel(dc, other.right - 5, (other.top + other.bottom) / 2), GetSysColor(COLOR_WINDOW));
  ReleaseDC(list, dc);
}

TEST_F(ListMarks, AFailedEntrysReasonIsItsTooltipUntilItRunsAgainOrGoes) {
  Show();
  for (const char* n : {"C:\\a.wav", "C:\\b.wav", "C:\\c.wav"}) List().Append(n);
  const std::string reason = "出力先のフォルダに書き込めません";
  List().SetMark(0, ui::Mark::Done);
  List().SetMark(1, ui::Mark::Failed, reason);
  // An entry without a reason makes no tooltip.
  PointAt(0);
  EXPECT_EQ(Native().TipWindow(), nullptr);
  PointAt(1);
  ASSERT_NE(Native().TipWindow(), nullptr);
  EXPECT_EQ(TipText(), Ansi(reason));
  const RECT tool = TipRect(), entry = EntryRect(1);
  EXPECT_TRUE(EqualRect(&tool, &entry));
  // Elsewhere the tool is empty.
  PointAt(2);
  EXPECT_TRUE(TipEmpty());
  EXPECT_EQ(TipText(), "");
  // Run again: the reason is gone with the mark.
  PointAt(1);
  EXPECT_EQ(TipText(), Ansi(reason));
  List().SetMark(1, ui::Mark::Running);
  EXPECT_TRUE(TipEmpty());
  PointAt(1);
  EXPECT_EQ(TipText(), "");
  // Removed: the entry that moves into its place has no reason of its own.
  List().SetMark(1, ui::Mark::Failed, reason);
  PointAt(1);
  List().Delete(1);
  EXPECT_TRUE(TipEmpty());
  PointAt(1);
  EXPECT_EQ(TipText(), "");
}

// The texts of the details dialog's controls, by their ids.
struct DetailsSeen {
  bool seen = false;
  std::string text, toggleBefore, toggleAfter, box, copied;
  bool boxHiddenFirst = false, boxShownAfter = false, readOnly = false;
  int heightBefore = 0, heightAfter = 0;
};

std::string Clipboard() {
  std::string s;
  if (!OpenClipboard(nullptr)) return s;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) s = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return s;
}

int ClientHeight(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r.bottom;
}

class FailureMessage : public harness::MainWindow {};

TEST_F(FailureMessage, TheDetailsOpenBelowTheMessageSelectableAndCopyable) {
  Show();
  const std::string text = "2 個のファイルを変換できませんでした。\n\na.wav: 終了コード 3\nb.wav: ERROR: x";
  const std::string details = "C:\\a.wav: 終了コード 3\nC:\\b.wav: ERROR: x";
  DetailsSeen seen;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    seen.seen = true;
    seen.text = harness::MessageBoxTexts(box);
    HWND toggle = GetDlgItem(box, win32::kDetailsButtonId), edit = GetDlgItem(box, win32::kDetailsBoxId);
    seen.toggleBefore = Text(toggle);
    seen.boxHiddenFirst = !IsWindowVisible(edit);
    seen.heightBefore = ClientHeight(box);
    SendMessageA(toggle, BM_CLICK, 0, 0);
    seen.toggleAfter = Text(toggle);
    seen.boxShownAfter = IsWindowVisible(edit);
    seen.heightAfter = ClientHeight(box);
    seen.readOnly = (GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) != 0 && IsWindowEnabled(edit);
    seen.box = Text(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_COPY, 0, 0);
    seen.copied = Clipboard();
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  App().ShowMessage(text, details);
  ASSERT_TRUE(seen.seen);
  // The message as the message box shows it, one text.
  EXPECT_EQ(seen.text, Ansi(text) + "|");
  EXPECT_EQ(seen.toggleBefore, Ansi("詳細を表示(&D)"));
  EXPECT_EQ(seen.toggleAfter, Ansi("詳細を隠す(&D)"));
  EXPECT_TRUE(seen.boxHiddenFirst);
  EXPECT_TRUE(seen.boxShownAfter);
  EXPECT_GT(seen.heightAfter, seen.heightBefore);
  EXPECT_TRUE(seen.readOnly);
  const std::string expected = Ansi("C:\\a.wav: 終了コード 3\r\nC:\\b.wav: ERROR: x");
  EXPECT_EQ(seen.box, expected);
  EXPECT_EQ(seen.copied, expected);
}

TEST_F(FailureMessage, WithoutDetailsItIsThePlainMessageBox) {
  Show();
  bool plain = false, seen = false;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    seen = true;
    plain = GetDlgItem(box, win32::kDetailsButtonId) == nullptr && GetDlgItem(box, IDOK) != nullptr;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  App().ShowMessage("x", "");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(plain);
}

class RunKeyboard : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    logPath = dir + "\\encoder.log";
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", logPath.c_str());
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
    Show();
    main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
    for (const char* n : {"\\a.wav", "\\b.wav", "\\c.wav"}) {
      sources.push_back(dir + n);
      List().Append(sources.back());
    }
  }
  void TearDown() override {
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", nullptr);
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", nullptr);
    MainWindow::TearDown();
  }
  bool Running() { return IsWindowVisible(H("pnlProgress")) && !harness::ReadLog(logPath).empty(); }
  HWND OpenMenu() { return FindWindowA("#32768", nullptr); }
  // Whether each item of the context menu is grayed, in its order (separators left out).
  std::vector<bool> Grayed() {
    std::vector<bool> g;
    HMENU menu = Form().PopupMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if (!(state & MF_SEPARATOR)) g.push_back((state & MF_GRAYED) != 0);
    }
    return g;
  }
  std::string logPath;
  std::vector<std::string> sources;
};

TEST_F(RunKeyboard, TheMenuKeyDuringARunFindsEveryListCommandGrayedAndEscStops) {
  std::vector<bool> grayedDuringRun;
  int step = 0;
  harness::Ticker ticker([&] {
    HWND focus = GetFocus() ? GetFocus() : Main();
    switch (step) {
      case 0:
        if (!Running()) return false;
        // The menu key, as the keyboard delivers it.
        PostMessageA(focus, WM_KEYDOWN, VK_APPS, 0);
        PostMessageA(focus, WM_KEYUP, VK_APPS, 0xC0000001);
        ++step;
        return false;
      case 1:
        if (!OpenMenu()) return false;
        grayedDuringRun = Grayed();
        // Down to リストをクリア and Enter, then Esc for a menu that stays open.
        for (int i = 0; i < 4; ++i) PostMessageA(focus, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        ++step;
        return false;
      case 2:
        if (OpenMenu()) return false;
        // Esc in the Progress view is Stop.
        PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
      default:
        return true;
    }
  });
  SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0);
  EXPECT_EQ(grayedDuringRun, std::vector<bool>(5, true));
  // Nothing was cleared, and the run was stopped in its first file.
  EXPECT_EQ(Items(), sources);
  const std::vector<harness::EncoderRun> runs = harness::ReadLog(logPath);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].end, -1);
  EXPECT_FALSE(IsWindowVisible(H("pnlProgress")));

  // After the run the commands are there again.
  bool opened = false;
  std::vector<bool> grayedAfter;
  harness::Ticker after([&] {
    if (!OpenMenu()) return false;
    opened = true;
    grayedAfter = Grayed();
    EndMenu();
    return true;
  });
  SetFocus(H("lstSrcFile"));
  Key(WM_KEYUP, VK_APPS);
  EXPECT_TRUE(opened);
  EXPECT_EQ(grayedAfter, std::vector<bool>(5, false));
}

}  // namespace
