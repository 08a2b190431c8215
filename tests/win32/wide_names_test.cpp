// Names in any language: they enter whole (a wide drop, arguments, the
// hand-over from a second start), are listed and saved whole, survive a
// restart, and each becomes its own output from its own bytes, whatever the
// system's code page (the tests run under 932 and again under 1252). The
// encoder, which reads its command line in the code page, gets today's
// command line for a name the code page holds and the source on its standard
// input for one it does not.
#include "harness.h"

#include "platform/win32/text.h"
#include "settings/profile.h"
#include "settings/settings_file.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

namespace {

using harness::Ansi;

// "<bytes> <FNV-1a 64 in hex>", as the stand-in encoder logs what it read.
std::string Digest(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::to_string(bytes.size()) + " " + hex;
}

bool InCodePage(const std::string& utf8) { return win32::InCodePage(utf8).has_value(); }

// A drop as the shell makes it today: a DROPFILES block with wide names.
HGLOBAL MakeWideDrop(const std::vector<std::string>& names) {
  std::wstring all;
  for (const std::string& n : names) all += win32::Wide(n) + L'\0';
  all += L'\0';
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + all.size() * sizeof(wchar_t));
  auto* df = static_cast<DROPFILES*>(GlobalLock(h));
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  std::copy(all.begin(), all.end(), reinterpret_cast<wchar_t*>(df + 1));
  GlobalUnlock(h);
  return h;
}

// The list box's entries as the screen shows them: read wide, in UTF-8.
std::vector<std::string> Shown(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring w(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 64, L'\0');
    w.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(w.data()))));
    items.push_back(win32::Utf8(w));
  }
  return items;
}

class WideNames : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    log = dir + "\\encoder.log";
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", log.c_str());
    SetEnvironmentVariableA("BRIMVALE_TEST_DIGEST", "1");
  }
  void TearDown() override {
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", nullptr);
    SetEnvironmentVariableA("BRIMVALE_TEST_DIGEST", nullptr);
    MainWindow::TearDown();
  }
  // Starts the run and answers its message box; the box's texts, empty when there was none.
  std::string RunAll() {
    std::string report;
    harness::Ticker ticker([&] {
      HWND box = harness::FindMessageBox();
      if (!box) return false;
      report = harness::MessageBoxTexts(box);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return true;
    });
    SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0);
    return report;
  }
  std::string log;
};

TEST_F(WideNames, DroppedNamesAreListedWholeAndEachBecomesItsOwnOutputFromItsOwnBytes) {
  Show();
  main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  // Café.wav and Cafe.wav side by side: the code page's look-alike of the
  // one is the other, so each must be encoded from its own bytes.
  const std::vector<std::string> names = {"Café", "Cafe", "한국어", "🎵 曲", "Müsik\\a"};
  std::vector<std::string> sources;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string source = dir + "\\" + names[i] + ".wav";
    fs.ForceDirectories(source.substr(0, source.rfind('\\')));
    ASSERT_TRUE(fs.WriteFile(source, "RIFF " + std::string(i + 1, 'x') + names[i]));
    sources.push_back(source);
  }
  SendMessageA(Main(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeWideDrop(sources)), 0);
  harness::App().ProcessMessages();
  EXPECT_EQ(Items(), sources);
  EXPECT_EQ(Shown(H("lstSrcFile")), sources);

  EXPECT_EQ(RunAll(), "");
  EXPECT_EQ(List().Count(), 0);
  const std::vector<harness::EncoderRun> runs = harness::ReadLog(log);
  ASSERT_EQ(runs.size(), sources.size());
  const std::string all = harness::ReadAll(log);
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    const std::string output = dir + "\\" + names[i] + ".ogg";
    const std::string digest = Digest("RIFF " + std::string(i + 1, 'x') + names[i]);
    EXPECT_NE(all.find("digest " + digest + "\n"), std::string::npos);
    std::string written;
    ASSERT_TRUE(fs.Stat(output).exists);
    written = fs.ReadBytes(output, 0, 4096).value_or("");
    EXPECT_EQ(written, "OggS test output\ndigest " + digest + "\n");
    // A name the code page holds: today's command line. Another: the source
    // on standard input, in the same place of the same command line.
    const std::string source = InCodePage(sources[i]) ? "\"" + Ansi(sources[i]) + "\"" : "\"-\"";
    const std::string temp = harness::OutputArgument(runs[i].commandLine);
    // The temporary file beside the output, or, where the code page cannot
    // name the output's folder (Müsik under 932), in that folder's short form.
    if (InCodePage(output))
      EXPECT_TRUE(harness::IsTempOutputFor(temp, Ansi(output))) << runs[i].commandLine;
    else
      EXPECT_EQ(fs.ComparablePath(fs.AbsolutePath(harness::FolderPart(temp))),
                fs.ComparablePath(output.substr(0, output.rfind('\\') + 1)))
          << runs[i].commandLine;
    EXPECT_EQ(runs[i].commandLine,
              "\"" + Ansi(harness::ExeDir()) + "\\test_encoder.exe\" -b 128  " + source + " --output=\"" + temp + "\"");
  }
  EXPECT_TRUE(harness::TempOutputsIn(dir).empty());
}

TEST_F(WideNames, TheAddDialogGivesNamesWhole) {
  const std::string folder = dir + "\\한국 Müsik";
  fs.ForceDirectories(folder);
  const std::vector<std::string> expected = {folder + "\\Café.wav", folder + "\\🎵 曲.wav"};
  for (const std::string& f : expected) ASSERT_TRUE(fs.WriteFile(f, "RIFF"));
  Show();
  int shown = 0;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    wchar_t current[MAX_PATH] = {};
    SendMessageW(box, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(current));
    if (win32::Utf8(current) != folder) {
      // Into the folder, as a typed folder name and Enter take the user there.
      SendMessageW(box, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(win32::Wide(folder).c_str()));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return false;
    }
    // Typed into the file-name box, each name in quotes.
    if (++shown < 3) return false;
    const std::wstring typed = L"\"Café.wav\" \"🎵 曲.wav\"";
    SendMessageW(box, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(typed.c_str()));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  SendMessageA(H("btnAddList"), BM_CLICK, 0, 0);
  std::vector<std::string> items = Items();
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, expected);
  std::vector<std::string> shownItems = Shown(H("lstSrcFile"));
  std::sort(shownItems.begin(), shownItems.end());
  EXPECT_EQ(shownItems, expected);
}

TEST_F(WideNames, AnOutputFolderTheCodePageCannotNameGetsWholeOutputs) {
  Show();
  main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  const std::string source = dir + "\\a.wav", out = dir + "\\한국어 🎵";
  ASSERT_TRUE(fs.WriteFile(source, "RIFF a"));
  fs.ForceDirectories(out);
  main->form().Find("edtOutputDir")->SetText(out);
  EXPECT_EQ(main->form().Find("edtOutputDir")->Text(), out);
  List().Append(source);
  EXPECT_EQ(RunAll(), "");
  const std::vector<harness::EncoderRun> runs = harness::ReadLog(log);
  ASSERT_EQ(runs.size(), 1u);
  // The encoder wrote where it could be told to, by a name the code page holds.
  const std::string temp = harness::OutputArgument(runs[0].commandLine);
  EXPECT_TRUE(InCodePage(harness::Utf8FromAnsi(temp))) << temp;
  EXPECT_EQ(fs.ReadBytes(out + "\\a.ogg", 0, 4096).value_or(""), "OggS test output\ndigest " + Digest("RIFF a") + "\n");
  EXPECT_TRUE(fs.ListFolder(out) == std::vector<std::string>{"a.ogg"});
}

TEST_F(WideNames, APathLongerThanTheEncoderCanOpenIsFedAndWrittenWhole) {
  Show();
  main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  // ASCII throughout, but longer than MAX_PATH: the encoder's A functions cannot open it.
  std::string folder = dir;
  while (folder.size() < 300) folder += "\\" + std::string(60, 'd');
  fs.ForceDirectories(folder);
  const std::string source = folder + "\\long.wav";
  ASSERT_TRUE(fs.WriteFile(source, "RIFF long"));
  List().Append(source);
  EXPECT_EQ(RunAll(), "");
  const std::vector<harness::EncoderRun> runs = harness::ReadLog(log);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].commandLine.find(" \"-\" --output="), std::string::npos) << runs[0].commandLine;
  EXPECT_LT(harness::OutputArgument(runs[0].commandLine).size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(fs.ReadBytes(folder + "\\long.ogg", 0, 4096).value_or(""),
            "OggS test output\ndigest " + Digest("RIFF long") + "\n");
}

TEST_F(WideNames, AListOfCodePageNamesIsSavedByteForByteAsBeforeAndOtherNamesSurviveASave) {
  // Names the code page holds, as the program wrote them before: code page
  // bytes, CRLF, no byte-order mark.
  std::vector<std::string> held;
  for (const char* n : {"C:\\曲\\ソ表.wav", "C:\\Musique\\Café.wav", "C:\\music\\a.wav"})
    if (InCodePage(n)) held.push_back(n);
  ASSERT_GE(held.size(), 2u);
  std::string before =
      "[Setting]\r\nOggPath=oggenc.exe\r\n[Option]\r\nBitRate=1\r\nRawMode=0\r\nHideConsole=1\r\n"
      "ShellExt=0\r\nJobs=1\r\nQuality=-1\r\nIfExists=0\r\n[List]\r\nCount=" +
      std::to_string(held.size()) + "\r\n";
  for (size_t i = 0; i < held.size(); ++i) before += std::to_string(i) + "=" + Ansi(held[i]) + "\r\n";
  harness::WriteBytes(iniPath, before);
  settings::SettingsFile file(*settings, 1023, "\r\n", [](const std::string& t) { return t; });
  settings::Values values = file.Load(settings::Values{}).values;
  EXPECT_EQ(values.list, held);
  file.Save(values, verb);
  EXPECT_EQ(harness::ReadAll(iniPath), before);

  // With a name the code page lacks, every name comes back exactly, and the
  // system's own profile functions read the file as well.
  values.list.push_back("C:\\한국어\\🎵 曲.wav");
  values.list.push_back(win32::InCodePage("Café.wav") ? "C:\\曲.wav" : "C:\\Café.wav");
  file.Save(values, verb);
  EXPECT_EQ(harness::ReadAll(iniPath).compare(0, 2, "\xFF\xFE"), 0);
  settings::SettingsFile again(*settings, 1023, "\r\n", [](const std::string& t) { return t; });
  EXPECT_EQ(again.Load(settings::Values{}).values.list, values.list);
  wchar_t read[512] = {};
  GetPrivateProfileStringW(L"List", std::to_wstring(values.list.size() - 2).c_str(), L"", read, 512,
                           win32::Wide(iniPath).c_str());
  EXPECT_EQ(win32::Utf8(read), "C:\\한국어\\🎵 曲.wav");
}

// The program itself, started with wide arguments, and a second start that
// hands its names over; the list survives the close and a restart.
TEST(WideNamesProgram, ArgumentsAndTheHandOverArriveWholeAndSurviveARestart) {
  const std::string dir = harness::FreshDir();
  const std::string exe = dir + "\\brimvale.exe", ini = dir + "\\brimvale.ini";
  ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), exe.c_str(), FALSE));
  const auto start = [&](const std::vector<std::string>& names, PROCESS_INFORMATION& pi) {
    std::wstring line = L"\"" + win32::Wide(exe) + L"\"";
    for (const std::string& n : names) line += L" \"" + win32::Wide(n) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    pi = {};
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, win32::Wide(dir).c_str(), &si,
                          &pi) != 0;
  };
  const std::vector<std::string> first = {dir + "\\Café.wav", dir + "\\한국어.wav"};
  // Relative names too: made absolute against the folder the start was made in.
  const std::vector<std::string> second = {"🎵 曲.wav", "Müsik\\a.wav"};
  std::vector<std::string> expected = first;
  expected.push_back(dir + "\\🎵 曲.wav");
  expected.push_back(dir + "\\Müsik\\a.wav");

  PROCESS_INFORMATION pi, pi2, pi3;
  ASSERT_TRUE(start(first, pi));
  HWND window = harness::WaitForMainWindow(pi);
  ASSERT_NE(window, nullptr);
  HWND list = FindWindowExA(window, nullptr, "ListBox", nullptr);
  EXPECT_EQ(Shown(list), first);
  ASSERT_TRUE(start(second, pi2));
  EXPECT_EQ(WaitForSingleObject(pi2.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi2.hProcess, &code);
  EXPECT_EQ(code, 0u) << "the second start handed its names over";
  for (int i = 0; i < 100 && Shown(list).size() < expected.size(); ++i) Sleep(50);
  EXPECT_EQ(Shown(list), expected);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);

  // A start without names shows the saved list whole.
  ASSERT_TRUE(start({}, pi3));
  window = harness::WaitForMainWindow(pi3);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Shown(FindWindowExA(window, nullptr, "ListBox", nullptr)), expected);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi3.hProcess, 30000), WAIT_OBJECT_0);
  for (PROCESS_INFORMATION* p : {&pi, &pi2, &pi3}) {
    if (WaitForSingleObject(p->hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(p->hProcess, 1);
    CloseHandle(p->hProcess);
    CloseHandle(p->hThread);
  }
}

}  // namespace
