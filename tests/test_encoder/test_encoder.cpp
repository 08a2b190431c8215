// A stand-in encoder for tests. It appends one record of its arguments to the
// file named by BRIMVALE_TEST_LOG, writes the file named by --output=, and
// takes its behaviour from the environment:
//   BRIMVALE_TEST_SLEEP_MS   run time in milliseconds (default 0)
//   BRIMVALE_TEST_SLEEP_IF   "<text>:<ms>": run ms milliseconds instead when an
//                            argument contains the text
//   BRIMVALE_TEST_EXIT       exit code (default 0)
//   BRIMVALE_TEST_FAIL_IF    exit with code 1 when an argument contains this text
//   BRIMVALE_TEST_CRASH      1: end by abort()
//   BRIMVALE_TEST_FLOOD_KB   write this many KiB to standard output first
//   BRIMVALE_TEST_NO_OUTPUT  1: write no output file
//   BRIMVALE_TEST_HOLD_OUTPUT 1: keep the output file open until the run time
//                            has passed, as an encoder does while it writes
//                            (on Windows shared for reading and writing only)
//   BRIMVALE_TEST_IGNORE_TERM 1: ignore SIGTERM from the start (before anything is written)
//   BRIMVALE_TEST_PID_FILE   append "<pid>\n" to this file before the record
//   BRIMVALE_TEST_STDIN      1: read a WAV stream from standard input to its end
//                            and add "stdin <frames in its header> <frames read>\n"
//   BRIMVALE_TEST_DIGEST     1: read the source whole (standard input for "-",
//                            else the file the argument before --output= names)
//                            and add "digest <bytes> <FNV-1a 64 in hex>\n" to the
//                            record and to the output after its usual text, so
//                            that a test can tell which bytes became which output
//   BRIMVALE_TEST_STDERR_FILE write this file's bytes to standard error, a line
//                            (ended by "\r" or "\n") at a time, spread over the run time
//   BRIMVALE_TEST_STDERR_KB  write this many KiB to standard error first
//   BRIMVALE_TEST_TIMES_DIR  write a file of its own into this folder, for runs
//                            of several at once: "start <ms>", "priority <p>"
//                            (the nice value on Linux, the priority class on
//                            Windows), "source <argument before --output=>",
//                            "output <path>", the "stdin" line of
//                            BRIMVALE_TEST_STDIN, and "end <ms>" once the run
//                            time has passed
// A record is "start <ms>\n", then "arg <length> <bytes>\n" per argument, then
// "end <ms>\n" once the run time has passed; times are wall-clock milliseconds.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
void BinaryStdin() { _setmode(_fileno(stdin), _O_BINARY); }
long Priority() { return static_cast<long>(GetPriorityClass(GetCurrentProcess())); }
#else
#include <sys/resource.h>
void BinaryStdin() {}
long Priority() { return getpriority(PRIO_PROCESS, 0); }
#endif

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

void AppendTo(const char* log, const std::string& text) {
  if (!log) return;
  if (FILE* f = std::fopen(log, "ab")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

void Append(const std::string& text) { AppendTo(Env("BRIMVALE_TEST_LOG"), text); }

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

std::string ReadAll(FILE* f) {
  std::string all;
  std::vector<char> buf(1 << 16);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) all.append(buf.data(), n);
  return all;
}

// "stdin <frames the header gives> <frames that followed it>\n" for a WAV
// stream read to its end.
std::string CountFrames(const std::string& all) {
  long long headerFrames = -1, readFrames = -1;
  // The chunks after "RIFF....WAVE": "fmt " gives the frame size, "data" the length.
  size_t at = 12, align = 0;
  while (all.size() >= 12 && at + 8 <= all.size()) {
    const std::string id = all.substr(at, 4);
    const uint32_t size = Le32(all, at + 4);
    if (id == "fmt " && at + 22 <= all.size()) align = static_cast<unsigned char>(all[at + 20]) | (all[at + 21] << 8);
    if (id == "data") {
      if (align) {
        headerFrames = size / align;
        readFrames = static_cast<long long>((all.size() - at - 8) / align);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return "stdin " + std::to_string(headerFrames) + " " + std::to_string(readFrames) + "\n";
}

// "digest <bytes> <FNV-1a 64 in hex>\n"
std::string Digest(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return "digest " + std::to_string(bytes.size()) + " " + hex + "\n";
}

// The file's lines (each with its "\r" or "\n") on standard error, spread over ms.
void Say(const std::string& path, long ms) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  if (start < text.size()) lines.push_back(text.substr(start));
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (ms > 0 && !lines.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(ms / long(lines.size())));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Set up first, so that whoever sees the pid or the record sees an encoder
  // that already ignores the signal.
  if (Env("BRIMVALE_TEST_IGNORE_TERM")) signal(SIGTERM, SIG_IGN);
  if (const char* pidFile = Env("BRIMVALE_TEST_PID_FILE")) {
    if (FILE* f = std::fopen(pidFile, "ab")) {
      std::fprintf(f, "%ld\n", static_cast<long>(getpid()));
      std::fclose(f);
    }
  }
  std::string record = "start " + std::to_string(NowMs()) + "\n";
  std::string output, source;
  bool fail = false;
  const char* failIf = Env("BRIMVALE_TEST_FAIL_IF");
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    record += "arg " + std::to_string(a.size()) + " " + a + "\n";
    if (i > 0 && a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
      source = argv[i - 1];
    }
    if (i > 0 && failIf && a.find(failIf) != std::string::npos) fail = true;
  }
  Append(record);
  std::string times;
  if (const char* dir = Env("BRIMVALE_TEST_TIMES_DIR")) {
    times =
        std::string(dir) + "/" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(NowMs()) + ".times";
    AppendTo(times.c_str(), "start " + std::to_string(NowMs()) + "\npriority " + std::to_string(Priority()) +
                                "\nsource " + source + "\noutput " + output + "\n");
  }

  std::string digest;
  const bool fromStdin = source == "-";
  if (Env("BRIMVALE_TEST_STDIN") || (Env("BRIMVALE_TEST_DIGEST") && fromStdin)) {
    BinaryStdin();
    const std::string input = ReadAll(stdin);
    if (Env("BRIMVALE_TEST_STDIN")) {
      const std::string frames = CountFrames(input);
      Append(frames);
      if (!times.empty()) AppendTo(times.c_str(), frames);
    }
    if (fromStdin && Env("BRIMVALE_TEST_DIGEST")) digest = Digest(input);
  }
  if (Env("BRIMVALE_TEST_DIGEST")) {
    if (!fromStdin) {
      std::string bytes;
      if (FILE* f = std::fopen(source.c_str(), "rb")) {
        bytes = ReadAll(f);
        std::fclose(f);
      }
      digest = Digest(bytes);
    }
    Append(digest);
  }
  if (const char* kb = Env("BRIMVALE_TEST_STDERR_KB")) {
    std::string block(1023, 'e');
    block += '\n';
    for (long n = std::atol(kb); n > 0; --n) std::fwrite(block.data(), 1, block.size(), stderr);
    std::fflush(stderr);
  }
  if (const char* kb = Env("BRIMVALE_TEST_FLOOD_KB")) {
    std::string block(1024, 'x');
    for (long n = std::atol(kb); n > 0; --n) std::fwrite(block.data(), 1, block.size(), stdout);
    std::fflush(stdout);
  }
  FILE* held = nullptr;
  if (!output.empty() && !Env("BRIMVALE_TEST_NO_OUTPUT")) {
    if (FILE* f = std::fopen(output.c_str(), "wb")) {
      std::fputs("OggS test output\n", f);
      if (!digest.empty()) std::fputs(digest.c_str(), f);
      std::fflush(f);
      if (Env("BRIMVALE_TEST_HOLD_OUTPUT"))
        held = f;
      else
        std::fclose(f);
    }
  }
  long sleepMs = 0;
  if (const char* ms = Env("BRIMVALE_TEST_SLEEP_MS")) sleepMs = std::atol(ms);
  if (const char* rule = Env("BRIMVALE_TEST_SLEEP_IF")) {
    const std::string r = rule;
    const size_t colon = r.rfind(':');
    if (colon != std::string::npos)
      for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).find(r.substr(0, colon)) != std::string::npos)
          sleepMs = std::atol(r.c_str() + colon + 1);
  }
  if (const char* say = Env("BRIMVALE_TEST_STDERR_FILE"))
    Say(say, sleepMs);
  else if (sleepMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
  if (Env("BRIMVALE_TEST_CRASH")) std::abort();
  if (held) std::fclose(held);
  Append("end " + std::to_string(NowMs()) + "\n");
  if (!times.empty()) AppendTo(times.c_str(), "end " + std::to_string(NowMs()) + "\n");
  if (fail) return 1;
  if (const char* code = Env("BRIMVALE_TEST_EXIT")) return std::atoi(code);
  return 0;
}
