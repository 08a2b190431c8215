// Runs with Debian's oggenc: awkward names encode, and entries the encoder
// cannot read stay in the list and are named in one message.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>

#include "app/encode_run.h"
#include "media/ogg.h"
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

// oggenc refuses some bit rates for some sources ("Mode initialisation
// failed: invalid parameters for bitrate", exit 1, an empty output): the
// entry is encoded at the next lower rate of the list that it takes, else at
// its own default quality, and counts as done; the end of the run says which
// setting each such file got.
TEST(Oggenc, ABitRateTheSourceCannotCarryFallsToOneItCan) {
  const testsupport::TempDir tmp("brimvale-oggenc");
  const std::string dir = tmp.path;
  struct Case {
    const char* name;
    std::string wav;
    int bitRate;          // the entry chosen
    const char* setting;  // what it was encoded at instead; empty: as chosen
  };
  const Case cases[] = {
      {"mono22", mediatest::Wav(22050, 1, 22050), 1, "指定しない"},
      {"mono44", mediatest::Wav(44100, 1, 44100), 4, "192 kbps"},
      {"stereo44", mediatest::Wav(44100, 2, 44100), 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir + "/" + c.name + ".wav", output = dir + "/" + c.name + ".ogg";
    testsupport::WriteFile(source, c.wav);
    testsupport::HeadlessProgram rig;
    rig.options.SetBitRateIndex(c.bitRate);
    rig.main.form().Get<ui::Control>("edtOggPath").SetText("oggenc");
    rig.List().Append(source);
    rig.main.btnStartEncodeClick();

    EXPECT_EQ(rig.List().Count(), 0) << "the entry counts as done";
    int status = -1;
    mediatest::Run("ogginfo " + mediatest::Quote(output), &status);
    EXPECT_EQ(status, 0);
    if (*c.setting) {
      ASSERT_EQ(rig.app.messages.size(), 1u);
      EXPECT_EQ(rig.app.messages[0],
                "選んだビットレートではエンコードできなかったため、次のファイルは別の設定でエンコードしました。\n" +
                    source + ": " + c.setting);
    } else {
      EXPECT_EQ(rig.app.messages.size(), 0u);
    }
  }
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

// oggenc creates its output before it knows it can finish: a disk that fills
// up left a cut file in the place of an older output. The older output keeps
// its bytes now.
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

// A file on disk read and written as the rewrite of the comment header sees it.
struct DiskFile : media::ByteSource, media::ByteSink {
  explicit DiskFile(std::string p) : path(std::move(p)) {}
  std::optional<std::string> Read(uint64_t offset, size_t size) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(static_cast<std::streamoff>(offset));
    std::string s(size, '\0');
    in.read(&s[0], static_cast<std::streamsize>(size));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
  }
  bool Write(std::string_view b) override {
    std::ofstream(path, std::ios::binary | std::ios::app).write(b.data(), static_cast<std::streamsize>(b.size()));
    return true;
  }
  std::string path;
};

// oggenc's own output with comments added to its comment header: the tools
// of vorbis-tools find no fault, decode the same samples, and list the comments.
TEST(Oggenc, CommentsAddedToItsOutputReadBackWithTheSameAudio) {
  const testsupport::TempDir tmp("brimvale-oggenc");
  const std::string dir = tmp.path;
  testsupport::WriteFile(dir + "/a.wav", mediatest::Wav(44100, 2, 44100 * 3));
  int status = -1;
  mediatest::Run(
      "oggenc -Q -t Title " + mediatest::Quote(dir + "/a.wav") + " -o " + mediatest::Quote(dir + "/a.ogg") + " 2>&1",
      &status);
  ASSERT_EQ(status, 0);
  media::Picture cover;
  cover.mime = "image/jpeg";
  cover.data = "\xff\xd8\xff\xe0" + std::string(300000, '\x5a');
  const std::vector<std::string> added = {"ALBUMARTIST=アルバムの人", "DISCNUMBER=2", "COMPOSER=作曲者",
                                          "COMMENT=a comment",
                                          "METADATA_BLOCK_PICTURE=" + media::Base64(media::PictureBlock(cover))};
  DiskFile in(dir + "/a.ogg"), out(dir + "/b.ogg");
  ASSERT_EQ(media::AddVorbisComments(in, out, added), media::Rewrite::Done);

  const std::string info = mediatest::Run("ogginfo " + mediatest::Quote(out.path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
  const std::string listed = mediatest::Run("vorbiscomment -l " + mediatest::Quote(out.path), &status);
  EXPECT_EQ(status, 0);
  for (const std::string& c : added) EXPECT_NE(listed.find(c), std::string::npos) << c.substr(0, 40);
  EXPECT_NE(listed.find("title=Title"), std::string::npos) << listed.substr(0, 200);
  for (const char* f : {"a", "b"})
    mediatest::Run("oggdec -Q -R " + mediatest::Quote(dir + "/" + f + ".ogg") + " -o " +
                   mediatest::Quote(dir + "/" + f + ".raw"));
  const std::string pcm = testsupport::ReadFile(dir + "/a.raw");
  EXPECT_GT(pcm.size(), 44100u * 4 * 2);
  EXPECT_TRUE(pcm == testsupport::ReadFile(dir + "/b.raw")) << "the samples differ";
}

// An AIFF file of the PCM of a 16-bit WAV made by mediatest::Wav.
std::string AiffOf(const std::string& wav, uint16_t channels, uint32_t frames) {
  auto be16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
  };
  auto be32 = [&](std::string& s, uint32_t v) {
    be16(s, static_cast<uint16_t>(v >> 16));
    be16(s, static_cast<uint16_t>(v & 0xFFFF));
  };
  std::string comm = "COMM";
  be32(comm, 18);
  be16(comm, channels);
  be32(comm, frames);
  be16(comm, 16);
  comm += std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);  // 44100 as an 80-bit extended number
  std::string ssnd = "SSND";
  const std::string pcm = wav.substr(44);
  be32(ssnd, static_cast<uint32_t>(8 + pcm.size()));
  be32(ssnd, 0);
  be32(ssnd, 0);
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    ssnd += pcm[i + 1];
    ssnd += pcm[i];
  }
  std::string form = "FORM";
  be32(form, static_cast<uint32_t>(4 + comm.size() + ssnd.size()));
  return form + "AIFF" + comm + ssnd;
}

// FLAC and AIFF go to the encoder by name, as WAV does: whole, and FLAC's own
// comments carried by the encoder.
TEST(Oggenc, FlacAndAiffSourcesEncodeWholeWithFlacsTags) {
  const testsupport::TempDir tmp("brimvale-oggenc");
  const std::string dir = tmp.path;
  const uint32_t frames = 44100 * 2;
  const std::string wav = mediatest::Wav(44100, 2, frames);
  testsupport::WriteFile(dir + "/s.wav", wav);
  int status = -1;
  mediatest::Run("flac -s -f --tag=TITLE=フラックの曲 --tag=ARTIST=Someone -o " + mediatest::Quote(dir + "/a.flac") +
                     " " + mediatest::Quote(dir + "/s.wav"),
                 &status);
  ASSERT_EQ(status, 0);
  testsupport::WriteFile(dir + "/b.aiff", AiffOf(wav, 2, frames));
  testsupport::WriteFile(dir + "/c.AIF", AiffOf(wav, 2, frames));

  testsupport::HeadlessProgram rig;
  rig.options.SetBitRateIndex(1);
  rig.main.form().Get<ui::Control>("edtOggPath").SetText("oggenc");
  for (const char* f : {"/a.flac", "/b.aiff", "/c.AIF"}) rig.List().Append(dir + f);
  rig.main.btnStartEncodeClick();
  EXPECT_EQ(rig.List().Count(), 0);
  EXPECT_TRUE(rig.app.messages.empty()) << rig.app.messages[0];
  for (const char* out : {"/a.ogg", "/b.ogg", "/c.ogg"}) {
    const std::string info = mediatest::Run("ogginfo " + mediatest::Quote(dir + out), &status);
    EXPECT_EQ(status, 0) << out << info;
    const size_t at = info.find("Playback length: ");
    ASSERT_NE(at, std::string::npos) << out << info;
    int minutes = -1;
    double seconds = -1;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Playback length: %dm:%lfs", &minutes, &seconds), 2) << out;
    EXPECT_NEAR(minutes * 60 + seconds, 2.0, 0.05) << out;
  }
  const std::string listed = mediatest::Run("vorbiscomment -l " + mediatest::Quote(dir + "/a.ogg"));
  EXPECT_NE(listed.find("TITLE=フラックの曲"), std::string::npos) << listed;
  EXPECT_NE(listed.find("ARTIST=Someone"), std::string::npos) << listed;
}

}  // namespace
