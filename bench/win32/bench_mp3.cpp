// The window during runs of one MP3 on the Windows front end under Wine, with
// the stand-in encoder (which ends at once without reading its input): the
// longest time the window does not answer input, as the largest gap between
// two handled events that another thread posts every 2 ms, while the
// Progress view is shown. Sources: an hour of MP3 (copies of ten seconds that
// Debian's lame makes, which Wine starts), one whose ID3v2 tag states 256 MiB
// (a sparse file), and for reference a WAV file, which no decoder opens;
// decoders: Media Foundation and ACM. Each pair runs three times; one line
// per pair: "mp3-gap <source> <decoder> <median gap ms> <largest gap ms>
// <median run ms>".
// The core's headers before <windows.h>, whose macros would clash with their names.
#include "platform/win32/app.h"
// clang-format off
#include "app/program.h"
#include "app/services.h"
#include "platform/win32/file_system.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/form.h"
#include "platform/win32/code_page.h"
#include "platform/win32/mp3_decoder.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/win32/settings_store.h"
#include "support/doubles.h"
// clang-format on

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void WriteAt(HANDLE file, int64_t at, const std::string& bytes) {
  LARGE_INTEGER where{};
  where.QuadPart = at;
  SetFilePointerEx(file, where, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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

void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Ten seconds of a stereo 44.1 kHz tone as a WAV file.
std::string TenSecondsOfWav() {
  const uint32_t frames = 441000;
  std::string w = "RIFF";
  Put(w, 36 + frames * 4, 4);
  w += "WAVEfmt ";
  Put(w, 16, 4);
  Put(w, 1, 2);
  Put(w, 2, 2);
  Put(w, 44100, 4);
  Put(w, 44100 * 4, 4);
  Put(w, 4, 2);
  Put(w, 16, 2);
  w += "data";
  Put(w, frames * 4, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = static_cast<uint32_t>(static_cast<int16_t>(8000 * ((i / 50) % 2 ? 1 : -1)));
    Put(w, v, 2);
    Put(w, v, 2);
  }
  return w;
}

// lame's MP3 of the WAV, without a tag; Wine starts the Unix program but cannot
// wait for it, so the result is renamed into place once whole.
std::string Lame(const std::string& unixDir) {
  const std::string base = unixDir + "/piece";
  if (FILE* f = std::fopen(("Z:" + base + ".wav").c_str(), "wb")) {
    const std::string wav = TenSecondsOfWav();
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
  }
  std::string cmd = "/bin/sh -c \"/usr/bin/lame --quiet -b 128 -t " + base + ".wav " + base + ".part && mv " + base +
                    ".part " + base + ".mp3\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  const std::string mp3 = "Z:" + base + ".mp3";
  for (int i = 0; i < 1200 && GetFileAttributesA(mp3.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  return ReadAll(mp3);
}

std::string Syncsafe(uint32_t v) {
  std::string s;
  for (int shift : {21, 14, 7, 0}) s += static_cast<char>((v >> shift) & 0x7F);
  return s;
}
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// An ID3v2.3 tag stating 256 MiB: a title, then a frame of junk (a hole)
// that fills it but for an album at its end; the audio after it.
void WriteHugeTag(const std::string& path, const std::string& audio) {
  const uint32_t body = (1u << 28) - 1;
  const std::string title = "TIT2" + Be32(6) + std::string(2, '\0') + std::string(1, '\0') + "Title";
  const std::string album = "TALB" + Be32(6) + std::string(2, '\0') + std::string(1, '\0') + "Album";
  const uint32_t junk = body - static_cast<uint32_t>(title.size() + 10 + album.size());
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  WriteAt(f, 0, std::string("ID3\3", 4) + std::string(2, '\0') + Syncsafe(body) + title);
  const int64_t junkAt = 10 + static_cast<int64_t>(title.size());
  WriteAt(f, junkAt, "PRIV" + Be32(junk) + std::string(2, '\0'));
  WriteAt(f, junkAt + 10 + junk, album);
  WriteAt(f, 10 + int64_t{body}, audio);
  CloseHandle(f);
}

// Posts an event every 2 ms and notes the largest gap between two that the
// window handled while its Progress view was shown and the window not
// minimised: the view is shown before the first entry is begun, and most of
// the Start handler's minimising and restoring of the window around the run
// (slow under Wine without a window manager) is left out; what remains of it
// shows in the WAV's figure. The events share the state, so those still queued when
// the ticker goes are harmless.
class Ticker {
 public:
  Ticker(ui::App& app, HWND window, HWND progressView) : app_(app), state_(std::make_shared<State>()) {
    thread_ = std::thread([this, window, progressView] {
      while (!stop_) {
        app_.Post([s = state_] { s->Handled(Clock::now()); });
        state_->Shown(IsWindowVisible(progressView) && !IsIconic(window), Clock::now());
        Sleep(2);
      }
    });
  }
  ~Ticker() {
    stop_ = true;
    thread_.join();
  }
  double LongestGapMs() {
    std::lock_guard<std::mutex> lock(state_->m);
    return Ms(state_->longest);
  }

 private:
  struct State {
    std::mutex m;
    Clock::time_point last, shown, hidden;  // hidden stays zero while the view is up
    Clock::duration longest{};
    void Shown(bool visible, Clock::time_point now) {
      std::lock_guard<std::mutex> lock(m);
      if (visible && shown == Clock::time_point{}) shown = last = now;
      if (!visible && shown != Clock::time_point{} && hidden == Clock::time_point{}) {
        hidden = now;
        longest = std::max(longest, hidden - last);
      }
    }
    void Handled(Clock::time_point now) {
      std::lock_guard<std::mutex> lock(m);
      if (shown == Clock::time_point{} || hidden != Clock::time_point{}) return;
      longest = std::max(longest, now - last);
      last = now;
    }
  };
  ui::App& app_;
  std::shared_ptr<State> state_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main() {
  // The window's thread in a single-threaded apartment, as WinMain puts it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string unixDir = "/tmp/brimvale-bench-mp3-" + std::to_string(GetCurrentProcessId());
  std::string dir = "Z:" + unixDir;
  std::replace(dir.begin(), dir.end(), '/', '\\');
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string piece = Lame(unixDir);
  if (piece.empty()) {
    std::fprintf(stderr, "lame made nothing\n");
    return 1;
  }
  const std::string hour = dir + "\\hour.mp3", hugeTag = dir + "\\huge-tag.mp3";
  if (FILE* f = std::fopen(hour.c_str(), "wb")) {
    for (int i = 0; i < 360; ++i) std::fwrite(piece.data(), 1, piece.size(), f);
    std::fclose(f);
  }
  WriteHugeTag(hugeTag, piece);
  // The reference: a WAV file, which the decoder never opens.
  const std::string wav = dir + "\\ten-seconds.wav";
  if (FILE* f = std::fopen(wav.c_str(), "wb")) {
    const std::string bytes = TenSecondsOfWav();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  win32::Win32App app(GetModuleHandleA(nullptr));
  app.SetTitle("Brimvale");
  win32::Win32Process process;
  win32::Win32FileSystem fs;
  win32::IniFileStore settings(dir + "\\brimvale.ini");
  win32::Win32FolderBrowser folders;
  testdoubles::Fakes fakes;  // the ports a benchmark has no real one for
  app::ServicePorts ports;
  ports.app = &app;
  ports.encoder = &process;
  ports.fs = &fs;
  ports.settings = &settings;
  ports.folders = &folders;
  fakes.FillIn(ports);
  app::Services services(ports, win32::WindowsTraits());
  services.newProcess = [] { return std::make_unique<win32::Win32Process>(); };
  services.newDecoder = win32::NewMp3Decoder;
  services.tagOptions.cp932 = win32::Cp932ToUtf8;
  app::Program program(services);
  app::TOggEncodeF& main = program.Main();
  const std::string exe = win32::ModulePath();
  main.form().Find("edtOggPath")->SetText(exe.substr(0, exe.rfind('\\')) + "\\test_encoder.exe");
  main.form().Find("edtOutputDir")->SetText(dir + "\\out");
  auto& form = static_cast<win32::Win32Form&>(main.form());
  form.Show();
  app.ProcessMessages();

  int rc = 0;
  const struct {
    const char* name;
    const std::string& path;
  } sources[] = {{"1-hour", hour}, {"256MiB-tag", hugeTag}, {"WAV", wav}};
  const struct {
    const char* name;
    win32::Mp3Backend backend;
  } decoders[] = {{"MediaFoundation", win32::Mp3Backend::MediaFoundation}, {"ACM", win32::Mp3Backend::Acm}};
  for (const auto& s : sources) {
    for (const auto& d : decoders) {
      win32::SetMp3Backend(d.backend);
      auto& list = main.form().Get<ui::ListBox>("lstSrcFile");
      std::vector<double> gaps, runs;
      for (int i = 0; i < kRuns; ++i) {
        list.Append(s.path);
        const Clock::time_point start = Clock::now();
        {
          Ticker ticker(app, form.hwnd(), form.ControlHwnd("pnlProgress"));
          main.btnStartEncodeClick();
          gaps.push_back(ticker.LongestGapMs());
        }
        runs.push_back(Ms(Clock::now() - start));
        if (list.Count() != 0) {
          std::fprintf(stderr, "%s through %s failed\n", s.name, d.name);
          list.Clear();
          rc = 1;
        }
      }
      std::sort(gaps.begin(), gaps.end());
      std::sort(runs.begin(), runs.end());
      std::printf("mp3-gap %s %s %.1f %.1f %.1f\n", s.name, d.name, gaps[kRuns / 2], gaps.back(), runs[kRuns / 2]);
      std::fflush(stdout);
    }
  }
  std::string clean = "/bin/sh -c \"rm -rf " + unixDir + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessA(nullptr, clean.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  return rc;
}
