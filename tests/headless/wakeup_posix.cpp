/*
 * Implements the wakeup with an eventfd: Signal adds one to its counter, Clear reads the counter
 * and so resets it, and Wait polls it together with the process descriptors until one is readable
 * or the time runs out.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "headless/wakeup.h"

namespace headless {

// Non-blocking, so Clear on a zero counter returns at once instead of blocking.
Wakeup::Wakeup() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void Wakeup::Signal() {
  const uint64_t one = 1;
  (void)!write(static_cast<int>(handle_), &one, sizeof one);
}

void Wakeup::Clear() {
  uint64_t v;
  (void)!read(static_cast<int>(handle_), &v, sizeof v);
}

void Wakeup::Wait(const std::vector<intptr_t>& processHandles, int ms) {
  std::vector<pollfd> fds{{static_cast<int>(handle_), POLLIN, 0}};
  for (intptr_t h : processHandles)
    if (h >= 0) fds.push_back({static_cast<int>(h), POLLIN, 0});
  poll(fds.data(), fds.size(), ms);
}

}  // namespace headless
