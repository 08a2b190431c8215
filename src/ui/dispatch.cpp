#include "ui/ui.h"

#include "widgets/folder_dialog.h"

namespace ui {

// The one policy of every front end's message loop: whatever a handler raises
// is shown by the top-level error box, and the loop goes on.
void Dispatch(App& app, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const base::Error& e) {
    app.ShowError(e.what());
  } catch (const std::bad_alloc&) {
    app.ShowError("メモリが不足しています");
  } catch (const widgets::TFolderDialogException&) {
    // It carries no text of its own.
    app.ShowError("フォルダの参照ダイアログを表示できません");
  } catch (const std::exception& e) {
    app.ShowError(e.what());
  } catch (...) {
    app.ShowError("予期しないエラーが発生しました");
  }
}

}  // namespace ui
