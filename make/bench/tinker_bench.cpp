// Benchmark of the make utility: a generated makefile of 10,000 targets (or the number given) with 5
// dependents each and 50 inference rules, decided with everything up to date, with one leaf changed
// and with every target due (none made yet), next to GNU make and ninja on the same graph in the
// same run. Run: ninja -C out tinker_bench && out/bin/tinker_bench [FOLDER] [TARGETS] [generate]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

int kTargets = 10000;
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

// The hash ninja keeps of a command in its log (64-bit MurmurHash2 with ninja's seed).
uint64_t CommandHash(const std::string& command) {
  const uint64_t m = 0xc6a4a7935bd1e995ull;
  const int r = 47;
  size_t len = command.size();
  uint64_t h = 0xDECAFBADDECAFBADull ^ (len * m);
  const auto* data = reinterpret_cast<const unsigned char*>(command.data());
  while (len >= 8) {
    uint64_t k;
    std::memcpy(&k, data, 8);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
    data += 8;
    len -= 8;
  }
  uint64_t tail = 0;
  for (size_t i = len; i-- > 0;) tail = tail << 8 | data[i];
  if (len) {
    h ^= tail;
    h *= m;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

// The same graph for ninja, with a log that records every target as made by its command at its
// present time, so that an up-to-date graph is one for ninja too.
void GenerateNinja(const fs::path& dir) {
  std::ofstream build(dir / "build.ninja");
  build << "rule build\n  command = build $out\n";
  for (int t = 0; t < kTargets; ++t) {
    build << "build t" << t << ".obj: build";
    for (int s = 0; s < kDependents; ++s) build << " " << Child(t, s);
    build << "\n";
  }
  std::ofstream log(dir / ".ninja_log");
  log << "# ninja log v5\n";
  for (int t = 0; t < kTargets; ++t) {
    std::string name = "t" + std::to_string(t) + ".obj";
    struct stat st {};
    if (stat((dir / name).c_str(), &st) != 0) continue;
    long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    char hash[24];
    std::snprintf(hash, sizeof hash, "%llx", static_cast<unsigned long long>(CommandHash("build " + name)));
    log << "0\t1\t" << ns << "\t" << name << "\t" << hash << "\n";
  }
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

// Our figures, then each peer's beside them with the ratio of the user times and of the walls.
void Row(const char* label, const fs::path& dir, std::vector<std::string> ours, std::vector<std::string> gnu,
         std::vector<std::string> ninja) {
  int ourCode = 0, gnuCode = 0, ninjaCode = 0;
  Timing a = Best(dir, ours, ourCode);
  Timing b = Best(dir, gnu, gnuCode);
  Timing c = ninja.empty() ? Timing{} : Best(dir, ninja, ninjaCode);
  auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
  std::printf("%-27s tinker user %6.3f s wall %6.3f s (exit %3d)   GNU make user %6.3f s wall %6.3f s (exit %3d) ratio %5.2f/%5.2f",
              label, a.user, a.wall, ourCode, b.user, b.wall, gnuCode, ratio(a.user, b.user), ratio(a.wall, b.wall));
  if (!ninja.empty())
    std::printf("   ninja user %6.3f s wall %6.3f s (exit %3d) ratio %5.2f/%5.2f", c.user, c.wall, ninjaCode,
                ratio(a.user, c.user), ratio(a.wall, c.wall));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tinker_bench";
  if (argc > 2) kTargets = std::max(10, std::atoi(argv[2]));
  fs::remove_all(dir);
  Generate(dir);
  GenerateNinja(dir);
  // "generate": the graph alone, up to date, for timing the programs by hand.
  if (argc > 3 && std::string(argv[3]) == "generate") return 0;
  std::printf("%d targets, %d dependents each, %d inference rules, %d leaves; best of 5 runs; ratios ours/peer of user and wall\n",
              kTargets, kDependents, kRules, kLeaves);
  Row("up to date, query", dir, {TINKER_PROGRAM, "/nologo", "/q"}, {"make", "-q"}, {});
  Row("up to date, no execution", dir, {TINKER_PROGRAM, "/nologo", "/n"}, {"make", "-n"}, {"ninja", "-n"});
  SetTime(dir / "leaf7.c", 180);
  Row("one leaf changed, query", dir, {TINKER_PROGRAM, "/nologo", "/q"}, {"make", "-q"}, {});
  Row("one leaf changed, no exec.", dir, {TINKER_PROGRAM, "/nologo", "/n"}, {"make", "-n"}, {"ninja", "-n"});
  // Every target due: none of them made yet.
  for (int t = 0; t < kTargets; ++t) fs::remove(dir / ("t" + std::to_string(t) + ".obj"));
  Row("every target due, no exec.", dir, {TINKER_PROGRAM, "/nologo", "/n"}, {"make", "-n"}, {"ninja", "-n"});
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
