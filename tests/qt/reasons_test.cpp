// The failure message on the Qt front end: every kind of reason beside its file.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "harness.h"
#include "platform/posix/mp3_decoder.h"

namespace {

TEST(QtReasons, TheFailureMessageNamesEachFileWithItsReason) {
  qttest::Harness h;
  h.services.newDecoder = posix::NewMp3Decoder;
  h.Show();
  const std::string d = h.dir;
  // An ID3v2 header with nothing after it: MP3 by its content, no audio.
  qttest::WriteFile(d + "/broken.mp3", std::string("ID3\x03\0\0\0\0\0\0", 10));
  qttest::WriteFile(d + "/said.txt",
                    "Opening with wav module\nERROR: Input file \"said.wav\" is not a supported format\n");
  // Per entry: what the stand-in encoder is told when that entry's number shows.
  const std::vector<std::pair<std::string, std::vector<std::pair<const char*, std::string>>>> entries = {
      {"said.wav", {{"BRIMVALE_TEST_STDERR_FILE", d + "/said.txt"}, {"BRIMVALE_TEST_EXIT", "1"}}},
      {"silent.wav", {{"BRIMVALE_TEST_EXIT", "3"}}},
      {"nothing.wav", {{"BRIMVALE_TEST_NO_OUTPUT", "1"}}},
      {"self.ogg", {}},
      {"nothing.mp3", {}},
      {"broken.mp3", {}},
  };
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(d + "/" + e.first);
  h.Append(names);
  const auto tell = [&](size_t i) {
    for (const char* v : {"BRIMVALE_TEST_STDERR_FILE", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_NO_OUTPUT"}) unsetenv(v);
    if (i < entries.size())
      for (const auto& [k, v] : entries[i].second) setenv(k, v.c_str(), 1);
  };
  tell(0);
  // Each encoder runs long enough for the probe to set up the next one.
  setenv("BRIMVALE_TEST_SLEEP_MS", "200", 1);
  auto& now = h.main->form().Get<ui::Control>("lblNowCount");
  std::string seen;  // the first look comes during the first encoder
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (now.Text() != seen) tell(static_cast<size_t>(std::atoi((seen = now.Text()).c_str())));
  });
  probe.start();
  QTest::mouseClick(h.W("btnStartEncode"), Qt::LeftButton);
  probe.stop();
  tell(entries.size());
  unsetenv("BRIMVALE_TEST_SLEEP_MS");

  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_EQ(h.boxes[0].text.toStdString(), "エンコードできなかったファイルが 6 個あります。リストに残しました。\n" + d +
                                               "/said.wav: ERROR: Input file \"said.wav\" is not a supported format\n" +
                                               d + "/silent.wav: 終了コード 3\n" + d +
                                               "/nothing.wav: 出力ファイルができませんでした\n" + d +
                                               "/self.ogg: 出力先が元のファイルと同じです\n" + d +
                                               "/nothing.mp3: 同じ出力先のファイルが先にあります\nほか 1 個");
}

}  // namespace
