// Today's desktops: the window scaled with the monitor's DPI, the list's
// Delete and Ctrl+A keys and its sideways scrolling, the settings file of a
// standard user, and the verb where HKEY_CLASSES_ROOT refuses it.
#include "harness.h"

#include <cstdlib>

#include "platform/win32/run_care.h"

namespace {

using harness::App;

RECT ChildRect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The main window created on a monitor of the given DPI.
class ScaledWindow : public harness::MainWindow {
 protected:
  void Create(int dpi) {
    App().dpi = dpi;
    MainWindow::SetUp();
    App().dpi = 0;
  }
  void SetUp() override {}
  void TearDown() override {
    App().dpi = 0;
    MainWindow::TearDown();
  }
  // Every control at its designed bounds times dpi / 96, edge by edge.
  void ExpectScaled(int dpi) {
    for (const ui::ControlDesc& c : ui::MainFormDesc().controls) {
      SCOPED_TRACE(c.name);
      const RECT r = ChildRect(H(c.name));
      const ui::Rect& b = c.bounds;
      // A label sized to its text keeps its right edge only.
      if (!c.Has(ui::AlignRight)) {
        EXPECT_EQ(r.left, MulDiv(b.left, dpi, 96));
      }
      EXPECT_EQ(r.top, MulDiv(b.top, dpi, 96));
      EXPECT_EQ(r.right, MulDiv(b.left + b.width, dpi, 96));
      EXPECT_EQ(r.bottom, MulDiv(b.top + b.height, dpi, 96));
    }
  }
  LONG FontHeight() {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageA(H("btnStartEncode"), WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight * harness::FormFontHeight() / 12;
  }
};

TEST_F(ScaledWindow, At144DpiEveryBoundAndTheFontGrowByHalf) {
  Create(144);
  Show();
  const SIZE client = ClientSize();
  EXPECT_NEAR(client.cx, 733, 1);
  EXPECT_NEAR(client.cy, 337, 1);
  ExpectScaled(144);
  EXPECT_EQ(FontHeight(), 18);
  // The core still speaks in the designed units.
  EXPECT_EQ(main->form().ClientWidth(), 489);
  EXPECT_EQ(main->form().ClientHeight(), 225);
  EXPECT_EQ(main->form().Get<ui::Control>("lstSrcFile").Bounds(), (ui::Rect{4, 48, 481, 112}));
}

// The Progress view's compact size and panel position scale as well, and the
// full size comes back whole.
TEST_F(ScaledWindow, TheProgressViewIsScaledToo) {
  Create(144);
  Show();
  bool shown = false;
  harness::Ticker seen([&] {
    if (!IsWindowVisible(H("pnlProgress"))) return false;
    const SIZE c = ClientSize();
    EXPECT_NEAR(c.cx, 452, 1);
    EXPECT_NEAR(c.cy, 90, 1);
    const RECT p = ChildRect(H("pnlProgress"));
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.right, MulDiv(301, 144, 96));
    shown = true;
    PostMessageA(H("btnStopEncode"), BM_CLICK, 0, 0);
    return true;
  });
  main->form().Get<ui::Control>("edtOggPath").SetText(harness::ExeDir() + "\\test_encoder.exe");
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "5000");
  List().Append(dir + "\\a.wav");
  SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0);
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", nullptr);
  EXPECT_TRUE(shown);
  EXPECT_NEAR(ClientSize().cx, 733, 1);
  EXPECT_NEAR(ClientSize().cy, 337, 1);
}

// WM_DPICHANGED lays the window out anew, both ways; at 96 exactly as designed.
TEST_F(ScaledWindow, DpiChangeRescalesTheWindowBothWays) {
  Create(96);
  Show();
  RECT w;
  GetWindowRect(Main(), &w);
  RECT suggested{w.left, w.top, w.left + 800, w.top + 400};
  SendMessageA(Main(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_NEAR(ClientSize().cx, 733, 1);
  EXPECT_NEAR(ClientSize().cy, 337, 1);
  ExpectScaled(144);
  EXPECT_EQ(FontHeight(), 18);
  SendMessageA(Main(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(ClientSize().cx, 489);
  EXPECT_EQ(ClientSize().cy, 225);
  ExpectScaled(96);
  EXPECT_EQ(FontHeight(), 12);
}

class ListKeysAndScrolling : public harness::MainWindow {
 protected:
  void PressWith(BYTE modifier, WPARAM key) {
    BYTE keys[256];
    GetKeyboardState(keys);
    if (modifier) keys[modifier] = 0x80;
    SetKeyboardState(keys);
    Key(WM_KEYDOWN, key);
    if (modifier) keys[modifier] = 0;
    SetKeyboardState(keys);
  }
  int Extent() { return static_cast<int>(SendMessageA(H("lstSrcFile"), LB_GETHORIZONTALEXTENT, 0, 0)); }
  int Width() {
    RECT r;
    GetClientRect(H("lstSrcFile"), &r);
    return r.right;
  }
};

TEST_F(ListKeysAndScrolling, DeleteRemovesTheSelectionAndCtrlASelectsAll) {
  Show();
  for (const char* n : {"a", "b", "c", "d"}) List().Append(n);
  SetFocus(H("lstSrcFile"));
  List().SetSelected(1, true);
  List().SetSelected(3, true);
  PressWith(0, VK_DELETE);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a", "c"}));
  PressWith(VK_CONTROL, 'A');
  EXPECT_TRUE(List().Selected(0) && List().Selected(1));
  PressWith(0, VK_DELETE);
  EXPECT_TRUE(Items().empty());
  // Delete elsewhere (the edit box) is the edit box's own.
  List().Append("x");
  List().SetSelected(0, true);
  SetFocus(H("edtOggPath"));
  PressWith(0, VK_DELETE);
  EXPECT_EQ(Items(), std::vector<std::string>{"x"});
}

TEST_F(ListKeysAndScrolling, TheSidewaysRangeFollowsTheWidestEntry) {
  Show();
  List().Append("short");
  EXPECT_LT(Extent(), Width());
  const std::string longPath = "C:\\" + std::string(200, 'w') + "\\a.wav";
  List().Append(longPath);
  EXPECT_GT(Extent(), Width());
  EXPECT_TRUE(GetWindowLongA(H("lstSrcFile"), GWL_STYLE) & WS_HSCROLL);
  List().Delete(1);
  EXPECT_LT(Extent(), Width());
  List().Append(longPath);
  List().Clear();
  EXPECT_EQ(Extent(), 0);
}

// A settings file system whose program folder refuses new files, as Program
// Files does a standard user.
class ReadOnlyProgramFolder : public win32::Win32FileSystem {
 public:
  bool CanCreateFileIn(const std::string& folder) override {
    probed.push_back(folder);
    return false;
  }
  std::vector<std::string> probed;
};

// A run holds the system awake (the state the next caller replaces shows it)
// and lets it sleep again at its end; its end with no window is nothing.
TEST(RunCare, TheSystemStaysAwakeOnlyDuringTheRun) {
  win32::Win32RunCare care;
  care.KeepAwake(true);
  const EXECUTION_STATE during = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  care.KeepAwake(false);
  const EXECUTION_STATE after = SetThreadExecutionState(ES_CONTINUOUS);
  EXPECT_TRUE(during & ES_SYSTEM_REQUIRED) << std::hex << during;
  EXPECT_FALSE(after & ES_SYSTEM_REQUIRED) << std::hex << after;
  EXPECT_EQ(win32::MainWindowOfThread(), nullptr);
  care.RunEnded("1 個のファイルをエンコードしました。");
}

TEST(SettingsLocation, AnUnwritableProgramFolderSendsTheFileToAppData) {
  const std::string exeDir = harness::FreshDir(), appData = harness::FreshDir();
  const std::string exe = exeDir + "\\brimvale.exe";
  ReadOnlyProgramFolder readOnly;
  const std::string path = win32::ChooseSettingsPath(exe, appData, readOnly);
  EXPECT_EQ(path, appData + "\\Brimvale\\brimvale.ini");
  EXPECT_EQ(readOnly.probed, std::vector<std::string>{exeDir});
  // Its folder is there, so a save lands.
  win32::IniFileStore store(path);
  EXPECT_TRUE(store.Write("[Setting]\r\nOggPath=oggenc.exe\r\n"));
  EXPECT_EQ(harness::ReadAll(appData + "\\Brimvale\\brimvale.ini"), "[Setting]\r\nOggPath=oggenc.exe\r\n");

  // A writable folder keeps the file beside the program (its probe leaves nothing behind).
  win32::Win32FileSystem fs;
  EXPECT_EQ(win32::ChooseSettingsPath(exe, appData, fs), exeDir + "\\brimvale.ini");
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((exeDir + "\\*").c_str(), &found);
  int entries = 0;
  do entries += found.cFileName[0] != '.';
  while (FindNextFileA(h, &found));
  FindClose(h);
  EXPECT_EQ(entries, 0);

  // An existing file beside the program wins, writable folder or not.
  win32::IniFileStore(exeDir + "\\brimvale.ini").Write("[List]\r\nCount=0\r\n");
  EXPECT_EQ(win32::ChooseSettingsPath(exe, appData, readOnly), exeDir + "\\brimvale.ini");
  EXPECT_FALSE(win32::AppDataFolder().empty());
}

// HKEY_CLASSES_ROOT as a standard user meets it: keys cannot be created there.
class RefusingClassesRoot : public win32::Win32Registry {
 public:
  RefusingClassesRoot() : Win32Registry(HKEY_CLASSES_ROOT) {}
  bool OpenKey(const std::string& path, bool create) override {
    if (create) return false;
    return Win32Registry::OpenKey(path, false);
  }
};

std::unique_ptr<port::Registry> Refusing() { return std::make_unique<RefusingClassesRoot>(); }

std::string UserDefault(const std::string& path) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
  char buf[4096] = {};
  DWORD size = sizeof buf;
  const LONG r = RegQueryValueExA(k, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::string(buf) : "<none>";
}

TEST(StandardUserVerb, RefusedByTheClassesRootItLandsUnderTheUserAndIsRemovedThere) {
  // Both extensions with a type, so only the refusal stands in the way.
  for (const char* ext : {".wav", ".mp3"}) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ext, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    char type[256] = {};
    DWORD size = sizeof type;
    if (RegQueryValueExA(k, "", nullptr, nullptr, reinterpret_cast<BYTE*>(type), &size) != ERROR_SUCCESS || !type[0])
      RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("BrimvaleTest.audio"), 19);
    RegCloseKey(k);
  }
  const std::string exe = "C:\\Program Files\\Brimvale\\brimvale.exe";
  settings::RegistryShellVerb verb(&Refusing, exe, settings::kVerbCaption, &win32::CurrentUserRegistry);
  verb.Register();
  for (const char* ext : {".wav", ".mp3"}) {
    const std::string key =
        std::string("Software\\Classes\\SystemFileAssociations\\") + ext + "\\shell\\BrimvaleEncode";
    EXPECT_EQ(UserDefault(key), harness::Ansi("&Brimvaleに送る")) << ext;
    EXPECT_EQ(UserDefault(key + "\\command"), "\"" + exe + "\" \"%1\"") << ext;
  }
  verb.Unregister();
  for (const char* ext : {".wav", ".mp3"}) {
    const std::string key =
        std::string("Software\\Classes\\SystemFileAssociations\\") + ext + "\\shell\\BrimvaleEncode";
    EXPECT_EQ(UserDefault(key), "<none>") << ext;
    EXPECT_EQ(UserDefault(key + "\\command"), "<none>") << ext;
  }
}

}  // namespace

namespace {

// The system's DPI as the user set it (LogPixels), 96 when unset.
DWORD LogPixels() {
  DWORD dpi = 96, size = sizeof dpi;
  RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", RRF_RT_REG_DWORD, nullptr, &dpi, &size);
  return dpi;
}

// brimvale.exe itself, started with the system at 144 DPI (the setting a
// user makes), lays its main window out half as large again. Wine reads the
// setting once per session: run-wine.sh runs this in a prefix set to 144.
TEST(ProgramAtHighDpi, TheMainWindowsClientAreaIs733By337) {
  if (LogPixels() != 144) GTEST_SKIP() << "the prefix is not set to 144 DPI";
  const std::string dir = harness::FreshDir();
  const std::string exe = dir + "\\brimvale.exe";
  ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), exe.c_str(), FALSE));
  std::string line = "\"" + exe + "\"";
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(harness::StartProcess(line, dir, pi));
  const HWND window = harness::WaitForMainWindow(pi);
  RECT client{};
  if (window) {
    GetClientRect(window, &client);
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_NE(window, nullptr) << "the main window did not appear";
  EXPECT_NEAR(client.right, 733, 1);
  EXPECT_NEAR(client.bottom, 337, 1);
}

}  // namespace

namespace {

// The pixels a caption paints in a box of the given size with the font.
std::vector<COLORREF> Render(HFONT font, const std::string& text, int width, int height, UINT flags) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT r{0, 0, width, height};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_SINGLELINE);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

class FallbackFont : public harness::MainWindow {};

// With whichever gothic is installed (Wine has IPAPGothic, not the designed
// face), every caption fits its box whole and every label's accelerator
// underline lies inside the label's 12 pixels.
TEST_F(FallbackFont, CaptionsFitAndAcceleratorsShowInsideTheirBoxes) {
  Show();
  for (const ui::ControlDesc& c : ui::MainFormDesc().controls) {
    if (c.caption.empty() || (c.kind != ui::Kind::Label && c.kind != ui::Kind::Button) || c.Has(ui::AlignRight))
      continue;
    SCOPED_TRACE(c.name);
    HWND h = H(c.name);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    RECT box;
    GetClientRect(h, &box);
    const std::string text = harness::Ansi(c.caption);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, font);
    RECT need{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    const int room = c.kind == ui::Kind::Button ? box.right - 6 : box.right;
    EXPECT_LE(need.right, room) << c.caption;
    if (c.kind != ui::Kind::Label || text.find('&') == std::string::npos) continue;
    // The underline is what the prefix adds to the caption drawn without it.
    std::string plain = text;
    plain.erase(plain.find('&'), 1);
    EXPECT_NE(Render(font, text, box.right, box.bottom, 0), Render(font, plain, box.right, box.bottom, DT_NOPREFIX))
        << "no underline inside the box";
  }
}

// The caption-less group box is a horizontal rule: something of it is drawn.
TEST_F(FallbackFont, TheGroupBoxRuleIsDrawn) {
  Show();
  HWND rule = H("GroupBox1");
  RedrawWindow(Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  GetClientRect(rule, &r);
  HDC dc = GetDC(rule);
  // The etched frame's colours, along the whole width.
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  int drawn = 0, columns = 0;
  for (int x = 10; x < r.right - 10; x += 7, ++columns) {
    bool line = false;
    for (int y = 0; y < r.bottom; ++y) {
      const COLORREF c = GetPixel(dc, x, y);
      line = line || c == shadow || c == light;
    }
    drawn += line;
  }
  ReleaseDC(rule, dc);
  EXPECT_EQ(drawn, columns);
}

}  // namespace
