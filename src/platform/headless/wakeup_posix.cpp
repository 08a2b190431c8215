/*
 * An eventfd counter that Signal raises and Clear reads back to zero; Wait polls it beside an
 * optional pidfd and returns at once until Clear runs.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/headless/wakeup.h"

namespace headless {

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

void Wakeup::Wait(intptr_t processHandle, int ms) {
  pollfd fds[2] = {{static_cast<int>(handle_), POLLIN, 0}, {static_cast<int>(processHandle), POLLIN, 0}};
  // With no pidfd, only the first entry is polled.
  poll(fds, processHandle >= 0 ? 2 : 1, ms);
}

}  // namespace headless
