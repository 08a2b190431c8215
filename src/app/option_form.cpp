#include "app/option_form.h"

namespace app {

// The dialog's buttons end it by their modal results; it has no handlers of its own.
TEncodeOptionF::TEncodeOptionF(ui::App& app)
    : form_(app.CreateForm(ui::EncodeOptionFormDesc(), *this)),
      handlers_(form_->Desc(), {}),
      cboBitRate(&form_->Get<ui::ComboBox>("cboBitRate")),
      chkRawMode(&form_->Get<ui::CheckBox>("chkRawMode")),
      chkShellExt(&form_->Get<ui::CheckBox>("chkShellExt")),
      chkHideConsole(&form_->Get<ui::CheckBox>("chkHideConsole")),
      cboJobs(&form_->Get<ui::ComboBox>("cboJobs")),
      cboQuality(&form_->Get<ui::ComboBox>("cboQuality")),
      cboIfExists(&form_->Get<ui::ComboBox>("cboIfExists")) {
  cboJobs->SetItemIndex(0);
  cboQuality->SetItemIndex(0);
  cboIfExists->SetItemIndex(0);
}

}  // namespace app
