// End to end: the program as it starts (RunApplication on the Qt front end)
// with three generated WAV files as arguments runs Debian's oggenc on them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/program.h"
#include "harness.h"
#include "support/wav.h"

namespace {

using testwav::SineWav;

// Runs a program with one argument; its exit status and standard output.
std::pair<int, std::string> Capture(const std::string& program, const std::string& arg) {
  // Wraps arg in single quotes for the shell, turning each ' into '\'' (close the quote, add an
  // escaped quote, reopen). For example, it's becomes 'it'\''s', so names with spaces or quotes
  // arrive as one argument.
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  // 2>&1 sends the program's error output into the captured text as well.
  FILE* p = popen((program + " " + quoted + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  // A failed popen or a program ended by a signal yields -1 instead of an exit code.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(EndToEnd, OggencTurnsThreeWavArgumentsIntoOggVorbisFilesAt128Kbps) {
  posix::PosixProcess encoder;
  // These are assertions rather than skips: without vorbis-tools installed, the test fails here.
  ASSERT_FALSE(encoder.Resolve("oggenc").empty()) << "oggenc (vorbis-tools) is not installed";
  ASSERT_FALSE(encoder.Resolve("ogginfo").empty()) << "ogginfo (vorbis-tools) is not installed";

  const testsupport::TempDir tmp("brimvale-e2e");
  const std::string dir = tmp.path;
  mkdir((dir + "/config").c_str(), 0755);
  const std::vector<std::string> sources{dir + "/a.wav", dir + "/b c.wav", dir + "/音 3.wav"};
  double hz = 330;
  // The frequency is raised before each write, giving 440, 550 and 660 Hz.
  for (const std::string& s : sources) qttest::WriteFile(s, SineWav(hz += 110));

  qtui::QtApp app;
  posix::PosixFileSystem fs;
  posix::FileSettingsStore settings(dir + "/config/brimvale.ini");
  qttest::RecordingVerb verb;
  qtui::QtFolderPicker picker(app);
  app::ServicePorts ports;
  ports.app = &app;
  ports.encoder = &encoder;
  ports.fs = &fs;
  ports.settings = &settings;
  ports.verb = &verb;
  ports.folders = &picker;
  testdoubles::Fakes fakes;
  // Fills in the ports that were not set above.
  fakes.FillIn(ports);
  app::Services services(ports, encode::Traits::Posix());
  services.args = sources;
  std::vector<QString> boxes;
  app.modalHook = [&](QDialog& d) {
    boxes.push_back(static_cast<QMessageBox&>(d).text());
    return int(QMessageBox::Ok);
  };

  std::vector<std::string> atShow;
  std::string encoderPath;
  int entriesAfter = -1;
  QSize sizeAfter;
  // A zero-delay timer queues the body until the event loop started inside RunApplication is
  // running and the form is shown.
  QTimer::singleShot(0, [&] {
    qtui::QtForm* form = app.FormNamed("OggEncodeF");
    ASSERT_NE(form, nullptr);
    auto& list = form->Get<ui::ListBox>("lstSrcFile");
    for (int i = 0; i < list.Count(); ++i) atShow.push_back(list.Item(i));
    encoderPath = form->Get<ui::Control>("edtOggPath").Text();
    // The click returns once the run is over.
    QTest::mouseClick(form->Widget("btnStartEncode"), Qt::LeftButton);
    entriesAfter = list.Count();
    sizeAfter = form->Window()->size();
    // Closing the form ends RunApplication, which is what saves the settings read at the end.
    form->Close();
  });
  EXPECT_EQ(app::RunApplication(services), 0);

  EXPECT_EQ(atShow, sources);
  EXPECT_EQ(encoderPath, "oggenc");
  // gtest only builds the streamed message when the check fails, so front() is reached only when
  // boxes is non-empty.
  EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
  EXPECT_EQ(entriesAfter, 0);
  EXPECT_EQ(sizeAfter, QSize(489, 225));
  for (const std::string& s : sources) {
    // Swaps the four-character ".wav" for ".ogg", so "b c.wav" becomes "b c.ogg".
    const std::string ogg = s.substr(0, s.size() - 4) + ".ogg";
    SCOPED_TRACE(ogg);
    ASSERT_TRUE(qttest::Exists(ogg));
    const auto [status, info] = Capture("ogginfo", ogg);
    EXPECT_EQ(status, 0) << info;
    // The output is expected at a nominal 128 kbps, 44100 Hz and two channels.
    EXPECT_NE(info.find("Nominal bitrate: 128"), std::string::npos) << info;
    EXPECT_NE(info.find("Rate: 44100"), std::string::npos) << info;
    EXPECT_NE(info.find("Channels: 2"), std::string::npos) << info;
  }
  // Closing saved the settings with the emptied list.
  const std::string saved = qttest::ReadFile(settings.Path());
  EXPECT_NE(saved.find("OggPath=oggenc"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Count=0"), std::string::npos) << saved;
}

}  // namespace
