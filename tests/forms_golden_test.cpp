// The three windows as they are laid out, written down as literal values: a
// changed bound, caption, tab position or accelerator in the form
// descriptions fails here, whatever the front ends make of them.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "ui/form_rules.h"
#include "ui/forms.h"

namespace ui {
// Bounds in test messages as left,top widthxheight.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << r.left << "," << r.top << " " << r.width << "x" << r.height;
}
}  // namespace ui

namespace {

// One control's expected description. parent is the containing control's name, empty for controls
// placed directly on the form. tab is the position among siblings of the same parent: Panel1,
// Panel2 and btnStopEncode are 0, 1 and 2 under pnlProgress.
struct Golden {
  const char* name;
  const char* parent;
  ui::Rect bounds;
  const char* caption;
  int tab;                // -1: not in the tab order
  char key;               // the Alt+key the caption's "&" marks, 0 for none
  const char* keyTarget;  // the control that key reaches
};

// A form's expected caption, client size, compact size, controls in description order, and the
// flattened focus order.
struct GoldenForm {
  const char* caption;
  int clientWidth, clientHeight;
  int compactWidth, compactHeight;
  std::vector<Golden> controls;
  std::vector<const char*> tabOrder;  // the controls that take the focus, in order
};

// GroupBox1 has tab 14 but is absent from the focus order because group boxes take no focus.
// pnlProgress sits at position 13, yet of its children only btnStopEncode takes focus, so it
// follows btnBrowseOutputDir. Labels with an accelerator name the control they focus; buttons name
// themselves.
const GoldenForm kMain{
    "Brimvale",
    489,
    225,
    301,
    60,
    {
        {"Label1", "", {8, 8, 67, 12}, "&Ogg Encoder:", -1, 'O', "edtOggPath"},
        {"edtOggPath", "", {76, 4, 353, 20}, "oggenc.exe", 4, 0, ""},
        {"btnBrowseOgg", "", {432, 4, 53, 20}, "参照(&1)...", 5, '1', "btnBrowseOgg"},
        {"Label2", "", {8, 32, 96, 12}, "エンコードリスト(&E):", -1, 'E', "lstSrcFile"},
        {"btnAddList", "", {108, 28, 61, 19}, "追加(&A)...", 6, 'A', "btnAddList"},
        {"btnDelList", "", {172, 28, 61, 19}, "削除", 7, 0, ""},
        {"btnClearList", "", {236, 28, 61, 19}, "クリア", 8, 0, ""},
        {"btnPlaySound", "", {304, 28, 61, 19}, "再生", 9, 0, ""},
        {"lstSrcFile", "", {4, 48, 481, 112}, "", 10, 0, ""},
        {"Label3", "", {8, 168, 95, 12}, "出力先フォルダ(&L):", -1, 'L', "edtOutputDir"},
        {"edtOutputDir", "", {104, 164, 325, 20}, "", 11, 0, ""},
        {"btnBrowseOutputDir", "", {432, 164, 53, 20}, "参照(&2)...", 12, '2', "btnBrowseOutputDir"},
        {"GroupBox1", "", {0, 184, 489, 7}, "", 14, 0, ""},
        {"btnStartEncode", "", {200, 196, 69, 25}, "開始(&G)...", 0, 'G', "btnStartEncode"},
        {"btnOption", "", {272, 196, 69, 25}, "設定...", 1, 0, ""},
        {"btnExit", "", {344, 196, 69, 25}, "終了", 2, 0, ""},
        {"btnAbout", "", {416, 196, 69, 25}, "About...", 3, 0, ""},
        {"pnlProgress", "", {52, 332, 301, 61}, "", 13, 0, ""},
        {"Panel1", "pnlProgress", {8, 8, 285, 19}, "", 0, 0, ""},
        {"Label4", "Panel1", {4, 3, 55, 12}, "ファイル名:", -1, 0, ""},
        {"lblFileName", "Panel1", {64, 3, 217, 12}, "", -1, 0, ""},
        {"Panel2", "pnlProgress", {8, 32, 145, 19}, "", 1, 0, ""},
        {"Label5", "Panel2", {4, 3, 55, 12}, "ファイル数:", -1, 0, ""},
        {"lblNowCount", "Panel2", {94, 3, 6, 12}, "1", -1, 0, ""},
        {"Label8", "Panel2", {102, 3, 6, 12}, "/", -1, 0, ""},
        {"lblTotalCount", "Panel2", {112, 3, 30, 12}, "00000", -1, 0, ""},
        {"btnStopEncode", "pnlProgress", {156, 32, 137, 20}, "停止(&S)", 2, 'S', "btnStopEncode"},
        {"barProgress", "pnlProgress", {8, 55, 285, 4}, "", -1, 0, ""},
    },
    {"btnStartEncode", "btnOption", "btnExit", "btnAbout", "edtOggPath", "btnBrowseOgg", "btnAddList", "btnDelList",
     "btnClearList", "btnPlaySound", "lstSrcFile", "edtOutputDir", "btnBrowseOutputDir", "btnStopEncode"},
};

// Positions restart inside each group box. The flattened order therefore visits GroupBox4's four
// focusable children, then GroupBox1's three, then btnOk (2) and btnCancel (3).
const GoldenForm kOptions{
    "エンコードオプション",
    325,
    185,
    0,
    0,
    {
        {"GroupBox4", "", {8, 1, 309, 92}, "エンコードオプション", 0, 0, ""},
        {"Label1", "GroupBox4", {8, 18, 75, 12}, "ビットレート(&B):", -1, 'B', "cboBitRate"},
        {"cboBitRate", "GroupBox4", {84, 14, 101, 20}, "", 0, 0, ""},
        {"chkRawMode", "GroupBox4", {208, 16, 81, 17}, "&Rawモード", 1, 'R', "chkRawMode"},
        {"Label3", "GroupBox4", {8, 42, 75, 12}, "品質(&Q):", -1, 'Q', "cboQuality"},
        {"cboQuality", "GroupBox4", {84, 38, 101, 20}, "", 2, 0, ""},
        {"Label4", "GroupBox4", {8, 66, 196, 12}, "出力先に同名のファイルがあるとき(&E):", -1, 'E', "cboIfExists"},
        {"cboIfExists", "GroupBox4", {208, 62, 93, 20}, "", 3, 0, ""},
        {"GroupBox1", "", {8, 96, 221, 81}, "その他", 1, 0, ""},
        {"chkShellExt", "GroupBox1", {8, 16, 205, 17}, "エクスプローラの右クリックに追加", 0, 0, ""},
        {"chkHideConsole", "GroupBox1", {8, 32, 197, 17}, "コンソールウィンドウを隠す", 1, 0, ""},
        {"Label2", "GroupBox1", {8, 58, 112, 12}, "同時エンコード数(&N):", -1, 'N', "cboJobs"},
        {"cboJobs", "GroupBox1", {122, 54, 49, 20}, "", 2, 0, ""},
        {"btnOk", "", {240, 102, 77, 23}, "OK", 2, 0, ""},
        {"btnCancel", "", {240, 130, 77, 23}, "Cancel", 3, 0, ""},
    },
    {"cboBitRate", "chkRawMode", "cboQuality", "cboIfExists", "chkShellExt", "chkHideConsole", "cboJobs", "btnOk",
     "btnCancel"},
};

// Only Button1 takes focus; every other control here has tab -1.
const GoldenForm kAbout{
    "バージョン情報",
    235,
    90,
    0,
    0,
    {
        {"ExLabel1", "", {8, 6, 221, 12}, "Brimvale", -1, 0, ""},
        {"ExLabel2", "", {8, 18, 221, 12}, "Version 1.01", -1, 0, ""},
        {"ExLabel3", "", {8, 34, 221, 12}, "Copyright (C) 2026 Brimvale", -1, 0, ""},
        {"ProUrlLabel1", "", {106, 47, 119, 12}, "info@example.org", -1, 0, ""},
        {"ProUrlImage1", "", {8, 50, 88, 31}, "", -1, 0, ""},
        {"Button1", "", {104, 62, 121, 21}, "OK", 0, 0, ""},
    },
    {"Button1"},
};

// The key a caption's "&" marks ("&&" is a plain "&"), upper-cased; 0 for none.
char AcceleratorOf(const std::string& caption) {
  // The loop stops one short of the end, so a lone "&" at the end marks nothing. For "&&x" the
  // pair is skipped, i lands past the last useful index, and the result is 0.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // The byte goes through unsigned char because std::toupper on a negative char, such as a UTF-8
    // byte, is undefined. "&Rawモード" gives 'R'; "参照(&1)..." gives '1'.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

struct Case {
  const char* form;
  const ui::FormDesc& (*desc)();
  const GoldenForm& golden;
};

// Lets gtest print a failing parameter as its form name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.form; }

class FormsAsLaidOut : public testing::TestWithParam<Case> {};

TEST_P(FormsAsLaidOut, MatchTheWrittenDownLayout) {
  const ui::FormDesc& d = GetParam().desc();
  const GoldenForm& g = GetParam().golden;
  EXPECT_EQ(d.name, GetParam().form);
  EXPECT_EQ(d.caption, g.caption);
  EXPECT_EQ(d.clientWidth, g.clientWidth);
  EXPECT_EQ(d.clientHeight, g.clientHeight);
  EXPECT_EQ(d.compactWidth, g.compactWidth);
  EXPECT_EQ(d.compactHeight, g.compactHeight);

  // Asserting the sizes first keeps the index loop inside d.controls. The loop compares controls
  // by position, so a reordering fails too.
  ASSERT_EQ(d.controls.size(), g.controls.size());
  for (size_t i = 0; i < g.controls.size(); ++i) {
    const Golden& want = g.controls[i];
    const ui::ControlDesc& c = d.controls[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(c.name, want.name);
    EXPECT_EQ(c.parent, want.parent);
    EXPECT_EQ(c.bounds, want.bounds);
    EXPECT_EQ(c.caption, want.caption);
    EXPECT_EQ(c.tabOrder, want.tab);
    EXPECT_EQ(AcceleratorOf(c.caption), want.key);
    if (want.key) {
      // The key reaches focusControl when one is set, and the control itself otherwise. So Label1
      // maps to edtOggPath, and btnBrowseOgg maps to btnBrowseOgg.
      EXPECT_EQ(c.focusControl.empty() ? c.name : c.focusControl, want.keyTarget);
    }
  }

  std::vector<std::string> order;
  for (const ui::ControlDesc* c : ui::TabOrder(d)) order.push_back(c->name);
  EXPECT_EQ(order, std::vector<std::string>(g.tabOrder.begin(), g.tabOrder.end()));
}

// The generator names each instance by its form, as in OggEncodeF, so a failure shows which window
// differs.
INSTANTIATE_TEST_SUITE_P(Forms, FormsAsLaidOut,
                         testing::Values(Case{"OggEncodeF", &ui::MainFormDesc, kMain},
                                         Case{"EncodeOptionF", &ui::EncodeOptionFormDesc, kOptions},
                                         Case{"AboutF", &ui::AboutFormDesc, kAbout}),
                         [](const auto& param_info) { return std::string(param_info.param.form); });

}  // namespace
