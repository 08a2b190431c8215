// TEncodeOptionF: the encode options dialog; its controls hold the options.
#pragma once

#include <algorithm>
#include <memory>

#include "ui/handlers.h"
#include "ui/ui.h"

namespace app {

class TEncodeOptionF : public ui::FormEvents {
 public:
  explicit TEncodeOptionF(ui::App& app);
  ui::Form& form() { return *form_; }

  int BitRateIndex() { return cboBitRate->ItemIndex(); }
  void SetBitRateIndex(int i) { cboBitRate->SetItemIndex(i); }
  bool RawMode() { return chkRawMode->Checked(); }
  void SetRawMode(bool on) { chkRawMode->SetChecked(on); }
  bool HideConsole() { return chkHideConsole->Checked(); }
  void SetHideConsole(bool on) { chkHideConsole->SetChecked(on); }
  bool ShellExt() { return chkShellExt->Checked(); }
  void SetShellExt(bool on) { chkShellExt->SetChecked(on); }
  // Encoders at once, 1 to 16: the list holds the numbers in order.
  int Jobs() { return cboJobs->ItemIndex() + 1; }
  void SetJobs(int n) { cboJobs->SetItemIndex(n - 1); }
  // The quality used without a bit rate: -1 for the encoder's own default, or
  // 0 to 10 (the list holds the default first, then the numbers in order).
  int Quality() { return std::max(0, cboQuality->ItemIndex()) - 1; }
  void SetQuality(int q) { cboQuality->SetItemIndex(q + 1); }
  // An output that exists: overwritten (false) or the entry skipped (true).
  bool SkipExisting() { return cboIfExists->ItemIndex() == 1; }
  void SetSkipExisting(bool skip) { cboIfExists->SetItemIndex(skip ? 1 : 0); }

  void Invoke(const std::string& handler) override { handlers_.Run(*this, handler); }
  const ui::HandlerTable<TEncodeOptionF>& Handlers() const { return handlers_; }

 private:
  std::unique_ptr<ui::Form> form_;
  ui::HandlerTable<TEncodeOptionF> handlers_;
  ui::ComboBox* cboBitRate;
  ui::CheckBox* chkRawMode;
  ui::CheckBox* chkShellExt;
  ui::CheckBox* chkHideConsole;
  ui::ComboBox* cboJobs;
  ui::ComboBox* cboQuality;
  ui::ComboBox* cboIfExists;
};

}  // namespace app
