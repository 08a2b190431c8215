/*
 * Backs the ui interfaces with in-memory forms and controls, so tests can drive a window with no
 * screen. Each HeadlessForm builds one control object per description entry, keyed by name, and
 * registers itself with its HeadlessApp, which finds it again by form name. Test actions such as
 * Click, Menu, Drop, Show and Close run their handlers through ui::Dispatch on the app, as the
 * message loop would. Post queues actions under a mutex and signals the Wakeup. ProcessMessages
 * clears the Wakeup and drains the queue, and WaitForProcessesOrInput blocks on it only while the
 * queue is empty. Dialog calls record their arguments and answer from the app's scripted queues.
 */
#include "headless/headless.h"

#include "headless/wakeup.h"
#include "ui/form_rules.h"

#include <algorithm>

namespace headless {
namespace {

// Holds the state every control shares, seeded from the description: bounds, the caption as text,
// and visibility and enabled state from the Hidden and Disabled flags. Base is the ui interface a
// kind extends, and kinds with no class of their own use ui::Control itself.
template <typename Base>
class Impl : public Base {
 public:
  Impl(const ui::ControlDesc& d, HeadlessForm& form)
      : desc_(d),
        form_(form),
        bounds_(d.bounds),
        text_(d.caption),
        visible_(!d.Has(ui::Hidden)),
        enabled_(!d.Has(ui::Disabled)) {}
  const ui::ControlDesc& Desc() const override { return desc_; }
  ui::Rect Bounds() const override { return bounds_; }
  void SetBounds(const ui::Rect& r) override { bounds_ = r; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool v) override { visible_ = v; }
  std::string Text() const override { return text_; }
  void SetText(const std::string& t) override { text_ = t; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool e) override { enabled_ = e; }
  void BringToFront() override {}
  // Focus is kept by name on the form, so FocusedControl finds this control again through the
  // form's map.
  void SetFocus() override { form_.SetFocusedName(desc_.name); }

 private:
  // A reference into the form's description, so that description must outlive the control.
  const ui::ControlDesc& desc_;
  HeadlessForm& form_;
  ui::Rect bounds_;
  std::string text_;
  bool visible_, enabled_;
};

class HListBox : public Impl<ui::ListBox> {
 public:
  // Capacity is held by reference to the app's listCapacity, so changing it after the form exists
  // still limits later AddItem calls.
  HListBox(const ui::ControlDesc& d, HeadlessForm& f, const int& capacity) : Impl(d, f), capacity_(capacity) {}
  int Count() const override { return static_cast<int>(items_.size()); }
  void Clear() override {
    items_.clear();
    // An index of -1 means there is no current item.
    index_ = -1;
  }
  int ItemIndex() const override { return index_; }
  void SetMark(int i, ui::Mark mark, const std::string& tip) override {
    // Out-of-range indices are ignored, just as MarkOf and TipOf answer None and an empty string
    // for them.
    if (i < 0 || i >= Count()) return;
    items_[static_cast<size_t>(i)].mark = mark;
    items_[static_cast<size_t>(i)].tip = tip;
  }
  ui::Mark MarkOf(int i) const override {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].mark : ui::Mark::None;
  }
  std::string TipOf(int i) const override {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].tip : std::string();
  }

 protected:
  // Indexes without a range check, so i must lie in 0..Count()-1. The same precondition holds for
  // DeleteAt, SelectedAt and SelectAt.
  bool ItemAt(int i, std::string& text) const override {
    text = items_[static_cast<size_t>(i)].text;
    return true;
  }
  bool AddItem(const std::string& t) override {
    // Fails once the list is full. For example, with listCapacity 2 the third AddItem returns
    // false and the list keeps two entries.
    if (Count() >= capacity_) return false;
    Entry e;
    e.text = t;
    items_.push_back(std::move(e));
    // The first item added to an empty list becomes the current one.
    if (index_ < 0) index_ = 0;
    return true;
  }
  void DeleteAt(int i) override {
    items_.erase(items_.begin() + i);
    // Keeps the current index inside the list. Deleting the last of three entries while the index
    // is 2 moves it to 1, and emptying the list leaves -1.
    if (index_ >= Count()) index_ = Count() - 1;
  }
  bool SelectedAt(int i) const override { return items_[static_cast<size_t>(i)].selected; }
  void SelectAt(int i, bool s) override { items_[static_cast<size_t>(i)].selected = s; }
  void SetCurrent(int i) override { index_ = i; }

 private:
  struct Entry {
    std::string text;
    bool selected = false;
    ui::Mark mark = ui::Mark::None;
    std::string tip;
  };
  const int& capacity_;
  std::vector<Entry> items_;
  int index_ = -1;
};

class HCheckBox : public Impl<ui::CheckBox> {
 public:
  // The initial state comes from the Checked flag of the description.
  HCheckBox(const ui::ControlDesc& d, HeadlessForm& f) : Impl(d, f), checked_(d.Has(ui::Checked)) {}
  bool Checked() const override { return checked_; }
  void SetChecked(bool c) override { checked_ = c; }

 private:
  bool checked_;
};

class HComboBox : public Impl<ui::ComboBox> {
 public:
  HComboBox(const ui::ControlDesc& d, HeadlessForm& f) : Impl(d, f) {}
  int ItemIndex() const override { return index_; }

 protected:
  // Only records the index; nothing here compares it with an item count.
  void Select(int i) override { index_ = i; }

 private:
  int index_ = -1;
};

class HExLabel : public Impl<ui::ExLabelControl> {
 public:
  // Copies the caption and size into the widget, so code that lays out the label sees the
  // described dimensions.
  HExLabel(const ui::ControlDesc& d, HeadlessForm& f) : Impl(d, f) {
    label_.caption = d.caption;
    label_.width = d.bounds.width;
    label_.height = d.bounds.height;
  }
  widgets::TExLabel& Label() override { return label_; }

 private:
  widgets::TExLabel label_;
};

class HUrlLabel : public Impl<ui::UrlLabelControl> {
 public:
  HUrlLabel(const ui::ControlDesc& d, HeadlessForm& f) : Impl(d, f) {
    link_.Caption = d.caption;
    link_.URL = d.url;
    link_.Width = d.bounds.width;
    link_.Height = d.bounds.height;
  }
  widgets::TProUrlLabel& Link() override { return link_; }

 private:
  widgets::TProUrlLabel link_;
};

class HUrlImage : public Impl<ui::UrlImageControl> {
 public:
  HUrlImage(const ui::ControlDesc& d, HeadlessForm& f) : Impl(d, f) { image_.URL = d.url; }
  widgets::TProUrlImage& Image() override { return image_; }

 private:
  widgets::TProUrlImage image_;
};

class HProgress : public Impl<ui::ProgressBar> {
 public:
  using Impl::Impl;
  void SetPosition(int p) override { position_ = p; }
  int Position() const override { return position_; }

 private:
  int position_ = kNone;
};

// Presents a list of names as a drop source. Finish increments the counter it was given, which
// Drop ties to the form's dropFinishCount.
class VectorDrop : public ui::DropSource {
 public:
  VectorDrop(const std::vector<std::string>& n, int& finished) : names_(n), finished_(finished) {}
  int Count() override { return static_cast<int>(names_.size()); }
  // at() throws std::out_of_range for an index outside the list.
  std::string Name(int i) override { return names_.at(i); }
  void Finish() override { ++finished_; }

 private:
  // Both members are references, so the source must not outlive the names or the counter.
  const std::vector<std::string>& names_;
  int& finished_;
};

}  // namespace

// Creates one control per description entry. A later entry with the same name replaces the earlier
// one in the map, and if several entries carry DefaultButton the last one wins.
HeadlessForm::HeadlessForm(HeadlessApp& app, const ui::FormDesc& desc, ui::FormEvents& sink)
    : caption(desc.caption), app_(app), desc_(desc), sink_(sink), width_(desc.clientWidth), height_(desc.clientHeight) {
  for (const ui::ControlDesc& c : desc.controls) {
    std::unique_ptr<ui::Control> ctl;
    switch (c.kind) {
      case ui::Kind::ListBox:
        ctl = std::make_unique<HListBox>(c, *this, app.listCapacity);
        break;
      case ui::Kind::CheckBox:
        ctl = std::make_unique<HCheckBox>(c, *this);
        break;
      case ui::Kind::ComboBox:
        ctl = std::make_unique<HComboBox>(c, *this);
        break;
      case ui::Kind::ExLabel:
        ctl = std::make_unique<HExLabel>(c, *this);
        break;
      case ui::Kind::UrlLabel:
        ctl = std::make_unique<HUrlLabel>(c, *this);
        break;
      case ui::Kind::UrlImage:
        ctl = std::make_unique<HUrlImage>(c, *this);
        break;
      case ui::Kind::Progress:
        ctl = std::make_unique<HProgress>(c, *this);
        break;
      default:
        ctl = std::make_unique<Impl<ui::Control>>(c, *this);
        break;
    }
    if (c.Has(ui::DefaultButton)) default_ = c.name;
    controls_[c.name] = std::move(ctl);
  }
  // Registering here and removing in the destructor keeps FormNamed from returning a destroyed
  // form.
  app_.forms_.push_back(this);
}

HeadlessForm::~HeadlessForm() {
  auto& f = app_.forms_;
  // Erase-remove drops every occurrence of this form from the app's list.
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
}

ui::Control* HeadlessForm::Find(const std::string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second.get();
}

// An empty focus name gives null, and so does a focused name that has no control.
ui::Control* HeadlessForm::FocusedControl() { return focused_.empty() ? nullptr : Find(focused_); }

void HeadlessForm::SetDefaultButton(ui::Control& button) { default_ = button.Desc().name; }

// A name missing from the description is not reachable. Otherwise ui::Reachable decides from the
// form's current state.
bool HeadlessForm::Reachable(const std::string& name) {
  const ui::ControlDesc* d = desc_.Find(name);
  return d && ui::Reachable(*this, *d);
}

void HeadlessForm::PressEnter() {
  // The focused button when a button has the focus, otherwise the default button.
  std::string target = default_;
  // The focused control takes the press only if its description kind is Button, so focus on a list
  // or checkbox leaves the default button as the target.
  if (const ui::ControlDesc* f = desc_.Find(focused_); f && f->kind == ui::Kind::Button) target = focused_;
  // Nothing happens when there is no target, or when the target cannot be reached.
  if (!target.empty() && Reachable(target)) Click(target);
}

void HeadlessForm::PressEscape() {
  // Nothing happens when EscapeButton finds no reachable cancel button.
  if (const ui::ControlDesc* d = ui::EscapeButton(*this)) Click(d->name);
}

// Skips controls that cannot be reached, then moves one past the focused control and wraps around.
// With A, B and C reachable and focus on C, focus goes to A. When focus is on none of them, it
// goes to the first.
void HeadlessForm::PressTab() {
  std::vector<const ui::ControlDesc*> order;
  for (const ui::ControlDesc* c : ui::TabOrder(desc_))
    if (Reachable(c->name)) order.push_back(c);
  if (order.empty()) return;
  size_t next = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i]->name == focused_) next = (i + 1) % order.size();
  focused_ = order[next]->name;
}

void HeadlessForm::Close() {
  bool canClose = true;
  // The close query runs as a dispatched handler. If it returns false, the form stays open and
  // visible.
  ui::Dispatch(app_, [&] { canClose = sink_.FormCloseQuery(); });
  if (canClose) {
    closed_ = true;
    visible_ = false;
  }
}

// The form is visible only while onShowModal runs, and without a callback the result is mrCancel.
// A result set by EndModal during the callback overrides the callback's return value:
// EndModal(mrOk) inside a callback that returns mrCancel gives mrOk.
int HeadlessForm::ShowModal() {
  visible_ = true;
  // Reset so that an EndModal from an earlier showing does not carry over.
  modalResult_ = ui::mrNone;
  int r = onShowModal ? onShowModal(*this) : ui::mrCancel;
  if (modalResult_ != ui::mrNone) r = modalResult_;
  visible_ = false;
  return r;
}

void HeadlessForm::Click(const std::string& name) {
  const ui::ControlDesc* d = desc_.Find(name);
  // An unknown name throws std::logic_error, so a misspelled control fails the test instead of
  // doing nothing.
  if (!d) throw std::logic_error("no control " + name);
  ui::Click(app_, *this, sink_, *d);
}

void HeadlessForm::Menu(const std::string& item) {
  // Every popup item with a matching name runs its handler, and an unknown item does nothing.
  for (const ui::MenuItemDesc& m : desc_.popup)
    if (m.name == item) ui::RunHandler(app_, sink_, m.onClick);
}

void HeadlessForm::Drop(const std::vector<std::string>& names) {
  // The drop source lives in this stack frame, so handlers must be done with it by the time
  // WMDropFiles returns.
  VectorDrop drop(names, dropFinishCount);
  ui::Dispatch(app_, [&] { sink_.WMDropFiles(drop); });
}

void HeadlessForm::Show() {
  visible_ = true;
  // The first control in tab order has the focus when the window opens.
  const std::vector<const ui::ControlDesc*> order = ui::TabOrder(desc_);
  // Focus is set before FormShow runs, so the handler already sees the focused control.
  if (!order.empty()) focused_ = order.front()->name;
  ui::Dispatch(app_, [&] { sink_.FormShow(); });
}

HeadlessApp::HeadlessApp() : wakeup_(std::make_unique<Wakeup>()) {}

HeadlessApp::~HeadlessApp() = default;

std::unique_ptr<ui::Form> HeadlessApp::CreateForm(const ui::FormDesc& desc, ui::FormEvents& sink) {
  return std::make_unique<HeadlessForm>(*this, desc, sink);
}

// Returns as soon as FormShow has run, with no message loop of its own. The cast requires the form
// to have come from CreateForm.
void HeadlessApp::Run(ui::Form& mainForm) { static_cast<HeadlessForm&>(mainForm).Show(); }

// Returns the first registered form whose description name matches, and throws when there is none.
HeadlessForm& HeadlessApp::FormNamed(const std::string& name) {
  for (HeadlessForm* f : forms_)
    if (f->Desc().name == name) return *f;
  throw std::logic_error("no form " + name);
}

// The signal follows the push, so a waiter woken by it finds the action already queued. The lock
// is released before signaling.
void HeadlessApp::Post(std::function<void()> action) {
  {
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.push_back(std::move(action));
  }
  wakeup_->Signal();
}

void HeadlessApp::ProcessMessages() {
  ++pumps;
  // Cleared before draining, so a Post that arrives during or after the drain signals again and
  // the next wait still returns.
  wakeup_->Clear();
  while (true) {
    // Each action is taken out under the lock but run outside it. An action may therefore Post
    // more actions, and those run in this same pass because the loop checks the queue again.
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(postedLock_);
      if (posted_.empty()) break;
      action = std::move(posted_.front());
      posted_.pop_front();
    }
    ui::Dispatch(*this, action);
  }
  // onPump runs once the queue is empty.
  if (onPump) onPump();
}

void HeadlessApp::WaitForProcessesOrInput(const std::vector<port::Process*>& processes, int ms) {
  ++waits;
  {
    std::lock_guard<std::mutex> lock(postedLock_);
    // Returns at once when actions are queued, so queued work is not left waiting while this call
    // blocks.
    if (!posted_.empty()) return;
  }
  std::vector<intptr_t> handles;
  for (port::Process* p : processes) handles.push_back(p->WaitHandle());
  wakeup_->Wait(handles, ms);
}

int HeadlessApp::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  messageBoxes.push_back({text, caption, flags});
  // With no scripted answer the box answers IDYES, and each call consumes one answer in order.
  // Answers {IDNO} give IDNO first, then IDYES.
  if (messageBoxAnswers.empty()) return ui::IDYES;
  const int a = messageBoxAnswers.front();
  messageBoxAnswers.pop_front();
  return a;
}

void HeadlessApp::ShowMessage(const std::string& text) { ShowMessage(text, ""); }

void HeadlessApp::ShowMessage(const std::string& text, const std::string& details) {
  messages.push_back(text);
  messageDetails.push_back(details);
  // The message is recorded before onMessage runs, so the callback already finds it in messages.
  if (onMessage) onMessage(text);
}

void HeadlessApp::ErrorBox(const std::string& text, const std::string& caption) {
  errors.push_back(text);
  errorCaptions.push_back(caption);
}

bool HeadlessApp::OpenFiles(const ui::OpenFileOptions& options, std::vector<std::string>& files) {
  openFileRequests.push_back(options);
  // With no scripted answer the dialog counts as cancelled and files is left untouched. Otherwise
  // the list replaces files, even when the pair's bool is false.
  if (openFileAnswers.empty()) return false;
  auto a = std::move(openFileAnswers.front());
  openFileAnswers.pop_front();
  files = std::move(a.second);
  return a.first;
}

bool HeadlessApp::OpenWithAssociated(const std::string& path) {
  opened.push_back(path);
  // The path is recorded whatever openSucceeds says.
  return openSucceeds;
}

void HeadlessApp::OpenUrl(const std::string& url) { openedUrls.push_back(url); }

}  // namespace headless
