// The source list of the Windows front end under Wine: deleting 10,000
// selected entries of 20,000 (every other one) through the Delete command,
// and clearing 20,000, each until the window has painted again. One line per
// case: "list <case> <median ms> <largest ms>" over three runs.
// The core's headers before <windows.h>, whose macros would clash with their names.
#include "platform/win32/app.h"
// clang-format off
#include "app/program.h"
#include "app/services.h"
#include "platform/win32/file_system.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/form.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/win32/settings_store.h"
// clang-format on

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr int kEntries = 20000;

class NoVerb : public port::ShellVerb {
 public:
  void Register() override {}
  void Unregister() override {}
};

void Fill(ui::ListBox& list, bool selectEveryOther) {
  list.Clear();
  for (int i = 0; i < kEntries; ++i)
    list.Append("C:\\music\\an album with a long name\\track " + std::to_string(i) + ".wav");
  if (selectEveryOther)
    for (int i = 0; i < kEntries; i += 2) list.SetSelected(i, true);
}

// The case's time in ms, from the command to the window painted again.
double Time(win32::Win32App& app, HWND window, const std::function<void()>& command) {
  const Clock::time_point start = Clock::now();
  command();
  app.ProcessMessages();
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + "brimvale-bench-list-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  win32::Win32App app(GetModuleHandleA(nullptr));
  app.SetTitle("Brimvale");
  win32::Win32Process process;
  win32::Win32FileSystem fs;
  win32::IniFileStore settings(dir + "\\brimvale.ini");
  NoVerb verb;
  win32::Win32FolderBrowser folders;
  app::Services services{app, process, fs, settings, verb, folders, win32::WindowsTraits(), {}};
  services.newProcess = [] { return std::make_unique<win32::Win32Process>(); };
  app::Program program(services);
  app::TOggEncodeF& main = program.Main();
  auto& form = static_cast<win32::Win32Form&>(main.form());
  form.Show();
  app.ProcessMessages();
  auto& list = main.form().Get<ui::ListBox>("lstSrcFile");

  int rc = 0;
  const struct {
    const char* name;
    bool select;
    std::function<void()> command;
    int remaining;
  } cases[] = {
      {"delete-10000-of-20000", true, [&] { main.btnDelListClick(); }, kEntries / 2},
      {"clear-20000", false, [&] { main.btnClearListClick(); }, 0},
  };
  for (const auto& c : cases) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
      Fill(list, c.select);
      app.ProcessMessages();
      times.push_back(Time(app, form.hwnd(), c.command));
      if (list.Count() != c.remaining) {
        std::fprintf(stderr, "%s left %d entries\n", c.name, list.Count());
        rc = 1;
      }
    }
    std::sort(times.begin(), times.end());
    std::printf("list %s %.1f %.1f\n", c.name, times[kRuns / 2], times.back());
    std::fflush(stdout);
  }
  DeleteFileA(settings.Path().c_str());
  RemoveDirectoryA(dir.c_str());
  return rc;
}
