/*
 * Implements the wakeup with a Windows event object. Wait waits on it together with the process
 * handles and returns on whichever is signaled first, or on the timeout.
 */
#include <windows.h>

#include <vector>

#include "headless/wakeup.h"

namespace headless {

// A manual-reset event: set by posted input until the input is handled.
Wakeup::Wakeup() : handle_(reinterpret_cast<intptr_t>(CreateEventA(nullptr, TRUE, FALSE, nullptr))) {}

Wakeup::~Wakeup() {
  if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void Wakeup::Signal() { SetEvent(reinterpret_cast<HANDLE>(handle_)); }

void Wakeup::Clear() { ResetEvent(reinterpret_cast<HANDLE>(handle_)); }

void Wakeup::Wait(const std::vector<intptr_t>& processHandles, int ms) {
  std::vector<HANDLE> handles{reinterpret_cast<HANDLE>(handle_)};
  for (intptr_t h : processHandles)
    if (h != -1 && handles.size() < MAXIMUM_WAIT_OBJECTS) handles.push_back(reinterpret_cast<HANDLE>(h));
  WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, static_cast<DWORD>(ms));
}

}  // namespace headless
