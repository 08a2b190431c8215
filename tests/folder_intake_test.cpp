// Folders that enter the list become the audio files below them, in the order
// people count, going through each folder once however links lead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/folder_intake.h"
#include "platform/posix/file_system.h"
#include "support/encoder_log.h"
#include "support/files.h"
#include "support/main_form_fixture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::WriteFile;

TEST(FolderIntake, NamesCountAsPeopleCount) {
  const std::vector<std::string> ordered = {"1.wav",   "01b.wav", "2.wav",   "9.wav", "10.wav",  "010x.wav",
                                            "100.wav", "a2.wav",  "A10.wav", "b.wav", "track 3", "track 20"};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(app::NaturalLess(ordered[i], ordered[i + 1])) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_FALSE(app::NaturalLess(ordered[i + 1], ordered[i])) << ordered[i + 1] << " !< " << ordered[i];
  }
  // Equal by value and case, the bytes decide, so that the order is total.
  EXPECT_NE(app::NaturalLess("a01", "a1"), app::NaturalLess("a1", "a01"));
  EXPECT_NE(app::NaturalLess("A", "a"), app::NaturalLess("a", "A"));
  EXPECT_FALSE(app::NaturalLess("same", "same"));
  // Runs longer than any integer.
  EXPECT_TRUE(app::NaturalLess("99999999999999999999999.wav", "100000000000000000000000.wav"));
}

TEST(FolderIntake, AudioNamesByTheirExtensionInAnyCase) {
  for (const char* yes : {"a.wav", "b.MP3", "c.Flac", "d.aif", "e.AIFF", "x.y.wav"})
    EXPECT_TRUE(app::IsAudioName(yes)) << yes;
  for (const char* no : {"a.ogg", "b.txt", "wav", "c.wave", "d.wav.part", "mp3"})
    EXPECT_FALSE(app::IsAudioName(no)) << no;
}

TEST(FolderIntake, AFolderBecomesItsAudioFilesInNameOrderAndEachFolderIsGoneThroughOnce) {
  const testsupport::TempDir tmp;
  const std::string album = tmp.path + "/Album";
  ASSERT_EQ(mkdir(album.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((album + "/Sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((tmp.path + "/Nothing").c_str(), 0755), 0);
  for (const char* f :
       {"10.wav", "2.wav", "a.Aiff", "B.FLAC", "c.aif", "cover.jpg", "notes.txt", ".hidden.wav", "Sub/1.mp3"})
    WriteFile(album + "/" + f, "x");
  WriteFile(tmp.path + "/Nothing/readme.txt", "x");
  // A link back up, and a second way into Sub.
  ASSERT_EQ(symlink("..", (album + "/Sub/back").c_str()), 0);
  ASSERT_EQ(symlink("Sub", (album + "/Sub again").c_str()), 0);

  posix::PosixFileSystem fs;
  const app::Intake in =
      app::ExpandFolders(fs, text::PathRules::Posix(),
                         {tmp.path + "/./loose.wav", album, tmp.path + "/Nothing", tmp.path + "/missing", album + "/"});
  const std::vector<std::string> albumFiles = {"2.wav", "10.wav", "a.Aiff", "B.FLAC", "c.aif", "Sub/1.mp3"};
  // Each file of a folder is marked where the folder's own name begins.
  const std::string marked = tmp.path + "/./Album/";
  std::vector<std::string> expected = {tmp.path + "/loose.wav"};
  for (const std::string& f : albumFiles) expected.push_back(marked + f);
  expected.push_back(tmp.path + "/missing");
  // A folder given twice (here with a trailing separator) is listed twice, as a file would be.
  for (const std::string& f : albumFiles) expected.push_back(marked + f);
  EXPECT_EQ(in.names, expected);
  EXPECT_EQ(in.emptyFolders, std::vector<std::string>{tmp.path + "/Nothing"});
}

using testsupport::MainForm;

// With an output folder set, a dropped folder's files keep their place below
// it: albums with tracks of one name stay apart, discs in their folders. Files
// given as files keep the flat output path; the kept part survives a restart.
TEST_F(MainForm, AFoldersFilesKeepTheirPlaceBelowTheOutputFolder) {
  for (const char* d : {"/Artist", "/Artist/Album1", "/Artist/Album2", "/Artist/Album2/CD2", "/loose", "/out"})
    ASSERT_EQ(mkdir((dir + d).c_str(), 0755), 0);
  for (const char* f : {"/Artist/Album1/01.wav", "/Artist/Album2/01.wav", "/Artist/Album2/CD2/01.mp3", "/loose/01.wav"})
    WriteFile(dir + f, "x");
  ctl("edtOutputDir").SetText(dir + "/out");
  form().Drop({dir + "/Artist", dir + "/loose/./01.wav"});
  EXPECT_EQ(Items(), (std::vector<std::string>{dir + "/./Artist/Album1/01.wav", dir + "/./Artist/Album2/01.wav",
                                               dir + "/./Artist/Album2/CD2/01.mp3", dir + "/loose/01.wav"}));
  main.SaveSettings();

  // Started anew: the list comes back from the settings file with its marks.
  testsupport::HeadlessProgram again{&store, &browser};
  static_cast<headless::HeadlessForm&>(again.main.form()).Show();
  again.main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
  again.main.form().Get<ui::Control>("edtOutputDir").SetText(dir + "/out");
  ASSERT_EQ(again.Items(), Items());
  again.main.btnStartEncodeClick();
  EXPECT_TRUE(again.app.messages.empty()) << again.app.messages[0];
  EXPECT_EQ(again.List().Count(), 0);
  const std::vector<std::string> outputs = {dir + "/out/Artist/Album1/01.ogg", dir + "/out/Artist/Album2/01.ogg",
                                            dir + "/out/Artist/Album2/CD2/01.ogg", dir + "/out/01.ogg"};
  const auto records = Records();
  ASSERT_EQ(records.size(), outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_TRUE(testsupport::IsTempBeside(testsupport::OutputArg(records[i].args), outputs[i]))
        << testsupport::OutputArg(records[i].args);
    EXPECT_TRUE(testsupport::Exists(outputs[i])) << outputs[i];
  }

  // Without an output folder each output goes beside its source.
  unlink(log.c_str());
  ctl("edtOutputDir").SetText("");
  form().Drop({dir + "/Artist"});
  form().Click("btnStartEncode");
  for (const char* f : {"/Artist/Album1/01.ogg", "/Artist/Album2/01.ogg", "/Artist/Album2/CD2/01.ogg"})
    EXPECT_TRUE(testsupport::Exists(dir + f)) << f;
}

}  // namespace
