// The application object of the form layer on Win32: the forms, the message
// loop and the waits, message boxes, dialogs, opening files and links.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win32/font.h"
#include "platform/win32/form.h"

namespace win32 {

class Win32App : public ui::App {
 public:
  explicit Win32App(HINSTANCE instance);
  ~Win32App() override;

  void SetTitle(const std::string& title) override { title_ = title; }
  std::string Title() const override { return title_; }
  std::unique_ptr<ui::Form> CreateForm(const ui::FormDesc& desc, ui::FormEvents& sink) override;
  void Run(ui::Form& mainForm) override;
  void ProcessMessages() override;
  void Post(std::function<void()> action) override;
  void WaitForProcessesOrInput(const std::vector<port::Process*>& processes, int ms) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowMessage(const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& details) override;
  void ErrorBox(const std::string& text, const std::string& caption) override;
  bool OpenFiles(const ui::OpenFileOptions& options, std::vector<std::string>& files) override;
  bool OpenWithAssociated(const std::string& path) override;
  // ShellExecuteW "open" owned by the active form, SW_SHOW.
  void OpenUrl(const std::string& url) override;

  HINSTANCE instance() const { return instance_; }
  // The form font of the face and height in pixels, made once and kept. A
  // fallback face is narrowed where the form's captions would not fit.
  HFONT Font(const std::string& face, int height, const ui::FormDesc* form = nullptr, int dpi = 96);
  // The DPI of the monitor at a point on the screen, where a new window goes
  // (per monitor where the system tells, else the system's).
  virtual int DpiAt(POINT where) const;
  // The face name the font mapper gave the forms' font.
  std::wstring FontFace(HFONT font) const { return FaceOf(font); }
  // The main window: the first form created while there was none.
  HWND MainHwnd() const;
  // Owner of the program's message boxes and dialogs.
  HWND OwnerWindow() const;
  // One message: the form's keyboard handling, then translation and dispatch.
  void DispatchOne(MSG& msg);
  const std::string& WindowClass(const std::string& name, LPCSTR cursor = IDC_ARROW);

 private:
  friend class Win32Form;
  Win32Form* FormOf(HWND hwnd) const;
  static LRESULT CALLBACK PostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void RunPosted();

  HINSTANCE instance_;
  std::string title_;
  std::map<std::tuple<std::string, int, std::string>, HFONT> fonts_;
  std::map<std::string, std::string> classes_;
  std::vector<Win32Form*> forms_;
  Win32Form* main_ = nullptr;
  bool quit_ = false;
  // A message-only window whose message runs the posted actions: modal loops
  // dispatch it too, as they do not a thread message.
  HWND postWindow_ = nullptr;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace win32
