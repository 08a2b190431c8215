// What a user does to the Qt front end that once lost a list or wrote a wrong
// file: the keyboard during a run, bytes that are not UTF-8 in the edit boxes,
// names with line breaks, and the session ending by a signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "harness.h"

namespace {

using qttest::Harness;

TEST(QtKeyboard, DuringARunOnlyStopIsReached) {
  Harness h;
  h.Show();
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  const std::vector<std::string> entries = {h.dir + "/a.wav", h.dir + "/b.wav", h.dir + "/c.wav"};
  h.Append(entries);
  h.W("btnClearList")->setFocus();
  QWidget* focusInRun = nullptr;
  bool startDisabled = false, acted = false;
  // Acts once the first encoder runs, inside the run's own message handling.
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (acted || qttest::EncoderRuns(h.LogPath()).size() != 1) return;
    acted = true;
    focusInRun = QApplication::focusWidget();
    startDisabled = !h.W("btnStartEncode")->isEnabled();
    // Tab, the accelerator of the hidden Add button, then Enter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  probe.start();
  // Started by its accelerator while クリア has the focus; the button clicks
  // after its pressed look has shown.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return acted && !h.main->Running(); }, 20000));
  probe.stop();

  EXPECT_EQ(focusInRun, h.W("btnStopEncode"));
  EXPECT_TRUE(startDisabled);
  QTest::qWait(300);  // an accelerator's click would have come by now
  EXPECT_EQ(h.fileDialogs, 0) << "Alt+A of the hidden Add button did nothing";
  EXPECT_EQ(h.Entries(), entries) << "Enter pressed Stop, not the hidden クリア";
  EXPECT_EQ(qttest::EncoderRuns(h.LogPath()).size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), h.W("btnClearList")) << "the focus comes back after the run";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(h.Entries().empty()) << "and Enter presses the focused button again";
}

TEST(QtEditBoxes, KeepTheirBytesUntilTheUserEditsThem) {
  Harness h;
  h.Show();
  const std::string odd = h.dir + "/\xff\xfe-" + "\x81\x40/oggenc";
  auto& path = h.main->form().Get<ui::Control>("edtOggPath");
  auto& folder = h.main->form().Get<ui::Control>("edtOutputDir");
  path.SetText(odd);
  folder.SetText(h.dir + "/out\xe9");
  EXPECT_EQ(path.Text(), odd);
  EXPECT_EQ(folder.Text(), h.dir + "/out\xe9");
  h.main->SaveSettings();
  EXPECT_NE(qttest::ReadFile(h.store.Path()).find("OggPath=" + odd + "\n"), std::string::npos);

  // Once the user types, the box holds what the user sees.
  auto* edit = h.W<QLineEdit>("edtOggPath");
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "/usr/bin/oggenc");
  EXPECT_EQ(path.Text(), "/usr/bin/oggenc");
}

TEST(QtIntake, ADroppedNameWithALineBreakIsRefusedAndSaid) {
  Harness h;
  h.Show();
  const QString d = QString::fromStdString(h.dir);
  EXPECT_TRUE(qttest::DropOn(h.W("lstSrcFile"), {d + "/a.wav", d + "/b\nc.wav", d + "/d.wav"}));
  EXPECT_EQ(h.Entries(), (std::vector<std::string>{h.dir + "/a.wav", h.dir + "/d.wav"}));
  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_TRUE(h.boxes[0].text.contains(QString::fromStdString(h.dir + "/b[改行]c.wav")))
      << h.boxes[0].text.toStdString();
}

class QtSignals : public testing::TestWithParam<int> {};

TEST_P(QtSignals, EndTheSessionAsALogOffDoes) {
  // The entries given since the start must reach the settings file, and a
  // running encoder must not be left behind.
  Harness h({"/m/arg.wav"});
  h.app.EndSessionOnSignals();
  setenv("BRIMVALE_TEST_SLEEP_MS", "30000", 1);
  bool done = false;
  QTimer::singleShot(0, [&] {
    h.Append({h.dir + "/a.wav"});
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(QTest::qWaitFor([&] { return qttest::EncoderRuns(h.LogPath()).size() == 1; }));
      raise(GetParam());
      done = true;
    });
    QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  });
  h.app.Run(h.main->form());
  EXPECT_TRUE(done);
  EXPECT_TRUE(h.Form().Closed());
  const std::string saved = qttest::ReadFile(h.store.Path());
  EXPECT_NE(saved.find("Count=2"), std::string::npos) << saved;
  EXPECT_NE(saved.find("0=/m/arg.wav"), std::string::npos) << saved;
  EXPECT_EQ(h.encoder.ExitCode(), 0) << "the encoder was stopped";
  EXPECT_FALSE(qttest::Exists(h.dir + "/a.ogg")) << "its partial output is gone";
}

INSTANTIATE_TEST_SUITE_P(Each, QtSignals, testing::Values(SIGTERM, SIGHUP), [](const testing::TestParamInfo<int>& i) {
  return i.param == SIGTERM ? "SIGTERM" : "SIGHUP";
});

TEST(QtSignals, CancelOpenDialogsFirst) {
  Harness h;
  h.app.EndSessionOnSignals();
  QTimer::singleShot(0, [&] {
    h.Append({"/m/kept.wav"});
    // The about box is open when the session ends.
    qttest::ClickAndRunShown(h.W("btnAbout"), *static_cast<qtui::QtForm*>(&h.about->form()), [&] { raise(SIGTERM); });
  });
  h.app.Run(h.main->form());
  EXPECT_TRUE(h.Form().Closed());
  EXPECT_NE(qttest::ReadFile(h.store.Path()).find("0=/m/kept.wav"), std::string::npos);
}

}  // namespace
