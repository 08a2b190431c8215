// The settings file's three forms where the system has an 8-bit code page
// (Windows): a file in the code page stays byte for byte what it is while the
// code page holds every text, one that must hold more becomes UTF-16 LE with
// its byte-order mark, and UTF-8 and UTF-16 files are read and keep their
// form. The code page here is ISO 8859-1, one byte a character.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "settings/settings_file.h"
#include "support/doubles.h"

namespace {

class Latin1Store : public testdoubles::MemoryStore {
 public:
  std::string FromCodePage(const std::string& bytes) const override {
    std::u16string units;
    for (unsigned char b : bytes) units += static_cast<char16_t>(b);
    return text::Utf16ToUtf8(units);
  }
  std::optional<std::string> ToCodePage(const std::string& utf8) const override {
    std::string out;
    for (char16_t u : text::Utf8ToUtf16(utf8)) {
      if (u > 0xFF) return std::nullopt;
      out += static_cast<char>(u);
    }
    return out;
  }
};

std::string Utf16(const std::u16string& s) {
  std::string out = "\xFF\xFE";
  for (char16_t u : s) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

class SettingsForms : public ::testing::Test {
 protected:
  settings::Values Load() { return File().Load(settings::Values{}).values; }
  void Save(const settings::Values& v) { File().Save(v, verb); }
  settings::SettingsFile File() {
    return settings::SettingsFile(store, 1023, "\r\n", [](const std::string& p) { return p; });
  }
  settings::Values With(std::string encoder, std::vector<std::string> list) {
    settings::Values v;
    v.encoderPath = std::move(encoder);
    v.list = std::move(list);
    return v;
  }

  Latin1Store store;
  testdoubles::RecordingVerb verb;
};

// A file as the program wrote it before, in the code page, with a key and a
// comment of someone else's; é is 0xE9.
const std::string kCodePageFile =
    "; r\xE9glages\r\n"
    "[Setting]\r\n"
    "OggPath=C:\\Outils\\oggenc.exe\r\n"
    "[Option]\r\n"
    "BitRate=1\r\n"
    "RawMode=0\r\n"
    "HideConsole=1\r\n"
    "ShellExt=0\r\n"
    "Jobs=1\r\n"
    "Quality=-1\r\n"
    "IfExists=0\r\n"
    "Theirs=caf\xE9\r\n"
    "[List]\r\n"
    "Count=2\r\n"
    "0=C:\\Musique\\Caf\xE9.wav\r\n"
    "1=C:\\Musique\\Cafe.wav\r\n";

TEST_F(SettingsForms, ACodePageFileStaysByteForByteWhileTheCodePageHoldsEveryName) {
  store.content = kCodePageFile;
  const settings::Values loaded = Load();
  EXPECT_EQ(loaded.encoderPath, "C:\\Outils\\oggenc.exe");
  EXPECT_EQ(loaded.list, (std::vector<std::string>{"C:\\Musique\\Café.wav", "C:\\Musique\\Cafe.wav"}));
  Save(loaded);
  EXPECT_EQ(store.content, kCodePageFile);

  // A first save writes the code page too, in the order of the keys.
  store.content.reset();
  Save(With("oggenc.exe", {"C:\\é.wav"}));
  EXPECT_EQ(store.content,
            "[Setting]\r\nOggPath=oggenc.exe\r\n[Option]\r\nBitRate=1\r\nRawMode=0\r\nHideConsole=1\r\nShellExt=0\r\n"
            "Jobs=1\r\nQuality=-1\r\nIfExists=0\r\n[List]\r\nCount=1\r\n0=C:\\\xE9.wav\r\n");
}

TEST_F(SettingsForms, ANameTheCodePageCannotHoldMakesTheFileUtf16AndEveryNameComesBack) {
  store.content = kCodePageFile;
  // Hangul, a character beyond the BMP, a surrogate alone (a Windows name may hold one).
  const std::string lone = text::Utf16ToUtf8(std::u16string{u'x', 0xDC01, u'.', u'w', u'a', u'v'});
  const settings::Values v =
      With("C:\\도구\\oggenc.exe", {"C:\\Musique\\Café.wav", "C:\\한국어.wav", "C:\\🎵 曲.wav", lone});
  Save(v);
  ASSERT_TRUE(store.content);
  EXPECT_EQ(store.content->compare(0, 2, "\xFF\xFE"), 0);
  // Someone else's key and comment stay, converted with the file.
  const std::string expected =
      "; réglages\r\n[Setting]\r\nOggPath=C:\\도구\\oggenc.exe\r\n[Option]\r\nBitRate=1\r\nRawMode=0\r\n"
      "HideConsole=1\r\nShellExt=0\r\nJobs=1\r\nQuality=-1\r\nIfExists=0\r\nTheirs=café\r\n[List]\r\nCount=4\r\n0=C:"
      "\\Musique\\Café.wav\r\n"
      "1=C:\\한국어.wav\r\n2=C:\\🎵 曲.wav\r\n3=" +
      lone + "\r\n";
  EXPECT_EQ(*store.content, Utf16(text::Utf8ToUtf16(expected)));
  const settings::Values back = Load();
  EXPECT_EQ(back.encoderPath, v.encoderPath);
  EXPECT_EQ(back.list, v.list);

  // The file keeps its form once the names that needed it are gone.
  Save(With("oggenc.exe", {"C:\\a.wav"}));
  EXPECT_EQ(store.content->compare(0, 2, "\xFF\xFE"), 0);
  EXPECT_EQ(Load().list, std::vector<std::string>{"C:\\a.wav"});
}

TEST_F(SettingsForms, Utf8AndUtf16FilesAreReadAndKeepTheirForm) {
  const std::string body = "[Setting]\r\nOggPath=C:\\도구\\oggenc.exe\r\n[List]\r\nCount=1\r\n0=C:\\Café.wav\r\n";
  const struct {
    const char* what;
    std::string file, bom;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" + body, "\xEF\xBB\xBF"},
      {"UTF-16 LE", Utf16(text::Utf8ToUtf16(body)), "\xFF\xFE"},
      // Line feeds alone, as an editor may leave them.
      {"UTF-16 LE, line feeds", Utf16(u"[List]\nCount=1\n0=C:\\Caf\u00e9.wav\n"), "\xFF\xFE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.content = c.file;
    const settings::Values v = Load();
    EXPECT_EQ(v.list, std::vector<std::string>{"C:\\Café.wav"});
    Save(With("oggenc.exe", {"C:\\한국어.wav"}));
    ASSERT_TRUE(store.content);
    EXPECT_EQ(store.content->compare(0, c.bom.size(), c.bom), 0);
    EXPECT_EQ(Load().list, std::vector<std::string>{"C:\\한국어.wav"});
  }
}

TEST_F(SettingsForms, AValueIsCutAfter1023UnitsOfItsForm) {
  // 1022 units, then a pair of surrogates that would end beyond the cut.
  const std::string path = std::string(1022, 'x') + "🎵.wav";
  store.content = Utf16(text::Utf8ToUtf16("[List]\r\nCount=1\r\n0=" + path + "\r\n"));
  EXPECT_EQ(Load().list, std::vector<std::string>{std::string(1022, 'x')});
  // In the code page a value is cut after 1023 bytes, as before.
  store.content = "[List]\r\nCount=1\r\n0=" + std::string(1020, 'x') + "\xE9\xE9\xE9\xE9\r\n";
  EXPECT_EQ(Load().list, std::vector<std::string>{std::string(1020, 'x') + "ééé"});
}

}  // namespace
