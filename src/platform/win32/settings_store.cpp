#include "platform/win32/settings_store.h"

#include <bcrypt.h>
#include <shlobj.h>

#include <string>

#include "platform/win32/file_system.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"

namespace win32 {

port::SettingsStore::ReadResult IniFileStore::ReadContent(std::string& content) {
  content.clear();
  HANDLE f = CreateFileW(Wide(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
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
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Wide(path + kTempInfix + "*" + kTempSuffix).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(Wide(folder + Utf8(found.cFileName)).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// Renames an open file over the target, the handle still held: no other
// process can remove or replace it between the write and the rename.
bool RenameOpenFile(HANDLE file, const std::string& target) {
  const std::wstring wide = Wide(target);
  std::vector<char> block(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::copy(wide.begin(), wide.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(block.size())) != FALSE;
}

}  // namespace

std::string IniFileStore::FromCodePage(const std::string& bytes) const { return win32::FromCodePage(bytes); }

std::optional<std::string> IniFileStore::ToCodePage(const std::string& utf8) const { return InCodePage(utf8); }

bool IniFileStore::Write(const std::string& content) {
  // The file keeps its attributes (hidden, system, archive ...); a read-only
  // file is not written, as the profile functions would not write it either.
  DWORD attributes = GetFileAttributesW(Wide(path_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
    attributes &=
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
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
    f = CreateFileW(Wide(tmp).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, attributes, nullptr);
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
    renamed =
        ok && MoveFileExW(Wide(tmp).c_str(), Wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (f != INVALID_HANDLE_VALUE && !CloseHandle(f)) renamed = false;
  if (!renamed) DeleteFileW(Wide(tmp).c_str());
  return renamed;
}

std::string SettingsPathBesideExe() {
  const std::string exe = ModulePath();
  return exe.substr(0, FileNameStart(exe)) + "brimvale.ini";
}

}  // namespace win32

namespace win32 {

std::string ChooseSettingsPath(const std::string& exePath, const std::string& appData, Win32FileSystem& fs) {
  const std::string folder = exePath.substr(0, FileNameStart(exePath));
  const std::string beside = folder + "brimvale.ini";
  if (appData.empty() || fs.Exists(beside)) return beside;
  const std::string userFolder = appData + "\\Brimvale";
  // The folder without its trailing separator, as CreateFile takes it.
  if (fs.CanCreateFileIn(folder.empty() ? "." : folder.substr(0, folder.size() - 1))) return beside;
  fs.ForceDirectories(userFolder);
  return userFolder + "\\brimvale.ini";
}

std::string AppDataFolder() {
  wchar_t buf[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK) return {};
  return Utf8(buf);
}

}  // namespace win32
