// Whole-file reads and atomic file replacement on the host.
#include "host_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "profile_internal.h"

namespace pf::profile {

namespace {
// Count of upcoming ReplaceFileAtomically calls that are to fail; each such call takes one off.
std::atomic<int> g_failWrites{0};
// Together with the process id this keeps temporary names apart: the id separates processes, the
// counter separates calls and threads within one.
std::atomic<unsigned> g_tempCounter{0};

// write() may take fewer bytes than asked, so the loop goes on from where it stopped: of 10 bytes
// with 4 taken, p moves on 4 and n becomes 6. An interrupted call is repeated. Answers 0 once
// everything is handed over.
DWORD WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}
}  // namespace

void FailNextWritesForTests(int count) { g_failWrites = count; }

// Never answers 0, even for an unlisted errno, so callers can return the result directly as a
// failure.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

// The wall clock is used because StampSettled compares this value with file times, which are
// wall-clock times too.
long long NowNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool StampSettled(const FileStamp& stamp, long long seenAtNs) {
  constexpr long long kWindowNs = 2000000000LL;  // well above any file system's time granularity
  // The later of the two times counts, since a program can set the modification time back while
  // the change time still moves on. With a change at 10.0 s, a look at 11.5 s is unsettled and one
  // at 12.5 s is settled; exactly 2 s is still unsettled, as is a file time in the future.
  long long changed = stamp.mtimeNs > stamp.ctimeNs ? stamp.mtimeNs : stamp.ctimeNs;
  return seenAtNs - changed > kWindowNs;
}

std::string ReadPrefix(const std::string& path, size_t n) {
  std::string out(n, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  ssize_t got = ::pread(fd, out.data(), n, 0);
  ::close(fd);
  // Cuts the buffer to what was read: a shorter file gives fewer than n bytes, a failed read gives
  // an empty string.
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

FileStamp StampPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileStamp();
  return StampOf(st);
}

DWORD ReadWholeFile(const std::string& path, std::string& out, FileStamp& stamp) {
  out.clear();
  stamp = FileStamp();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat st;
  // The stamp is taken from the open descriptor before the first read. It therefore belongs to the
  // file being read even if the path is replaced meanwhile, and a write during the read leaves the
  // file with newer times than the stamp handed out.
  bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    bool dir = statted && S_ISDIR(st.st_mode);
    ::close(fd);
    return dir ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  }
  // The size is only a hint for the allocation; the loop reads until end of file, so a file that
  // grows or shrinks meanwhile is still handled.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close() may overwrite it. On this path `stamp` still says the
      // file does not exist, while `out` may hold part of the text.
      int e = errno;
      ::close(fd);
      return ErrorFromErrno(e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  stamp = StampOf(st);
  return 0;
}

void ProcessLock::Acquire(const std::string& path) {
  // A flock belongs to the open file, which a forked child shares with its parent. The child
  // closes its copy, which leaves the parent's lock held, whereas unlocking through it would
  // release that lock.
  if (fd_ >= 0 && pid_ != ::getpid()) Forget();
  if (fd_ < 0) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    pid_ = ::getpid();
  }
  if (fd_ >= 0) {
    // Waits until the lock is free and repeats the call when a signal interrupts it; any other
    // error ends the loop without a lock.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

void ProcessLock::Release() {
  // The descriptor stays open so that the next Acquire in this process can reuse it.
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

void ProcessLock::Forget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DWORD ReplaceFileAtomically(const std::string& path, std::string_view content, FileStamp* stamp) {
  std::string target = path;
  struct stat st;
  bool existed = false;
  // rename() would replace the link itself, so the link is resolved first and all later steps work
  // on the file it names.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) {
      target = real;
      std::free(real);
    }
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    existed = true;
  }
  size_t slash = target.rfind('/');
  // "/x/a.ini" gives folder "/x", "/a.ini" gives "/", and a bare "a.ini" gives ".".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (dir == "/" ? "" : dir) + "/." + base + "." + std::to_string(::getpid()) + "." +
           std::to_string(g_tempCounter++) + ".tmp";
    // O_EXCL makes an existing name fail with EEXIST, and the loop then tries the next counter
    // value. A replacement starts readable by its owner only until fchmod copies the old bits; a
    // new file gets the usual mode less the umask.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
    // ENOENT while creating a file means the folder is missing, so it is reported as
    // ERROR_PATH_NOT_FOUND rather than as a missing file.
    if (fd < 0 && errno != EEXIST) return ErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
  }
  if (fd < 0) return ERROR_CANNOT_MAKE;

  auto fail = [&](DWORD code) {
    ::close(fd);
    ::unlink(temp.c_str());
    return code;
  };
  if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) return fail(ErrorFromErrno(errno));
  if (g_failWrites > 0) {
    // Leaves a half-written temporary file, 5 bytes of 10 for example, so that the clean-up runs
    // as it would on a full disk.
    --g_failWrites;
    WriteAll(fd, content.data(), content.size() / 2);
    return fail(ERROR_DISK_FULL);
  }
  if (DWORD e = WriteAll(fd, content.data(), content.size())) return fail(e);
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content.
  if (::fsync(fd) != 0) return fail(ErrorFromErrno(errno));
  // The descriptor is not to be closed a second time after an error here, so this path removes the
  // file itself instead of calling fail().
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return ErrorFromErrno(e);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return ErrorFromErrno(e);
  }
  // The rename itself is made durable by syncing the folder.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // Taken after the rename, which changes the file's change time on some file systems.
  if (stamp) *stamp = StampPath(target);
  return 0;
}

}  // namespace pf::profile
