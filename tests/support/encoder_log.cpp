#include "support/encoder_log.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>

#include "app/temp_outputs.h"
#include "support/files.h"

namespace testsupport {

// "start <ms>", then "arg <length> <bytes>" per argument (the bytes may hold
// blanks and line breaks, so the length decides), the "stdin" line when the
// encoder read its input, the "digest" line of what it read, then "end <ms>"
// unless the process was ended first.
std::vector<EncoderRecord> ReadEncoderLog(const std::string& path) {
  std::vector<EncoderRecord> out;
  std::istringstream in(ReadFile(path));
  std::string word;
  // Words before the first "start", and words it does not know, are skipped, so every field lands
  // on the record last started.
  while (in >> word) {
    if (word == "start") {
      out.emplace_back();
      in >> out.back().start;
    } else if (word == "end" && !out.empty()) {
      in >> out.back().end;
      out.back().ended = true;
    } else if (word == "stdin" && !out.empty()) {
      std::string header, read;
      in >> header >> read;
      out.back().stdinFrames = header + " " + read;
    } else if (word == "digest" && !out.empty()) {
      std::string bytes, hash;
      in >> bytes >> hash;
      out.back().digest = bytes + " " + hash;
    } else if (word == "arg" && !out.empty()) {
      size_t n;
      in >> n;
      // Skips the one blank after the length, so bytes that begin with blanks are kept whole.
      in.get();
      std::string a(n, '\0');
      in.read(&a[0], static_cast<std::streamsize>(n));
      out.back().args.push_back(a);
    }
  }
  return out;
}

std::string Digest(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  // Each byte is xored in, then the hash is multiplied, the FNV-1a order the header names.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::to_string(bytes.size()) + " " + hex;
}

bool IsTempBeside(const std::string& path, const std::string& output) {
  // Folders keep their trailing slash, so "/o/.x" beside "/o/out.ogg" compares "/o/" with "/o/"; a
  // name with no slash has the folder "".
  const size_t a = path.find_last_of('/'), b = output.find_last_of('/');
  const std::string folder = a == std::string::npos ? "" : path.substr(0, a + 1);
  const std::string name = a == std::string::npos ? path : path.substr(a + 1);
  return folder == (b == std::string::npos ? "" : output.substr(0, b + 1)) && app::TempOutputOwner(name).has_value();
}

std::vector<std::string> AsFinalOutput(std::vector<std::string> args, const std::string& output) {
  for (std::string& a : args)
    if (a.rfind("--output=", 0) == 0 && IsTempBeside(a.substr(9), output)) a = "--output=" + output;
  return args;
}

std::string OutputArg(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a.rfind("--output=", 0) == 0) return a.substr(9);
  return {};
}

std::vector<std::string> TempOutputsIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& name : FolderNames(folder))
    if (app::TempOutputOwner(name)) out.push_back(name);
  return out;
}

std::vector<EncoderTimes> ReadEncoderTimes(const std::string& dir) {
  std::vector<EncoderTimes> out;
  for (const std::string& name : FolderNames(dir)) {
    // The ifs are not chained, and each word read is tested against every keyword.
    std::istringstream in(ReadFile(dir + "/" + name));
    EncoderTimes t;
    std::string word;
    while (in >> word) {
      if (word == "start") in >> t.start;
      if (word == "end") in >> t.end;
      if (word == "priority") in >> t.priority;
      if (word == "stdin") {
        std::string header, read;
        in >> header >> read;
        t.stdinFrames = header + " " + read;
      }
      if (word == "source") {
        // The rest of the line after one blank is the path, so paths holding blanks survive.
        in.get();
        std::getline(in, t.source);
      }
      if (word == "output") {
        in.get();
        std::getline(in, t.output);
      }
    }
    out.push_back(t);
  }
  // Sorting by start lets FewerThanMs take the first and last start from the ends.
  std::sort(out.begin(), out.end(), [](const EncoderTimes& a, const EncoderTimes& b) { return a.start < b.start; });
  return out;
}

namespace {

// Starts (+1) and ends (-1) in time order, ends first within a millisecond;
// an encoder that never ended counts as running to the end.
std::vector<std::pair<long long, int>> Steps(const std::vector<EncoderTimes>& times) {
  std::vector<std::pair<long long, int>> steps;
  for (const EncoderTimes& t : times) {
    steps.push_back({t.start, 1});
    if (t.end >= 0) steps.push_back({t.end, -1});
  }
  // Pairs sort by time and then by step, so -1 comes before +1 at the same millisecond.
  std::sort(steps.begin(), steps.end());
  return steps;
}

}  // namespace

int MostAtOnce(const std::vector<EncoderTimes>& times) {
  int running = 0, most = 0;
  // Example: 0 to 10 and 10 to 20 give (0,+1),(10,-1),(10,+1),(20,-1), so the most is 1.
  for (const auto& s : Steps(times)) most = std::max(most, running += s.second);
  return most;
}

long long FewerThanMs(const std::vector<EncoderTimes>& times, int n) {
  if (times.empty()) return 0;
  const long long last = times.back().start;
  int running = 0;
  long long since = times.front().start, fewer = 0;
  for (const auto& s : Steps(times)) {
    // Steps after the last start are not counted. Example with starts 0, 10, 20, ends 30, 40, 50
    // and n=2: 0 to 10 has one running and counts 10; from 20 on three run; the result is 10.
    if (s.first > last) break;
    // The gap since the previous step is counted by how many ran during it, before this step
    // changes the count.
    if (running < n) fewer += s.first - since;
    since = s.first;
    running += s.second;
  }
  return fewer;
}

}  // namespace testsupport
