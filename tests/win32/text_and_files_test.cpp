// Text at the boundary to Windows (UTF-8 inside, UTF-16 for the W functions,
// the ANSI code page for the A functions), the open-file dialog's result, and
// the settings file and folders on Windows.
#include "harness.h"

#include "platform/win32/text.h"

namespace {

using harness::Ansi;

TEST(AnsiText, CodePageIsJapanese) {
  // The tests run with LANG=ja_JP.UTF-8, which Wine maps to code page 932.
  EXPECT_EQ(GetACP(), 932u);
}

TEST(AnsiText, CaptionsAndMessagesWithAnsiPathsConvert) {
  const std::string path = "C:\\" + Ansi("曲ソ表") + "\\brimvale.ini";  // second bytes 0x5C
  const struct {
    std::string in, out;
  } cases[] = {
      {"Brimvale", "Brimvale"},
      {"開始(&G)...", Ansi("開始(&G)...")},
      {"ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています", Ansi("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています")},
      // A UTF-8 message that names an ANSI path keeps the path's bytes.
      {path + " に書き込めません", path + Ansi(" に書き込めません")},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::ToAnsi(c.in), c.out) << c.out;
}

TEST(WideText, NamesComeBackWholeAndTheCodePageHoldsOnlyWhatItHas) {
  const std::string names[] = {"Café.wav", "한국어.wav", "🎵 曲.wav", "曲ソ表.wav", "a.wav"};
  for (const std::string& n : names) EXPECT_EQ(win32::Utf8(win32::Wide(n)), n);
  // A name of the file system may hold a surrogate alone.
  const std::wstring lone{L'x', wchar_t(0xD800), L'.', L'w'};
  EXPECT_EQ(win32::Wide(win32::Utf8(lone)), lone);
  // Code page 932: Japanese is held, é and Hangul are not (no look-alike "e", no "?").
  EXPECT_EQ(win32::InCodePage("曲ソ表.wav"), std::optional<std::string>(Ansi("曲ソ表.wav")));
  EXPECT_EQ(win32::InCodePage("a.wav"), std::optional<std::string>("a.wav"));
  EXPECT_EQ(win32::InCodePage("Café.wav"), std::nullopt);
  EXPECT_EQ(win32::InCodePage("한국어.wav"), std::nullopt);
  EXPECT_EQ(win32::InCodePage("🎵.wav"), std::nullopt);
  EXPECT_EQ(win32::FromCodePage(Ansi("曲ソ表")), "曲ソ表");
}

TEST(AnsiText, FilterSeparatorsBecomeZeros) {
  // "ポ" is 0x83 0x7C in code page 932; the filter is wide, so no byte of it can be taken for "|".
  const std::string filter = "ポ (*.wav)|*.wav|すべて|*.*";
  const std::wstring expected = std::wstring(L"ポ (*.wav)\0*.wav\0すべて\0*.*\0\0", 25);
  EXPECT_EQ(win32::FilterForDialog(filter), expected);
}

TEST(OpenFileResult, SingleAndMultipleChoicesGiveFullPathsInUtf8) {
  const struct {
    std::wstring buffer;
    std::vector<std::string> files;
  } cases[] = {
      {std::wstring(L"C:\\music\\a.wav\0\0", 16), {"C:\\music\\a.wav"}},
      {std::wstring(L"C:\\music\0a.wav\0b.mp3\0\0", 22), {"C:\\music\\a.wav", "C:\\music\\b.mp3"}},
      {std::wstring(L"C:\\\0a.wav\0b.wav\0\0", 17), {"C:\\a.wav", "C:\\b.wav"}},
      {std::wstring(L"C:\\表\0Café.wav\0한국어.wav\0\0", 22), {"C:\\表\\Café.wav", "C:\\表\\한국어.wav"}},
      {std::wstring(L"\0\0", 2), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::ParseOpenFileResult(c.buffer.data(), c.buffer.size()), c.files);
  }
}

TEST(SettingsFile, WriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  const std::string dir = harness::FreshDir();
  const std::string path = dir + "\\brimvale.ini";
  win32::IniFileStore store(path);
  EXPECT_FALSE(store.Read().has_value());
  ASSERT_TRUE(store.Write("[Setting]\r\nOggPath=" + Ansi("曲") + "\r\n"));
  ASSERT_TRUE(store.Write("[List]\r\nCount=0\r\n"));
  EXPECT_EQ(store.Read().value_or("missing"), "[List]\r\nCount=0\r\n");
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((dir + "\\*.tmp*").c_str(), &fd);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST(SettingsFile, WriteIntoAMissingFolderFailsAndLeavesTheOldFile) {
  const std::string dir = harness::FreshDir();
  win32::IniFileStore missing(dir + "\\no\\such\\brimvale.ini");
  EXPECT_FALSE(missing.Write("[List]\r\n"));
  // A file that cannot be replaced (it is a folder) keeps what it is.
  const std::string blocked = dir + "\\blocked.ini";
  CreateDirectoryA(blocked.c_str(), nullptr);
  win32::IniFileStore store(blocked);
  EXPECT_FALSE(store.Write("[List]\r\n"));
  EXPECT_TRUE(GetFileAttributesA(blocked.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SettingsFile, LiesBesideTheExecutable) {
  EXPECT_EQ(win32::SettingsPathBesideExe(), harness::ExeDir() + "\\brimvale.ini");
}

TEST(Folders, ForceDirectoriesCreatesEveryLevelOfADoubleBytePath) {
  // "ソ" and "表" end in 0x5C; a byte-wise split would create wrong folders.
  const std::string dir = harness::FreshDir();
  const std::string deep = dir + "\\ソ\\表\\out";
  win32::Win32FileSystem fs;
  fs.ForceDirectories(deep);
  const DWORD attributes = GetFileAttributesA(Ansi(deep).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  // The first level holds exactly "ソ", not a folder cut at its second byte.
  std::vector<std::string> entries;
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    const std::string name = fd.cFileName;
    if (name != "." && name != "..") entries.push_back(name);
  } while (FindNextFileA(find, &fd));
  FindClose(find);
  EXPECT_EQ(entries, std::vector<std::string>{Ansi("ソ")});
}

TEST(Folders, ExistsAndRemoveFileSeeADoubleByteName) {
  const std::string file = harness::FreshDir() + "\\表.ogg";
  win32::Win32FileSystem fs;
  EXPECT_FALSE(fs.Exists(file));
  if (FILE* f = std::fopen(Ansi(file).c_str(), "wb")) std::fclose(f);
  ASSERT_TRUE(harness::Exists(Ansi(file)));
  EXPECT_TRUE(fs.Exists(file));
  EXPECT_TRUE(fs.RemoveFile(file));
  EXPECT_FALSE(harness::Exists(Ansi(file)));
  EXPECT_FALSE(fs.Exists(file));
  EXPECT_FALSE(fs.RemoveFile(file));
}

}  // namespace

namespace {

void Touch(const std::string& path, const std::string& bytes = "RIFF") {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::string ShortName(const std::string& path) {
  char buf[MAX_PATH] = {};
  const DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
}

}  // namespace

TEST(ComparablePath, NamesOfOneFileCompareEqualAndOthersDoNot) {
  const std::string dir = harness::FreshDir();
  const std::string music = dir + "\\Music Folder";
  CreateDirectoryA(music.c_str(), nullptr);
  CreateDirectoryA((music + "\\sub").c_str(), nullptr);
  Touch(music + "\\x.ogg");
  const std::string shortMusic = ShortName(music);
  // Wine gives a long name a short one of its own making, which opens the same folder.
  ASSERT_NE(shortMusic, "");
  ASSERT_NE(shortMusic, music);
  const std::string x = music + "\\x.ogg";
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  SetCurrentDirectoryA(music.c_str());
  const struct {
    std::string path;
    bool same;
  } cases[] = {
      {music + "\\.\\x.ogg", true},
      {music + "\\sub\\..\\x.ogg", true},
      {music + "\\\\x.ogg", true},
      {dir + "/Music Folder/x.ogg", true},
      {dir + "\\MUSIC FOLDER\\X.OGG", true},
      {shortMusic + "\\x.ogg", true},
      {"x.ogg", true},  // against the current folder
      {shortMusic + "\\new.ogg", false},
      {music + "\\y.ogg", false},
      {music + "\\x.ogg.ogg", false},
      {music + "\\sub\\x.ogg", false},
  };
  win32::Win32FileSystem fs;
  for (const auto& c : cases)
    EXPECT_EQ(fs.ComparablePath(c.path) == fs.ComparablePath(x), c.same)
        << c.path << " / " << fs.ComparablePath(c.path);
  // A file that does not exist yet, below a short name, is named by its long folder too.
  EXPECT_EQ(fs.ComparablePath(shortMusic + "\\new.ogg"), fs.ComparablePath(music + "\\new.ogg"));
  SetCurrentDirectoryA(cwd);
}

TEST(ComparablePath, CaseIsFoldedAsTheFileSystemFoldsItBeyondAscii) {
  // Greek and full-width letters, and é outside code page 932, name one file in either case.
  const std::string dir = harness::FreshDir();
  win32::Win32FileSystem fs;
  const struct {
    std::string lower, upper;
  } cases[] = {{"α.wav", "Α.WAV"}, {"ａｂ.ogg", "ＡＢ.OGG"}, {"曲.ogg", "曲.OGG"}, {"é.wav", "É.WAV"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(win32::Win32FileSystem().WriteFile(dir + "\\" + c.lower, ""));
    // The file system itself finds the one by the other.
    ASSERT_TRUE(fs.Exists(dir + "\\" + c.upper)) << c.upper;
    EXPECT_EQ(fs.ComparablePath(dir + "\\" + c.lower), fs.ComparablePath(dir + "\\" + c.upper)) << c.upper;
  }
  EXPECT_NE(fs.ComparablePath(dir + "\\α.wav"), fs.ComparablePath(dir + "\\β.wav"));
}

TEST(FileStamp, OneFileByTwoNamesHasOneIdentityAndAChangeShows) {
  const std::string dir = harness::FreshDir();
  const std::string a = dir + "\\a.ogg", link = dir + "\\link.ogg", other = dir + "\\other.ogg";
  Touch(a, "one");
  Touch(other, "one");
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), a.c_str(), nullptr));
  win32::Win32FileSystem fs;
  const port::FileStamp sa = fs.Stat(a);
  ASSERT_TRUE(sa.exists);
  EXPECT_TRUE(sa.SameFile(fs.Stat(link)));
  EXPECT_TRUE(sa.SameFile(fs.Stat(ShortName(dir) + "\\A.OGG")));
  EXPECT_FALSE(sa.SameFile(fs.Stat(other)));
  EXPECT_FALSE(fs.Stat(dir + "\\missing.ogg").exists);
  Touch(a, "longer");
  const port::FileStamp after = fs.Stat(a);
  EXPECT_TRUE(after.SameFile(sa));
  EXPECT_NE(after, sa);
  EXPECT_EQ(after.size, 6u);
}

TEST(SettingsFile, ReadingTellsAMissingFileFromOneThatCannotBeRead) {
  using R = port::SettingsStore::ReadResult;
  const std::string dir = harness::FreshDir();
  Touch(dir + "\\ok.ini", "[List]\r\nCount=0\r\n");
  CreateDirectoryA((dir + "\\folder.ini").c_str(), nullptr);
  Touch(dir + "\\locked.ini", "[List]\r\n");
  // Another program holds it open and shares it with no one.
  HANDLE lock = CreateFileA((dir + "\\locked.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const struct {
    std::string name;
    R result;
  } cases[] = {
      {"ok.ini", R::Ok},
      {"missing.ini", R::Missing},
      {"no\\such\\folder.ini", R::Missing},
      {"folder.ini", R::Unreadable},
      {"locked.ini", R::Unreadable},
  };
  for (const auto& c : cases) {
    std::string content = "old";
    EXPECT_EQ(win32::IniFileStore(dir + "\\" + c.name).ReadContent(content), c.result) << c.name;
    EXPECT_EQ(content, c.result == R::Ok ? "[List]\r\nCount=0\r\n" : "") << c.name;
  }
  CloseHandle(lock);
}

TEST(SettingsFile, ASaveKeepsTheFilesAttributesAndARefusedOneTheFile) {
  const std::string dir = harness::FreshDir();
  const std::string path = dir + "\\brimvale.ini";
  win32::IniFileStore store(path);
  Touch(path, "[List]\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(store.Write("[List]\r\nCount=0\r\n"));
  EXPECT_EQ(harness::ReadAll(path), "[List]\r\nCount=0\r\n");
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // A read-only file is not written.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(store.Write("[List]\r\nCount=1\r\n"));
  EXPECT_EQ(harness::ReadAll(path), "[List]\r\nCount=0\r\n");
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SettingsFile, ASaveRemovesTheTemporaryFilesOfInterruptedSavesButNotOneBeingWritten) {
  const std::string dir = harness::FreshDir();
  const std::string path = dir + "\\brimvale.ini";
  // Left by saves that were killed, in the names a save gives its temporary file.
  const std::string left1 = path + ".~1234-0123456789abcdef.tmp", left2 = path + ".~77-fedcba9876543210.tmp";
  // Another running copy's save in progress: open, shared with no one.
  const std::string busy = path + ".~4321-00112233445566.tmp";
  Touch(left1, "[List]\r\nCount=9\r\n");
  Touch(left2, "");
  HANDLE writer = CreateFileA(busy.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  win32::IniFileStore store(path);
  ASSERT_TRUE(store.Write("[List]\r\nCount=0\r\n"));
  EXPECT_FALSE(harness::Exists(left1));
  EXPECT_FALSE(harness::Exists(left2));
  EXPECT_TRUE(harness::Exists(busy));
  EXPECT_EQ(harness::ReadAll(path), "[List]\r\nCount=0\r\n");
  CloseHandle(writer);
  // The next save removes that one too, once its writer has gone.
  ASSERT_TRUE(store.Write("[List]\r\nCount=1\r\n"));
  EXPECT_FALSE(harness::Exists(busy));
  // Nothing but the settings file is left.
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (std::string(fd.cFileName) != "." && std::string(fd.cFileName) != "..") names.push_back(fd.cFileName);
  } while (FindNextFileA(find, &fd));
  FindClose(find);
  EXPECT_EQ(names, std::vector<std::string>{"brimvale.ini"});
}

TEST(SettingsFile, AFilePlantedAtAPredictableTemporaryNameIsNeverWrittenThrough) {
  // A hard link to another file, planted where a save with a name made of the
  // process id alone would write: the other file must stay as it is.
  const std::string dir = harness::FreshDir();
  const std::string path = dir + "\\brimvale.ini", victim = dir + "\\victim.txt";
  Touch(victim, "precious");
  for (const std::string& planted : {path + ".tmp" + std::to_string(GetCurrentProcessId()), path + ".tmp",
                                     path + "." + std::to_string(GetCurrentProcessId()) + ".tmp"})
    ASSERT_TRUE(CreateHardLinkA(planted.c_str(), victim.c_str(), nullptr)) << planted;
  win32::IniFileStore store(path);
  ASSERT_TRUE(store.Write("[List]\r\nCount=0\r\n"));
  EXPECT_EQ(harness::ReadAll(victim), "precious");
  EXPECT_EQ(harness::ReadAll(path), "[List]\r\nCount=0\r\n");
}
