// The rules every front end shares: handler names bound when a form is built,
// the tab order, what a click does, and the one policy for what a handler raises.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "headless/headless.h"
#include "support/headless_program.h"
#include "ui/form_rules.h"

namespace {

// Every handler name in the three form descriptions has its member function.
TEST(HandlerNames, EveryNameOfTheThreeFormsIsBound) {
  testsupport::HeadlessProgram rig;
  auto check = [](const ui::FormDesc& desc, const auto& handlers) {
    for (const std::string& name : desc.HandlerNames()) EXPECT_TRUE(handlers.Has(name)) << desc.name << " " << name;
  };
  check(ui::MainFormDesc(), rig.program.Main().Handlers());
  check(ui::AboutFormDesc(), rig.program.About().Handlers());
  check(ui::EncodeOptionFormDesc(), rig.program.Options().Handlers());
  // The main window's menu items and buttons share their handlers.
  EXPECT_EQ(ui::MainFormDesc().HandlerNames().size(), 11u);
  EXPECT_EQ(ui::AboutFormDesc().HandlerNames(), std::vector<std::string>{"Button1Click"});
  EXPECT_TRUE(ui::EncodeOptionFormDesc().HandlerNames().empty());
}

TEST(HandlerNames, ANameWithoutAMethodFailsWhenTheFormIsBuilt) {
  struct Owner {
    void Known() {}
  };
  ui::FormDesc desc;
  desc.name = "F";
  ui::ControlDesc button;
  button.name = "b";
  button.kind = ui::Kind::Button;
  button.onClick = "Known";
  desc.controls.push_back(button);
  EXPECT_NO_THROW(ui::HandlerTable<Owner>(desc, {{"Known", &Owner::Known}}));
  desc.popup.push_back({"m", "menu", "Unknown"});
  EXPECT_THROW(ui::HandlerTable<Owner>(desc, {{"Known", &Owner::Known}}), std::logic_error);
}

std::vector<std::string> Names(const std::vector<const ui::ControlDesc*>& controls) {
  std::vector<std::string> names;
  for (const ui::ControlDesc* c : controls) names.push_back(c->name);
  return names;
}

// Per parent in tab order, a container's children in its place; labels,
// panels and group boxes take no focus.
TEST(TabOrder, FollowsTheDesignedPositionsPerContainer) {
  EXPECT_EQ(Names(ui::TabOrder(ui::MainFormDesc())),
            (std::vector<std::string>{"btnStartEncode", "btnOption", "btnExit", "btnAbout", "edtOggPath",
                                      "btnBrowseOgg", "btnAddList", "btnDelList", "btnClearList", "btnPlaySound",
                                      "lstSrcFile", "edtOutputDir", "btnBrowseOutputDir", "btnStopEncode"}));
  EXPECT_EQ(Names(ui::TabOrder(ui::EncodeOptionFormDesc())),
            (std::vector<std::string>{"cboBitRate", "chkRawMode", "cboQuality", "cboIfExists", "chkShellExt",
                                      "chkHideConsole", "cboJobs", "btnOk", "btnCancel"}));
  EXPECT_EQ(Names(ui::TabOrder(ui::AboutFormDesc())), std::vector<std::string>{"Button1"});
}

// A form owner that records its handlers and throws what it is told to.
class Recorder : public ui::FormEvents {
 public:
  void Invoke(const std::string& handler) override {
    calls.push_back(handler);
    if (raise) raise();
  }
  std::vector<std::string> calls;
  std::function<void()> raise;
};

TEST(Click, AModalResultEndsTheShowingAndAnythingElseRunsTheHandler) {
  headless::HeadlessApp app;
  Recorder owner;
  auto form = app.CreateForm(ui::EncodeOptionFormDesc(), owner);
  auto& dialog = static_cast<headless::HeadlessForm&>(*form);
  dialog.onShowModal = [&](headless::HeadlessForm& f) {
    f.Click("btnOk");
    return ui::mrNone;
  };
  EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
  EXPECT_TRUE(owner.calls.empty()) << "a button with a modal result runs no handler";

  ui::ControlDesc handled;
  handled.name = "x";
  handled.onClick = "xClick";
  ui::Click(app, dialog, owner, handled);
  ui::RunHandler(app, owner, "");
  EXPECT_EQ(owner.calls, std::vector<std::string>{"xClick"});
}

// Whatever a handler raises is shown, and the loop goes on.
TEST(Dispatch, EveryKindOfExceptionIsShownByTheErrorBox) {
  struct Case {
    std::function<void()> raise;
    std::string shown;
  };
  const Case cases[] = {
      {[] { throw base::Error("ファイルがありません"); }, "ファイルがありません."},
      {[] { throw std::bad_alloc(); }, "メモリが不足しています."},
      {[] { throw widgets::TFolderDialogException(); }, "フォルダの参照ダイアログを表示できません."},
      {[] { throw std::out_of_range("index"); }, "index."},
      {[] { throw 42; }, "予期しないエラーが発生しました."},
  };
  for (const Case& c : cases) {
    headless::HeadlessApp app;
    Recorder owner;
    owner.raise = c.raise;
    ui::RunHandler(app, owner, "h");
    EXPECT_EQ(app.errors, std::vector<std::string>{c.shown});
  }
}

// A list that records what the form layer asks of it and takes capacity entries.
class RecordingList : public ui::ListBox {
 public:
  explicit RecordingList(int capacity) : capacity_(capacity) { desc_.name = "list"; }
  const ui::ControlDesc& Desc() const override { return desc_; }
  ui::Rect Bounds() const override { return {}; }
  void SetBounds(const ui::Rect&) override {}
  bool Visible() const override { return true; }
  void SetVisible(bool) override {}
  std::string Text() const override { return {}; }
  void SetText(const std::string&) override {}
  bool Enabled() const override { return true; }
  void SetEnabled(bool) override {}
  void BringToFront() override {}
  void SetFocus() override {}
  int Count() const override { return static_cast<int>(items.size()); }
  void Clear() override { items.clear(); }
  int ItemIndex() const override { return current; }
  // Marks are not these rules' concern.
  void SetMark(int, ui::Mark, const std::string&) override {}
  ui::Mark MarkOf(int) const override { return ui::Mark::None; }
  std::string TipOf(int) const override { return {}; }

  std::vector<std::string> items;
  int current = -1;
  bool platformFails = false;        // the platform's list cannot give an entry's text
  mutable std::vector<int> reached;  // every index a protected member was given

 protected:
  bool ItemAt(int i, std::string& text) const override {
    reached.push_back(i);
    text = items.at(i);
    return !platformFails;
  }
  bool AddItem(const std::string& text) override {
    if (Count() >= capacity_) return false;
    items.push_back(text);
    return true;
  }
  void DeleteAt(int i) override {
    reached.push_back(i);
    items.erase(items.begin() + i);
  }
  bool SelectedAt(int i) const override {
    reached.push_back(i);
    return false;
  }
  void SelectAt(int i, bool) override { reached.push_back(i); }
  void SetCurrent(int i) override { current = i; }

 private:
  ui::ControlDesc desc_;
  int capacity_;
};

// The message of the base::Error that op raises; empty when it raises none.
std::string ErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const base::Error& e) {
    return e.what();
  }
  return {};
}

// The list's rules hold for every front end: a front end is never handed an
// index that names no entry.
TEST(ListRules, AnIndexThatNamesNoEntryFailsBeforeTheFrontEndSeesIt) {
  RecordingList list(3);
  list.Append("a");
  list.Append("b");
  for (int bad : {-1, 2, 7}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { list.Item(bad); }), ui::kListIndexError);
    EXPECT_EQ(ErrorOf([&] { list.Delete(bad); }), ui::kListIndexError);
    EXPECT_EQ(ErrorOf([&] { list.Selected(bad); }), ui::kListIndexError);
    EXPECT_EQ(ErrorOf([&] { list.SetSelected(bad, true); }), ui::kListIndexError);
    list.current = 1;
    list.SetItemIndex(bad);
    EXPECT_EQ(list.current, -1) << "an index outside the entries clears the current entry";
  }
  EXPECT_TRUE(list.reached.empty());
  EXPECT_EQ(list.Count(), 2);

  list.SetItemIndex(1);
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(list.Item(1), "b");
  // A platform list that cannot give an entry's text fails as a bad index does.
  list.platformFails = true;
  EXPECT_EQ(ErrorOf([&] { list.Item(0); }), ui::kListIndexError);
}

TEST(ListRules, AnEntryTheListCannotTakeFailsAndKeepsTheEntriesBefore) {
  RecordingList list(2);
  list.Append("a");
  list.Append("b");
  EXPECT_EQ(ErrorOf([&] { list.Append("c"); }), ui::kListInsertError);
  EXPECT_EQ(list.items, (std::vector<std::string>{"a", "b"}));
}

TEST(ComboRules, ANumberOutsideTheEntriesClearsTheSelection) {
  headless::HeadlessApp app;
  Recorder owner;
  auto form = app.CreateForm(ui::EncodeOptionFormDesc(), owner);
  auto& bitRate = form->Get<ui::ComboBox>("cboBitRate");
  for (int n : {0, 5}) {
    bitRate.SetItemIndex(n);
    EXPECT_EQ(bitRate.ItemIndex(), n);
  }
  for (int bad : {6, -2}) {
    bitRate.SetItemIndex(3);
    bitRate.SetItemIndex(bad);
    EXPECT_EQ(bitRate.ItemIndex(), -1) << bad;
  }
}

// The full stop and the caption come from the form layer, not from each front end.
TEST(ErrorBox, ShowsTheMessageWithAFullStopUnderTheTitle) {
  headless::HeadlessApp app;
  app.SetTitle("Brimvale");
  app.ShowError("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています");
  EXPECT_EQ(app.errors, std::vector<std::string>{"ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています."});
  EXPECT_EQ(app.errorCaptions, std::vector<std::string>{"Brimvale"});
}

// Esc presses the cancel button while the keyboard reaches it, and nothing on a form without one.
TEST(EscapeKey, PressesTheCancelButtonOnlyWhileItCanBePressed) {
  headless::HeadlessApp app;
  Recorder owner;
  auto form = app.CreateForm(ui::EncodeOptionFormDesc(), owner);
  auto& dialog = static_cast<headless::HeadlessForm&>(*form);
  ASSERT_NE(ui::EscapeButton(dialog), nullptr);
  EXPECT_EQ(ui::EscapeButton(dialog)->name, "btnCancel");
  dialog.onShowModal = [](headless::HeadlessForm& f) {
    f.PressEscape();
    return ui::mrNone;
  };
  EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);

  for (auto off : {&ui::Control::SetEnabled, &ui::Control::SetVisible}) {
    auto& cancel = dialog.Get<ui::Control>("btnCancel");
    (cancel.*off)(false);
    EXPECT_EQ(ui::EscapeButton(dialog), nullptr);
    dialog.onShowModal = [](headless::HeadlessForm& f) {
      f.PressEscape();
      return ui::mrOk;
    };
    EXPECT_EQ(dialog.ShowModal(), ui::mrOk) << "Esc ends nothing while the cancel button is off";
    (cancel.*off)(true);
  }

  auto main = app.CreateForm(ui::MainFormDesc(), owner);
  EXPECT_EQ(ui::EscapeButton(*main), nullptr);
}

}  // namespace
