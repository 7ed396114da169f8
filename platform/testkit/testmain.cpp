// Main of every test program: each run gets a private layer home, removed at the end, so tests
// never see or change the user's own drive table, Windows directory or registry.
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "pftest.h"

namespace {
std::string g_home;
bool g_ownHome = false;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

namespace pftest {
const std::string& LayerHome() { return g_home; }
}  // namespace pftest

int main(int argc, char** argv) {
  const char* keep = getenv("PF_TEST_HOME");  // a fixed home, for tests that span processes
  if (keep && *keep) {
    g_home = keep;
    mkdir(g_home.c_str(), 0700);
  } else {
    std::string tmpl = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/pftest.XXXXXX";
    if (!mkdtemp(tmpl.data())) return 99;
    g_home = tmpl;
    g_ownHome = true;
  }
  setenv("PF_HOME", g_home.c_str(), 1);
  unsetenv("PF_DRIVES");
  unsetenv("PF_WINDIR");
  unsetenv("PF_WINVER");
  setenv("PF_DISPLAY", "headless", 1);  // never on the developer's X display (the display's tests pick theirs)
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (g_ownHome) nftw(g_home.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return rc;
}
