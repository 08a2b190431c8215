/*
 * Runs the form layer on Win32. It registers window classes and creates forms: the first form
 * becomes the main window and owner of the later ones. It runs the message loop and the
 * non-blocking pumps, and carries actions posted from any thread to the UI thread. Post queues an
 * action under a mutex and posts a private message to a message-only window; PostProc finds the
 * app through that window's user data, and RunPosted drains the queue. Fonts and class names are
 * cached in maps for the app's life. DispatchOne is the step shared by Run and ProcessMessages.
 */
#include "platform/win32/app.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/details_dialog.h"
#include "platform/win32/links.h"
#include "platform/win32/text.h"

namespace win32 {

namespace {

const wchar_t* const kPostClass = L"BrimvalePost";
// A message in the WM_APP range, seen only by the post window, so it cannot clash with system or
// control messages.
constexpr UINT kRunPostedMessage = WM_APP + 0x50;

}  // namespace

Win32App::Win32App(HINSTANCE instance) : instance_(instance) {
  // Common controls are initialised before any class is registered or control created;
  // ICC_WIN95_CLASSES brings in the progress bar among others.
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);
  WindowClass(kPanelClass);
  // The links show the hand pointer.
  WindowClass(kUrlLabelClass, IDC_HAND);
  WindowClass(kUrlImageClass, IDC_HAND);
  WNDCLASSEXW post{};
  post.cbSize = sizeof post;
  post.lpfnWndProc = &Win32App::PostProc;
  post.hInstance = instance_;
  post.lpszClassName = kPostClass;
  // A class already registered in this process still yields a post window; any other failure
  // leaves postWindow_ null, and Post then only queues.
  if (RegisterClassExW(&post) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
    postWindow_ = CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr);
  // The app pointer in the user data is how the static PostProc reaches this object; a message
  // arriving before it is set finds null and runs nothing.
  if (postWindow_) SetWindowLongPtrW(postWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32App::~Win32App() {
  if (postWindow_) DestroyWindow(postWindow_);
  // Every font Font made is owned by the cache and lives as long as the app.
  for (auto& f : fonts_) DeleteObject(f.second);
}

void Win32App::Post(std::function<void()> action) {
  {
    // Post may be called from any thread; the message is posted after the lock is released.
    // Several posts can lead to one drain, since RunPosted empties the whole queue.
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.push_back(std::move(action));
  }
  if (postWindow_) PostMessageW(postWindow_, kRunPostedMessage, 0, 0);
}

LRESULT CALLBACK Win32App::PostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRunPostedMessage) {
    if (auto* app = reinterpret_cast<Win32App*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) app->RunPosted();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Takes one action at a time under the lock and runs it outside it, so an action may Post again
// without deadlock; actions queued during the drain run in the same pass.
void Win32App::RunPosted() {
  while (true) {
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(postedLock_);
      if (posted_.empty()) return;
      action = std::move(posted_.front());
      posted_.pop_front();
    }
    ui::Dispatch(*this, action);
  }
}

// Registers each class name once per app; later calls return the cached name. The returned
// reference points into classes_, whose nodes do not move, so it stays valid while the app lives.
const std::string& Win32App::WindowClass(const std::string& name, LPCSTR cursor) {
  auto it = classes_.find(name);
  if (it != classes_.end()) return it->second;
  // Wide windows: their texts hold every character whole.
  const std::wstring className = Wide(name);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Window::StaticProc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorA(nullptr, cursor);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className.c_str();
  // Only form classes carry the program icon; the panel and the two link classes get none.
  if (name != kPanelClass && name != kUrlLabelClass && name != kUrlImageClass) {
    wc.hIcon = LoadIconA(instance_, "MAINICON");
    wc.hIconSm = static_cast<HICON>(
        LoadImageA(instance_, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  }
  // A class left registered by an earlier instance in this process is reused.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw base::Error("ウィンドウクラスを登録できません");
  return classes_.emplace(name, name).first->second;
}

HFONT Win32App::Font(const std::string& face, int height, const ui::FormDesc* form, int dpi) {
  // The designed face is the same for every form; a fallback is fitted per form.
  const bool fitted = form && IsFallbackFace(face);
  // The designed face is keyed with an empty form name and shared; a fallback face gets one entry
  // per form, so two forms using it make two fonts.
  auto key = std::make_tuple(face, height, fitted ? form->name : std::string());
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  HFONT font = CreateFormFont(face, height);
  if (fitted) {
    // FittingWidth returning 0 keeps the first font; a nonzero width replaces it with a narrowed
    // one, and the wide one is deleted.
    if (const int width = FittingWidth(font, *form, dpi)) {
      DeleteObject(font);
      font = CreateFormFont(face, height, width);
    }
  }
  fonts_[key] = font;
  return font;
}

int Win32App::DpiAt(POINT where) const {
  // GetDpiForMonitor (Windows 8.1) is looked up at run time; older systems have one DPI.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // The lookup runs once, as a function-local static, and shcore.dll stays loaded. The second
  // argument 0 is the effective DPI.
  static const auto getDpiForMonitor = [] {
    HMODULE shcore = LoadLibraryA("shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0, y = 0;
  // Only the vertical DPI is used, and a zero answer falls through to the screen's LOGPIXELSY; 96
  // is the last resort.
  if (getDpiForMonitor && getDpiForMonitor(MonitorFromPoint(where, MONITOR_DEFAULTTONEAREST), 0, &x, &y) == S_OK &&
      y > 0)
    return static_cast<int>(y);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

std::unique_ptr<ui::Form> Win32App::CreateForm(const ui::FormDesc& desc, ui::FormEvents& sink) {
  // Later forms are owned by the main window. The caller owns the form through the unique_ptr,
  // while forms_ keeps only raw pointers for FormOf.
  auto form = std::make_unique<Win32Form>(*this, desc, sink, main_ ? main_->hwnd() : nullptr);
  if (!main_) main_ = form.get();
  forms_.push_back(form.get());
  return form;
}

HWND Win32App::MainHwnd() const { return main_ ? main_->hwnd() : nullptr; }

HWND Win32App::OwnerWindow() const {
  HWND active = GetActiveWindow();
  // The active window counts only when it is one of our forms. Otherwise the main window is used
  // if it is visible; with neither, the box has no owner.
  if (active && FormOf(active)) return active;
  HWND main = MainHwnd();
  return main && IsWindowVisible(main) ? main : nullptr;
}

Win32Form* Win32App::FormOf(HWND hwnd) const {
  if (!hwnd) return nullptr;
  // GA_ROOT maps a control to its top-level window, which is matched against the forms by a linear
  // search.
  HWND root = GetAncestor(hwnd, GA_ROOT);
  for (Win32Form* f : forms_)
    if (f->hwnd() == root) return f;
  return nullptr;
}

void Win32App::DispatchOne(MSG& msg) {
  Win32Form* form = FormOf(msg.hwnd);
  // PreTranslate returning true consumes the message, and it is neither translated nor dispatched.
  if (form && form->PreTranslate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  // hwnd() is checked again because the dispatch may have destroyed the form's window.
  if (form && form->hwnd() && (msg.message == WM_LBUTTONDOWN || msg.message == WM_KEYUP || msg.message == WM_KEYDOWN))
    form->UpdateDefaultButton();
}

void Win32App::Run(ui::Form& mainForm) {
  auto& form = static_cast<Win32Form&>(mainForm);
  form.Show();
  MSG msg;
  while (!form.Closed()) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop, as does the main form
    // closing.
    if (r <= 0) break;
    DispatchOne(msg);
  }
}

void Win32App::ProcessMessages() {
  MSG msg;
  // Pumps only what is already queued and returns without waiting.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit for the message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchOne(msg);
  }
}

void Win32App::WaitForProcessesOrInput(const std::vector<port::Process*>& processes, int ms) {
  std::vector<HANDLE> handles;
  for (port::Process* p : processes) {
    // -1 marks a process with no handle to wait on; it is skipped.
    const intptr_t h = p->WaitHandle();
    // The wait takes up to 63 handles beside the message queue; a run has at most 16.
    if (h != -1 && handles.size() < MAXIMUM_WAIT_OBJECTS - 1) handles.push_back(reinterpret_cast<HANDLE>(h));
  }
  // Any input ends the wait, so Stop or a close request takes effect at once.
  MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.empty() ? nullptr : handles.data(),
                              static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

int Win32App::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  // Returns MessageBoxW's answer (the button pressed), or 0 when the box could not be shown.
  return MessageBoxW(OwnerWindow(), Wide(text).c_str(), Wide(caption).c_str(), flags);
}

void Win32App::ShowMessage(const std::string& text, const std::string& details) {
  // Without details the plain message box; with them a message whose details open below it.
  if (details.empty())
    ShowMessage(text);
  else
    ShowMessageWithDetails(instance_, OwnerWindow(), title_, text, details);
}

void Win32App::ShowMessage(const std::string& text) {
  MessageBoxW(OwnerWindow(), Wide(text).c_str(), Wide(title_).c_str(), MB_OK);
}

void Win32App::ErrorBox(const std::string& text, const std::string& caption) {
  // Same owner rule as the other boxes, with the stop icon.
  MessageBoxW(OwnerWindow(), Wide(text).c_str(), Wide(caption).c_str(), MB_ICONHAND | MB_OK);
}

void Win32App::OpenUrl(const std::string& url) {
  ShellExecuteW(OwnerWindow(), L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOW);
}

bool Win32App::OpenWithAssociated(const std::string& path) {
  // Only a type without a program is told; above 32 is success.
  const auto r =
      reinterpret_cast<intptr_t>(ShellExecuteW(MainHwnd(), nullptr, Wide(path).c_str(), nullptr, nullptr, SW_SHOW));
  return r != SE_ERR_NOASSOC;
}

}  // namespace win32
