// The Explorer verb in Wine's registry under HKEY_CLASSES_ROOT, through the
// Win32 registry accessor, and from brimvale.exe itself.
#include "harness.h"
#include "platform/win32/text.h"

namespace {

using harness::Ansi;

// A key's default value and type; "<none>" when the key or value is missing.
std::string Default(const std::string& path, DWORD* type = nullptr) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
  char buf[4096] = {};
  DWORD size = sizeof buf, t = 0;
  const LONG r = RegQueryValueExA(k, "", nullptr, &t, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return "<none>";
  if (type) *type = t;
  return std::string(buf, size).c_str();
}

// A key's named REG_SZ value; "<none>" when the key or value is missing or of another type.
std::string Named(const std::string& path, const char* name) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
  char buf[256] = {};
  DWORD size = sizeof buf, t = 0;
  const LONG r = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || t != REG_SZ) return "<none>";
  return std::string(buf, size).c_str();
}

bool KeyExists(const std::string& path) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void SetDefault(const std::string& path, DWORD type, const std::string& bytes) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExA(k, "", 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS);
  RegCloseKey(k);
}

std::string Sz(const std::string& s) { return std::string(s.c_str(), s.size() + 1); }

// Moves .wav and .mp3 aside for a test and puts them back after it.
class ShellVerbRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* ext : {".wav", ".mp3"}) {
      const std::string backup = std::string("BrimvaleBackup") + ext;
      RegDeleteTreeA(HKEY_CLASSES_ROOT, backup.c_str());
      if (KeyExists(ext)) {
        HKEY from, to;
        RegOpenKeyExA(HKEY_CLASSES_ROOT, ext, 0, KEY_READ, &from);
        RegCreateKeyExA(HKEY_CLASSES_ROOT, backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr);
        RegCopyTreeA(from, nullptr, to);
        RegCloseKey(from);
        RegCloseKey(to);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ext);
        moved_.push_back(ext);
      }
    }
    ASSERT_FALSE(KeyExists(".wav"));
    ASSERT_FALSE(KeyExists(".mp3"));
    RegDeleteTreeA(HKEY_CLASSES_ROOT, type_.c_str());
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, type_.c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".wav");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".mp3");
    for (const std::string& ext : moved_) {
      const std::string backup = "BrimvaleBackup" + ext;
      HKEY from, to;
      RegOpenKeyExA(HKEY_CLASSES_ROOT, backup.c_str(), 0, KEY_READ, &from);
      RegCreateKeyExA(HKEY_CLASSES_ROOT, ext.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr);
      RegCopyTreeA(from, nullptr, to);
      RegCloseKey(from);
      RegCloseKey(to);
      RegDeleteTreeA(HKEY_CLASSES_ROOT, backup.c_str());
    }
  }

  // A type name in the code page, so key paths pass through in ANSI.
  const std::string type_ = Ansi("Brimvale.音声ファイル");
  std::vector<std::string> moved_;
};

TEST_F(ShellVerbRegistry, RegisterWritesTheVerbUnderTheTypeAndUnregisterRemovesItWithItsSubkeys) {
  SetDefault(".wav", REG_SZ, Sz(type_));
  SetDefault(type_ + "\\shell", REG_SZ, Sz("play"));
  // A path with blanks and double-byte characters whose second byte is 0x5C.
  const std::string exe = "C:\\Program Files\\" + Ansi("音楽 ツール\\表") + "\\brimvale.exe";
  // The program holds its path in UTF-8; the registry shows it in the code page here.
  settings::RegistryShellVerb verb = win32::ShellVerb(harness::Utf8FromAnsi(exe));
  verb.Register();

  const std::string key = type_ + "\\shell\\BrimvaleEncode";
  DWORD t1 = 0, t2 = 0;
  EXPECT_EQ(Default(key, &t1), Ansi("&Brimvaleに送る"));
  EXPECT_EQ(Default(key + "\\command", &t2), "\"" + exe + "\" \"%1\"");
  EXPECT_EQ(t1, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(t2, static_cast<DWORD>(REG_SZ));
  // Explorer keeps offering the verb for more than 15 selected files.
  EXPECT_EQ(Named(key, "MultiSelectModel"), "Player");
  // The type's default verb is not touched; the extension without a key gets no type.
  EXPECT_EQ(Default(type_ + "\\shell"), "play");
  EXPECT_FALSE(KeyExists(".mp3"));
  EXPECT_EQ(Default(".wav"), type_);

  // Removal takes every subkey with it and leaves the type's shell key.
  SetDefault(key + "\\extra\\deeper", REG_SZ, Sz("x"));
  SetDefault(key + "\\other", REG_SZ, Sz("y"));
  verb.Unregister();
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(Named(key, "MultiSelectModel"), "<none>");
  EXPECT_TRUE(KeyExists(type_ + "\\shell"));
  EXPECT_EQ(Default(type_ + "\\shell"), "play");
  // With nothing left to delete a second removal reports nothing.
  EXPECT_NO_THROW(verb.Unregister());
}

TEST_F(ShellVerbRegistry, BothExtensionsOfOneTypeAndAMovedProgramGiveOneVerbWithTheNewPath) {
  SetDefault(".wav", REG_SZ, Sz(type_));
  SetDefault(".mp3", REG_SZ, Sz(type_));
  win32::ShellVerb("C:\\old\\brimvale.exe").Register();
  win32::ShellVerb("D:\\new place\\brimvale.exe").Register();
  EXPECT_EQ(Default(type_ + "\\shell\\BrimvaleEncode\\command"), "\"D:\\new place\\brimvale.exe\" \"%1\"");
  // The program's path is written wide: half-width katakana reads back in the
  // code page, and a name outside it reads back whole through the wide functions.
  const std::string kana = "C:\\ﾃｽﾄ\\brimvale.exe";
  win32::ShellVerb(kana).Register();
  EXPECT_EQ(Default(type_ + "\\shell\\BrimvaleEncode\\command"), "\"" + Ansi(kana) + "\" \"%1\"");
  const std::string hangul = "C:\\한국어 Café\\brimvale.exe";
  win32::ShellVerb(hangul).Register();
  wchar_t command[MAX_PATH] = {};
  LONG size = sizeof command;
  ASSERT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT,
                           win32::Wide(harness::Utf8FromAnsi(type_) + "\\shell\\BrimvaleEncode\\command").c_str(),
                           command, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(win32::Utf8(command), "\"" + hangul + "\" \"%1\"");
}

TEST_F(ShellVerbRegistry, TheTypeNameIsReadAsTextOfAStringTypeAndAnyOtherTypeIsAnError) {
  const std::string badType = "'' " + std::string("のﾃﾞｰﾀ型が不正です");
  const struct {
    DWORD type;
    std::string bytes;
    std::string read;  // the type name, or the message of the error
  } cases[] = {
      {REG_SZ, Sz("Plain.Type"), "Plain.Type"},
      // Taken as it stands, not expanded.
      {REG_EXPAND_SZ, Sz("%WINDIR%.Type"), "%WINDIR%.Type"},
      // Text ends at its first zero byte.
      {REG_SZ, std::string("Cut\0After\0", 10), "Cut"},
      {REG_SZ, std::string(), ""},
      {REG_DWORD, std::string("\x01\0\0\0", 4), badType},
      {REG_BINARY, std::string("ab", 2), badType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    SetDefault(".wav", c.type, c.bytes);
    win32::Win32Registry reg(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey(".wav", false));
    std::string got;
    try {
      got = reg.ReadDefault();
    } catch (const base::Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.read);
  }
  // A missing value and a missing key both read as no type.
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".wav");
  SetDefault(".wav\\sub", REG_SZ, Sz("x"));
  win32::Win32Registry reg(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey(".wav", false));
  EXPECT_EQ(reg.ReadDefault(), "");
  EXPECT_FALSE(reg.OpenKey(".mp3", false));
  EXPECT_FALSE(KeyExists(".mp3"));  // opening does not create

  // The verb operations pass the wrong-type error on, and write nothing.
  SetDefault(".wav", REG_DWORD, std::string("\x01\0\0\0", 4));
  settings::RegistryShellVerb verb(&win32::ClassesRootRegistry, "C:\\brimvale.exe");
  for (auto op : {&settings::RegistryShellVerb::Register, &settings::RegistryShellVerb::Unregister}) {
    std::string message;
    try {
      (verb.*op)();
    } catch (const base::Error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, badType);
  }
}

// A system without a player has no file type for .wav and .mp3: the verb goes
// under the user's SystemFileAssociations, which Explorer reads without a type,
// and leaves with the switch.
TEST_F(ShellVerbRegistry, WithoutAFileTypeTheVerbGoesUnderTheUsersAssociations) {
  const std::string exe = "C:\\Program Files\\Brimvale\\brimvale.exe";
  settings::RegistryShellVerb verb = win32::ShellVerb(exe);
  verb.Register();
  auto user = [](const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::string("<none>");
    char buf[1024] = {};
    DWORD size = sizeof buf;
    const LONG r = RegQueryValueExA(k, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? std::string(buf) : std::string("<none>");
  };
  for (const char* ext : {".wav", ".mp3"}) {
    SCOPED_TRACE(ext);
    const std::string key =
        std::string("Software\\Classes\\SystemFileAssociations\\") + ext + "\\shell\\BrimvaleEncode";
    EXPECT_EQ(user(key), Ansi("&Brimvaleに送る"));
    EXPECT_EQ(user(key + "\\command"), "\"" + exe + "\" \"%1\"");
    // No type was made up for the extension.
    EXPECT_FALSE(KeyExists(ext));
  }
  verb.Unregister();
  EXPECT_EQ(user("Software\\Classes\\SystemFileAssociations\\.wav\\shell\\BrimvaleEncode"), "<none>");
  EXPECT_EQ(user("Software\\Classes\\SystemFileAssociations\\.mp3\\shell\\BrimvaleEncode"), "<none>");
}

// brimvale.exe from a folder with blanks, with the switch on in its settings:
// the close request saves, and the saved verb starts that very program.
TEST_F(ShellVerbRegistry, TheProgramRegistersItsOwnQuotedPathWhenItSavesOnClose) {
  SetDefault(".wav", REG_SZ, Sz(type_));
  const std::string dir = harness::FreshDir() + "\\my programs";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string exe = dir + "\\brimvale.exe";
  ASSERT_TRUE(CopyFileA((harness::ExeDir() + "\\brimvale.exe").c_str(), exe.c_str(), FALSE));
  const std::string ini = "[Option]\r\nShellExt=1\r\n";
  if (FILE* f = std::fopen((dir + "\\brimvale.ini").c_str(), "wb")) {
    std::fwrite(ini.data(), 1, ini.size(), f);
    std::fclose(f);
  }
  std::string line = "\"" + exe + "\"";
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(harness::StartProcess(line, dir, pi));
  HWND found = nullptr;
  for (int i = 0; i < 400 && !found; ++i) {
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
    HWND h = nullptr;
    while ((h = FindWindowExA(nullptr, h, nullptr, "Brimvale")) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid == pi.dwProcessId && IsWindowVisible(h)) found = h;
    }
  }
  EXPECT_NE(found, nullptr);
  if (found) PostMessageA(found, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_TRUE(ended);
  // GetModuleFileNameA may report the path in another letter case than given.
  const std::string command = Default(type_ + "\\shell\\BrimvaleEncode\\command");
  EXPECT_STRCASEEQ(command.c_str(), ("\"" + exe + "\" \"%1\"").c_str());
  EXPECT_EQ(Default(type_ + "\\shell\\BrimvaleEncode"), Ansi("&Brimvaleに送る"));
}

}  // namespace
