#include "platform/win32/instance_channel.h"

#include <sddl.h>

#include <vector>

#include "platform/win32/form.h"

namespace win32 {

namespace {

// How long one attempt waits for the running window to answer.
constexpr UINT kAnswerMs = 10000;

}  // namespace

std::string InstanceMutexName() {
  std::string user;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buf(size ? size : 1);
    char* sid = nullptr;
    if (size && GetTokenInformation(token, TokenUser, buf.data(), size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &sid)) {
      user = sid;
      LocalFree(sid);
    }
    CloseHandle(token);
  }
  if (user.empty()) {
    char name[257] = {};
    DWORD n = sizeof name;
    if (GetUserNameA(name, &n)) user = name;
  }
  // A backslash is the only character a kernel object's name cannot hold.
  for (char& c : user)
    if (c == '\\') c = '_';
  return "Local\\Brimvale-" + user;
}

Win32InstanceChannel::Win32InstanceChannel(std::string mutexName, std::string windowClass)
    : mutexName_(std::move(mutexName)), windowClass_(std::move(windowClass)) {}

Win32InstanceChannel::~Win32InstanceChannel() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

bool Win32InstanceChannel::Claim() {
  if (held_) return true;
  if (!mutex_) mutex_ = CreateMutexA(nullptr, FALSE, mutexName_.c_str());
  // Without the mutex every start is a first one, as before.
  if (!mutex_) return held_ = true;
  // Abandoned: the holder ended without releasing it, so the claim is free.
  const DWORD r = WaitForSingleObject(mutex_, 0);
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  return held_;
}

bool Win32InstanceChannel::Send(const std::string& message) {
  COPYDATASTRUCT data{};
  data.dwData = kNamesCopyData;
  data.cbData = static_cast<DWORD>(message.size());
  data.lpData = const_cast<char*>(message.data());
  // Every main window of the class is asked (another one may be a window
  // that is not the running instance's, or not ready yet): the first that
  // takes the names has them.
  for (HWND h = FindWindowExA(nullptr, nullptr, windowClass_.c_str(), nullptr); h;
       h = FindWindowExA(nullptr, h, windowClass_.c_str(), nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == GetCurrentProcessId()) continue;
    // The window may come to the front only if this start, which has the
    // user's attention, allows it.
    AllowSetForegroundWindow(pid);
    DWORD_PTR answer = FALSE;
    if (SendMessageTimeoutA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            kAnswerMs, &answer) &&
        answer == TRUE)
      return true;
  }
  return false;
}

void Win32InstanceChannel::Listen(port::InstanceReceiver& receiver, intptr_t window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  auto* form = dynamic_cast<Win32Form*>(reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
  if (!form) return;
  receiver_ = &receiver;
  // An elevated window would otherwise drop WM_COPYDATA from a start of
  // lower integrity (Windows 7 and later; loaded at run time).
  using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
    auto filter =
        reinterpret_cast<FilterFn>(reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    if (filter) filter(hwnd, WM_COPYDATA, 1 /* MSGFLT_ALLOW */, nullptr);
  }
  form->messageHook = [this](UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_COPYDATA) return false;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    result = FALSE;
    if (!data || data->dwData != kNamesCopyData || !receiver_->Accepting()) return true;
    const std::string message(static_cast<const char*>(data->lpData), data->cbData);
    // The sender is released before the names are taken in: taking them may
    // show a message box that waits for the user.
    ReplyMessage(TRUE);
    result = TRUE;
    receiver_->Receive(message);
    return true;
  };
}

}  // namespace win32
