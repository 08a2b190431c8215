#include "app/main_form.h"

#include <algorithm>
#include <chrono>

#include "encode/command_line.h"
#include "settings/profile.h"
#include "text/text.h"

namespace app {

const char* const kEncoderStartFailed = "Ogg Vorbis Encoderが実行できませんでした。";
const char* const kLineBreakRefused = "名前に改行を含むファイルはリストに追加できません。";

namespace {

const char* const kAddFilter =
    "WAV・MP3ファイル (*.wav;*.mp3)|*.wav;*.mp3|WAVファイル (*.wav)|*.wav|"
    "MP3ファイル (*.mp3)|*.mp3|すべてのファイル (*.*)|*.*";
const char* const kEncoderFilter =
    "ogglame.exe|ogglame.exe|実行ファイル (*.exe)|*.exe|すべてのファイル (*.*)|*.*";

// Entries named in the failure message before the rest are only counted.
constexpr size_t kFailuresNamed = 5;
// Largest number of list entries read from the settings file.
constexpr int32_t kMaxListCount = 100000;
// How long a run waits, after a stop turned forcible, for an encoder that
// still has not ended before it gives up on it.
constexpr int kGiveUpAfterKillMs = 5000;

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Names with their line breaks shown, for a message.
std::string Visible(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\r') out += "[改行]";
    else out += c;
  }
  return out;
}

// "\n<name>" for the first few names, then how many more there are.
template <typename ToText>
std::string NameLines(const std::vector<std::string>& names, ToText toText) {
  std::string m;
  for (size_t i = 0; i < names.size() && i < kFailuresNamed; ++i) m += "\n" + toText(names[i]);
  if (names.size() > kFailuresNamed)
    m += "\nほか " + text::Decimal(static_cast<long long>(names.size() - kFailuresNamed)) + " 個";
  return m;
}

}  // namespace

TOggEncodeF::TOggEncodeF(Services& services)
    : s_(services),
      form_(services.app.CreateForm(ui::MainFormDesc(), *this)),
      lstSrcFile(form_->Get<ui::ListBox>("lstSrcFile")),
      edtOggPath(form_->Get<ui::Control>("edtOggPath")),
      edtOutputDir(form_->Get<ui::Control>("edtOutputDir")),
      pnlProgress(form_->Get<ui::Control>("pnlProgress")),
      lblFileName(form_->Get<ui::Control>("lblFileName")),
      lblNowCount(form_->Get<ui::Control>("lblNowCount")),
      lblTotalCount(form_->Get<ui::Control>("lblTotalCount")),
      folderDialog1_(services.folders, form_->NativeHandle(), services.traits.path) {
  edtOggPath.SetText(s_.traits.defaultEncoder);
}

void TOggEncodeF::Invoke(const std::string& h) {
  if (h == "btnStartEncodeClick") btnStartEncodeClick();
  else if (h == "btnStopEncodeClick") btnStopEncodeClick();
  else if (h == "btnAddListClick") btnAddListClick();
  else if (h == "btnDelListClick") btnDelListClick();
  else if (h == "btnClearListClick") btnClearListClick();
  else if (h == "lstSrcFileDblClick") lstSrcFileDblClick();
  else if (h == "btnBrowseOggClick") btnBrowseOggClick();
  else if (h == "btnBrowseOutputDirClick") btnBrowseOutputDirClick();
  else if (h == "btnOptionClick") btnOptionClick();
  else if (h == "btnAboutClick") btnAboutClick();
  else if (h == "btnExitClick") btnExitClick();
}

// ---- start-up and closing ----

void TOggEncodeF::FormShow() {
  // Drop acceptance is switched on by the front end for a form that accepts drops.
  LoadSettings();
  // A relative argument names a file of the folder the program was started in;
  // made absolute, it names the same file after a restart from elsewhere.
  std::vector<std::string> names;
  for (const std::string& arg : s_.args) names.push_back(s_.fs.AbsolutePath(arg));
  AppendNames(names);
}

void TOggEncodeF::AppendNames(const std::vector<std::string>& names) {
  std::vector<std::string> refused;
  struct Report {
    TOggEncodeF& form;
    std::vector<std::string>& refused;
    // Also when an append fails: what was refused before it is still said.
    ~Report() {
      if (!refused.empty()) form.ReportRefused(refused);
    }
  } report{*this, refused};
  for (const std::string& name : names) {
    if (HasLineBreak(name)) refused.push_back(name);
    else lstSrcFile.Append(name);
  }
}

void TOggEncodeF::ReportRefused(const std::vector<std::string>& refused) {
  s_.app.ShowMessage(kLineBreakRefused +
                     NameLines(refused, [this](const std::string& n) { return Visible(s_.app.ToUtf8(n)); }));
}

bool TOggEncodeF::FormCloseQuery() {
  // Before the settings were loaded a save would lose the file's list.
  if (!settingsLoaded_) return true;
  bool canClose = true;
  if (pnlProgress.Visible()) {
    btnStopEncodeClick();
    canClose = false;
  }
  try {
    SaveSettings();
    closeRefused_ = false;
  } catch (const ui::Error& e) {
    s_.app.ShowError(e.what());
    // Refuse the close once so the user sees what was not saved; the next request closes.
    if (!closeRefused_ && !endingSession_) {
      closeRefused_ = true;
      canClose = false;
    }
  }
  return canClose;
}

void TOggEncodeF::btnExitClick() { form_->Close(); }

void TOggEncodeF::EndSession() {
  endingSession_ = true;
  // A run ends by itself once stopped; its end closes the window.
  if (running_) {
    if (pnlProgress.Visible()) btnStopEncodeClick();
    return;
  }
  form_->Close();
}

void TOggEncodeF::btnAboutClick() {
  if (about_) about_->form().ShowModal();
}

void TOggEncodeF::btnBrowseOggClick() {
  ui::OpenFileOptions o;
  o.filter = kEncoderFilter;
  o.defaultExt = "exe";
  o.multiSelect = false;
  std::vector<std::string> files;
  if (!s_.app.OpenFiles(o, files) || files.empty()) return;
  // The Encoder path is saved too, so it takes no line break either.
  if (HasLineBreak(files.front())) ReportRefused({files.front()});
  else edtOggPath.SetText(files.front());
}

void TOggEncodeF::btnBrowseOutputDirClick() {
  if (folderDialog1_.Execute()) edtOutputDir.SetText(folderDialog1_.SelectedDir());
}

void TOggEncodeF::btnOptionClick() {
  SaveSettings();
  if (!options_) return;
  if (options_->form().ShowModal() == ui::mrOk) SaveSettings();
  else LoadSettings();
}

// ---- the source list ----

void TOggEncodeF::btnAddListClick() {
  ui::OpenFileOptions o;
  o.filter = kAddFilter;
  o.multiSelect = true;
  std::vector<std::string> files;
  if (!s_.app.OpenFiles(o, files)) return;
  AppendNames(files);
}

void TOggEncodeF::btnDelListClick() {
  int i = 0;
  while (i < lstSrcFile.Count()) {
    if (lstSrcFile.Selected(i)) lstSrcFile.Delete(i);
    else ++i;
  }
}

void TOggEncodeF::btnClearListClick() { lstSrcFile.Clear(); }

void TOggEncodeF::lstSrcFileDblClick() {
  const std::string entry = lstSrcFile.Item(lstSrcFile.ItemIndex());
  s_.app.OpenWithAssociated(entry);
}

void TOggEncodeF::WMDropFiles(ui::DropSource& drop) {
  const int n = drop.Count();
  std::vector<std::string> names;
  try {
    for (int i = 0; i < n; ++i) names.push_back(drop.Name(i));
  } catch (...) {
    drop.Finish();
    throw;
  }
  drop.Finish();
  AppendNames(names);
}

// ---- the batch run ----

bool TOggEncodeF::ConfirmOldEncoder(const std::string& encoderPath) {
  if (!encode::IsOldEncoder(encoderPath, s_.traits)) return true;
  const std::string message =
      "Ogg Vorbisエンコーダのバージョンが古いため\n"
      "正常にエンコード出来ない可能性があります。\n"
      "続けますか？";
  return s_.app.MessageBox(message, "警告", ui::MB_YESNO | ui::MB_ICONHAND) == ui::IDYES;
}

std::string TOggEncodeF::BuildOptionText() {
  if (!options_) return encode::BuildOptionText(1, false);
  return encode::BuildOptionText(options_->BitRateIndex(), options_->RawMode());
}

void TOggEncodeF::EnterProgressView() {
  form_->SetWindowState(ui::WindowState::Minimized);
  form_->SetClientSize(301, 60);
  ui::Rect r = pnlProgress.Bounds();
  r.left = 0;
  r.top = 0;
  pnlProgress.SetBounds(r);
  pnlProgress.SetVisible(true);
  pnlProgress.BringToFront();
  form_->SetWindowState(ui::WindowState::Normal);

  // The keyboard reaches Stop only: the controls outside the panel are hidden
  // under it, and Enter or an accelerator must not press one of them.
  focusBeforeRun_ = form_->FocusedControl();
  auto& stop = form_->Get<ui::Control>("btnStopEncode");
  form_->SetDefaultButton(stop);
  stop.SetFocus();
  const ui::FormDesc& desc = form_->Desc();
  for (const ui::ControlDesc& d : desc.controls) {
    if (d.tabOrder < 0) continue;
    bool inPanel = false;
    for (const ui::ControlDesc* p = &d; p && !inPanel; p = p->parent.empty() ? nullptr : desc.Find(p->parent))
      inPanel = p->name == "pnlProgress";
    ui::Control& c = form_->Get<ui::Control>(d.name);
    if (inPanel || !c.Enabled()) continue;
    c.SetEnabled(false);
    disabledForRun_.push_back(&c);
  }
}

void TOggEncodeF::LeaveProgressView() {
  form_->SetWindowState(ui::WindowState::Minimized);
  form_->SetClientSize(489, 225);
  pnlProgress.SetVisible(false);
  form_->SetWindowState(ui::WindowState::Normal);

  for (ui::Control* c : disabledForRun_) c->SetEnabled(true);
  disabledForRun_.clear();
  form_->SetDefaultButton(form_->Get<ui::Control>("btnStartEncode"));
  ui::Control* back = focusBeforeRun_ ? focusBeforeRun_ : &form_->Get<ui::Control>("btnStartEncode");
  focusBeforeRun_ = nullptr;
  if (back->Enabled()) back->SetFocus();
}

bool TOggEncodeF::IsOwnOutput(const std::string& source, const std::string& output) {
  if (text::SamePath(source, output, s_.traits.path)) return true;
  if (s_.fs.ComparablePath(source) == s_.fs.ComparablePath(output)) return true;
  // Links (symbolic or hard), short names and the like name one file by several paths.
  return s_.fs.Stat(source).SameFile(s_.fs.Stat(output));
}

void TOggEncodeF::btnStartEncodeClick() {
  // One run at a time: Start during a run does nothing.
  if (running_) return;
  if (!ConfirmOldEncoder(edtOggPath.Text())) return;
  running_ = true;
  struct RunEnd {
    TOggEncodeF& form;
    ~RunEnd() {
      form.running_ = false;
      // A session that ended during the run closes the window now that the run has saved.
      try {
        if (form.endingSession_) form.form_->Close();
      } catch (...) {
      }
    }
  } runEnd{*this};

  s_.encoder.Clear();
  const bool hide = options_ ? options_->HideConsole() : true;
  form_->SetTag(0);
  stopAsked_ = false;
  EnterProgressView();

  const std::string optionText = BuildOptionText();
  bool prepared = false;
  std::string folder;
  auto prepare = [&] {
    folder = encode::PrepareOutputFolder(edtOutputDir.Text(), s_.traits);
    s_.fs.ForceDirectories(folder);
    prepared = true;
  };
  if (!edtOutputDir.Text().empty()) prepare();
  lblTotalCount.SetText(text::Decimal(lstSrcFile.Count()));

  std::vector<std::string> failed;
  // The outputs handed to encoders in this run, as comparable paths and as
  // files, so that no entry writes over the output of an earlier one.
  std::set<std::string> claimedPaths;
  std::set<std::pair<uint64_t, uint64_t>> claimedFiles;
  auto claimFile = [&](const FileStamp& f) {
    if (f.exists) claimedFiles.insert({f.device, f.inode});
  };
  for (int i = 0; i < lstSrcFile.Count() && form_->Tag() == 0; ++i) {
    const std::string source = lstSrcFile.Item(i);
    const bool toFolder = !edtOutputDir.Text().empty();
    // A folder filled in during the run applies to the files that follow.
    if (toFolder && !prepared) prepare();
    const std::string output = encode::BuildOutputPath(source, toFolder ? &folder : nullptr, s_.traits);
    const std::string encoder = edtOggPath.Text();
    const ui::EncoderCommand command = encode::BuildCommand(encoder, optionText, source, output);
    lblFileName.SetText(text::FileNamePart(source, s_.traits.path));
    lblNowCount.SetText(text::Decimal(i + 1));

    if (encode::CheckEntry(encoder, source, output, command, s_.traits) != encode::Refusal::None ||
        IsOwnOutput(source, output)) {
      failed.push_back(source);
      continue;
    }
    const std::string outputKey = s_.fs.ComparablePath(output);
    // What stood at the output path before this encoder: Stop deletes the
    // output only when the encoder created or changed it.
    const FileStamp before = s_.fs.Stat(output);
    if (claimedPaths.count(outputKey) || (before.exists && claimedFiles.count({before.device, before.inode}))) {
      failed.push_back(source);
      continue;
    }
    claimedPaths.insert(outputKey);
    claimFile(before);
    if (!s_.encoder.Start(command, hide)) {
      s_.app.ShowMessage(kEncoderStartFailed);
      btnStopEncodeClick();
      return;
    }
    int code;
    using Clock = std::chrono::steady_clock;
    Clock::time_point forcedAt{};
    while (true) {
      s_.app.ProcessMessages();
      // After Stop, wake when the stop turns forcible, not a second later; once
      // it is forcible, look again now and then until the encoder is gone.
      const int grace = s_.encoder.StopGraceLeftMs();
      const int wait = grace < 0 ? 1000 : grace == 0 ? 50 : std::min(grace, 1000);
      s_.app.WaitForProcessOrInput(s_.encoder, wait);
      code = s_.encoder.ExitCode();
      if (code != ui::kStillActive) break;
      if (form_->Tag() != 0 && !stopAsked_) break;
      if (stopAsked_ && s_.encoder.StopGraceLeftMs() == 0) {
        // An encoder that outlives its forcible end (a hung device) is given up.
        if (forcedAt == Clock::time_point{}) forcedAt = Clock::now();
        else if (Clock::now() - forcedAt > std::chrono::milliseconds(kGiveUpAfterKillMs)) break;
      }
    }
    const FileStamp after = s_.fs.Stat(output);
    claimFile(after);
    if (stopAsked_) {
      // A stopped encoder leaves a file that only looks finished; an older
      // file it never touched stays.
      if (after.exists && after != before) s_.fs.RemoveFile(output);
      stopAsked_ = false;
    } else if (code != 0 || !after.exists) {
      // An encoder that ends without its output file has failed as well.
      failed.push_back(source);
    }
  }

  if (form_->Tag() == 0) {
    btnStopEncodeClick();
    lstSrcFile.Clear();
    for (const std::string& f : failed) lstSrcFile.Append(f);
    if (!failed.empty()) ReportFailures(failed);
  }
  SaveSettings();
}

void TOggEncodeF::ReportFailures(const std::vector<std::string>& failed) {
  const std::string m = "エンコードできなかったファイルが " + text::Decimal(static_cast<long long>(failed.size())) +
                        " 個あります。リストに残しました。";
  s_.app.ShowMessage(m + NameLines(failed, [this](const std::string& n) { return s_.app.ToUtf8(n); }));
}

void TOggEncodeF::btnStopEncodeClick() {
  form_->SetTag(1);
  // The encoder is asked to end; the run waits for it (and ends it forcibly
  // after its grace period) while the window goes on answering.
  if (s_.encoder.RequestStop()) stopAsked_ = true;
  LeaveProgressView();
}

// ---- settings ----

namespace {

// The four encode options in the order they are stored.
struct OptionKey {
  const char* key;
  int32_t (*get)(TEncodeOptionF&);
  void (*set)(TEncodeOptionF&, int32_t);
  int32_t (*def)(TEncodeOptionF&);
};

const OptionKey kOptionKeys[] = {
    {"BitRate", [](TEncodeOptionF& o) { return static_cast<int32_t>(o.BitRateIndex()); },
     [](TEncodeOptionF& o, int32_t v) { o.SetBitRateIndex(v); }, [](TEncodeOptionF&) { return int32_t{1}; }},
    {"RawMode", [](TEncodeOptionF& o) { return int32_t{o.RawMode()}; },
     [](TEncodeOptionF& o, int32_t v) { o.SetRawMode(v != 0); }, [](TEncodeOptionF&) { return int32_t{0}; }},
    {"HideConsole", [](TEncodeOptionF& o) { return int32_t{o.HideConsole()}; },
     [](TEncodeOptionF& o, int32_t v) { o.SetHideConsole(v != 0); }, [](TEncodeOptionF&) { return int32_t{1}; }},
    {"ShellExt", [](TEncodeOptionF& o) { return int32_t{o.ShellExt()}; },
     [](TEncodeOptionF& o, int32_t v) { o.SetShellExt(v != 0); },
     [](TEncodeOptionF& o) { return int32_t{o.ShellExt()}; }},
};

}  // namespace

void TOggEncodeF::LoadSettings() {
  settingsLoaded_ = true;
  std::string content;
  if (s_.settings.ReadContent(content) == SettingsStore::ReadResult::Unreadable) {
    // A file that is there but cannot be read keeps its list: the program
    // starts with the defaults and never saves over it.
    settingsUnreadable_ = true;
    content.clear();
    s_.app.MessageBox("設定ファイル " + s_.app.ToUtf8(s_.settings.Path()) +
                          " を読み込めません。\n既定の設定で起動します。このファイルには保存しません。",
                      s_.app.Title(), ui::MB_ICONHAND);
  }
  const settings::Profile ini(std::move(content), s_.traits.maxProfileValue);
  edtOggPath.SetText(ini.ReadString("Setting", "OggPath", edtOggPath.Text()));
  if (options_)
    for (const OptionKey& k : kOptionKeys) k.set(*options_, ini.ReadInteger("Option", k.key, k.def(*options_)));
  lstSrcFile.Clear();
  const int32_t count = ini.ReadInteger("List", "Count", 0);
  const int32_t n = std::min(count, kMaxListCount);
  for (int32_t i = 0; i < n; ++i) lstSrcFile.Append(ini.ReadString("List", text::Decimal(i), ""));
  if (count > kMaxListCount)
    s_.app.ShowMessage("設定ファイルのリストは " + text::Decimal(count) + " 個あります。先頭の " +
                       text::Decimal(kMaxListCount) + " 個だけを読み込みました。");
}

void TOggEncodeF::SaveSettings() {
  const auto refused = [&] { return ui::Error(s_.app.ToUtf8(s_.settings.Path()) + " に書き込めません"); };
  // The file is rewritten whole, so keys this program does not write stay; a
  // file that cannot be read is never replaced by one that lacks them.
  std::string content;
  if (settingsUnreadable_ || s_.settings.ReadContent(content) == SettingsStore::ReadResult::Unreadable)
    throw refused();
  settings::Profile ini(std::move(content), s_.traits.maxProfileValue);
  auto commit = [&] {
    if (!s_.settings.Write(ini.Serialize(s_.traits.newline))) throw refused();
  };
  // A line break would split the key; such a path never reaches the file.
  if (!HasLineBreak(edtOggPath.Text())) ini.WriteString("Setting", "OggPath", edtOggPath.Text());
  if (options_)
    for (const OptionKey& k : kOptionKeys) ini.WriteInteger("Option", k.key, k.get(*options_));
  try {
    if (options_ && options_->ShellExt()) s_.verb.Register();
    else s_.verb.Unregister();
  } catch (const ui::Error&) {
    // The keys before the verb step are kept; the list is not written.
    commit();
    throw;
  }
  const int n = lstSrcFile.Count();
  ini.WriteInteger("List", "Count", n);
  for (int i = 0; i < n; ++i) ini.WriteString("List", text::Decimal(i), lstSrcFile.Item(i));
  commit();
}

}  // namespace app
