// pftest_tree: runs a command in a private tree of its own, as every test program runs (see
// privtree.h), for the tests that ctest runs through a script rather than a test program.
//   pftest_tree [--keep-home] -- PROGRAM ARGS...
// The command's drive C: is the tree (with links to the host's root folders), HOME and TMPDIR
// lie in it; its current directory stays the caller's (the script's work folder). The layer
// home becomes the tree's unless --keep-home keeps the one the caller set (a golden's own home).
// The tree is removed afterwards; the exit status is the command's (127 when it cannot start,
// 128 + the signal when a signal ended it).
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "privtree.h"

extern char** environ;

int main(int argc, char** argv) {
  bool keepHome = false;
  int first = 1;
  for (; first < argc; ++first) {
    if (!std::strcmp(argv[first], "--keep-home")) {
      keepHome = true;
    } else if (!std::strcmp(argv[first], "--")) {
      ++first;
      break;
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: pftest_tree [--keep-home] -- PROGRAM ARGS...\n");
    return 2;
  }
  std::string home = getenv("PF_HOME") ? getenv("PF_HOME") : "";
  std::string tree = pftest::tree::Make();
  if (tree.empty()) {
    std::perror("pftest_tree: cannot make the private tree");
    return 99;
  }
  pftest::tree::Enter(tree);
  if (keepHome && !home.empty()) setenv("PF_HOME", home.c_str(), 1);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ);
  int status = 0;
  if (rc == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pftest::tree::Remove(tree);
  if (rc != 0) {
    std::fprintf(stderr, "pftest_tree: cannot start %s: %s\n", argv[first], std::strerror(rc));
    return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
