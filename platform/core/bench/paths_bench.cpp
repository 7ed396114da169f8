// Speed of Windows-name lookups in a large folder that has just been written: N files made, then
// every one of them looked up in another case and N names that are not there, through the layer's
// mapping, against one case-blind scan of the same folder by `find -iname` (the cost of reading the
// folder once). Usage: paths_bench [FILES] [FOLDER]; the folder (a new one in /tmp by default) gets
// a subfolder "names" that is removed afterwards.
#include "pf/hostpath.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using BenchClock = std::chrono::steady_clock;

double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Runs a program from an argument vector, its output thrown away; answers the seconds it took.
double RunPeer(const std::vector<std::string>& argv) {
  auto t0 = BenchClock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return Seconds(t0, BenchClock::now());
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  std::string base = argc > 2 ? argv[2] : std::string();
  if (base.empty()) {
    char tmpl[] = "/tmp/paths_bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    base = tmpl;
  }
  std::string dir = base + "/names";
  std::filesystem::create_directories(dir);
  setenv("PF_DRIVES", ("C=/;D=" + dir).c_str(), 1);
  char name[64];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "/s%05d.cpp", i);
    if (FILE* f = std::fopen((dir + name).c_str(), "wb")) std::fclose(f);
  }
  int found = 0, missing = 0;
  auto t0 = BenchClock::now();
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "D:\\S%05d.CPP", i);
    std::string host = pf::HostFileName(name);
    std::snprintf(name, sizeof name, "/s%05d.cpp", i);
    if (host == dir + name) ++found;
    std::snprintf(name, sizeof name, "D:\\S%05d.H", i);
    host = pf::HostFileName(name);
    struct stat st;
    if (!host.empty() && stat(host.c_str(), &st) != 0) ++missing;
  }
  double ours = Seconds(t0, BenchClock::now());
  double peer = RunPeer({"find", dir, "-maxdepth", "1", "-iname", "S00000.H"});
  std::printf("%d files: %d names in another case found, %d missing names not found: %.4f s\n", files, found, missing,
              ours);
  std::printf("one case-blind scan of the folder (find -iname): %.4f s; lookups / one scan: %.2f\n", peer,
              peer > 0 ? ours / peer : 0.0);
  std::filesystem::remove_all(dir);
  if (argc <= 2) std::filesystem::remove(base);
  return found == files && missing == files ? 0 : 1;
}
