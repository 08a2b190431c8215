/*
 * Shows progress on a window's taskbar button through one lazily created ITaskbarList3, unless a
 * sink is set, in which case every call goes to the sink instead. Both the sink and the taskbar
 * object are function-local statics, made at first use and kept for the process.
 */
#include "platform/win32/taskbar.h"

#include <shobjidl.h>

#include <utility>

namespace win32 {

namespace {

// The taskbar object, created once; nullptr when it could not be.
ITaskbarList3* Taskbar() {
  // The lambda runs only once, so a failed creation or HrInit leaves nullptr for good and later
  // calls never try again.
  static ITaskbarList3* list = [] {
    ITaskbarList3* l = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&l))) ||
        !l)
      return static_cast<ITaskbarList3*>(nullptr);
    if (FAILED(l->HrInit())) {
      l->Release();
      return static_cast<ITaskbarList3*>(nullptr);
    }
    return l;
  }();
  return list;
}

TaskbarProgressSink& Sink() {
  static TaskbarProgressSink sink;
  return sink;
}

}  // namespace

void SetTaskbarProgressSink(TaskbarProgressSink sink) { Sink() = std::move(sink); }

void ShowTaskbarProgress(HWND window, int position, int max) {
  if (Sink()) {
    Sink()(window, position, max);
    return;
  }
  // A null window returns before the COM object would be created.
  ITaskbarList3* list = window ? Taskbar() : nullptr;
  if (!list) return;
  // A negative position clears the progress; otherwise the state is set to normal before the
  // value, so 3 with max 10 shows 30%.
  if (position < 0) {
    list->SetProgressState(window, TBPF_NOPROGRESS);
    return;
  }
  list->SetProgressState(window, TBPF_NORMAL);
  list->SetProgressValue(window, static_cast<ULONGLONG>(position), static_cast<ULONGLONG>(max));
}

}  // namespace win32
