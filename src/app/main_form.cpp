#include "app/main_form.h"

#include "app/run_title.h"

#include <cstdint>
#include <exception>
#include <memory>

#include "app/folder_intake.h"
#include "app/instances.h"
#include "base/text.h"
#include "encode/command_line.h"

namespace app {

const char* const kEncoderStartFailed = "Ogg Vorbis Encoderが実行できませんでした。";
const char* const kLineBreakRefused = "名前に改行を含むファイルはリストに追加できません。";
const char* const kNoAudioInFolder = "次のフォルダに音声ファイルはありません。";
const char* const kNoProgramToPlay = "このファイルを開くプログラムがありません。";

namespace {

// The first entry is the one shown first; every audio file the encoder takes comes last.
const char* const kAddFilter =
    "WAV・MP3ファイル (*.wav;*.mp3)|*.wav;*.mp3|WAVファイル (*.wav)|*.wav|"
    "MP3ファイル (*.mp3)|*.mp3|すべてのファイル (*.*)|*.*|"
    "音声ファイル (*.wav;*.mp3;*.flac;*.aif;*.aiff)|*.wav;*.mp3;*.flac;*.aif;*.aiff";

// Entries named in the failure message before the rest are only counted.
constexpr size_t kFailuresNamed = 5;

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The journal of the folders that hold temporary outputs, beside the settings file.
std::string JournalPath(const std::string& settingsPath, const text::PathRules& rules) {
  const size_t sep = text::FindLastOf(settingsPath, rules.separators, rules.codePage);
  return (sep == std::string::npos ? std::string() : settingsPath.substr(0, sep + 1)) + "brimvale.parts";
}

// Names with their line breaks shown, for a message.
std::string Visible(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\r')
      out += "[改行]";
    else
      out += c;
  }
  return out;
}

// "\n<name>" for the first few names, then how many more there are (of
// total, when names holds only the first few).
template <typename Item, typename ToText>
std::string NameLines(const std::vector<Item>& names, ToText toText, size_t total = SIZE_MAX) {
  if (total == SIZE_MAX) total = names.size();
  std::string m;
  for (size_t i = 0; i < names.size() && i < kFailuresNamed; ++i) m += "\n" + toText(names[i]);
  if (total > kFailuresNamed) m += "\nほか " + text::Decimal(static_cast<long long>(total - kFailuresNamed)) + " 個";
  return m;
}

}  // namespace

TOggEncodeF::TOggEncodeF(Services& services, TAboutF& about, TEncodeOptionF& options)
    : s_(services),
      about_(about),
      options_(options),
      form_(services.app.CreateForm(ui::MainFormDesc(), *this)),
      handlers_(form_->Desc(),
                {
                    {"btnStartEncodeClick", &TOggEncodeF::btnStartEncodeClick},
                    {"btnStopEncodeClick", &TOggEncodeF::btnStopEncodeClick},
                    {"btnAddListClick", &TOggEncodeF::btnAddListClick},
                    {"btnDelListClick", &TOggEncodeF::btnDelListClick},
                    {"btnClearListClick", &TOggEncodeF::btnClearListClick},
                    {"lstSrcFileDblClick", &TOggEncodeF::lstSrcFileDblClick},
                    {"btnBrowseOggClick", &TOggEncodeF::btnBrowseOggClick},
                    {"btnBrowseOutputDirClick", &TOggEncodeF::btnBrowseOutputDirClick},
                    {"btnOptionClick", &TOggEncodeF::btnOptionClick},
                    {"btnAboutClick", &TOggEncodeF::btnAboutClick},
                    {"btnExitClick", &TOggEncodeF::btnExitClick},
                }),
      lstSrcFile(form_->Get<ui::ListBox>("lstSrcFile")),
      edtOggPath(form_->Get<ui::Control>("edtOggPath")),
      edtOutputDir(form_->Get<ui::Control>("edtOutputDir")),
      pnlProgress(form_->Get<ui::Control>("pnlProgress")),
      lblFileName(form_->Get<ui::Control>("lblFileName")),
      lblNowCount(form_->Get<ui::Control>("lblNowCount")),
      lblTotalCount(form_->Get<ui::Control>("lblTotalCount")),
      barProgress(form_->Get<ui::ProgressBar>("barProgress")),
      folderDialog1_(services.folders, form_->NativeHandle(), services.traits.path),
      settingsFile_(services.settings, services.traits.maxProfileValue, services.traits.newline,
                    [&app = services.app](const std::string& t) { return app.ToUtf8(t); }),
      temps_(services.fs, services.traits.path, JournalPath(services.settings.Path(), services.traits.path)) {
  edtOggPath.SetText(s_.traits.defaultEncoder);
}

void TOggEncodeF::Invoke(const std::string& handler) { handlers_.Run(*this, handler); }

// ---- start-up and closing ----

void TOggEncodeF::FormShow() {
  // Other starts are heard only now: what they send goes after the loaded
  // list (which replaces the list) and this start's own arguments. Also when
  // FormShow fails, or later starts would wait for nothing.
  struct Listen {
    TOggEncodeF& form;
    ~Listen() {
      if (!form.channel_) return;
      form.accepting_ = true;
      form.channel_->Listen(form, form.form_->NativeHandle());
    }
  } listen{*this};
  // What a killed run left beside its outputs goes once the window is up.
  s_.app.Post([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) temps_.RemoveAbandoned();
  });
  // Drop acceptance is switched on by the front end for a form that accepts drops.
  LoadSettings();
  // A relative argument names a file of the folder the program was started in;
  // made absolute, it names the same file after a restart from elsewhere.
  std::vector<std::string> names;
  for (const std::string& arg : s_.args) names.push_back(s_.fs.AbsolutePath(arg));
  AppendNames(names);
}

void TOggEncodeF::Receive(const std::string& message) {
  // This runs inside the channel's handler: a modal box here would take the
  // next message in its own loop, box within box. Refused names wait for one
  // posted report, and an error is posted to the top-level error box.
  try {
    std::vector<std::string> handed;
    if (!UnpackNames(message, handed)) return;
    if (handed.empty()) {
      form_->Activate();
      return;
    }
    // Folders become their audio files here too; a folder without any is
    // said in a posted box, as refusals are.
    Intake intake = ExpandFolders(s_.fs, s_.traits.path, handed);
    if (!intake.emptyFolders.empty())
      s_.app.Post([this, alive = std::weak_ptr<int>(alive_), empty = intake.emptyFolders] {
        if (alive.lock()) ReportEmptyFolders(empty);
      });
    const std::vector<std::string>& names = intake.names;
    // As arguments are: during a run too, which then encodes them.
    for (const std::string& n : names) {
      if (HasLineBreak(n)) {
        RefuseHanded(n);
        continue;
      }
      if (inOptions_) handedInOptions_.push_back(n);
      lstSrcFile.Append(n);
    }
  } catch (...) {
    s_.app.Post([e = std::current_exception()] { std::rethrow_exception(e); });
  }
}

void TOggEncodeF::RefuseHanded(const std::string& name) {
  if (handedRefused_.size() < kFailuresNamed) handedRefused_.push_back(name);
  ++handedRefusedCount_;
  PostRefusalReport();
}

void TOggEncodeF::PostRefusalReport() {
  // While a report is posted or open, refusals join the next one.
  if (refusalPosted_ || handedRefusedCount_ == 0) return;
  refusalPosted_ = true;
  s_.app.Post([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.lock()) return;
    std::vector<std::string> names;
    names.swap(handedRefused_);
    const size_t count = handedRefusedCount_;
    handedRefusedCount_ = 0;
    struct Next {
      TOggEncodeF& form;
      // What was refused while this box was open gets the next box.
      ~Next() {
        form.refusalPosted_ = false;
        form.PostRefusalReport();
      }
    } next{*this};
    ShowRefused(names, count);
  });
}

void TOggEncodeF::AppendNames(const std::vector<std::string>& given) {
  // A folder becomes the audio files below it.
  const Intake intake = ExpandFolders(s_.fs, s_.traits.path, given);
  const std::vector<std::string>& names = intake.names;
  std::vector<std::string> refused;
  struct Report {
    TOggEncodeF& form;
    std::vector<std::string>& refused;
    const std::vector<std::string>& empty;
    // Also when an append fails: what was refused before it is still said.
    ~Report() {
      if (!refused.empty()) form.ReportRefused(refused);
      if (!empty.empty()) form.ReportEmptyFolders(empty);
    }
  } report{*this, refused, intake.emptyFolders};
  for (const std::string& name : names) {
    if (HasLineBreak(name))
      refused.push_back(name);
    else
      lstSrcFile.Append(name);
  }
}

void TOggEncodeF::ReportRefused(const std::vector<std::string>& refused) { ShowRefused(refused, refused.size()); }

void TOggEncodeF::ReportEmptyFolders(const std::vector<std::string>& folders) {
  s_.app.ShowMessage(kNoAudioInFolder + NameLines(folders, [this](const std::string& n) { return s_.app.ToUtf8(n); }));
}

void TOggEncodeF::ShowRefused(const std::vector<std::string>& first, size_t count) {
  s_.app.ShowMessage(kLineBreakRefused +
                     NameLines(
                         first, [this](const std::string& n) { return Visible(s_.app.ToUtf8(n)); }, count));
}

bool TOggEncodeF::FormCloseQuery() {
  // Before the settings were loaded a save would lose the file's list.
  if (!settingsFile_.Loaded()) return true;
  // Names whose senders were told they are taken go in before this save.
  // Names handed over after it would be lost with the window: their senders
  // wait, and try again while the close is still open.
  if (channel_ && accepting_) channel_->Settle();
  accepting_ = false;
  struct Reopen {
    TOggEncodeF& form;
    bool& canClose;
    ~Reopen() { form.accepting_ = form.channel_ && !canClose; }
  };
  bool canClose = true;
  Reopen reopen{*this, canClose};
  if (pnlProgress.Visible()) {
    btnStopEncodeClick();
    canClose = false;
  }
  try {
    SaveSettings();
    closeRefused_ = false;
  } catch (const base::Error& e) {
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
  if (run_) {
    if (pnlProgress.Visible()) btnStopEncodeClick();
    return;
  }
  form_->Close();
}

void TOggEncodeF::btnAboutClick() { about_.form().ShowModal(); }

void TOggEncodeF::btnBrowseOggClick() {
  ui::OpenFileOptions o;
  // The platform's filters: on Windows ogglame.exe, executables and all files;
  // on Linux executables first, since the encoder has no extension there.
  o.filter = s_.traits.encoderFilter;
  o.executableFilter = s_.traits.executableFilter;
  o.defaultExt = "exe";
  o.multiSelect = false;
  std::vector<std::string> files;
  if (!s_.app.OpenFiles(o, files) || files.empty()) return;
  // The Encoder path is saved too, so it takes no line break either.
  if (HasLineBreak(files.front()))
    ReportRefused({files.front()});
  else
    edtOggPath.SetText(files.front());
}

void TOggEncodeF::btnBrowseOutputDirClick() {
  if (folderDialog1_.Execute()) edtOutputDir.SetText(folderDialog1_.SelectedDir());
}

void TOggEncodeF::btnOptionClick() {
  SaveSettings();
  handedInOptions_.clear();
  inOptions_ = true;
  int result;
  try {
    result = options_.form().ShowModal();
  } catch (...) {
    inOptions_ = false;
    throw;
  }
  inOptions_ = false;
  if (result == ui::mrOk) {
    SaveSettings();
  } else {
    // The reload brings back the list saved before the dialog: what other
    // starts handed over meanwhile follows it again.
    LoadSettings();
    std::vector<std::string> handed;
    handed.swap(handedInOptions_);
    AppendNames(handed);
  }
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
    if (lstSrcFile.Selected(i)) {
      lstSrcFile.Delete(i);
      // A run in progress keeps its place: no entry after this one is skipped.
      if (run_) run_->EntryRemoved(i);
    } else {
      ++i;
    }
  }
}

void TOggEncodeF::btnClearListClick() {
  lstSrcFile.Clear();
  if (run_) run_->ListCleared();
}

std::string TOggEncodeF::StartFailedWhere(const std::string& encoder) {
  const std::string shown = "「" + s_.app.ToUtf8(encoder) + "」";
  // A bare name is looked for; a path is taken as it is.
  if (text::FindLastOf(encoder, s_.traits.path.separators, s_.traits.path.codePage) == std::string::npos)
    return shown + "を" + s_.traits.encoderSearch + "で探しました。";
  return shown + "を実行しようとしました。";
}

void TOggEncodeF::lstSrcFileDblClick() {
  const std::string entry = lstSrcFile.Item(lstSrcFile.ItemIndex());
  if (!s_.app.OpenWithAssociated(entry)) s_.app.ShowMessage(kNoProgramToPlay + ("\n" + s_.app.ToUtf8(entry)));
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
  return encode::BuildOptionText(options_.BitRateIndex(), options_.RawMode(), options_.Quality());
}

void TOggEncodeF::EnterProgressView() {
  form_->SetWindowState(ui::WindowState::Minimized);
  form_->SetClientSize(form_->Desc().compactWidth, form_->Desc().compactHeight);
  ui::Rect r = pnlProgress.Bounds();
  r.left = 0;
  r.top = 0;
  pnlProgress.SetBounds(r);
  barProgress.SetPosition(0);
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
  form_->SetClientSize(form_->Desc().clientWidth, form_->Desc().clientHeight);
  pnlProgress.SetVisible(false);
  barProgress.SetPosition(ui::ProgressBar::kNone);
  form_->SetWindowState(ui::WindowState::Normal);

  for (ui::Control* c : disabledForRun_) c->SetEnabled(true);
  disabledForRun_.clear();
  form_->SetDefaultButton(form_->Get<ui::Control>("btnStartEncode"));
  ui::Control* back = focusBeforeRun_ ? focusBeforeRun_ : &form_->Get<ui::Control>("btnStartEncode");
  focusBeforeRun_ = nullptr;
  if (back->Enabled()) back->SetFocus();
}

void TOggEncodeF::btnStartEncodeClick() {
  // One run at a time: Start during a run does nothing.
  if (run_) return;
  if (!ConfirmOldEncoder(edtOggPath.Text())) return;
  EncodeRun run(s_,
                {*form_, lstSrcFile, edtOggPath, edtOutputDir, lblFileName, lblNowCount, lblTotalCount, &barProgress,
                 &form_->Get<ui::Control>("Label8")},
                temps_);
  run_ = &run;
  struct RunEnd {
    TOggEncodeF& form;
    const int exceptions = std::uncaught_exceptions();
    ~RunEnd() {
      form.run_ = nullptr;
      try {
        // A run left by an error (already reported) gives the window back.
        if (std::uncaught_exceptions() > exceptions) {
          form.form_->SetTag(1);
          form.LeaveProgressView();
        }
        // A session that ended during the run closes the window now that the run has saved.
        if (form.endingSession_) form.form_->Close();
      } catch (...) {
      }
    }
  } runEnd{*this};

  // The system stays awake while the run goes on, however it ends.
  struct Awake {
    port::RunCare* care;
    explicit Awake(port::RunCare* c) : care(c) {
      if (care) care->KeepAwake(true);
    }
    ~Awake() {
      try {
        if (care) care->KeepAwake(false);
      } catch (...) {
      }
    }
  } awake(s_.care);

  s_.encoder.Clear();
  const bool hide = !s_.traits.encoderConsole || options_.HideConsole();
  form_->SetTag(0);
  EnterProgressView();
  EncodeRun::Options o;
  o.optionText = BuildOptionText();
  o.hideConsole = hide;
  o.jobs = options_.Jobs();
  o.skipExisting = options_.SkipExisting();
  o.bitRateIndex = options_.BitRateIndex();
  o.rawMode = options_.RawMode();
  if (run.Run(o) == EncodeRun::End::StartFailed) {
    s_.app.ShowMessage(kEncoderStartFailed + ("\n" + StartFailedWhere(edtOggPath.Text())));
    btnStopEncodeClick();
    return;
  }
  if (form_->Tag() == 0) {
    btnStopEncodeClick();
    // Told before any message, which waits for the user.
    if (s_.care) s_.care->RunEnded(RunSummary(run.Encoded(), static_cast<int>(run.Failed().size())));
    lstSrcFile.Clear();
    // The entries that stay keep their mark and their reason.
    for (const EncodeRun::Failure& f : run.Failed()) {
      lstSrcFile.Append(f.source);
      lstSrcFile.SetMark(lstSrcFile.Count() - 1, ui::Mark::Failed, f.reason);
    }
    if (!run.Failed().empty()) ReportFailures(run.Failed());
    ReportNotices(run);
  }
  SaveSettings();
}

void TOggEncodeF::ReportNotices(const EncodeRun& run) {
  std::string m;
  if (run.Skipped() > 0)
    m = "出力先に同名のファイルがあったため、" + text::Decimal(run.Skipped()) + " 個のファイルをスキップしました。";
  if (!run.Fallbacks().empty()) {
    if (!m.empty()) m += "\n";
    m += "選んだビットレートではエンコードできなかったため、次のファイルは別の設定でエンコードしました。";
    m += NameLines(run.Fallbacks(),
                   [this](const EncodeRun::Fallback& f) { return s_.app.ToUtf8(f.source) + ": " + f.setting; });
  }
  if (!run.WithoutComments().empty()) {
    if (!m.empty()) m += "\n";
    m += "次のファイルはエンコードしましたが、元のファイルの画像やタグの一部を書き加えられませんでした。";
    m += NameLines(run.WithoutComments(), [this](const std::string& source) { return s_.app.ToUtf8(source); });
  }
  if (!m.empty()) s_.app.ShowMessage(m);
}

void TOggEncodeF::ReportFailures(const std::vector<EncodeRun::Failure>& failed) {
  const std::string m = "エンコードできなかったファイルが " + text::Decimal(static_cast<long long>(failed.size())) +
                        " 個あります。リストに残しました。";
  // Each named entry with its reason: "<entry>: <reason>"; every one of them
  // in the details, where they can be selected and copied.
  auto line = [this](const EncodeRun::Failure& f) {
    const std::string name = s_.app.ToUtf8(f.source);
    return f.reason.empty() ? name : name + ": " + f.reason;
  };
  std::string details;
  for (const EncodeRun::Failure& f : failed) details += (details.empty() ? "" : "\n") + line(f);
  s_.app.ShowMessage(m + NameLines(failed, line), details);
}

void TOggEncodeF::btnStopEncodeClick() {
  form_->SetTag(1);
  // The encoder is asked to end; the run waits for it (and ends it forcibly
  // after its grace period) while the window goes on answering.
  if (run_)
    run_->Stop();
  else
    s_.encoder.RequestStop();
  LeaveProgressView();
}

// ---- settings ----

settings::Values TOggEncodeF::HeldSettings(bool withList) {
  settings::Values v;
  v.encoderPath = edtOggPath.Text();
  v.bitRateIndex = options_.BitRateIndex();
  v.rawMode = options_.RawMode();
  v.hideConsole = options_.HideConsole();
  v.shellExt = options_.ShellExt();
  v.jobs = options_.Jobs();
  v.quality = options_.Quality();
  v.ifExists = options_.SkipExisting() ? 1 : 0;
  if (withList)
    for (int i = 0; i < lstSrcFile.Count(); ++i) v.list.push_back(lstSrcFile.Item(i));
  return v;
}

void TOggEncodeF::LoadSettings() {
  const settings::SettingsFile::LoadResult r = settingsFile_.Load(HeldSettings(false));
  if (r.unreadable)
    s_.app.MessageBox("設定ファイル " + s_.app.ToUtf8(s_.settings.Path()) +
                          " を読み込めません。\n既定の設定で起動します。このファイルには保存しません。",
                      s_.app.Title(), ui::MB_ICONHAND);
  const settings::Values& v = r.values;
  edtOggPath.SetText(v.encoderPath);
  options_.SetBitRateIndex(v.bitRateIndex);
  options_.SetRawMode(v.rawMode);
  options_.SetHideConsole(v.hideConsole);
  options_.SetShellExt(v.shellExt);
  options_.SetJobs(v.jobs);
  options_.SetQuality(v.quality);
  options_.SetSkipExisting(v.ifExists == 1);
  lstSrcFile.Clear();
  for (const std::string& entry : v.list) lstSrcFile.Append(entry);
  if (r.listCount > settings::kMaxListCount)
    s_.app.ShowMessage("設定ファイルのリストは " + text::Decimal(r.listCount) + " 個あります。先頭の " +
                       text::Decimal(settings::kMaxListCount) + " 個だけを読み込みました。");
}

void TOggEncodeF::SaveSettings() { settingsFile_.Save(HeldSettings(true), s_.verb); }

}  // namespace app
