// The batch run on the Qt front end: the Progress view, drops (also during a
// run), close requests, the message loop and the wait on the encoder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "harness.h"
#include "support/encoder_log.h"

namespace {

using qttest::Harness;

// Returns true when w is the panel itself or any widget inside it; a null w (childAt finds no
// widget at that point) counts as not covered.
bool Covers(QWidget* panel, QWidget* w) { return w && (w == panel || panel->isAncestorOf(w)); }

// The click on Start returns only after the whole run has ended, so everything seen during the run
// comes from the probe, which fires while the run handles messages, and the checks after the click
// test the window once it is back to normal.
TEST(QtRun, ShowsTheProgressViewWhileRunningAndFullSizeAfter) {
  Harness h;
  h.Show();
  // Each encoder run is held for about 200 ms, so the 20 ms probe samples each entry several
  // times.
  setenv("BRIMVALE_TEST_SLEEP_MS", "200", 1);
  h.Append({h.dir + "/one.wav", h.dir + "/two 音.wav"});
  QWidget* window = h.Window();
  QWidget* panel = h.W("pnlProgress");

  // One sample per probe tick. nowRight and totalRight are the first column past each count label,
  // because QRect::right() is left + width - 1.
  struct Seen {
    QSize client;
    QRect panel;
    bool covered;
    QString file, now, total;
    int nowRight, totalRight;
  };
  std::vector<Seen> seen;
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Ticks before the Progress view appears or after it hides are ignored, so every sample
    // belongs to the running view.
    if (!panel->isVisible()) return;
    auto* now = h.W<QLabel>("lblNowCount");
    auto* total = h.W<QLabel>("lblTotalCount");
    // The panel lies over every other control in the small client area.
    const bool covered = Covers(panel, window->childAt(5, 5)) && Covers(panel, window->childAt(295, 55)) &&
                         Covers(panel, window->childAt(150, 30));
    seen.push_back({window->size(), panel->geometry(), covered, h.W<QLabel>("lblFileName")->text(), now->text(),
                    total->text(), now->geometry().right() + 1, total->geometry().right() + 1});
  });
  probe.start();
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  probe.stop();

  // An empty list means the probe never fired while the panel was visible.
  ASSERT_FALSE(seen.empty());
  std::vector<QString> counts, files;
  // Consecutive repeats are folded so that only changes are kept, each with the file label shown
  // at that moment. For example, samples "1","1","1","2","2" become {"1","2"}.
  for (const Seen& s : seen) {
    EXPECT_EQ(s.client, QSize(301, 60));
    EXPECT_EQ(s.panel, QRect(0, 0, 301, 61));
    EXPECT_TRUE(s.covered);
    EXPECT_EQ(s.total, QStringLiteral("2"));
    EXPECT_EQ(s.nowRight, 100);
    EXPECT_EQ(s.totalRight, 142);
    if (counts.empty() || counts.back() != s.now) {
      counts.push_back(s.now);
      files.push_back(s.file);
    }
  }
  EXPECT_EQ(counts, (std::vector<QString>{"1", "2"}));
  EXPECT_EQ(files, (std::vector<QString>{"one.wav", "two 音.wav"}));

  // After the run the window returns to its full size with the panel hidden and updates enabled
  // again.
  EXPECT_EQ(window->size(), QSize(489, 225));
  EXPECT_TRUE(panel->isHidden());
  EXPECT_TRUE(window->updatesEnabled());
  // There is one encoder run per entry, and an entry that encoded successfully leaves the list.
  EXPECT_EQ(qttest::EncoderRuns(h.LogPath()).size(), 2u);
  EXPECT_TRUE(h.Entries().empty());
}

// With two jobs and six entries that each take about 200 ms, the runs must overlap. The timing
// records show the most that were ever running at the same moment.
TEST(QtRun, TwoEncodersAtOnceTakeTheEntriesInTurnUntilEveryOneIsDone) {
  Harness h;
  h.Show();
  const std::string times = h.dir + "/times";
  // The folder must be newly created, so it holds only the records from this run.
  ASSERT_EQ(mkdir(times.c_str(), 0700), 0);
  setenv("BRIMVALE_TEST_TIMES_DIR", times.c_str(), 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "200", 1);
  h.options->SetJobs(2);
  std::vector<std::string> sources;
  for (int i = 1; i <= 6; ++i) sources.push_back(h.dir + "/" + std::to_string(i) + ".wav");
  h.Append(sources);
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  unsetenv("BRIMVALE_TEST_TIMES_DIR");

  const std::vector<testsupport::EncoderTimes> t = testsupport::ReadEncoderTimes(times);
  ASSERT_EQ(t.size(), 6u);
  // Exactly 2 shows both that the limit holds and that two encoders really ran together.
  EXPECT_EQ(testsupport::MostAtOnce(t), 2);
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(qttest::Exists(h.dir + "/" + std::to_string(i) + ".ogg")) << i;
  EXPECT_TRUE(h.Entries().empty());
  EXPECT_TRUE(h.W("pnlProgress")->isHidden());
}

// ---- drops ----

class DropTarget : public testing::TestWithParam<const char*> {};

// Drops five items: two local files, a URL, a folder with a trailing slash, and one file again.
// The list keeps the drop's order after the existing entry, leaves out the URL, strips the slash
// and keeps the repeated file.
TEST_P(DropTarget, AppendsLocalFilesAndFoldersInTheDropsOrder) {
  Harness h;
  h.Show();
  h.Append({"/m/first.wav"});
  const std::string target = GetParam();
  // The parameter "window" drops on the top-level window itself, at a point of its own; every
  // other parameter names a widget.
  QWidget* w = target == "window" ? h.Window() : h.W(GetParam());
  // A list widget takes drag events on its viewport, as every QAbstractScrollArea does, so the
  // drop is aimed there.
  if (auto* list = qobject_cast<QListWidget*>(w)) w = list->viewport();
  const QString d = QString::fromStdString(h.dir);
  EXPECT_TRUE(
      qttest::DropOn(w, {d + "/b c.wav", d + "/音楽.mp3", "https://example.com/x.wav", d + "/folder/", d + "/b c.wav"},
                     target == "window" ? QPoint(400, 38) : QPoint(-1, -1)));
  const std::vector<std::string> expected{"/m/first.wav", h.dir + "/b c.wav", h.dir + "/音楽.mp3", h.dir + "/folder",
                                          h.dir + "/b c.wav"};
  EXPECT_EQ(h.Entries(), expected);
  // A drop on an edit box does not go into its text.
  EXPECT_EQ(h.W<QLineEdit>("edtOggPath")->text().toStdString(), TEST_ENCODER);
  EXPECT_TRUE(h.W<QLineEdit>("edtOutputDir")->text().isEmpty());
}

// The name generator makes each parameter the test's name suffix, for example
// Targets/DropTarget.AppendsLocalFilesAndFoldersInTheDropsOrder/lstSrcFile.
INSTANTIATE_TEST_SUITE_P(Targets, DropTarget,
                         testing::Values("lstSrcFile", "btnAddList", "edtOggPath", "edtOutputDir", "Label2", "window"),
                         [](const auto& param_info) { return std::string(param_info.param); });

// A drop that carries only URLs returns false from DropOn, and the list stays as it was.
TEST(QtDrop, WithoutLocalFilesIsRefused) {
  Harness h;
  h.Show();
  h.Append({"/m/first.wav"});
  EXPECT_FALSE(qttest::DropOn(h.W("lstSrcFile"), {"https://example.com/a.wav"}));
  EXPECT_EQ(h.Entries(), std::vector<std::string>{"/m/first.wav"});
}

// The 30-second hold keeps the first encoder running while the drops and Stop happen. a.wav is
// never finished, so it stays at the head of the list.
TEST(QtRun, DropsDuringARunAppendAndStopKeepsEveryEntry) {
  Harness h;
  h.Show();
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  h.Append({h.dir + "/a.wav"});
  const QString d = QString::fromStdString(h.dir);
  bool running = false, onPanel = false, onStop = false;
  // A zero-delay timer fires only once messages are handled, which here means inside the run
  // started by the click below.
  QTimer::singleShot(0, [&] {
    running = h.W("pnlProgress")->isVisible();
    // The encoder has started for the first entry before the user acts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qttest::EncoderRuns(h.LogPath()).size() == 1; }));
    onPanel = qttest::DropOn(h.W("lblFileName"), {d + "/d1.wav", d + "/d2.wav"});
    onStop = qttest::DropOn(h.W("btnStopEncode"), {d + "/d3.wav"});
    QTest::mouseClick(h.W("btnStopEncode"), Qt::LeftButton);
  });
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  EXPECT_TRUE(running);
  EXPECT_TRUE(onPanel);
  EXPECT_TRUE(onStop);
  EXPECT_EQ(h.Entries(),
            (std::vector<std::string>{h.dir + "/a.wav", h.dir + "/d1.wav", h.dir + "/d2.wav", h.dir + "/d3.wav"}));
  // Stop comes before the run reaches a second entry, so only one encoder was ever started.
  EXPECT_EQ(qttest::EncoderRuns(h.LogPath()).size(), 1u);
  EXPECT_EQ(h.Window()->size(), QSize(489, 225));
  // The stopped encoder's partial output is gone.
  EXPECT_FALSE(qttest::Exists(h.dir + "/a.ogg"));
}

// ---- closing ----

TEST(QtRun, CloseRequestDuringARunStopsItAndKeepsTheWindow) {
  // The close request ends the run but does not close the window. Both unfinished entries remain,
  // and the settings file already records them.
  Harness h;
  h.Show();
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  h.Append({h.dir + "/a.wav", h.dir + "/b.wav"});
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return qttest::EncoderRuns(h.LogPath()).size() == 1; }));
    h.Window()->close();
  });
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  EXPECT_TRUE(h.Window()->isVisible());
  EXPECT_FALSE(h.Form().Closed());
  EXPECT_EQ(h.Window()->size(), QSize(489, 225));
  EXPECT_EQ(h.Entries(), (std::vector<std::string>{h.dir + "/a.wav", h.dir + "/b.wav"}));
  EXPECT_EQ(qttest::EncoderRuns(h.LogPath()).size(), 1u);
  EXPECT_NE(qttest::ReadFile(h.store.Path()).find("Count=2"), std::string::npos);
}

// The second argument starts with a dash but is still taken as a file name. The list opens with
// the saved entry, followed by the arguments in order.
TEST(QtApplication, RunShowsTheWindowWithTheArgumentsAndEndsWhenItCloses) {
  Harness h({"/m/x.wav", "-y 音.wav"});
  // The settings are written before Run, so the window loads this saved entry and this encoder
  // path.
  qttest::WriteFile(h.store.Path(), "[Setting]\nOggPath=" TEST_ENCODER "\n[List]\nCount=1\n0=/m/saved.wav\n");
  std::vector<std::string> atShow;
  bool startFocused = false;
  // This fires only after Run has shown the window and entered its message loop.
  QTimer::singleShot(0, [&] {
    atShow = h.Entries();
    startFocused = h.Window()->focusWidget() == h.W("btnStartEncode");
    QTest::mouseClick(h.W("btnExit"), Qt::LeftButton);
  });
  // Run returns only after btnExit has closed the window.
  h.app.Run(h.main->form());
  // A relative argument arrives made absolute against the folder the program started in.
  const std::string cwd = QDir::currentPath().toStdString();
  EXPECT_EQ(atShow, (std::vector<std::string>{"/m/saved.wav", "/m/x.wav", cwd + "/-y 音.wav"}));
  EXPECT_TRUE(startFocused);
  EXPECT_TRUE(h.Form().Closed());
  EXPECT_FALSE(h.Window()->isVisible());
  const std::string saved = qttest::ReadFile(h.store.Path());
  // The list saved when the window closes holds the saved entry plus both arguments, and the
  // relative one is stored as key 2 in its absolute form.
  EXPECT_NE(saved.find("Count=3"), std::string::npos) << saved;
  EXPECT_NE(saved.find("2=" + cwd + "/-y 音.wav"), std::string::npos) << saved;
}

// ---- the wait ----

struct WaitFixture : testing::Test {
  // Events still queued from earlier tests are handled here, so none of them can end a wait early
  // below.
  void SetUp() override {
    unsetenv("BRIMVALE_TEST_LOG");
    QCoreApplication::processEvents();
  }
  port::EncoderCommand Command() {
    port::EncoderCommand c;
    c.argv = {TEST_ENCODER};
    return c;
  }
  qtui::QtApp app;
  posix::PosixProcess process;
  // Set by a 20-second single-shot timer, so a wait that never notices its process ends the loop
  // instead of hanging the test.
  bool watchdog = false;
};

// The child lives about 300 ms against a timeout of ten minutes, so only the end of the process
// can end the loop within the watchdog's time.
TEST_F(WaitFixture, WakesWhenTheProcessEndsWithoutSpinning) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  ASSERT_TRUE(process.Start(Command(), true));
  QTimer::singleShot(20000, [&] { watchdog = true; });
  int wakes = 0;
  while (process.ExitCode() == port::kStillActive && !watchdog) {
    app.WaitForProcessOrInput(process, 600000);
    ++wakes;
  }
  EXPECT_FALSE(watchdog) << "the wait did not notice the end of the process";
  // Each wake had a reason; a loop that spins would wake thousands of times.
  EXPECT_LT(wakes, 20);
}

TEST_F(WaitFixture, WakesWhenAnyOfSeveralProcessesEnds) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  ASSERT_TRUE(process.Start(Command(), true));
  // A child takes its environment when it starts, so changing the sleep between the two Starts
  // gives the two processes different lengths.
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  posix::PosixProcess shorter;
  ASSERT_TRUE(shorter.Start(Command(), true));
  QTimer::singleShot(20000, [&] { watchdog = true; });
  int wakes = 0;
  while (shorter.ExitCode() == port::kStillActive && !watchdog) {
    app.WaitForProcessesOrInput({&process, &shorter}, 600000);
    ++wakes;
  }
  EXPECT_FALSE(watchdog) << "the wait did not notice the end of the second process";
  EXPECT_LT(wakes, 20);
  // The wait returned for the shorter process while the longer one was still running.
  EXPECT_EQ(process.ExitCode(), port::kStillActive);
  EXPECT_TRUE(process.Terminate());
}

// The key event is posted before the wait. The wait must return for it and deliver it, which the
// edit's new text proves.
TEST_F(WaitFixture, WakesOnInputWhileTheProcessRuns) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  ASSERT_TRUE(process.Start(Command(), true));
  QLineEdit edit;
  QTimer::singleShot(20000, [&] { watchdog = true; });
  QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  app.WaitForProcessOrInput(process, 600000);
  EXPECT_FALSE(watchdog);
  EXPECT_EQ(edit.text(), QStringLiteral("a"));
  EXPECT_EQ(process.ExitCode(), port::kStillActive);
  EXPECT_TRUE(process.Terminate());
}

// A 10 ms limit ends the wait while the 30-second child is still running.
TEST_F(WaitFixture, ReturnsWhenTheTimeIsUp) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  ASSERT_TRUE(process.Start(Command(), true));
  QTimer::singleShot(20000, [&] { watchdog = true; });
  app.WaitForProcessOrInput(process, 10);
  EXPECT_FALSE(watchdog);
  EXPECT_EQ(process.ExitCode(), port::kStillActive);
  EXPECT_TRUE(process.Terminate());
}

// The counts of the largest list stay whole and apart: a list of 100,000
// entries (all but the last fail at once: each is its own output) shows
// "100000/100000" without one number running into the other or the caption.
TEST(QtRun, SixDigitCountsStayWholeAndApart) {
  qttest::Harness h;
  h.Show();
  std::vector<std::string> entries;
  for (int i = 0; i < 99999; ++i) entries.push_back(h.dir + "/" + std::to_string(i) + ".ogg");
  entries.push_back(h.dir + "/last.wav");
  h.Append(entries);
  setenv("BRIMVALE_TEST_SLEEP_MS", "2000", 1);
  std::vector<std::pair<std::string, QRect>> seen;
  QImage shot;
  QTimer probe;
  probe.setInterval(20);
  // The probe acts only once: after its first success seen is no longer empty, and until then it
  // waits for the count 100000.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!seen.empty() || h.W<QLabel>("lblNowCount")->text() != QStringLiteral("100000")) return;
    // Where each text is drawn: from the left edge of a left-aligned label,
    // to the right edge of a right-aligned one.
    for (const char* n : {"Label5", "lblNowCount", "Label8", "lblTotalCount"}) {
      auto* l = h.W<QLabel>(n);
      // horizontalAdvance gives the width of the text in pixels for the label's own font.
      const int w = l->fontMetrics().horizontalAdvance(l->text());
      EXPECT_GE(l->width(), w) << n << " is cut";
      const QRect g = l->geometry();
      // For example, a right-aligned label at left 100 and width 42 with text 30 pixels wide has
      // g.right() = 141, so its text is drawn from 112 to 141.
      const QRect drawn = (l->alignment() & Qt::AlignRight) ? QRect(g.right() - w + 1, g.top(), w, g.height())
                                                            : QRect(g.left(), g.top(), w, g.height());
      seen.push_back({n + std::string(" ") + l->text().toStdString(), drawn});
    }
    shot = h.Window()->grab().toImage();
    // The stop handler is called directly, so the run ends without waiting for the 2-second
    // encoder.
    h.main->btnStopEncodeClick();
  });
  probe.start();
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  probe.stop();
  unsetenv("BRIMVALE_TEST_SLEEP_MS");

  ASSERT_EQ(seen.size(), 4u) << "the last entry was never shown running";
  EXPECT_EQ(seen[3].first, "lblTotalCount 100000");
  // Neighbouring texts, in left-to-right order, must leave at least one column between them: each
  // right edge must be strictly less than the next left edge.
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LT(seen[i - 1].second.right(), seen[i].second.left())
        << seen[i - 1].first << " runs into " << seen[i].first << " (" << seen[i - 1].second.left() << ".."
        << seen[i - 1].second.right() << ", " << seen[i].second.left() << ".." << seen[i].second.right() << ")";
  EXPECT_LE(seen[3].second.right(), h.W("Panel2")->width());
  if (const char* out = std::getenv("BRIMVALE_SCREENSHOT_DIR")) shot.save(QString(out) + "/counts-100000.png");
}

}  // namespace
