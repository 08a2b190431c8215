// TEncodeOptionF: the encode options dialog; its controls hold the options.
#pragma once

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
};

}  // namespace app
