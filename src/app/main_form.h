// TOggEncodeF: the main window, its commands, the Start handler over an
// EncodeRun, and the settings file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/about_form.h"
#include "app/encode_run.h"
#include "app/option_form.h"
#include "app/services.h"
#include "port/instance_channel.h"
#include "settings/settings_file.h"
#include "ui/handlers.h"
#include "ui/ui.h"
#include "widgets/folder_dialog.h"

namespace app {

// Message shown when the encoder cannot be started.
extern const char* const kNoProgramToPlay;     // "このファイルを開くプログラムがありません。"
extern const char* const kEncoderStartFailed;  // "Ogg Vorbis Encoderが実行できませんでした。"
// Names refused at intake because the settings file could not hold them.
extern const char* const kLineBreakRefused;  // "名前に改行を含むファイルはリストに追加できません。"

class TOggEncodeF : public ui::FormEvents, public port::InstanceReceiver {
 public:
  // The dialogs are only kept here: the program creates them after the main
  // window (its first window) and they live as long as it does.
  TOggEncodeF(Services& services, TAboutF& about, TEncodeOptionF& options);
  ui::Form& form() { return *form_; }

  // FormEvents
  void Invoke(const std::string& handler) override;
  void FormShow() override;
  bool FormCloseQuery() override;
  void WMDropFiles(ui::DropSource& drop) override;
  // Stops a run in progress; when the run has ended and saved, or at once
  // when none runs, the window closes. A failed save does not hold it open.
  void EndSession() override;

  // Other starts hand their files over through the channel once FormShow has
  // loaded the settings and taken the arguments.
  void TakeNamesFrom(port::InstanceChannel& channel) { channel_ = &channel; }
  // InstanceReceiver: names are taken from the first showing until the
  // window closes; none at all bring the window to the front.
  bool Accepting() const override { return accepting_; }
  void Receive(const std::string& message) override;

  // Handlers of the main window.
  void btnStartEncodeClick();
  void btnStopEncodeClick();
  void btnAddListClick();
  void btnDelListClick();
  void btnClearListClick();
  void lstSrcFileDblClick();
  void btnBrowseOggClick();
  void btnBrowseOutputDirClick();
  void btnOptionClick();
  void btnAboutClick();
  void btnExitClick();
  const ui::HandlerTable<TOggEncodeF>& Handlers() const { return handlers_; }

  // The settings file: every key read into the controls, or written from them.
  void LoadSettings();
  void SaveSettings();

  // Asks about the old encoder; true to go on.
  bool ConfirmOldEncoder(const std::string& encoderPath);
  std::string BuildOptionText();

  bool Running() const { return run_ != nullptr; }
  widgets::TFolderDialog& FolderDialog1() { return folderDialog1_; }

  // Appends names from an intake (Add, a drop, the arguments). A name the
  // settings file cannot hold (one with a line break) is refused, and the
  // refused names are reported together once the rest are in.
  void AppendNames(const std::vector<std::string>& names);

 private:
  void EnterProgressView();
  void LeaveProgressView();
  void ReportFailures(const std::vector<EncodeRun::Failure>& failed);
  // What a finished run did besides encoding: entries skipped, entries encoded at a lower bit rate.
  void ReportNotices(const EncodeRun& run);
  // The second line of the start failure: which program was looked for, and where.
  std::string StartFailedWhere(const std::string& encoder);
  void ReportRefused(const std::vector<std::string>& refused);
  // Folders that held no audio file, in one message.
  void ReportEmptyFolders(const std::vector<std::string>& folders);
  // The refusal message with the first few names and how many there were.
  void ShowRefused(const std::vector<std::string>& first, size_t count);
  // A name refused from another start: reported by a posted message box,
  // never inside the channel's handler, together with the names refused
  // until that box is shown.
  void RefuseHanded(const std::string& name);
  void PostRefusalReport();
  // The values of the settings file as the controls hold them now.
  settings::Values HeldSettings(bool withList);

  Services& s_;
  TAboutF& about_;
  TEncodeOptionF& options_;
  std::unique_ptr<ui::Form> form_;
  ui::HandlerTable<TOggEncodeF> handlers_;

  ui::ListBox& lstSrcFile;
  ui::Control& edtOggPath;
  ui::Control& edtOutputDir;
  ui::Control& pnlProgress;
  ui::Control& lblFileName;
  ui::Control& lblNowCount;
  ui::Control& lblTotalCount;
  ui::ProgressBar& barProgress;
  widgets::TFolderDialog folderDialog1_;  // FolderDialog1, every property at its default
  settings::SettingsFile settingsFile_;
  TempOutputs temps_;  // the encoders' temporary files, and the journal of their folders

  EncodeRun* run_ = nullptr;    // the run on the stack of the Start handler, if any
  bool closeRefused_ = false;   // a close was refused once because the save failed
  bool endingSession_ = false;  // the session ends: close once the run is over, whatever the save says

  port::InstanceChannel* channel_ = nullptr;
  bool accepting_ = false;
  // Names handed over while the options dialog is open, taken again if its
  // cancel reloads the list.
  bool inOptions_ = false;
  std::vector<std::string> handedInOptions_;
  // Names refused from other starts not yet reported: the first few, and
  // how many; whether a report is posted or open.
  std::vector<std::string> handedRefused_;
  size_t handedRefusedCount_ = 0;
  bool refusalPosted_ = false;
  // Posted actions run only while the window exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  // Keyboard state around the Progress view: the control that had the focus,
  // and the controls switched off so that the keyboard reaches Stop only.
  ui::Control* focusBeforeRun_ = nullptr;
  std::vector<ui::Control*> disabledForRun_;
};

}  // namespace app
