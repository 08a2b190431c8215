/*
 * Builds the three window descriptions (the main window, the encode option dialog and the about
 * box) and holds the strings they share. Each Build function fills a FormDesc with ControlDesc
 * entries made by C, parents before children. The accessors at the end build each description
 * once, so every front end reads the same object. HandlerNames gathers the names that HandlerTable
 * checks against its owner's methods.
 */
#include "ui/forms.h"

#include <algorithm>

namespace ui {

const char* const kFontFace = "ＭＳ Ｐゴシック";
const char* const kAboutCopyright = "Copyright (C) 2026 Brimvale";
const char* const kAboutMail = "info@example.org";
const char* const kAboutHomePage = "https://brimvale.example.org/";

// Linear search by name: the first match wins, so a duplicated name hides the later entries, and
// an unknown name gives nullptr.
const ControlDesc* FormDesc::Find(const std::string& n) const {
  for (const auto& c : controls)
    if (c.name == n) return &c;
  return nullptr;
}

// Collects every control's onClick and onDeleteKey plus each menu item's onClick, skipping empty
// names and keeping the order first seen; btnDelListClick, named by both the delete button and the
// list's Delete key, is listed once.
std::vector<std::string> FormDesc::HandlerNames() const {
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  for (const auto& c : controls) {
    add(c.onClick);
    add(c.onDeleteKey);
  }
  for (const auto& m : popup) add(m.onClick);
  return names;
}

namespace {

// The defaults give a control outside the tab order (-1), with no flags and no click handler, as
// labels need.
ControlDesc C(std::string name, Kind kind, std::string parent, Rect r, std::string caption, int tab = -1,
              unsigned flags = 0, std::string onClick = {}) {
  ControlDesc d;
  d.name = std::move(name);
  d.kind = kind;
  d.parent = std::move(parent);
  d.bounds = r;
  d.caption = std::move(caption);
  d.tabOrder = tab;
  d.flags = flags;
  d.onClick = std::move(onClick);
  return d;
}

// The compact size is the smaller client area of the Progress view; its width of 301 matches
// pnlProgress.
FormDesc BuildMain() {
  FormDesc f;
  f.name = "OggEncodeF";
  f.className = "TOggEncodeF";
  f.caption = "Brimvale";
  f.clientWidth = 489;
  f.clientHeight = 225;
  f.compactWidth = 301;
  f.compactHeight = 60;
  f.left = 235;
  f.top = 139;
  f.border = FormDesc::Border::Single;
  f.minimizeBox = true;
  f.fontFace = kFontFace;
  f.acceptsDrops = true;
  auto& v = f.controls;
  ControlDesc label1 = C("Label1", Kind::Label, "", {8, 8, 67, 12}, "&Ogg Encoder:");
  label1.focusControl = "edtOggPath";
  v.push_back(label1);
  // Tab positions begin at 0 with the four bottom buttons, so this edit box comes fifth (4)
  // although it sits at the top.
  v.push_back(C("edtOggPath", Kind::Edit, "", {76, 4, 353, 20}, "oggenc.exe", 4));
  v.push_back(C("btnBrowseOgg", Kind::Button, "", {432, 4, 53, 20}, "参照(&1)...", 5, 0, "btnBrowseOggClick"));
  ControlDesc label2 = C("Label2", Kind::Label, "", {8, 32, 96, 12}, "エンコードリスト(&E):");
  label2.focusControl = "lstSrcFile";
  v.push_back(label2);
  v.push_back(C("btnAddList", Kind::Button, "", {108, 28, 61, 19}, "追加(&A)...", 6, 0, "btnAddListClick"));
  v.push_back(C("btnDelList", Kind::Button, "", {172, 28, 61, 19}, "削除", 7, 0, "btnDelListClick"));
  v.push_back(C("btnClearList", Kind::Button, "", {236, 28, 61, 19}, "クリア", 8, 0, "btnClearListClick"));
  // The play button runs the same handler as a double-click on the list and as the popup's last
  // item.
  v.push_back(C("btnPlaySound", Kind::Button, "", {304, 28, 61, 19}, "再生", 9, 0, "lstSrcFileDblClick"));
  ControlDesc list = C("lstSrcFile", Kind::ListBox, "", {4, 48, 481, 112}, "", 10, MultiSelect, "lstSrcFileDblClick");
  list.itemHeight = 12;
  // The Delete key in the list runs the delete button's handler (see ListKeyPressed).
  list.onDeleteKey = "btnDelListClick";
  v.push_back(list);
  ControlDesc label3 = C("Label3", Kind::Label, "", {8, 168, 95, 12}, "出力先フォルダ(&L):");
  // The accelerator L moves to the output folder box, the control the label stands beside.
  label3.focusControl = "edtOutputDir";
  v.push_back(label3);
  v.push_back(C("edtOutputDir", Kind::Edit, "", {104, 164, 325, 20}, "", 11));
  v.push_back(
      C("btnBrowseOutputDir", Kind::Button, "", {432, 164, 53, 20}, "参照(&2)...", 12, 0, "btnBrowseOutputDirClick"));
  // A 7-pixel-high group box flagged Rule draws the line above the bottom buttons; it keeps tab
  // position 14 but never takes the focus.
  v.push_back(C("GroupBox1", Kind::GroupBox, "", {0, 184, 489, 7}, "", 14, Rule));
  v.push_back(C("btnStartEncode", Kind::Button, "", {200, 196, 69, 25}, "開始(&G)...", 0, DefaultButton,
                "btnStartEncodeClick"));
  v.push_back(C("btnOption", Kind::Button, "", {272, 196, 69, 25}, "設定...", 1, 0, "btnOptionClick"));
  v.push_back(C("btnExit", Kind::Button, "", {344, 196, 69, 25}, "終了", 2, 0, "btnExitClick"));
  v.push_back(C("btnAbout", Kind::Button, "", {416, 196, 69, 25}, "About...", 3, 0, "btnAboutClick"));
  // Starts hidden with its top at 332, below the 225-pixel client height; TabOrder places its
  // children at its position 13, and only the stop button among them takes the focus.
  v.push_back(C("pnlProgress", Kind::Panel, "", {52, 332, 301, 61}, "", 13, Hidden | NoBorder));
  v.push_back(C("Panel1", Kind::Panel, "pnlProgress", {8, 8, 285, 19}, "", 0, BevelLowered));
  v.push_back(C("Label4", Kind::Label, "Panel1", {4, 3, 55, 12}, "ファイル名:"));
  v.push_back(C("lblFileName", Kind::Label, "Panel1", {64, 3, 217, 12}, ""));
  v.push_back(C("Panel2", Kind::Panel, "pnlProgress", {8, 32, 145, 19}, "", 1, BevelLowered));
  v.push_back(C("Label5", Kind::Label, "Panel2", {4, 3, 55, 12}, "ファイル数:"));
  // Both count labels are right-aligned, so their text grows leftwards from fixed right edges on
  // either side of the slash.
  v.push_back(C("lblNowCount", Kind::Label, "Panel2", {94, 3, 6, 12}, "1", -1, AlignRight));
  v.push_back(C("Label8", Kind::Label, "Panel2", {102, 3, 6, 12}, "/"));
  v.push_back(C("lblTotalCount", Kind::Label, "Panel2", {112, 3, 30, 12}, "00000", -1, AlignRight));
  v.push_back(
      C("btnStopEncode", Kind::Button, "pnlProgress", {156, 32, 137, 20}, "停止(&S)", 2, 0, "btnStopEncodeClick"));
  // How far the current file has come: a thin bar below the controls above,
  // inside the Progress view's 60 rows.
  v.push_back(C("barProgress", Kind::Progress, "pnlProgress", {8, 55, 285, 4}, ""));
  // Separators are items captioned "-" with no handler, which HandlerNames skips.
  f.popup = {
      {"K4", "エンコード開始", "btnStartEncodeClick"},    {"N1", "-", ""},
      {"K1", "リストに追加...", "btnAddListClick"},       {"K2", "リストから削除", "btnDelListClick"},
      {"K3", "リストをクリア", "btnClearListClick"},      {"N2", "-", ""},
      {"K5", "選択ファイルを再生", "lstSrcFileDblClick"},
  };
  return f;
}

FormDesc BuildEncodeOption() {
  FormDesc f;
  f.name = "EncodeOptionF";
  f.className = "TEncodeOptionF";
  f.caption = "エンコードオプション";
  f.clientWidth = 325;
  f.clientHeight = 185;
  f.centered = true;
  f.border = FormDesc::Border::Dialog;
  f.fontFace = kFontFace;
  auto& v = f.controls;
  // The sound and the output: the bit rate (or, without one, the quality), and
  // what a run does with an output that exists.
  v.push_back(C("GroupBox4", Kind::GroupBox, "", {8, 1, 309, 92}, "エンコードオプション", 0));
  ControlDesc l = C("Label1", Kind::Label, "GroupBox4", {8, 18, 75, 12}, "ビットレート(&B):");
  l.focusControl = "cboBitRate";
  v.push_back(l);
  ControlDesc cbo = C("cboBitRate", Kind::ComboBox, "GroupBox4", {84, 14, 101, 20}, "", 0);
  cbo.itemHeight = 12;
  // Entry 0 leaves the bit rate unset; the other entries are the rates offered.
  cbo.items = {"指定しない", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "350 kbps"};
  v.push_back(cbo);
  v.push_back(C("chkRawMode", Kind::CheckBox, "GroupBox4", {208, 16, 81, 17}, "&Rawモード", 1, Disabled));
  ControlDesc qualityLabel = C("Label3", Kind::Label, "GroupBox4", {8, 42, 75, 12}, "品質(&Q):");
  qualityLabel.focusControl = "cboQuality";
  v.push_back(qualityLabel);
  ControlDesc quality = C("cboQuality", Kind::ComboBox, "GroupBox4", {84, 38, 101, 20}, "", 2);
  quality.itemHeight = 12;
  quality.items = {"指定しない"};
  // Index 0 is unset, followed by qualities 0 to 10, so index q+1 means quality q; for example,
  // index 5 is quality 4.
  for (int q = 0; q <= 10; ++q) quality.items.push_back(std::to_string(q));
  v.push_back(quality);
  ControlDesc existsLabel =
      C("Label4", Kind::Label, "GroupBox4", {8, 66, 196, 12}, "出力先に同名のファイルがあるとき(&E):");
  existsLabel.focusControl = "cboIfExists";
  v.push_back(existsLabel);
  ControlDesc exists = C("cboIfExists", Kind::ComboBox, "GroupBox4", {208, 62, 93, 20}, "", 3);
  exists.itemHeight = 12;
  exists.items = {"上書きする", "スキップする"};
  v.push_back(exists);
  v.push_back(C("GroupBox1", Kind::GroupBox, "", {8, 96, 221, 81}, "その他", 1));
  v.push_back(C("chkShellExt", Kind::CheckBox, "GroupBox1", {8, 16, 205, 17}, "エクスプローラの右クリックに追加", 0));
  v.push_back(
      C("chkHideConsole", Kind::CheckBox, "GroupBox1", {8, 32, 197, 17}, "コンソールウィンドウを隠す", 1, Checked));
  ControlDesc jobsLabel = C("Label2", Kind::Label, "GroupBox1", {8, 58, 112, 12}, "同時エンコード数(&N):");
  jobsLabel.focusControl = "cboJobs";
  v.push_back(jobsLabel);
  ControlDesc jobs = C("cboJobs", Kind::ComboBox, "GroupBox1", {122, 54, 49, 20}, "", 2);
  jobs.itemHeight = 12;
  // Counts 1 to 16, so index n-1 means n jobs.
  for (int n = 1; n <= 16; ++n) jobs.items.push_back(std::to_string(n));
  v.push_back(jobs);
  // OK and Cancel end the dialog through their modal results (mrOk, mrCancel), not through
  // handlers; Cancel is also what EscapeButton returns while it is reachable.
  ControlDesc ok = C("btnOk", Kind::Button, "", {240, 102, 77, 23}, "OK", 2, DefaultButton);
  ok.modalResult = 1;
  v.push_back(ok);
  ControlDesc cancel = C("btnCancel", Kind::Button, "", {240, 130, 77, 23}, "Cancel", 3, CancelButton);
  cancel.modalResult = 2;
  v.push_back(cancel);
  return f;
}

FormDesc BuildAbout() {
  FormDesc f;
  f.name = "AboutF";
  f.className = "TAboutF";
  f.caption = "バージョン情報";
  f.clientWidth = 235;
  f.clientHeight = 90;
  f.centered = true;
  f.border = FormDesc::Border::Dialog;
  f.fontFace = kFontFace;
  auto& v = f.controls;
  // The three headings: engraved, a white copy one pixel right and down.
  ControlDesc::Look3D engraved;
  engraved.backFont = port::clWhite;
  engraved.font3D = true;
  engraved.drawOutLine = false;
  engraved.fontDepth = 1;
  engraved.edgeDepth = 10;
  engraved.outLineColor = port::clBlack;
  // Each heading is a copy taken from the list; it receives the shared look and is then stored.
  // All three are centred and outside the tab order.
  for (ControlDesc heading : {C("ExLabel1", Kind::ExLabel, "", {8, 6, 221, 12}, "Brimvale", -1, AlignCenter),
                              C("ExLabel2", Kind::ExLabel, "", {8, 18, 221, 12}, "Version 1.01", -1, AlignCenter),
                              C("ExLabel3", Kind::ExLabel, "", {8, 34, 221, 12}, kAboutCopyright, -1, AlignCenter)}) {
    heading.look3D = engraved;
    v.push_back(heading);
  }
  ControlDesc mail = C("ProUrlLabel1", Kind::UrlLabel, "", {106, 47, 119, 12}, kAboutMail, -1, AlignCenter);
  // The mail label's link is a mailto: address built from kAboutMail.
  mail.url = std::string("mailto:") + kAboutMail;
  mail.hint = "メール";
  mail.fontColor = port::clBlue;
  v.push_back(mail);
  ControlDesc banner = C("ProUrlImage1", Kind::UrlImage, "", {8, 50, 88, 31}, "");
  banner.url = kAboutHomePage;
  banner.hint = "ホームページ";
  banner.picture = "banner";
  v.push_back(banner);
  // This button has no modal result, so its owner's HandlerTable must bind Button1Click, or
  // construction throws.
  v.push_back(C("Button1", Kind::Button, "", {104, 62, 121, 21}, "OK", 0, 0, "Button1Click"));
  return f;
}

}  // namespace

// Built on the first call; later calls return the same object, which lives until the program ends.
const FormDesc& MainFormDesc() {
  static const FormDesc d = BuildMain();
  return d;
}

const FormDesc& EncodeOptionFormDesc() {
  static const FormDesc d = BuildEncodeOption();
  return d;
}

const FormDesc& AboutFormDesc() {
  static const FormDesc d = BuildAbout();
  return d;
}

}  // namespace ui
