// Benchmark of the make utility: a generated makefile of 10,000 targets (or the number given) with 5
// dependents each and 50 inference rules, decided with everything up to date, with one leaf changed
// and with every target due (none made yet), next to GNU make and ninja on the same graph in the
// same run. Run: ninja -C out tinker_bench && out/bin/tinker_bench [FOLDER] [TARGETS] [generate|ROUNDS]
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
  double wall = 0;  // seconds
  double user = 0;  // seconds of user time
  double cpu = 0;   // seconds of user and system time: steadier than the wall clock on a busy machine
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
    timing.cpu = timing.user + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  }
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return timing;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int kRuns = 11;

// The programs run in turn, ours first, `kRuns` times: each round pairs our run with the peers'
// runs beside it, so a change in the machine's load meets both. Our figures, then each peer's,
// are medians of the rounds; each ratio is the median of the rounds' ratios of the CPU times
// (user and system) and of the walls.
void Row(const char* label, const fs::path& dir, std::vector<std::string> ours, std::vector<std::string> gnu,
         std::vector<std::string> ninja) {
  int ourCode = 0, gnuCode = 0, ninjaCode = 0;
  std::vector<double> ourCpu, ourWall, gnuCpu, gnuWall, ninjaCpu, ninjaWall;
  std::vector<double> gnuCpuRatio, gnuWallRatio, ninjaCpuRatio, ninjaWallRatio;
  auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
  for (int i = 0; i < kRuns; ++i) {
    Timing a = Time(dir, ours, ourCode);
    Timing b = Time(dir, gnu, gnuCode);
    ourCpu.push_back(a.cpu);
    ourWall.push_back(a.wall);
    gnuCpu.push_back(b.cpu);
    gnuWall.push_back(b.wall);
    gnuCpuRatio.push_back(ratio(a.cpu, b.cpu));
    gnuWallRatio.push_back(ratio(a.wall, b.wall));
    if (!ninja.empty()) {
      Timing c = Time(dir, ninja, ninjaCode);
      ninjaCpu.push_back(c.cpu);
      ninjaWall.push_back(c.wall);
      ninjaCpuRatio.push_back(ratio(a.cpu, c.cpu));
      ninjaWallRatio.push_back(ratio(a.wall, c.wall));
    }
  }
  const double ms = 1000;
  std::printf("%-27s tinker cpu %7.1f ms wall %7.1f ms (exit %3d)   GNU make cpu %7.1f ms wall %7.1f ms (exit %3d) ratio %5.2f/%5.2f",
              label, ms * Median(ourCpu), ms * Median(ourWall), ourCode, ms * Median(gnuCpu), ms * Median(gnuWall), gnuCode,
              Median(gnuCpuRatio), Median(gnuWallRatio));
  if (!ninja.empty())
    std::printf("   ninja cpu %7.1f ms wall %7.1f ms (exit %3d) ratio %5.2f/%5.2f", ms * Median(ninjaCpu), ms * Median(ninjaWall),
                ninjaCode, Median(ninjaCpuRatio), Median(ninjaWallRatio));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tinker_bench";
  if (argc > 2) kTargets = std::max(10, std::atoi(argv[2]));
  fs::remove_all(dir);
  Generate(dir);
  GenerateNinja(dir);
  // "generate": the graph alone, up to date, for timing the programs by hand; a number: the rounds.
  if (argc > 3 && std::string(argv[3]) == "generate") return 0;
  if (argc > 3) kRuns = std::max(1, std::atoi(argv[3]));
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("%d targets, %d dependents each, %d inference rules, %d leaves; %d rounds, the programs in turn; medians;\n"
              "ratios ours/peer: the median of the rounds' ratios of CPU time (user and system) / of wall; load %.1f %.1f %.1f\n",
              kTargets, kDependents, kRules, kLeaves, kRuns, load[0], load[1], load[2]);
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
