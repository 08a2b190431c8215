// Several encoders at once on the real window with real processes of the
// stand-in encoder. Each encoder writes a file of its own (start, priority
// class, output, end), so that overlaps and priorities can be read back.
#include "harness.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/mp3_decoder.h"

namespace {

using harness::Exists;

// One encoder, from the file it wrote and its command line in the log.
struct Record {
  DWORD pid = 0;
  long long start = -1, end = -1;
  unsigned long priority = 0;
  std::string output;  // the temporary file it was told to write
  std::string commandLine;
};

// The encoders that wrote into the folder, in the order they started, with
// their command lines from the log. The helpers an encoder starts name no
// output and are left out.
std::vector<Record> ReadRecords(const std::string& folder, const std::string& logPath) {
  const std::vector<harness::EncoderRun> runs = harness::ReadLog(logPath);
  std::vector<Record> all;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*.times").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return all;
  do {
    Record r;
    r.pid = std::strtoul(fd.cFileName, nullptr, 10);  // the name begins with the process id
    const std::string text = harness::ReadAll(folder + "\\" + fd.cFileName);
    for (size_t i = 0; i < text.size();) {
      size_t eol = text.find('\n', i);
      if (eol == std::string::npos) eol = text.size();
      const std::string line = text.substr(i, eol - i);
      const size_t sp = line.find(' ');
      const std::string tag = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (tag == "start") r.start = std::strtoll(value.c_str(), nullptr, 10);
      if (tag == "end") r.end = std::strtoll(value.c_str(), nullptr, 10);
      if (tag == "priority") r.priority = std::strtoul(value.c_str(), nullptr, 10);
      if (tag == "output") r.output = value;
      i = eol + 1;
    }
    for (const harness::EncoderRun& run : runs)
      if (run.pid == r.pid) r.commandLine = run.commandLine;
    if (!r.output.empty()) all.push_back(r);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(all.begin(), all.end(), [](const Record& a, const Record& b) { return a.start < b.start; });
  return all;
}

// The most encoders that ran at the same time. An end written in the same
// millisecond as another's start counts as before it: the encoder writes its
// end before it exits.
int MostAtOnce(const std::vector<Record>& records) {
  std::vector<std::pair<long long, int>> events;
  for (const Record& r : records) {
    events.push_back({r.start, +1});
    if (r.end != -1) events.push_back({r.end, -1});
  }
  std::sort(events.begin(), events.end());
  int now = 0, most = 0;
  for (const auto& e : events) most = std::max(most, now += e.second);
  return most;
}

// The encoder that read the input ("-": its standard input).
const Record* WithInput(const std::vector<Record>& records, const std::string& input) {
  for (const Record& r : records)
    if (r.commandLine.find("\"" + input + "\" --output=\"") != std::string::npos) return &r;
  return nullptr;
}

bool Ended(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

class SeveralEncoders : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    services->newDecoder = win32::NewMp3Decoder;
    timesDir = dir + "\\times";
    CreateDirectoryA(timesDir.c_str(), nullptr);
    SetEnvironmentVariableA("BRIMVALE_TEST_TIMES_DIR", timesDir.c_str());
    logPath = dir + "\\encoder.log";
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", logPath.c_str());
    Show();
    main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  }
  void TearDown() override {
    for (const char* name : kVariables) SetEnvironmentVariableA(name, nullptr);
    MainWindow::TearDown();
  }
  // Entries <name>.wav in the test's folder; their outputs are <name>.ogg.
  void Append(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      sources.push_back(dir + "\\" + n);
      outputs.push_back(dir + "\\" + n.substr(0, n.rfind('.')) + ".ogg");
      List().Append(sources.back());
    }
  }
  std::vector<Record> Records() { return ReadRecords(timesDir, logPath); }
  // Each entry was encoded once, through a temporary file beside its output.
  void ExpectOneEncoderPerEntry(const std::vector<Record>& records, DWORD pid = GetCurrentProcessId()) {
    EXPECT_EQ(records.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
      const Record* r = WithInput(records, sources[i]);
      ASSERT_NE(r, nullptr) << sources[i];
      EXPECT_TRUE(harness::IsTempOutputFor(r->output, outputs[i], pid)) << r->output;
    }
  }
  void ClickStart() { SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0); }
  void ClickStop() { SendMessageA(H("btnStopEncode"), BM_CLICK, 0, 0); }
  void ExpectIdle() {
    EXPECT_EQ(ClientSize().cx, 489);
    EXPECT_EQ(ClientSize().cy, 225);
    EXPECT_FALSE(IsWindowVisible(H("pnlProgress")));
  }

  static constexpr const char* kVariables[] = {
      "BRIMVALE_TEST_TIMES_DIR", "BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_SLEEP_IF", "BRIMVALE_TEST_SPAWN",
      "BRIMVALE_TEST_PIDS",      "BRIMVALE_TEST_STDIN",    "BRIMVALE_TEST_LOG"};
  std::string timesDir, logPath;
  std::vector<std::string> sources, outputs;
};

TEST_F(SeveralEncoders, NoMoreThanJobsRunAtOnceBesideEachOtherBelowNormalPriorityAndEveryOutputIsMade) {
  const struct {
    int jobs;
    unsigned long priority;
  } cases[] = {{2, BELOW_NORMAL_PRIORITY_CLASS}, {1, NORMAL_PRIORITY_CLASS}};
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "400");
  for (const auto& c : cases) {
    SCOPED_TRACE("Jobs=" + std::to_string(c.jobs));
    for (const std::string& o : outputs) DeleteFileA(o.c_str());
    sources.clear();
    outputs.clear();
    Append({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav"});
    options->SetJobs(c.jobs);
    DeleteFileA(logPath.c_str());
    ClickStart();
    const std::vector<Record> records = Records();
    for (const Record& r : records) {
      EXPECT_NE(r.end, -1) << r.output;
      EXPECT_EQ(r.priority, c.priority) << r.output;
    }
    EXPECT_EQ(records.size(), 8u);
    ExpectOneEncoderPerEntry(records);
    // Two at once did run side by side, and never a third.
    EXPECT_EQ(MostAtOnce(records), c.jobs);
    for (const std::string& o : outputs) EXPECT_TRUE(Exists(o)) << o;
    EXPECT_TRUE(harness::TempOutputsIn(dir).empty());
    EXPECT_EQ(List().Count(), 0);
    EXPECT_NE(harness::ReadAll(iniPath).find("Count=0"), std::string::npos);
    ExpectIdle();
    // The next case reads a fresh folder.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((timesDir + "\\*.times").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do DeleteFileA((timesDir + "\\" + fd.cFileName).c_str());
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
  }
}

TEST_F(SeveralEncoders, StopEndsEveryRunningEncoderWithWhatItStartedAndDeletesWhatEachWrote) {
  // Each encoder starts a helper of its own and runs long.
  const std::string pidsPath = dir + "\\pids.txt";
  SetEnvironmentVariableA("BRIMVALE_TEST_PIDS", pidsPath.c_str());
  SetEnvironmentVariableA("BRIMVALE_TEST_SPAWN", "1");
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "20000");
  auto pids = [&] {
    std::vector<DWORD> v;
    const std::string all = harness::ReadAll(pidsPath);
    for (size_t i = 0, eol; (eol = all.find('\n', i)) != std::string::npos; i = eol + 1)
      v.push_back(static_cast<DWORD>(std::strtoul(all.c_str() + i, nullptr, 10)));
    return v;
  };
  Append({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav"});
  options->SetJobs(2);
  harness::Ticker ticker([&] {
    const std::vector<Record> records = Records();
    // One that ended means two never ran long side by side: no need to wait longer.
    if (std::any_of(records.begin(), records.end(), [](const Record& r) { return r.end != -1; })) {
      ClickStop();
      return true;
    }
    // Both encoders and both helpers are up, and both have written their temporary files.
    if (records.size() < 2 || pids().size() < 4 || !Exists(records[0].output) || !Exists(records[1].output))
      return false;
    ClickStop();
    return true;
  });
  ClickStart();
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(WithInput(records, sources[0]) && WithInput(records, sources[1]));
  for (const Record& r : records) EXPECT_EQ(r.end, -1) << r.output << " ran to its end";
  const std::vector<DWORD> started = pids();
  ASSERT_EQ(started.size(), 4u);
  // A second for the helpers to go with their jobs.
  Sleep(1000);
  for (DWORD pid : started) {
    EXPECT_TRUE(Ended(pid)) << "process " << pid << " still runs";
    if (!Ended(pid))
      if (HANDLE k = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(k, 1);
        CloseHandle(k);
      }
  }
  for (const std::string& o : outputs) EXPECT_FALSE(Exists(o)) << o;
  EXPECT_TRUE(harness::TempOutputsIn(dir).empty());
  EXPECT_EQ(Items(), sources);
  EXPECT_NE(harness::ReadAll(iniPath).find("Count=8"), std::string::npos);
  ExpectIdle();
}

TEST_F(SeveralEncoders, AnEncoderFedThroughItsInputSeesItsEndWhileTheOneBesideItRunsOn) {
  // If the second encoder held a copy of the first one's input pipe, the
  // first would never see the end of its stream while the second runs.
  const uint32_t frames = 44100 * 2 + 77;
  const std::string mp3 = harness::LameBytes(harness::Wav(44100, 2, frames), "-b 128");
  ASSERT_GT(mp3.size(), 1000u);
  harness::WriteBytes(dir + "\\song.mp3", mp3);
  SetEnvironmentVariableA("BRIMVALE_TEST_STDIN", "1");
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_IF", "slow.wav:20000");
  Append({"song.mp3", "slow.wav", "c.wav", "d.wav"});
  const std::string slowSource = sources[1], slowOutput = outputs[1];
  options->SetJobs(2);
  harness::Ticker ticker([&] {
    const std::vector<Record> records = Records();
    const Record* slow = WithInput(records, slowSource);
    if (!slow) return false;
    if (slow->end != -1) {
      // It ran to its end before the others were done: whatever still waits
      // for its input is ended here.
      ClickStop();
      return true;
    }
    int othersDone = 0;
    for (const Record& r : records) othersDone += &r != slow && r.end != -1 && Ended(r.pid);
    if (othersDone < 3) return false;
    ClickStop();
    return true;
  });
  ClickStart();
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 4u);
  const Record* song = WithInput(records, "-");
  const Record* slow = WithInput(records, slowSource);
  ASSERT_TRUE(song && slow);
  EXPECT_TRUE(harness::IsTempOutputFor(song->output, outputs[0])) << song->output;
  // The MP3's encoder and the two after it ended while the long one ran on;
  // the long one was stopped.
  for (const Record& r : records) {
    if (&r != slow) {
      EXPECT_NE(r.end, -1) << r.output;
    }
  }
  EXPECT_EQ(slow->end, -1);
  // The whole stream reached the encoder.
  const std::string stdinLine = "stdin " + std::to_string(frames) + " " + std::to_string(frames) + "\n";
  EXPECT_NE(harness::ReadAll(logPath).find(stdinLine), std::string::npos);
  for (size_t i : {0u, 2u, 3u}) EXPECT_TRUE(Exists(outputs[i])) << outputs[i];
  EXPECT_FALSE(Exists(slowOutput));
  EXPECT_TRUE(harness::TempOutputsIn(dir).empty());
  EXPECT_EQ(Items(), sources);
  ExpectIdle();
}

BOOL CALLBACK FindStartButton(HWND h, LPARAM p) {
  if (harness::ClassName(h) != "Button" || harness::Text(h) != harness::Ansi("開始(&G)...")) return TRUE;
  *reinterpret_cast<HWND*>(p) = h;
  return FALSE;
}

TEST_F(SeveralEncoders, TheProgramItselfRunsAsManyAtOnceAsItsSettingsSay) {
  const std::string home = dir + "\\program";
  CreateDirectoryA(home.c_str(), nullptr);
  const std::string exe = home + "\\brimvale.exe", ini = home + "\\brimvale.ini";
  ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), exe.c_str(), FALSE));
  std::string profile =
      "[Setting]\r\nOggPath=" + harness::ExeDir() + "\\test_encoder.exe\r\n[Option]\r\nJobs=2\r\n[List]\r\nCount=6\r\n";
  for (int i = 0; i < 6; ++i) {
    sources.push_back(home + "\\p" + std::to_string(i) + ".wav");
    outputs.push_back(home + "\\p" + std::to_string(i) + ".ogg");
    profile += std::to_string(i) + "=" + sources.back() + "\r\n";
  }
  harness::WriteBytes(ini, profile);
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "400");
  std::string line = "\"" + exe + "\"";
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(harness::StartProcess(line, home, pi));
  const HWND window = harness::WaitForMainWindow(pi);
  HWND start = nullptr;
  if (window) EnumChildWindows(window, &FindStartButton, reinterpret_cast<LPARAM>(&start));
  bool finished = false;
  if (start) {
    PostMessageA(start, BM_CLICK, 0, 0);
    // The run saves the emptied list at its end.
    for (int i = 0; i < 1200 && !finished; ++i) {
      Sleep(50);
      finished = harness::ReadAll(ini).find("Count=0\r\n") != std::string::npos;
    }
  }
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_NE(window, nullptr) << "the main window did not appear";
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(finished);
  const std::vector<Record> records = Records();
  for (const Record& r : records)
    EXPECT_EQ(r.priority, static_cast<unsigned long>(BELOW_NORMAL_PRIORITY_CLASS)) << r.output;
  ExpectOneEncoderPerEntry(records, pi.dwProcessId);
  EXPECT_EQ(MostAtOnce(records), 2);
  for (const std::string& o : outputs) EXPECT_TRUE(Exists(o)) << o;
  EXPECT_TRUE(harness::TempOutputsIn(home).empty());
}

}  // namespace
