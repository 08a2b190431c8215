// The program: its three windows, and start-up.
#pragma once

#include "app/about_form.h"
#include "app/instances.h"
#include "app/main_form.h"
#include "app/option_form.h"
#include "app/services.h"

namespace app {

// The three windows, created once in their start-up order (the main window,
// the about box, the options dialog) and living until the program ends.
class Program {
 public:
  explicit Program(Services& services);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  TOggEncodeF& Main() { return main_; }
  TAboutF& About() { return about_; }
  TEncodeOptionF& Options() { return options_; }

 private:
  TOggEncodeF main_;
  TAboutF about_;
  TEncodeOptionF options_;
};

// Sets the title, creates the windows and runs the message loop until the
// main window has closed; returns the exit code (always 0). With a channel,
// a start while another instance runs hands its arguments to that instance
// instead and ends without a window (and so without saving anything).
int RunApplication(Services& services, port::InstanceChannel* instances = nullptr, const HandOverTiming& timing = {});

}  // namespace app
