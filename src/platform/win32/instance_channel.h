// The channel between starts on Windows: a mutex of the user's session marks
// the running instance; later starts find its main window and hand their
// names over with WM_COPYDATA.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/win32.h"
#include "port/instance_channel.h"

namespace win32 {

// WM_COPYDATA's dwData for a message of names: the sender's GetTickCount64()
// when it sent it (8 bytes, little-endian), then the bytes of the core's
// message, its names in UTF-8 (a window of a version that took them in the
// code page knows the kind by another number and refuses it, so the sender
// opens a window of its own rather than hand it names it would misread).
// wParam: the sender's window.
constexpr ULONG_PTR kNamesCopyData = 0x42564E33;  // "BVN3"
constexpr DWORD kStampBytes = 8;

// Whether the window belongs to another process that runs as this process's
// user (the user SID of its process token).
bool OtherProcessOfThisUser(HWND window);
// Whether this process runs elevated (as an administrator, with UAC).
bool RunsElevated();

class Win32InstanceChannel : public port::InstanceChannel {
 public:
  // mutexName: e.g. InstanceMutexName(); windowClass: the main window's class.
  Win32InstanceChannel(std::string mutexName, std::string windowClass);
  ~Win32InstanceChannel() override;
  Win32InstanceChannel(const Win32InstanceChannel&) = delete;
  Win32InstanceChannel& operator=(const Win32InstanceChannel&) = delete;

  port::ClaimResult Claim() override;
  port::SendResult Send(const std::string& message) override;
  void Listen(port::InstanceReceiver& receiver, intptr_t window) override;

  // Asked about the window a message names as its sender, and by a sender
  // about each window it finds: only another process of this user may take
  // part. Tests put a stand-in here.
  std::function<bool(HWND)> sameUser = OtherProcessOfThisUser;
  // How long a sender waits for the answer. The window refuses a message
  // sent longer ago, less a margin, since its sender no longer waits.
  DWORD answerMs = 10000;

 private:
  std::string mutexName_, windowClass_;
  HANDLE mutex_ = nullptr;
  bool held_ = false;
  port::InstanceReceiver* receiver_ = nullptr;
  HWND senderWindow_ = nullptr;  // named in wParam as the sender
};

// "Local\Brimvale-<the user's SID>" (the user name where the SID cannot be
// read): one instance per user and session.
std::string InstanceMutexName();

}  // namespace win32
