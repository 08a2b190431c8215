// The rules every front end shares: handler names bound when a form is built,
// the tab order, what a click does, and the one policy for what a handler raises.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/headless/headless.h"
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

}  // namespace
