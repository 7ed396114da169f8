// Attributes by name: GetFileAttributesA, GetFileAttributesExA and SetFileAttributesA.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pfi/fileobj.h"

using namespace pf::files;

extern "C" {

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  pf::HostPath hp;
  if (DWORD e = ResolveExisting(name, hp)) {
    SetLastError(e);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (hp.isDevice) return FILE_ATTRIBUTE_ARCHIVE;
  struct stat st;
  if (::stat(hp.host.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWin(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st, BaseName(hp.host));
}

BOOL WINAPI GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pf::HostPath hp;
  if (DWORD e = ResolveExisting(name, hp)) {
    SetLastError(e);
    return FALSE;
  }
  struct stat st;
  if (::stat(hp.host.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWin(errno));
    return FALSE;
  }
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  d->dwFileAttributes = AttributesOf(st, BaseName(hp.host));
  d->ftCreationTime = ToFileTime(BirthTime(AT_FDCWD, hp.host.c_str(), st));
  d->ftLastAccessTime = ToFileTime(st.st_atim);
  d->ftLastWriteTime = ToFileTime(st.st_mtim);
  uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

// Only READONLY changes anything on the host (the owner write bit, and the group and other write
// bits with it when set). HIDDEN, SYSTEM, ARCHIVE, NORMAL, TEMPORARY and the rest are accepted and
// not kept (see AttributesOf). READONLY on a folder is, as on the platform, not a write
// protection of its contents, so folders keep their mode.
BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes) {
  pf::HostPath hp;
  if (DWORD e = ResolveExisting(name, hp)) {
    SetLastError(e);
    return FALSE;
  }
  if (hp.isDevice) return TRUE;
  struct stat st;
  if (::stat(hp.host.c_str(), &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (!(mode & S_IWUSR)) {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && ::chmod(hp.host.c_str(), mode) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
