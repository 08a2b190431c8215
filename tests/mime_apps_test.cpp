// The default application of a MIME type as this program works it out agrees
// with the one GLib's own `gio mime` names, on every rule that decides it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/xdg.h"
#include "support/xdg_home.h"

namespace {

using testsupport::WriteFile;
using testsupport::XdgSession;

const std::vector<std::string> kTypes = {"audio/x-wav", "audio/mpeg"};

// Every case starts from two installed entries that both claim kTypes, so a default can be moved
// from one to the other. The expected answer is never fixed here: each test compares with what gio
// names for the same files.
class Rules : public ::testing::Test {
 protected:
  Rules() {
    session.SystemMimeDatabase();
    // A player installed system-wide, and a second one that is listed later.
    session.App(session.Share(), "player.desktop", kTypes);
    // other.desktop is installed after player.desktop. Most cases point a list at other.desktop,
    // so a rule that takes effect changes the answer away from the one that FirstInTheCache gets.
    session.App(session.Share(), "other.desktop", kTypes);
  }
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running. The case is then reported as skipped,
    // not failed.
    if (!session.RunsHere()) GTEST_SKIP() << "ran in a process of its own";
  }
  // Members are constructed before the constructor body runs, so Rules() can already install
  // entries into this session.
  XdgSession session;
};

// A named setup step and the type to query. Only the last three cases query a type other than
// audio/x-wav.
struct RuleCase {
  const char* name;
  std::function<void(XdgSession&)> setUp;
  std::string type = "audio/x-wav";
};

// Makes gtest print only the case name instead of dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RuleCases : public Rules, public ::testing::WithParamInterface<RuleCase> {};

// The setup runs before either query, so the program and gio read the same files. No case in this
// suite installs BrimvaleEncode.desktop, so the name passed in only has to leave the ordinary
// rules undisturbed.
TEST_P(RuleCases, TheDefaultIsTheOneGioNames) {
  // A missing gio fails the test rather than skipping it.
  ASSERT_TRUE(testsupport::HaveGio()) << "gio is missing (Debian package libglib2.0-bin)";
  GetParam().setUp(session);
  const std::string type = GetParam().type;
  EXPECT_EQ(posix::DefaultApplication(type, "BrimvaleEncode.desktop"), XdgSession::GioDefault(type));
}

// The path is joined onto the session's root, so "/home/.config/..." lands inside the test's own
// tree.
void Write(XdgSession& s, const std::string& rel, const std::string& text) { WriteFile(s.root.path + rel, text); }
const char* kConfigList = "/home/.config/mimeapps.list";

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleCases,
    ::testing::Values(
        RuleCase{"FirstInTheCache", [](XdgSession&) {}},
        RuleCase{"UserDefault",
                 [](XdgSession& s) { Write(s, kConfigList, "[Default Applications]\naudio/x-wav=other.desktop\n"); }},
        RuleCase{"UserDefaultNotInstalledIsPassedOver",
                 [](XdgSession& s) {
                   // gone.desktop is never installed, so the list's first entry has to be skipped
                   // and the next one taken.
                   Write(s, kConfigList, "[Default Applications]\naudio/x-wav=gone.desktop;other.desktop;\n");
                 }},
        RuleCase{"SystemConfigDefault",
                 [](XdgSession& s) {
                   Write(s, "/etc/xdg/mimeapps.list", "[Default Applications]\naudio/x-wav=other.desktop\n");
                 }},
        RuleCase{"DataDirDefaultsList",
                 [](XdgSession& s) {
                   Write(s, "/share/applications/defaults.list", "[Default Applications]\naudio/x-wav=other.desktop\n");
                 }},
        RuleCase{"DataDirListByAnotherName",
                 [](XdgSession& s) {
                   // Keyed by audio/wav, not audio/x-wav, while the query asks for audio/x-wav.
                   // The result holds only if both sides treat the two names alike.
                   Write(s, "/share/applications/mimeapps.list", "[Default Applications]\naudio/wav=other.desktop\n");
                 }},
        RuleCase{"ListOfTheCurrentDesktop",
                 [](XdgSession& s) {
                   // With "X-Test:KDE" as the desktop, the per-desktop list kde-mimeapps.list and
                   // the plain list name different defaults. The case shows which file wins on
                   // both sides.
                   s.desktop.Set("X-Test:KDE");
                   Write(s, "/home/.config/kde-mimeapps.list", "[Default Applications]\naudio/x-wav=other.desktop\n");
                   Write(s, kConfigList, "[Default Applications]\naudio/x-wav=player.desktop\n");
                 }},
        RuleCase{"ListOfAnotherDesktop",
                 [](XdgSession& s) {
                   // The same per-desktop list, but the desktop is left unset, so the file is not
                   // one for the current desktop.
                   Write(s, "/home/.config/kde-mimeapps.list", "[Default Applications]\naudio/x-wav=other.desktop\n");
                 }},
        RuleCase{"RemovedAssociation",
                 [](XdgSession& s) { Write(s, kConfigList, "[Removed Associations]\naudio/x-wav=player.desktop;\n"); }},
        RuleCase{"EveryAssociationRemoved",
                 [](XdgSession& s) {
                   // Both installed entries are removed, leaving no association from the cache.
                   Write(s, kConfigList, "[Removed Associations]\naudio/x-wav=player.desktop;other.desktop;\n");
                 }},
        RuleCase{"RemovalDoesNotReachADefault",
                 [](XdgSession& s) {
                   // One file both makes player.desktop the default and removes its association.
                   Write(s, kConfigList,
                         "[Default Applications]\naudio/x-wav=player.desktop\n"
                         "[Removed Associations]\naudio/x-wav=player.desktop;\n");
                 }},
        RuleCase{"AddedInASystemConfigDir",
                 [](XdgSession& s) {
                   // extra.desktop lists no types, so only the Added Associations line below ties
                   // it to audio/x-wav.
                   s.App(s.Share(), "extra.desktop", {});
                   Write(s, "/etc/xdg/mimeapps.list", "[Added Associations]\naudio/x-wav=extra.desktop;\n");
                 }},
        RuleCase{"AddedBelowARemoval",
                 [](XdgSession& s) {
                   s.App(s.Share(), "extra.desktop", {});
                   // The user's config removes extra.desktop while a data-dir list adds it. The
                   // case checks which of the two directories ranks higher.
                   Write(s, kConfigList, "[Removed Associations]\naudio/x-wav=extra.desktop;player.desktop;\n");
                   Write(s, "/share/applications/mimeapps.list", "[Added Associations]\naudio/x-wav=extra.desktop;\n");
                 }},
        RuleCase{"MaskedByTheUsersOwnFile", [](XdgSession& s) { s.App(s.DataHome(), "player.desktop", {}); }},
        RuleCase{"UserFolderFirst", [](XdgSession& s) { s.App(s.DataHome(), "kde/mine.desktop", kTypes); }},
        RuleCase{"ProgramMissing",
                 [](XdgSession& s) {
                   // Exec names an absolute path that does not exist.
                   Write(s, "/share/applications/player.desktop",
                         "[Desktop Entry]\nType=Application\nName=p\nExec=\"/nowhere/player\" %F\n");
                 }},
        RuleCase{"TryExecMissing",
                 [](XdgSession& s) {
                   // Exec is runnable, but TryExec names no program that can be found.
                   Write(s, "/share/applications/player.desktop",
                         "[Desktop Entry]\nType=Application\nName=p\nTryExec=no-such-player\nExec=true %F\n");
                 }},
        RuleCase{"NotAnApplication",
                 [](XdgSession& s) {
                   // Replaces player.desktop with an entry of Type=Link, which is not an
                   // application.
                   Write(s, "/share/applications/player.desktop", "[Desktop Entry]\nType=Link\nName=p\nURL=x\n");
                 }},
        RuleCase{"ListThatDoesNotParseCountsForNothing",
                 [](XdgSession& s) {
                   // The last line has no '=', which leaves the whole file unparsable, including
                   // its valid default line.
                   Write(s, kConfigList, "[Default Applications]\naudio/x-wav=other.desktop\nnot a key\n");
                 }},
        RuleCase{"ParentType",
                 [](XdgSession& s) {
                   // A type of the user's own, installed as update-mime-database installs it.
                   Write(s, "/home/.local/share/mime/packages/test.xml",
                         "<?xml version=\"1.0\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                         "  <mime-type type=\"audio/x-brimvale-test\"><sub-class-of type=\"audio/x-wav\"/>"
                         "<glob pattern=\"*.bvtest\"/></mime-type>\n</mime-info>\n");
                   // Compiles the XML package into the user's mime directory, where
                   // audio/x-brimvale-test becomes a subclass of audio/x-wav.
                   const std::string update = "update-mime-database '" + s.DataHome() + "/mime' >/dev/null 2>&1";
                   ASSERT_EQ(std::system(update.c_str()), 0);
                 },
                 "audio/x-brimvale-test"},
        RuleCase{"ParentKnownOnlyToATextDatabaseBesideACompiledOne",
                 [](XdgSession& s) {
                   // A subclasses file in text form, one "child parent" pair per line.
                   Write(s, "/home/.local/share/mime/subclasses", "audio/x-brimvale-test audio/x-wav\n");
                 },
                 "audio/x-brimvale-test"},
        RuleCase{"NoApplication", [](XdgSession&) {}, "audio/x-brimvale-none"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The file-manager entry of an earlier registration, installed in the user's
// folder, is GLib's first choice; passed over, the default is the one gio
// named before it was there.
class PassedOver : public Rules, public ::testing::WithParamInterface<RuleCase> {};

// gio is asked before and after BrimvaleEncode.desktop is installed in the user's folder. The
// program, told to pass that entry over, must give the answer gio gave before it existed.
TEST_P(PassedOver, TheDefaultIsTheOneGioNamedWithoutIt) {
  ASSERT_TRUE(testsupport::HaveGio()) << "gio is missing (Debian package libglib2.0-bin)";
  GetParam().setUp(session);
  const std::string type = GetParam().type;
  const std::string without = XdgSession::GioDefault(type);
  session.App(session.DataHome(), "BrimvaleEncode.desktop", kTypes);
  // This checks the premise first: unless gio now picks the new entry, the final comparison would
  // not test passing it over.
  ASSERT_EQ(XdgSession::GioDefault(type), "BrimvaleEncode.desktop");
  EXPECT_EQ(posix::DefaultApplication(type, "BrimvaleEncode.desktop"), without);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassedOver,
    ::testing::Values(RuleCase{"TheFirstOfTheOthers", [](XdgSession&) {}},
                      RuleCase{"NotOneTheUserRemoved",
                               [](XdgSession& s) {
                                 // The earlier answer cannot be player.desktop, because the user
                                 // removed it.
                                 Write(s, kConfigList, "[Removed Associations]\naudio/x-wav=player.desktop;\n");
                               }},
                      RuleCase{"NoOther",
                               [](XdgSession& s) {
                                 // Both others are removed, so the default without the passed-over
                                 // entry is whatever gio reported with neither left.
                                 Write(s, kConfigList,
                                       "[Removed Associations]\naudio/x-wav=player.desktop;other.desktop;\n");
                               }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
