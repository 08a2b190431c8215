#include "app/about_form.h"

#include "ui/form_rules.h"

namespace app {

TAboutF::TAboutF(ui::App& app)
    : form_(app.CreateForm(ui::AboutFormDesc(), *this)),
      handlers_(form_->Desc(), {{"Button1Click", &TAboutF::Button1Click}}) {
  // The labels take the look their descriptions give; the links open through the desktop.
  for (const ui::ControlDesc& d : form_->Desc().controls) {
    if (auto* c = dynamic_cast<ui::ExLabelControl*>(form_->Find(d.name))) ui::ApplyLook(c->Label(), d);
    if (auto* c = dynamic_cast<ui::UrlLabelControl*>(form_->Find(d.name))) {
      c->Link().SetFontColor(d.fontColor);
      c->Link().onOpen = [&app](const std::string& target) { app.OpenUrl(target); };
    }
  }
  if (auto* c = dynamic_cast<ui::UrlImageControl*>(form_->Find("ProUrlImage1")))
    c->Image().onOpen = [&app](const std::string& url) { app.OpenUrl(url); };
}

// Closing a modally shown form ends the showing with the cancel result.
void TAboutF::Button1Click() { form_->EndModal(ui::mrCancel); }

}  // namespace app
