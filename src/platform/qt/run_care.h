// A long run on the Linux desktop: logind's "sleep:idle" inhibitor while it
// goes on, and at its end, with the window in the background, the taskbar's
// attention and a desktop notification. Each over D-Bus where the service
// answers; without one nothing is asked and nothing is said.
#pragma once

#include <QDBusUnixFileDescriptor>

#include "port/run_care.h"

namespace qtui {

class QtRunCare : public port::RunCare {
 public:
  void KeepAwake(bool on) override;
  void RunEnded(const std::string& summary) override;
  // Whether an inhibitor is held now.
  bool Inhibiting() const { return inhibitor_.isValid(); }

 private:
  // logind's lock: the system may sleep again once it is closed.
  QDBusUnixFileDescriptor inhibitor_;
};

}  // namespace qtui
