#include "app/program.h"

#include "base/text.h"

namespace app {

// The main window is handed its dialogs before they are built: it only keeps
// the references until it is shown, and it must be the first window created,
// since the first window owns the others.
Program::Program(Services& services) : main_(services, about_, options_), about_(services.app), options_(services.app) {
  // Where the desktop has no Explorer the switch names the file manager; a
  // platform whose encoders have no console does not offer to hide it.
  if (!services.traits.shellVerbCaption.empty()) {
    // The longer caption takes the group box's width, up to its border.
    ui::Control& shellExt = options_.form().Get<ui::Control>("chkShellExt");
    shellExt.SetText(services.traits.shellVerbCaption);
    ui::Rect r = shellExt.Bounds();
    r.width = options_.form().Get<ui::Control>("GroupBox1").Bounds().width - r.left - 2;
    shellExt.SetBounds(r);
  }
  if (!services.traits.encoderConsole) options_.form().Get<ui::Control>("chkHideConsole").SetVisible(false);
}

int RunApplication(Services& s, port::InstanceChannel* instances, const HandOverTiming& timing) {
  try {
    s.app.SetTitle("Brimvale");
    bool listen = instances != nullptr;
    if (instances) {
      // Made absolute here: the running instance was started in another folder.
      std::vector<std::string> names;
      for (const std::string& arg : s.args) names.push_back(s.fs.AbsolutePath(arg));
      HandOver h = ClaimOrHandOver(*instances, names, timing);
      switch (h.role) {
        case StartRole::HandedOver:
          // Only names too long for any message are left.
          if (!h.kept.empty()) s.app.ShowMessage(NotHandedOver(h.kept.size()));
          return 0;
        case StartRole::Unanswered:
          s.app.ShowMessage(std::string(kInstanceNotAnswering) +
                            (h.kept.empty() ? std::string() : "\n" + NotHandedOver(h.kept.size())));
          return 0;
        case StartRole::Alone:
          // The instance's name is another user's: nothing is taken from other starts.
          listen = false;
          break;
        case StartRole::First:
          break;
      }
      // What the running instance took before it ended is in its saved list.
      if (h.kept.size() != names.size()) s.args = std::move(h.kept);
    }
    Program program(s);
    if (listen) program.Main().TakeNamesFrom(*instances);
    s.app.Run(program.Main().form());
  } catch (const base::Error& e) {
    s.app.ShowError(e.what());
  }
  return 0;
}

}  // namespace app
