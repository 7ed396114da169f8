// What the file functions share inside the layer: the file object behind a CreateFileA handle, the
// table of open files used for share modes, and the error and time conversions.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pfi/fdobject.h"
#include "pfi/paths.h"

namespace pf::files {

// A file opened by name. Its share-mode records, which other processes test (see
// fileobject.cpp), are read locks on the descriptor `lockFd`: the file's own descriptor when it can
// read, else a second view of the file. LockFile regions are locks on `RangeFd`: the file's own
// descriptor when it was opened read-write, else a read-write view opened at the first LockFile
// (most files are never locked, so a read-only open costs one descriptor).
class FileObject : public FdObject {
 public:
  // `lockWritable`: lockFd was opened for writing (it can hold exclusive range locks).
  FileObject(int fd, int lockFd, bool ownLockFd, bool lockWritable = false);
  ~FileObject() override;

  bool canRead = false;
  bool canWrite = false;
  bool canDelete = false;
  bool appendOnly = false;     // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
  bool canSetTimes = false;    // GENERIC_WRITE or FILE_WRITE_ATTRIBUTES
  bool deleteOnClose = false;
  bool isDirectory = false;
  bool isDevice = false;       // the null device or the console
  int lockFd() const { return lockFd_; }
  // The descriptor carrying this object's LockFile regions, opened read-write at the first call
  // when the object has none that can write (the caller holds `lockMutex`); the share descriptor
  // when the host does not let the file be opened for writing.
  int RangeFd();
  // The descriptor other handles' regions are tested on: the range descriptor once there is one
  // (this object's own regions are never "another's"), else the share descriptor.
  int RangeTestFd() const;

  // Regions locked through this object (LockFile); guarded by `lockMutex`.
  std::mutex lockMutex;
  std::vector<std::pair<uint64_t, uint64_t>> lockedRegions;  // offset, length

  // Share-table registration (done by CreateFileA once the checks passed).
  bool registered = false;
  dev_t dev = 0;
  ino_t ino = 0;

 private:
  int lockFd_;
  bool ownLockFd_;
  bool lockWritable_;
  std::atomic<int> rangeFd_{-1};  // a view opened by RangeFd, owned
};

// CreateFileA with one choice more: a file it creates with `ownerOnly` can be read and written by
// its owner only (host mode 0600, 0400 read-only) from the moment it exists.
HANDLE CreateFileOnHost(LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags, bool ownerOnly);

// The file object behind a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<FileObject> LookupFile(HANDLE h);
// The file object behind a descriptor object, when it is one.
FileObject* AsFile(FdObject* o);

// Checks the share modes of every open of the same file against an open asking for `access`
// bits (read/write/delete flags below) with `share`; on success registers `obj`. Answers 0 or
// ERROR_SHARING_VIOLATION.
constexpr unsigned kWantRead = 1, kWantWrite = 2, kWantDelete = 4;
// `opened`: the status of obj's descriptor when the caller has just read it.
DWORD RegisterOpen(FileObject& obj, unsigned want, DWORD share, const struct stat* opened = nullptr);
// The pieces of RegisterOpen, for an open that holds the file's flock (on its own descriptor, LOCK_EX)
// from its check until it is registered or closed: no other open of the file is decided meanwhile.
// Whether an open asking `want` with `share` clashes with an open of the file (dev, ino) listed in
// this process; with one of another process, through the records on `fd`.
bool ShareClashInProcess(dev_t dev, ino_t ino, unsigned want, DWORD share);
bool ShareClashOfOthers(int fd, unsigned want, DWORD share);
// Whether another description holds a lock of any kind (a LockFile region, a share record) on the
// file of `fd`: when none does, neither check above nor any region test can fail.
bool AnyLockOfOthers(int fd);
// Takes the records of an open asking `want` with `share` on `fd`, and lists `obj` (its descriptor's
// status `st`) in the process's table.
void TakeShareRecords(int fd, unsigned want, DWORD share);
void ListOpen(FileObject& obj, const struct stat& st);
// Whether the file at `host` may be deleted or renamed now: ERROR_SHARING_VIOLATION when an open
// of it (in this process or, through the records, in another) does not share delete access.
DWORD CheckDeleteAllowed(const std::string& host);

// Errors.
DWORD ErrnoToWin(int err);
int WinToErrno(DWORD code);
// Resolves a Windows path for an operation on an existing name: 0, or the error for a missing
// file (ERROR_FILE_NOT_FOUND) or folder (ERROR_PATH_NOT_FOUND), or the path's own error.
DWORD ResolveExisting(const char* winPath, HostPath& out);

// Times: FILETIME is 100 ns units since 1601-01-01 UTC.
FILETIME ToFileTime(const struct timespec& ts);
struct timespec FromFileTime(const FILETIME& ft);
int64_t FileTimeToUnix(const FILETIME& ft);
// Creation time of a host file (birth time when the file system keeps it, else the write time).
struct timespec BirthTime(int dirfd, const char* path, const struct stat& st);

// Attributes of a host file from its status and its name (the last component, host form).
DWORD AttributesOf(const struct stat& st, std::string_view name);

// The last component of a host path.
std::string_view BaseName(std::string_view host);

// Copies `text` with the platform's common buffer rule: the length without NUL when it fits,
// else the size needed with the NUL (nothing written).
DWORD CopyOut(const std::string& text, DWORD size, char* buffer);

}  // namespace pf::files
