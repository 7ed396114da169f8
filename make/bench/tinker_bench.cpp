// Benchmark of the make utility: a generated makefile of 10,000 targets with 5 dependents each and
// 50 inference rules, decided once with everything up to date and once with one leaf changed, next
// to GNU make on the same graph. Run: ninja -C out tinker_bench && out/bin/tinker_bench
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kTargets = 10000;
constexpr int kDependents = 5;
constexpr int kRules = 50;
constexpr int kLeaves = 1000;

std::string Child(int target, int slot) {
  int child = target * kDependents + slot + 1;
  if (child < kTargets) return "t" + std::to_string(child) + ".obj";
  return "leaf" + std::to_string(child % kLeaves) + ".c";
}

void SetTime(const fs::path& path, int minutes) {
  // One moment for every file: stamps differ by whole minutes only.
  static const auto base = std::chrono::floor<std::chrono::minutes>(fs::file_time_type::clock::now()) -
                           std::chrono::hours(24 * 30);
  fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

void Generate(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream ours(dir / "MAKEFILE"), gnu(dir / "GNUmakefile");
  std::string suffixes = ".SUFFIXES: .obj";
  for (int r = 0; r < kRules; ++r) suffixes += " .c" + std::to_string(r);
  ours << ".SUFFIXES:\n" << suffixes << " .c\n";
  gnu << ".SUFFIXES:\n" << suffixes << " .c\n";
  for (int r = 0; r < kRules; ++r) {
    ours << ".c" << r << ".obj:\n\tcompile" << r << " $<\n";
    gnu << ".c" << r << ".obj:\n\tcompile" << r << " $<\n";
  }
  for (int t = 0; t < kTargets; ++t) {
    std::string line = "t" + std::to_string(t) + ".obj:";
    for (int s = 0; s < kDependents; ++s) line += " " + Child(t, s);
    ours << line << "\n\tbuild $@\n";
    gnu << line << "\n\tbuild $@\n";
  }
  for (int l = 0; l < kLeaves; ++l) {
    std::ofstream(dir / ("leaf" + std::to_string(l) + ".c")) << "";
    SetTime(dir / ("leaf" + std::to_string(l) + ".c"), 60);
  }
  for (int t = 0; t < kTargets; ++t) {
    fs::path target = dir / ("t" + std::to_string(t) + ".obj");
    std::ofstream(target) << "";
    SetTime(target, 120);
  }
}

struct Timing {
  double wall = 1e9;  // seconds
  double user = 1e9;  // seconds of user time: steadier than the wall clock on a busy machine
};

// Runs a program in `dir` with its output thrown away; answers its times and sets the exit code.
Timing Time(const fs::path& dir, std::vector<std::string> args, int& code) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  code = -1;
  Timing timing;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    timing.user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  }
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return timing;
}

// The least of several runs, of each time separately.
Timing Best(const fs::path& dir, const std::vector<std::string>& args, int& code) {
  Timing best;
  for (int i = 0; i < 5; ++i) {
    Timing one = Time(dir, args, code);
    best.wall = std::min(best.wall, one.wall);
    best.user = std::min(best.user, one.user);
  }
  return best;
}

void Row(const char* label, const fs::path& dir, std::vector<std::string> ours, std::vector<std::string> gnu) {
  int ourCode = 0, gnuCode = 0;
  Timing a = Best(dir, ours, ourCode);
  Timing b = Best(dir, gnu, gnuCode);
  std::printf("%-27s tinker user %6.3f s wall %6.3f s (exit %3d)   GNU make user %6.3f s wall %6.3f s (exit %3d)\n",
              label, a.user, a.wall, ourCode, b.user, b.wall, gnuCode);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tinker_bench";
  fs::remove_all(dir);
  Generate(dir);
  std::printf("%d targets, %d dependents each, %d inference rules, %d leaves; best of 5 runs\n", kTargets,
              kDependents, kRules, kLeaves);
  Row("up to date, query", dir, {TINKER_PROGRAM, "/nologo", "/q"}, {"make", "-q"});
  Row("up to date, no execution", dir, {TINKER_PROGRAM, "/nologo", "/n"}, {"make", "-n"});
  SetTime(dir / "leaf7.c", 180);
  Row("one leaf changed, query", dir, {TINKER_PROGRAM, "/nologo", "/q"}, {"make", "-q"});
  Row("one leaf changed, no exec.", dir, {TINKER_PROGRAM, "/nologo", "/n"}, {"make", "-n"});
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
