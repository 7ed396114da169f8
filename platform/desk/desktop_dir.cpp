// The desktop's private folder, its socket path and its lock files.
#include "desktop_dir.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace pf::desk {

// Creates or checks owner-only folders and derives the paths kept in them. Creation comes first
// and an existing folder is accepted, so new and old ones pass the same checks. The socket path
// falls back to a hashed folder under /tmp, and the caller's string stays untouched if that folder
// is refused.
DWORD EnsurePrivateDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
  }
  struct stat st;
  // lstat does not follow a symbolic link, so a link fails the directory test below.
  if (lstat(path.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
  // Mode 0750 & 077 leaves 050, so it is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return ERROR_ACCESS_DENIED;
  return 0;
}

DWORD SocketPathFor(const std::string& desktopDir, std::string& socketPath) {
  std::string direct = desktopDir + "/socket";
  // Strictly less keeps a byte for the terminating zero.
  if (direct.size() < sizeof(sockaddr_un::sun_path)) {
    socketPath = direct;
    return 0;
  }
  // FNV-1a: a stable short key for a long folder name.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : desktopDir) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char folder[64];
  snprintf(folder, sizeof folder, "/tmp/pfdesk-%u-%016llx", static_cast<unsigned>(geteuid()),
           static_cast<unsigned long long>(h));
  if (DWORD err = EnsurePrivateDir(folder)) return err;
  socketPath = std::string(folder) + "/socket";
  return 0;
}

std::string ServiceLockPath(const std::string& desktopDir) { return desktopDir + "/service.lock"; }
std::string StartLockPath(const std::string& desktopDir) { return desktopDir + "/start.lock"; }
std::string ServiceLogPath(const std::string& desktopDir) { return desktopDir + "/service.log"; }

}  // namespace pf::desk
