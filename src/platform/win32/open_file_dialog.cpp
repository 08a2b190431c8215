// The open-file dialog on Win32: GetOpenFileNameW with a buffer that grows
// with the choice.
#include "platform/win32/app.h"

#include <commdlg.h>

#include <string>
#include <vector>

#include "platform/win32/text.h"

namespace win32 {

namespace {

// The buffer of an open-file dialog that grows with the choice while the
// dialog is open, so a choice of any size arrives whole from one showing.
struct OpenFileRoom {
  OPENFILENAMEW* ofn = nullptr;
  std::vector<wchar_t> buffer;
  WNDPROC dialogProc = nullptr;  // the dialog's own procedure, under ours
};

const char* const kOpenFileRoomProp = "BrimvaleOpenFileRoom";

// Makes the buffer hold the folder and every name the dialog now has (the
// file-name box with the names of the selected files, each in quotes).
void MakeRoom(HWND dialog, OpenFileRoom& room, OPENFILENAMEW* notified) {
  const LRESULT folder = SendMessageW(dialog, CDM_GETFOLDERPATH, 0, 0);
  const LRESULT spec = SendMessageW(dialog, CDM_GETSPEC, 0, 0);
  if (folder < 0 || spec < 0) return;
  // The quotes around each name make room for the zero bytes between them;
  // a name typed with a folder of its own may need a folder's length more.
  const size_t needed = static_cast<size_t>(folder) + static_cast<size_t>(spec) + 2 * MAX_PATH;
  if (needed <= room.buffer.size()) return;
  room.buffer.assign(needed * 2, L'\0');
  for (OPENFILENAMEW* o : {room.ofn, notified}) {
    if (!o) continue;
    o->lpstrFile = room.buffer.data();
    o->nMaxFile = static_cast<DWORD>(room.buffer.size());
  }
}

// Open (a click, Enter in the file-name box) reaches the dialog through here
// first: the names typed or selected by then all fit before it takes them.
LRESULT CALLBACK OpenDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* room = static_cast<OpenFileRoom*>(GetPropA(dialog, kOpenFileRoomProp));
  if (!room) return DefWindowProcW(dialog, msg, wp, lp);
  const WNDPROC own = room->dialogProc;
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) MakeRoom(dialog, *room, nullptr);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropA(dialog, kOpenFileRoomProp);
  }
  return CallWindowProcW(own, dialog, msg, wp, lp);
}

UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT msg, WPARAM, LPARAM lp) {
  // The hook is a child of the Explorer-style dialog.
  HWND dialog = GetParent(hook);
  if (msg == WM_INITDIALOG) {
    auto* room = reinterpret_cast<OpenFileRoom*>(reinterpret_cast<OPENFILENAMEW*>(lp)->lCustData);
    if (room && dialog && !room->dialogProc) {
      SetPropA(dialog, kOpenFileRoomProp, room);
      room->dialogProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OpenDialogProc)));
    }
  } else if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == CDN_SELCHANGE) {
    // A double-click or Enter in the list opens without the Open button.
    auto* notice = reinterpret_cast<OFNOTIFYW*>(lp);
    if (auto* room = static_cast<OpenFileRoom*>(GetPropA(dialog, kOpenFileRoomProp)))
      MakeRoom(dialog, *room, notice->lpOFN);
  }
  return 0;
}

}  // namespace

bool Win32App::OpenFiles(const ui::OpenFileOptions& options, std::vector<std::string>& files) {
  const std::wstring filter = FilterForDialog(options.filter);
  const std::wstring defaultExt = Wide(options.defaultExt);
  OpenFileRoom room;
  room.buffer.assign(options.multiSelect ? 65536 : 4096, L'\0');
  OPENFILENAMEW ofn{};
  room.ofn = &ofn;
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = room.buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(room.buffer.size());
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  if (options.multiSelect) {
    // The buffer grows while the dialog is open (see MakeRoom).
    ofn.Flags |= OFN_ALLOWMULTISELECT | OFN_ENABLEHOOK;
    ofn.lpfnHook = &OpenDialogHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&room);
  }
  // A failure (also a buffer that was too small after all) counts as a cancel;
  // the dialog is never shown a second time.
  if (!GetOpenFileNameW(&ofn)) return false;
  files = ParseOpenFileResult(ofn.lpstrFile, ofn.nMaxFile);
  return !files.empty();
}

}  // namespace win32
