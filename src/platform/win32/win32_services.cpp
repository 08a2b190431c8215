#include "platform/win32/win32_services.h"

#include <bcrypt.h>
#include <shlobj.h>

#include <algorithm>

#include "encode/command_line.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_ui.h"

namespace win32 {

// ---- the encoder process ----

// The start-up record the shipped 32-bit program hands over is 68 bytes long.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA is 68 bytes on 32-bit Windows");

namespace {

// How long Terminate waits for an ended encoder to be gone.
constexpr DWORD kTerminateWaitMs = 5000;

}  // namespace

Win32Process::~Win32Process() {
  Terminate();
  CloseHandles();
}

void Win32Process::CloseHandles() {
  if (info_.hThread) CloseHandle(info_.hThread);
  if (info_.hProcess) CloseHandle(info_.hProcess);
  info_.hThread = nullptr;
  info_.hProcess = nullptr;
  stopped_ = false;
  if (job_) {
    // The job ends what is left in it as its handle closes; an encoder that
    // ended by itself leaves its helpers as they would be without the job.
    if (!endJobOnClose_) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    CloseHandle(job_);
    job_ = nullptr;
  }
  endJobOnClose_ = true;
}

void Win32Process::Clear() {
  // An earlier encoder that still runs would be left without an owner; end it.
  Terminate();
  CloseHandles();
  info_ = PROCESS_INFORMATION{};
  exitCode_ = 0;
}

bool Win32Process::Start(const port::EncoderCommand& cmd, bool hideConsole) {
  Clear();
  STARTUPINFOA si{};
  si.cb = sizeof si;  // 68 in the 32-bit program
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
  si.wShowWindow = static_cast<WORD>(hideConsole ? SW_HIDE : SW_SHOW);
  // The encoder runs in a job of its own, so that a stop reaches every process
  // it starts; everything in the job ends when the job's handle is closed.
  job_ = CreateJobObjectA(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::vector<char> line(cmd.commandLine.begin(), cmd.commandLine.end());
  line.push_back('\0');
  // Suspended until it is in the job: nothing it starts can escape it.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED,
                      nullptr, nullptr, &si, &info_)) {
    info_ = PROCESS_INFORMATION{};
    CloseHandles();
    return false;
  }
  // Without a job (a system that refuses it), a stop ends the encoder alone.
  if (job_ && !AssignProcessToJobObject(job_, info_.hProcess)) {
    CloseHandle(job_);
    job_ = nullptr;
  }
  ResumeThread(info_.hThread);
  return true;
}

int Win32Process::ExitCode() {
  if (!info_.hProcess) return static_cast<int>(exitCode_);
  // The code is read only once the process has ended: a process that ends
  // between the two calls must not leave STILL_ACTIVE behind for good.
  if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) return port::kStillActive;
  DWORD code = 0;
  if (!GetExitCodeProcess(info_.hProcess, &code)) code = 0;
  exitCode_ = code;
  // An ended process gives its handles back at once; after a stop the job
  // takes everything the encoder started with it.
  endJobOnClose_ = stopped_;
  CloseHandles();
  return static_cast<int>(code);
}

bool Win32Process::EndJob() {
  // A console program has no gentle request to end: the job ends at once.
  if (job_ && TerminateJobObject(job_, 0)) return true;
  return TerminateProcess(info_.hProcess, 0) != FALSE;
}

bool Win32Process::RequestStop() {
  if (!info_.hProcess || stopped_) return false;
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0) return false;
  // The window goes on at once; the run's wait sees the process end.
  EndJob();
  stopped_ = true;
  return true;
}

// The stop, once asked for, is forcible already: 0 until the encoder is gone.
int Win32Process::StopGraceLeftMs() { return stopped_ && info_.hProcess ? 0 : -1; }

bool Win32Process::Terminate() {
  if (!info_.hProcess) return false;
  const bool running = WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0;
  if (running) EndJob();
  // Failed or not, the end is waited for a bounded time only: a process that
  // cannot be ended must not hang the window.
  const bool ended = WaitForSingleObject(info_.hProcess, running ? kTerminateWaitMs : 0) == WAIT_OBJECT_0;
  exitCode_ = 0;
  CloseHandles();
  return running && ended;
}

intptr_t Win32Process::WaitHandle() const {
  return info_.hProcess ? reinterpret_cast<intptr_t>(info_.hProcess) : -1;
}

// ---- files ----

void Win32FileSystem::ForceDirectories(const std::string& folder) {
  // Each prefix that ends before a whole-character separator, then the whole path.
  for (size_t i = 0; i < folder.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<unsigned char>(folder[i])) && i + 1 < folder.size()) {
      ++i;
      continue;
    }
    if ((folder[i] == '\\' || folder[i] == '/') && i > 0) CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
  }
  if (!folder.empty()) CreateDirectoryA(folder.c_str(), nullptr);
}

std::string Win32FileSystem::AbsolutePath(const std::string& path) {
  // "C:\..." and "\\server\..." stand as they are; "a.wav", "\a.wav" and "C:a.wav" are relative.
  const bool absolute = (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                        (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'));
  if (path.empty() || absolute) return path;
  const DWORD n = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::vector<char> buf(n + 1);
  const DWORD got = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  if (got == 0 || got >= buf.size()) return path;
  return std::string(buf.data(), got);
}

namespace {

// GetFullPathNameW: the path made absolute against the current folder, with
// "/" as "\\", doubled separators, "." and ".." resolved; as given on failure.
std::wstring FullPath(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring buf(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, buf.data(), nullptr);
  if (got == 0 || got >= n) return path;
  buf.resize(got);
  return buf;
}

// The path with the short (8.3) names of its existing part as their long
// names; the part that does not exist yet is kept as it is.
std::wstring LongPath(const std::wstring& path) {
  std::wstring head = path, tail;
  while (!head.empty()) {
    const DWORD n = GetLongPathNameW(head.c_str(), nullptr, 0);
    if (n > 0) {
      std::wstring buf(n, L'\0');
      const DWORD got = GetLongPathNameW(head.c_str(), buf.data(), n);
      if (got > 0 && got < n) {
        buf.resize(got);
        return buf + tail;
      }
    }
    const size_t sep = head.find_last_of(L'\\');
    // "C:" alone would name the drive's current folder.
    if (sep == std::wstring::npos || sep == 0 || head[sep - 1] == L':') break;
    tail = head.substr(sep) + tail;
    head.resize(sep);
  }
  return path;
}

}  // namespace

std::string Win32FileSystem::ComparablePath(const std::string& path) {
  if (path.empty()) return path;
  std::wstring full = LongPath(FullPath(Widen(path, CP_ACP)));
  // Names compare as the file system compares them: case folded on the UTF-16
  // characters, not on the bytes of the code page. The result only serves
  // comparisons, so it is UTF-8, which holds every name whole.
  if (!full.empty()) {
    const int n = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()), nullptr, 0);
    std::wstring upper(static_cast<size_t>(n), L'\0');
    if (n > 0 && LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()),
                              upper.data(), n) == n)
      full = upper;
  }
  return Narrow(full, CP_UTF8);
}

port::FileStamp Win32FileSystem::Stat(const std::string& path) {
  port::FileStamp f;
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return f;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info)) {
    f.exists = true;
    f.device = info.dwVolumeSerialNumber;
    f.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    f.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    f.modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
  }
  CloseHandle(h);
  return f;
}

bool Win32FileSystem::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

bool Win32FileSystem::Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

port::SettingsStore::ReadResult IniFileStore::ReadContent(std::string& content) {
  content.clear();
  HANDLE f = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadResult::Missing : ReadResult::Unreadable;
  }
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    if (!ReadFile(f, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    content.append(buf, got);
  }
  CloseHandle(f);
  if (!ok) {
    content.clear();
    return ReadResult::Unreadable;
  }
  return ReadResult::Ok;
}

namespace {

// The temporary files of saves: "<settings file>.~<process id>-<random>.tmp".
const char* const kTempInfix = ".~";
const char* const kTempSuffix = ".tmp";

// A random part for a temporary name, so that no name can be planted beforehand.
std::string RandomHex() {
  unsigned char bytes[8] = {};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(t.QuadPart >> (8 * i));
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Removes the temporary files that interrupted saves left beside the settings
// file. A save in progress, of this or another running copy, holds its file
// open without sharing its deletion, so it stays.
void RemoveLeftovers(const std::string& path) {
  const size_t nameStart = FileNameStart(path);
  const std::string folder = path.substr(0, nameStart);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((path + kTempInfix + "*" + kTempSuffix).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// Renames an open file over the target, the handle still held: no other
// process can remove or replace it between the write and the rename.
bool RenameOpenFile(HANDLE file, const std::string& target) {
  const std::wstring wide = Widen(target, CP_ACP);
  std::vector<char> block(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::copy(wide.begin(), wide.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(block.size())) != FALSE;
}

}  // namespace

bool IniFileStore::Write(const std::string& content) {
  // The file keeps its attributes (hidden, system, archive ...); a read-only
  // file is not written, as the profile functions would not write it either.
  DWORD attributes = GetFileAttributesA(path_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
    attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  RemoveLeftovers(path_);

  // A name of our own that nothing can have planted: CREATE_NEW fails on any
  // file already there, a link included, and the random part is not known
  // beforehand. Opened for no one else, and for the rename (DELETE).
  std::string tmp;
  HANDLE f = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && f == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = path_ + kTempInfix + std::to_string(GetCurrentProcessId()) + "-" + RandomHex() + kTempSuffix;
    f = CreateFileA(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (f == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < content.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 20));
    ok = WriteFile(f, content.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  // The data must be on disk before the rename makes it the settings file.
  if (ok && !FlushFileBuffers(f)) ok = false;
  bool renamed = ok && RenameOpenFile(f, path_);
  if (!renamed && ok) {
    // A system without the rename by handle: closed, then moved.
    if (!CloseHandle(f)) ok = false;
    f = INVALID_HANDLE_VALUE;
    renamed = ok && MoveFileExA(tmp.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (f != INVALID_HANDLE_VALUE && !CloseHandle(f)) renamed = false;
  if (!renamed) DeleteFileA(tmp.c_str());
  return renamed;
}

// ---- folders ----

Win32FolderBrowserPort::~Win32FolderBrowserPort() {
  if (malloc_) malloc_->Release();
}

bool Win32FolderBrowserPort::Available() {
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

// What the program can take of an item: its path in the ANSI code page when
// that fits the A functions (MAX_PATH bytes with the terminating zero).
enum class ItemKind { NoPath, Usable, TooLong };
ItemKind ItemAnsiPath(LPCITEMIDLIST item, std::string& ansi, std::wstring& wide) {
  ansi.clear();
  if (!item || !ItemPath(item, wide)) return ItemKind::NoPath;
  ansi = Narrow(wide, CP_ACP);
  if (ansi.size() >= MAX_PATH) {
    ansi.clear();
    return ItemKind::TooLong;
  }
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
    if (ItemAnsiPath(reinterpret_cast<LPCITEMIDLIST>(arg), path, wide) == ItemKind::Usable)
      ctx->callback->Notice(w, static_cast<int>(notice), &path);
    else
      ctx->callback->Notice(w, static_cast<int>(notice), nullptr);
  }
  return 0;
}

// The item list of a folder given in the ANSI code page, or none.
LPITEMIDLIST ParseFolder(const std::string& path) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  wchar_t wide[MAX_PATH] = {};
  // At most 259 characters and the terminating zero.
  const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  if (n == 0) wide[0] = L'\0';
  wide[MAX_PATH - 1] = L'\0';
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &pidl, nullptr))) pidl = nullptr;
  desktop->Release();
  return pidl;
}

}  // namespace

bool Win32FolderBrowserPort::Browse(const Request& request, Callback& callback, std::string& chosen) {
  if (!Available()) return false;
  LPITEMIDLIST root = request.rootDir.empty() ? nullptr : ParseFolder(request.rootDir);
  char display[MAX_PATH] = {};
  const std::string title = ToAnsi(request.title);
  BrowseContext ctx{&callback};
  BROWSEINFOA bi{};
  bi.hwndOwner = reinterpret_cast<HWND>(request.owner);
  bi.pidlRoot = root;
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = request.flags;
  bi.lpfn = &BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&ctx);
  bi.iImage = 0;
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  chosen.clear();
  tooLong_.clear();
  std::wstring wide;
  if (ItemAnsiPath(pidl, chosen, wide) == ItemKind::TooLong) tooLong_ = Narrow(wide, CP_UTF8);
  // Free accepts none as well.
  malloc_->Free(pidl);
  malloc_->Free(root);
  malloc_->Release();
  malloc_ = nullptr;
  return pidl != nullptr;
}

void Win32FolderBrowserPort::SetSelection(intptr_t window, const std::string& path) {
  SendMessageA(reinterpret_cast<HWND>(window), BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>(path.c_str()));
}

void Win32FolderBrowserPort::SetStatusText(intptr_t window, const std::string& text) {
  const std::string ansi = ToAnsi(text);
  SendMessageA(reinterpret_cast<HWND>(window), BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
}

// ---- the registry ----

bool Win32Registry::OpenKey(const std::string& path, bool create) {
  CloseKey();
  HKEY key = nullptr;
  LONG r;
  if (create) {
    r = RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
  } else {
    r = RegOpenKeyExA(root_, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  }
  if (r != ERROR_SUCCESS) return false;
  current_ = key;
  return true;
}

std::string Win32Registry::ReadDefault() {
  if (!current_) return {};
  DWORD type = 0, size = 0;
  // A missing or empty value reads as empty text.
  if (RegQueryValueExA(current_, "", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
  std::string data(size, '\0');
  DWORD got = size;
  if (RegQueryValueExA(current_, "", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
    throw base::Error(port::RegistryMessage(port::kRegReadFail, ""));
  // REG_EXPAND_SZ is taken as it stands, unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw base::Error(port::RegistryMessage(port::kRegBadType, ""));
  data.resize(std::min<size_t>(got, data.size()));
  const size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  return data;
}

void Win32Registry::WriteDefault(const std::string& value) {
  // The value is ANSI text already (ShellVerb below converts the caption), so
  // a path's bytes are written exactly as they are.
  if (!current_ || RegSetValueExA(current_, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    throw base::Error(port::RegistryMessage(port::kRegWriteFail, ""));
}

void Win32Registry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
}

namespace {

// Deletes the subkeys of parent\\name first, each the same way, then the key;
// whatever cannot be opened or deleted is passed over.
void DeleteTree(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS) {
      // The names first: deleting while enumerating would shift the indexes.
      std::vector<std::string> names;
      std::vector<char> buf(longest + 1);
      for (DWORD i = 0; i < count; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (RegEnumKeyExA(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
          names.emplace_back(buf.data(), len);
      }
      for (const std::string& n : names) DeleteTree(key, n);
    }
    RegCloseKey(key);
  }
  RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

void Win32Registry::DeleteKeyTree(const std::string& path) {
  CloseKey();
  DeleteTree(root_, path);
}

std::unique_ptr<port::Registry> ClassesRootRegistry() {
  return std::make_unique<Win32Registry>(HKEY_CLASSES_ROOT);
}

settings::RegistryShellVerb ShellVerb(const std::string& exePath) {
  return settings::RegistryShellVerb(&ClassesRootRegistry, exePath, ToAnsi(settings::kVerbCaption));
}

// ---- the program's own path and arguments ----

encode::Traits WindowsTraits() {
  encode::Traits t = encode::Traits::Windows();
  t.path.codePage = SystemCodePage();
  return t;
}

std::string ModulePath() {
  std::vector<char> buf(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

std::string SettingsPathBesideExe() {
  const std::string exe = ModulePath();
  return exe.substr(0, FileNameStart(exe)) + "brimvale.ini";
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args = encode::SplitArguments(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());  // the program's own path
  return args;
}

}  // namespace win32
