// OpenFile and the _lopen/_lcreat/_lread/_lwrite/_llseek/_lclose family on HFILE values (the
// 32-bit value of the kernel handle).
#include <cstring>

#include "pfi/fileobj.h"
#include "pfi/search.h"

using namespace pf::files;

namespace {

// Turns the 16-bit style file calls into kernel file calls, carrying each open file as the 32-bit
// value of its handle. OpenFile builds and checks a full path, records it in the caller's
// OFSTRUCT, then parses, deletes, tests or opens it. _lopen and _lcreat go straight to CreateFileA
// with the path as given. No table is kept here, so a value stays usable until _lclose closes the
// handle behind it.
HANDLE ToHandle(HFILE f) { return PF_DWORD_TO_HANDLE(HANDLE, static_cast<DWORD>(f)); }
HFILE ToHfile(HANDLE h) { return static_cast<HFILE>(PF_HANDLE_TO_DWORD(h)); }

// The deny flags name what others may not do, while CreateFileA wants what they may:
// OF_SHARE_DENY_WRITE becomes FILE_SHARE_READ.
DWORD ShareOf(UINT style) {
  switch (style & 0x70) {
    case OF_SHARE_EXCLUSIVE: return 0;
    case OF_SHARE_DENY_WRITE: return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;  // compatibility mode and deny-none
  }
}

// OF_READ is 0 and has no bit to test, so it lands in the default, as does the undefined value 3.
DWORD AccessOf(UINT style) {
  switch (style & 3) {
    case OF_WRITE: return GENERIC_WRITE;
    case OF_READWRITE: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

bool ValidName(const std::string& name) {
  // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the test
  // against 32.
  for (unsigned char c : name) {
    if (c < 32 || c == '<' || c == '>' || c == '|' || c == '"' || c == '*' || c == '?') return false;
  }
  // The first colon may stand only after a drive letter: "C:\a.txt" passes, "ab:c" does not.
  size_t colon = name.find(':');
  return colon == std::string::npos || colon == 1;
}

// The OFSTRUCT field keeps just the low 16 bits of the code; the last error keeps all of it.
HFILE Failed(LPOFSTRUCT ofs, DWORD code) {
  if (ofs) ofs->nErrCode = static_cast<WORD>(code);
  SetLastError(code);
  return HFILE_ERROR;
}

}  // namespace

extern "C" {

// OF_PROMPT and OF_CANCEL ask nothing (the layer shows no dialog); OF_VERIFY reopens without
// comparing the date and time. A name without a folder part is looked for where SearchPathA
// looks, unless it is being created.
HFILE WINAPI OpenFile(LPCSTR name, LPOFSTRUCT ofs, UINT style) {
  if (!ofs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  // The name is copied out first, since szPathName is overwritten below and may itself be the
  // source on OF_REOPEN.
  std::string given = (style & OF_REOPEN) ? std::string(ofs->szPathName) : (name ? std::string(name) : std::string());
  ofs->cBytes = sizeof(OFSTRUCT);
  ofs->nErrCode = 0;
  ofs->Reserved1 = ofs->Reserved2 = 0;
  if (given.empty() || !ValidName(given)) return Failed(ofs, given.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
  std::string full;
  if (DWORD e = pf::FullWindowsPath(given, full)) return Failed(ofs, e);
  // OF_DELETE searches too, so a bare name can delete a file outside the current folder. When
  // nothing is found, the full path stays and the call below reports the error.
  if (!(style & (OF_CREATE | OF_PARSE)) && !HasPathPart(given)) {
    std::string found;
    if (FindInDirs(DefaultSearchDirs(), given, found)) full = found;
  }
  // Leaves room for the closing NUL, which the strcpy below relies on.
  if (full.size() >= OFS_MAXPATHNAME) return Failed(ofs, ERROR_FILENAME_EXCED_RANGE);
  std::strcpy(ofs->szPathName, full.c_str());
  ofs->fFixedDisk = GetDriveTypeA(full.substr(0, 3).c_str()) == DRIVE_FIXED ? 1 : 0;
  if (style & OF_PARSE) return 0;
  if (style & OF_DELETE) {
    if (!DeleteFileA(full.c_str())) return Failed(ofs, GetLastError());
    return 1;
  }
  DWORD disposition = (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE h = CreateFileA(full.c_str(), AccessOf(style), ShareOf(style), nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(ofs, GetLastError());
  HFILE result = ToHfile(h);
  if (style & OF_EXIST) CloseHandle(h);  // a test for existence: the value answered is closed
  // A successful CREATE_ALWAYS can leave ERROR_ALREADY_EXISTS behind when it replaces a file.
  SetLastError(NO_ERROR);
  return result;
}

HFILE WINAPI _lopen(LPCSTR path, int mode) {
  HANDLE h = CreateFileA(path, AccessOf(static_cast<UINT>(mode)), ShareOf(static_cast<UINT>(mode)), nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : ToHfile(h);
}

// iAttribute: 0 normal, 1 read-only, 2 hidden, 4 system (only read-only is kept).
HFILE WINAPI _lcreat(LPCSTR path, int attribute) {
  DWORD attrs = (attribute & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, attrs, nullptr);
  return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : ToHfile(h);
}

// Zero means end of file, which ReadAll uses to stop; failure is HFILE_ERROR as an unsigned value.
UINT WINAPI _lread(HFILE f, LPVOID buffer, UINT bytes) {
  DWORD n = 0;
  if (!ReadFile(ToHandle(f), buffer, bytes, &n, nullptr)) return static_cast<UINT>(HFILE_ERROR);
  return n;
}

UINT WINAPI _lwrite(HFILE f, LPCSTR buffer, UINT bytes) {
  DWORD n = 0;
  if (!WriteFile(ToHandle(f), buffer, bytes, &n, nullptr)) return static_cast<UINT>(HFILE_ERROR);
  return n;
}

LONG WINAPI _llseek(HFILE f, LONG offset, int origin) {
  DWORD pos = SetFilePointer(ToHandle(f), offset, nullptr, static_cast<DWORD>(origin));
  // The failure value can also be the low half of a real position, so the last error decides.
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return HFILE_ERROR;
  return static_cast<LONG>(pos);
}

HFILE WINAPI _lclose(HFILE f) { return CloseHandle(ToHandle(f)) ? 0 : HFILE_ERROR; }

}  // extern "C"
