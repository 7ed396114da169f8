// The C runtime's low-level I/O on Windows paths (_open ... _close on small descriptors over layer
// handles), file status (_stat, _fstat), _access, _chmod, _utime, _isatty and _findfirst.
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

#include "pfi/crtfd.h"
#include "pfi/fileobj.h"
#include "fail.h"

using namespace pf::files;

namespace {

// One slot of the descriptor table. A null handle marks the slot as free, which is what AddFd
// looks for and what _close writes back. The append flag lives here rather than in the handle, so
// _write has to act on it itself.
struct CrtFd {
  HANDLE handle = nullptr;
  bool append = false;
};

// Descriptors 0, 1 and 2 are the host's own standard descriptors; the table starts at 3.
struct FdTable {
  // Guards slots. It is held only while a slot is looked up, filled or cleared, never during file
  // I/O, so a blocking read on one descriptor does not hold up the others.
  std::mutex lock;
  std::vector<CrtFd> slots;
};

FdTable& Fds() {
  // Allocated once and never deleted, so the table stays usable for code that still does I/O while
  // static objects are being destroyed.
  static FdTable* t = new FdTable;
  return *t;
}

int FailWin(DWORD code) { return SetErrno(WinToErrno(code)); }

// Hands out the lowest free descriptor. Slot 0 is descriptor 3, and a slot cleared by _close is
// reused before the table grows.
int AddFd(HANDLE h, bool append) {
  FdTable& t = Fds();
  std::lock_guard<std::mutex> g(t.lock);
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (!t.slots[i].handle) {
      t.slots[i] = CrtFd{h, append};
      return static_cast<int>(i) + 3;
    }
  }
  t.slots.push_back(CrtFd{h, append});
  // The size already counts the new slot, so the first push gives 1 + 2 = 3, matching index + 3
  // above.
  return static_cast<int>(t.slots.size()) + 2;
}

// Copies the slot out under the lock, so callers use the handle without holding it. Descriptors
// below 3 are refused before the subtraction, which would otherwise wrap to a huge index.
bool GetFd(int fd, CrtFd& out) {
  if (fd < 3) return false;
  FdTable& t = Fds();
  std::lock_guard<std::mutex> g(t.lock);
  size_t i = static_cast<size_t>(fd - 3);
  if (i >= t.slots.size() || !t.slots[i].handle) return false;
  out = t.slots[i];
  return true;
}

int OpenCommon(const char* path, int oflag, DWORD share, int pmode) {
  if (!path) return SetErrno(EINVAL);
  DWORD access;
  // The low two bits hold the access mode. The fourth combination, both bits set, is no valid mode
  // and ends in EINVAL.
  switch (oflag & 3) {
    case _O_WRONLY: access = GENERIC_WRITE; break;
    case _O_RDWR: access = GENERIC_READ | GENERIC_WRITE; break;
    case _O_RDONLY: access = GENERIC_READ; break;
    default: return SetErrno(EINVAL);
  }
  DWORD disposition;
  // The tests run from the most specific to the least: _O_EXCL wins over _O_TRUNC when both come
  // with _O_CREAT, and without _O_CREAT it has no effect.
  if ((oflag & _O_CREAT) && (oflag & _O_EXCL)) {
    disposition = CREATE_NEW;
  } else if ((oflag & _O_CREAT) && (oflag & _O_TRUNC)) {
    disposition = CREATE_ALWAYS;
  } else if (oflag & _O_CREAT) {
    disposition = OPEN_ALWAYS;
  } else if (oflag & _O_TRUNC) {
    disposition = TRUNCATE_EXISTING;
    // TRUNCATE_EXISTING requires write access, so _O_RDONLY | _O_TRUNC is opened with GENERIC_READ
    // | GENERIC_WRITE.
    access |= GENERIC_WRITE;
  } else {
    disposition = OPEN_EXISTING;
  }
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  // Only the write bit of pmode counts: creating with _S_IREAD alone asks for a read-only file.
  // The assignment replaces FILE_ATTRIBUTE_NORMAL, which is valid only on its own.
  if ((oflag & _O_CREAT) && !(pmode & _S_IWRITE)) flags = FILE_ATTRIBUTE_READONLY;
  if (oflag & _O_TEMPORARY) flags |= FILE_FLAG_DELETE_ON_CLOSE;
  HANDLE h = CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FailWin(GetLastError());
  return AddFd(h, (oflag & _O_APPEND) != 0);
}

// Translates a host status into the platform's layout. Fields not set below stay zero from the
// memset, and a host type outside the four cases leaves the type bits empty.
void FillStat(const struct stat& st, std::string_view name, struct _stat* out) {
  std::memset(out, 0, sizeof *out);
  unsigned short mode = 0;
  if (S_ISDIR(st.st_mode)) mode = _S_IFDIR | _S_IEXEC;
  else if (S_ISREG(st.st_mode)) mode = _S_IFREG;
  else if (S_ISCHR(st.st_mode)) mode = _S_IFCHR;
  else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) mode = _S_IFIFO;
  // Reading is always reported as allowed; write follows the host owner's bit. A plain writable
  // file thus has 0600, which the shifts below spread to 0666.
  mode |= _S_IREAD;
  if (st.st_mode & S_IWUSR) mode |= _S_IWRITE;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) mode |= _S_IEXEC;
  // The read, write and execute bits repeat for group and others, as the platform reports them.
  mode |= static_cast<unsigned short>(((mode & 0700) >> 3) | ((mode & 0700) >> 6));
  (void)name;
  out->st_mode = mode;
  out->st_nlink = static_cast<short>(st.st_nlink);
  out->st_size = static_cast<int32_t>(st.st_size);
#if defined(st_atime)
  // Where st_atime is a macro for st_atim.tv_sec, it would also rewrite the field names of the
  // output record, so this branch spells out the expanded names.
  out->st_atim.tv_sec = st.st_atim.tv_sec;
  out->st_mtim.tv_sec = st.st_mtim.tv_sec;
  out->st_ctim.tv_sec = st.st_mtim.tv_sec;  // the platform's st_ctime is the creation time
#else
  out->st_atime = st.st_atim.tv_sec;
  out->st_mtime = st.st_mtim.tv_sec;
  out->st_ctime = st.st_mtim.tv_sec;
#endif
}

}  // namespace

extern "C" {

int _open(const char* path, int oflag, ...) {
  int pmode = _S_IREAD | _S_IWRITE;
  // The caller passes a mode only along with _O_CREAT. Reading the variable argument without it
  // would be undefined, so the default stands in that case.
  if (oflag & _O_CREAT) {
    va_list ap;
    va_start(ap, oflag);
    pmode = va_arg(ap, int);
    va_end(ap);
  }
  return OpenCommon(path, oflag, FILE_SHARE_READ | FILE_SHARE_WRITE, pmode);
}

int _sopen(const char* path, int oflag, int shflag, ...) {
  int pmode = _S_IREAD | _S_IWRITE;
  if (oflag & _O_CREAT) {
    va_list ap;
    va_start(ap, shflag);
    pmode = va_arg(ap, int);
    va_end(ap);
  }
  // Differs from _open only in the share mode, which comes from shflag instead of always allowing
  // other readers and writers.
  return OpenCommon(path, oflag, ShareOfShflag(shflag), pmode);
}

int _creat(const char* path, int pmode) { return _open(path, _O_CREAT | _O_TRUNC | _O_RDWR, pmode); }

int _close(int fd) {
  if (fd >= 0 && fd < 3) return ::close(fd) == 0 ? 0 : SetErrno(errno);
  HANDLE h = nullptr;
  {
    FdTable& t = Fds();
    // The slot is checked and cleared in one locked step, so of two threads closing the same
    // descriptor just one gets the handle. CloseHandle runs after the lock is released.
    std::lock_guard<std::mutex> g(t.lock);
    size_t i = static_cast<size_t>(fd - 3);
    // The fd < 3 test must come first: for a negative descriptor the index above has wrapped to a
    // huge value.
    if (fd < 3 || i >= t.slots.size() || !t.slots[i].handle) return SetErrno(EBADF);
    h = t.slots[i].handle;
    t.slots[i] = CrtFd();
  }
  return CloseHandle(h) ? 0 : FailWin(GetLastError());
}

int _read(int fd, void* buffer, unsigned int count) {
  if (!buffer && count) return SetErrno(EINVAL);
  if (fd >= 0 && fd < 3) {
    ssize_t n = ::read(fd, buffer, count);
    return n < 0 ? SetErrno(errno) : static_cast<int>(n);
  }
  CrtFd c;
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  DWORD n = 0;
  if (!ReadFile(c.handle, buffer, count, &n, nullptr)) {
    DWORD e = GetLastError();
    // The writing end of the pipe is gone, which a C caller expects to see as end of file, a count
    // of 0, and not as an error.
    if (e == ERROR_BROKEN_PIPE) return 0;
    return FailWin(e);
  }
  return static_cast<int>(n);
}

int _write(int fd, const void* buffer, unsigned int count) {
  if (!buffer && count) return SetErrno(EINVAL);
  if (fd >= 0 && fd < 3) {
    ssize_t n = ::write(fd, buffer, count);
    return n < 0 ? SetErrno(errno) : static_cast<int>(n);
  }
  CrtFd c;
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  // Moves to the end before each write in append mode, so an earlier _lseek affects reads but not
  // where data lands.
  if (c.append) SetFilePointer(c.handle, 0, nullptr, FILE_END);
  DWORD n = 0;
  if (!WriteFile(c.handle, buffer, count, &n, nullptr)) return FailWin(GetLastError());
  return static_cast<int>(n);
}

long _lseek(int fd, long offset, int origin) {
  if (origin < SEEK_SET || origin > SEEK_END) return SetErrno(EINVAL);
  if (fd >= 0 && fd < 3) {
    off_t r = ::lseek(fd, offset, origin);
    return r < 0 ? SetErrno(errno) : static_cast<long>(r);
  }
  CrtFd c;
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  LARGE_INTEGER d, pos;
  d.QuadPart = offset;
  // SEEK_SET, SEEK_CUR and SEEK_END have the same values, 0 to 2, as FILE_BEGIN, FILE_CURRENT and
  // FILE_END, so the checked origin passes through with a cast.
  if (!SetFilePointerEx(c.handle, d, &pos, static_cast<DWORD>(origin))) {
    DWORD e = GetLastError();
    return SetErrno(e == ERROR_NEGATIVE_SEEK ? EINVAL : WinToErrno(e));
  }
  return static_cast<long>(pos.QuadPart);
}

long _tell(int fd) { return _lseek(fd, 0, SEEK_CUR); }

long _filelength(int fd) {
  if (fd >= 0 && fd < 3) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : SetErrno(EBADF);
  }
  CrtFd c;
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  LARGE_INTEGER s;
  if (!GetFileSizeEx(c.handle, &s)) return FailWin(GetLastError());
  return static_cast<long>(s.QuadPart);
}

// Compares position with length: in a 10-byte file, position 9 gives 0 and 10 or beyond gives 1. A
// failure in either query gives -1, with errno already set by that call.
int _eof(int fd) {
  long pos = _tell(fd);
  if (pos < 0) return -1;
  long len = _filelength(fd);
  if (len < 0) return -1;
  return pos >= len ? 1 : 0;
}

int _commit(int fd) {
  // fsync answers EINVAL for things that cannot be synchronized, such as a terminal; having
  // nothing to flush counts as success.
  if (fd >= 0 && fd < 3) return fsync(fd) == 0 || errno == EINVAL ? 0 : SetErrno(errno);
  CrtFd c;
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  return FlushFileBuffers(c.handle) ? 0 : FailWin(GetLastError());
}

int _chsize(int fd, long size) {
  CrtFd c;
  if (size < 0) return SetErrno(EINVAL);
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  LARGE_INTEGER d, keep, ignored;
  d.QuadPart = 0;
  // A move by zero from the current position changes nothing and stores that position in keep.
  if (!SetFilePointerEx(c.handle, d, &keep, FILE_CURRENT)) return FailWin(GetLastError());
  d.QuadPart = size;
  // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move to the new size
  // first; if that move fails, the file is left alone.
  bool ok = SetFilePointerEx(c.handle, d, &ignored, FILE_BEGIN) && SetEndOfFile(c.handle);
  // Saved before the pointer is put back, since that call may overwrite the last error. With
  // position 8 and new size 3, the pointer returns to 8, past the new end.
  DWORD e = GetLastError();
  SetFilePointerEx(c.handle, keep, &ignored, FILE_BEGIN);
  return ok ? 0 : FailWin(e);
}

int _isatty(int fd) {
  if (fd >= 0 && fd < 3) return ::isatty(fd) ? 1 : 0;
  CrtFd c;
  if (!GetFd(fd, c)) {
    errno = EBADF;
    return 0;
  }
  auto obj = pf::LookupFd(c.handle);
  return obj && (obj->isConsole || GetFileType(c.handle) == FILE_TYPE_CHAR) ? 1 : 0;
}

// The descriptor still owns the returned handle, so it should be released through _close.
// Descriptors 0 to 2 have no layer handle and give EBADF here.
intptr_t _get_osfhandle(int fd) {
  CrtFd c;
  if (!GetFd(fd, c)) {
    errno = EBADF;
    return reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
  }
  return reinterpret_cast<intptr_t>(c.handle);
}

// The descriptor takes over the handle: _close closes it.
int _open_osfhandle(intptr_t osfhandle, int flags) {
  HANDLE h = reinterpret_cast<HANDLE>(osfhandle);
  // Only a handle the layer knows may take a slot. Of the flags, just _O_APPEND is used; access
  // was settled when the handle was opened.
  if (!pf::LookupFd(h)) return SetErrno(EBADF);
  return AddFd(h, (flags & _O_APPEND) != 0);
}

int _stat(const char* path, struct _stat* out) {
  if (!path || !out) return SetErrno(EINVAL);
  pf::HostPath hp;
  if (DWORD e = ResolveExisting(path, hp)) return FailWin(e);
  struct stat st;
  if (::stat(hp.host.c_str(), &st) != 0) return SetErrno(ENOENT);
  FillStat(st, BaseName(hp.host), out);
  std::string full;
  pf::FullWindowsPath(path, full);
  // Drives count from 0 here, so "C:\x" gives 2, while _getdrive counts from 1. A full path
  // without a drive letter gives 0.
  int drive = full.size() >= 2 && full[1] == ':' ? (pf::AnsiToUpperChar(static_cast<unsigned char>(full[0])) - 'A') : 0;
  out->st_dev = out->st_rdev = static_cast<unsigned int>(drive);
  return 0;
}

int _fstat(int fd, struct _stat* out) {
  if (!out) return SetErrno(EINVAL);
  struct stat st;
  if (fd >= 0 && fd < 3) {
    if (fstat(fd, &st) != 0) return SetErrno(EBADF);
    FillStat(st, "", out);
    return 0;
  }
  CrtFd c;
  if (!GetFd(fd, c)) return SetErrno(EBADF);
  auto obj = pf::LookupFd(c.handle);
  if (!obj || fstat(obj->fd(), &st) != 0) return SetErrno(EBADF);
  FillStat(st, BaseName(obj->hostPath), out);
  return 0;
}

// Modes: 0 existence, 2 write permission, 4 read permission, 6 both. Folders are readable and
// writable unless the host says otherwise.
int _access(const char* path, int mode) {
  // Any bit outside 2 and 4 is refused, so mode 1 gives EINVAL.
  if (!path || (mode & ~6)) return SetErrno(EINVAL);
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return FailWin(GetLastError());
  // Only the write bit is tested against the attributes; a read request succeeds for whatever
  // exists. On a folder the read-only attribute does not forbid writing, so it is ignored.
  if ((mode & 2) && (attrs & FILE_ATTRIBUTE_READONLY) && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return SetErrno(EACCES);
  return 0;
}

int _chmod(const char* path, int mode) {
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return FailWin(GetLastError());
  // Starts from the current attributes so that hidden, system and the others survive; only
  // _S_IWRITE in mode matters.
  DWORD want = (mode & _S_IWRITE) ? (attrs & ~FILE_ATTRIBUTE_READONLY) : (attrs | FILE_ATTRIBUTE_READONLY);
  if (!SetFileAttributesA(path, want)) return FailWin(GetLastError());
  return 0;
}

// A null record sets both times to now. Like the platform, the file must be writable.
int _utime(const char* path, struct _utimbuf* times) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FailWin(GetLastError());
  struct timespec ts[2];
  if (times) {
    ts[0] = {times->actime, 0};
    ts[1] = {times->modtime, 0};
  } else {
    clock_gettime(CLOCK_REALTIME, &ts[0]);
    // The clock is read once, so both times come out identical.
    ts[1] = ts[0];
  }
  FILETIME a = ToFileTime(ts[0]);
  FILETIME w = ToFileTime(ts[1]);
  // The null argument leaves the creation time as it was.
  BOOL ok = SetFileTime(h, nullptr, &a, &w);
  // Taken before CloseHandle, which could replace the error that _utime has to report.
  DWORD e = GetLastError();
  CloseHandle(h);
  return ok ? 0 : FailWin(e);
}

}  // extern "C"

namespace {

void FromFind(const WIN32_FIND_DATAA& f, struct _finddata_t* d) {
  std::memset(d, 0, sizeof *d);
  // Keeps only the bits the C runtime defines; FILE_ATTRIBUTE_NORMAL, for instance, drops out and
  // leaves 0.
  d->attrib = f.dwFileAttributes & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH);
  d->time_create = static_cast<time_t>(FileTimeToUnix(f.ftCreationTime));
  d->time_access = static_cast<time_t>(FileTimeToUnix(f.ftLastAccessTime));
  d->time_write = static_cast<time_t>(FileTimeToUnix(f.ftLastWriteTime));
  d->size = f.nFileSizeLow;
  // Copies at most one byte less than the field holds; the memset above supplies the terminating
  // zero.
  std::memcpy(d->name, f.cFileName, strnlen(f.cFileName, sizeof d->name - 1));
}

}  // namespace

extern "C" {

// Delivers the first match at once and returns the search handle, which the caller passes to
// _findnext and finally to _findclose. A search without a match opens nothing to close.
intptr_t _findfirst(const char* spec, struct _finddata_t* data) {
  if (!spec || !data) return SetErrno(EINVAL);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(spec, &f);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return SetErrno(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_NO_MORE_FILES ? ENOENT
                                                                                                      : WinToErrno(e));
  }
  FromFind(f, data);
  return reinterpret_cast<intptr_t>(h);
}

int _findnext(intptr_t handle, struct _finddata_t* data) {
  if (!data) return SetErrno(EINVAL);
  WIN32_FIND_DATAA f;
  if (!FindNextFileA(reinterpret_cast<HANDLE>(handle), &f)) {
    DWORD e = GetLastError();
    // ENOENT is the normal end of a search loop, not a fault. The search handle stays open and
    // still needs _findclose.
    return SetErrno(e == ERROR_NO_MORE_FILES ? ENOENT : e == ERROR_INVALID_HANDLE ? EINVAL : WinToErrno(e));
  }
  FromFind(f, data);
  return 0;
}

int _findclose(intptr_t handle) {
  if (!FindClose(reinterpret_cast<HANDLE>(handle))) return SetErrno(EINVAL);
  return 0;
}

}  // extern "C"
