// Runs with Debian's oggenc: awkward names encode, and entries the encoder
// cannot read stay in the list and are named in one message.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "app/encode_run.h"
#include "media_fixtures.h"
#include "support/encoder_log.h"
#include "support/files.h"
#include "support/headless_program.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && st.st_size > 0;
}

TEST(Oggenc, AwkwardNamesEncodeAndUnreadableEntriesStay) {
  const testsupport::TempDir tmp("brimvale-oggenc");
  const std::string dir = tmp.path;
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const std::string wav = testwav::SineWav(440);
  const std::string longName = std::string(200, 'n') + ".wav";
  const std::vector<std::string> good = {dir + "/a b 'c' \"d\" $(x).wav", dir + "/日本語の曲.wav", "-dash.wav",
                                         dir + "/" + longName};
  for (const auto& g : good) std::ofstream(g, std::ios::binary) << wav;
  const std::vector<std::string> bad = {dir + "/missing.wav", dir, dir + "/not-audio.mp3"};
  std::ofstream(dir + "/not-audio.mp3") << "this is not audio";

  testsupport::HeadlessProgram rig;
  headless::HeadlessApp& app = rig.app;
  app::TOggEncodeF& main = rig.main;
  app::TEncodeOptionF& options = rig.options;
  options.SetBitRateIndex(1);
  auto& list = main.form().Get<ui::ListBox>("lstSrcFile");
  for (const auto& e : good) list.Append(e);
  for (const auto& e : bad) list.Append(e);
  main.btnStartEncodeClick();

  for (const auto& g : good) {
    const std::string out = g.substr(0, g.size() - 4) + ".ogg";
    EXPECT_TRUE(Exists(out)) << out;
  }
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Item(i), bad[i]);
  ASSERT_EQ(app.messages.size(), 1u);
  for (const auto& b : bad) EXPECT_NE(app.messages[0].find(b), std::string::npos) << app.messages[0];
}

// A WAV of noise: its Ogg at 350 kb/s takes more than a megabyte.
std::string NoiseWav(uint32_t seconds) {
  const uint32_t rate = 44100, bytes = rate * 4 * seconds;
  std::string w = "RIFF";
  testwav::Put32(w, 36 + bytes);
  w += "WAVEfmt ";
  testwav::Put32(w, 16);
  testwav::Put16(w, 1);
  testwav::Put16(w, 2);
  testwav::Put32(w, rate);
  testwav::Put32(w, rate * 4);
  testwav::Put16(w, 4);
  testwav::Put16(w, 16);
  w += "data";
  testwav::Put32(w, bytes);
  std::mt19937 rng(5);
  for (uint32_t i = 0; i < bytes; ++i) w += static_cast<char>(rng());
  return w;
}

// oggenc creates its output before it knows it can finish: a bit rate it
// refuses for the source, or a disk that fills up, left an empty or cut file
// in the place of an older output. The older output keeps its bytes now.
TEST(Oggenc, AFailedEncodeLeavesAnOlderOutputAsItWas) {
  const testsupport::TempDir tmp("brimvale-oggenc");
  const std::string dir = tmp.path, full = dir + "/full";
  ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
  // A disk of one megabyte; where no file system can be mounted, a file size
  // limit fills up the same way (oggenc is then ended by SIGXFSZ).
  const bool mounted = mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m") == 0;
  struct Case {
    const char* what;
    std::string source, wav, folder;
    int bitRate;       // the entry of the bit-rate list
    std::string said;  // the encoder's reason in the message
  };
  const Case cases[] = {
      {"mono 22.05 kHz at 128 kb/s", dir + "/mono.wav", mediatest::Wav(22050, 1, 22050), dir, 1,
       "Mode initialisation failed: invalid parameters for bitrate"},
      {"a full disk", dir + "/noise.wav", NoiseWav(30), full, 5, mounted ? "Failed writing data to output stream" : ""},
  };
  const std::string older = "an older Ogg file of the same name\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(c.source, c.wav);
    const std::string name = c.source.substr(dir.size() + 1);
    const std::string output = c.folder + "/" + name.substr(0, name.size() - 4) + ".ogg";
    testsupport::WriteFile(output, older);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (!mounted && c.folder == full) {
      const rlimit small{1 << 20, before.rlim_max};
      setrlimit(RLIMIT_FSIZE, &small);
    }
    testsupport::HeadlessProgram rig;
    rig.options.SetBitRateIndex(c.bitRate);
    rig.main.form().Get<ui::Control>("edtOggPath").SetText("oggenc");
    if (c.folder != dir) rig.main.form().Get<ui::Control>("edtOutputDir").SetText(c.folder);
    rig.List().Append(c.source);
    rig.main.btnStartEncodeClick();
    setrlimit(RLIMIT_FSIZE, &before);

    EXPECT_EQ(testsupport::ReadFile(output), older);
    EXPECT_EQ(testsupport::TempOutputsIn(c.folder), std::vector<std::string>{});
    EXPECT_EQ(rig.Items(), std::vector<std::string>{c.source});
    ASSERT_EQ(rig.app.messages.size(), 1u);
    EXPECT_NE(rig.app.messages[0].find(c.source + ": " + c.said), std::string::npos) << rig.app.messages[0];
  }
  if (mounted) umount(full.c_str());
}

}  // namespace
