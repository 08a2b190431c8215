// What a wait of the headless front end blocks on: posted input, or the end
// of the encoder. One implementation per platform.
#pragma once

#include <cstdint>
#include <vector>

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
  // Blocks until Signal, until a process behind one of the handles (pidfds,
  // process HANDLEs; -1 for none) has ended, or for ms milliseconds.
  void Wait(const std::vector<intptr_t>& processHandles, int ms);

 private:
  intptr_t handle_;
};

}  // namespace headless
