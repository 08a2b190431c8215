#include "platform/win32/instance_channel.h"

#include <sddl.h>

#include <vector>

#include "platform/win32/form.h"

namespace win32 {

namespace {

// A message answered after this much less than the sender's wait could reach
// a sender that has stopped waiting: it is refused instead.
constexpr ULONGLONG kStampMarginMs = 1000;

// The TOKEN_USER of a process's token; empty when it cannot be read.
std::vector<BYTE> TokenUserOf(HANDLE process) {
  std::vector<BYTE> buf;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return buf;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buf.resize(size);
  if (!size || !GetTokenInformation(token, TokenUser, buf.data(), size, &size)) buf.clear();
  CloseHandle(token);
  return buf;
}

PSID SidOf(std::vector<BYTE>& tokenUser) { return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid; }

}  // namespace

bool OtherProcessOfThisUser(HWND window) {
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid) || !pid || pid == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  std::vector<BYTE> theirs = TokenUserOf(process);
  CloseHandle(process);
  std::vector<BYTE> mine = TokenUserOf(GetCurrentProcess());
  return !theirs.empty() && !mine.empty() && EqualSid(SidOf(theirs), SidOf(mine));
}

bool RunsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

std::string InstanceMutexName() {
  std::string user;
  std::vector<BYTE> tokenUser = TokenUserOf(GetCurrentProcess());
  char* sid = nullptr;
  if (!tokenUser.empty() && ConvertSidToStringSidA(SidOf(tokenUser), &sid)) {
    user = sid;
    LocalFree(sid);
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
  if (senderWindow_) DestroyWindow(senderWindow_);
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

port::ClaimResult Win32InstanceChannel::Claim() {
  if (held_) return port::ClaimResult::Held;
  if (!mutex_) mutex_ = CreateMutexA(nullptr, FALSE, mutexName_.c_str());
  // Without the mutex every start is a first one, as before.
  if (!mutex_) {
    held_ = true;
    return port::ClaimResult::Held;
  }
  // Abandoned: the holder ended without releasing it, so the claim is free.
  const DWORD r = WaitForSingleObject(mutex_, 0);
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  return held_ ? port::ClaimResult::Held : port::ClaimResult::HeldElsewhere;
}

port::SendResult Win32InstanceChannel::Send(const std::string& message) {
  if (message.size() > port::kLongestInstanceMessage) return port::SendResult::NotDelivered;
  // The window that the message names as its sender, so that the running
  // window can see which user sends it.
  if (!senderWindow_)
    senderWindow_ =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
  std::string payload(kStampBytes, '\0');
  payload += message;
  COPYDATASTRUCT data{};
  data.dwData = kNamesCopyData;
  data.cbData = static_cast<DWORD>(payload.size());
  data.lpData = payload.data();
  // Every main window of the class is asked (another one may be a window
  // that is not the running instance's, or not ready yet): the first that
  // takes the names has them. Another user's window is never handed any.
  for (HWND h = FindWindowExA(nullptr, nullptr, windowClass_.c_str(), nullptr); h;
       h = FindWindowExA(nullptr, h, windowClass_.c_str(), nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == GetCurrentProcessId() || !sameUser(h)) continue;
    // The window may come to the front only if this start, which has the
    // user's attention, allows it.
    AllowSetForegroundWindow(pid);
    // Stamped just before the wait begins: the window refuses it once this
    // wait could be over. No SMTO_ABORTIFHUNG: a failure must mean that the
    // whole wait has passed, so that a message still queued is refused.
    const ULONGLONG stamp = GetTickCount64();
    for (DWORD i = 0; i < kStampBytes; ++i) payload[i] = static_cast<char>((stamp >> (8 * i)) & 0xFF);
    DWORD_PTR answer = FALSE;
    if (SendMessageTimeoutA(h, WM_COPYDATA, reinterpret_cast<WPARAM>(senderWindow_), reinterpret_cast<LPARAM>(&data),
                            SMTO_BLOCK, answerMs, &answer) &&
        answer == TRUE)
      return port::SendResult::Delivered;
  }
  return port::SendResult::NotDelivered;
}

void Win32InstanceChannel::Listen(port::InstanceReceiver& receiver, intptr_t window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  auto* form = dynamic_cast<Win32Form*>(reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
  if (!form) return;
  receiver_ = &receiver;
  // An elevated window would otherwise drop WM_COPYDATA from a start of
  // lower integrity (Windows 7 and later; loaded at run time). A window that
  // is not elevated keeps the system's filter: nothing of lower integrity
  // than itself reaches it.
  using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (user32 && RunsElevated()) {
    auto filter =
        reinterpret_cast<FilterFn>(reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    if (filter) filter(hwnd, WM_COPYDATA, 1 /* MSGFLT_ALLOW */, nullptr);
  }
  form->messageHook = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_COPYDATA) return false;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    result = FALSE;
    if (!data || data->dwData != kNamesCopyData || !data->lpData || data->cbData < kStampBytes ||
        data->cbData - kStampBytes > port::kLongestInstanceMessage)
      return true;
    // Only from another process of this user, by the token of the process
    // whose window the sender names.
    if (!sameUser(reinterpret_cast<HWND>(wp))) return true;
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    ULONGLONG stamp = 0;
    for (DWORD i = 0; i < kStampBytes; ++i) stamp |= static_cast<ULONGLONG>(bytes[i]) << (8 * i);
    // A message that waited in the queue until its sender gave up: the
    // sender has said that it handed nothing over.
    const ULONGLONG now = GetTickCount64();
    if (now < stamp || now - stamp + kStampMarginMs >= answerMs) return true;
    if (!receiver_->Accepting()) return true;
    const std::string message(reinterpret_cast<const char*>(bytes) + kStampBytes, data->cbData - kStampBytes);
    ReplyMessage(TRUE);
    result = TRUE;
    receiver_->Receive(message);
    return true;
  };
}

}  // namespace win32
