// The file object, the share-mode table of open files and the conversions the file functions share.
//
// Share modes. Within the process, every open file object is listed by (device, inode) with the
// access it was granted and the sharing it allows; a new open is refused with
// ERROR_SHARING_VIOLATION when either side's access is not shared by the other.
// Across processes the same facts are published as open-file-description read locks on single
// bytes far beyond any real data (from 2^62 on): one byte per kind of access held and one per kind
// of access denied. A new open tests the opposite bytes with F_OFD_GETLK before taking its own,
// and the test-and-take step is serialised between processes by flock() on the lock descriptor
// (flock and fcntl locks are independent on Linux, so this never disturbs LockFile regions).
// Files whose lock descriptor cannot be opened (no read permission) take part only in-process.
// An open that reads a file's first bytes and closes it again (pf_ReadFileInFolderA) holds the
// flock from its check to its close instead of taking records: no other open is decided in between,
// so for every other open it is one step, and a delete or rename meanwhile finds the file as it
// would just after that step (the bytes read are the file's before it). When it keeps the file open
// it takes its records before it lets the flock go.
#include "pfi/filetime.h"
#include "pfi/fileobj.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace pf::files {

namespace {

constexpr off_t kRecordBase = off_t(1) << 62;
// Bytes from the base: held delete, held write, held read, deny delete, deny write, deny read, so
// that the usual opens (read sharing read and write, read sharing read, read-write sharing read)
// take neighbouring bytes. Access kind k is 0 read, 1 write, 2 delete.
constexpr int HeldByte(int k) { return 2 - k; }
constexpr int DeniedByte(int k) { return 5 - k; }

struct ShareTable {
  std::mutex lock;
  std::multimap<std::pair<dev_t, ino_t>, FileObject*> open;
};

ShareTable& Table() {
  static ShareTable* t = new ShareTable;  // never destroyed: handles may close during exit
  return *t;
}

unsigned WantOf(const FileObject& o) {
  return (o.canRead ? kWantRead : 0) | (o.canWrite ? kWantWrite : 0) | (o.canDelete ? kWantDelete : 0);
}

// Access kinds (read, write, delete) that a share mode refuses to others.
unsigned DeniedBy(DWORD share) {
  unsigned d = 0;
  if (!(share & FILE_SHARE_READ)) d |= kWantRead;
  if (!(share & FILE_SHARE_WRITE)) d |= kWantWrite;
  if (!(share & FILE_SHARE_DELETE)) d |= kWantDelete;
  return d;
}

bool Conflicts(unsigned wantA, DWORD shareA, unsigned wantB, DWORD shareB) {
  if (wantA == 0 || wantB == 0) return false;  // opens without data access never conflict
  return (wantA & DeniedBy(shareB)) || (wantB & DeniedBy(shareA));
}

// Whether another open file description holds a read lock on a byte of [at, at + len).
bool BytesHeldByOther(int fd, off_t at, off_t len) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool ByteHeldByOther(int fd, off_t at) { return BytesHeldByOther(fd, at, 1); }

// Takes the record bytes whose bits are set in `bytes` (bit n: byte n from the base), a run of
// neighbouring bytes in one call.
void TakeBytes(int fd, unsigned bytes) {
  for (int k = 0; k < 6;) {
    if (!(bytes & (1u << k))) {
      ++k;
      continue;
    }
    int end = k;
    while (end < 6 && (bytes & (1u << end))) ++end;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kRecordBase + k;
    fl.l_len = end - k;
    fcntl(fd, F_OFD_SETLK, &fl);  // a file system without OFD locks simply shares in-process only
    k = end;
  }
}

bool OthersConflict(int fd, unsigned want, unsigned denied) {
  // Most files are open nowhere else: one look at all six bytes settles it.
  if (!BytesHeldByOther(fd, kRecordBase, 6)) return false;
  for (int k = 0; k < 3; ++k) {
    unsigned bit = 1u << k;
    if ((want & bit) && ByteHeldByOther(fd, kRecordBase + DeniedByte(k))) return true;
    if ((denied & bit) && ByteHeldByOther(fd, kRecordBase + HeldByte(k))) return true;
  }
  return false;
}

}  // namespace

FileObject::FileObject(int fd, int lockFd, bool ownLockFd, bool lockWritable)
    : FdObject(fd, false), lockFd_(lockFd), ownLockFd_(ownLockFd), lockWritable_(lockWritable) {}

int FileObject::RangeFd() {
  if (rangeFd_ >= 0) return rangeFd_;
  if (lockWritable_ && lockFd_ >= 0) return lockFd_;
  if (!hostPath.empty()) {
    int rw = ::open(hostPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (rw >= 0) {
      rangeFd_ = rw;
      return rw;
    }
  }
  return lockFd_ >= 0 ? lockFd_ : fd();
}

int FileObject::RangeTestFd() const {
  const int range = rangeFd_;
  if (range >= 0) return range;
  return lockFd_ >= 0 ? lockFd_ : fd();
}

FileObject::~FileObject() {
  if (registered) {
    ShareTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto range = t.open.equal_range({dev, ino});
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == this) {
        t.open.erase(it);
        break;
      }
    }
  }
  if (deleteOnClose && !hostPath.empty()) ::unlink(hostPath.c_str());
  if (ownLockFd_ && lockFd_ >= 0) ::close(lockFd_);
  if (rangeFd_ >= 0) ::close(rangeFd_);
}

FileObject* AsFile(FdObject* o) { return dynamic_cast<FileObject*>(o); }

std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto fd = LookupFd(h);
  if (!fd) return nullptr;
  auto f = std::dynamic_pointer_cast<FileObject>(fd);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

namespace {

// Whether an open clashes with one listed for the file; the caller holds the table's lock.
bool ClashListed(ShareTable& t, dev_t dev, ino_t ino, unsigned want, DWORD share) {
  auto range = t.open.equal_range({dev, ino});
  for (auto it = range.first; it != range.second; ++it) {
    const FileObject& other = *it->second;
    if (Conflicts(want, share, WantOf(other), other.shareMode)) return true;
  }
  return false;
}

}  // namespace

bool ShareClashInProcess(dev_t dev, ino_t ino, unsigned want, DWORD share) {
  ShareTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  return ClashListed(t, dev, ino, want, share);
}

bool ShareClashOfOthers(int fd, unsigned want, DWORD share) { return OthersConflict(fd, want, DeniedBy(share)); }

bool AnyLockOfOthers(int fd) { return BytesHeldByOther(fd, 0, kRecordBase + 6); }

void TakeShareRecords(int fd, unsigned want, DWORD share) {
  const unsigned denied = DeniedBy(share);
  unsigned bytes = 0;
  for (int k = 0; k < 3; ++k) {
    if (want & (1u << k)) bytes |= 1u << HeldByte(k);
    if (denied & (1u << k)) bytes |= 1u << DeniedByte(k);
  }
  TakeBytes(fd, bytes);
}

void ListOpen(FileObject& obj, const struct stat& st) {
  obj.dev = st.st_dev;
  obj.ino = st.st_ino;
  ShareTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  t.open.emplace(std::make_pair(obj.dev, obj.ino), &obj);
  obj.registered = true;
}

DWORD RegisterOpen(FileObject& obj, unsigned want, DWORD share, const struct stat* opened) {
  struct stat st;
  if (opened) {
    st = *opened;
  } else if (fstat(obj.fd(), &st) != 0) {
    return ErrnoToWin(errno);
  }
  obj.dev = st.st_dev;
  obj.ino = st.st_ino;
  // The file's flock serialises the check and the take between opens of the file in every process
  // (each open has a description of its own); the table's lock, always taken after it, keeps this
  // process's list in step with the records.
  const int lfd = obj.lockFd();
  const bool records = lfd >= 0 && want != 0;
  if (records) flock(lfd, LOCK_EX);
  DWORD result = 0;
  {
    ShareTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (ClashListed(t, obj.dev, obj.ino, want, share)) result = ERROR_SHARING_VIOLATION;
    if (!result && records) {
      if (OthersConflict(lfd, want, DeniedBy(share)))
        result = ERROR_SHARING_VIOLATION;
      else
        TakeShareRecords(lfd, want, share);
    }
    if (!result) {
      t.open.emplace(std::make_pair(obj.dev, obj.ino), &obj);
      obj.registered = true;
    }
  }
  if (records) flock(lfd, LOCK_UN);
  return result;
}

DWORD CheckDeleteAllowed(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return 0;  // the operation itself reports the missing file
  {
    ShareTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto range = t.open.equal_range({st.st_dev, st.st_ino});
    for (auto it = range.first; it != range.second; ++it) {
      const FileObject& other = *it->second;
      if (WantOf(other) != 0 && !(other.shareMode & FILE_SHARE_DELETE)) return ERROR_SHARING_VIOLATION;
    }
  }
  if (!S_ISREG(st.st_mode)) return 0;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  bool denied = ByteHeldByOther(fd, kRecordBase + DeniedByte(2));
  ::close(fd);
  return denied ? ERROR_SHARING_VIOLATION : 0;
}

DWORD ErrnoToWin(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_NO_DATA;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case ELOOP: return ERROR_INVALID_NAME;
    default: return ERROR_GEN_FAILURE;
  }
}

int WinToErrno(DWORD code) {
  switch (code) {
    case 0: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NOT_LOCKED: return EACCES;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return EINVAL;
    default: return EINVAL;
  }
}

DWORD ResolveExisting(const char* winPath, HostPath& out) {
  if (!winPath) return ERROR_INVALID_PARAMETER;
  if (!*winPath) return ERROR_PATH_NOT_FOUND;
  if (DWORD e = ToHost(winPath, out)) return e;
  if (!out.exists) return out.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  return 0;
}

FILETIME ToFileTime(const struct timespec& ts) {
  FILETIME ft = {0, 0};  // host times before 1601 read as the earliest time
  pf::FileTimeFromTimespec(ts, ft);
  return ft;
}

struct timespec FromFileTime(const FILETIME& ft) {
  struct timespec ts;
  pf::TimespecFromFileTime(ft, ts);
  return ts;
}

int64_t FileTimeToUnix(const FILETIME& ft) { return FromFileTime(ft).tv_sec; }

struct timespec BirthTime(int dirfd, const char* path, const struct stat& st) {
  struct statx sx;
  if (path && statx(dirfd, path, AT_STATX_SYNC_AS_STAT, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts;
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return ts;
  }
  return st.st_mtim;
}

std::string_view BaseName(std::string_view host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

// Attribute rules of this layer:
//  - READONLY: the owner write bit is clear.
//  - HIDDEN: the host name starts with a dot (the host's own convention for hidden files).
//  - DIRECTORY for folders; ARCHIVE for every other file, as the platform sets it on each file
//    created or written. FIXME: a cleared archive bit is not kept (no place for it on the host),
//    so SYSTEM and a cleared ARCHIVE never read back and NORMAL is never reported.
DWORD AttributesOf(const struct stat& st, std::string_view name) {
  DWORD a = 0;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (S_ISDIR(st.st_mode)) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    a |= FILE_ATTRIBUTE_ARCHIVE;
  }
  return a;
}

DWORD CopyOut(const std::string& text, DWORD size, char* buffer) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace pf::files
