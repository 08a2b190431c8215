// The form layer: abstract windows, controls and application services that
// the core's handlers are written against. Each front end (Qt, Win32, the
// headless one of the tests) implements these classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "port/process.h"
#include "ui/forms.h"
#include "widgets/exlabel.h"
#include "widgets/url_link.h"

namespace ui {

class Control {
 public:
  virtual ~Control() = default;
  virtual const ControlDesc& Desc() const = 0;
  virtual Rect Bounds() const = 0;
  virtual void SetBounds(const Rect& r) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Caption of a label, button or box; text of an edit box.
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Puts the control above its siblings.
  virtual void BringToFront() = 0;
  virtual void SetFocus() = 0;
};

// Where a run has got with an entry, shown as a small mark before it.
enum class Mark { None, Running, Done, Failed, Skipped };

// The list control's messages.
extern const char* const kListIndexError;   // "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています"
extern const char* const kListInsertError;  // "行を挿入できません"

// The list of a form. Its rules are kept here once: an index that names no
// entry fails with kListIndexError, an entry the list cannot take fails with
// kListInsertError, and a current index outside the entries clears it. A
// front end implements the protected members, which see only indexes of
// entries.
class ListBox : public Control {
 public:
  virtual int Count() const = 0;
  std::string Item(int i) const {
    std::string text;
    if (!Names(i) || !ItemAt(i, text)) throw base::Error(kListIndexError);
    return text;
  }
  void Append(const std::string& text) {
    if (!AddItem(text)) throw base::Error(kListInsertError);
  }
  void Delete(int i) {
    CheckIndex(i);
    DeleteAt(i);
  }
  virtual void Clear() = 0;
  bool Selected(int i) const {
    CheckIndex(i);
    return SelectedAt(i);
  }
  void SetSelected(int i, bool selected) {
    CheckIndex(i);
    SelectAt(i, selected);
  }
  // The current entry (the one with the list's focus), -1 when there is none.
  virtual int ItemIndex() const = 0;
  void SetItemIndex(int i) { SetCurrent(Names(i) ? i : -1); }
  // The entry's mark, and the text shown while the pointer rests on it (a
  // failed entry's reason). Both stay with the entry when others are deleted;
  // a new entry has none. An index that names no entry is passed over.
  virtual void SetMark(int i, Mark mark, const std::string& tip = {}) = 0;
  virtual Mark MarkOf(int i) const = 0;
  virtual std::string TipOf(int i) const = 0;

 protected:
  // The entry's text; false when the platform's list could not give it.
  virtual bool ItemAt(int i, std::string& text) const = 0;
  // Adds an entry at the end; false when the list can take no further entry.
  virtual bool AddItem(const std::string& text) = 0;
  virtual void DeleteAt(int i) = 0;
  virtual bool SelectedAt(int i) const = 0;
  virtual void SelectAt(int i, bool selected) = 0;
  // Makes entry i current; -1 clears the current entry where the platform can.
  virtual void SetCurrent(int i) = 0;

 private:
  bool Names(int i) const { return i >= 0 && i < Count(); }
  void CheckIndex(int i) const {
    if (!Names(i)) throw base::Error(kListIndexError);
  }
};

class CheckBox : public Control {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

// A drop-down list of the entries its description gives.
class ComboBox : public Control {
 public:
  // Selected entry, -1 when none. Setting a number outside the entries clears the selection.
  virtual int ItemIndex() const = 0;
  void SetItemIndex(int i) { Select(i >= 0 && i < static_cast<int>(Desc().items.size()) ? i : -1); }

 protected:
  // Selects entry i of the description's entries; -1 selects none.
  virtual void Select(int i) = 0;
};

// A 3-D text label; the front end paints Label() on its canvas.
class ExLabelControl : public Control {
 public:
  virtual widgets::TExLabel& Label() = 0;
};

// A hyperlink label; the front end feeds Link() the mouse and paints its colour.
class UrlLabelControl : public Control {
 public:
  virtual widgets::TProUrlLabel& Link() = 0;
};

// A hyperlink picture; the front end calls Image().Click() on a click.
class UrlImageControl : public Control {
 public:
  virtual widgets::TProUrlImage& Image() = 0;
};

// A thin progress bar. The Windows front end shows its position on the
// taskbar button too.
class ProgressBar : public Control {
 public:
  static constexpr int kMax = 1000;
  // 0 to kMax; kNone for an empty bar and no progress on the taskbar.
  static constexpr int kNone = -1;
  virtual void SetPosition(int position) = 0;
  virtual int Position() const = 0;
};

enum class WindowState { Normal, Minimized };

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class Form {
 public:
  virtual ~Form() = default;
  virtual const FormDesc& Desc() const = 0;
  virtual Control* Find(const std::string& name) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void SetWindowState(WindowState state) = 0;
  virtual bool Visible() const = 0;
  // Asks the window to close, as its close box does; the close query decides.
  virtual void Close() = 0;
  // Shows the form modally; returns its modal result (mrCancel for the close box).
  virtual int ShowModal() = 0;
  // Ends a modal showing with the given result.
  virtual void EndModal(int result) = 0;
  // The native window (an HWND on Windows), 0 where there is none.
  virtual intptr_t NativeHandle() const { return 0; }
  // The control that has the keyboard focus, nullptr when no control of the form has it.
  virtual Control* FocusedControl() = 0;
  // The button that Enter presses when no other button has the focus.
  virtual void SetDefaultButton(Control& button) = 0;
  // Brings the window to the front and restores it when minimised (the
  // desktop may only flash it instead).
  virtual void Activate() = 0;
  // The window's title bar (and so its taskbar button).
  virtual void SetCaption(const std::string& caption) = 0;

  // The Tag value of the form.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  template <typename T>
  T& Get(const std::string& name) {
    Control* c = Find(name);
    T* t = dynamic_cast<T*>(c);
    if (!t) throw std::logic_error("no control " + name);
    return *t;
  }

 private:
  int tag_ = 0;
};

// Files dropped on a window: the count, each full name, and the release.
class DropSource {
 public:
  virtual ~DropSource() = default;
  virtual int Count() = 0;
  virtual std::string Name(int i) = 0;
  virtual void Finish() = 0;
};

// What a form's owner in the core receives from its window.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  // A control or menu item bound to the handler name was activated. (A button
  // with a modal result ends its form's modal showing instead.)
  virtual void Invoke(const std::string& handler) = 0;
  // The window is shown for the first time.
  virtual void FormShow() {}
  // A close request; returns CanClose.
  virtual bool FormCloseQuery() { return true; }
  // Files were dropped on the window.
  virtual void WMDropFiles(DropSource&) {}
  // The session ends and the program must go (on Linux a SIGTERM or SIGHUP):
  // the window closes as soon as it can, saving what it holds.
  virtual void EndSession() {}
};

// Flags of a message box, as the Windows values.
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct OpenFileOptions {
  std::string filter;         // "caption|pattern|caption|pattern..."
  std::string defaultExt;     // added when a typed name has none
  int executableFilter = -1;  // the filter that lists only executable files (and folders); -1: none
  bool multiSelect = false;
};

// Application services of the front end. Texts given to the message boxes are
// UTF-8, as the program's own captions and messages are written.
class App {
 public:
  virtual ~App() = default;
  // The program's 8-bit text (a path, a list entry: the ANSI code page on
  // Windows, UTF-8 on Linux) as UTF-8, for a message that joins it with the
  // program's own texts.
  virtual std::string ToUtf8(const std::string& text) const { return text; }
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  // Creates a hidden window from its description; events go to sink.
  virtual std::unique_ptr<Form> CreateForm(const FormDesc& desc, FormEvents& sink) = 0;
  // Shows the main window and runs the message loop until it has closed.
  virtual void Run(Form& mainForm) = 0;
  // Handles every pending message, then returns.
  virtual void ProcessMessages() = 0;
  // Blocks until one of the processes has ended, input arrived, or ms
  // milliseconds passed.
  virtual void WaitForProcessesOrInput(const std::vector<port::Process*>& processes, int ms) = 0;
  void WaitForProcessOrInput(port::Process& process, int ms) { WaitForProcessesOrInput({&process}, ms); }
  // Runs the action on the user-interface thread when messages are handled
  // next (outside the handler that posts it), and ends a wait in progress.
  // May be called from any thread.
  virtual void Post(std::function<void()> action) = 0;
  // Modal message box owned by the application; returns the button pressed.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // Modal message with one OK button, captioned with the title.
  virtual void ShowMessage(const std::string& text) = 0;
  // The same with a details area below it that holds details in full, which
  // the user can select and copy.
  virtual void ShowMessage(const std::string& text, const std::string& details) = 0;
  // The top-level error box: the message with "." appended, captioned with the title.
  void ShowError(const std::string& message) { ErrorBox(message + ".", Title()); }
  // Open-file dialog; true and the chosen full paths, or false on cancel.
  virtual bool OpenFiles(const OpenFileOptions& options, std::vector<std::string>& files) = 0;
  // Opens the file with the program associated with its type; false when the
  // desktop has none for it (or could not start it).
  virtual bool OpenWithAssociated(const std::string& path) = 0;
  // Opens a URL (a web address, a mailto: link) with the desktop's handler.
  virtual void OpenUrl(const std::string& url) { (void)OpenWithAssociated(url); }

 protected:
  // A modal box with the stop icon and one OK button, showing text and caption as given.
  virtual void ErrorBox(const std::string& text, const std::string& caption) = 0;
};

// Runs a handler the way the message loop does: whatever escapes it is shown
// by the top-level error box and the loop goes on.
void Dispatch(App& app, const std::function<void()>& handler);

}  // namespace ui
