#include "platform/win32/file_system.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/settings_store.h"
#include "platform/win32/text.h"

namespace win32 {

void Win32FileSystem::ForceDirectories(const std::string& folder) {
  // Each prefix that ends before a separator, then the whole path.
  for (size_t i = 1; i < folder.size(); ++i)
    if (folder[i] == '\\' || folder[i] == '/') CreateDirectoryW(Wide(folder.substr(0, i)).c_str(), nullptr);
  if (!folder.empty()) CreateDirectoryW(Wide(folder).c_str(), nullptr);
}

std::string Win32FileSystem::AbsolutePath(const std::string& path) {
  // "C:\..." and "\\server\..." stand as they are; "a.wav", "\a.wav" and "C:a.wav" are relative.
  const bool absolute =
      (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
      (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'));
  if (path.empty() || absolute) return path;
  const std::wstring wide = Wide(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::vector<wchar_t> buf(n + 1);
  const DWORD got = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  if (got == 0 || got >= buf.size()) return path;
  return Utf8(std::wstring(buf.data(), got));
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
  std::wstring full = LongPath(FullPath(Wide(path)));
  // Names compare as the file system compares them: case folded on the UTF-16
  // characters, not on the bytes of the code page. The result only serves
  // comparisons, so it is UTF-8, which holds every name whole.
  if (!full.empty()) {
    const int n =
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()), nullptr, 0);
    std::wstring upper(static_cast<size_t>(n), L'\0');
    if (n > 0 && LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()),
                              upper.data(), n) == n)
      full = upper;
  }
  return Utf8(full);
}

port::FileStamp Win32FileSystem::Stat(const std::string& path) {
  port::FileStamp f;
  HANDLE h =
      CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return f;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info)) {
    f.exists = true;
    f.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    f.device = info.dwVolumeSerialNumber;
    f.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    f.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    f.modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
  }
  CloseHandle(h);
  return f;
}

namespace {

// Another program may hold a file open for a moment without sharing its
// deletion: a virus scanner or the search indexer looking into a new file, a
// helper of a stopped encoder that ends a moment after the encoder. A delete
// or a rename refused for such a reason is tried again for up to a second.
constexpr int kHeldRetries = 20;
constexpr DWORD kHeldRetryMs = 50;

template <class Attempt>
bool UntilNotHeld(Attempt attempt) {
  for (int i = 0;; ++i) {
    if (attempt()) return true;
    const DWORD e = GetLastError();
    if ((e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED && e != ERROR_LOCK_VIOLATION) || i == kHeldRetries)
      return false;
    Sleep(kHeldRetryMs);
  }
}

}  // namespace

bool Win32FileSystem::RemoveFile(const std::string& path) {
  return UntilNotHeld([&] { return DeleteFileW(Wide(path).c_str()) != FALSE; });
}

bool Win32FileSystem::CanCreateFileIn(const std::string& folder) {
  // A name no one else uses, gone again when the handle closes.
  const std::string probe = folder + "\\brimvale-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE h = CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool Win32FileSystem::Exists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> Win32FileSystem::ReadBytes(const std::string& path, int64_t offset, size_t size) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(h, &length)) {
    CloseHandle(h);
    return std::nullopt;
  }
  if (offset < 0) offset = length.QuadPart + offset < 0 ? 0 : length.QuadPart + offset;
  LARGE_INTEGER at{};
  at.QuadPart = offset;
  std::string out(size, '\0');
  size_t got = 0;
  bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) != FALSE;
  while (ok && got < size) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - got, 1 << 20));
    ok = ReadFile(h, &out[got], want, &n, nullptr) != FALSE;
    if (!ok || n == 0) break;
    got += n;
  }
  CloseHandle(h);
  if (!ok) return std::nullopt;
  out.resize(got);
  return out;
}

port::FileSystem::Created Win32FileSystem::CreateNewFile(const std::string& path) {
  // CREATE_NEW fails on anything at the path; FILE_FLAG_OPEN_REPARSE_POINT
  // makes a symbolic link or junction there count as something, instead of
  // having the file created at the place it leads to.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? Created::Exists : Created::Failed;
  }
  CloseHandle(h);
  return Created::Yes;
}

bool Win32FileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  // A folder at the name is never replaced, so there is nothing to wait for.
  const DWORD at = GetFileAttributesW(Wide(to).c_str());
  if (at != INVALID_FILE_ATTRIBUTES && (at & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // A file at the name that another program holds open without sharing its
  // deletion (a player) cannot be replaced; the rename fails and nothing changes.
  const std::wstring source = Wide(from), target = Wide(to);
  return UntilNotHeld([&] { return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; });
}

bool Win32FileSystem::AppendBytes(const std::string& path, std::string_view bytes) {
  HANDLE h = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD wrote = 0;
    if (!::WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;
    done += wrote;
  }
  return CloseHandle(h) && done == bytes.size();
}

std::vector<std::string> Win32FileSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // A separator is added unless the folder ends in one.
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '/' && FileNameStart(pattern) != pattern.size()) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(pattern).c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8(d.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return names;
}

namespace {

// Whether an encoder that reads its command line in the code page and opens
// paths with the A functions can be given this name as it stands.
std::optional<std::string> UsableByEncoder(const std::string& path) {
  std::optional<std::string> held = InCodePage(path);
  if (held && Wide(path).size() >= MAX_PATH) held.reset();
  return held ? std::optional<std::string>(path) : std::nullopt;
}

}  // namespace

std::optional<std::string> Win32FileSystem::NameForEncoder(const std::string& path) {
  if (std::optional<std::string> whole = UsableByEncoder(path)) return whole;
  const size_t nameStart = FileNameStart(path);
  if (nameStart == 0 || !InCodePage(path.substr(nameStart))) return std::nullopt;
  const std::wstring folder = Wide(path.substr(0, nameStart));
  const DWORD n = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring shortForm(n, L'\0');
  const DWORD got = GetShortPathNameW(folder.c_str(), shortForm.data(), n);
  if (got == 0 || got >= n) return std::nullopt;
  shortForm.resize(got);
  if (shortForm.empty() || shortForm.back() != L'\\') shortForm += L'\\';
  return UsableByEncoder(Utf8(shortForm) + path.substr(nameStart));
}

std::string Win32FileSystem::TempFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return {};
  std::string folder = Utf8(std::wstring(buf, n));
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

bool Win32FileSystem::MoveAcross(const std::string& from, const std::string& to) {
  const std::wstring source = Wide(from), target = Wide(to);
  return UntilNotHeld([&] {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
  });
}

bool Win32FileSystem::WriteFile(const std::string& path, const std::string& content) {
  return IniFileStore(path).Write(content);
}

namespace {

uint64_t CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

std::string Win32FileSystem::InstanceTag() {
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(CreationTime(GetCurrentProcess()));
}

bool Win32FileSystem::InstanceRunning(const std::string& tag) {
  // "<pid>-<creation time>", both decimal; a tag of any other form is not
  // known to be of a program that ended, so its files stay.
  const size_t dash = tag.find('-');
  if (dash == std::string::npos) return true;
  const std::string pid = tag.substr(0, dash), created = tag.substr(dash + 1);
  const auto decimal = [](const std::string& s, size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!decimal(pid, 10) || !decimal(created, 20)) return true;
  const unsigned long long id = std::strtoull(pid.c_str(), nullptr, 10);
  if (id > 0xFFFFFFFFull) return true;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!h) h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  // No such process; one that cannot be opened (another user's) runs.
  if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
  bool running = true;
  // A process whose times cannot be read is taken to be the tag's.
  if (const uint64_t time = CreationTime(h)) running = std::to_string(time) == created;
  if (running) {
    // Ended, though someone still holds its handle. The exit code alone would
    // take a process that returned 259 for a running one.
    const DWORD wait = WaitForSingleObject(h, 0);
    DWORD code = 0;
    if (wait == WAIT_OBJECT_0 || (wait == WAIT_FAILED && GetExitCodeProcess(h, &code) && code != STILL_ACTIVE))
      running = false;
  }
  CloseHandle(h);
  return running;
}

}  // namespace win32
