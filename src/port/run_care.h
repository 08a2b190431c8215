// What a long run asks of the desktop: that the system stays awake while it
// goes on, and that the user learns of its end while the window is in the
// background.
#pragma once

#include <string>

namespace port {

class RunCare {
 public:
  virtual ~RunCare() = default;
  // While on, the system does not fall asleep for idleness; off lets it again.
  // A desktop without such a service is no error.
  virtual void KeepAwake(bool on) = 0;
  // A run has ended. When the window is not the active one its taskbar button
  // asks for attention and, where the desktop shows notifications, one says
  // summary.
  virtual void RunEnded(const std::string& summary) = 0;
};

}  // namespace port
