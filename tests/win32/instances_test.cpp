// brimvale.exe started many times in a quick loop: one window takes every
// file, exactly one program stays, and its save on close holds them all. And
// the hand-over's guards: a window takes names only from another process of
// its user while that sender still waits, and a start hands names only to a
// window of its user.
#include <set>

#include "app/instances.h"
#include "harness.h"
#include "platform/win32/instance_channel.h"
#include "settings/profile.h"

namespace {

constexpr int kTrials = 5;
constexpr int kLaterStarts = 50;

// Handles the messages of this thread while waiting, so that a start looking
// for the running window is never held up by a window of this process.
void Pump(DWORD ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The entries of the window's list, read through the list box's messages
// from this process. The wide messages, with room to spare: Wine's reply to a
// narrow LB_GETTEXT from another process can be longer than LB_GETTEXTLEN said.
std::set<std::string> ListedIn(HWND window, int& count) {
  HWND list = FindWindowExA(window, nullptr, "ListBox", nullptr);
  std::set<std::string> items;
  count = list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : -1;
  for (int i = 0; i < count; ++i) {
    const LRESULT len = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    if (len < 0) continue;
    std::vector<wchar_t> w(static_cast<size_t>(len) * 2 + 64, L'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(w.data()));
    char ansi[4096] = {};
    WideCharToMultiByte(CP_ACP, 0, w.data(), -1, ansi, sizeof ansi - 1, nullptr, nullptr);
    items.insert(ansi);
  }
  return items;
}

TEST(ManyStarts, EveryFileOfFiftyQuickStartsReachesTheOneWindowAndItsSave) {
  int namesArrived = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial + 1));
    // The settings file lies beside the copy of the program.
    const std::string dir = harness::FreshDir();
    const std::string exe = dir + "\\brimvale.exe", ini = dir + "\\brimvale.ini";
    ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), exe.c_str(), FALSE));

    std::vector<PROCESS_INFORMATION> started;
    std::set<std::string> expected;
    // At once, without waiting for the first window: some starts find it
    // still being created. Relative names, made absolute by each start.
    for (int i = 0; i <= kLaterStarts; ++i) {
      const std::string name = i == 0 ? "first.wav" : "track " + std::to_string(i) + ".wav";
      std::string line = "\"" + exe + "\" \"" + name + "\"";
      PROCESS_INFORMATION pi;
      ASSERT_TRUE(harness::StartProcess(line, dir, pi));
      CloseHandle(pi.hThread);
      started.push_back(pi);
      expected.insert(dir + "\\" + name);
    }

    // Every start but one hands its file over and ends, successfully.
    std::vector<PROCESS_INFORMATION> running = started;
    const DWORD deadline = GetTickCount() + 120000;
    while (running.size() > 1 && static_cast<LONG>(deadline - GetTickCount()) > 0) {
      std::vector<PROCESS_INFORMATION> left;
      for (const PROCESS_INFORMATION& pi : running) {
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
          left.push_back(pi);
          continue;
        }
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
      }
      running.swap(left);
      Pump(20);
    }
    Pump(300);
    size_t alive = 0;
    for (const PROCESS_INFORMATION& pi : running) alive += WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0;
    EXPECT_EQ(alive, 1u) << "programs left running";
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES)
        << "a start that handed its file over saved the settings";

    if (alive == 1) {
      const HWND window = harness::MainWindowOf(running[0].dwProcessId);
      ASSERT_NE(window, nullptr);
      int shown = 0;
      EXPECT_EQ(ListedIn(window, shown), expected) << "the window's list";
      EXPECT_EQ(shown, kLaterStarts + 1);
      // Exit: the window saves and closes.
      PostMessageA(window, WM_CLOSE, 0, 0);
      EXPECT_EQ(WaitForSingleObject(running[0].hProcess, 30000), WAIT_OBJECT_0);
      settings::Profile saved(harness::ReadAll(ini));
      const int count = saved.ReadInteger("List", "Count", -1);
      std::set<std::string> listed;
      for (int i = 0; i < count; ++i) listed.insert(saved.ReadString("List", std::to_string(i), ""));
      EXPECT_EQ(count, kLaterStarts + 1);
      EXPECT_EQ(listed, expected) << "the saved list";
      if (count == kLaterStarts + 1 && listed == expected) namesArrived += count;
    }
    for (const PROCESS_INFORMATION& pi : started) {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
    }
  }
  std::printf("%d trials of %d starts: %d of %d names arrived\n", kTrials, kLaterStarts + 1, namesArrived,
              kTrials * (kLaterStarts + 1));
}

// The running window's side, in this process: the sender's identity comes
// from a stand-in, asked about the window each message names as its sender.
class InstanceWindow : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    channel = std::make_unique<win32::Win32InstanceChannel>(
        "Local\\BrimvaleTest-" + std::to_string(GetCurrentProcessId()), ui::MainFormDesc().className);
    channel->sameUser = [this](HWND from) {
      asked.push_back(from);
      return senderIsThisUser;
    };
    main->TakeNamesFrom(*channel);
    Show();
    sender = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(sender);
    MainWindow::TearDown();
  }
  // WM_COPYDATA as a start sends it; the window's answer.
  LRESULT Hand(const std::string& message, ULONGLONG stamp, ULONG_PTR kind = win32::kNamesCopyData) {
    std::string payload(win32::kStampBytes, '\0');
    for (DWORD i = 0; i < win32::kStampBytes; ++i) payload[i] = static_cast<char>((stamp >> (8 * i)) & 0xFF);
    payload += message;
    COPYDATASTRUCT data{kind, static_cast<DWORD>(payload.size()), payload.data()};
    return SendMessageA(Main(), WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
  }
  bool Listed(const std::string& name) {
    const auto items = Items();
    return std::find(items.begin(), items.end(), name) != items.end();
  }

  std::unique_ptr<win32::Win32InstanceChannel> channel;
  HWND sender = nullptr;
  bool senderIsThisUser = true;
  std::vector<HWND> asked;
};

TEST_F(InstanceWindow, TakesNamesOnlyFromAProcessOfItsUserThatStillWaits) {
  struct Case {
    const char* what;
    bool thisUser;
    long long age;  // ms since the sender stamped it
    ULONG_PTR kind;
    size_t extra;  // bytes beyond the name, making the message longer than any a start sends
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a start of this user", true, 0, win32::kNamesCopyData, 0, true},
      {"a process of another user", false, 0, win32::kNamesCopyData, 0, false},
      {"a message whose sender has given up", true, 10000, win32::kNamesCopyData, 0, false},
      {"a message just within the sender's wait", true, 8000, win32::kNamesCopyData, 0, true},
      {"a message from the future", true, -60000, win32::kNamesCopyData, 0, false},
      {"the earlier format", true, 0, 0x42564E31, 0, false},
      {"the format of names in the code page", true, 0, 0x42564E32, 0, false},
      {"a message beyond the cap", true, 0, win32::kNamesCopyData, port::kLongestInstanceMessage, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "C:\\handed" + std::to_string(++n) + ".wav";
    senderIsThisUser = c.thisUser;
    asked.clear();
    std::string message = app::PackNames({name});
    message += std::string(c.extra, 'x');
    const LRESULT answer = Hand(message, GetTickCount64() - static_cast<ULONGLONG>(c.age), c.kind);
    harness::App().ProcessMessages();
    EXPECT_EQ(answer, c.taken ? TRUE : FALSE) << c.what;
    EXPECT_EQ(Listed(name), c.taken) << c.what;
    if (c.kind == win32::kNamesCopyData && !c.extra) {
      EXPECT_EQ(asked, std::vector<HWND>{sender}) << c.what << ": the sender's window was asked about";
    }
  }
}

TEST(InstanceIdentity, OnlyAnotherProcessOfThisUserTakesPart) {
  // This process, and no window at all, never do.
  HWND mine = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_FALSE(win32::OtherProcessOfThisUser(mine));
  EXPECT_FALSE(win32::OtherProcessOfThisUser(nullptr));
  DestroyWindow(mine);

  // A running instance of this user: a start hands it names only when its
  // window is found to be this user's.
  const std::string dir = harness::FreshDir();
  const std::string exe = dir + "\\brimvale.exe";
  ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), exe.c_str(), FALSE));
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(harness::StartProcess("\"" + exe + "\"", dir, pi));
  const HWND window = harness::WaitForMainWindow(pi);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(win32::OtherProcessOfThisUser(window));

  win32::Win32InstanceChannel start(win32::InstanceMutexName(), ui::MainFormDesc().className);
  start.sameUser = [](HWND) { return false; };
  EXPECT_EQ(start.Send(app::PackNames({dir + "\\foreign.wav"})), port::SendResult::NotDelivered);
  start.sameUser = win32::OtherProcessOfThisUser;
  // The window's own check of this start is the real one.
  EXPECT_EQ(start.Send(app::PackNames({dir + "\\mine.wav"})), port::SendResult::Delivered);
  int count = 0;
  EXPECT_EQ(ListedIn(window, count), std::set<std::string>{dir + "\\mine.wav"});

  PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace
