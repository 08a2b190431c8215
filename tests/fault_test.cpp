// Settings files and encoders that misbehave: the program goes on, says what
// failed, and loses nothing it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "platform/posix/settings_store.h"
#include "support/doubles.h"
#include "support/files.h"
#include "support/headless_program.h"
#include "support/temp_dir.h"

namespace {

using testdoubles::RecordingVerb;

// Each test gets a fresh temporary folder with cfg made inside it and a settings store at
// cfg/brimvale.ini. It also gets a headless program built on that store. The references at the
// bottom give the rig's parts short names for the tests.
class Faults : public ::testing::Test {
 protected:
  // The folder, with the settings file's folder cfg made in it before the program starts.
  static std::string WithCfg(const std::string& dir) {
    // Called from the initializer of dir, so cfg exists before store and rig are constructed from
    // ini. Members are initialised in declaration order, which is why tmp, dir, ini, store and rig
    // must stay in that order.
    mkdir((dir + "/cfg").c_str(), 0755);
    return dir;
  }
  Faults() {
    // A value left set by an earlier test in the same process would otherwise carry over into this
    // one.
    unsetenv("BRIMVALE_TEST_LOG");
    // Encode runs in these tests start TEST_ENCODER rather than the path the form starts with.
    main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
  }
  ui::ListBox& list() { return rig.List(); }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next load. Binary mode keeps every \r and \n byte as given, which the
  // line-end cases depend on.
  void WriteIni(const std::string& content) { std::ofstream(ini, std::ios::binary) << content; }
  std::vector<std::string> Items() { return rig.Items(); }

  const testsupport::TempDir tmp{"brimvale-fault"};
  const std::string dir = WithCfg(tmp.path);
  std::string ini = dir + "/cfg/brimvale.ini";
  posix::FileSettingsStore store{ini};
  testsupport::HeadlessProgram rig{&store};
  headless::HeadlessApp& app = rig.app;
  posix::PosixProcess& proc = rig.proc;
  posix::PosixFileSystem& fs = rig.fs;
  RecordingVerb& verb = rig.verb;
  app::TOggEncodeF& main = rig.main;
  app::TAboutF& about = rig.about;
  app::TEncodeOptionF& options = rig.options;
};

TEST_F(Faults, BinaryGarbageLoadsAndTheNextSaveReadsBack) {
  // A fixed seed makes the megabyte of noise the same on every run.
  std::mt19937 rng(7);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());
  // Some structure for the reader to trip over.
  garbage += "\n[List]\nCount=3\n0=\xff\xfe\n2=" + std::string(5000, '\x81') + "\n";
  WriteIni(garbage);
  main.LoadSettings();
  // The [List] section after the noise is still found. Count=3 yields three entries even though
  // key 1 is absent.
  ASSERT_EQ(list().Count(), 3);
  EXPECT_EQ(list().Item(2).size(), 5000u) << "a Linux value is read whole up to 65,535 bytes";
  std::vector<std::string> before;
  for (int i = 0; i < list().Count(); ++i) before.push_back(list().Item(i));
  // Saving and loading again must give back the same three strings, including the bytes \xff\xfe
  // in entry 0.
  main.SaveSettings();
  main.LoadSettings();
  std::vector<std::string> after;
  for (int i = 0; i < list().Count(); ++i) after.push_back(list().Item(i));
  EXPECT_EQ(after, before);
}

TEST_F(Faults, AHundredMegabyteFileLoadsTheFirstHundredThousandEntries) {
  {
    std::ofstream out(ini, std::ios::binary);
    // Count claims 2,147,483,647 entries, while only 100,500 lines follow.
    out << "[List]\nCount=2147483647\n";
    const std::string tail(1100, 'x');
    // Each line is a little over 1,110 bytes, so 100,500 lines come to about 112 MB, above the
    // 100,000,000 checked below.
    for (int i = 0; i < 100500; ++i) out << i << "=/music/" << i << tail << "\n";
  }
  struct stat st;
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 100 * 1000 * 1000);
  main.LoadSettings();
  ASSERT_EQ(list().Count(), 100000);
  const std::string last = list().Item(99999);
  EXPECT_EQ(last, "/music/99999" + std::string(1100, 'x'));
  // The 500 entries past the limit produce exactly one message, not one per entry.
  ASSERT_EQ(app.messages.size(), 1u) << "the entries left out are mentioned once";
  EXPECT_NE(app.messages[0].find("100000 個だけ"), std::string::npos) << app.messages[0];
}

TEST_F(Faults, AFolderThatTurnsUnwritableBetweenSavesLosesNothing) {
  list().Append("/music/a.wav");
  main.SaveSettings();
  // The folder becomes a regular file: every write into it fails, even for root.
  ASSERT_EQ(rename((dir + "/cfg").c_str(), (dir + "/cfg.moved").c_str()), 0);
  std::ofstream(dir + "/cfg") << "not a folder";
  list().Append("/music/b.wav");
  // If SaveSettings returns normally, FAIL ends the test. Only base::Error with the file's path in
  // its text is expected.
  try {
    main.SaveSettings();
    FAIL() << "the save reported success";
  } catch (const base::Error& e) {
    EXPECT_EQ(std::string(e.what()), ini + " に書き込めません");
  }
  // The failed save leaves both entries in memory, including b.wav added after the folder broke.
  EXPECT_EQ(list().Count(), 2);
  // With the folder restored, the next save must write both entries and a load must read them
  // back.
  ASSERT_EQ(unlink((dir + "/cfg").c_str()), 0);
  ASSERT_EQ(rename((dir + "/cfg.moved").c_str(), (dir + "/cfg").c_str()), 0);
  main.SaveSettings();
  main.LoadSettings();
  ASSERT_EQ(list().Count(), 2);
  EXPECT_EQ(list().Item(1), "/music/b.wav");
}

TEST_F(Faults, EncodersThatCrashOrFloodTheirOutput) {
  list().Append(dir + "/crash.wav");
  list().Append(dir + "/flood.wav");
  // While lblNowCount shows "1", the crash variable is cleared and a flood of 65,536 KB (64 MiB)
  // is requested. The variables are cleared again after the run so they do not reach later tests.
  app.onPump = [&] {
    const std::string now = main.form().Get<ui::Control>("lblNowCount").Text();
    if (now == "1") {
      unsetenv("BRIMVALE_TEST_CRASH");
      setenv("BRIMVALE_TEST_FLOOD_KB", "65536", 1);
    }
  };
  setenv("BRIMVALE_TEST_CRASH", "1", 1);
  main.btnStartEncodeClick();
  unsetenv("BRIMVALE_TEST_CRASH");
  unsetenv("BRIMVALE_TEST_FLOOD_KB");
  // The crashed file stays in the list alone and is named in the only message. flood.ogg exists,
  // so the flood did not stop the second encode.
  ASSERT_EQ(list().Count(), 1);
  EXPECT_EQ(list().Item(0), dir + "/crash.wav");
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_NE(app.messages[0].find("crash.wav"), std::string::npos);
  struct stat st;
  EXPECT_EQ(stat((dir + "/flood.ogg").c_str(), &st), 0);
}

// Settings files as users and other programs leave them: each loads, takes one
// more entry, saves and loads again with nothing lost and its details kept.
TEST_F(Faults, SettingsFilesOfEveryShapeRoundTrip) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string real = dir + "/real.ini";
  struct Case {
    const char* what;
    std::string content;
    std::function<void()> arrange;  // after the content is written at the settings path
    std::function<void()> check;    // after the save
  };
  // The line-end cases differ only in the separator: each file holds OggPath=/enc and the two
  // entries a.wav and b.wav.
  const auto plain = [](const char* nl) {
    return std::string("[Setting]") + nl + "OggPath=/enc" + nl + "[List]" + nl + "Count=2" + nl + "0=/m/a.wav" + nl +
           "1=/m/b.wav" + nl;
  };
  const Case cases[] = {
      {"LF", plain("\n"), nullptr, nullptr},
      {"CR", plain("\r"), nullptr, nullptr},
      {"CRLF", plain("\r\n"), nullptr, nullptr},
      {"mixed", "[Setting]\r\nOggPath=/enc\r[List]\nCount=2\n\r0=/m/a.wav\r1=/m/b.wav", nullptr, nullptr},
      {"byte-order mark", bom + plain("\r\n"), nullptr,
       [&] {
         const std::string saved = testsupport::ReadFile(ini);
         EXPECT_EQ(saved.substr(0, 3), bom);
         EXPECT_EQ(saved.substr(3, 9), "[Setting]") << "one mark, not two";
       }},
      {"symbolic link", plain("\n"),
       [&] {
         // The settings path becomes a symbolic link to real.ini. The check then expects the link
         // to remain and real.ini to receive the new entry.
         ASSERT_EQ(rename(ini.c_str(), real.c_str()), 0);
         ASSERT_EQ(symlink(real.c_str(), ini.c_str()), 0);
       },
       [&] {
         struct stat st;
         ASSERT_EQ(lstat(ini.c_str(), &st), 0);
         EXPECT_TRUE(S_ISLNK(st.st_mode));
         EXPECT_NE(testsupport::ReadFile(real).find("2=/m/c.wav\n"), std::string::npos);
       }},
      {"mode 600", plain("\n"), [&] { ASSERT_EQ(chmod(ini.c_str(), 0600), 0); },
       [&] {
         struct stat st;
         ASSERT_EQ(stat(ini.c_str(), &st), 0);
         // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
         EXPECT_EQ(st.st_mode & 07777, 0600u);
       }},
  };
  const std::vector<std::string> three = {"/m/a.wav", "/m/b.wav", "/m/c.wav"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are removed so each case starts from its own content only. A missing file makes
    // unlink fail, and that result is ignored.
    unlink(ini.c_str());
    unlink(real.c_str());
    WriteIni(c.content);
    if (c.arrange) c.arrange();
    // Resetting the path before each load shows that "/enc" came from this case's file, not from
    // the previous case.
    main.form().Get<ui::Control>("edtOggPath").SetText("oggenc");
    main.LoadSettings();
    EXPECT_EQ(main.form().Get<ui::Control>("edtOggPath").Text(), "/enc");
    EXPECT_EQ(Items(), std::vector<std::string>(three.begin(), three.begin() + 2));
    list().Append("/m/c.wav");
    main.SaveSettings();
    // Whatever line ends were read, the saved file contains no \r at all.
    EXPECT_EQ(testsupport::ReadFile(ini).find('\r'), std::string::npos) << "the platform's line end throughout";
    if (c.check) c.check();
    main.LoadSettings();
    EXPECT_EQ(Items(), three);
  }
  EXPECT_TRUE(app.messageBoxes.empty());
  EXPECT_TRUE(app.messages.empty());
}

// A settings file that cannot be read is said so once and never replaced:
// every save is refused, and a close is refused once and then allowed.
TEST_F(Faults, AnUnreadableSettingsFileIsNeverReplaced) {
  // A folder at the settings path makes the file unreadable.
  ASSERT_EQ(mkdir(ini.c_str(), 0755), 0);  // a folder in its place
  list().Append("/m/kept.wav");
  main.LoadSettings();
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_NE(app.messageBoxes[0].text.find(ini), std::string::npos) << app.messageBoxes[0].text;
  // The entry appended before the load is gone: the failed load leaves the default, an empty list.
  EXPECT_TRUE(Items().empty()) << "the defaults";
  list().Append("/m/new.wav");
  for (int i = 0; i < 2; ++i) {
    try {
      main.SaveSettings();
      ADD_FAILURE() << "save " << i << " reported success";
    } catch (const base::Error& e) {
      EXPECT_EQ(std::string(e.what()), ini + " に書き込めません");
    }
  }
  EXPECT_FALSE(main.FormCloseQuery());
  EXPECT_TRUE(main.FormCloseQuery());
  // The two close queries add two errors, each ending in a full stop. The message box stays at one
  // however often the file fails.
  ASSERT_EQ(app.errors.size(), 2u);
  EXPECT_EQ(app.errors[0], ini + " に書き込めません.");
  EXPECT_EQ(app.messageBoxes.size(), 1u) << "said once";
  struct stat st;
  ASSERT_EQ(lstat(ini.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Items(), std::vector<std::string>{"/m/new.wav"});
}

// Linux paths reach 4,096 bytes; a value is read whole up to 65,535 bytes.
TEST_F(Faults, LongLinuxValuesSurviveASaveAndALoad) {
  std::string deep = "/m";
  while (deep.size() < 5000) deep += "/" + std::string(60, 'd');
  deep += "/track.wav";
  list().Append(deep);
  main.SaveSettings();
  list().Clear();
  main.LoadSettings();
  EXPECT_EQ(Items(), std::vector<std::string>{deep});

  const std::string huge(70000, 'e');
  WriteIni("[Setting]\nOggPath=/" + huge + "\n");
  main.LoadSettings();
  // Of the 70,001-byte value, only the first 65,535 bytes are kept: "/" and 65,534 'e'.
  EXPECT_EQ(main.form().Get<ui::Control>("edtOggPath").Text(), "/" + huge.substr(0, 65534));
}

}  // namespace
