// What a wait of the headless front end blocks on: posted input, or the end
// of the encoder. One implementation per platform.
#pragma once

#include <cstdint>

namespace headless {

class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  // Input was posted: a wait ends, now or when it begins.
  void Signal();
  // The posted input is being handled.
  void Clear();
  // Blocks until Signal, until the process behind the handle (a pidfd, a
  // process HANDLE; -1 for none) has ended, or for ms milliseconds.
  void Wait(intptr_t processHandle, int ms);

 private:
  intptr_t handle_;
};

}  // namespace headless
