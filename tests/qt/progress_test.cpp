// The progress bar of the Progress view with Debian's oggenc: it moves while a
// 60-second WAV encodes; two pictures of the window show it at two moments.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "harness.h"
#include "media_fixtures.h"

namespace {

// Columns of the bar's row that differ from the bar's empty look.
int FilledColumns(const QImage& window, const QImage& empty, const QRect& bar) {
  int filled = 0;
  const int y = bar.center().y();
  for (int x = bar.left(); x <= bar.right(); ++x)
    if (window.pixel(x, y) != empty.pixel(x, y)) ++filled;
  return filled;
}

TEST(QtProgress, TheBarMovesWhileOggencEncodesASixtySecondWav) {
  qttest::Harness h({}, "oggenc");
  h.Show();
  const std::string wav = h.dir + "/minute.wav";
  qttest::WriteFile(wav, mediatest::Wav(44100, 2, 44100 * 60));
  h.Append({wav});
  auto* bar = h.W<QProgressBar>("barProgress");
  ASSERT_NE(bar, nullptr);
  QWidget* window = h.Window();

  // Two moments of the run, each with the bar's value and a picture of the window.
  std::vector<std::pair<int, QImage>> shots;
  QImage empty;
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!bar->isVisible()) return;
    if (empty.isNull()) empty = window->grab().toImage();
    const int v = bar->value();
    if ((shots.empty() && v > 150 && v < 500) || (shots.size() == 1 && v > 700))
      shots.push_back({v, window->grab().toImage()});
  });
  probe.start();
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  probe.stop();

  EXPECT_TRUE(h.boxes.empty()) << h.boxes.front().text.toStdString();
  ASSERT_EQ(shots.size(), 2u) << "the bar did not pass both moments";
  const QRect barRect(bar->mapTo(window, QPoint(0, 0)), bar->size());
  EXPECT_EQ(barRect, QRect(8, 55, 285, 4));
  const int first = FilledColumns(shots[0].second, empty, barRect);
  const int second = FilledColumns(shots[1].second, empty, barRect);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first) << "the picture of the bar did not grow";
  if (const char* out = std::getenv("BRIMVALE_SCREENSHOT_DIR")) {
    shots[0].second.save(QString(out) + "/progress-1.png");
    shots[1].second.save(QString(out) + "/progress-2.png");
  }
  EXPECT_EQ(bar->value(), bar->minimum() - 1) << "the bar is empty after the run";
}

}  // namespace
