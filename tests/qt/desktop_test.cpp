// The Linux desktop: Qt's own dialogs and buttons in Japanese, the window
// icon, the encoder dialog's filters for executables, and the list's Delete
// key and sideways scrolling.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "harness.h"

namespace {

using qttest::Harness;

// Collects the captions of the buttons that would be visible when w is shown. isVisibleTo is
// judged relative to w, so it works while the dialog is still being set up, and buttons with an
// empty caption are dropped.
QStringList ButtonTexts(QWidget& w) {
  QStringList texts;
  for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
    if (b->isVisibleTo(&w) && !b->text().isEmpty()) texts << b->text();
  return texts;
}

// Whatever the locale, the buttons Qt draws itself read in Japanese.
TEST(QtJapanese, MessageBoxAndFileDialogButtonsAreJapanese) {
  Harness h;
  h.Show();
  QStringList boxButtons, dialogButtons;
  // Answers each modal dialog in place of a user. A file dialog has its buttons read and is
  // rejected. Any other dialog is taken as the message box, has its buttons read and is answered
  // No, so the encode does not go ahead.
  h.app.modalHook = [&](QDialog& d) {
    if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
      dialogButtons = ButtonTexts(*fd);
      return int(QDialog::Rejected);
    }
    boxButtons = ButtonTexts(d);
    return int(QMessageBox::No);
  };
  // An encoder path naming ogglame, with one entry in the list, is what makes the start button
  // raise the Yes/No warning box, as the message-box tests also show.
  h.W<QLineEdit>("edtOggPath")->setText(QStringLiteral("/usr/bin/ogglame"));
  h.Append({"/m/a.wav"});
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  // Either form of the Japanese Yes caption is accepted, with or without the mnemonic suffix.
  EXPECT_TRUE(boxButtons.contains(QStringLiteral("はい(&Y)")) || boxButtons.contains(QStringLiteral("はい")))
      << boxButtons.join(QLatin1Char(',')).toStdString();
  // The English default must be gone, so a box that shows both languages still fails.
  EXPECT_FALSE(boxButtons.contains(QStringLiteral("&Yes")));
  // The Add button opens the file dialog. The hook reads its buttons and rejects it, so the list
  // is left as it was.
  QTest::mouseClick(h.W("btnAddList"), Qt::LeftButton);
  const QString joined = dialogButtons.join(QLatin1Char(','));
  EXPECT_TRUE(joined.contains(QStringLiteral("キャンセル"))) << joined.toStdString();
  EXPECT_FALSE(joined.contains(QStringLiteral("Cancel"))) << joined.toStdString();
}

TEST(QtDesktop, TheWindowHasTheProgramsIcon) {
  Harness h;
  h.Show();
  EXPECT_FALSE(h.Window()->windowIcon().isNull());
  // An icon built from images reports at least one available size, so an empty list would mean the
  // application icon has nothing to draw.
  EXPECT_FALSE(QApplication::windowIcon().availableSizes().isEmpty());
}

// oggenc has no extension on Linux: the first filter lists executables.
TEST(QtDesktop, TheEncoderDialogFirstListsExecutablesThenOggencThenEverything) {
  Harness h;
  h.Show();
  // The script has no extension but is made executable, so it passes the executables filter.
  // notes.txt keeps its default mode and must stay hidden.
  qttest::WriteFile(h.dir + "/oggenc", "#!/bin/sh\n");
  chmod((h.dir + "/oggenc").c_str(), 0755);
  qttest::WriteFile(h.dir + "/notes.txt", "x");
  QStringList filters, shown;
  // The lambda replaces running the dialog, and its return value is taken as the dialog's result.
  h.onFileDialog = [&](QFileDialog& fd) {
    filters = fd.nameFilters();
    fd.setDirectory(QString::fromStdString(h.dir));
    // If no child with this object name is found, view is null and the loop is skipped. shown then
    // stays empty and the later contains check fails.
    auto* view = fd.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    // The folder is read in the background: its listing, once oggenc is in it (five seconds at most).
    for (int tries = 0; view && tries < 250 && !shown.contains(QStringLiteral("oggenc")); ++tries) {
      QTest::qWait(20);
      shown.clear();
      // Reads the rows under the view's root, which are the entries of the current folder that the
      // current name filter lets through.
      for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
        shown << view->model()->index(i, 0, view->rootIndex()).data().toString();
    }
    // Only the bare name is selected. It is resolved against the directory set above, which is why
    // the line edit ends up with h.dir + "/oggenc".
    fd.selectFile(QStringLiteral("oggenc"));
    return int(QDialog::Accepted);
  };
  QTest::mouseClick(h.W("btnBrowseOgg"), Qt::LeftButton);
  ASSERT_EQ(filters.size(), 3);
  EXPECT_TRUE(filters[0].startsWith(QStringLiteral("実行ファイル")));
  EXPECT_TRUE(filters[1].startsWith(QStringLiteral("oggenc")));
  EXPECT_TRUE(filters[2].startsWith(QStringLiteral("すべてのファイル")));
  EXPECT_TRUE(shown.contains(QStringLiteral("oggenc"))) << shown.join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("notes.txt")));
  EXPECT_EQ(h.W<QLineEdit>("edtOggPath")->text().toStdString(), h.dir + "/oggenc");
}

TEST(QtListKeys, DeleteRemovesTheSelectionAndLongEntriesScrollSideways) {
  Harness h;
  h.Show();
  h.Append({"/m/a.wav", "/m/b.wav", "/m/c.wav"});
  auto* list = h.W<QListWidget>("lstSrcFile");
  list->setFocus();
  // Ctrl+A selecting all three entries shows that the list allows more than one selected row.
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list->selectedItems().size(), 3);
  // The first entry is deselected through the harness, so Delete removes only b.wav and c.wav.
  h.List().SetSelected(0, false);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(h.Entries(), std::vector<std::string>{"/m/a.wav"});
  // A name of more than 300 characters is far wider than the list. The horizontal scroll range
  // becomes positive only if items are measured at their full width.
  h.Append({"/m/" + std::string(300, 'w') + ".wav"});
  // Lets the list lay out the new entry before its scroll range is read.
  QApplication::processEvents();
  EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
