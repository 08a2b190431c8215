// The batch run on the real window with real processes of the stand-in encoder.
#include "harness.h"

#include <cstdio>
#include <set>

namespace {

using harness::Ansi;
using harness::App;
using harness::EncoderRun;
using harness::Exists;
using harness::ReadLog;
using harness::Text;

class BatchRun : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    logPath = dir + "\\encoder.log";
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", logPath.c_str());
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", nullptr);
    encoder = harness::ExeDir() + "\\test_encoder.exe";
    CreateDirectoryA((dir + "\\" + Ansi("曲")).c_str(), nullptr);
    sources = {dir + "\\a.wav", dir + "\\" + Ansi("曲") + "\\" + Ansi("ソ表") + ".wav", dir + "\\c.d.mp3"};
    outputs = {dir + "\\a.ogg", dir + "\\" + Ansi("曲") + "\\" + Ansi("ソ表") + ".ogg", dir + "\\c.d.ogg"};
    Show();
    main->form().Find("edtOggPath")->SetText(encoder);
    for (const std::string& s : sources) List().Append(harness::Utf8FromAnsi(s));
  }
  void TearDown() override {
    for (const char* name : {"BRIMVALE_TEST_LOG", "BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_FAIL_IF",
                             "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_SPAWN", "BRIMVALE_TEST_PIDS"})
      SetEnvironmentVariableA(name, nullptr);
    MainWindow::TearDown();
  }
  // Start pressed as a click does; returns when the run's handler has returned.
  void ClickStart() { SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0); }
  bool ProgressViewShown() {
    const SIZE c = ClientSize();
    RECT p;
    GetWindowRect(H("pnlProgress"), &p);
    MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&p), 2);
    return c.cx == 301 && c.cy == 60 && IsWindowVisible(H("pnlProgress")) && p.left == 0 && p.top == 0;
  }
  void ExpectFullSizeAndIdle() {
    EXPECT_EQ(ClientSize().cx, 489);
    EXPECT_EQ(ClientSize().cy, 225);
    EXPECT_FALSE(IsWindowVisible(H("pnlProgress")));
  }
  // The process is gone (its id no longer opens, or it has ended with code 0).
  static bool Gone(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return true;
    DWORD code = 1;
    const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(h, &code) && code == 0;
    CloseHandle(h);
    return ended;
  }

  std::string logPath, encoder;
  std::vector<std::string> sources, outputs;
};

TEST_F(BatchRun, ThreeFilesRunOneAfterAnotherWithTheWindowsCommandLinesAndStartupRecord) {
  const struct {
    bool hide;
    bool bareName;  // the encoder named without a folder is found beside the program
    unsigned show;
  } cases[] = {{true, false, SW_HIDE}, {false, true, SW_SHOW}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hide ? "hide console" : "show console");
    DeleteFileA(logPath.c_str());
    if (List().Count() == 0) {
      for (const std::string& s : sources) List().Append(harness::Utf8FromAnsi(s));
    }
    options->SetHideConsole(c.hide);
    const std::string enc = c.bareName ? "test_encoder.exe" : encoder;
    main->form().Find("edtOggPath")->SetText(enc);
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "300");

    std::set<std::pair<std::string, std::string>> counts;
    bool progressSeen = false;
    harness::Ticker ticker([&] {
      if (ProgressViewShown()) {
        progressSeen = true;
        counts.insert({Text(H("lblNowCount")), Text(H("lblTotalCount"))});
      }
      return false;
    });
    ClickStart();

    const std::vector<EncoderRun> runs = ReadLog(logPath);
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // The command line as built for the output, with the temporary file the
      // encoder writes in the output's place: ASCII, in the output's folder
      // (the second one a folder of code page 932 characters).
      const std::string temp = harness::OutputArgument(runs[i].commandLine);
      EXPECT_TRUE(harness::IsTempOutputFor(temp, outputs[i])) << temp;
      EXPECT_EQ(runs[i].commandLine, "\"" + enc + "\" -b 128  \"" + sources[i] + "\" --output=\"" + temp + "\"");
      // With the console hidden the encoder's standard error comes through a
      // pipe, which adds STARTF_USESTDHANDLES (0x100) to the program's 0x41.
      EXPECT_EQ(runs[i].flags, c.hide ? 0x141u : 0x41u);
      EXPECT_EQ(runs[i].show, c.show);
      EXPECT_TRUE(Exists(outputs[i]));
      EXPECT_NE(runs[i].end, -1);
      // Never two at a time: each starts after the one before has ended.
      if (i > 0) {
        EXPECT_GE(runs[i].start, runs[i - 1].end);
      }
    }
    EXPECT_TRUE(harness::TempOutputsIn(dir).empty());
    EXPECT_TRUE(harness::TempOutputsIn(dir + "\\" + Ansi("曲")).empty());
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(counts, (std::set<std::pair<std::string, std::string>>{{"1", "3"}, {"2", "3"}, {"3", "3"}}));
    ExpectFullSizeAndIdle();
    EXPECT_EQ(List().Count(), 0);
    EXPECT_NE(harness::ReadAll(iniPath).find("Count=0"), std::string::npos);
    for (const std::string& o : outputs) DeleteFileA(o.c_str());
  }
}

TEST_F(BatchRun, StopTerminatesTheRunningEncoderAndKeepsTheList) {
  // Stop by its button, and by its accelerator Alt+S while the Progress view shows.
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Alt+S" : "button");
    DeleteFileA(logPath.c_str());
    for (const std::string& o : outputs) DeleteFileA(o.c_str());
    // The first encoder runs briefly; the ones started after it would run long.
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "500");
    harness::Ticker ticker([&] {
      const size_t n = ReadLog(logPath).size();
      if (n == 1) SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
      if (n < 2) return false;
      if (byKey)
        PostMessageA(GetFocus() ? GetFocus() : Main(), WM_SYSCHAR, 's', 0);
      else
        SendMessageA(H("btnStopEncode"), BM_CLICK, 0, 0);
      return true;
    });
    ClickStart();
    const std::vector<EncoderRun> runs = ReadLog(logPath);
    ASSERT_EQ(runs.size(), 2u);
    // The first finished; the second was ended before it reached its end.
    EXPECT_NE(runs[0].end, -1);
    EXPECT_EQ(runs[1].end, -1);
    EXPECT_NE(runs[1].pid, 0u);
    EXPECT_TRUE(Gone(runs[1].pid));
    EXPECT_TRUE(Exists(outputs[0]));
    EXPECT_FALSE(Exists(outputs[1]));  // the stopped encoder's output is removed
    EXPECT_EQ(Items(), harness::Utf8FromAnsi(sources));
    ExpectFullSizeAndIdle();
    EXPECT_NE(harness::ReadAll(iniPath).find("Count=3"), std::string::npos);
  }
}

TEST_F(BatchRun, CloseRequestDuringARunStopsItAndKeepsTheWindowOpen) {
  const UINT requests[] = {WM_CLOSE, WM_QUERYENDSESSION};
  for (UINT request : requests) {
    SCOPED_TRACE(request == WM_CLOSE ? "WM_CLOSE" : "WM_QUERYENDSESSION");
    DeleteFileA(logPath.c_str());
    DeleteFileA(iniPath.c_str());
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
    LRESULT answer = -1;
    harness::Ticker ticker([&] {
      if (ReadLog(logPath).empty()) return false;
      if (request == WM_CLOSE)
        PostMessageA(Main(), WM_CLOSE, 0, 0);
      else
        answer = SendMessageA(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      return true;
    });
    ClickStart();
    const std::vector<EncoderRun> runs = ReadLog(logPath);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].end, -1);
    EXPECT_NE(runs[0].pid, 0u);
    EXPECT_TRUE(Gone(runs[0].pid));
    if (request == WM_QUERYENDSESSION) {
      EXPECT_EQ(answer, FALSE);
    }
    EXPECT_TRUE(IsWindow(Main()));
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_FALSE(Form().Closed());
    EXPECT_EQ(Items(), harness::Utf8FromAnsi(sources));
    ExpectFullSizeAndIdle();
    EXPECT_NE(harness::ReadAll(iniPath).find("Count=3"), std::string::npos);
  }
  // Idle, the log-off query is answered yes after the settings were saved.
  DeleteFileA(iniPath.c_str());
  EXPECT_NE(SendMessageA(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
  EXPECT_TRUE(Exists(iniPath));
}

TEST_F(BatchRun, AThousandEncodersThatEndAtOnceFinishWithoutAHangAndKeepTheFailures) {
  // Every entry whose name ends in 7 fails; each encoder ends as soon as it has started.
  List().Clear();
  std::vector<std::string> entries, failing;
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\f%04d.wav", i);
    entries.push_back(dir + name);
    if (i % 10 == 7) failing.push_back(dir + name);
    List().Append(entries.back());
  }
  SetEnvironmentVariableA("BRIMVALE_TEST_FAIL_IF", "7.wav");
  // A run that makes no progress for long is stopped, so a hang ends the test instead of the suite.
  std::string lastCount;
  DWORD lastChange = GetTickCount();
  bool hung = false;
  std::string report;
  harness::Ticker ticker([&] {
    if (HWND box = harness::FindMessageBox()) {
      report = harness::MessageBoxTexts(box);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return true;
    }
    const std::string count = Text(H("lblNowCount"));
    if (count != lastCount) {
      lastCount = count;
      lastChange = GetTickCount();
    } else if (IsWindowVisible(H("pnlProgress")) && GetTickCount() - lastChange > 20000) {
      hung = true;
      SendMessageA(H("btnStopEncode"), BM_CLICK, 0, 0);
    }
    return false;
  });
  ClickStart();
  SetEnvironmentVariableA("BRIMVALE_TEST_FAIL_IF", nullptr);
  EXPECT_FALSE(hung) << "no progress after entry " << lastCount;
  EXPECT_EQ(ReadLog(logPath).size(), 1000u);
  EXPECT_EQ(Items(), failing);
  EXPECT_NE(report.find(Ansi("エンコードできなかったファイルが 100 個あります。")), std::string::npos) << report;
  ExpectFullSizeAndIdle();
}

TEST_F(BatchRun, AnEncoderThatEndsAtOnceGivesItsOwnExitCode) {
  // The code is read only once the process has ended, however close the two come.
  SetEnvironmentVariableA("BRIMVALE_TEST_EXIT", "3");
  const port::EncoderCommand cmd{"\"" + encoder + "\" --output=\"" + dir + "\\x.ogg\"", {}};
  int wrong = 0, last = 0;
  for (int i = 0; i < 200; ++i) {
    win32::Win32Process p;
    ASSERT_TRUE(p.Start(cmd, true));
    const DWORD deadline = GetTickCount() + 3000;
    int code;
    while ((code = p.ExitCode()) == port::kStillActive && GetTickCount() < deadline) {
    }
    if (code != 3) {
      ++wrong;
      last = code;
    }
  }
  SetEnvironmentVariableA("BRIMVALE_TEST_EXIT", nullptr);
  EXPECT_EQ(wrong, 0) << "last wrong code " << last;
}

TEST_F(BatchRun, AStopAskedForReturnsAtOnceAndTerminateSaysWhatItEnded) {
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
  const port::EncoderCommand cmd{"\"" + encoder + "\" --output=\"" + dir + "\\x.ogg\"", {}};
  win32::Win32Process p;
  EXPECT_EQ(p.StopGraceLeftMs(), -1);
  EXPECT_FALSE(p.RequestStop());  // nothing runs yet
  ASSERT_TRUE(p.Start(cmd, true));
  const DWORD pid = p.Info().dwProcessId;
  EXPECT_EQ(p.StopGraceLeftMs(), -1);
  EXPECT_TRUE(p.RequestStop());
  // The stop is due at once; the process goes by itself, without a wait here.
  EXPECT_EQ(p.StopGraceLeftMs(), 0);
  EXPECT_FALSE(p.RequestStop());
  int code = port::kStillActive;
  for (int i = 0; i < 500 && code == port::kStillActive; ++i) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(p.WaitHandle()), 10);
    code = p.ExitCode();
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(p.StopGraceLeftMs(), -1);
  EXPECT_EQ(p.WaitHandle(), -1);  // the handles are closed
  EXPECT_FALSE(p.Terminate());    // nothing left to end
  // Terminate ends a running encoder and has waited for it.
  ASSERT_TRUE(p.Start(cmd, true));
  const DWORD second = p.Info().dwProcessId;
  EXPECT_NE(second, pid);
  EXPECT_TRUE(p.Terminate());
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, second);
  EXPECT_TRUE(!h || WaitForSingleObject(h, 0) == WAIT_OBJECT_0);
  if (h) CloseHandle(h);
  EXPECT_FALSE(p.Terminate());
}

TEST_F(BatchRun, StopEndsTheEncoderWithEverythingItStarted) {
  // The encoder starts a helper, which starts one of its own outside its process group.
  const std::string pidsPath = dir + "\\pids.txt";
  SetEnvironmentVariableA("BRIMVALE_TEST_PIDS", pidsPath.c_str());
  SetEnvironmentVariableA("BRIMVALE_TEST_SPAWN", "2");
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
  auto pids = [&] {
    std::vector<DWORD> v;
    const std::string all = harness::ReadAll(pidsPath);
    for (size_t i = 0; i < all.size();) {
      const size_t eol = all.find('\n', i);
      if (eol == std::string::npos) break;
      v.push_back(static_cast<DWORD>(std::stoul(all.substr(i, eol - i))));
      i = eol + 1;
    }
    return v;
  };
  harness::Ticker ticker([&] {
    if (pids().size() < 3) return false;
    SendMessageA(H("btnStopEncode"), BM_CLICK, 0, 0);
    return true;
  });
  ClickStart();
  SetEnvironmentVariableA("BRIMVALE_TEST_SPAWN", nullptr);
  SetEnvironmentVariableA("BRIMVALE_TEST_PIDS", nullptr);
  const std::vector<DWORD> started = pids();
  ASSERT_EQ(started.size(), 3u);
  for (DWORD pid : started) {
    // Each goes within moments of the stop; ten seconds at most.
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    const bool running = h && WaitForSingleObject(h, 10000) == WAIT_TIMEOUT;
    if (h) CloseHandle(h);
    EXPECT_FALSE(running) << "process " << pid << " still runs";
    if (running) {
      if (HANDLE k = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(k, 1);
        CloseHandle(k);
      }
    }
  }
  EXPECT_EQ(Items(), harness::Utf8FromAnsi(sources));
  ExpectFullSizeAndIdle();
}

TEST_F(BatchRun, DuringARunTheKeyboardReachesStopOnlyAndAfterItTheFocusIsBack) {
  // Keys are posted to the focused window, as the keyboard delivers them.
  HWND optionsDialog = static_cast<win32::Win32Form&>(options->form()).hwnd();
  for (const WPARAM press : {VK_RETURN, VK_SPACE}) {
    SCOPED_TRACE(press == VK_RETURN ? "Enter" : "Space");
    DeleteFileA(logPath.c_str());
    SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
    SetFocus(H("btnClearList"));
    int step = 0;
    std::vector<std::string> focusDuringRun;
    bool stopIsDefault = false, dialogSeen = false;
    harness::Ticker ticker([&] {
      if (HWND box = harness::FindMessageBox()) {
        dialogSeen = true;
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        return false;
      }
      if (IsWindowVisible(optionsDialog)) {
        dialogSeen = true;
        PostMessageA(optionsDialog, WM_CLOSE, 0, 0);
        return false;
      }
      if (!ProgressViewShown() || ReadLog(logPath).empty()) return false;
      HWND focus = GetFocus();
      HWND to = focus ? focus : Main();
      focusDuringRun.push_back(focus == H("btnStopEncode") ? "stop" : Text(focus));
      // Tab, then the accelerators of Add, of the encoder box's label and of Start.
      const std::pair<UINT, WPARAM> keys[] = {
          {WM_KEYDOWN, VK_TAB}, {WM_SYSCHAR, 'a'}, {WM_SYSCHAR, 'o'}, {WM_SYSCHAR, 'g'}};
      if (step < static_cast<int>(std::size(keys))) {
        PostMessageA(to, keys[step].first, keys[step].second, 0);
        ++step;
        return false;
      }
      stopIsDefault = (GetWindowLongA(H("btnStopEncode"), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      PostMessageA(to, WM_KEYDOWN, press, 0);
      if (press == VK_SPACE) PostMessageA(to, WM_KEYUP, press, 0xC0000001);
      return true;
    });
    // Alt+G starts the run without taking the focus from the Clear button.
    Key(WM_SYSCHAR, 'g');
    const std::vector<EncoderRun> runs = ReadLog(logPath);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].end, -1);  // stopped
    EXPECT_FALSE(dialogSeen);
    ASSERT_FALSE(focusDuringRun.empty());
    for (const std::string& f : focusDuringRun) EXPECT_EQ(f, "stop");
    EXPECT_TRUE(stopIsDefault);
    EXPECT_EQ(Items(), harness::Utf8FromAnsi(sources));
    ExpectFullSizeAndIdle();
    // Afterwards the focus is where it was, and Enter presses that button again.
    EXPECT_EQ(GetFocus(), H("btnClearList")) << harness::Utf8FromAnsi(Text(GetFocus()));
    Key(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(ReadLog(logPath).size(), 1u);
    for (const std::string& s : sources) List().Append(harness::Utf8FromAnsi(s));
  }
}

TEST_F(BatchRun, AnEntryThatIsItsOwnOutputByAnyNameFailsAndKeepsItsBytes) {
  // The output folder is the sources' own folder; each entry names x.ogg or
  // "Long Source.ogg" there, so its output is the entry itself.
  const std::string music = dir + "\\Music Folder";
  CreateDirectoryA(music.c_str(), nullptr);
  CreateDirectoryA((music + "\\sub").c_str(), nullptr);
  const std::string bytes(16044, 'S');
  for (const char* name : {"x.ogg", "Long Source.ogg"}) {
    if (FILE* f = std::fopen((music + "\\" + name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  char shortName[MAX_PATH] = {};
  GetShortPathNameA((music + "\\Long Source.ogg").c_str(), shortName, MAX_PATH);
  // Wine makes short names of its own for long ones, as Windows does.
  ASSERT_NE(std::string(shortName), "");
  ASSERT_EQ(std::string(shortName).find("Long Source"), std::string::npos) << shortName;
  const std::vector<std::string> own = {music + "\\.\\x.ogg", music + "\\sub\\..\\x.ogg", music + "\\\\x.ogg",
                                        dir + "\\MUSIC FOLDER\\X.OGG", shortName};
  List().Clear();
  for (const std::string& e : own) List().Append(e);
  const std::string control = music + "\\y.wav";
  List().Append(control);
  main->form().Find("edtOutputDir")->SetText(music);
  std::string report;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    report = harness::MessageBoxTexts(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  ClickStart();
  const std::vector<EncoderRun> runs = ReadLog(logPath);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].commandLine.find(control), std::string::npos);
  EXPECT_TRUE(Exists(music + "\\y.ogg"));
  EXPECT_EQ(Items(), own);
  EXPECT_NE(report.find(Ansi("エンコードできなかったファイルが 5 個あります。")), std::string::npos) << report;
  EXPECT_EQ(harness::ReadAll(music + "\\x.ogg"), bytes);
  EXPECT_EQ(harness::ReadAll(music + "\\Long Source.ogg"), bytes);
}

TEST_F(BatchRun, NoToTheOgglameWarningChangesNothing) {
  main->form().Find("edtOggPath")->SetText("C:\\tools\\ogglame.exe");
  std::string title, texts;
  bool yes = false, no = false, ok = false;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    title = Text(box);
    texts = harness::MessageBoxTexts(box);
    const auto shown = [&](int id) { return GetDlgItem(box, id) && IsWindowVisible(GetDlgItem(box, id)); };
    yes = shown(IDYES);
    no = shown(IDNO);
    ok = shown(IDOK);
    PostMessageA(box, WM_COMMAND, IDNO, 0);
    return true;
  });
  ClickStart();
  EXPECT_EQ(title, Ansi("警告"));
  EXPECT_NE(texts.find(Ansi("Ogg Vorbisエンコーダのバージョンが古いため\n正常にエンコード出来ない可能性があります。\n"
                            "続けますか？")),
            std::string::npos);
  EXPECT_TRUE(yes);
  EXPECT_TRUE(no);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ReadLog(logPath).empty());
  EXPECT_EQ(Items(), harness::Utf8FromAnsi(sources));
  ExpectFullSizeAndIdle();
  EXPECT_FALSE(Exists(iniPath));  // nothing saved
}

TEST_F(BatchRun, AnEncoderThatCannotStartIsReportedAndTheListKept) {
  main->form().Find("edtOggPath")->SetText(dir + "\\missing-encoder.exe");
  std::string title, texts;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    title = Text(box);
    texts = harness::MessageBoxTexts(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  ClickStart();
  EXPECT_EQ(title, "Brimvale");
  EXPECT_NE(texts.find(Ansi("Ogg Vorbis Encoderが実行できませんでした。")), std::string::npos);
  EXPECT_EQ(Items(), harness::Utf8FromAnsi(sources));
  ExpectFullSizeAndIdle();
  EXPECT_FALSE(Exists(iniPath));
}

}  // namespace
