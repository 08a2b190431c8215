// Outputs appear only when whole, on Windows: the file calls the run relies
// on, runs whose encoder ends badly, outputs that cannot be replaced, and
// brimvale.exe killed in the middle of a run.
#include "harness.h"

#include <algorithm>
#include <thread>

#include "app/temp_outputs.h"

namespace {

using harness::Ansi;
using harness::Exists;
using harness::ReadAll;
using harness::WriteBytes;

// Opened as a player or a virus scanner opens a file: shared for reading and
// writing, not for its deletion.
HANDLE Hold(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Closes the handle after ms on a thread of its own, while the caller waits in a call.
std::thread CloseLater(HANDLE h, DWORD ms) {
  return std::thread([h, ms] {
    Sleep(ms);
    CloseHandle(h);
  });
}

std::string Tag(DWORD pid, HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(process, &created, &exited, &kernel, &user);
  return std::to_string(pid) + "-" +
         std::to_string((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

TEST(TempOutputFiles, CreateNewFileMakesAnEmptyFileOnlyWhereNothingStands) {
  const std::string dir = harness::FreshDir();
  WriteBytes(dir + "\\victim.ogg", "precious");
  WriteBytes(dir + "\\taken.part", "older");
  CreateDirectoryA((dir + "\\folder.part").c_str(), nullptr);
  ASSERT_TRUE(CreateHardLinkA((dir + "\\link.part").c_str(), (dir + "\\victim.ogg").c_str(), nullptr));
  using C = port::FileSystem::Created;
  const struct {
    std::string name;
    C result;
  } cases[] = {{"new.part", C::Yes},       {Ansi("表.part"), C::Yes}, {"taken.part", C::Exists},
               {"folder.part", C::Exists}, {"link.part", C::Exists},  {"missing\\x.part", C::Failed}};
  win32::Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "\\" + c.name;
    EXPECT_EQ(fs.CreateNewFile(harness::Utf8FromAnsi(path)), c.result);
    if (c.result == C::Yes) {
      EXPECT_TRUE(Exists(path));
      EXPECT_EQ(ReadAll(path), "");
    }
  }
  // Nothing was written through the name that stood there.
  EXPECT_EQ(ReadAll(dir + "\\victim.ogg"), "precious");
  EXPECT_EQ(ReadAll(dir + "\\taken.part"), "older");
}

TEST(TempOutputFiles, ReplaceFilePutsTheFileInTheNamesPlaceOrChangesNothing) {
  const std::string dir = harness::FreshDir();
  enum Standing { Nothing, File, HardLink, HeldFile, HeldForAMoment, Folder };
  const struct {
    const char* why;
    Standing standing;
    bool replaced;
  } cases[] = {
      {"nothing at the name", Nothing, true},
      {"an older file", File, true},
      {"a hard link: the name is replaced, the file it shares stays", HardLink, true},
      {"a file a player holds open", HeldFile, false},
      {"a file held for a moment, as a scanner does", HeldForAMoment, true},
      {"a folder", Folder, false},
  };
  win32::Win32FileSystem fs;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string from = dir + "\\.brimvale-1-2-" + std::to_string(++n) + ".part";
    const std::string to = dir + "\\" + Ansi("曲") + std::to_string(n) + ".ogg";
    const std::string other = dir + "\\other" + std::to_string(n) + ".ogg";
    WriteBytes(from, "whole new output");
    if (c.standing == Folder) {
      CreateDirectoryA(to.c_str(), nullptr);
      WriteBytes(to + "\\inside.txt", "kept");
    } else if (c.standing != Nothing) {
      WriteBytes(to, "older output");
    }
    if (c.standing == HardLink) {
      ASSERT_TRUE(CreateHardLinkA(other.c_str(), to.c_str(), nullptr));
    }
    HANDLE held = c.standing == HeldFile || c.standing == HeldForAMoment ? Hold(to) : INVALID_HANDLE_VALUE;
    std::thread release;
    if (c.standing == HeldForAMoment) release = CloseLater(held, 300);
    EXPECT_EQ(fs.ReplaceFile(from, harness::Utf8FromAnsi(to)), c.replaced);
    if (release.joinable()) release.join();
    if (c.standing == HeldFile) CloseHandle(held);
    if (c.replaced) {
      EXPECT_EQ(ReadAll(to), "whole new output");
      EXPECT_FALSE(Exists(from));
    } else {
      EXPECT_EQ(ReadAll(from), "whole new output");
      EXPECT_EQ(c.standing == Folder ? ReadAll(to + "\\inside.txt") : ReadAll(to),
                c.standing == Folder ? "kept" : "older output");
    }
    if (c.standing == HardLink) {
      EXPECT_EQ(ReadAll(other), "older output");
    }
  }
}

TEST(TempOutputFiles, RemoveFileWaitsOutAMomentsHoldButNotALongOne) {
  const std::string dir = harness::FreshDir();
  const std::string briefly = dir + "\\briefly.part", long_ = dir + "\\long.part";
  WriteBytes(briefly, "x");
  WriteBytes(long_, "x");
  win32::Win32FileSystem fs;
  std::thread release = CloseLater(Hold(briefly), 300);
  EXPECT_TRUE(fs.RemoveFile(briefly));
  release.join();
  EXPECT_FALSE(Exists(briefly));
  HANDLE held = Hold(long_);
  EXPECT_FALSE(fs.RemoveFile(long_));
  EXPECT_TRUE(Exists(long_));
  CloseHandle(held);
  EXPECT_TRUE(fs.RemoveFile(long_));
  EXPECT_FALSE(fs.RemoveFile(dir + "\\missing.part"));
}

TEST(TempOutputFiles, ListFolderNamesTheFolderItWasGivenHoweverItEnds) {
  // "ソ表" ends in the byte 0x5C, the second byte of "表".
  const std::string dir = harness::FreshDir();
  const std::string folder = dir + "\\" + Ansi("ソ表");
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "x").c_str(), nullptr);  // a neighbour whose name begins like it
  WriteBytes(folder + "\\a.part", "");
  WriteBytes(folder + "\\" + Ansi("曲") + ".ogg", "");
  const std::vector<std::string> inside = {"a.part", "曲.ogg"};
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  win32::Win32FileSystem fs;
  const struct {
    std::string folder;
    std::vector<std::string> names;
  } cases[] = {
      {folder, inside},        {folder + "\\", inside}, {folder + "/", inside}, {"", inside},  // the current folder
      {"C:", inside},  // the current folder of drive C
      {dir + "\\missing", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = fs.ListFolder(harness::Utf8FromAnsi(c.folder));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.folder;
  }
  SetCurrentDirectoryA(cwd);
}

TEST(TempOutputFiles, InstanceRunningTellsARunningProgramFromOneThatEndedOrAPidUsedAgain) {
  win32::Win32FileSystem fs;
  const std::string own = fs.InstanceTag();
  EXPECT_EQ(own.substr(0, own.find('-')), std::to_string(GetCurrentProcessId()));
  EXPECT_EQ(own, Tag(GetCurrentProcessId(), GetCurrentProcess()));
  EXPECT_TRUE(fs.InstanceRunning(own));

  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "30000");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(harness::StartProcess("\"" + harness::ExeDir() + "\\test_encoder.exe\"", "", pi));
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", nullptr);
  const std::string tag = Tag(pi.dwProcessId, pi.hProcess);
  const std::string pid = std::to_string(pi.dwProcessId);
  EXPECT_TRUE(fs.InstanceRunning(tag));
  // The same process id with another creation time: a program that ended and whose id was given again.
  EXPECT_FALSE(fs.InstanceRunning(pid + "-1"));
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  // Ended, while this handle keeps its process object.
  EXPECT_FALSE(fs.InstanceRunning(tag));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Gone altogether.
  EXPECT_FALSE(fs.InstanceRunning(tag));

  // Tags of no form this program makes are taken for running programs: their files stay.
  for (const std::string& odd :
       {std::string("12"), std::string("-5"), std::string("12-"), std::string("12-3-4"), std::string("ab-5"),
        pid + "-x", std::string("4294967296-1"), std::string("99999999999-1"), std::string("1-123456789012345678901")})
    EXPECT_TRUE(fs.InstanceRunning(odd)) << odd;
}

// Runs of the real window whose encoders end badly or whose outputs cannot
// take the new file.
class WholeOutputs : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    logPath = dir + "\\encoder.log";
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", logPath.c_str());
    source = dir + "\\a.wav";
    output = dir + "\\a.ogg";
    Show();
    main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  }
  void TearDown() override {
    for (const char* name : kVariables) SetEnvironmentVariableA(name, nullptr);
    MainWindow::TearDown();
  }
  // Runs the list with the encoder's environment; stop (when given) acts during
  // the run and returns true once it has acted. The failure message's texts.
  std::string Run(const std::vector<std::pair<const char*, const char*>>& env, std::function<bool()> stop = nullptr) {
    for (const char* name : kVariables)
      if (std::string(name) != "BRIMVALE_TEST_LOG") SetEnvironmentVariableA(name, nullptr);
    for (const auto& [name, value] : env) SetEnvironmentVariableA(name, value);
    DeleteFileA(logPath.c_str());
    std::string report;
    harness::Ticker ticker([&] {
      if (HWND box = harness::FindMessageBox()) {
        report = harness::MessageBoxTexts(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
      }
      if (stop && stop()) stop = nullptr;
      return false;
    });
    SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0);
    return report;
  }
  // The temporary file the first encoder was told to write, once it has written it.
  std::string WrittenTemp() {
    const std::vector<harness::EncoderRun> runs = harness::ReadLog(logPath);
    if (runs.empty()) return {};
    const std::string temp = harness::OutputArgument(runs[0].commandLine);
    return ReadAll(temp).empty() ? std::string() : temp;
  }

  static constexpr const char* kVariables[] = {"BRIMVALE_TEST_LOG",       "BRIMVALE_TEST_SLEEP_MS",
                                               "BRIMVALE_TEST_EXIT",      "BRIMVALE_TEST_CRASH",
                                               "BRIMVALE_TEST_NO_OUTPUT", "BRIMVALE_TEST_HOLD_OUTPUT"};
  std::string logPath, source, output;
};

TEST_F(WholeOutputs, AnEncoderThatEndsBadlyLeavesTheOutputsNameAsItWas) {
  enum End { ByItself, Stop, Close };
  const struct {
    const char* why;
    std::vector<std::pair<const char*, const char*>> env;
    End end;
    const char* reason;  // in the failure message; none after a stop
  } cases[] = {
      {"exit code 1 after writing", {{"BRIMVALE_TEST_EXIT", "1"}}, ByItself, "終了コード 1"},
      {"a crash after writing", {{"BRIMVALE_TEST_CRASH", "1"}}, ByItself, "終了コード "},
      {"exit code 0 without writing", {{"BRIMVALE_TEST_NO_OUTPUT", "1"}}, ByItself, "出力ファイルができませんでした"},
      {"Stop while the encoder holds its file open",
       {{"BRIMVALE_TEST_SLEEP_MS", "30000"}, {"BRIMVALE_TEST_HOLD_OUTPUT", "1"}},
       Stop,
       nullptr},
      {"a close request while the encoder holds its file open",
       {{"BRIMVALE_TEST_SLEEP_MS", "30000"}, {"BRIMVALE_TEST_HOLD_OUTPUT", "1"}},
       Close,
       nullptr},
  };
  for (const auto& c : cases) {
    for (const bool older : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (older ? ", an older output" : ", no older output"));
      DeleteFileA(output.c_str());
      if (older) WriteBytes(output, "older output, whole");
      List().Clear();
      List().Append(source);
      bool acted = false;
      const std::string report = Run(c.env, [&] {
        if (c.end == ByItself || WrittenTemp().empty()) return false;
        if (c.end == Stop)
          SendMessageA(H("btnStopEncode"), BM_CLICK, 0, 0);
        else
          PostMessageA(Main(), WM_CLOSE, 0, 0);
        return acted = true;
      });
      const std::vector<harness::EncoderRun> runs = harness::ReadLog(logPath);
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_TRUE(harness::IsTempOutputFor(harness::OutputArgument(runs[0].commandLine), output));
      if (c.end != ByItself) {
        EXPECT_TRUE(acted);
        EXPECT_EQ(runs[0].end, -1);  // ended before its time
        EXPECT_EQ(report, "");
      } else {
        EXPECT_NE(report.find(Ansi(c.reason)), std::string::npos) << report;
      }
      if (older) {
        EXPECT_EQ(ReadAll(output), "older output, whole");
      } else {
        EXPECT_FALSE(Exists(output));
      }
      EXPECT_EQ(harness::TempOutputsIn(dir), std::vector<std::string>{});
      EXPECT_EQ(Items(), std::vector<std::string>{source});
    }
  }
}

TEST_F(WholeOutputs, AnOutputThatCannotBeReplacedFailsItsEntryAndStaysAsItWas) {
  const std::string second = dir + "\\b.wav", secondOutput = dir + "\\b.ogg";
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder at the output's name" : "an output a player holds open");
    HANDLE player = INVALID_HANDLE_VALUE;
    DeleteFileA(output.c_str());
    if (folder) {
      ASSERT_TRUE(CreateDirectoryA(output.c_str(), nullptr));
      WriteBytes(output + "\\inside.txt", "kept");
    } else {
      WriteBytes(output, "older output, whole");
      player = Hold(output);
      ASSERT_NE(player, INVALID_HANDLE_VALUE);
    }
    DeleteFileA(secondOutput.c_str());
    List().Clear();
    List().Append(source);
    List().Append(second);
    const std::string report = Run({});
    if (player != INVALID_HANDLE_VALUE) CloseHandle(player);
    EXPECT_NE(report.find(Ansi("出力先のファイルを置き換えられません")), std::string::npos) << report;
    EXPECT_EQ(folder ? ReadAll(output + "\\inside.txt") : ReadAll(output), folder ? "kept" : "older output, whole");
    // The run went on with the next entry.
    EXPECT_EQ(harness::ReadLog(logPath).size(), 2u);
    EXPECT_TRUE(Exists(secondOutput));
    EXPECT_EQ(Items(), std::vector<std::string>{source});
    EXPECT_EQ(harness::TempOutputsIn(dir), std::vector<std::string>{});
    if (folder) {
      DeleteFileA((output + "\\inside.txt").c_str());
      RemoveDirectoryA(output.c_str());
    }
  }
}

TEST_F(WholeOutputs, NamesPlantedInTheOutputsFolderNeitherStopTheRunNorGoUnlessTheirProgramEnded) {
  // Names of the temporary files' form whose process ids no program can have,
  // and one of a program that ended (this process id, another creation time).
  const std::vector<std::string> odd = {".brimvale-12-3-4-1.part", ".brimvale-4294967296-1-1.part",
                                        ".brimvale-99999999999999999999-1-1.part"};  // in name order
  for (const std::string& name : odd) WriteBytes(dir + "\\" + name, "planted");
  const std::string ended = ".brimvale-" + std::to_string(GetCurrentProcessId()) + "-1-1.part";
  WriteBytes(dir + "\\" + ended, "left");
  List().Append(source);
  EXPECT_EQ(Run({}), "");
  EXPECT_EQ(ReadAll(output), "OggS test output\n");
  std::vector<std::string> left = harness::TempOutputsIn(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, odd);
  EXPECT_EQ(Items(), std::vector<std::string>{});
}

TEST_F(WholeOutputs, ATemporaryFileHeldForAMomentAfterStopIsStillRemoved) {
  // A virus scanner looks into the new file just as Stop ends the encoder.
  List().Append(source);
  std::thread release;
  Run({{"BRIMVALE_TEST_SLEEP_MS", "30000"}}, [&] {
    const std::string temp = WrittenTemp();
    if (temp.empty()) return false;
    HANDLE scanner = Hold(temp);
    SendMessageA(H("btnStopEncode"), BM_CLICK, 0, 0);
    release = CloseLater(scanner, 300);
    return true;
  });
  ASSERT_TRUE(release.joinable());
  release.join();
  EXPECT_EQ(harness::TempOutputsIn(dir), std::vector<std::string>{});
  EXPECT_FALSE(Exists(output));
}

TEST_F(WholeOutputs, TheTemporaryFileOfADriveRootOrDriveRelativeOutputLiesInTheOutputsFolder) {
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  const std::string root = "C:\\bv" + std::to_string(GetCurrentProcessId()) + "root";
  const struct {
    std::string entry, output;  // as the run names them
    std::string where;          // where the output lands
  } cases[] = {
      {root + ".wav", root + ".ogg", root + ".ogg"},
      {"C:" + Ansi("曲") + ".wav", "C:" + Ansi("曲") + ".ogg", dir + "\\" + Ansi("曲") + ".ogg"},
      {"rel.wav", "rel.ogg", dir + "\\rel.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    List().Clear();
    List().Append(harness::Utf8FromAnsi(c.entry));
    EXPECT_EQ(Run({}), "");
    const std::vector<harness::EncoderRun> runs = harness::ReadLog(logPath);
    ASSERT_EQ(runs.size(), 1u);
    const std::string temp = harness::OutputArgument(runs[0].commandLine);
    EXPECT_TRUE(harness::IsTempOutputFor(temp, c.output)) << temp;
    EXPECT_EQ(runs[0].commandLine,
              "\"" + harness::ExeDir() + "\\test_encoder.exe\" -b 128  \"" + c.entry + "\" --output=\"" + temp + "\"");
    EXPECT_EQ(ReadAll(c.where), "OggS test output\n");
    EXPECT_EQ(harness::TempOutputsIn(harness::FolderPart(c.where)), std::vector<std::string>{});
    DeleteFileA(c.where.c_str());
  }
  SetCurrentDirectoryA(cwd);
}

// brimvale.exe itself, in a folder of its own with its settings file beside it.
class WholeOutputsProgram : public WholeOutputs {
 protected:
  void SetUp() override {
    WholeOutputs::SetUp();
    home = dir + "\\program";
    music = dir + "\\" + Ansi("曲");
    CreateDirectoryA(home.c_str(), nullptr);
    CreateDirectoryA(music.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), (home + "\\brimvale.exe").c_str(), FALSE));
    WriteBytes(home + "\\brimvale.ini", "[Setting]\r\nOggPath=" + harness::ExeDir() +
                                            "\\test_encoder.exe\r\n[List]\r\nCount=1\r\n0=" + music + "\\a.wav\r\n");
  }
  void TearDown() override {
    for (PROCESS_INFORMATION& pi : started) {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
        if (HWND w = harness::MainWindowOf(pi.dwProcessId)) PostMessageA(w, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      }
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    WholeOutputs::TearDown();
  }
  // Starts the program and waits for its window; null when none appeared.
  HWND StartProgram(PROCESS_INFORMATION& pi) {
    if (!harness::StartProcess("\"" + home + "\\brimvale.exe\"", home, pi)) return nullptr;
    started.push_back(pi);
    return harness::WaitForMainWindow(pi);
  }
  // Presses the window's button with the caption.
  static bool Press(HWND window, const std::string& caption) {
    struct Search {
      std::string caption;
      HWND found;
    } s{Ansi(caption), nullptr};
    EnumChildWindows(
        window,
        [](HWND h, LPARAM p) {
          auto* search = reinterpret_cast<Search*>(p);
          if (harness::ClassName(h) != "Button" || harness::Text(h) != search->caption) return TRUE;
          search->found = h;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found) PostMessageA(s.found, BM_CLICK, 0, 0);
    return s.found != nullptr;
  }
  // Waits up to 20 s for the condition.
  static bool Within20s(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
      if (condition()) return true;
      Sleep(50);
    }
    return condition();
  }

  std::string home, music;
  std::vector<PROCESS_INFORMATION> started;
};

TEST_F(WholeOutputsProgram, AKilledProgramsTemporaryFileGoesAtTheNextStartAndARunningOnesStays) {
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "60000");
  SetEnvironmentVariableA("BRIMVALE_TEST_HOLD_OUTPUT", "1");
  PROCESS_INFORMATION first;
  const HWND window = StartProgram(first);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Press(window, "開始(&G)..."));
  ASSERT_TRUE(Within20s([&] { return !WrittenTemp().empty(); }));
  const std::string killedTemp = WrittenTemp();
  EXPECT_TRUE(harness::IsTempOutputFor(killedTemp, music + "\\a.ogg", first.dwProcessId)) << killedTemp;
  const DWORD encoder = harness::ReadLog(logPath)[0].pid;

  // This test's own program starts beside it, with a journal that names the
  // same folder: the running program's file stays, while one left by a
  // program of an earlier time under the same process id goes.
  const std::string earlier = music + "\\.brimvale-" + std::to_string(first.dwProcessId) + "-1-1.part";
  WriteBytes(earlier, "left");
  // The journal holds its folders as the program does, in UTF-8.
  WriteBytes(dir + "\\brimvale.parts", harness::Utf8FromAnsi(harness::FolderPart(killedTemp)) + "\n");
  {
    app::TempOutputs second(fs, win32::WindowsTraits().path, dir + "\\brimvale.parts");
    second.RemoveAbandoned();
  }
  EXPECT_FALSE(Exists(earlier));
  EXPECT_EQ(ReadAll(killedTemp), "OggS test output\n");

  // Killed in the middle of the run: the encoder goes with it, its file stays.
  ASSERT_TRUE(TerminateProcess(first.hProcess, 1));
  WaitForSingleObject(first.hProcess, 20000);
  HANDLE e = OpenProcess(SYNCHRONIZE, FALSE, encoder);
  if (e) {
    EXPECT_EQ(WaitForSingleObject(e, 20000), WAIT_OBJECT_0);
    CloseHandle(e);
  }
  EXPECT_TRUE(Exists(killedTemp));
  EXPECT_FALSE(Exists(music + "\\a.ogg"));

  // The next start removes it, and keeps the file of a program that runs (this test's).
  const std::string running = music + "\\.brimvale-" + fs.InstanceTag() + "-1.part";
  WriteBytes(running, "running");
  PROCESS_INFORMATION next;
  ASSERT_NE(StartProgram(next), nullptr);
  EXPECT_TRUE(Within20s([&] { return !Exists(killedTemp); })) << killedTemp;
  EXPECT_EQ(ReadAll(running), "running");
  EXPECT_FALSE(Exists(music + "\\a.ogg"));
}

TEST_F(WholeOutputsProgram, ATemporaryFileHeldPastTheRunsEndIsRemovedByTheNextStart) {
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "60000");
  PROCESS_INFORMATION first;
  const HWND window = StartProgram(first);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Press(window, "開始(&G)..."));
  ASSERT_TRUE(Within20s([&] { return !WrittenTemp().empty(); }));
  const std::string temp = WrittenTemp();
  // Another program holds the file from before Stop until after the program has closed.
  HANDLE other = Hold(temp);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const std::string ini = home + "\\brimvale.ini";
  DeleteFileA(ini.c_str());
  ASSERT_TRUE(Press(window, "停止(&S)"));
  // The run saves the settings as it ends.
  EXPECT_TRUE(Within20s([&] { return Exists(ini); }));
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(Exists(temp));
  CloseHandle(other);

  PROCESS_INFORMATION next;
  ASSERT_NE(StartProgram(next), nullptr);
  EXPECT_TRUE(Within20s([&] { return !Exists(temp); })) << temp;
  EXPECT_FALSE(Exists(music + "\\a.ogg"));
}

}  // namespace
