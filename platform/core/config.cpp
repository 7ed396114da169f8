// The layer's per-user state folder and its settings from the environment.
#include "pfi/config.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace pf {

namespace {
// Guards g_home, which stays null until HomeDir first works it out.
std::mutex g_configLock;
std::string* g_home = nullptr;

void MakeDirs(const std::string& path, mode_t mode) {
  // Mostly the folder is there already (or only its last step is missing): one call settles it.
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return;
  // Tries each prefix in turn: "/a/b" makes "/a", then "/a/b". Results are ignored, so callers are
  // not told when a folder could not be made.
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      cur = path.substr(0, i);
      mkdir(cur.c_str(), mode);
    }
  }
}
}  // namespace

// Replaces text with the whole file. After a read error it answers false and text may hold the
// part read so far.
bool ReadHostFile(const std::string& path, std::string& text) {
  text.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// An unset variable and an empty one look the same to callers.
std::string Setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Takes PF_HOME, else ".pfwin" under HOME, the account's folder or /tmp. The answer is kept, so
// later environment changes go unseen, and the reference holds until ResetConfigForTests.
const std::string& HomeDir() {
  std::lock_guard<std::mutex> g(g_configLock);
  if (!g_home) {
    std::string home = Setting("PF_HOME");
    if (home.empty()) {
      std::string user = Setting("HOME");
      if (user.empty()) {
        if (passwd* pw = getpwuid(getuid())) user = pw->pw_dir;
      }
      if (user.empty()) user = "/tmp";
      home = user + "/.pfwin";
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    MakeDirs(home, 0700);
    g_home = new std::string(home);
  }
  return *g_home;
}

// Unlike HomeDir, this reads its variable on every call.
std::string WindowsDirHost() {
  std::string dir = Setting("PF_WINDIR");
  if (dir.empty()) dir = HomeDir() + "/windows";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Made once per folder: this is asked for on every profile call.
  static std::mutex madeLock;
  // Remembers only the latest folder, so a changed PF_WINDIR gets its folders made too.
  static std::string* made = new std::string;
  std::lock_guard<std::mutex> g(madeLock);
  if (*made != dir) {
    MakeDirs(dir + "/system", 0755);
    *made = dir;
  }
  return dir;
}

void ResetConfigForTests() {
  std::lock_guard<std::mutex> g(g_configLock);
  delete g_home;
  g_home = nullptr;
}

}  // namespace pf
