// The Windows program's entry point: the Win32 services around the core.
#include "platform/win32/app.h"

#include <objbase.h>

#include <memory>

#include "app/program.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/instance_channel.h"
#include "platform/win32/mp3_decoder.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "platform/win32/run_care.h"
#include "platform/win32/settings_store.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The folder browser needs COM on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int rc = 0;
  {
    win32::Win32App app(instance);
    win32::Win32Process encoder;
    win32::Win32FileSystem fs;
    // Beside the program, or in %APPDATA% where a standard user cannot write there.
    win32::IniFileStore settings(win32::ChooseSettingsPath(win32::ModulePath(), win32::AppDataFolder(), fs));
    // The Explorer verb under HKEY_CLASSES_ROOT, with this program's own path.
    settings::RegistryShellVerb verb = win32::ShellVerb(win32::ModulePath());
    win32::Win32FolderBrowser browser;
    app::ServicePorts ports;
    ports.app = &app;
    ports.encoder = &encoder;
    ports.fs = &fs;
    ports.settings = &settings;
    ports.verb = &verb;
    ports.folders = &browser;
    // The text rules follow the system's code page, not only code page 932.
    app::Services services(ports, win32::WindowsTraits());
    services.args = win32::CommandLineArguments();
    // MP3 sources are decoded here and their tags carried over.
    services.newDecoder = win32::NewMp3Decoder;
    services.tagOptions.cp932 = win32::Cp932ToUtf8;
    // Runs with several encoders at once give each further encoder a record of its own.
    services.newProcess = [] { return std::make_unique<win32::Win32Process>(); };
    // The system stays awake during a run, and its end is shown in the background.
    win32::Win32RunCare care;
    services.care = &care;
    // A start while the user's window is open hands its files to that window.
    win32::Win32InstanceChannel instances(win32::InstanceMutexName(), ui::MainFormDesc().className);
    rc = app::RunApplication(services, &instances);
  }
  CoUninitialize();
  return rc;
}
