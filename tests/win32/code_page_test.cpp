// The text rules under the system's ANSI code page. run-wine.sh runs this
// group under LANG values that give Wine the code pages 932, 1252 and 936.
#include "harness.h"

#include "base/text.h"
#include "encode/command_line.h"
#include "platform/win32/text.h"

#include <cstdlib>

namespace {

using harness::Ansi;

// A folder and a file name in characters; the program holds them in UTF-8
// whatever the code page, whose bytes for them differ.
struct NameCase {
  const char* why;
  std::string folder, name, stem;
};

// Each code page's own pitfall: a lead byte of 932 that is a letter in 1252,
// and second bytes 0x5C in 932 and 936; and names no one code page holds.
const NameCase kNames[] = {
    {"1252: a letter that is a lead byte elsewhere", "Café", "é.wav", "é"},
    {"932: second bytes 0x5C", "表", "ソ.wav", "ソ"},
    // "籠" is 0xBB 0x5C in 936, where 0xBB is a lead byte; in 932 0xBB is a character of its own.
    {"936: a second byte 0x5C", "籠", "籠.mp3", "籠"},
    {"Hangul and a character beyond the BMP", "한국어", "🎵 曲.wav", "🎵 曲"},
    {"ASCII", "music", "a.b.wav", "a.b"},
};

TEST(SystemCodePage, IsTheOneWineTakesFromTheLocale) {
  const char* lang = std::getenv("LANG");
  ASSERT_NE(lang, nullptr);
  const std::string l = lang;
  const UINT expected = l.rfind("ja_JP", 0) == 0                               ? 932
                        : l.rfind("zh_CN", 0) == 0                             ? 936
                        : l.rfind("fr_FR", 0) == 0 || l.rfind("en_US", 0) == 0 ? 1252
                                                                               : 0;
  ASSERT_NE(expected, 0u) << "no code page known for LANG=" << l;
  EXPECT_EQ(GetACP(), expected);
  const text::CodePage cp = win32::SystemCodePage();
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(cp.IsLeadByte(static_cast<unsigned char>(b)), IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE) << b;
  EXPECT_EQ(cp == text::CodePage::Cp932, GetACP() == 932);
  // The program's own text is UTF-8 under every code page.
  EXPECT_EQ(win32::WindowsTraits().path.codePage, text::CodePage::Utf8);
}

TEST(SystemCodePage, FileNamePartAndOutputPathKeepEveryCharacterWhole) {
  const encode::Traits traits = win32::WindowsTraits();
  const std::string out = "D:\\out";
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.why);
    const std::string source = "C:\\" + c.folder + "\\" + c.name;
    EXPECT_EQ(text::FileNamePart(source, traits.path), c.name);
    EXPECT_EQ(win32::FileNameStart(source), source.size() - c.name.size());
    EXPECT_EQ(encode::BuildOutputPath(source, &out, traits), out + "\\" + c.stem + ".ogg");
    EXPECT_EQ(encode::BuildOutputPath(source, nullptr, traits), "C:\\" + c.folder + "\\" + c.stem + ".ogg");
    // An output folder ending in the character keeps it whole.
    const std::string folder = "D:\\" + c.folder;
    EXPECT_EQ(encode::PrepareOutputFolder(folder, traits), folder);
    EXPECT_EQ(encode::PrepareOutputFolder(folder + "\\", traits), folder);
  }
}

class SystemCodePageRun : public harness::MainWindow {
 protected:
  void TearDown() override {
    SetEnvironmentVariableA("BRIMVALE_TEST_LOG", nullptr);
    MainWindow::TearDown();
  }
};

TEST_F(SystemCodePageRun, EachOutputGoesIntoTheOutputFolderUnderItsOwnName) {
  const std::string log = dir + "\\encoder.log";
  SetEnvironmentVariableA("BRIMVALE_TEST_LOG", log.c_str());
  Show();
  main->form().Find("edtOggPath")->SetText(harness::ExeDir() + "\\test_encoder.exe");
  const std::string out = dir + "\\out";
  main->form().Find("edtOutputDir")->SetText(out);
  // Every name, whether the code page holds it or not.
  std::vector<std::string> outputs;
  for (const NameCase& c : kNames) {
    const std::string folder = dir + "\\" + c.folder;
    fs.ForceDirectories(folder);
    ASSERT_TRUE(fs.WriteFile(folder + "\\" + c.name, "RIFF " + c.name));
    List().Append(folder + "\\" + c.name);
    outputs.push_back(out + "\\" + c.stem + ".ogg");
  }
  // A failure would be reported in a message box at the end of the run.
  std::string report;
  harness::Ticker ticker([&] {
    HWND box = harness::FindMessageBox();
    if (!box) return false;
    report = harness::MessageBoxTexts(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  SendMessageA(H("btnStartEncode"), BM_CLICK, 0, 0);
  EXPECT_EQ(report, "");
  const std::vector<harness::EncoderRun> runs = harness::ReadLog(log);
  ASSERT_EQ(runs.size(), outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    // The encoder writes a temporary file beside the output, which then takes its name.
    EXPECT_TRUE(harness::IsTempOutputFor(harness::OutputArgument(runs[i].commandLine), Ansi(outputs[i])))
        << runs[i].commandLine;
    EXPECT_TRUE(fs.Exists(outputs[i])) << outputs[i];
  }
  EXPECT_TRUE(harness::TempOutputsIn(out).empty());
  EXPECT_EQ(List().Count(), 0);
}

}  // namespace
