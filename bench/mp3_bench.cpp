// An MP3 through the pipe against the same audio as a WAV file, each encoded by
// Debian's oggenc in a run of one entry: what decoding in the program and the
// pipe add to an encode.
#include <benchmark/benchmark.h>

#include "media_fixtures.h"
#include "platform/posix/mp3_decoder.h"
#include "support/headless_program.h"

namespace {

// Three minutes of stereo 44.1 kHz audio, as a WAV and as a 192 kbit/s MP3 of it.
struct Sources {
  Sources() {
    const std::string wavBytes = mediatest::Wav(44100, 2, 44100 * 180);
    mp3 = mediatest::Lame(dir, "three-minutes", wavBytes, "-b 192");
    // The WAV the MP3 decodes to, so both encodes get the same audio.
    wav = dir.path + "/decoded.wav";
    mediatest::Run("lame --quiet --decode " + mediatest::Quote(mp3) + " " + mediatest::Quote(wav));
  }
  testsupport::TempDir dir{"/tmp/brimvale-bench-XXXXXX"};
  std::string mp3, wav;
};

Sources& Files() {
  static Sources s;
  return s;
}

void EncodeOne(benchmark::State& state, const std::string& source) {
  testsupport::HeadlessProgram p;
  p.services.newDecoder = posix::NewMp3Decoder;
  p.main.form().Get<ui::Control>("edtOggPath").SetText("oggenc");
  auto& list = p.List();
  for (auto _ : state) {
    list.Append(source);
    p.main.btnStartEncodeClick();
    if (list.Count() != 0 || !p.app.messages.empty()) state.SkipWithError("the encode failed");
  }
}

void EncodeMp3ThroughPipe(benchmark::State& state) { EncodeOne(state, Files().mp3); }
BENCHMARK(EncodeMp3ThroughPipe)->Unit(benchmark::kMillisecond)->Iterations(3);

void EncodeSameAudioAsWav(benchmark::State& state) { EncodeOne(state, Files().wav); }
BENCHMARK(EncodeSameAudioAsWav)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
