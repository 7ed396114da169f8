// File access for the library (see files.h).
#include "files.h"

#include <windows.h>

#include <cstdio>

namespace vcslib {

// Wraps the Windows file calls behind plain results: whole-file reads and writes, times in the
// packed form, and path handling. ReplaceFile builds the new contents under a temporary name and
// renames them over the target, while WriteReport writes straight into its file. The packed times
// are local times, converted to and from the UTC stamps that files carry. Failures come back as
// false, 0 or a fallback text, never as an exception raised for a failed Windows call.
bool ReadWhole(const std::string& path, std::string* out, bool* missing) {
  if (missing) *missing = false;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // Lets a caller tell an absent file from one that exists but cannot be opened, for instance
    // because access is denied.
    if (missing) *missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    return false;
  }
  out->clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes is how a synchronous file read reports the end of the file.
    if (got == 0) break;
    out->append(buf, got);
  }
  CloseHandle(h);
  return ok;
}

namespace {

bool WriteAll(HANDLE h, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1 << 20)), wrote = 0;
    // A write of zero bytes counts as failure; otherwise the loop would never advance.
    if (!WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string folder = FolderPart(path);
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  // Names start from the low 16 bits of the process id: 0x1234 gives ~vcs1234.tmp, then
  // ~vcs1235.tmp. CREATE_NEW fails if the name exists, so no other file is overwritten, and only
  // that failure leads to another try.
  for (unsigned n = GetCurrentProcessId() & 0xFFFF, tries = 0; tries < 100; ++n, ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "~vcs%04x.tmp", n & 0xFFFF);
    temp = Join(folder, name);
    h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(h, bytes) && FlushFileBuffers(h);
  // Closes the handle even after a failed write. It must be closed before the move, because it was
  // opened without sharing.
  ok = CloseHandle(h) && ok;
  if (ok) {
    DWORD attrs = GetFileAttributesA(path.c_str());
    // MoveFileExA does not replace a read-only file, so the attribute is cleared first.
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
    ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

bool WriteReport(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(h, text);
  return CloseHandle(h) && ok;
}

namespace {

uint32_t PackSystemTime(const SYSTEMTIME& st) {
  return PackTime({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

}  // namespace

uint32_t FileTimePacked(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  // The packed year has seven bits, so only 1980 to 2107 fit. The 0 returned otherwise cannot be a
  // real time, whose month is at least 1.
  if (st.wYear < 1980 || st.wYear > 1980 + 127) return 0;
  return PackSystemTime(st);
}

// Seconds are stored halved, so a time ending in :31 comes back as :30. A packed 0 has month 0,
// which SystemTimeToFileTime rejects, so the file is left untouched.
bool SetFileTimePacked(const std::string& path, uint32_t packed) {
  PackedTime t = UnpackTime(packed);
  SYSTEMTIME st = {};
  st.wYear = WORD(t.year), st.wMonth = WORD(t.month), st.wDay = WORD(t.day);
  st.wHour = WORD(t.hour), st.wMinute = WORD(t.minute), st.wSecond = WORD(t.second);
  FILETIME local, utc;
  if (!SystemTimeToFileTime(&st, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = SetFileTime(h, nullptr, nullptr, &utc) != 0;
  CloseHandle(h);
  return ok;
}

uint32_t NowPacked() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return PackSystemTime(st);
}

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass the folder test by itself.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FullPath(const std::string& path) {
  char buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  // When the buffer is too small the call returns the size it needs, so a large n means buf holds
  // no result and the path is returned unchanged.
  return n && n < sizeof buf ? std::string(buf, n) : path;
}

std::string NamePart(const std::string& path) {
  size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FolderPart(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  if (sep == std::string::npos) return std::string();
  // Keeps the separator for a drive root: "C:\a.txt" gives "C:\", since "C:" alone means the
  // current folder of that drive.
  if (sep == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, sep);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name;
}

std::string UserName() {
  char buf[UNLEN + 1];
  DWORD size = sizeof buf;
  return GetUserNameA(buf, &size) ? std::string(buf) : std::string("user");
}

}  // namespace vcslib
