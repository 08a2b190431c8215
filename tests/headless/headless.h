// An in-memory front end for tests and benchmarks: controls keep their state,
// dialogs and message boxes answer from scripts and record what they showed.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace headless {

class HeadlessApp;
class Wakeup;

class HeadlessForm : public ui::Form {
 public:
  HeadlessForm(HeadlessApp& app, const ui::FormDesc& desc, ui::FormEvents& sink);
  ~HeadlessForm() override;

  const ui::FormDesc& Desc() const override { return desc_; }
  ui::Control* Find(const std::string& name) override;
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void SetClientSize(int w, int h) override {
    width_ = w;
    height_ = h;
  }
  void SetWindowState(ui::WindowState s) override { states_.push_back(s); }
  bool Visible() const override { return visible_; }
  void Close() override;
  int ShowModal() override;
  void EndModal(int result) override { modalResult_ = result; }
  ui::Control* FocusedControl() override;
  void SetDefaultButton(ui::Control& button) override;
  void Activate() override { ++activations; }
  void SetCaption(const std::string& c) override { caption = c; }

  // Test actions, each run as the message loop runs a handler.
  void Click(const std::string& control);  // a button, or a double-click of the list
  void Menu(const std::string& item);      // a context-menu item
  void Drop(const std::vector<std::string>& names);
  void Show();  // first showing: FormShow
  // The keyboard: Enter presses the focused button or else the default button;
  // Tab moves the focus to the next control in tab order. Each reaches only
  // controls that are enabled and shown.
  void PressEnter();
  void PressTab();
  void PressEscape();  // the cancel button, when the keyboard reaches it
  const std::string& Focused() const { return focused_; }
  const std::string& DefaultButtonName() const { return default_; }
  void SetFocusedName(const std::string& name) { focused_ = name; }

  bool Closed() const { return closed_; }
  const std::vector<ui::WindowState>& States() const { return states_; }
  int dropFinishCount = 0;
  std::string caption;  // set by SetCaption; the description's until then
  int activations = 0;  // how often the window was brought to the front
  // Runs while the form is shown modally; returns the modal result.
  std::function<int(HeadlessForm&)> onShowModal;

 private:
  HeadlessApp& app_;
  const ui::FormDesc& desc_;
  ui::FormEvents& sink_;
  std::map<std::string, std::unique_ptr<ui::Control>> controls_;
  int width_, height_;
  bool visible_ = false;
  bool closed_ = false;
  int modalResult_ = ui::mrNone;
  std::vector<ui::WindowState> states_;
  std::string focused_, default_;
  bool Reachable(const std::string& name);
};

struct MessageRecord {
  std::string text, caption;
  unsigned flags;
};

class HeadlessApp : public ui::App {
 public:
  HeadlessApp();
  ~HeadlessApp() override;

  void SetTitle(const std::string& t) override { title_ = t; }
  std::string Title() const override { return title_; }
  // Marks converted text when set, so tests see where the conversion applies.
  std::string ToUtf8(const std::string& text) const override { return toUtf8Marker + text; }
  std::string toUtf8Marker;
  std::unique_ptr<ui::Form> CreateForm(const ui::FormDesc& desc, ui::FormEvents& sink) override;
  void Run(ui::Form& mainForm) override;
  void ProcessMessages() override;
  void WaitForProcessesOrInput(const std::vector<port::Process*>& processes, int ms) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowMessage(const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& details) override;
  bool OpenFiles(const ui::OpenFileOptions& options, std::vector<std::string>& files) override;
  bool OpenWithAssociated(const std::string& path) override;
  void OpenUrl(const std::string& url) override;

  // Queues an action for the next pass of message handling and wakes a wait.
  void Post(std::function<void()> action) override;

  // Forms created so far, by name.
  HeadlessForm& FormNamed(const std::string& name);

  // Runs at every pass of message handling (after the posted actions).
  std::function<void()> onPump;
  // Runs inside ShowMessage, as long as the box would be open (a modal
  // box's own message loop runs there).
  std::function<void(const std::string&)> onMessage;
  // Answers of the next message boxes (IDYES when empty).
  std::deque<int> messageBoxAnswers;
  // Answers of the next open-file dialogs; an empty optional is a cancel.
  std::deque<std::pair<bool, std::vector<std::string>>> openFileAnswers;
  // Largest number of entries a list box takes.
  int listCapacity = 1 << 30;

  std::vector<MessageRecord> messageBoxes;
  std::vector<std::string> messages;
  std::vector<std::string> messageDetails;  // each message's details, empty for none
  std::vector<std::string> errors;          // the error boxes' texts, "." appended as shown
  std::vector<std::string> errorCaptions;
  std::vector<ui::OpenFileOptions> openFileRequests;
  std::vector<std::string> opened;
  bool openSucceeds = true;  // what OpenWithAssociated answers
  std::vector<std::string> openedUrls;
  int waits = 0;
  int pumps = 0;

 private:
  friend class HeadlessForm;
  void ErrorBox(const std::string& text, const std::string& caption) override;
  std::string title_;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
  std::vector<HeadlessForm*> forms_;
  std::unique_ptr<Wakeup> wakeup_;
};

}  // namespace headless
