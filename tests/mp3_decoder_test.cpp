// The Linux MP3 decoder (libmpg123) on files made by lame, and CP932 text
// through iconv.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/wav.h"
#include "media_fixtures.h"
#include "platform/posix/code_page.h"
#include "platform/posix/mp3_decoder.h"

namespace {

using mediatest::Lame;
using mediatest::Wav;
using testsupport::TempDir;

struct Decoded {
  media::PcmFormat format;
  std::vector<int16_t> pcm;
  bool failed = false;
  std::string reason;
};

Decoded DecodeFile(const std::string& path) {
  Decoded d;
  auto decoder = posix::NewMp3Decoder();
  if (!decoder->Open(path)) {
    d.failed = true;
    d.reason = decoder->Reason();
    return d;
  }
  d.format = decoder->Format();
  std::vector<char> buffer(1 << 16);
  std::string bytes;
  while (size_t n = decoder->Read(buffer.data(), buffer.size())) bytes.append(buffer.data(), n);
  d.failed = decoder->Failed();
  d.reason = decoder->Reason();
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    d.pcm.push_back(static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return d;
}

// How far decoded samples lie from the source's, relative to the source's level.
double RelativeError(const std::vector<int16_t>& source, const std::vector<int16_t>& decoded) {
  double err = 0, level = 0;
  const size_t n = std::min(source.size(), decoded.size());
  for (size_t i = 0; i < n; ++i) {
    err += std::pow(double(source[i]) - decoded[i], 2);
    level += std::pow(double(source[i]), 2);
  }
  return std::sqrt(err / level);
}

TEST(Mp3Decoder, LengthIsExactBeforeDecoding) {
  TempDir dir;
  const uint32_t frames = 44100 * 30 + 123;
  const std::string wav = Wav(44100, 2, frames);
  // A LAME tag gives the encoder's delay and padding: decoding is gapless and
  // gives the source's length exactly.
  struct Case {
    const char* args;
    bool lameTag;
  } cases[] = {{"-b 128", true}, {"--vbr-new -V 2", true}, {"-b 128 -t", false}, {"--vbr-new -V 2 -t", false}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string mp3 = Lame(dir, "f" + std::to_string(n++), wav, c.args);
    ASSERT_FALSE(mp3.empty());
    const Decoded d = DecodeFile(mp3);
    ASSERT_FALSE(d.failed) << c.args << ": " << d.reason;
    EXPECT_EQ(d.format.channels, 2);
    EXPECT_EQ(d.format.rate, 44100u);
    // What the decoder said before decoding is what it gave.
    EXPECT_EQ(d.pcm.size(), d.format.frames * 2) << c.args;
    if (c.lameTag) {
      EXPECT_EQ(d.format.frames, frames) << c.args;
    } else {
      // Without the tag the whole of every MP3 frame comes out: the source,
      // lame's delay of 576 + 529 samples before it, and the last frame's padding.
      EXPECT_GE(d.format.frames, frames) << c.args;
      EXPECT_LE(d.format.frames, frames + 576 + 529 + 1152) << c.args;
    }
  }
}

TEST(Mp3Decoder, VbrWithoutXingHeaderEncodesWholeThroughOggenc) {
  // libmpg123's estimate for this file, without the scan, is a fraction of its
  // length; a header written from it would make oggenc stop early and succeed.
  TempDir dir;
  const uint32_t frames = 44100 * 20;
  const std::string mp3 = Lame(dir, "vbr", Wav(44100, 2, frames), "--vbr-new -V 2 -t");
  ASSERT_FALSE(mp3.empty());
  auto decoder = posix::NewMp3Decoder();
  ASSERT_TRUE(decoder->Open(mp3)) << decoder->Reason();
  const auto header = media::WavHeader(2, decoder->Format().rate, 16, decoder->Format().frames);
  ASSERT_TRUE(header);
  std::string stream = *header;
  std::vector<char> buffer(1 << 16);
  while (size_t n = decoder->Read(buffer.data(), buffer.size())) stream.append(buffer.data(), n);
  ASSERT_FALSE(decoder->Failed()) << decoder->Reason();
  const std::string streamPath = dir.path + "/stream.wav", ogg = dir.path + "/out.ogg";
  mediatest::WriteFile(streamPath, stream);
  int status = -1;
  mediatest::Run("oggenc -Q - -o " + mediatest::Quote(ogg) + " < " + mediatest::Quote(streamPath) + " 2>&1", &status);
  ASSERT_EQ(status, 0);
  const double seconds = mediatest::OggSeconds(ogg);
  EXPECT_NEAR(seconds, double(decoder->Format().frames) / 44100, 0.001);
  EXPECT_NEAR(seconds, 20.0, 0.05);
}

TEST(Mp3Decoder, SamplesMatchTheSource) {
  TempDir dir;
  struct Case {
    uint32_t rate;
    int channels;
    const char* args;
  } cases[] = {{44100, 2, "-b 320"}, {22050, 1, "-b 64"}, {48000, 2, "--vbr-new -V 0"}};
  for (const auto& c : cases) {
    const uint32_t frames = c.rate * 3;
    const std::string mp3 = Lame(dir, "s" + std::to_string(c.rate), Wav(c.rate, c.channels, frames), c.args);
    ASSERT_FALSE(mp3.empty());
    const Decoded d = DecodeFile(mp3);
    ASSERT_FALSE(d.failed) << d.reason;
    EXPECT_EQ(d.format.channels, c.channels);
    EXPECT_EQ(d.format.rate, c.rate);
    ASSERT_EQ(d.format.frames, frames);
    // Gapless output lines up with the source sample for sample.
    EXPECT_LT(RelativeError(mediatest::Samples(c.rate, c.channels, frames), d.pcm), 0.1) << c.args;
  }
}

TEST(Mp3Decoder, FilesThatAreNotMp3FailWithAReason) {
  TempDir dir;
  const std::string text = dir.path + "/text.mp3";
  mediatest::WriteFile(text, "hello, this is text\n");
  const std::string empty = dir.path + "/empty.mp3";
  mediatest::WriteFile(empty, "");
  for (const std::string& path : {text, empty, dir.path + "/missing.mp3", dir.path}) {
    const Decoded d = DecodeFile(path);
    EXPECT_TRUE(d.failed) << path;
    EXPECT_EQ(d.reason.rfind(media::kCannotOpenMp3, 0), 0u) << path << ": " << d.reason;
  }
}

TEST(Mp3Decoder, ACutFileDecodesWhatItHas) {
  // A file cut in the middle: the scan counts the frames that are there.
  TempDir dir;
  const std::string mp3 = Lame(dir, "cut", Wav(44100, 2, 44100 * 4), "-b 128 -t");
  ASSERT_FALSE(mp3.empty());
  const std::string bytes = mediatest::ReadFile(mp3);
  mediatest::WriteFile(mp3, bytes.substr(0, bytes.size() / 2));
  const Decoded d = DecodeFile(mp3);
  ASSERT_FALSE(d.failed) << d.reason;
  EXPECT_EQ(d.pcm.size(), d.format.frames * 2);
  EXPECT_NEAR(double(d.format.frames) / 44100, 2.0, 0.1);
}

// Bytes this process has read from files and pipes so far (the kernel's count).
uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST(Mp3Decoder, ACancelledOpenReadsNoFurther) {
  // The scan reads the file through the decoder's own calls, which give
  // nothing once Cancel was called (from any thread): the Open fails as
  // cancelled instead of going through the file.
  TempDir dir;
  const std::string mp3 = Lame(dir, "ten", Wav(44100, 2, 44100 * 10), "-b 128");
  ASSERT_FALSE(mp3.empty());
  const uint64_t size = mediatest::ReadFile(mp3).size();
  auto cancelled = posix::NewMp3Decoder();
  std::thread([&] { cancelled->Cancel(); }).join();
  uint64_t before = BytesReadSoFar();
  EXPECT_FALSE(cancelled->Open(mp3));
  EXPECT_LT(BytesReadSoFar() - before, size / 10);
  EXPECT_EQ(cancelled->Reason(), media::kMp3Cancelled);
  char buffer[64];
  EXPECT_EQ(cancelled->Read(buffer, sizeof buffer), 0u);
  // The same file, left alone, is read through.
  auto whole = posix::NewMp3Decoder();
  before = BytesReadSoFar();
  ASSERT_TRUE(whole->Open(mp3)) << whole->Reason();
  EXPECT_GE(BytesReadSoFar() - before, size);
  EXPECT_EQ(whole->Format().frames, 44100u * 10);
}

TEST(Cp932Text, IconvConversion) {
  EXPECT_EQ(posix::Cp932ToUtf8("\x93\xFA\x96\x7B\x8C\xEA"), std::optional<std::string>("日本語"));
  EXPECT_EQ(posix::Cp932ToUtf8("abc \xB1\xB2"), std::optional<std::string>("abc ｱｲ"));
  // CP932's own characters beyond Shift-JIS: the circled digit and the NEC row.
  EXPECT_EQ(posix::Cp932ToUtf8("\x87\x40"), std::optional<std::string>("①"));
  EXPECT_EQ(posix::Cp932ToUtf8(""), std::optional<std::string>(""));
  EXPECT_FALSE(posix::Cp932ToUtf8("\x81"));      // a lead byte alone
  EXPECT_FALSE(posix::Cp932ToUtf8("\x81\x20"));  // a lead byte before a blank
  EXPECT_FALSE(posix::Cp932ToUtf8("\xA0"));      // not a CP932 byte
}

}  // namespace
