#include "app/program.h"

#include "base/text.h"

namespace app {

// The main window is handed its dialogs before they are built: it only keeps
// the references until it is shown, and it must be the first window created,
// since the first window owns the others.
Program::Program(Services& services)
    : main_(services, about_, options_), about_(services.app), options_(services.app) {}

int RunApplication(Services& s, port::InstanceChannel* instances, const HandOverTiming& timing) {
  try {
    s.app.SetTitle("Brimvale");
    if (instances) {
      // Made absolute here: the running instance was started in another folder.
      std::vector<std::string> names;
      for (const std::string& arg : s.args) names.push_back(s.fs.AbsolutePath(arg));
      switch (ClaimOrHandOver(*instances, PackNames(names), timing)) {
        case StartRole::HandedOver:
          return 0;
        case StartRole::Unanswered:
          s.app.ShowMessage(std::string(kInstanceNotAnswering) +
                            (names.empty() ? std::string()
                                           : "\nファイル " + text::Decimal(static_cast<long long>(names.size())) +
                                                 " 個を渡せませんでした。"));
          return 0;
        case StartRole::First:
          break;
      }
    }
    Program program(s);
    if (instances) program.Main().TakeNamesFrom(*instances);
    s.app.Run(program.Main().form());
  } catch (const base::Error& e) {
    s.app.ShowError(e.what());
  }
  return 0;
}

}  // namespace app
