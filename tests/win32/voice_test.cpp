// MP3 sources, tags, reasons and progress on the Windows front end under Wine,
// with the stand-in encoder: the WAV stream it reads from its standard input,
// the wide command line that carries the tags, the failure message, the bar.
#include "harness.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "encode/command_line.h"
#include "platform/win32/code_page.h"
#include "platform/win32/mp3_decoder.h"
#include "widgets/folder_dialog.h"

namespace {

using harness::Ansi;
using harness::LameBytes;
using harness::Text;
using harness::Wav;
using harness::WriteBytes;

// An ID3v2.4 tag with one UTF-8 title frame.
std::string Id3Title(const std::string& utf8) {
  std::string frame = "TIT2";
  const uint32_t size = static_cast<uint32_t>(utf8.size() + 1);
  for (int shift : {21, 14, 7, 0}) frame += static_cast<char>((size >> shift) & 0x7F);
  frame += std::string(2, '\0') + '\x03' + utf8;
  std::string tag = "ID3\x04";
  tag += std::string(2, '\0');
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((frame.size() >> shift) & 0x7F);
  return tag + frame;
}

// What follows "<tag> " on the lines of the encoder's log that start with it.
std::vector<std::string> LogLines(const std::string& log, const std::string& tag) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = log.find("\n" + tag + " ", at)) != std::string::npos) {
    at += tag.size() + 2;
    out.push_back(log.substr(at, log.find('\n', at) - at));
  }
  return out;
}

// The message box's texts whole, however long (a path of 16,000 characters).
BOOL CALLBACK CollectWhole(HWND h, LPARAM p) {
  if (harness::ClassName(h) != "Static") return TRUE;
  std::string t(static_cast<size_t>(GetWindowTextLengthA(h)) + 1, '\0');
  t.resize(static_cast<size_t>(GetWindowTextA(h, &t[0], static_cast<int>(t.size()))));
  if (!t.empty()) *reinterpret_cast<std::string*>(p) += t + "|";
  return TRUE;
}

class Voice : public harness::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    services->newDecoder = win32::NewMp3Decoder;
    services->tagOptions.cp932 = win32::Cp932ToUtf8;
    logPath = dir + "\\encoder.log";
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", logPath.c_str());
    encoder = harness::ExeDir() + "\\test_encoder.exe";
    Show();
    main->form().Find("edtOggPath")->SetText(encoder);
  }
  void TearDown() override {
    Clean();
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", nullptr);
    win32::SetMp3Backend(win32::Mp3Backend::Automatic);
    MainWindow::TearDown();
  }
  static void Clean() {
    for (const char* v : {"BRIMVALE_TEST_STDIN", "BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_STDERR_FILE",
                          "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_NO_OUTPUT"})
      SetEnvironmentVariableA(v, nullptr);
  }
  void ClickStart() { SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0); }
  // Runs the list; env[i] is set for the entry numbered i + 1; returns the failure message's texts.
  std::string RunWith(const std::vector<std::vector<std::pair<const char*, std::string>>>& env) {
    auto tell = [&](size_t i) {
      Clean();
      // Each encoder runs long enough for the ticker to set up the next one.
      SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "200");
      if (i < env.size())
        for (const auto& [k, v] : env[i]) SetEnvironmentVariableA(k, v.c_str());
    };
    tell(0);
    std::string seen, report;  // the first look comes during the first encoder
    harness::Ticker ticker([&] {
      if (HWND box = harness::FindMessageBox()) {
        EnumChildWindows(box, &CollectWhole, reinterpret_cast<LPARAM>(&report));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
      }
      const std::string now = Text(H("lblNowCount"));
      // While entry n (counted from 1) runs, the one after it is set up.
      if (now != seen) tell(static_cast<size_t>(std::atoi((seen = now).c_str())));
      return false;
    });
    ClickStart();
    Clean();
    return report;
  }
  std::string logPath, encoder;
};

TEST_F(Voice, AnMp3ReachesTheEncodersInputWholeThroughBothDecoders) {
  const uint32_t frames = 44100 * 3 + 321;
  // A title outside code page 932 ("Ü", "€") and inside it.
  const std::string title = "Über 日本 €";
  const std::string mp3 = Id3Title(title) + LameBytes(Wav(44100, 2, frames), "-b 128");
  ASSERT_GT(mp3.size(), 1000u);
  const std::string source = dir + "\\" + Ansi("曲") + ".wav";  // the content decides, not the name
  const std::string output = dir + "\\" + Ansi("曲") + ".ogg";
  WriteBytes(source, mp3);
  const struct {
    win32::Mp3Backend backend;
    bool hide;
    const char* name;
  } cases[] = {{win32::Mp3Backend::MediaFoundation, true, "Media Foundation"},
               {win32::Mp3Backend::Acm, false, "ACM, console shown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(logPath.c_str());
    DeleteFileA(output.c_str());
    win32::SetMp3Backend(c.backend);
    options->SetHideConsole(c.hide);
    List().Append(harness::Utf8FromAnsi(source));
    SetEnvironmentVariableA("BRIMVALE_TEST_STDIN", "1");
    ClickStart();
    Clean();
    const std::string log = "\n" + harness::ReadAll(logPath);
    EXPECT_EQ(LogLines(log, "stdin"), std::vector<std::string>{std::to_string(frames) + " " + std::to_string(frames)});
    const auto runs = harness::ReadLog(logPath);
    ASSERT_EQ(runs.size(), 1u);
    // The ANSI parts as they stand; the title whole only in the wide form.
    std::vector<std::string> wide = LogLines(log, "wcmdline");
    for (std::string& w : wide) w.erase(0, w.find(' ') + 1);  // the length before the text
    // The encoder writes a temporary file beside the output, which then takes its name.
    const std::string temp = harness::OutputArgument(runs[0].commandLine);
    EXPECT_TRUE(harness::IsTempOutputFor(temp, output)) << temp;
    EXPECT_EQ(wide, std::vector<std::string>{"\"" + harness::Utf8FromAnsi(encoder) + "\" -b 128 \"-t\" \"" + title +
                                             "\"  \"-\" --output=\"" + harness::Utf8FromAnsi(temp) + "\""});
    EXPECT_TRUE(harness::Exists(output));
    EXPECT_EQ(runs[0].flags, 0x141u) << "STARTF_USESTDHANDLES beside the program's 0x41";
    EXPECT_EQ(runs[0].show, c.hide ? 0u : 5u);
    EXPECT_EQ(List().Count(), 0);
  }
}

TEST_F(Voice, TheBarFollowsTheEncodersProgressLinesAndTheTaskbarDoesNotGetInTheWay) {
  char captures[MAX_PATH];
  std::snprintf(captures, sizeof captures, "%s/progress_c.txt", OGGENC_CAPTURES);
  SetEnvironmentVariableA("BRIMVALE_TEST_STDERR_FILE", captures);
  SetEnvironmentVariableA("BRIMVALE_TEST_SLEEP_MS", "1500");
  List().Append(dir + "\\a.wav");
  std::vector<int> seen;
  HWND bar = H("barProgress");
  harness::Ticker ticker([&] {
    const int p = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
    if (IsWindowVisible(H("pnlProgress")) && (seen.empty() || seen.back() != p)) seen.push_back(p);
    return false;
  });
  ClickStart();
  Clean();
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 325), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 944), seen.end());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  RECT r;
  GetWindowRect(bar, &r);
  MapWindowPoints(nullptr, H("pnlProgress"), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 55);
  EXPECT_EQ(r.right, 293);
  EXPECT_EQ(r.bottom, 59);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0) << "empty once the run is over";
}

TEST_F(Voice, TheFailureMessageNamesEachFileWithItsReason) {
  char said[MAX_PATH];
  std::snprintf(said, sizeof said, "%s/not_supported.txt", OGGENC_CAPTURES);
  const std::string d = dir + "\\";
  for (const char* n : {"said.wav", "silent.wav", "nothing.wav", "self.ogg", "dup.wav", "dup.mp3"})
    List().Append(d + n);
  List().Append(d + "q\"x.wav");
  std::string report = RunWith({{{"BRIMVALE_TEST_STDERR_FILE", said}, {"BRIMVALE_TEST_EXIT", "1"}},
                                {{"BRIMVALE_TEST_EXIT", "3"}},
                                {{"BRIMVALE_TEST_NO_OUTPUT", "1"}}});
  EXPECT_EQ(report, Ansi("エンコードできなかったファイルが 6 個あります。リストに残しました。\n") + d +
                        "said.wav: ERROR: Input file \"text.wav\" is not a supported format\n" + d +
                        Ansi("silent.wav: 終了コード 3\n") + d + Ansi("nothing.wav: 出力ファイルができませんでした\n") +
                        d + Ansi("self.ogg: 出力先が元のファイルと同じです\n") + d +
                        Ansi("dup.mp3: 同じ出力先のファイルが先にあります\nほか 1 個|"));

  List().Clear();
  WriteBytes(d + "broken.mp3", std::string("ID3\x03\0\0\0\0\0\0", 10));
  List().Append(d + "broken.mp3");
  List().Append(d + "q\"x.wav");
  List().Append(d + std::string(16500, 'l') + ".wav");
  report = RunWith({});
  // The decoder's reason is the platform's: it begins with "MP3 ".
  EXPECT_EQ(
      report.rfind(
          Ansi("エンコードできなかったファイルが 3 個あります。リストに残しました。\n") + d + "broken.mp3: MP3 ", 0),
      0u)
      << report;
  EXPECT_NE(report.find("\n" + d + Ansi("q\"x.wav: ファイル名に \" が含まれています\n") + d + "lll"), std::string::npos)
      << report;
  EXPECT_NE(report.find(Ansi(".wav: コマンドラインが長すぎます")), std::string::npos);
}

// Tag texts survive the way the encoder's C runtime splits its command line.
TEST(QuoteArgument, RoundTripsThroughCommandLineToArgvW) {
  for (const std::string v : {"plain", "two words", "", "\"", "a\\", "a\\\\", "a\\\"b", "\\\\server\\x", "末尾\\",
                              "Ü 日本 € \"q\" \\\" end\\\\"}) {
    const std::string line = "x.exe " + encode::QuoteArgument(v) + " next";
    const int n = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, &w[0], n);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(w.c_str(), &argc);
    ASSERT_EQ(argc, 3) << v;
    char back[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, back, sizeof back, nullptr, nullptr);
    EXPECT_EQ(back, v);
    char next[16] = {};
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, next, sizeof next, nullptr, nullptr);
    EXPECT_STREQ(next, "next");
    LocalFree(argv);
  }
}

// The platform's decoder, noting the thread each Open ran on.
class ThreadNoting : public media::Decoder {
 public:
  ThreadNoting(std::unique_ptr<media::Decoder> inner, std::mutex& m, std::vector<DWORD>& threads)
      : inner_(std::move(inner)), m_(m), threads_(threads) {}

 protected:
  bool OpenFile(const std::string& path, media::PcmFormat& format) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      threads_.push_back(GetCurrentThreadId());
    }
    if (!inner_->Open(path)) {
      Fail(inner_->Reason());
      return false;
    }
    format = inner_->Format();
    return true;
  }
  size_t Decode(char* buffer, size_t bytes) override {
    const size_t n = inner_->Read(buffer, bytes);
    if (inner_->Failed()) Fail(inner_->Reason());
    return n;
  }

 private:
  std::unique_ptr<media::Decoder> inner_;
  std::mutex& m_;
  std::vector<DWORD>& threads_;
};

TEST_F(Voice, Mp3sOpenOffTheWindowsThreadWhichKeepsItsComApartment) {
  // The window's thread in a single-threaded apartment, as WinMain puts it.
  const HRESULT mine = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(SUCCEEDED(mine));
  std::mutex m;
  std::vector<DWORD> openedOn;
  services->newDecoder = [&] { return std::make_unique<ThreadNoting>(win32::NewMp3Decoder(), m, openedOn); };
  win32::SetMp3Backend(win32::Mp3Backend::MediaFoundation);
  const uint32_t frames = 44100 + 55;
  const std::string mp3 = LameBytes(Wav(44100, 2, frames), "-b 128");
  ASSERT_GT(mp3.size(), 1000u);
  for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) {
    WriteBytes(dir + "\\" + n, mp3);
    List().Append(dir + "\\" + n);
  }
  SetEnvironmentVariableA("BRIMVALE_TEST_STDIN", "1");
  ClickStart();
  Clean();

  const std::string whole = std::to_string(frames) + " " + std::to_string(frames);
  EXPECT_EQ(LogLines("\n" + harness::ReadAll(logPath), "stdin"), std::vector<std::string>(3, whole));
  EXPECT_EQ(List().Count(), 0);
  ASSERT_EQ(openedOn.size(), 3u);
  for (DWORD t : openedOn) EXPECT_NE(t, GetCurrentThreadId()) << "a decoder opened on the window's thread";
  // Still in its apartment: joining it again says so (S_OK would mean that
  // the run took the thread out of COM, RPC_E_CHANGED_MODE that it moved it).
  const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  EXPECT_EQ(again, S_FALSE);
  if (SUCCEEDED(again)) CoUninitialize();
  // The folder browser, which needs it, still opens.
  widgets::TFolderDialog dialog(browser, reinterpret_cast<intptr_t>(Main()), win32::WindowsTraits().path);
  bool shown = false;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    shown = true;
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(shown);
  CoUninitialize();
}

}  // namespace
