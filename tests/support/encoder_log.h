// The log the stand-in encoder (tools/test_encoder.cpp) appends to
// BRIMVALE_TEST_LOG: one record per process, in the order they started.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct EncoderRecord {
  long long start = 0, end = -1;  // milliseconds since the epoch; end stays -1 for a process that never ended
  bool ended = false;
  std::vector<std::string> args;  // argv, the program's own name first
};

std::vector<EncoderRecord> ReadEncoderLog(const std::string& path);

}  // namespace testsupport
