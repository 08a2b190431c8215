// The text rules under the system's ANSI code page. run-wine.sh runs this
// group under LANG values that give Wine the code pages 932, 1252 and 936.
#include "harness.h"

#include "base/text.h"
#include "encode/command_line.h"
#include "platform/win32/text.h"

#include <cstdlib>

namespace {

using harness::Ansi;

// Text in the ANSI code page when every character of it has a place there.
bool Representable(const std::string& utf8) { return !utf8.empty() && harness::Utf8FromAnsi(Ansi(utf8)) == utf8; }

// A folder and a file name in characters; what the rules must do with them
// does not depend on the code page, the bytes that carry them do.
struct NameCase {
  const char* why;
  std::string folder, name, stem;
};

// Each code page's own pitfall: a lead byte of 932 that is a letter in 1252,
// and second bytes 0x5C in 932 and 936.
const NameCase kNames[] = {
    {"1252: a letter that is a lead byte elsewhere", "Café", "é.wav", "é"},
    {"932: second bytes 0x5C", "表", "ソ.wav", "ソ"},
    // "籠" is 0xBB 0x5C in 936, where 0xBB is a lead byte; in 932 0xBB is a character of its own.
    {"936: a second byte 0x5C", "籠", "籠.mp3", "籠"},
    {"ASCII", "music", "a.b.wav", "a.b"},
};

// The case that must have a place in the code page the tests run under.
const char* WitnessFor(UINT acp) {
  switch (acp) {
    case 1252:
      return kNames[0].why;
    case 932:
      return kNames[1].why;
    case 936:
      return kNames[2].why;
    default:
      return nullptr;
  }
}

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
  // The front end's text rules take their lead bytes from it.
  const text::CodePage cp = win32::WindowsTraits().path.codePage;
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(cp.IsLeadByte(static_cast<unsigned char>(b)), IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE) << b;
  EXPECT_EQ(cp == text::CodePage::Cp932, GetACP() == 932);
}

TEST(SystemCodePage, FileNamePartAndOutputPathKeepEveryCharacterWhole) {
  const encode::Traits traits = win32::WindowsTraits();
  const std::string out = "D:\\out";
  const char* witness = WitnessFor(GetACP());
  ASSERT_NE(witness, nullptr);
  bool witnessRan = false;
  for (const NameCase& c : kNames) {
    if (!Representable(c.folder) || !Representable(c.name)) continue;
    SCOPED_TRACE(c.why);
    witnessRan = witnessRan || std::string(c.why) == witness;
    const std::string source = "C:\\" + Ansi(c.folder) + "\\" + Ansi(c.name);
    EXPECT_EQ(text::FileNamePart(source, traits.path), Ansi(c.name));
    EXPECT_EQ(win32::FileNameStart(source), source.size() - Ansi(c.name).size());
    EXPECT_EQ(encode::BuildOutputPath(source, &out, traits), out + "\\" + Ansi(c.stem) + ".ogg");
    EXPECT_EQ(encode::BuildOutputPath(source, nullptr, traits), "C:\\" + Ansi(c.folder) + "\\" + Ansi(c.stem) + ".ogg");
    // An output folder ending in the character keeps it whole.
    const std::string folder = "D:\\" + Ansi(c.folder);
    EXPECT_EQ(encode::PrepareOutputFolder(folder, traits), folder);
    EXPECT_EQ(encode::PrepareOutputFolder(folder + "\\", traits), folder);
  }
  EXPECT_TRUE(witnessRan) << witness;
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
  std::vector<std::string> outputs;
  for (const NameCase& c : kNames) {
    if (!Representable(c.folder) || !Representable(c.name)) continue;
    const std::string folder = dir + "\\" + Ansi(c.folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    List().Append(folder + "\\" + Ansi(c.name));
    outputs.push_back(out + "\\" + Ansi(c.stem) + ".ogg");
  }
  ASSERT_GE(outputs.size(), 2u);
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
    EXPECT_TRUE(harness::IsTempOutputFor(harness::OutputArgument(runs[i].commandLine), outputs[i]))
        << runs[i].commandLine;
    EXPECT_TRUE(harness::Exists(outputs[i])) << outputs[i];
  }
  EXPECT_TRUE(harness::TempOutputsIn(out).empty());
  EXPECT_EQ(List().Count(), 0);
}

}  // namespace
