// The log the stand-in encoder (tests/test_encoder/test_encoder.cpp) appends to
// BRIMVALE_TEST_LOG: one record per process, in the order they started.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct EncoderRecord {
  long long start = 0, end = -1;  // milliseconds since the epoch; end stays -1 for a process that never ended
  bool ended = false;
  std::vector<std::string> args;  // argv, the program's own name first
  std::string stdinFrames;        // with BRIMVALE_TEST_STDIN: "<frames in the header> <frames read>"
  std::string digest;             // with BRIMVALE_TEST_DIGEST: "<bytes> <FNV-1a 64 in hex>" of what it read
};

// "<bytes> <FNV-1a 64 in hex>" of the bytes, as the stand-in encoder gives a digest.
std::string Digest(const std::string& bytes);

std::vector<EncoderRecord> ReadEncoderLog(const std::string& path);

// Whether the path is a temporary output the run made beside the output: in
// its folder, named as the run names them.
bool IsTempBeside(const std::string& path, const std::string& output);
// The argv with its "--output=" naming the output in place of the temporary
// file beside it that the encoder writes (and the run renames); an argv whose
// "--output=" names anything else is given back as it is.
std::vector<std::string> AsFinalOutput(std::vector<std::string> args, const std::string& output);
// The path after "--output=" in the argv; empty without one.
std::string OutputArg(const std::vector<std::string>& args);
// The names of the run's temporary outputs in the folder.
std::vector<std::string> TempOutputsIn(const std::string& folder);

// The files the stand-in encoder writes into BRIMVALE_TEST_TIMES_DIR, one per
// process, so that several running at once do not mix their records.
struct EncoderTimes {
  long long start = 0, end = -1;  // milliseconds since the epoch; end stays -1 for a process that never ended
  long priority = 0;              // its nice value (Linux) or priority class (Windows)
  std::string source;             // the argument before --output= ("-" for standard input)
  std::string output;             // the path after --output= (the run's temporary file)
  std::string stdinFrames;        // with BRIMVALE_TEST_STDIN: "<frames in the header> <frames read>"
};
// In the order they started.
std::vector<EncoderTimes> ReadEncoderTimes(const std::string& dir);
// The most encoders running at one moment; an end and a start in the same
// millisecond do not overlap.
int MostAtOnce(const std::vector<EncoderTimes>& times);
// Milliseconds from the first start to the last in which fewer than n ran.
long long FewerThanMs(const std::vector<EncoderTimes>& times, int n);

}  // namespace testsupport
