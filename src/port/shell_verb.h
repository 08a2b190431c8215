// Port: the file-manager verb that sends .wav and .mp3 files to the program.
#pragma once

namespace port {

class ShellVerb {
 public:
  virtual ~ShellVerb() = default;
  virtual void Register() = 0;    // may throw base::Error
  virtual void Unregister() = 0;  // may throw base::Error
};

}  // namespace port
