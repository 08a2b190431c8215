// The Windows MP3 decoders under Wine: Media Foundation's source reader and
// ACM give the same frame count as the Linux decoder for the same file, on
// MP3s that Debian's lame (a Unix program, which Wine starts) makes at test
// time; and CP932 text through MultiByteToWideChar.
#include "harness.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/sniff.h"
#include "platform/win32/code_page.h"
#include "platform/win32/mp3_decoder.h"

namespace {

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A sweep with noise bursts every other second, so that VBR varies its frames.
std::string Wav(uint32_t rate, int channels, uint32_t frames) {
  std::string data;
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < frames; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = double(i) / rate;
    const double burst = (i / rate) % 2 ? ((noise >> 16) % 6000) - 3000.0 : 0.0;
    Put16(data, static_cast<uint16_t>(
                    static_cast<int16_t>(9000 * std::sin(2 * 3.14159265358979 * (220 + 40 * t) * t) + burst)));
    for (int c = 1; c < channels; ++c)
      Put16(data, static_cast<uint16_t>(static_cast<int16_t>(5000 * std::sin(2 * 3.14159265358979 * 660 * t))));
  }
  std::string w = "RIFF";
  Put32(w, static_cast<uint32_t>(36 + data.size()));
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, static_cast<uint32_t>(channels));
  Put32(w, rate);
  Put32(w, rate * channels * 2);
  Put16(w, static_cast<uint32_t>(channels * 2));
  Put16(w, 16);
  w += "data";
  Put32(w, static_cast<uint32_t>(data.size()));
  return w + data;
}

std::string ReadAll(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// A folder under Z:\tmp, which Wine maps to /tmp, so that lame finds the same files.
struct WorkDir {
  WorkDir() {
    static int counter = 0;
    windows = "Z:\\tmp\\brimvale-mp3-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    CreateDirectoryA(windows.c_str(), nullptr);
  }
  ~WorkDir() {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((windows + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do DeleteFileA((windows + "\\" + fd.cFileName).c_str());
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(windows.c_str());
  }
  std::string Windows(const std::string& name) const { return windows + "\\" + name; }
  std::string Unix(const std::string& name) const {
    std::string u = windows.substr(2) + "/" + name;
    for (char& c : u)
      if (c == '\\') c = '/';
    return u;
  }
  std::string windows;
};

// Debian's lame's MP3 of a WAV, written here; its Windows path, or empty.
std::string Lame(const WorkDir& dir, const std::string& name, const std::string& wav, const std::string& args) {
  const std::string bytes = harness::LameBytes(wav, args);
  if (bytes.empty()) return {};
  harness::WriteBytes(dir.Windows(name + ".mp3"), bytes);
  return dir.Windows(name + ".mp3");
}

// What the Linux decoder (libmpg123) gives, by the rules its own tests show:
// with a LAME tag the source's frames exactly (gapless); without one every
// sample of every MP3 frame.
uint64_t LinuxFrames(const std::string& mp3, uint64_t sourceFrames) {
  size_t pos = media::Id3v2TagSize(mp3);
  uint64_t samples = 0;
  bool first = true, tagged = false;
  while (const auto h = media::ParseFrameHeader(std::string_view(mp3).substr(pos))) {
    const std::string body = mp3.substr(pos, h->length);
    if (first && (body.find("Xing") != std::string::npos || body.find("Info") != std::string::npos)) {
      tagged = true;  // lame's tag frame holds no audio
    } else {
      samples += h->samplesPerFrame;
    }
    first = false;
    pos += h->length;
  }
  return tagged ? sourceFrames : samples;
}

struct Result {
  bool opened = false, failed = false;
  media::PcmFormat format;
  uint64_t frames = 0;
  std::string reason;
};

Result Decode(win32::Mp3Backend backend, const std::string& path) {
  win32::SetMp3Backend(backend);
  auto decoder = win32::NewMp3Decoder();
  win32::SetMp3Backend(win32::Mp3Backend::Automatic);
  Result r;
  r.opened = decoder->Open(path);
  r.format = decoder->Format();
  std::vector<char> buffer(1 << 16);
  uint64_t bytes = 0;
  while (const size_t n = decoder->Read(buffer.data(), buffer.size())) bytes += n;
  r.failed = decoder->Failed();
  r.reason = decoder->Reason();
  r.frames = r.format.channels ? bytes / r.format.FrameBytes() : 0;
  return r;
}

TEST(Mp3DecoderWin32, BothDecodersGiveTheLinuxFrameCount) {
  ASSERT_TRUE(win32::MediaFoundationAvailable());
  WorkDir dir;
  struct Case {
    const char* args;
    uint32_t rate;
    int channels;
    uint32_t frames;
  } cases[] = {
      {"-b 128", 44100, 2, 44100 * 10 + 123},
      {"--vbr-new -V 2", 44100, 2, 44100 * 10 + 123},
      {"--vbr-new -V 2 -t", 44100, 2, 44100 * 100 + 7},  // VBR, no Xing header
      {"-b 64 --add-id3v2 --tt Title", 22050, 1, 22050 * 5},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string mp3 = Lame(dir, "f" + std::to_string(n++), Wav(c.rate, c.channels, c.frames), c.args);
    ASSERT_FALSE(mp3.empty()) << c.args;
    const uint64_t expected = LinuxFrames(ReadAll(mp3), c.frames);
    for (auto backend : {win32::Mp3Backend::MediaFoundation, win32::Mp3Backend::Acm}) {
      const char* name = backend == win32::Mp3Backend::Acm ? "ACM" : "Media Foundation";
      const Result r = Decode(backend, mp3);
      ASSERT_TRUE(r.opened) << name << " " << c.args << ": " << r.reason;
      EXPECT_FALSE(r.failed) << name << " " << c.args << ": " << r.reason;
      EXPECT_EQ(r.format.channels, c.channels) << name << " " << c.args;
      EXPECT_EQ(r.format.rate, c.rate) << name << " " << c.args;
      EXPECT_EQ(r.frames, r.format.frames) << name << " " << c.args;
      EXPECT_EQ(r.format.frames, expected) << name << " " << c.args << " (source " << c.frames << ")";
    }
  }
}

}  // namespace

namespace {

TEST(Mp3DecoderWin32, FilesThatCannotBeDecodedFailWithAReason) {
  WorkDir dir;
  const std::string text = dir.Windows("text.mp3");
  if (FILE* f = std::fopen(text.c_str(), "wb")) {
    std::fputs("hello, this is text\n", f);
    std::fclose(f);
  }
  for (auto backend : {win32::Mp3Backend::MediaFoundation, win32::Mp3Backend::Acm}) {
    for (const std::string& path : {text, dir.Windows("missing.mp3")}) {
      const Result r = Decode(backend, path);
      EXPECT_FALSE(r.opened) << path;
      EXPECT_EQ(r.reason.rfind(media::kCannotDecodeMp3, 0), 0u) << r.reason;
    }
  }
}

TEST(Mp3DecoderWin32, AutomaticChoiceAndCp932) {
  // Media Foundation loads under Wine, so the automatic choice is it; a test
  // that makes it unavailable chooses ACM through SetMp3Backend.
  EXPECT_TRUE(win32::MediaFoundationAvailable());
  EXPECT_EQ(win32::Cp932ToUtf8("\x93\xFA\x96\x7B\x8C\xEA"), std::optional<std::string>("日本語"));
  EXPECT_EQ(win32::Cp932ToUtf8("abc \xB1\xB2"), std::optional<std::string>("abc ｱｲ"));
  EXPECT_EQ(win32::Cp932ToUtf8("\x87\x40"), std::optional<std::string>("①"));
  EXPECT_FALSE(win32::Cp932ToUtf8("\x81"));
  EXPECT_FALSE(win32::Cp932ToUtf8("\x81\x20"));
}

}  // namespace
