// The desktop entry's icon: the theme's "brimvale" where the package put it,
// else the program's own picture written under the data home, named by its path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/posix/desktop_files.h"
#include "platform/posix/desktop_verb.h"
#include "platform/posix/xdg.h"
#include "support/xdg_home.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

class DesktopIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests skip unless the session can run in this process; each then starts with a shared MIME
    // glob list mapping *.wav and *.mp3 to audio types.
    if (!session.RunsHere()) GTEST_SKIP() << "ran in a process of its own";
    WriteFile(session.Share() + "/mime/globs2", "50:audio/x-wav:*.wav\n50:audio/mpeg:*.mp3\n");
  }
  std::string IconLine() {
    const std::string text = ReadFile(posix::DesktopEntryVerb::EntryPath());
    const size_t at = text.find("\nIcon=");
    return at == std::string::npos ? "<none>" : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
  }
  testsupport::XdgSession session;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
};

TEST_F(DesktopIcon, NotInstalledTheEntryNamesThePictureItWroteAndUnregisterRemovesIt) {
  // With a picture and no theme icon, the picture is written under the data home and the Icon line
  // holds its full path; Unregister deletes it.
  posix::DesktopEntryVerb verb("/opt/brimvale/brimvale", png);
  verb.Register();
  const std::string icon = posix::DesktopEntryVerb::IconPath();
  EXPECT_EQ(icon, session.DataHome() + "/brimvale/brimvale.png");
  EXPECT_EQ(IconLine(), icon);
  EXPECT_EQ(ReadFile(icon), png);
  if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    const std::string cmd = "desktop-file-validate '" + posix::DesktopEntryVerb::EntryPath() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  verb.Unregister();
  EXPECT_FALSE(PathExists(icon));
}

TEST_F(DesktopIcon, InstalledInTheThemeTheEntryNamesTheIconAndWritesNoPicture) {
  // Each theme location alone, a 48x48 PNG or a scalable SVG, makes the entry use the bare theme
  // name; the file is removed after each pass so the next is tried alone.
  for (const char* place : {"/icons/hicolor/48x48/apps/brimvale.png", "/icons/hicolor/scalable/apps/brimvale.svg"}) {
    SCOPED_TRACE(place);
    WriteFile(session.Share() + place, "x");
    EXPECT_TRUE(posix::ThemeHasIcon(posix::DataDirs()));
    posix::DesktopEntryVerb verb("/usr/bin/brimvale", png);
    verb.Register();
    EXPECT_EQ(IconLine(), "brimvale");
    EXPECT_FALSE(PathExists(posix::DesktopEntryVerb::IconPath()));
    verb.Unregister();
    std::remove((session.Share() + place).c_str());
  }
  EXPECT_FALSE(posix::ThemeHasIcon(posix::DataDirs()));
}

TEST_F(DesktopIcon, WithoutAPictureOrThemeIconTheEntryHasNoIconLine) {
  // No picture and no theme icon leave the entry without an Icon line.
  posix::DesktopEntryVerb verb("/opt/brimvale/brimvale");
  verb.Register();
  EXPECT_EQ(IconLine(), "<none>");
}

}  // namespace
