#include "app/program.h"

namespace app {

// The main window is handed its dialogs before they are built: it only keeps
// the references until it is shown, and it must be the first window created,
// since the first window owns the others.
Program::Program(Services& services)
    : main_(services, about_, options_), about_(services.app), options_(services.app) {}

int RunApplication(Services& s) {
  try {
    s.app.SetTitle("Brimvale");
    Program program(s);
    s.app.Run(program.Main().form());
  } catch (const base::Error& e) {
    s.app.ShowError(e.what());
  }
  return 0;
}

}  // namespace app
