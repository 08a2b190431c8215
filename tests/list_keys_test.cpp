// The list's keys: Delete deletes the selection through the Delete command,
// Ctrl+A selects every entry, and a list switched off for a run answers neither.
#include <gtest/gtest.h>

#include "headless/headless.h"
#include "support/headless_program.h"
#include "ui/form_rules.h"

namespace {

class ListKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) List().Append(name);
  }
  ui::ListBox& List() { return program.Main().form().Get<ui::ListBox>("lstSrcFile"); }
  void Press(ui::ListKey key) { ui::ListKeyPressed(app, program.Main(), List(), key); }
  std::string Entries() {
    std::string s;
    for (int i = 0; i < List().Count(); ++i) s += List().Item(i) + (List().Selected(i) ? "*" : "");
    return s;
  }

  testsupport::HeadlessProgram rig;
  headless::HeadlessApp& app = rig.app;
  app::Program& program = rig.program;
};

TEST_F(ListKeys, DeleteRemovesExactlyTheSelectedEntries) {
  for (int i : {1, 2, 4}) List().SetSelected(i, true);
  Press(ui::ListKey::Delete);
  EXPECT_EQ(Entries(), "adf");
  Press(ui::ListKey::Delete);  // nothing selected: nothing goes
  EXPECT_EQ(Entries(), "adf");
  EXPECT_TRUE(app.errors.empty());
}

TEST_F(ListKeys, SelectAllSelectsEveryEntryAndDeleteThenEmptiesTheList) {
  List().SetSelected(3, true);
  Press(ui::ListKey::SelectAll);
  EXPECT_EQ(Entries(), "a*b*c*d*e*f*");
  Press(ui::ListKey::Delete);
  EXPECT_EQ(List().Count(), 0);
}

// During a run the list is switched off: its keys must not change the queue.
TEST_F(ListKeys, ADisabledListAnswersNeitherKey) {
  List().SetSelected(0, true);
  List().SetEnabled(false);
  Press(ui::ListKey::SelectAll);
  Press(ui::ListKey::Delete);
  EXPECT_EQ(Entries(), "a*bcdef");
}

}  // namespace
