// CreateFileA and the handle-based file functions: reading, writing, the file pointer, size, type,
// times and byte-range locks. Reading and writing work on every descriptor object (files, pipe
// ends, console handles), whichever library created it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "pfi/fileobj.h"

using namespace pf::files;

namespace {

constexpr uint64_t kLockLimit = uint64_t(1) << 62;  // the share records live above this offset

bool IsConsoleName(const std::string& name, int& which) {
  if (pf::EqualNoCase(name, "CONIN$")) {
    which = 0;
    return true;
  }
  if (pf::EqualNoCase(name, "CONOUT$")) {
    which = 1;
    return true;
  }
  if (pf::EqualNoCase(name, "CON")) {
    which = -1;
    return true;
  }
  return false;
}

HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

HANDLE OpenConsole(int which, DWORD access) {
  int src = which >= 0 ? which : ((access & GENERIC_WRITE) && !(access & GENERIC_READ) ? 1 : 0);
  int fd = fcntl(src, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return FailHandle(ERROR_FILE_NOT_FOUND);
  auto obj = std::make_shared<pf::FdObject>(fd, false);
  obj->isConsole = true;
  obj->access = access;
  obj->windowsPath = src == 0 ? "CONIN$" : "CONOUT$";
  SetLastError(NO_ERROR);
  return pf::AddHandle(obj);
}

// Whether another handle's LockFile region covers part of [pos, pos+len) of the file of `fd` for
// this kind of I/O; with `here`, pos is the current position of `fd`.
bool RegionLockedByOther(int fd, off_t pos, bool here, DWORD len, bool write) {
  if (len == 0 || (!here && static_cast<uint64_t>(pos) >= kLockLimit)) return false;
  struct flock fl {};
  fl.l_type = write ? F_WRLCK : F_RDLCK;
  fl.l_whence = here ? SEEK_CUR : SEEK_SET;
  fl.l_start = here ? 0 : pos;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  if (fl.l_type == F_UNLCK) return false;
  return static_cast<uint64_t>(fl.l_start) < kLockLimit;
}

// The same for a file object, whose regions are tested on `fd`.
bool RangeLockedByOther(FileObject* f, int fd, off_t pos, bool here, DWORD len, bool write) {
  return f && f->lockFd() >= 0 && RegionLockedByOther(fd, pos, here, len, write);
}

// Writes to a pipe whose reader has gone must fail with an error, not end the process.
ssize_t WriteNoSigpipe(int fd, const void* buf, size_t n) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  ssize_t w = ::write(fd, buf, n);
  int saved = errno;
  if (w < 0 && saved == EPIPE) {
    struct timespec zero {};
    sigtimedwait(&block, nullptr, &zero);  // take the pending signal away before unblocking
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return w;
}

struct timespec FdBirthTime(int fd, const struct stat& st) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts;
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return ts;
  }
  return st.st_mtim;
}


// What an open asks for, read from CreateFileA's access bits.
struct Wants {
  bool read, writeData, write, del;
  explicit Wants(DWORD access)
      : read(access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE)),
        writeData(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)),
        write(writeData || (access & FILE_APPEND_DATA)),
        del(access & (DELETE | GENERIC_ALL)) {}
};

// The handle of `fd`, just opened with `oflags` for `hp`: its share records taken (the open is
// refused when another open's share mode forbids it, and `fd` closed), truncated when asked.
// `st`: the descriptor's status when the caller has just read it. `existed`: the answer for an open
// that may create is "it was there already".
HANDLE FileHandle(int fd, int oflags, pf::HostPath& hp, const struct stat* st, bool isDir, const Wants& w,
                  DWORD access, DWORD share, DWORD flags, bool truncate, bool existed) {
  // The share records are read locks: a descriptor that can read carries them itself; a
  // write-only open needs a view of the file that can read (read-write when the host permits, so
  // that it carries the LockFile regions too).
  int lockFd = -1;
  bool ownLock = false, lockWritable = false;
  if (!isDir && !hp.isDevice) {
    if ((oflags & O_ACCMODE) != O_WRONLY) {
      lockFd = fd;
      lockWritable = (oflags & O_ACCMODE) == O_RDWR;
    } else {
      lockFd = ::open(hp.host.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
      lockWritable = lockFd >= 0;
      if (lockFd < 0) lockFd = ::open(hp.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      ownLock = lockFd >= 0;
    }
  }
  auto obj = std::make_shared<FileObject>(fd, lockFd, ownLock, lockWritable);
  obj->hostPath = std::move(hp.host);
  obj->windowsPath = std::move(hp.windows);
  obj->access = access;
  obj->shareMode = share;
  obj->flags = flags;
  obj->canRead = w.read;
  obj->canWrite = w.write;
  obj->canDelete = w.del;
  obj->appendOnly = w.write && !w.writeData;
  obj->canSetTimes = w.writeData || (access & FILE_WRITE_ATTRIBUTES);
  obj->isDirectory = isDir;
  obj->isDevice = hp.isDevice;
  if (!hp.isDevice) {
    unsigned want = (w.read ? kWantRead : 0) | (w.write ? kWantWrite : 0) | (w.del ? kWantDelete : 0);
    // A clash on a file this call created means another opener reached it in between: the file is
    // theirs now and stays (taking it away would leave them writing to a name no one sees).
    if (DWORD e = RegisterOpen(*obj, want, share, st)) return FailHandle(e);
  }
  if (truncate && ftruncate(fd, 0) != 0) return FailHandle(ErrnoToWin(errno));
  obj->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE h = pf::AddHandle(obj);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return h;
}

constexpr int kFailed = -2;

// A name opened in a folder: the folder, the name's joined Windows path and its host form.
struct InFolder {
  std::shared_ptr<FileObject> dir;
  std::string joined, hostName;
  // The path of the open, for its file object.
  pf::HostPath Path() {
    pf::HostPath hp;
    hp.host.reserve(dir->hostPath.size() + 1 + hostName.size());
    hp.host = dir->hostPath;
    if (hp.host != "/") hp.host += '/';
    hp.host += hostName;
    hp.windows = std::move(joined);
    return hp;
  }
};

// The open of a plain name in a folder (pf_CreateFileInFolderA): the descriptor of the name opened
// in the folder for reading, with its status; -1 when the name is to be opened by its joined name
// instead; kFailed, the last error set, when `folder` is no folder's handle.
int OpenInFolder(HANDLE folder, LPCSTR name, DWORD access, DWORD share, DWORD disposition, InFolder& in,
                 struct stat& st) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kFailed;
  }
  in.dir = LookupFile(folder);
  if (!in.dir) return kFailed;
  if (!in.dir->isDirectory) {
    SetLastError(ERROR_DIRECTORY);
    return kFailed;
  }
  std::string& joined = in.joined;
  joined = in.dir->windowsPath;
  if (joined.empty() || joined.back() != '\\') joined += '\\';
  joined += name;
  // A plain name read from the folder is opened in it: the folder's path is neither mapped nor
  // walked again. Every other case, and a name that is not there with the case given, is the open
  // of the joined name.
  if (Wants(access).write || disposition != OPEN_EXISTING ||
      (share & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) || joined.size() > MAX_PATH - 1 ||
      !pf::IsPlainComponent(name))
    return -1;
  in.hostName = pf::AnsiToUtf8(name);
  int fd = ::openat(in.dir->fd(), in.hostName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}
}  // namespace

namespace pf::files {

HANDLE CreateFileOnHost(LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags, bool ownerOnly) {
  if (!name) return FailHandle(ERROR_INVALID_PARAMETER);
  if (!*name) return FailHandle(ERROR_PATH_NOT_FOUND);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  if (share & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return FailHandle(ERROR_INVALID_PARAMETER);
  int console;
  if (IsConsoleName(name, console)) return OpenConsole(console, access);

  const Wants w(access);
  const bool wantWrite = w.write;
  if (disposition == TRUNCATE_EXISTING && !w.writeData) return FailHandle(ERROR_INVALID_PARAMETER);

  pf::HostPath hp;
  struct stat st;
  int fd = -1;
  // A name opened for reading that is there with the case given: the open itself is the look-up
  // and its status the only other one. Anything else (a name to create, to find without case, a
  // write) takes the whole look-up below, which also gives every error.
  if (!wantWrite && disposition == OPEN_EXISTING && pf::ToHostAsGiven(name, hp) == 0 && !hp.isDevice) {
    fd = ::open(hp.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0 && S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
      ::close(fd);
      return FailHandle(ERROR_ACCESS_DENIED);
    }
  }
  const bool openedAsGiven = fd >= 0;
  bool exists = openedAsGiven;
  bool isDir = openedAsGiven && S_ISDIR(st.st_mode);
  bool truncate = false;
  bool created = false;
  int oflags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  if (!openedAsGiven) {
    if (DWORD e = pf::ToHost(name, hp)) return FailHandle(e);
    if (!hp.isDevice && hp.exists) {
      exists = hp.statKnown || ::stat(hp.host.c_str(), &st) == 0;
      if (hp.statKnown) st = hp.st;
    }
    isDir = exists && S_ISDIR(st.st_mode);
    if (!hp.isDevice) {
      if (!exists) {
        if (!hp.parentExists) return FailHandle(ERROR_PATH_NOT_FOUND);
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return FailHandle(ERROR_FILE_NOT_FOUND);
      } else if (disposition == CREATE_NEW) {
        return FailHandle(ERROR_FILE_EXISTS);
      }
      if (isDir && (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || wantWrite)) return FailHandle(ERROR_ACCESS_DENIED);
      // The read-only attribute refuses writers whoever we run as (even a host superuser).
      const bool truncating = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      if (exists && !isDir && !(st.st_mode & S_IWUSR) && (wantWrite || truncating)) return FailHandle(ERROR_ACCESS_DENIED);
    }

    oflags = O_CLOEXEC | O_NOCTTY;
    oflags |= w.read && wantWrite ? O_RDWR : (wantWrite ? O_WRONLY : O_RDONLY);
    if (isDir) oflags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    truncate = exists && !isDir && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    if (truncate && !(oflags & (O_WRONLY | O_RDWR))) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
    if (!exists && !hp.isDevice) {
      oflags |= O_CREAT | O_EXCL;
      created = true;
    }
    mode_t mode = ownerOnly ? ((flags & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600)
                            : ((flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
    pf::FolderChange change;
    if (created) change = pf::BeginFolderChange(hp.host);
    fd = ::open(hp.host.c_str(), oflags, mode);
    if (created) {
      int saved = errno;
      pf::EndFolderChange(change, fd >= 0 || errno == EEXIST, fd >= 0 ? DT_REG : DT_UNKNOWN);
      errno = saved;
    }
    if (fd < 0 && created && errno == EEXIST && disposition != CREATE_NEW) {
      // Someone made it between our look and the open: open what is there.
      oflags &= ~(O_CREAT | O_EXCL);
      created = false;
      exists = true;
      fd = ::open(hp.host.c_str(), oflags, mode);
    }
    if (fd < 0) {
      int err = errno;
      if (err == EEXIST) return FailHandle(ERROR_FILE_EXISTS);
      if (err == ENOENT) return FailHandle(created ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
      return FailHandle(ErrnoToWin(err));
    }
  }

  return FileHandle(fd, oflags, hp, openedAsGiven ? &st : nullptr, isDir, w, access, share, flags, truncate,
                    exists && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS));
}

}  // namespace pf::files

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                          DWORD flags, HANDLE) {
  return pf::files::CreateFileOnHost(name, access, share, disposition, flags, false);
}

HANDLE WINAPI pf_CreateFileInFolderA(HANDLE folder, LPCSTR name, DWORD access, DWORD share, DWORD disposition,
                                     DWORD flags) {
  InFolder in;
  struct stat st;
  const int fd = OpenInFolder(folder, name, access, share, disposition, in, st);
  if (fd == kFailed) return INVALID_HANDLE_VALUE;
  if (fd < 0) return CreateFileOnHost(in.joined.c_str(), access, share, disposition, flags, false);
  const bool isDir = S_ISDIR(st.st_mode);
  if (isDir && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    ::close(fd);
    return FailHandle(ERROR_ACCESS_DENIED);
  }
  pf::HostPath hp = in.Path();
  return FileHandle(fd, O_RDONLY | O_CLOEXEC | O_NOCTTY, hp, &st, isDir, Wants(access), access, share, flags, false,
                    false);
}

BOOL WINAPI pf_ReadFileInFolderA(HANDLE folder, LPCSTR name, DWORD share, LPVOID buffer, DWORD toRead, LPDWORD read,
                                 PHANDLE file) {
  if (read) *read = 0;
  if (file) *file = INVALID_HANDLE_VALUE;
  if (!read || !file || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  constexpr DWORD kAccess = GENERIC_READ, kFlags = FILE_ATTRIBUTE_NORMAL;
  InFolder in;
  struct stat st;
  const int fd = OpenInFolder(folder, name, kAccess, share, OPEN_EXISTING, in, st);
  if (fd == kFailed) return FALSE;
  if (fd < 0 || !S_ISREG(st.st_mode)) {
    // Not a regular file opened in the folder: the open and the read one after the other, as any
    // caller makes them.
    HANDLE h;
    if (fd < 0) {
      h = CreateFileOnHost(in.joined.c_str(), kAccess, share, OPEN_EXISTING, kFlags, false);
    } else if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      h = FailHandle(ERROR_ACCESS_DENIED);
    } else {
      pf::HostPath hp = in.Path();
      h = FileHandle(fd, O_RDONLY | O_CLOEXEC | O_NOCTTY, hp, &st, false, Wants(kAccess), kAccess, share, kFlags, false,
                     false);
    }
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD got = 0;
    const BOOL ok = ReadFile(h, buffer, toRead, &got, nullptr);
    *read = got;
    struct stat now;
    auto obj = pf::LookupFd(h);
    if (ok && got < toRead && obj && ::fstat(obj->fd(), &now) == 0 && S_ISREG(now.st_mode)) {
      CloseHandle(h);
    } else {
      *file = h;
    }
    if (ok) SetLastError(NO_ERROR);
    return ok;
  }
  // A regular file: from the check of the other opens until it is closed or listed, the file's
  // flock is held, so that no other open of it is decided meanwhile.
  flock(fd, LOCK_EX);
  if (ShareClashInProcess(st.st_dev, st.st_ino, kWantRead, share)) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  bool locked = false;
  if (AnyLockOfOthers(fd)) {
    if (ShareClashOfOthers(fd, kWantRead, share)) {
      ::close(fd);
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    locked = RegionLockedByOther(fd, 0, false, toRead, false);
  }
  ssize_t n = 0;
  if (!locked) {
    do {
      n = ::read(fd, buffer, toRead);
    } while (n < 0 && errno == EINTR);
  }
  if (!locked && n >= 0 && static_cast<DWORD>(n) < toRead) {
    ::close(fd);
    *read = static_cast<DWORD>(n);
    SetLastError(NO_ERROR);
    return TRUE;
  }
  // The file stays open: listed as any other open (its records taken before the flock goes),
  // after the bytes read.
  const int err = n < 0 ? errno : 0;
  pf::HostPath hp = in.Path();
  HANDLE h = FileHandle(fd, O_RDONLY | O_CLOEXEC | O_NOCTTY, hp, &st, false, Wants(kAccess), kAccess, share, kFlags,
                        false, false);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  *file = h;
  if (locked || err) {
    SetLastError(locked ? ERROR_LOCK_VIOLATION : ErrnoToWin(err));
    return FALSE;
  }
  *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov) {
  if (read) *read = 0;
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  FileObject* f = AsFile(obj.get());
  if (f && (!f->canRead || f->isDirectory)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toRead) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  ssize_t n;
  {
    std::lock_guard<std::mutex> g(obj->ioLock);
    // A plain read whose regions are tested on its own descriptor tests them from where it stands.
    const int testFd = f ? f->RangeTestFd() : -1;
    const bool here = !ov && testFd == obj->fd();
    off_t pos = ov ? static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset)
                   : (f && !here ? lseek(obj->fd(), 0, SEEK_CUR) : 0);
    if (f && RangeLockedByOther(f, testFd, pos, here, toRead, false)) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    }
    do {
      n = ov && !obj->isPipe && !obj->isConsole ? ::pread(obj->fd(), buffer, toRead, pos)
                                                : ::read(obj->fd(), buffer, toRead);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && ov && !obj->isPipe && !obj->isConsole) lseek(obj->fd(), pos + n, SEEK_SET);
  }
  if (n < 0) {
    SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrnoToWin(errno));
    return FALSE;
  }
  if (read) *read = static_cast<DWORD>(n);
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = static_cast<ULONG_PTR>(n);
  }
  if (n == 0 && toRead > 0 && obj->isPipe) {
    SetLastError(ERROR_BROKEN_PIPE);  // the writing end is closed and everything was read
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov) {
  if (written) *written = 0;
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  FileObject* f = AsFile(obj.get());
  if (f && (!f->canWrite || f->isDirectory)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toWrite) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (toWrite == 0) return TRUE;  // a null write changes nothing
  size_t done = 0;
  {
    std::lock_guard<std::mutex> g(obj->ioLock);
    const bool positional = !obj->isPipe && !obj->isConsole && f && !f->isDevice;
    off_t pos = 0;
    if (positional) {
      if (f->appendOnly) {
        pos = lseek(obj->fd(), 0, SEEK_END);
      } else if (ov) {
        pos = static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
      } else {
        pos = lseek(obj->fd(), 0, SEEK_CUR);
      }
      if (RangeLockedByOther(f, f->RangeTestFd(), pos, false, toWrite, true)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
      }
    }
    const char* p = static_cast<const char*>(buffer);
    while (done < toWrite) {
      ssize_t w;
      if (positional) {
        w = ::pwrite(obj->fd(), p + done, toWrite - done, pos + static_cast<off_t>(done));
      } else {
        w = obj->isPipe ? WriteNoSigpipe(obj->fd(), p + done, toWrite - done) : ::write(obj->fd(), p + done, toWrite - done);
      }
      if (w < 0) {
        if (errno == EINTR) continue;
        DWORD e = ErrnoToWin(errno);
        if (positional && done) lseek(obj->fd(), pos + static_cast<off_t>(done), SEEK_SET);
        if (written) *written = static_cast<DWORD>(done);
        SetLastError(e);
        return FALSE;
      }
      done += static_cast<size_t>(w);
    }
    if (positional) lseek(obj->fd(), pos + static_cast<off_t>(done), SEEK_SET);
  }
  if (written) *written = static_cast<DWORD>(done);
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = done;
  }
  return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPos, DWORD method) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(obj->ioLock);
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(obj->fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(obj->fd(), &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) {
    SetLastError(obj->isPipe || obj->isConsole ? ERROR_INVALID_FUNCTION : ErrnoToWin(errno));
    return FALSE;
  }
  int64_t target;
  if (__builtin_add_overflow(base, distance.QuadPart, &target) || target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (lseek(obj->fd(), target, SEEK_SET) < 0) {
    SetLastError(errno == ESPIPE ? ERROR_INVALID_FUNCTION : ErrnoToWin(errno));
    return FALSE;
  }
  if (newPos) newPos->QuadPart = target;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE h, LONG low, PLONG high, DWORD method) {
  LARGE_INTEGER d;
  // Without a high part the distance is a signed 32-bit value and the result must fit in 32 bits.
  d.QuadPart = high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(*high)) << 32) | static_cast<DWORD>(low))
                    : static_cast<int64_t>(low);
  if (!high) {
    auto obj = pf::LookupFd(h);
    if (!obj) return INVALID_SET_FILE_POINTER;
    // Check the 32-bit limit before moving: the platform leaves the pointer where it was.
    int64_t base = 0;
    {
      std::lock_guard<std::mutex> g(obj->ioLock);
      if (method == FILE_CURRENT) {
        base = lseek(obj->fd(), 0, SEEK_CUR);
      } else if (method == FILE_END) {
        struct stat st;
        base = fstat(obj->fd(), &st) == 0 ? st.st_size : 0;
      }
    }
    if (base >= 0 && method <= FILE_END && base + d.QuadPart > static_cast<int64_t>(0xFFFFFFFEu)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  LARGE_INTEGER pos;
  if (!SetFilePointerEx(h, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (high) *high = static_cast<LONG>(pos.HighPart);
  SetLastError(NO_ERROR);  // lets a caller tell a real position 0xFFFFFFFF from a failure
  return pos.LowPart;
}

BOOL WINAPI SetEndOfFile(HANDLE h) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  if (!f->canWrite || f->isDirectory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(f->ioLock);
  off_t pos = lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd(), pos) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(obj->fd(), &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  size->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE h, LPDWORD high) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(h, &s)) return INVALID_FILE_SIZE;
  if (high) *high = static_cast<DWORD>(s.HighPart);
  SetLastError(NO_ERROR);
  return s.LowPart;
}

BOOL WINAPI FlushFileBuffers(HANDLE h) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  FileObject* f = AsFile(obj.get());
  if (f && !f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (obj->isPipe || obj->isConsole || (f && f->isDevice)) return TRUE;
  if (fsync(obj->fd()) != 0 && errno != EINVAL) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileType(HANDLE h) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FILE_TYPE_UNKNOWN;
  SetLastError(NO_ERROR);
  if (obj->isConsole) return FILE_TYPE_CHAR;
  if (obj->isPipe) return FILE_TYPE_PIPE;
  struct stat st;
  if (fstat(obj->fd(), &st) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  struct stat st;
  if (fstat(obj->fd(), &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  if (creation) *creation = ToFileTime(FdBirthTime(obj->fd(), st));
  if (access) *access = ToFileTime(st.st_atim);
  if (write) *write = ToFileTime(st.st_mtim);
  return TRUE;
}

// The creation time cannot be set on the host; it is accepted and left as it is.
BOOL WINAPI SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  if (!f->canSetTimes) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto keep = [](const FILETIME* t) {
    return !t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0) ||
           (t->dwLowDateTime == 0xFFFFFFFF && t->dwHighDateTime == 0xFFFFFFFF);
  };
  struct timespec ts[2];
  ts[0] = keep(access) ? timespec{0, UTIME_OMIT} : FromFileTime(*access);
  ts[1] = keep(write) ? timespec{0, UTIME_OMIT} : FromFileTime(*write);
  if (futimens(f->fd(), ts) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(obj->fd(), &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  std::memset(info, 0, sizeof *info);
  info->dwFileAttributes = AttributesOf(st, BaseName(obj->hostPath));
  info->ftCreationTime = ToFileTime(FdBirthTime(obj->fd(), st));
  info->ftLastAccessTime = ToFileTime(st.st_atim);
  info->ftLastWriteTime = ToFileTime(st.st_mtim);
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  return TRUE;
}

// Locked regions belong to the handle's file object: another handle (in this process or another)
// that reads or writes into them, or locks across them, fails with ERROR_LOCK_VIOLATION. A region
// reaching past 2^62 is cut there (the layer's share records live above).
BOOL WINAPI LockFile(HANDLE h, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  if (f->isDirectory || f->isDevice) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  uint64_t off = (static_cast<uint64_t>(offHigh) << 32) | offLow;
  uint64_t len = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
  std::lock_guard<std::mutex> g(f->lockMutex);
  for (auto& r : f->lockedRegions) {
    bool overlap = len && r.second && off < r.first + r.second && r.first < off + len;
    if (overlap) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    }
  }
  if (len && off < kLockLimit) {
    uint64_t end = (len > kLockLimit - off) ? kLockLimit : off + len;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(end - off);
    int lfd = f->RangeFd();
    if (fcntl(lfd, F_OFD_SETLK, &fl) != 0) {
      if (errno == EBADF) {
        // FIXME: a file the host lets us open only read-only gets a shared lock here, so two such
        // handles do not exclude each other.
        fl.l_type = F_RDLCK;
        if (fcntl(lfd, F_OFD_SETLK, &fl) == 0) goto locked;
      }
      SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ErrnoToWin(errno));
      return FALSE;
    }
  }
locked:
  f->lockedRegions.emplace_back(off, len);
  return TRUE;
}

BOOL WINAPI UnlockFile(HANDLE h, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  uint64_t off = (static_cast<uint64_t>(offHigh) << 32) | offLow;
  uint64_t len = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
  std::lock_guard<std::mutex> g(f->lockMutex);
  for (auto it = f->lockedRegions.begin(); it != f->lockedRegions.end(); ++it) {
    if (it->first == off && it->second == len) {
      if (len && off < kLockLimit) {
        uint64_t end = (len > kLockLimit - off) ? kLockLimit : off + len;
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(off);
        fl.l_len = static_cast<off_t>(end - off);
        fcntl(f->RangeFd(), F_OFD_SETLK, &fl);
      }
      f->lockedRegions.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_NOT_LOCKED);
  return FALSE;
}

}  // extern "C"
