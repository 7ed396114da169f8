// Names in the tree: creating and removing folders, deleting, moving and copying files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pfi/fileobj.h"
#include "fail.h"

using namespace pf::files;

namespace {

// The host name a new name should get: when it resolves to an existing entry that is the source
// itself (a change of case only), the name keeps the case given.
std::string TargetHost(const pf::HostPath& target, const char* winName, const struct stat& src) {
  struct stat st;
  // A name that is not there yet, or that vanished before the lstat, has no spelling to correct,
  // so the resolved host name stands.
  if (!target.exists || ::lstat(target.host.c_str(), &st) != 0) return target.host;
  // Device and inode together identify an entry. If they differ, the name belongs to another file
  // and its stored spelling is kept: moving a.txt to B.TXT while b.txt exists yields ".../b.txt".
  if (st.st_dev != src.st_dev || st.st_ino != src.st_ino) return target.host;
  std::string given(winName);
  size_t cut = given.find_last_of("\\/:");
  // The last component as the caller spelled it, without the trailing dots and spaces that Windows
  // names drop: "C:\dir\B.Txt. " gives "B.Txt".
  std::string last = cut == std::string::npos ? given : given.substr(cut + 1);
  while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
  // Only the last component takes the caller's spelling; the folder part stays as resolved on the
  // host, which may differ in case from what was given.
  size_t slash = target.host.find_last_of('/');
  return target.host.substr(0, slash + 1) + pf::AnsiToUtf8(last);
}

// Copies from the current offset of one descriptor to the other until end of file. Returns 0 on
// success or a Windows error code, and leaves setting the last error to the caller.
DWORD CopyData(int in, int out) {
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrnoToWin(errno);
    if (n == 0) return 0;
    // A write may take fewer bytes than asked, so the rest of the block is offered again from
    // where it stopped. An interrupted call moves nothing and is simply repeated.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return ErrnoToWin(errno);
      done += w;
    }
  }
}

// Copies a regular file through the layer's own opens, so share modes apply to both ends.
BOOL CopyThroughHandles(const char* from, const char* to, bool failIfExists) {
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  auto src = LookupFile(in);
  // Times and mode are taken before the first read, since reading may itself move the source's
  // access time.
  struct stat st;
  if (!src || fstat(src->fd(), &st) != 0) {
    CloseHandle(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // Share mode 0 keeps other opens through the layer off the copy while it is being written.
  HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // The error is saved first because closing the source handle may overwrite it.
    DWORD e = GetLastError();
    CloseHandle(in);
    return Fail(e);
  }
  auto dst = LookupFile(out);
  DWORD e = CopyData(src->fd(), dst->fd());
  if (!e) {
    // Times are set after the last write, which would otherwise move the write time again. Both
    // calls go through the open descriptor, so a read-only mode copied from the source does not
    // get in the way.
    struct timespec ts[2] = {st.st_atim, st.st_mtim};
    futimens(dst->fd(), ts);  // the copy keeps the source's last write time, as on the platform
    fchmod(dst->fd(), st.st_mode & 07777);
  }
  CloseHandle(out);
  CloseHandle(in);
  return e ? Fail(e) : TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (!*name) return Fail(ERROR_PATH_NOT_FOUND);
  pf::HostPath hp;
  if (DWORD e = pf::ToHost(name, hp)) return Fail(e);
  if (hp.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (!hp.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
  // The change is announced before the host call and closed after it, on success and failure
  // alike. The folder listings used for lookups without case depend on this pairing.
  pf::FolderChange change = pf::BeginFolderChange(hp.host);
  int made = ::mkdir(hp.host.c_str(), 0777);
  // Saved at once, because EndFolderChange may make host calls that alter errno.
  int err = errno;
  // The second argument tells whether the name is there afterwards. With EEXIST someone else made
  // it between the lookup and mkdir, so it is present but its type is unknown.
  pf::EndFolderChange(change, made == 0 || err == EEXIST, made == 0 ? DT_DIR : DT_UNKNOWN);
  if (made != 0) return Fail(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin(err));
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
  pf::HostPath hp;
  if (DWORD e = ResolveExisting(name, hp)) return Fail(e);
  struct stat st;
  // lstat does not follow links, so a symbolic link to a folder is refused as not being a folder.
  if (::lstat(hp.host.c_str(), &st) != 0) return Fail(ErrnoToWin(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  pf::FolderChange change = pf::BeginFolderChange(hp.host);
  int removed = ::rmdir(hp.host.c_str());
  int err = errno;
  pf::EndFolderChange(change, removed != 0, DT_DIR);
  // POSIX lets rmdir report a folder with entries as either ENOTEMPTY or EEXIST, so both map to
  // the same Windows error.
  if (removed != 0) return Fail(err == ENOTEMPTY || err == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrnoToWin(err));
  return TRUE;
}

// A read-only file cannot be deleted (ERROR_ACCESS_DENIED), nor one that an open handle does not
// share for deletion (ERROR_SHARING_VIOLATION).
BOOL WINAPI DeleteFileA(LPCSTR name) {
  pf::HostPath hp;
  if (DWORD e = ResolveExisting(name, hp)) return Fail(e);
  if (hp.isDevice) return Fail(ERROR_ACCESS_DENIED);
  struct stat st;
  if (::lstat(hp.host.c_str(), &st) != 0) return Fail(ErrnoToWin(errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // The owner's write bit stands for the read-only attribute. It has to be tested here because
  // unlink looks at the permissions of the folder, not of the file.
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  // The host removes a file even while it is open, so share modes are enforced by this check
  // before the unlink.
  if (DWORD e = CheckDeleteAllowed(hp.host)) return Fail(e);
  pf::FolderChange change = pf::BeginFolderChange(hp.host);
  int removed = ::unlink(hp.host.c_str());
  int err = errno;
  pf::EndFolderChange(change, removed != 0, S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN);
  if (removed != 0) return Fail(ErrnoToWin(err));
  return TRUE;
}

// Tries a plain rename first and falls back to copy and delete only when the host reports
// different file systems. Every check on source and target comes before the rename, because rename
// would silently replace an existing file.
BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    // The layer never changes the machine at its next start.
    return Fail(ERROR_NOT_SUPPORTED);
  }
  if (!to) return Fail(ERROR_INVALID_PARAMETER);
  pf::HostPath src;
  if (DWORD e = ResolveExisting(from, src)) return Fail(e);
  pf::HostPath dst;
  if (!*to) return Fail(ERROR_PATH_NOT_FOUND);
  if (DWORD e = pf::ToHost(to, dst)) return Fail(e);
  if (!dst.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat sst;
  if (::lstat(src.host.c_str(), &sst) != 0) return Fail(ErrnoToWin(errno));
  std::string target = TargetHost(dst, to, sst);
  // True when TargetHost respelled the name or the move is onto itself. For b.txt to B.Txt,
  // dst.host ends in b.txt and target in B.Txt, so the existing entry is no obstacle and the
  // replace flag is not needed.
  const bool sameFile = target != dst.host || target == src.host;
  if (dst.exists && !sameFile) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    struct stat tst;
    if (::lstat(dst.host.c_str(), &tst) == 0) {
      // Replacing works between files only: a folder on either side is refused even with the
      // replace flag.
      if (S_ISDIR(tst.st_mode) || S_ISDIR(sst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (!(tst.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    }
    if (DWORD e = CheckDeleteAllowed(dst.host)) return Fail(e);
  }
  if (DWORD e = CheckDeleteAllowed(src.host)) return Fail(e);
  {
    size_t srcSlash = src.host.find_last_of('/'), dstSlash = target.find_last_of('/');
    // The parts before the last slash are compared: /t/big/Made.Obj and /t/big/Made.Bak both have
    // it at 6 and share "/t/big". One folder then needs one change record; otherwise the source
    // and target folders each get their own.
    const bool oneFolder = src.host.compare(0, srcSlash, target, 0, dstSlash) == 0 && srcSlash == dstSlash;
    pf::FolderChange gone = pf::BeginFolderChange(src.host);
    pf::FolderChange made = oneFolder ? pf::FolderChange() : pf::BeginFolderChange(target);
    int moved = ::rename(src.host.c_str(), target.c_str());
    int err = errno;
    unsigned char type = S_ISDIR(sst.st_mode) ? DT_DIR : S_ISREG(sst.st_mode) ? DT_REG : DT_UNKNOWN;
    if (oneFolder) {
      pf::EndFolderMove(gone, moved == 0, target.substr(dstSlash + 1), type);
    } else {
      pf::EndFolderChange(gone, moved != 0, type);
      struct stat tst;
      // After a failed rename the target may still be there, for example as a file that was to be
      // replaced. lstat settles that, and the type is given as unknown.
      pf::EndFolderChange(made, moved == 0 || ::lstat(target.c_str(), &tst) == 0, moved == 0 ? type : static_cast<unsigned char>(DT_UNKNOWN));
    }
    // The closing calls and lstat may have changed errno, and the test for EXDEV below needs the
    // value left by rename.
    errno = err;
    if (moved == 0) return TRUE;
  }
  if (errno != EXDEV) return Fail(ErrnoToWin(errno));
  if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(sst.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
  // The copy opens both names through the layer, so share modes are checked again. The source is
  // unlinked only after a complete copy; a failed one returns with the source still in place.
  if (!CopyThroughHandles(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
  if (::unlink(src.host.c_str()) != 0) return Fail(ErrnoToWin(errno));
  return TRUE;
}

// Without the replace flag an existing target fails with ERROR_ALREADY_EXISTS, while a file may
// still move across file systems by copying.
BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL WINAPI ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                         LPVOID reserved) {
  if (!replaced || !replacement || exclude || reserved) return Fail(ERROR_INVALID_PARAMETER);
  pf::HostPath old, rep;
  if (DWORD e = ResolveExisting(replaced, old)) return Fail(e);
  if (DWORD e = ResolveExisting(replacement, rep)) return Fail(e);
  struct stat ost, rst;
  // The replaced name is followed through links, but the replacement is examined itself, so a
  // symbolic link is refused as replacement.
  if (::stat(old.host.c_str(), &ost) != 0 || ::lstat(rep.host.c_str(), &rst) != 0) return Fail(ErrnoToWin(errno));
  if (S_ISDIR(ost.st_mode) || !S_ISREG(rst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (ost.st_dev == rst.st_dev && ost.st_ino == rst.st_ino) return Fail(ERROR_INVALID_PARAMETER);
  if (!(ost.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);  // the read-only attribute
  if (DWORD e = CheckDeleteAllowed(old.host)) return Fail(e);
  if (DWORD e = CheckDeleteAllowed(rep.host)) return Fail(e);
  // The replaced file's owner, group and permission bits go to the replacement. Only a privileged
  // process may give a file away, and only to a group it is in: what the host refuses of the owner
  // and group is let go, the bits are not.
  if (ost.st_uid != rst.st_uid || ost.st_gid != rst.st_gid) {
    // If owner and group cannot both be set, the group is tried alone; an owner of -1 leaves the
    // owner as it is. The mode follows afterwards because chown can clear the set-user and
    // set-group bits.
    if (::chown(rep.host.c_str(), ost.st_uid, ost.st_gid) != 0)
      (void)::chown(rep.host.c_str(), static_cast<uid_t>(-1), ost.st_gid);
  }
  if (::chmod(rep.host.c_str(), ost.st_mode & 07777) != 0 && !(flags & REPLACEFILE_IGNORE_ACL_ERRORS))
    return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  // The replacement's content is flushed before it takes the name. A file that cannot be opened
  // for this is passed over without an error.
  if ((flags & REPLACEFILE_WRITE_THROUGH)) {
    int fd = ::open(rep.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  std::string backupHost;
  if (backup && *backup) {
    pf::HostPath bp;
    if (DWORD e = pf::ToHost(backup, bp)) return Fail(e);
    if (!bp.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
    backupHost = TargetHost(bp, backup, ost);
    if (::rename(old.host.c_str(), backupHost.c_str()) != 0) return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
  }
  // Without a backup this rename swaps the file in one step, so the name is never missing. With a
  // backup the name is free for the moment between the two renames.
  if (::rename(rep.host.c_str(), old.host.c_str()) != 0) {
    if (backupHost.empty()) return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    // The replaced file is under the backup name: it goes back where it was when it can.
    if (::rename(backupHost.c_str(), old.host.c_str()) == 0) return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    // This code tells the caller that the replaced file now exists only under the backup name; the
    // other one means it still has its own name.
    return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  }
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  pf::HostPath src;
  if (DWORD e = ResolveExisting(from, src)) return Fail(e);
  if (!to) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  // stat follows links, so a link to a folder is refused like the folder itself.
  if (::stat(src.host.c_str(), &st) != 0) return Fail(ErrnoToWin(errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  pf::HostPath dst;
  if (!*to) return Fail(ERROR_PATH_NOT_FOUND);
  if (DWORD e = pf::ToHost(to, dst)) return Fail(e);
  if (dst.exists) {
    // Copying reports ERROR_FILE_EXISTS here, where moving onto an existing name reports
    // ERROR_ALREADY_EXISTS.
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    struct stat tst;
    if (::stat(dst.host.c_str(), &tst) == 0 && (S_ISDIR(tst.st_mode) || !(tst.st_mode & S_IWUSR))) {
      return Fail(ERROR_ACCESS_DENIED);
    }
  } else if (!dst.parentExists) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  // The flag is passed on so that CREATE_NEW still refuses a target that appeared after the lookup
  // above.
  return CopyThroughHandles(from, to, failIfExists != FALSE);
}

}  // extern "C"
