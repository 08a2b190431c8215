// The folder picker on Qt behind the main window's TFolderDialog: its notices
// and their order, the root, the preselection, the status line, OK and Cancel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "harness.h"

namespace {

using qttest::Harness;

// The main window's folder dialog with its three events recorded.
struct PickerFixture : testing::Test {
  // Shows the main window first, then makes four folders under the harness directory, one of them
  // with a non-ASCII name, so that the tree has known folders to click and to preselect.
  PickerFixture() {
    h.Show();
    for (const char* d : {"/a", "/b", "/b/inner", "/音楽"}) mkdir((h.dir + d).c_str(), 0755);
    dialog = &h.main->FolderDialog1();
    // Each handler records a word followed by the dialog's SelectedDir at the moment of the
    // notice, so a test can compare both the order of the notices and the selection each one saw;
    // a bare "show " means the selection was empty when the dialog appeared.
    dialog->OnShow = [this](widgets::TFolderDialog& s) { events.push_back("show " + s.SelectedDir()); };
    dialog->OnSelectionChange = [this](widgets::TFolderDialog& s) {
      events.push_back("select " + s.SelectedDir());
      // The selection handler also assigns a status text, which lets the tests check whether that
      // text reaches the dialog's status line.
      s.SetStatusText("選択: " + s.SelectedDir());
    };
    dialog->OnClose = [this](widgets::TFolderDialog& s) { events.push_back("close " + s.SelectedDir()); };
  }

  // Runs the picker; act runs once the component has had the initialisation notice.
  void Pick(const std::function<void(qtui::FolderPickerDialog&)>& act) {
    // Only installs the hook; the dialog runs later, when a test clicks btnBrowseOutputDir and the
    // harness's modal hook passes the FolderPickerDialog here, and the hook's return value becomes
    // the dialog's result.
    h.onFolderPicker = [this, act](qtui::FolderPickerDialog& d) {
      return qttest::RunShown(d, [this, &d, act] {
        // Polls the component's open flag until it is set or QTest's wait times out; on a timeout
        // act is skipped and RunShown's clean-up rejects the dialog, so the test fails instead of
        // hanging.
        if (!QTest::qWaitFor([&] { return dialog->Open(); })) {
          ADD_FAILURE() << "no initialisation notice";
          return;
        }
        act(d);
      });
    };
  }

  // The path shown by the tree's current item.
  static std::string Current(qtui::FolderPickerDialog& d) { return d.Selected(); }

  // Clicks the item of a folder in the tree, as the user does.
  static void ClickFolder(qtui::FolderPickerDialog& d, const std::string& path) {
    QTreeView* tree = d.Tree();
    const QModelIndex index = d.IndexOf(QString::fromStdString(path));
    // An ASSERT here returns only from ClickFolder, so the caller goes on without the click having
    // happened.
    ASSERT_TRUE(index.isValid()) << path;
    // Expands every ancestor so the item is laid out; a child under a collapsed parent has an
    // empty visual rectangle, and the click would miss it.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->scrollTo(index);
    // Clicks at the centre of the item's rectangle in viewport coordinates, after scrollTo has
    // brought the item into view.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
  }

  Harness h;
  widgets::TFolderDialog* dialog = nullptr;
  std::vector<std::string> events;
};

TEST_F(PickerFixture, NoticesComeInOrderAndOkReturnsTheClickedFolder) {
  dialog->SetCaption("出力先フォルダを選んでください");
  // The start folder is given with a trailing slash, while the expected preselection below is
  // h.dir + "/a" without one.
  dialog->SetStartDir(h.dir + "/a/");
  // lfStatusText is the flag that lets OnSelectionChange's status text appear in the dialog; the
  // next test runs without it.
  dialog->SetListedFlags(widgets::Flag(widgets::lfReturnOnlyFSDirs) | widgets::Flag(widgets::lfStatusText));
  std::string preselected, title, status;
  bool modal = false, owned = false;
  Pick([&](qtui::FolderPickerDialog& d) {
    preselected = Current(d);
    title = d.Title()->text().toStdString();
    // Read while act runs, so it shows that the picker is the application's active modal widget
    // while it is on screen.
    modal = QApplication::activeModalWidget() == &d;
    owned = d.parentWidget() == h.Window();
    ClickFolder(d, h.dir + "/b/inner");
    status = d.Status()->text().toStdString();
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);
  EXPECT_EQ(preselected, h.dir + "/a");
  EXPECT_EQ(title, "出力先フォルダを選んでください");
  EXPECT_TRUE(modal);
  EXPECT_TRUE(owned);
  // The preselection's own notice comes before the open flag is set, so it changes nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"show ", "select " + h.dir + "/b/inner", "close " + h.dir + "/b/inner"}));
  EXPECT_EQ(status, "選択: " + h.dir + "/b/inner");
  EXPECT_EQ(dialog->SelectedDir(), h.dir + "/b/inner");
  EXPECT_EQ(h.W<QLineEdit>("edtOutputDir")->text().toStdString(), h.dir + "/b/inner");
  // Once the dialog has closed, the component's open flag is cleared again.
  EXPECT_FALSE(dialog->Open());
}

TEST_F(PickerFixture, StatusTextReachesTheDialogOnlyWithTheFlag) {
  // Default flags: OnSelectionChange assigns a status text that stays in the component.
  std::string status = "unset";
  // Runs with the default flags, so the status label of the dialog stays empty, as the check below
  // expects.
  Pick([&](qtui::FolderPickerDialog& d) {
    ClickFolder(d, h.dir + "/音楽");
    status = d.Status()->text().toStdString();
    // Esc cancels the dialog, but the status text that the handler stored on the component is
    // kept, as the last check shows.
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);
  EXPECT_EQ(status, "");
  EXPECT_EQ(dialog->StatusText(), "選択: " + h.dir + "/音楽");
}

enum class CancelBy { Button, Esc, CloseBox };

class PickerCancel : public PickerFixture, public testing::WithParamInterface<CancelBy> {};

TEST_P(PickerCancel, ReturnsFalseAndLeavesTheOutputFolder) {
  // Sets a known path first, so a cancel that leaves the edit unchanged can be told apart from one
  // that overwrote it.
  h.W<QLineEdit>("edtOutputDir")->setText(QStringLiteral("/keep/me"));
  Pick([&](qtui::FolderPickerDialog& d) {
    ClickFolder(d, h.dir + "/a");
    switch (GetParam()) {
      case CancelBy::Button:
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        break;
      case CancelBy::Esc:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
      case CancelBy::CloseBox:
        // close() stands in for the window's close box and takes the same path as a cancel.
        d.close();
        break;
    }
  });
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);
  // Although a folder was clicked, the close notice after a cancel sees an empty selection, and
  // SelectedDir stays empty afterwards.
  EXPECT_EQ(events, (std::vector<std::string>{"show ", "select " + h.dir + "/a", "close "}));
  EXPECT_EQ(dialog->SelectedDir(), "");
  EXPECT_EQ(h.W<QLineEdit>("edtOutputDir")->text(), QStringLiteral("/keep/me"));
}

// The name generator turns each value into a readable suffix, for example
// Ways/PickerCancel.ReturnsFalseAndLeavesTheOutputFolder/Esc.
INSTANTIATE_TEST_SUITE_P(Ways, PickerCancel, testing::Values(CancelBy::Button, CancelBy::Esc, CancelBy::CloseBox),
                         [](const auto& param_info) {
                           return std::string(param_info.param == CancelBy::Button ? "Button"
                                              : param_info.param == CancelBy::Esc  ? "Esc"
                                                                                   : "CloseBox");
                         });

TEST_F(PickerFixture, TheRootIsTheOneTopItemAndBoundsThePreselection) {
  // The root is given with a trailing slash; the single top item then reads h.dir + "/b" without
  // it.
  dialog->SetRootDir(h.dir + "/b/");
  std::vector<std::string> tops;
  std::string firstCurrent, afterOutside;
  bool insideSelects = false;
  Pick([&](qtui::FolderPickerDialog& d) {
    QTreeView* tree = d.Tree();
    // Collects the file path of every row under the tree's root index, that is, the items the user
    // sees at the top level.
    for (int r = 0; r < tree->model()->rowCount(tree->rootIndex()); ++r)
      tops.push_back(
          tree->model()->index(r, 0, tree->rootIndex()).data(QFileSystemModel::FilePathRole).toString().toStdString());
    firstCurrent = Current(d);
    // A folder outside the root cannot be selected; one inside can.
    d.Select(h.dir + "/a");
    afterOutside = Current(d);
    insideSelects = d.Select(h.dir + "/b/inner");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);
  EXPECT_EQ(tops, std::vector<std::string>{h.dir + "/b"});
  EXPECT_EQ(firstCurrent, h.dir + "/b");
  EXPECT_EQ(afterOutside, h.dir + "/b");
  EXPECT_TRUE(insideSelects);
  EXPECT_EQ(h.W<QLineEdit>("edtOutputDir")->text().toStdString(), h.dir + "/b/inner");
}

TEST_F(PickerFixture, AStartFolderThatIsNoFolderGivesNoPreselection) {
  // The start folder does not exist, so no folder is preselected, and the events show no selection
  // notice because nothing was clicked.
  dialog->SetStartDir(h.dir + "/missing");
  std::string current;
  Pick([&](qtui::FolderPickerDialog& d) {
    current = Current(d);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);
  // Without a root the tree starts at the file-system root, which is selected.
  EXPECT_EQ(current, "/");
  EXPECT_EQ(h.W<QLineEdit>("edtOutputDir")->text(), QStringLiteral("/"));
  EXPECT_EQ(events, (std::vector<std::string>{"show ", "close /"}));
}

}  // namespace
