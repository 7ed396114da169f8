// The C runtime's folder and drive functions and path texts: _getcwd, _getdcwd, _chdir,
// _getdrive, _chdrive, _mkdir, _rmdir, _splitpath, _makepath, _fullpath and _mktemp.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pfi/fileobj.h"
#include "fail.h"

using namespace pf::files;

namespace {

// Copies a folder text into the caller's buffer, or a new one (malloc) when the buffer is null.
char* GiveText(const std::string& text, char* buffer, int size) {
  if (!buffer) {
    size_t n = size > 0 && static_cast<size_t>(size) > text.size() ? static_cast<size_t>(size) : text.size() + 1;
    buffer = static_cast<char*>(std::malloc(n));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (size <= 0 || static_cast<size_t>(size) <= text.size()) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

void CopyPart(char* out, size_t max, const char* from, size_t len) {
  if (!out) return;
  if (len >= max) len = max - 1;
  std::memcpy(out, from, len);
  out[len] = '\0';
}

}  // namespace

extern "C" {

char* _getcwd(char* buffer, int size) { return GiveText(pf::CurrentDir(), buffer, size); }

// Drive 0 is the current drive, 1 is A: and so on.
char* _getdcwd(int drive, char* buffer, int size) {
  if (drive < 0 || drive > 26) {
    errno = EACCES;
    return nullptr;
  }
  if (drive == 0) return _getcwd(buffer, size);
  char letter = static_cast<char>('A' + drive - 1);
  if (pf::DriveFolder(letter).empty()) {
    errno = EACCES;
    return nullptr;
  }
  return GiveText(pf::CurrentDirOfDrive(letter), buffer, size);
}

int _chdir(const char* path) {
  if (!path) return SetErrno(EINVAL);
  if (!SetCurrentDirectoryA(path)) return SetErrno(ENOENT);
  return 0;
}

int _getdrive(void) {
  std::string cwd = pf::CurrentDir();
  if (cwd.size() >= 2 && cwd[1] == ':') return pf::AnsiToUpperChar(static_cast<unsigned char>(cwd[0])) - 'A' + 1;
  return 0;  // a network path has no drive
}

int _chdrive(int drive) {
  if (drive < 1 || drive > 26) return SetErrno(EACCES);
  char letter = static_cast<char>('A' + drive - 1);
  if (pf::DriveFolder(letter).empty()) return SetErrno(EACCES);
  if (pf::SetCurrentDir(pf::CurrentDirOfDrive(letter))) return SetErrno(EACCES);
  return 0;
}

int _mkdir(const char* path) {
  if (!CreateDirectoryA(path, nullptr)) {
    DWORD e = GetLastError();
    return SetErrno(e == ERROR_ALREADY_EXISTS ? EEXIST : WinToErrno(e));
  }
  return 0;
}

int _rmdir(const char* path) {
  if (!RemoveDirectoryA(path)) {
    DWORD e = GetLastError();
    return SetErrno(e == ERROR_DIRECTORY ? ENOENT : e == ERROR_DIR_NOT_EMPTY ? ENOTEMPTY : WinToErrno(e));
  }
  return 0;
}

// "C:\dir\sub\name.ext" gives "C:", "\dir\sub\", "name", ".ext"; the extension starts at the
// last dot of the last component. Any output may be null.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (drive) *drive = '\0';
  if (dir) *dir = '\0';
  if (fname) *fname = '\0';
  if (ext) *ext = '\0';
  if (!path) return;
  const char* p = path;
  if (p[0] && p[1] == ':') {
    CopyPart(drive, _MAX_DRIVE, p, 2);
    p += 2;
  }
  const char* lastSep = nullptr;
  for (const char* q = p; *q; ++q) {
    if (*q == '\\' || *q == '/') lastSep = q;
  }
  const char* name = p;
  if (lastSep) {
    CopyPart(dir, _MAX_DIR, p, static_cast<size_t>(lastSep + 1 - p));
    name = lastSep + 1;
  }
  const char* dot = std::strrchr(name, '.');
  if (dot) {
    CopyPart(fname, _MAX_FNAME, name, static_cast<size_t>(dot - name));
    CopyPart(ext, _MAX_EXT, dot, std::strlen(dot));
  } else {
    CopyPart(fname, _MAX_FNAME, name, std::strlen(name));
  }
}

// The reverse of _splitpath: a drive letter gets its colon, a folder its trailing backslash and an
// extension its dot when they lack them. The caller's buffer holds at least _MAX_PATH characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (!path) return;
  std::string out;
  if (drive && *drive) {
    out += drive[0];
    out += ':';
  }
  if (dir && *dir) {
    out += dir;
    if (out.back() != '\\' && out.back() != '/') out += '\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  if (out.size() >= _MAX_PATH) out.resize(_MAX_PATH - 1);
  std::memcpy(path, out.c_str(), out.size() + 1);
}

char* _fullpath(char* absPath, const char* relPath, size_t maxLength) {
  std::string full;
  if (!relPath || !*relPath) return _getcwd(absPath, static_cast<int>(maxLength > 0x7FFFFFFF ? 0x7FFFFFFF : maxLength));
  if (DWORD e = pf::FullWindowsPath(relPath, full)) {
    errno = WinToErrno(e);
    return nullptr;
  }
  if (!absPath) return GiveText(full, nullptr, 0);
  return GiveText(full, absPath, static_cast<int>(maxLength > 0x7FFFFFFF ? 0x7FFFFFFF : maxLength));
}

// The template ends in six 'X'; they become a letter and the process id's last five digits, the
// letter running from 'a' to 'z' until the name does not exist. Answers null when the template
// is bad or every letter is taken.
char* _mktemp(char* templ) {
  if (!templ) {
    errno = EINVAL;
    return nullptr;
  }
  size_t n = std::strlen(templ);
  if (n < 6 || std::strcmp(templ + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  char* x = templ + n - 6;
  unsigned pid = static_cast<unsigned>(getpid()) % 100000u;
  for (int i = 4; i >= 0; --i) {
    x[1 + i] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    x[0] = letter;
    if (GetFileAttributesA(templ) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) return templ;
  }
  errno = EEXIST;
  return nullptr;
}

}  // extern "C"
