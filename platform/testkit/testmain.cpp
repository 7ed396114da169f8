// Main of every test program. Each run gets a private tree, removed at the end, and everything a
// test or a program it starts may write goes into it:
//   TREE          the drive C: (a Windows name such as "C:\types.cv" lands here, not in the host's
//                 root)
//   TREE/pf-work  the current directory (relative names land here)
//   TREE/pf-home  the layer home (PF_HOME: drive table, Windows directory, registry)
//   TREE/pf-user  HOME
//   TREE/pf-tmp   TMPDIR, and the test's temporary folders (pftest::TempDir)
//   TREE/NAME     a link to the host's /NAME for every folder in the host's root, so that a host
//                 path written as a Windows one ("\work\src\a.c", "C:\usr\include") still names
//                 the host's file; a new name directly in C:\ stays in the tree
// Z: stands for the host's whole tree too (the Windows name the layer gives a host path outside
// the tree). So tests never see or change the user's own drive table, Windows directory
// or registry, and a run leaves nothing behind in the root, the home folder or the clone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "privtree.h"
#include "pftest.h"

namespace {
std::string g_tree;
std::string g_home;
bool g_ownTree = false;
}  // namespace

namespace pftest {
const std::string& Tree() { return g_tree; }
const std::string& LayerHome() { return g_home; }
std::string TestDrives() { return pftest::tree::Drives(g_tree); }
}  // namespace pftest

int main(int argc, char** argv) {
  const char* keep = getenv("PF_TEST_TREE");  // a tree shared with the parent test, for tests that span processes
  if (keep && *keep) {
    g_tree = keep;
    mkdir(g_tree.c_str(), 0700);
  } else {
    g_tree = pftest::tree::Make();
    if (g_tree.empty()) {
      std::perror("pftest: cannot make the private tree");
      return 99;
    }
    g_ownTree = true;
  }
  g_home = g_tree + "/pf-home";
  pftest::tree::Enter(g_tree);
  unsetenv("PF_WINDIR");
  unsetenv("PF_WINVER");
  setenv("PF_DISPLAY", "headless", 1);  // never on the developer's X display (the display's tests pick theirs)
  if (chdir((g_tree + "/pf-work").c_str()) != 0) {
    std::perror("pftest: cannot enter the private tree");
    return 99;
  }
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (g_ownTree) {
    if (chdir("/") != 0) {
    }
    pftest::tree::Remove(g_tree);
  }
  return rc;
}
