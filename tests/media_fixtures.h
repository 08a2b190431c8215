// Audio files made at test time: WAVs generated here, MP3s made from them by
// lame, and small helpers to run the command-line tools on them.
#pragma once

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace mediatest {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Interleaved 16-bit PCM: a sweep in the first channel, a quieter tone in the
// second, with noise bursts every other second so that VBR varies its frames.
inline std::vector<int16_t> Samples(uint32_t rate, int channels, uint32_t frames) {
  std::vector<int16_t> pcm;
  pcm.reserve(size_t{frames} * channels);
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < frames; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = double(i) / rate;
    const double burst = (i / rate) % 2 ? ((noise >> 16) % 6000) - 3000.0 : 0.0;
    pcm.push_back(static_cast<int16_t>(9000 * std::sin(2 * M_PI * (220 + 40 * t) * t) + burst));
    for (int c = 1; c < channels; ++c) pcm.push_back(static_cast<int16_t>(5000 * std::sin(2 * M_PI * 660 * t)));
  }
  return pcm;
}

inline std::string PcmBytes(const std::vector<int16_t>& pcm) {
  std::string s;
  for (int16_t v : pcm) testwav::Put16(s, static_cast<uint16_t>(v));
  return s;
}

inline std::string Wav(uint32_t rate, int channels, uint32_t frames) {
  const std::string data = PcmBytes(Samples(rate, channels, frames));
  std::string w = "RIFF";
  testwav::Put32(w, static_cast<uint32_t>(36 + data.size()));
  w += "WAVEfmt ";
  testwav::Put32(w, 16);
  testwav::Put16(w, 1);
  testwav::Put16(w, static_cast<uint16_t>(channels));
  testwav::Put32(w, rate);
  testwav::Put32(w, rate * channels * 2);
  testwav::Put16(w, static_cast<uint16_t>(channels * 2));
  testwav::Put16(w, 16);
  w += "data";
  testwav::Put32(w, static_cast<uint32_t>(data.size()));
  return w + data;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command and gives its standard output; status receives the exit code.
inline std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  return out;
}

// An MP3 made by lame from a generated WAV; lameArgs go before the file names.
inline std::string Lame(const std::string& dir, const std::string& name, const std::string& wav,
                        const std::string& lameArgs) {
  const std::string wavPath = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
  WriteFile(wavPath, wav);
  int status = -1;
  Run("lame --quiet " + lameArgs + " " + Quote(wavPath) + " " + Quote(mp3) + " 2>&1", &status);
  return status == 0 ? mp3 : std::string();
}

// An ID3v2.3 tag of text frames, each given as its id and its bytes after the
// encoding byte (0: Latin-1).
inline std::string Id3v23(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, text] : frames) {
    const uint32_t size = static_cast<uint32_t>(text.size() + 1);
    body += id;
    for (int shift : {24, 16, 8, 0}) body += static_cast<char>((size >> shift) & 0xFF);
    body += std::string(3, '\0') + text;
  }
  std::string tag = "ID3\x03";
  tag += std::string(2, '\0');
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((n >> shift) & 0x7F);
  return tag + body;
}

// Seconds of an Ogg file as ogginfo reports them ("Playback length: 0m:03.000s").
inline double OggSeconds(const std::string& path) {
  const std::string info = Run("ogginfo " + Quote(path) + " 2>&1");
  const size_t at = info.find("Playback length: ");
  if (at == std::string::npos) return -1;
  int minutes = 0;
  double seconds = 0;
  if (std::sscanf(info.c_str() + at, "Playback length: %dm:%lfs", &minutes, &seconds) != 2) return -1;
  return minutes * 60 + seconds;
}

}  // namespace mediatest
