// Renders the main window, the Progress view, the options dialog, the about
// box, the folder picker and the error box to PNG files for a look by eye: qt_screenshots [folder] (default
// /tmp/qtshots).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "harness.h"

int main(int argc, char** argv) {
  // The offscreen platform is used only when none is set, so the tool runs without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qtshots");
  QDir().mkpath(out);
  int failures = 0;
  // Grabs the widget, writes it to the output folder, prints the result and its size, and counts
  // each failed save toward the exit code.
  auto save = [&](QWidget* w, const char* name) {
    const QString path = out + QLatin1Char('/') + QLatin1String(name);
    const bool ok = w->grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), w->width(), w->height());
    failures += ok ? 0 : 1;
  };

  qttest::Harness h;
  h.Show();
  h.Append({h.dir + "/01 はじまり.wav", h.dir + "/track two.mp3", h.dir + "/音楽/03 終わりの歌.wav"});
  // Selects the second row, so the shot shows the selected look.
  h.List().SetSelected(1, true);
  save(h.Window(), "main.png");

  // Every mark, a failed entry's reason as its tooltip.
  h.Append({h.dir + "/04 skipped.wav"});
  h.List().SetMark(0, ui::Mark::Done);
  h.List().SetMark(1, ui::Mark::Failed, "ERROR: Input file is not a supported format");
  h.List().SetMark(2, ui::Mark::Running);
  h.List().SetMark(3, ui::Mark::Skipped, "出力先に同名のファイルがあるためスキップしました");
  save(h.Window(), "marks.png");
  // Clearing the marks and deleting the fourth entry brings the list back to its three entries for
  // the shots that follow.
  h.List().SetMark(0, ui::Mark::None);
  h.List().SetMark(1, ui::Mark::None);
  h.List().SetMark(2, ui::Mark::None);
  h.List().SetMark(3, ui::Mark::None);
  h.List().Delete(3);

  // The Progress view, caught at the run's first pass of message handling.
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  // This fires inside the run started by the click below. The Stop click ends that run, so the
  // Start click returns.
  QTimer::singleShot(0, [&] {
    save(h.Window(), "progress.png");
    QTest::mouseClick(h.W("btnStopEncode"), Qt::LeftButton);
  });
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  save(h.Window(), "main-after-stop.png");

  auto& options = static_cast<qtui::QtForm&>(h.options->form());
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitForWindowExposed(options.Window());
    save(options.Window(), "options.png");
    options.EndModal(ui::mrCancel);
  });
  options.ShowModal();

  auto& about = static_cast<qtui::QtForm&>(h.about->form());
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitForWindowExposed(about.Window());
    save(about.Window(), "about.png");
    about.EndModal(ui::mrCancel);
  });
  about.ShowModal();

  // The folder picker from 参照(&2)..., with a preselected folder and a status line.
  for (const char* d : {"/音楽", "/音楽/ライブ", "/音楽/スタジオ", "/出力"})
    QDir().mkpath(QString::fromStdString(h.dir + d));
  widgets::TFolderDialog& folders = h.main->FolderDialog1();
  folders.SetCaption("出力先のフォルダを選んでください");
  folders.SetStartDir(h.dir + "/音楽");
  folders.SetListedFlags(widgets::Flag(widgets::lfReturnOnlyFSDirs) | widgets::Flag(widgets::lfStatusText));
  folders.OnSelectionChange = [](widgets::TFolderDialog& f) { f.SetStatusText("選択: " + f.SelectedDir()); };
  // The hook runs the folder picker itself: it waits until the dialog reports itself open, selects
  // a subfolder, waits briefly for the view to follow, and captures it.
  h.onFolderPicker = [&](qtui::FolderPickerDialog& d) {
    return qttest::RunShown(d, [&] {
      (void)QTest::qWaitFor([&] { return folders.Open(); });
      d.Select(h.dir + "/音楽/ライブ");
      QTest::qWait(100);
      save(&d, "folder.png");
    });
  };
  QTest::mouseClick(h.W("btnBrowseOutputDir"), Qt::LeftButton);

  h.List().Clear();
  // The hook stands in for running the dialog modally. It shows the dialog, captures it once it is
  // shown and answers Ok, so no user is needed; the click on btnPlaySound with the cleared list
  // opens the error box it captures.
  h.app.modalHook = [&](QDialog& d) {
    d.show();
    (void)QTest::qWaitForWindowExposed(&d);
    save(&d, "error.png");
    return int(QMessageBox::Ok);
  };
  QTest::mouseClick(h.W("btnPlaySound"), Qt::LeftButton);

  // The failure message with its details opened.
  h.app.modalHook = [&](QDialog& d) {
    d.show();
    auto& box = static_cast<QMessageBox&>(d);
    // Any button with the action role is clicked before the grab, and the short wait lets the
    // dialog finish painting.
    for (QAbstractButton* b : box.buttons())
      if (box.buttonRole(b) == QMessageBox::ActionRole) b->click();
    (void)QTest::qWaitForWindowExposed(&d);
    QTest::qWait(50);
    save(&d, "details.png");
    return int(QMessageBox::Ok);
  };
  // The first text is the summary with its "ほか 1 個" line, and the second is the detail text
  // listing all six files.
  h.app.ShowMessage(
      "エンコードできなかったファイルが 6 個あります。リストに残しました。\n/音楽/1.wav: 終了コード 1\n/音楽/2.wav: "
      "終了コード 1\n/音楽/3.wav: 終了コード 1\n/音楽/4.wav: 終了コード 1\n/音楽/5.wav: 終了コード 1\nほか 1 個",
      "/音楽/1.wav: 終了コード 1\n/音楽/2.wav: 終了コード 1\n/音楽/3.wav: 終了コード 1\n/音楽/4.wav: 終了コード "
      "1\n/音楽/5.wav: 終了コード 1\n/音楽/6.wav: ERROR: Input file is not a supported format");
  // The exit code is 0 only if every image was saved.
  return failures == 0 ? 0 : 1;
}
