// The application's dialogs on Qt: the filter texts, the Add and encoder
// dialogs, the folder chooser and the message boxes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "harness.h"

namespace {

using qttest::Harness;

// One conversion case. pairs is a '|'-separated string of alternating caption and pattern fields,
// and filters is the Qt name-filter list expected from it.
struct FilterCase {
  const char* pairs;
  QStringList filters;
};

class NameFilters : public testing::TestWithParam<FilterCase> {};

// Each caption|pattern pair becomes "caption (patterns)", with ';' separators turned into spaces
// and "*.*" turned into "*".
TEST_P(NameFilters, BecomeQtFiltersThatMatchTheSameFiles) {
  EXPECT_EQ(qtui::NameFilters(GetParam().pairs), GetParam().filters);
}

// Traced cases: "a| *.x ; *.y ;" trims each pattern and drops the empty one, giving "a (*.x *.y)".
// "a|*.x|b" drops the trailing caption that has no pattern. A string with no '|' yields no filter
// at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, NameFilters,
    testing::Values(FilterCase{"WAV・MP3ファイル (*.wav;*.mp3)|*.wav;*.mp3|WAVファイル (*.wav)|*.wav|"
                               "MP3ファイル (*.mp3)|*.mp3|すべてのファイル (*.*)|*.*",
                               {"WAV・MP3ファイル (*.wav;*.mp3) (*.wav *.mp3)", "WAVファイル (*.wav) (*.wav)",
                                "MP3ファイル (*.mp3) (*.mp3)", "すべてのファイル (*.*) (*)"}},
                    FilterCase{
                        "ogglame.exe|ogglame.exe|実行ファイル (*.exe)|*.exe|すべてのファイル (*.*)|*.*",
                        {"ogglame.exe (ogglame.exe)", "実行ファイル (*.exe) (*.exe)", "すべてのファイル (*.*) (*)"}},
                    FilterCase{"", {}}, FilterCase{"caption only", {}}, FilterCase{"a|*.x|b", {"a (*.x)"}},
                    FilterCase{"a| *.x ; *.y ;", {"a (*.x *.y)"}}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// Writes a one-byte file, sets its permission bits and hands the path back so callers can compare
// against it.
std::string MakeFile(const std::string& path, mode_t mode = 0644) {
  qttest::WriteFile(path, "x");
  chmod(path.c_str(), mode);
  return path;
}

TEST(QtAddDialog, OffersTheFiveFiltersAndAppendsEveryChosenFile) {
  Harness h;
  h.Show();
  h.Append({"/m/first.wav"});
  // A name with a space and a non-ASCII name check that chosen paths reach the list unchanged.
  const std::string a = MakeFile(h.dir + "/a b.wav"), b = MakeFile(h.dir + "/音.mp3");
  QFileDialog::FileMode mode{};
  QStringList filters;
  QString selected;
  bool hidesDetails = false;
  // The dialog's settings are copied out before files are chosen, because the dialog is gone once
  // the lambda returns.
  h.onFileDialog = [&](QFileDialog& fd) {
    mode = fd.fileMode();
    filters = fd.nameFilters();
    selected = fd.selectedNameFilter();
    hidesDetails = fd.testOption(QFileDialog::HideNameFilterDetails);
    fd.setDirectory(QString::fromStdString(h.dir));
    // Qt's multi-selection form: each name is quoted and the names are separated by a space. Both
    // are resolved against the directory set just above.
    fd.selectFile(QStringLiteral("\"a b.wav\" \"音.mp3\""));
    return int(QDialog::Accepted);
  };
  // The accelerator clicks the button after its pressed look has shown.
  QTest::keyClick(h.W("btnStartEncode"), Qt::Key_A, Qt::AltModifier);
  // Because the accelerator clicks later, the test waits for the dialog to be counted instead of
  // checking right after the key press.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.fileDialogs == 1; }));
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(filters.size(), 5);
  // The five filters are the four from the first NameFilters case plus an audio-files filter.
  EXPECT_EQ(filters,
            qtui::NameFilters("WAV・MP3ファイル (*.wav;*.mp3)|*.wav;*.mp3|WAVファイル (*.wav)|*.wav|"
                              "MP3ファイル (*.mp3)|*.mp3|すべてのファイル (*.*)|*.*|"
                              "音声ファイル (*.wav;*.mp3;*.flac;*.aif;*.aiff)|*.wav;*.mp3;*.flac;*.aif;*.aiff"));
  // The first filter is chosen and shows its caption only, as the Windows dialog does.
  EXPECT_EQ(selected, QStringLiteral("WAV・MP3ファイル (*.wav;*.mp3)"));
  EXPECT_TRUE(hidesDetails);
  // Chosen files are appended after the existing entry, in the order they were selected.
  EXPECT_EQ(h.Entries(), (std::vector<std::string>{"/m/first.wav", a, b}));
}

TEST(QtAddDialog, CancelLeavesTheListAlone) {
  Harness h;
  h.Show();
  h.Append({"/m/first.wav"});
  // No answer is given to the dialog here. The test expects it to be opened exactly once and to
  // leave the list unchanged.
  QTest::mouseClick(h.W("btnAddList"), Qt::LeftButton);
  EXPECT_EQ(h.fileDialogs, 1);
  EXPECT_EQ(h.Entries(), std::vector<std::string>{"/m/first.wav"});
}

struct EncoderCase {
  const char* chosen;    // the name chosen in the folder
  const char* existing;  // the file that exists there
  const char* result;    // the Encoder path afterwards
};

class EncoderDialog : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderDialog, PutsTheChosenProgramsFullPathIntoTheEncoderPath) {
  Harness h;
  h.Show();
  // Only existing is created and made executable. In the third case chosen names a file that does
  // not exist, and completion has to find tool.exe.
  MakeFile(h.dir + "/" + GetParam().existing, 0755);
  QFileDialog::FileMode mode{};
  QStringList filters;
  h.onFileDialog = [&](QFileDialog& fd) {
    mode = fd.fileMode();
    filters = fd.nameFilters();
    fd.setDirectory(QString::fromStdString(h.dir));
    fd.selectFile(QString::fromStdString(GetParam().chosen));
    return int(QDialog::Accepted);
  };
  QTest::mouseClick(h.W("btnBrowseOgg"), Qt::LeftButton);
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  // On Linux, where oggenc has no extension, the executables come first.
  EXPECT_EQ(filters.value(0), QStringLiteral("実行ファイル (*)"));
  EXPECT_EQ(h.W<QLineEdit>("edtOggPath")->text().toStdString(), h.dir + "/" + GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EncoderDialog,
    testing::Values(EncoderCase{"oggenc", "oggenc", "oggenc"},  // a program without extension stays as it is
                    EncoderCase{"ogglame.exe", "ogglame.exe", "ogglame.exe"},
                    EncoderCase{"tool", "tool.exe", "tool.exe"}),  // the default extension completes a typed name
    [](const auto& param_info) { return "chosen_" + std::to_string(param_info.index); });

TEST(QtEncoderDialog, CancelKeepsThePreviousText) {
  Harness h;
  h.Show();
  // Starting from empty text makes any write by a cancelled dialog visible.
  h.W<QLineEdit>("edtOggPath")->setText(QString());
  QTest::mouseClick(h.W("btnBrowseOgg"), Qt::LeftButton);
  EXPECT_EQ(h.fileDialogs, 1);
  EXPECT_TRUE(h.W<QLineEdit>("edtOggPath")->text().isEmpty());
}

TEST(QtFolderChooser, PutsTheChosenFolderIntoTheOutputFolder) {
  Harness h;
  h.Show();
  const std::string out = h.dir + "/出力 先";
  mkdir(out.c_str(), 0755);
  // The folder picker is the application's own dialog rather than a QFileDialog, so fileDialogs
  // stays at 0. RunShown shows it and runs the lambda while it is up.
  h.onFolderPicker = [&](qtui::FolderPickerDialog& d) {
    return qttest::RunShown(d, [&] {
      // Waits for the picker to report itself open. On timeout it returns without choosing
      // anything, and the final check on the output folder then fails.
      if (!QTest::qWaitFor([&] { return h.main->FolderDialog1().Open(); })) return;
      // Select reports whether the folder was found. The name has both a space and Japanese
      // characters.
      EXPECT_TRUE(d.Select(out));
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
  };
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);
  EXPECT_EQ(h.folderPickers, 1);
  EXPECT_EQ(h.fileDialogs, 0);
  EXPECT_EQ(h.W<QLineEdit>("edtOutputDir")->text().toStdString(), out);
}

TEST(QtMessageBoxes, TheOldEncoderWarningAsksYesNoWithTheStopIcon) {
  Harness h;
  h.Show();
  h.W<QLineEdit>("edtOggPath")->setText(QStringLiteral("/usr/bin/ogglame"));
  h.Append({"/m/a.wav"});
  // Records each box's title, text, icon and buttons, and answers No.
  h.app.modalHook = [&](QDialog& d) {
    auto& box = static_cast<QMessageBox&>(d);
    h.boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
    return int(QMessageBox::No);
  };
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_EQ(h.boxes[0].title, QStringLiteral("警告"));
  EXPECT_EQ(h.boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(h.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
  // No declines: nothing ran, the list is as it was.
  EXPECT_FALSE(qttest::Exists(h.LogPath()));
  EXPECT_EQ(h.Entries(), std::vector<std::string>{"/m/a.wav"});
}

TEST(QtMessageBoxes, AnEncoderThatCannotStartIsReportedCaptionedWithTheTitle) {
  Harness h;
  h.Show();
  // A path that does not exist cannot be started. This gives an OK-only error box instead of the
  // Yes/No warning.
  h.W<QLineEdit>("edtOggPath")->setText(QString::fromStdString(h.dir + "/missing-encoder"));
  h.Append({h.dir + "/a.wav"});
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_EQ(h.boxes[0].title, QStringLiteral("Brimvale"));
  EXPECT_EQ(h.boxes[0].text, QString::fromStdString("Ogg Vorbis Encoderが実行できませんでした。\n「" + h.dir +
                                                    "/missing-encoder」を実行しようとしました。"));
  EXPECT_EQ(h.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  // The failed run leaves the window at 489×225, the same size the end-to-end test checks after a
  // successful run.
  EXPECT_EQ(h.Window()->size(), QSize(489, 225));
  EXPECT_EQ(h.Entries(), std::vector<std::string>{h.dir + "/a.wav"});
}

}  // namespace
