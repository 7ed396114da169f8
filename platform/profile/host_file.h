// Whole-file reads and atomic replacement of host files, shared by the profile files and the
// registry hives.
#pragma once

#include <sys/stat.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace pf::profile {

// What identifies one version of a file: a replaced file has a new inode, an edited one a new size
// or change time.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  long long ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st);
// Stamp of the file at `path` (exists false when there is none).
FileStamp StampPath(const std::string& path);

// File times come from a coarse clock, so a file may change twice within one tick and keep its
// stamp. A stamp seen at `seenAtNs` (host real time) is trusted only when the file had not changed
// for a while by then; otherwise the caller checks the content itself.
long long NowNs();
bool StampSettled(const FileStamp& stamp, long long seenAtNs);

// Up to `n` first bytes of a file (empty when it cannot be read).
std::string ReadPrefix(const std::string& path, size_t n);

// Reads the whole regular file. Answers 0, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (a folder or
// unreadable file) or another Win32 code; `stamp` describes the version read.
DWORD ReadWholeFile(const std::string& path, std::string& out, FileStamp& stamp);

// Replaces the file with `content` so that readers see the old or the new text, never a mix:
// a temporary file in the same folder is written and synced, then renamed over the target (a
// symbolic link is followed, so the file it names is the one replaced). An existing file keeps its
// permission bits. On failure the temporary file is removed and the target is untouched.
// Answers 0 or a Win32 code; `stamp` describes the file written.
DWORD ReplaceFileAtomically(const std::string& path, std::string_view content, FileStamp* stamp = nullptr);

// An exclusive lock between processes on a lock file (flock). The caller serialises its own
// threads around Acquire/Release; a forked child opens the file afresh rather than share its
// parent's lock. Without a usable lock file the lock is skipped.
class ProcessLock {
 public:
  void Acquire(const std::string& path);
  void Release();
  void Forget();  // closes the file (tests start over with another home)

 private:
  int fd_ = -1;
  pid_t pid_ = 0;
};

// Win32 code for an errno value of a file operation.
DWORD ErrorFromErrno(int err);

}  // namespace pf::profile
