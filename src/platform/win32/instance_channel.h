// The channel between starts on Windows: a mutex of the user's session marks
// the running instance; later starts find its main window and hand their
// names over with WM_COPYDATA.
#pragma once

#include <string>

#include "platform/win32/win32.h"
#include "port/instance_channel.h"

namespace win32 {

// WM_COPYDATA's dwData for a message of names (the bytes of the core's
// message, in the ANSI code page as the program holds its names).
constexpr ULONG_PTR kNamesCopyData = 0x42564E31;  // "BVN1"

class Win32InstanceChannel : public port::InstanceChannel {
 public:
  // mutexName: e.g. InstanceMutexName(); windowClass: the main window's class.
  Win32InstanceChannel(std::string mutexName, std::string windowClass);
  ~Win32InstanceChannel() override;
  Win32InstanceChannel(const Win32InstanceChannel&) = delete;
  Win32InstanceChannel& operator=(const Win32InstanceChannel&) = delete;

  bool Claim() override;
  bool Send(const std::string& message) override;
  void Listen(port::InstanceReceiver& receiver, intptr_t window) override;

 private:
  std::string mutexName_, windowClass_;
  HANDLE mutex_ = nullptr;
  bool held_ = false;
  port::InstanceReceiver* receiver_ = nullptr;
};

// "Local\Brimvale-<the user's SID>" (the user name where the SID cannot be
// read): one instance per user and session.
std::string InstanceMutexName();

}  // namespace win32
