// Temporary trees for tests.
#include "pftest.h"
#include "pfi/hostkit.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "pfi/paths.h"

// Gives tests throwaway host folders, golden-transcript comparison and a way to start host
// programs without a shell. Temporary folders are made below the private tree, so the program's
// main must have entered that tree before the first TempDir is built. Run spawns a process,
// gathers its output and reaps it; PythonWith uses it to try an import, and RanInAFreshProcess to
// start the test program again with one case selected. Failed comparisons and timeouts are
// reported to GoogleTest as non-fatal, so the calling test goes on.
extern char** environ;

namespace pftest {

namespace {
// A non-zero answer stops the nftw walk, so the first entry that cannot be removed leaves the rest
// in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Makes the folder before each '/' but not the last component: "/a/b/c.txt" makes "/a" and "/a/b".
// Results are ignored because most often the folder exists already; a real failure shows when the
// caller opens the file.
void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}
}  // namespace

TempDir::TempDir() {
  std::string tmpl = Tree() + "/pf-tmp/t.XXXXXX";
  // mkdtemp replaces the X's in place, so the string holds the final name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  host_ = tmpl;
}

// FTW_DEPTH visits a folder after its contents, since remove() needs it empty; FTW_PHYS removes
// links themselves and leaves their targets alone.
TempDir::~TempDir() { nftw(host_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string TempDir::win(const std::string& rel) const {
  std::string w = pf::ToWindows(rel.empty() ? host_ : host_ + "/" + rel);
  for (char& c : w) {
    if (c == '/') c = '\\';
  }
  return w;
}

std::string TempDir::write(const std::string& rel, const std::string& content) const {
  std::string p = host(rel);
  MakeParents(p);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << content;
  // The stream closes on return, so the content is flushed before the caller uses the path.
  return p;
}

// A file that cannot be opened reads as "", the same as an empty one; exists() tells them apart.
std::string TempDir::read(const std::string& rel) const {
  std::ifstream f(host(rel), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::exists(const std::string& rel) const {
  struct stat st;
  return ::stat(host(rel).c_str(), &st) == 0;
}

void TempDir::mkdir(const std::string& rel) const {
  // The trailing '/' makes MakeParents create the last component too.
  std::string p = host(rel) + "/";
  MakeParents(p);
}

std::string ProgramDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string s(buf, static_cast<size_t>(n));
  // readlink adds no terminating null, so the string is built from the length it returned.
  return s.substr(0, s.rfind('/'));
}

std::string SnapshotDir(const std::string& name) {
  const char* given = std::getenv("PF_TEST_SNAPSHOTS");
  std::string dir = (given && *given ? std::string(given) : Tree() + "/pf-tmp/snapshots") + "/" + name;
  MakeParents(dir + "/");
  return dir;
}

bool UpdatingGoldens() { return pf::hostkit::UpdatingGoldens(); }

void ExpectGolden(const std::string& got, const std::string& goldenPath) {
  if (UpdatingGoldens()) {
    std::ofstream(goldenPath, std::ios::binary) << got;
    return;
  }
  std::ifstream file(goldenPath, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "no golden transcript " << goldenPath << " (PF_UPDATE_GOLDEN=1 makes it); got:\n" << got;
    return;
  }
  std::stringstream kept;
  kept << file.rdbuf();
  std::istringstream want(kept.str()), have(got);
  std::string w, h;
  for (int line = 1;; ++line) {
    bool moreW = static_cast<bool>(std::getline(want, w)), moreH = static_cast<bool>(std::getline(have, h));
    if (!moreW && !moreH) break;
    if (!moreW) w = "(end of the transcript)";
    if (!moreH) h = "(end of the transcript)";
    if (w != h) {
      ADD_FAILURE() << goldenPath << " differs first at line " << line << ":\n  expected: " << w << "\n  got:      " << h
                    << "\nwhole transcript:\n" << got;
      return;
    }
  }
}

bool WaitUntil(const std::function<bool()>& done, int seconds, const std::function<void()>& between) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (between) between();
    // Checked before the time limit, so a condition that already holds succeeds even with 0
    // seconds.
    if (done()) return true;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= seconds) return false;
    timespec step{0, 2 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
}

RunResult Run(const std::vector<std::string>& argv, const RunOptions& o) {
  RunResult r;
  if (argv.empty()) return r;
  // The environment: the test's own, with the options' settings over it.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& set : o.env) {
    std::string name = set.substr(0, set.find('='));
    // The '=' is part of the match, so setting PATH leaves PATHEXT alone. "A=1" replaces A, while
    // a bare "A" only removes it.
    std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (set.find('=') != std::string::npos) env.push_back(set);
  }
  std::vector<char*> envp, args;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  // posix_spawnp wants non-const pointers; these point into argCopy and env, which must stay
  // unchanged until the spawn.
  std::vector<std::string> argCopy = argv;
  for (std::string& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of started programs; the dup2 copy on
  // descriptor 1 loses the flag and survives.
  if (o.out.empty() && pipe2(pipeFds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, o.in.empty() ? "/dev/null" : o.in.c_str(), O_RDONLY, 0);
  if (o.out.empty()) {
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  switch (o.err) {
    case RunOptions::kDiscard: posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0); break;
    // Copies descriptor 1 as set up just above, so this action must come after the one for the
    // output.
    case RunOptions::kWithOut: posix_spawn_file_actions_adddup2(&fa, 1, 2); break;
    case RunOptions::kKeep: break;
    case RunOptions::kFile:
      posix_spawn_file_actions_addopen(&fa, 2, o.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
  }
  // Actions run in order, so relative in, out and errFile names are opened from the test's folder,
  // before this change of folder.
  if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.cwd.c_str());
  // Its own process group, so that a timeout ends what it started too.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // While this write end stayed open, reading the pipe would never reach its end.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (rc != 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    return r;
  }
  // Waits on the output and on the process itself (a pidfd), never by polling a clock.
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  auto elapsedMs = [&] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
  };
  const long limitMs = static_cast<long>(o.timeoutSeconds) * 1000;
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool killed = false, exited = false;
  int outFd = pipeFds[0];
  char buf[65536];
  // Goes on until the output has closed and the process has ended; with output sent to a file only
  // the process is watched.
  while (outFd >= 0 || (!exited && pidFd >= 0)) {
    long left = limitMs - elapsedMs();
    if (left <= 0) {
      // The negative pid addresses the whole process group. Output read so far is kept, and the
      // result shows signal SIGKILL with code still -1.
      kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p[2];
    int n = 0;
    if (outFd >= 0) p[n++] = {outFd, POLLIN, 0};
    if (!exited && pidFd >= 0) p[n++] = {pidFd, POLLIN, 0};
    int got = poll(p, static_cast<nfds_t>(n), static_cast<int>(std::min<long>(left, 1 << 30)));
    if (got < 0 && errno != EINTR) break;
    // A poll timeout or an interrupted call returns to the top, where the time left is worked out
    // anew.
    if (got <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      if (p[i].fd == outFd) {
        ssize_t k = read(outFd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        // A read of 0 means that the last writer has closed the pipe.
        if (k <= 0) {
          close(outFd);
          outFd = -1;
        } else {
          r.out.append(buf, static_cast<size_t>(k));
        }
      } else {
        exited = true;  // what it started may still hold the output open: read on until it closes
      }
    }
  }
  if (outFd >= 0) close(outFd);
  if (pidFd >= 0) close(pidFd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    r.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  if (killed) ADD_FAILURE() << argv[0] << " ran longer than " << o.timeoutSeconds << " s and was ended";
  return r;
}

// Quotes may stand inside a word: -D'A B' becomes the one word -DA B, and "" gives an empty word.
// An unclosed quote runs to the end of the line; backslashes have no special meaning.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'' || c == '"') {
      size_t end = line.find(c, i + 1);
      if (end == std::string::npos) end = line.size();
      word += line.substr(i + 1, end - i - 1);
      inWord = true;
      i = end;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string PythonWith(const std::string& module) {
  for (std::string py : {"/usr/bin/python3", "python3"}) {
    if (!HaveTool(py)) continue;
    if (Run({py, "-c", "import " + module}).ok()) return py;
  }
  return "";
}

bool HaveTool(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t i = 0;
  // The <= lets a trailing ':' yield one last empty entry, which means the current folder: "/bin:"
  // searches /bin, then ".".
  while (i <= dirs.size()) {
    size_t end = dirs.find(':', i);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(i, end - i);
    i = end + 1;
    if (dir.empty()) dir = ".";
    std::string file = dir + "/" + name;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
  }
  return false;
}

void RemoveTree(const std::string& hostPath) {
  struct stat st;
  // lstat also finds a link whose target is gone, so that link is still removed.
  if (lstat(hostPath.c_str(), &st) != 0) return;
  nftw(hostPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool RanInAFreshProcess() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return false;
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const char* fresh = std::getenv("PFTEST_FRESH_CASE");
  // The started process sees its own case name here and goes on with the body, which ends the
  // recursion.
  if (fresh && name == fresh) return false;
  RunOptions o;
  o.env = {"PFTEST_FRESH_CASE=" + name};
  o.err = RunOptions::kWithOut;
  o.cwd = Tree() + "/pf-work";  // where every test program starts (a case may have left another)
  RunResult r = Run({"/proc/self/exe", "--gtest_filter=" + name}, o);
  // The exit status alone is not enough: a filter that matches nothing, or a skipped case, also
  // exits with 0, but does not report 1 passed test.
  EXPECT_TRUE(r.code == 0 && r.out.find("[  PASSED  ] 1 test.") != std::string::npos)
      << name << " in a fresh process:\n" << r.out;
  return true;
}

}  // namespace pftest
