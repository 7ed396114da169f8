// Temporary trees for tests.
#include "pftest.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "pfi/paths.h"

namespace pftest {

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}
}  // namespace

TempDir::TempDir() {
  std::string tmpl = LayerHome() + "/tmp.XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  host_ = tmpl;
}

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
  return p;
}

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
  std::string p = host(rel) + "/";
  MakeParents(p);
}

std::string ProgramDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string s(buf, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

void ExpectGolden(const std::string& got, const std::string& goldenPath) {
  const char* update = std::getenv("PF_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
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

}  // namespace pftest
