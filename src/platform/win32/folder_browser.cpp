// The port's notice names first: <shlobj.h> defines BFFM_INITIALIZED as a macro.
#include "platform/win32/folder_browser.h"

#include <shlobj.h>

#include "platform/win32/text.h"

namespace win32 {

Win32FolderBrowser::~Win32FolderBrowser() {
  if (malloc_) malloc_->Release();
}

bool Win32FolderBrowser::Available() {
  if (malloc_) return true;
  return SUCCEEDED(SHGetMalloc(&malloc_)) && malloc_;
}

namespace {

// What the browser callback receives as its lParam.
struct BrowseContext {
  port::FolderBrowser::Callback* callback;
};

// The file-system path of an item, in UTF-16 and whole (none for an item
// without one, such as the computer or a printer). SHGetPathFromIDListA is not
// used: it fails on real Windows and cuts the path without its terminating
// zero under Wine when the ANSI path needs more than MAX_PATH bytes.
bool ItemPath(LPCITEMIDLIST item, std::wstring& path) {
  wchar_t buf[MAX_PATH] = {};
  if (SHGetPathFromIDListW(item, buf)) {
    path = buf;
    return true;
  }
  // Longer than MAX_PATH characters: the parsing name of a file-system item.
  IShellFolder* parent = nullptr;
  LPCITEMIDLIST child = nullptr;
  if (FAILED(SHBindToParent(item, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child)) || !parent)
    return false;
  bool found = false;
  SFGAOF attributes = SFGAO_FILESYSTEM;
  STRRET name{};
  if (SUCCEEDED(parent->GetAttributesOf(1, &child, &attributes)) && (attributes & SFGAO_FILESYSTEM) &&
      SUCCEEDED(parent->GetDisplayNameOf(child, SHGDN_FORPARSING, &name))) {
    // The name comes in one of three forms.
    if (name.uType == STRRET_WSTR && name.pOleStr) {
      path = name.pOleStr;
      CoTaskMemFree(name.pOleStr);
    } else if (name.uType == STRRET_CSTR) {
      path = Widen(name.cStr, CP_ACP);
    } else if (name.uType == STRRET_OFFSET) {
      path = Widen(reinterpret_cast<const char*>(child) + name.uOffset, CP_ACP);
    }
    found = !path.empty();
  }
  parent->Release();
  return found;
}

// What the program can take of an item: its path, as UTF-8, when it is
// shorter than MAX_PATH characters (the browser's own limit).
enum class ItemKind { NoPath, Usable, TooLong };
ItemKind ItemUsablePath(LPCITEMIDLIST item, std::string& path, std::wstring& wide) {
  path.clear();
  if (!item || !ItemPath(item, wide)) return ItemKind::NoPath;
  if (wide.size() >= MAX_PATH) return ItemKind::TooLong;
  path = Utf8(wide);
  return ItemKind::Usable;
}

int CALLBACK BrowseCallback(HWND window, UINT notice, LPARAM arg, LPARAM data) {
  auto* ctx = reinterpret_cast<BrowseContext*>(data);
  if (!ctx || !ctx->callback) return 0;
  const intptr_t w = reinterpret_cast<intptr_t>(window);
  // The core's notice numbers are the system's (1 and 2).
  if (notice == BFFM_INITIALIZED) {
    ctx->callback->Notice(w, static_cast<int>(notice), nullptr);
  } else if (notice == BFFM_SELCHANGED) {
    std::string path;
    std::wstring wide;
    // An item without a path the program can take (the computer, a printer,
    // a path too long) has none while browsing.
    if (ItemUsablePath(reinterpret_cast<LPCITEMIDLIST>(arg), path, wide) == ItemKind::Usable)
      ctx->callback->Notice(w, static_cast<int>(notice), &path);
    else
      ctx->callback->Notice(w, static_cast<int>(notice), nullptr);
  }
  return 0;
}

// The item list of a folder, or none.
LPITEMIDLIST ParseFolder(const std::string& path) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  std::wstring wide = Wide(path);
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &pidl, nullptr))) pidl = nullptr;
  desktop->Release();
  return pidl;
}

}  // namespace

bool Win32FolderBrowser::Browse(const Request& request, Callback& callback, std::string& chosen) {
  if (!Available()) return false;
  LPITEMIDLIST root = request.rootDir.empty() ? nullptr : ParseFolder(request.rootDir);
  wchar_t display[MAX_PATH] = {};
  const std::wstring title = Wide(request.title);
  BrowseContext ctx{&callback};
  BROWSEINFOW bi{};
  bi.hwndOwner = reinterpret_cast<HWND>(request.owner);
  bi.pidlRoot = root;
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = request.flags;
  bi.lpfn = &BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&ctx);
  bi.iImage = 0;
  LPITEMIDLIST pidl = SHBrowseForFolderW(&bi);
  chosen.clear();
  tooLong_.clear();
  std::wstring wide;
  if (ItemUsablePath(pidl, chosen, wide) == ItemKind::TooLong) tooLong_ = Utf8(wide);
  // Free accepts none as well.
  malloc_->Free(pidl);
  malloc_->Free(root);
  malloc_->Release();
  malloc_ = nullptr;
  return pidl != nullptr;
}

void Win32FolderBrowser::SetSelection(intptr_t window, const std::string& path) {
  const std::wstring wide = Wide(path);
  SendMessageW(reinterpret_cast<HWND>(window), BFFM_SETSELECTIONW, 1, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32FolderBrowser::SetStatusText(intptr_t window, const std::string& text) {
  const std::wstring wide = Wide(text);
  SendMessageW(reinterpret_cast<HWND>(window), BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace win32
