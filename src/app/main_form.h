// TOggEncodeF: the main window, its commands, the batch run and the settings.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "about/about_form.h"
#include "app/option_form.h"
#include "app/services.h"
#include "ui/ui.h"

namespace app {

// Message shown when the encoder cannot be started.
extern const char* const kEncoderStartFailed;  // "Ogg Vorbis Encoderが実行できませんでした。"
// Names refused at intake because the settings file could not hold them.
extern const char* const kLineBreakRefused;  // "名前に改行を含むファイルはリストに追加できません。"

class TOggEncodeF : public ui::FormEvents {
 public:
  explicit TOggEncodeF(Services& services);
  ui::Form& form() { return *form_; }

  // The two dialogs, created after the main window.
  void SetDialogs(TAboutF* about, TEncodeOptionF* options) {
    about_ = about;
    options_ = options;
  }

  // FormEvents
  void Invoke(const std::string& handler) override;
  void FormShow() override;
  bool FormCloseQuery() override;
  void WMDropFiles(ui::DropSource& drop) override;
  // Stops a run in progress; when the run has ended and saved, or at once
  // when none runs, the window closes. A failed save does not hold it open.
  void EndSession() override;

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

  // The settings file.
  void LoadSettings();
  void SaveSettings();

  // Asks about the old encoder; true to go on.
  bool ConfirmOldEncoder(const std::string& encoderPath);
  std::string BuildOptionText();

  bool Running() const { return running_; }
  widgets::TFolderDialog& FolderDialog1() { return folderDialog1_; }

  // Appends names from an intake (Add, a drop, the arguments). A name the
  // settings file cannot hold (one with a line break) is refused, and the
  // refused names are reported together once the rest are in.
  void AppendNames(const std::vector<std::string>& names);

 private:
  void EnterProgressView();
  void LeaveProgressView();
  void ReportFailures(const std::vector<std::string>& failed);
  void ReportRefused(const std::vector<std::string>& refused);
  // The source would be read and written by its own encoder.
  bool IsOwnOutput(const std::string& source, const std::string& output);

  Services& s_;
  std::unique_ptr<ui::Form> form_;
  TAboutF* about_ = nullptr;
  TEncodeOptionF* options_ = nullptr;

  ui::ListBox& lstSrcFile;
  ui::Control& edtOggPath;
  ui::Control& edtOutputDir;
  ui::Control& pnlProgress;
  ui::Control& lblFileName;
  ui::Control& lblNowCount;
  ui::Control& lblTotalCount;
  widgets::TFolderDialog folderDialog1_;  // FolderDialog1, every property at its default

  bool running_ = false;        // a run is on the stack of the Start handler
  bool stopAsked_ = false;      // Stop asked the encoder of the current file to end
  bool closeRefused_ = false;   // a close was refused once because the save failed
  bool settingsUnreadable_ = false;  // the settings file exists but could not be read: never save over it
  bool settingsLoaded_ = false; // LoadSettings has run: before it a save would lose the file's list
  bool endingSession_ = false;  // the session ends: close once the run is over, whatever the save says

  // Keyboard state around the Progress view: the control that had the focus,
  // and the controls switched off so that the keyboard reaches Stop only.
  ui::Control* focusBeforeRun_ = nullptr;
  std::vector<ui::Control*> disabledForRun_;
};

}  // namespace app
