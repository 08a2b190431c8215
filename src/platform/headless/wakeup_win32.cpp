#include <windows.h>

#include "platform/headless/wakeup.h"

namespace headless {

// A manual-reset event: set by posted input until the input is handled.
Wakeup::Wakeup() : handle_(reinterpret_cast<intptr_t>(CreateEventA(nullptr, TRUE, FALSE, nullptr))) {}

Wakeup::~Wakeup() {
  if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void Wakeup::Signal() { SetEvent(reinterpret_cast<HANDLE>(handle_)); }

void Wakeup::Clear() { ResetEvent(reinterpret_cast<HANDLE>(handle_)); }

void Wakeup::Wait(intptr_t processHandle, int ms) {
  HANDLE handles[2] = {reinterpret_cast<HANDLE>(handle_), reinterpret_cast<HANDLE>(processHandle)};
  WaitForMultipleObjects(processHandle != -1 ? 2 : 1, handles, FALSE, static_cast<DWORD>(ms));
}

}  // namespace headless
