#include "support/encoder_log.h"

#include <sstream>

#include "support/files.h"

namespace testsupport {

// "start <ms>", then "arg <length> <bytes>" per argument (the bytes may hold
// blanks and line breaks, so the length decides), then "end <ms>" unless the
// process was ended first.
std::vector<EncoderRecord> ReadEncoderLog(const std::string& path) {
  std::vector<EncoderRecord> out;
  std::istringstream in(ReadFile(path));
  std::string word;
  while (in >> word) {
    if (word == "start") {
      out.emplace_back();
      in >> out.back().start;
    } else if (word == "end" && !out.empty()) {
      in >> out.back().end;
      out.back().ended = true;
    } else if (word == "arg" && !out.empty()) {
      size_t n;
      in >> n;
      in.get();
      std::string a(n, '\0');
      in.read(&a[0], static_cast<std::streamsize>(n));
      out.back().args.push_back(a);
    }
  }
  return out;
}

}  // namespace testsupport
