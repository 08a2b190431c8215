// The desktop-entry verb under a temporary XDG data home and MIME database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "encode/command_line.h"
#include "platform/posix/desktop_verb.h"
#include "platform/posix/xdg.h"
#include "support/encoder_log.h"
#include "support/xdg_home.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::XdgSession;

const std::vector<std::string> kTypes = {"audio/x-wav", "audio/mpeg"};

class DesktopVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!session.RunsHere()) GTEST_SKIP() << "ran in a process of its own";
  }
  void Mime(const std::string& globs2, const std::string& aliases) {
    WriteFile(session.Share() + "/mime/globs2", globs2);
    WriteFile(session.Share() + "/mime/aliases", aliases);
  }
  XdgSession session;
};

// One database per test: GLib looks for changes of the MIME database at most
// every few seconds.
struct DatabaseCase {
  const char* name;
  std::string globs2, aliases;
  std::vector<std::string> types;
};

void PrintTo(const DatabaseCase& c, std::ostream* os) { *os << c.name; }

class MimeDatabases : public DesktopVerb, public ::testing::WithParamInterface<DatabaseCase> {};

TEST_P(MimeDatabases, TypesComeFromTheMimeDatabaseWithTheirAliases) {
  Mime(GetParam().globs2, GetParam().aliases);
  EXPECT_EQ(posix::MimeTypesOf({".wav", ".mp3"}), GetParam().types);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, MimeDatabases,
    ::testing::Values(
        DatabaseCase{
            "Older",
            "# comment\n50:audio/x-wav:*.wav\n50:audio/mpeg:*.mp3\n50:audio/x-mpegurl:*.m3u\n50:text/x:*.WAVX\n",
            "audio/vnd.wave audio/x-wav\naudio/wav audio/x-wav\naudio/mp3 audio/mpeg\naudio/m3u audio/x-mpegurl\n",
            {"audio/x-wav", "audio/vnd.wave", "audio/wav", "audio/mpeg", "audio/mp3"}},
        // A newer database names .wav by its new name; the old one comes from the aliases.
        DatabaseCase{
            "Newer", "50:audio/vnd.wave:*.wav\n", "audio/x-wav audio/vnd.wave\n", {"audio/vnd.wave", "audio/x-wav"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DesktopVerb, EntryAppearsAndDisappearsWithTheSwitchAndValidates) {
  Mime("50:audio/x-wav:*.wav\n50:audio/mpeg:*.mp3\n", "audio/vnd.wave audio/x-wav\n");
  const std::string exe = "/opt/my tools/$HOME \"q\" `x` 50%/brimvale";
  posix::DesktopEntryVerb verb(exe);
  const std::string entry = posix::DesktopEntryVerb::EntryPath();
  EXPECT_EQ(entry, session.DataHome() + "/applications/BrimvaleEncode.desktop");
  verb.Register();
  const std::string text = ReadFile(entry);
  EXPECT_NE(text.find("Name=Brimvaleに送る\n"), std::string::npos);
  EXPECT_NE(text.find("MimeType=audio/x-wav;audio/vnd.wave;audio/mpeg;\n"), std::string::npos);
  EXPECT_NE(text.find(" %F\n"), std::string::npos);
  if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    const std::string cmd = "desktop-file-validate '" + entry + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << text;
  }
  // The Exec line, unescaped as a desktop environment does, gives back the path as one argument.
  const size_t at = text.find("Exec=") + 5;
  std::string value = text.substr(at, text.find('\n', at) - at);
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    unescaped += value[i];
  }
  std::string arg;
  size_t i = 1;
  for (; unescaped[i] != '"'; ++i) {
    if (unescaped[i] == '\\')
      ++i;
    else if (unescaped[i] == '%')
      ++i;
    arg += unescaped[i];
  }
  EXPECT_EQ(arg, exe);
  EXPECT_EQ(unescaped.substr(i + 1), " %F");

  verb.Unregister();
  EXPECT_NE(access(entry.c_str(), F_OK), 0);
  EXPECT_NO_THROW(verb.Unregister());
}

// Turning the entry off takes away the folders turning it on made, once they
// are empty; a folder that was there before stays, as does one the user has
// put something into.
TEST_F(DesktopVerb, TheFoldersMadeForTheEntryGoWithIt) {
  Mime("50:audio/x-wav:*.wav\n50:audio/mpeg:*.mp3\n", "");
  const std::string data = session.DataHome();
  for (const char* f : {"", "/nautilus", "/nautilus/scripts"}) mkdir((data + f).c_str(), 0755);
  ASSERT_TRUE(PathExists(data + "/nautilus/scripts"));
  posix::DesktopEntryVerb verb("/opt/brimvale");
  verb.Register();
  for (const char* f : {"/applications", "/kio/servicemenus", "/nemo/actions", "/nautilus/scripts"})
    EXPECT_TRUE(PathExists(data + f)) << f;
  WriteFile(data + "/nemo/actions/mine.nemo_action", "x");
  verb.Unregister();
  for (const char* f : {"/applications", "/kio", "/brimvale"}) EXPECT_FALSE(PathExists(data + f)) << f;
  EXPECT_TRUE(PathExists(data + "/nautilus/scripts")) << "it was there before";
  EXPECT_TRUE(PathExists(data + "/nemo/actions/mine.nemo_action"));
}

TEST_F(DesktopVerb, NoTypeNoEntry) {
  Mime("50:audio/flac:*.flac\n", "");
  posix::DesktopEntryVerb verb("/usr/bin/brimvale");
  verb.Register();
  EXPECT_NE(access(posix::DesktopEntryVerb::EntryPath().c_str(), F_OK), 0);
}

// Registering never changes which program a double-click opens: GLib's own
// `gio mime` names the same default before registering, after it and after
// unregistering, and the user's mimeapps.list is left as it was.
class Defaults : public ::testing::Test {
 protected:
  Defaults() {
    session.SystemMimeDatabase();
    // A player installed system-wide, and a second one that is listed later.
    session.App(session.Share(), "player.desktop", kTypes);
    session.App(session.Share(), "other.desktop", kTypes);
  }
  void SetUp() override {
    if (!session.RunsHere()) GTEST_SKIP() << "ran in a process of its own";
  }
  std::vector<std::string> Gio() const {
    std::vector<std::string> v;
    for (const std::string& t : kTypes) v.push_back(XdgSession::GioDefault(t));
    return v;
  }
  std::optional<std::string> List() const {
    if (!PathExists(session.UserList())) return std::nullopt;
    return ReadFile(session.UserList());
  }

  XdgSession session;
  // The stand-in encoder is an executable that exists, so GLib takes the entry
  // for an installed application.
  posix::DesktopEntryVerb verb{TEST_ENCODER};
};

struct ListCase {
  const char* name;
  std::optional<std::string> list;  // the user's mimeapps.list before; nullopt: none
  std::vector<std::string> defaults;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class DefaultsStay : public Defaults, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DefaultsStay, BeforeWhileRegisteredAndAfter) {
  ASSERT_TRUE(testsupport::HaveGio()) << "gio is missing (Debian package libglib2.0-bin)";
  const ListCase& c = GetParam();
  if (c.list) WriteFile(session.UserList(), *c.list);
  ASSERT_EQ(Gio(), c.defaults) << "the fixture does not set up the expected desktop";

  verb.Register();
  ASSERT_TRUE(PathExists(posix::DesktopEntryVerb::EntryPath()));
  // The entry is offered for the types, and the defaults did not move.
  EXPECT_NE(XdgSession::GioRegistered("audio/x-wav").find("BrimvaleEncode.desktop"), std::string::npos);
  EXPECT_EQ(Gio(), c.defaults);
  const std::optional<std::string> registered = List();

  verb.Unregister();
  EXPECT_FALSE(PathExists(posix::DesktopEntryVerb::EntryPath()));
  EXPECT_EQ(Gio(), c.defaults);
  EXPECT_EQ(List(), c.list) << "while registered:\n" << registered.value_or("(none)");
}

const std::vector<std::string> kPlayer = {"player.desktop", "player.desktop"};

INSTANTIATE_TEST_SUITE_P(
    UserLists, DefaultsStay,
    ::testing::Values(ListCase{"Absent", std::nullopt, kPlayer}, ListCase{"Empty", "", kPlayer},
                      ListCase{"OtherSectionsOnly",
                               "# my associations\n[Added Associations]\ntext/plain=vim.desktop;\n\n"
                               "[Removed Associations]\nimage/png=display.desktop;\n",
                               kPlayer},
                      ListCase{"DefaultsForOtherTypesWithoutFinalNewline",
                               "[Default Applications]\ntext/plain=vim.desktop;", kPlayer},
                      ListCase{"DefaultsHeaderIsTheLastLine",
                               "[Added Associations]\ntext/plain=vim.desktop;\n[Default Applications]", kPlayer},
                      ListCase{"WindowsLineEnds", "[Default Applications]\r\ntext/plain=vim.desktop;\r\n", kPlayer},
                      ListCase{"UserChoseBoth",
                               "[Default Applications]\naudio/x-wav=other.desktop;\naudio/mpeg=other.desktop;\n",
                               {"other.desktop", "other.desktop"}},
                      // audio/wav is another name of audio/x-wav: the user's choice holds for both.
                      ListCase{"UserChoseOneByAnotherName",
                               "[Default Applications]\naudio/wav=other.desktop\n",
                               {"other.desktop", "player.desktop"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Defaults, AChoiceTheUserMadeWhileRegisteredIsKept) {
  verb.Register();
  // The desktop's own settings write the user's choice (and rewrite the file).
  ASSERT_EQ(std::system("gio mime audio/x-wav other.desktop >/dev/null 2>&1"), 0);
  verb.Unregister();
  EXPECT_EQ(Gio(), (std::vector<std::string>{"other.desktop", "player.desktop"}));
  const std::string list = ReadFile(session.UserList());
  EXPECT_NE(list.find("audio/x-wav=other.desktop;"), std::string::npos) << list;
  EXPECT_EQ(list.find("audio/mpeg"), std::string::npos) << list;
}

TEST_F(Defaults, AFileTheUserCreatedMeanwhileStays) {
  verb.Register();
  ASSERT_NE(ReadFile(session.UserList()).find("audio/x-wav=player.desktop;"), std::string::npos);
  // The user adds a section of their own to the file that registering created.
  const std::string mine = "\n[Added Associations]\ntext/plain=vim.desktop;\n";
  WriteFile(session.UserList(), ReadFile(session.UserList()) + mine);
  verb.Unregister();
  const std::string list = ReadFile(session.UserList());
  EXPECT_EQ(list.find("audio/"), std::string::npos) << list;
  EXPECT_NE(list.find("[Added Associations]\ntext/plain=vim.desktop;\n"), std::string::npos) << list;
  EXPECT_EQ(Gio(), kPlayer);
}

TEST_F(Defaults, RegisteringAgainRewritesNothing) {
  verb.Register();
  const std::vector<std::string> files = {
      session.UserList(), posix::DesktopEntryVerb::EntryPath(), posix::DesktopEntryVerb::DolphinMenuPath(),
      posix::DesktopEntryVerb::NautilusScriptPath(), posix::DesktopEntryVerb::NemoActionPath()};
  std::vector<ino_t> before;
  for (const std::string& f : files) {
    struct stat st {};
    EXPECT_EQ(stat(f.c_str(), &st), 0) << f;
    before.push_back(st.st_ino);
  }
  verb.Register();
  for (size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    EXPECT_EQ(stat(files[i].c_str(), &st), 0) << files[i];
    EXPECT_EQ(st.st_ino, before[i]) << files[i] << " was written again";
  }
  EXPECT_EQ(Gio(), kPlayer);
}

// Where the defaults cannot be kept in place there is no entry, and the
// user's list stays as it was.
struct AwayCase {
  const char* name;
  std::function<void(XdgSession&)> setUp;
};

void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class EntryStaysAway : public Defaults, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(EntryStaysAway, AndTheDefaultsWithIt) {
  GetParam().setUp(session);
  const std::optional<std::string> before = List();
  EXPECT_NO_THROW(verb.Register());
  EXPECT_FALSE(PathExists(posix::DesktopEntryVerb::EntryPath()));
  EXPECT_EQ(Gio(), kPlayer);
  EXPECT_EQ(List(), before);
}

INSTANTIATE_TEST_SUITE_P(Lists, EntryStaysAway,
                         ::testing::Values(
                             // The config folder is a regular file: mimeapps.list cannot be written.
                             AwayCase{"AListThatCannotBeWritten",
                                      [](XdgSession& s) {
                                        std::filesystem::remove_all(s.ConfigHome());
                                        WriteFile(s.ConfigHome(), "x");
                                      }},
                             // GLib ignores a list it cannot read, and so would ignore the lines we put there.
                             AwayCase{"AListGlibCannotRead",
                                      [](XdgSession& s) {
                                        WriteFile(s.UserList(), "[Default Applications]\nnot a key\n");
                                      }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// An entry left by an earlier registration (whose lines the user has since
// taken out of the list) is GLib's first choice: the default written is the
// player it would choose without the entry.
TEST_F(Defaults, AnEntryAlreadyThereIsNotTakenForTheDefault) {
  session.App(session.DataHome(), "BrimvaleEncode.desktop", kTypes);
  ASSERT_EQ(Gio(), (std::vector<std::string>{"BrimvaleEncode.desktop", "BrimvaleEncode.desktop"}));
  verb.Register();
  EXPECT_EQ(Gio(), kPlayer);
  const std::string list = ReadFile(session.UserList());
  EXPECT_NE(list.find("audio/x-wav=player.desktop;\n"), std::string::npos) << list;
  EXPECT_NE(list.find("audio/mpeg=player.desktop;\n"), std::string::npos) << list;
  verb.Unregister();
  EXPECT_EQ(List(), std::nullopt);
}

TEST_F(Defaults, AListLinkedElsewhereIsWrittenThroughTheLink) {
  const std::string target = session.root.path + "/dotfiles/mimeapps.list";
  const std::string original = "[Added Associations]\ntext/plain=vim.desktop;\n";
  WriteFile(target, original);
  ASSERT_EQ(symlink(target.c_str(), session.UserList().c_str()), 0);
  verb.Register();
  struct stat st {};
  ASSERT_EQ(lstat(session.UserList().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(ReadFile(target).find("audio/x-wav=player.desktop;"), std::string::npos);
  EXPECT_EQ(Gio(), kPlayer);
  verb.Unregister();
  EXPECT_EQ(ReadFile(target), original);
}

// The right-click entries of the common file managers: each starts the
// program once with every selected file, names with blanks whole.
class FileManagers : public ::testing::Test {
 protected:
  FileManagers() : log("BRIMVALE_TEST_LOG", session.root.path + "/log") {
    session.SystemMimeDatabase();
    // The stand-in program in a folder whose name each quoting layer must carry
    // whole. (No "%": GLib looks for the program before it reads "%%" as "%".)
    WriteFile(exe, ReadFile(TEST_ENCODER));
    EXPECT_EQ(chmod(exe.c_str(), 0755), 0) << exe;
    for (const char* name : {"a.wav", "b c.wav", "日本語.mp3", "x $HOME & y.wav"}) {
      files.push_back(session.root.path + "/music/" + name);
      WriteFile(files.back(), "RIFF");
    }
  }
  void SetUp() override {
    if (!session.RunsHere()) GTEST_SKIP() << "ran in a process of its own";
    verb.Register();
  }

  // The argument lists the stand-in program recorded, one per start.
  std::vector<std::vector<std::string>> Starts() const {
    std::vector<std::vector<std::string>> out;
    for (testsupport::EncoderRecord& r : testsupport::ReadEncoderLog(session.root.path + "/log"))
      out.push_back(std::move(r.args));
    return out;
  }
  // Waits for the program that a launcher started in the background to write its record.
  std::vector<std::vector<std::string>> StartsAfterLaunch() const {
    for (int i = 0; i < 200 && Starts().empty(); ++i) usleep(50 * 1000);
    usleep(100 * 1000);  // a second start, which must not come, would show here
    return Starts();
  }

  // Runs a desktop-entry Exec value (as written in the file) the way GLib
  // launches an application, with the files as its arguments.
  void GioLaunch(const std::string& execValue, const std::vector<std::string>& args) const {
    const std::string app = session.root.path + "/launch.desktop";
    WriteFile(app, "[Desktop Entry]\nType=Application\nName=launch\nExec=" + execValue + "\n");
    std::string cmd = "gio launch '" + app + "'";
    for (const std::string& f : args) cmd += " '" + f + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // The raw value of a key in a group of a key file.
  static std::string Value(const std::string& text, const std::string& group, const std::string& key) {
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[')
        current = line.substr(1, line.find(']') - 1);
      else if (current == group && line.rfind(key + "=", 0) == 0)
        return line.substr(key.size() + 1);
    }
    return "";
  }

  XdgSession session;
  testsupport::ScopedVar log;
  const std::string exe = session.root.path + "/opt/it's my tools \"q\" $HOME `x`/brimvale";
  posix::DesktopEntryVerb verb{exe};
  std::vector<std::string> files;
};

TEST_F(FileManagers, TheDesktopEntryStartsOneProgramWithEveryFile) {
  ASSERT_TRUE(testsupport::HaveGio());
  std::string cmd = "gio launch '" + posix::DesktopEntryVerb::EntryPath() + "'";
  for (const std::string& f : files) cmd += " '" + f + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::string> expected{exe};
  expected.insert(expected.end(), files.begin(), files.end());
  EXPECT_EQ(StartsAfterLaunch(), (std::vector<std::vector<std::string>>{expected}));
}

TEST_F(FileManagers, TheNautilusScriptStartsOneProgramWithEveryLine) {
  const std::string script = posix::DesktopEntryVerb::NautilusScriptPath();
  EXPECT_EQ(script, session.DataHome() + "/nautilus/scripts/Brimvaleに送る");
  EXPECT_EQ(access(script.c_str(), X_OK), 0);
  std::string lines;
  for (const std::string& f : files) lines += f + "\n";
  testsupport::ScopedVar selected("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", lines);
  ASSERT_EQ(std::system(("'" + script + "'").c_str()), 0);
  std::vector<std::string> expected{exe};
  expected.insert(expected.end(), files.begin(), files.end());
  EXPECT_EQ(Starts(), (std::vector<std::vector<std::string>>{expected}));

  // Nothing selected that has a local path: nothing starts.
  selected.Set("");
  ASSERT_EQ(std::system(("'" + script + "'").c_str()), 0);
  EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(FileManagers, TheDolphinMenuIsAServiceMenuWhoseActionStartsOneProgram) {
  ASSERT_TRUE(testsupport::HaveGio());
  const std::string menu = posix::DesktopEntryVerb::DolphinMenuPath();
  EXPECT_EQ(menu, session.DataHome() + "/kio/servicemenus/BrimvaleEncode.desktop");
  EXPECT_EQ(access(menu.c_str(), X_OK), 0) << "Dolphin ignores a service menu that is not executable";
  const std::string text = ReadFile(menu);
  EXPECT_EQ(Value(text, "Desktop Entry", "Type"), "Service");
  EXPECT_EQ(Value(text, "Desktop Entry", "Actions"), "BrimvaleEncode;");
  EXPECT_NE(Value(text, "Desktop Entry", "MimeType").find("audio/x-wav;"), std::string::npos);
  EXPECT_NE(Value(text, "Desktop Entry", "MimeType").find("audio/mpeg;"), std::string::npos);
  EXPECT_EQ(Value(text, "Desktop Action BrimvaleEncode", "Name"), "Brimvaleに送る");

  // The validator knows no type "Service"; it reports the keys that only an
  // application may have, and nothing else.
  ASSERT_EQ(access("/usr/bin/desktop-file-validate", X_OK), 0);
  std::istringstream report(testsupport::Output("desktop-file-validate '" + menu + "' 2>&1"));
  std::string line;
  std::vector<std::string> errors;
  while (std::getline(report, line))
    if (line.find("error:") != std::string::npos) errors.push_back(line);
  EXPECT_EQ(errors.size(), 2u) << text;
  for (const std::string& e : errors)
    EXPECT_NE(e.find("the type is \"Service\" while this key is only valid for type \"Application\""),
              std::string::npos)
        << e;

  // Dolphin reads the action's Exec by the desktop entry rules, as GLib does.
  GioLaunch(Value(text, "Desktop Action BrimvaleEncode", "Exec"), files);
  std::vector<std::string> expected{exe};
  expected.insert(expected.end(), files.begin(), files.end());
  EXPECT_EQ(StartsAfterLaunch(), (std::vector<std::vector<std::string>>{expected}));
}

TEST_F(FileManagers, TheNemoActionStartsOneProgramWithEveryFile) {
  ASSERT_TRUE(testsupport::HaveGio());
  const std::string action = posix::DesktopEntryVerb::NemoActionPath();
  EXPECT_EQ(action, session.DataHome() + "/nemo/actions/brimvale.nemo_action");
  const std::string text = ReadFile(action);
  EXPECT_EQ(Value(text, "Nemo Action", "Name"), "Brimvaleに送る");
  EXPECT_EQ(Value(text, "Nemo Action", "Selection"), "notnone");
  EXPECT_EQ(Value(text, "Nemo Action", "Quote"), "double");
  EXPECT_NE(Value(text, "Nemo Action", "Mimetypes").find("audio/x-wav;"), std::string::npos);
  EXPECT_NE(Value(text, "Nemo Action", "Mimetypes").find("audio/mpeg;"), std::string::npos);

  // Nemo reads Exec as a key-file string, puts the selected paths in place of
  // %F, each in double quotes with its double quotes escaped, and splits the
  // line as a shell would, without expanding anything.
  std::string exec;
  const std::string raw = Value(text, "Nemo Action", "Exec");
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      const char c = raw[++i];
      exec += c == 's' ? ' ' : c;
    } else {
      exec += raw[i];
    }
  }
  std::string expanded;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec.compare(i, 2, "%F") == 0) {
      for (size_t f = 0; f < files.size(); ++f) {
        expanded += f ? " \"" : "\"";
        for (char c : files[f]) expanded += c == '"' ? std::string("\\\"") : std::string(1, c);
        expanded += "\"";
      }
      ++i;
    } else if (exec.compare(i, 2, "%%") == 0) {
      expanded += '%';
      ++i;
    } else {
      expanded += exec[i];
    }
  }
  // The same line as the Exec of an application, which GLib splits the same way.
  std::string value;
  for (char c : expanded) value += c == '\\' ? "\\\\" : c == '%' ? "%%" : std::string(1, c);
  GioLaunch(value, {});
  std::vector<std::string> expected{exe};
  expected.insert(expected.end(), files.begin(), files.end());
  EXPECT_EQ(StartsAfterLaunch(), (std::vector<std::vector<std::string>>{expected}));
}

TEST_F(FileManagers, UnregisteringRemovesEveryFileAndAgainFindsNothing) {
  const std::vector<std::string> written = {
      posix::DesktopEntryVerb::EntryPath(), posix::DesktopEntryVerb::DolphinMenuPath(),
      posix::DesktopEntryVerb::NautilusScriptPath(), posix::DesktopEntryVerb::NemoActionPath()};
  for (const std::string& f : written) EXPECT_TRUE(PathExists(f)) << f;
  verb.Unregister();
  for (const std::string& f : written) EXPECT_FALSE(PathExists(f)) << f;
  EXPECT_NO_THROW(verb.Unregister());
  // Registered again from another folder: every file names the new path.
  posix::DesktopEntryVerb moved("/opt/moved brimvale/brimvale");
  moved.Register();
  for (const std::string& f : written) {
    EXPECT_NE(ReadFile(f).find("moved brimvale"), std::string::npos) << f;
    EXPECT_EQ(ReadFile(f).find("my tools"), std::string::npos) << f;
  }
}

}  // namespace
