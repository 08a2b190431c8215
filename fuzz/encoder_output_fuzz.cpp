// The reader of the encoder's standard error over arbitrary bytes: the bytes
// arrive in pieces of any size, as a pipe hands them over, and what it reads
// does not depend on where the pieces were cut.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "media/encoder_output.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every line of the text fits the part of a line the reader keeps whole.
bool LinesFit(std::string_view text) {
  size_t run = 0;
  for (char c : text) {
    run = c == '\n' || c == '\r' ? 0 : run + 1;
    if (run > media::EncoderOutput::kLineKeep / 2) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the pieces' sizes; the rest is the encoder's output.
  const size_t piece = 1 + data[0] % 23;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view all(bytes);

  media::EncoderOutput whole;
  whole.Feed(all);
  media::EncoderOutput pieces;
  for (size_t i = 0; i < all.size(); i += piece) pieces.Feed(all.substr(i, piece));

  for (const media::EncoderOutput* out : {&whole, &pieces}) {
    if (const auto p = out->Percent()) Check(*p >= 0 && *p <= 100);
    const std::string reason = out->Reason();
    Check(reason.size() <= media::EncoderOutput::kLineKeep + 3);
    Check(reason.find_first_of("\r\n") == std::string::npos);
    Check(reason.empty() || (reason.front() != ' ' && reason.back() != ' '));
  }
  // A line longer than what is kept may show its progress only in passing;
  // for the rest the cuts between the pieces change nothing.
  if (LinesFit(all)) {
    Check(whole.Reason() == pieces.Reason());
    Check(whole.Percent() == pieces.Percent());
  }
  return 0;
}
