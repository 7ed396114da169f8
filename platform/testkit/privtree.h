// The private tree a test runs in (see testmain.cpp for its layout): made, entered through the
// environment, and removed. Used by every test program's main and by pftest_tree, which runs a
// command (a golden script's program) in a tree of its own.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace pftest::tree {

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

inline std::string Drives(const std::string& tree) { return "C=" + tree + ";Z=/"; }

// Makes a fresh tree under the caller's TMPDIR (or /tmp); empty on failure.
inline std::string Make() {
  const char* tmp = getenv("TMPDIR");
  struct stat st;
  std::string base = tmp && *tmp && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode) ? tmp : "/tmp";
  std::string tmpl = base + "/pftest.XXXXXX";
  if (!mkdtemp(tmpl.data())) return "";
  return tmpl;
}

// Fills the tree (its folders and the links to the host's root folders) and points the
// environment into it: the drive table, the layer home, HOME and TMPDIR.
inline void Enter(const std::string& tree) {
  for (const char* sub : {"/pf-home", "/pf-user", "/pf-tmp", "/pf-work"}) mkdir((tree + sub).c_str(), 0700);
  if (DIR* root = opendir("/")) {
    while (dirent* e = readdir(root)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || name.rfind("pf-", 0) == 0) continue;
      struct stat st;
      if (stat(("/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (symlink(("/" + name).c_str(), (tree + "/" + name).c_str()) != 0 && errno != EEXIST) {
      }
    }
    closedir(root);
  }
  setenv("PF_HOME", (tree + "/pf-home").c_str(), 1);
  setenv("HOME", (tree + "/pf-user").c_str(), 1);
  setenv("TMPDIR", (tree + "/pf-tmp").c_str(), 1);
  setenv("TEST_TMPDIR", (tree + "/pf-tmp").c_str(), 1);  // GoogleTest's TempDir()
  setenv("PF_DRIVES", Drives(tree).c_str(), 1);
}

// Removes the tree; its links are removed, never followed.
inline void Remove(const std::string& tree) {
  if (tree.empty()) return;
  nftw(tree.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace pftest::tree
