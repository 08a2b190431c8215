// The desktop-entry verb under a temporary XDG data home and MIME database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "encode/command_line.h"
#include "platform/posix/desktop_verb.h"
#include "support/xdg_home.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadAll;
using testsupport::WriteAll;
using testsupport::XdgSession;

const std::vector<std::string> kTypes = {"audio/x-wav", "audio/mpeg"};

std::string ReadFile(const std::string& path) { return ReadAll(path); }

class DesktopVerb : public ::testing::Test {
 protected:
  void Mime(const std::string& globs2, const std::string& aliases) {
    WriteAll(session.Share() + "/mime/globs2", globs2);
    WriteAll(session.Share() + "/mime/aliases", aliases);
  }
  XdgSession session;
};

TEST_F(DesktopVerb, TypesComeFromTheMimeDatabaseWithTheirAliases) {
  Mime("# comment\n50:audio/x-wav:*.wav\n50:audio/mpeg:*.mp3\n50:audio/x-mpegurl:*.m3u\n50:text/x:*.WAVX\n",
       "audio/vnd.wave audio/x-wav\naudio/wav audio/x-wav\naudio/mp3 audio/mpeg\naudio/m3u audio/x-mpegurl\n");
  EXPECT_EQ(posix::MimeTypesFor({"*.wav", "*.mp3"}, posix::DataDirs()),
            (std::vector<std::string>{"audio/x-wav", "audio/vnd.wave", "audio/wav", "audio/mpeg", "audio/mp3"}));
  // A newer database names .wav by its new name; the old one comes from the aliases.
  Mime("50:audio/vnd.wave:*.wav\n", "audio/x-wav audio/vnd.wave\n");
  EXPECT_EQ(posix::MimeTypesFor({"*.wav", "*.mp3"}, posix::DataDirs()),
            (std::vector<std::string>{"audio/vnd.wave", "audio/x-wav"}));
}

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
    if (unescaped[i] == '\\') ++i;
    else if (unescaped[i] == '%') ++i;
    arg += unescaped[i];
  }
  EXPECT_EQ(arg, exe);
  EXPECT_EQ(unescaped.substr(i + 1), " %F");

  verb.Unregister();
  EXPECT_NE(access(entry.c_str(), F_OK), 0);
  EXPECT_NO_THROW(verb.Unregister());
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
  std::vector<std::string> Gio() const {
    std::vector<std::string> v;
    for (const std::string& t : kTypes) v.push_back(XdgSession::GioDefault(t));
    return v;
  }
  std::optional<std::string> List() const {
    if (!PathExists(session.UserList())) return std::nullopt;
    return ReadAll(session.UserList());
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
  if (c.list) WriteAll(session.UserList(), *c.list);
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
    ::testing::Values(
        ListCase{"Absent", std::nullopt, kPlayer}, ListCase{"Empty", "", kPlayer},
        ListCase{"OtherSectionsOnly",
                 "# my associations\n[Added Associations]\ntext/plain=vim.desktop;\n\n"
                 "[Removed Associations]\nimage/png=display.desktop;\n",
                 kPlayer},
        ListCase{"DefaultsForOtherTypesWithoutFinalNewline", "[Default Applications]\ntext/plain=vim.desktop;",
                 kPlayer},
        ListCase{"DefaultsHeaderIsTheLastLine", "[Added Associations]\ntext/plain=vim.desktop;\n[Default Applications]",
                 kPlayer},
        ListCase{"WindowsLineEnds", "[Default Applications]\r\ntext/plain=vim.desktop;\r\n", kPlayer},
        ListCase{"UserChoseBoth",
                 "[Default Applications]\naudio/x-wav=other.desktop;\naudio/mpeg=other.desktop;\n",
                 {"other.desktop", "other.desktop"}},
        // audio/wav is another name of audio/x-wav: the user's choice holds for both.
        ListCase{"UserChoseOneByAnotherName", "[Default Applications]\naudio/wav=other.desktop\n",
                 {"other.desktop", "player.desktop"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Defaults, AChoiceTheUserMadeWhileRegisteredIsKept) {
  verb.Register();
  // The desktop's own settings write the user's choice (and rewrite the file).
  ASSERT_EQ(std::system("gio mime audio/x-wav other.desktop >/dev/null 2>&1"), 0);
  verb.Unregister();
  EXPECT_EQ(Gio(), (std::vector<std::string>{"other.desktop", "player.desktop"}));
  const std::string list = ReadAll(session.UserList());
  EXPECT_NE(list.find("audio/x-wav=other.desktop;"), std::string::npos) << list;
  EXPECT_EQ(list.find("audio/mpeg"), std::string::npos) << list;
}

TEST_F(Defaults, AFileTheUserCreatedMeanwhileStays) {
  verb.Register();
  ASSERT_NE(ReadAll(session.UserList()).find("audio/x-wav=player.desktop;"), std::string::npos);
  // The user adds a section of their own to the file that registering created.
  const std::string mine = "\n[Added Associations]\ntext/plain=vim.desktop;\n";
  WriteAll(session.UserList(), ReadAll(session.UserList()) + mine);
  verb.Unregister();
  const std::string list = ReadAll(session.UserList());
  EXPECT_EQ(list.find("audio/"), std::string::npos) << list;
  EXPECT_NE(list.find("[Added Associations]\ntext/plain=vim.desktop;\n"), std::string::npos) << list;
  EXPECT_EQ(Gio(), kPlayer);
}

TEST_F(Defaults, RegisteringAgainRewritesNothing) {
  verb.Register();
  const std::vector<std::string> files = {session.UserList(), posix::DesktopEntryVerb::EntryPath()};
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

TEST_F(Defaults, AListThatCannotBeWrittenLeavesNoEntryBehind) {
  // The config folder runs through a regular file: mimeapps.list cannot be written.
  WriteAll(session.root.path + "/plain", "x");
  testsupport::ScopedVar config("XDG_CONFIG_HOME", session.root.path + "/plain/config");
  EXPECT_NO_THROW(verb.Register());
  EXPECT_FALSE(PathExists(posix::DesktopEntryVerb::EntryPath()));
  EXPECT_EQ(Gio(), kPlayer);
}

TEST_F(Defaults, AListLinkedElsewhereIsWrittenThroughTheLink) {
  const std::string target = session.root.path + "/dotfiles/mimeapps.list";
  const std::string original = "[Added Associations]\ntext/plain=vim.desktop;\n";
  WriteAll(target, original);
  ASSERT_EQ(symlink(target.c_str(), session.UserList().c_str()), 0);
  verb.Register();
  struct stat st {};
  ASSERT_EQ(lstat(session.UserList().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(ReadAll(target).find("audio/x-wav=player.desktop;"), std::string::npos);
  EXPECT_EQ(Gio(), kPlayer);
  verb.Unregister();
  EXPECT_EQ(ReadAll(target), original);
}

}  // namespace
