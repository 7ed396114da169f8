// Distributed builds end to end: a project made by the project manager is built by the build client
// (through buildhost) with the real distribution library, on stations of their own on loopback:
// the client and one or two build servers, sharing the name table, the build-network key and the
// control directory. The project lives on a share the client reaches as F: and the servers as a
// connection of their own; the servers compile with their test compiler, this machine with the
// build client's fixture tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pftest.h"
#include "pfi/paths.h"

extern char** environ;

namespace {

std::string DtRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void DtWrite(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Windows form of a host path (every station has the test program's drive table).
std::string DtWin(const std::string& host) { return pf::ToWindows(host); }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The station's environment: the test's own without the layer's variables, then the station's.
std::vector<std::string> StationEnv(const std::vector<std::string>& own) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PF_", 0) != 0) env.push_back(*e);
  env.push_back("PF_NET_NAMES=" + pftest::LayerHome() + "/netnames");
  env.push_back("PF_NET_KEY=" + pftest::LayerHome() + "/netkey");
  env.push_back("PF_NET_LISTEN_WAIT=300");
  env.push_back("PF_DISPLAY=headless");
  env.insert(env.end(), own.begin(), own.end());
  return env;
}

// Starts a station's program (an argument vector, no shell) in the host folder `cwd`, its output
// and error output into the host file `out` when one is given.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
            const std::string& out = "") {
  std::vector<std::string> e = env, a = argv;
  std::vector<char*> ev, av;
  for (auto& s : e) ev.push_back(s.data());
  ev.push_back(nullptr);
  for (auto& s : a) av.push_back(s.data());
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  if (!out.empty()) {
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), ev.data()), 0) << argv[0];
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The project's makefile made by the project driver on the client station.
void MakeProject(const std::string& folder, const std::string& home) {
  pftest::RunOptions o;
  o.cwd = folder;
  o.in = folder + "/project.drv";
  o.err = pftest::RunOptions::kWithOut;
  o.env = {"PF_DRIVES=" + pftest::TestDrives(), "PF_HOME=" + home};
  pftest::RunResult r = pftest::Run({ROSTER_DRV}, o);
  ASSERT_EQ(r.code, 0) << r.out;
}

// The server's program folder: the programs' own folder with the server's test compiler in place of
// the module of that name the runner's tests keep there. The runner looks for a tool beside itself
// and beside the program first, so the server runs a copy of its program that loads every module
// through links in this folder.
std::string ServerFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path program(FARMHOST_PROGRAM);
  const fs::path bin = program.parent_path();
  const fs::path compiler = fs::path(SCATTER_FIXTURE_DIR) / "QND.so";
  fs::create_directories(folder);
  for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
    const fs::path name = e.path().filename();
    if (name == program.filename() || name == compiler.filename()) continue;
    fs::create_symlink(e.path(), fs::path(folder) / name);
  }
  fs::create_symlink(compiler, fs::path(folder) / compiler.filename());
  const fs::path copy = fs::path(folder) / program.filename();
  std::error_code linked;
  fs::create_hard_link(program, copy, linked);
  if (linked) fs::copy_file(program, copy);
  return copy.string();
}

constexpr char kProjectScript[] =
    "WRITE A.CPP #include \"A.H\"\\n//warn careful\\nint a() { return 1; }\\n\n"
    "WRITE A.H int a();\\n\n"
    "WRITE B.CPP int main() { return 0; }\\n\n"
    "WRITE C.CPP int c;\\n\n"
    "WRITE D.CPP int d;\\n\n"
    "WRITE E.CPP int e;\\n\n"
    "WRITE F.CPP int f;\\n\n"
    "WRITE P.RC \\n\n"
    "CREATENEWPROJECT P\n"
    "ADDPROJECTFILE A.CPP\n"
    "ADDPROJECTFILE B.CPP\n"
    "ADDPROJECTFILE C.CPP\n"
    "ADDPROJECTFILE D.CPP\n"
    "ADDPROJECTFILE E.CPP\n"
    "ADDPROJECTFILE F.CPP\n"
    "ADDPROJECTFILE P.RC\n"
    "SETCURRENTOPTIONINDEX 1\n"
    "UPDATEPROJECT\n"
    "CHECKMAKEFILEEXISTS\n"
    "UPDATEPROJECT\n";

const char* const kSources[] = {"A", "B", "C", "D", "E", "F"};

// One remote job as the job trace of a build tells it (microseconds of the host's monotonic
// clock): its batch sent and its report handled by the client, its tool's own run on the server.
struct TracedJob {
  std::string server, command;
  uint64_t sent = 0, handled = 0, start = 0, end = 0;
  bool ran = false;  // a server traced the tool's run
};

// The trace files of one build in `folder`: the client's "job" lines, each joined by its command
// line to the "tool" line of the server that ran it.
std::vector<TracedJob> ReadJobTrace(const std::string& folder) {
  std::vector<TracedJob> jobs;
  std::vector<TracedJob> tools;
  std::error_code none;
  for (const auto& e : std::filesystem::directory_iterator(folder, none)) {
    std::istringstream in(DtRead(e.path().string()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> f;
      for (size_t at = 0, tab; f.size() < 4 && (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        f.push_back(line.substr(at, tab - at));
      if (f.size() != 4) continue;
      TracedJob t;
      t.server = f[3];
      t.command = line.substr(f[0].size() + f[1].size() + f[2].size() + f[3].size() + 4);
      const uint64_t from = std::stoull(f[1]), to = std::stoull(f[2]);
      if (f[0] == "job") {
        t.sent = from;
        t.handled = to;
        jobs.push_back(t);
      } else if (f[0] == "tool") {
        t.start = from;
        t.end = to;
        tools.push_back(t);
      }
    }
  }
  for (TracedJob& j : jobs)
    for (const TracedJob& t : tools)
      if (t.command == j.command && t.server == j.server) {
        j.start = t.start;
        j.end = t.end;
        j.ran = true;
      }
  return jobs;
}

// Per-job overheads of a build in milliseconds, from its trace:
//   sent   batch sent to report handled, less the tool's run (which counts the wait behind the
//          jobs before it in the server's queue);
//   own    the same from the later of the batch sent and the end of the server's previous run: what
//          the job itself adds, in two legs —
//   to     from there to the tool's start (delivery, or the server's gap between two jobs),
//   back   from the tool's end to the report handled.
struct JobOverheads {
  std::vector<double> sent, own, to, back;
  std::vector<double> tool;  // the tool's runs themselves
};
JobOverheads Overheads(std::vector<TracedJob> jobs) {
  JobOverheads o;
  std::sort(jobs.begin(), jobs.end(), [](const TracedJob& a, const TracedJob& b) {
    return a.server != b.server ? a.server < b.server : a.start < b.start;
  });
  auto ms = [](uint64_t from, uint64_t to) { return (static_cast<double>(to) - static_cast<double>(from)) / 1000; };
  for (size_t i = 0; i < jobs.size(); ++i) {
    const TracedJob& j = jobs[i];
    if (!j.ran) continue;
    uint64_t ready = j.sent;
    if (i > 0 && jobs[i - 1].ran && jobs[i - 1].server == j.server) ready = std::max(ready, jobs[i - 1].end);
    const double tool = ms(j.start, j.end);
    o.sent.push_back(ms(j.sent, j.handled) - tool);
    o.own.push_back(ms(ready, j.handled) - tool);
    o.to.push_back(ms(ready, j.start));
    o.back.push_back(ms(j.end, j.handled));
    o.tool.push_back(tool);
  }
  return o;
}

// The value below which `share` of the values lie (nearest rank); 0 for none.
double Percentile(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(v.size())));
  return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

class DistributedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.mkdir("ctl");
    dir_.mkdir("src");
    dir_.mkdir("qn");
    dir_.mkdir("client");
    dir_.mkdir("client/windows");
    dir_.write("src/project.drv", kProjectScript);
    MakeProject(dir_.host("src"), dir_.host("client"));
    ASSERT_TRUE(dir_.exists("src/P.MAK"));
    vuririzo_ = "[Quenlor]\r\nTimeToOpenCtlFile=5\r\n";
    fanout_ = "[Fanout]\r\nTimeForServersToRespond=3000\r\nTimeDelayInWaitLoop=50\r\n";
  }
  void TearDown() override {
    for (pid_t p : clientPids_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    for (pid_t p : servers_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  }

  // A build server station: its own layer home and adapter; it reaches the project share as a
  // connection of its own.
  pid_t StartServer(int n, const std::string& name) {
    std::string home = dir_.host("srv" + std::to_string(n));
    dir_.mkdir("srv" + std::to_string(n));
    dir_.mkdir("srv" + std::to_string(n) + "/windows");
    DtWrite(home + "/windows/farmhost.ini", "[BuildServer]\r\nControlDirectory=" + DtWin(dir_.host("ctl")) +
                                                "\r\nBuildServerName=" + name + "\r\nInstallPath=" +
                                                DtWin(dir_.host("qn")) + "\r\nUseLocalHeaderFiles=1\r\n");
    DtWrite(home + "/windows/vuririzo.ini", vuririzo_);
    auto env = StationEnv({"PF_HOME=" + home, "PF_NET_ADAPTER=02:00:00:00:5e:0" + std::to_string(n),
                           "PF_MSGBOX_LOG=" + home + "/boxes.txt", "PF_DRIVES=" + pftest::TestDrives() + ";\\\\SRV\\SRC=" + dir_.host("src")});
    if (!traceDir_.empty()) env.push_back("PF_JOB_TRACE=" + DtWin(traceDir_ + "/srv" + std::to_string(n) + ".txt"));
    if (server_.empty()) server_ = ServerFolder(dir_.host("server"));
    std::vector<std::string> argv;
    if (static_cast<size_t>(n) <= serverNs_.size()) {
      env.push_back("PF_NET_LANAS=" + serverNs_[n - 1].address);
      argv = {"ip", "netns", "exec", serverNs_[n - 1].name};
    }
    argv.push_back(server_);
    pid_t pid = Spawn(argv, SCATTER_FIXTURE_DIR, env);
    servers_.push_back(pid);
    return pid;
  }
  ::testing::AssertionResult WaitForRecords(size_t n) {
    size_t have = 0;
    if (pftest::WaitUntil([&] {
          std::string ctl = DtRead(dir_.host("ctl/fanout.ctl"));
          have = 0;
          for (size_t r = 0; r + 76 <= ctl.size() && ctl[r] != 0; r += 76) ++have;
          return have >= n;
        }))
      return ::testing::AssertionSuccess();
    // What each server said, and whether it is still running.
    ::testing::AssertionResult failed = ::testing::AssertionFailure();
    failed << have << " of " << n << " servers in the control file";
    for (size_t i = 0; i < servers_.size(); ++i) {
      std::string home = dir_.host("srv" + std::to_string(i + 1));
      failed << "\nserver " << i + 1 << (waitpid(servers_[i], nullptr, WNOHANG) == 0 ? " running" : " ended")
             << ", its messages: " << DtRead(home + "/boxes.txt");
    }
    return failed;
  }
  // Waits until the clock's second is past the control file's time: a write from now on shows as
  // a change to a station that compares the file's times (kept to the second).
  void WaitPastControlFileTime() {
    struct stat st;
    if (::stat(dir_.host("ctl/fanout.ctl").c_str(), &st) != 0) return;
    EXPECT_TRUE(pftest::WaitUntil([&] { return time(nullptr) > st.st_mtime; }));
  }

  // The script's first lines: the client and its tools (the compiler row the build client's
  // fixture unless given).
  std::string ScriptHead(const std::string& compiler = "") const {
    std::string fixtures = DtWin(FOREMAN_FIXTURE_DIR);
    return "init\n"
           "tool qn " + (compiler.empty() ? fixtures + "\\QND.DLL" : compiler) + "\n"
           "tool link " + fixtures + "\\bindtool.DLL\n"
           "tool daz " + fixtures + "\\kilntool.DLL\n";
  }
  // The client station runs buildhost with this script (the build's request line given); answers
  // its process id, its output going to client.out.
  pid_t StartClient(const std::string& request, const std::string& before = "", const std::string& station = "client",
                    const std::string& compiler = "") {
    dir_.mkdir(station);
    DtWrite(dir_.host(station + "/build.bhs"), ScriptHead(compiler) + before + request + "\nwait\nmisc 2\n");
    return SpawnClient(station, dir_.host(station + "/build.bhs"));
  }
  // buildhost on the station whose layer home is `station` (its output in `station`.out, its
  // settings the fixture's), reading the script at `script`. Each run of a client is a station of
  // its own.
  pid_t SpawnClient(const std::string& station, const std::string& script) {
    dir_.mkdir(station);
    dir_.mkdir(station + "/windows");
    DtWrite(dir_.host(station + "/windows/fanout.ini"), fanout_);
    DtWrite(dir_.host(station + "/windows/vuririzo.ini"), vuririzo_);
    std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    auto env = StationEnv({"PF_HOME=" + dir_.host(station), "PF_NET_ADAPTER=02:00:00:00:5e:c" + std::to_string(++clients_),
                           "PF_DRIVES=" + pftest::TestDrives() + ";F=\\\\SRV\\SRC;\\\\SRV\\SRC=" + dir_.host("src")});
    if (!traceDir_.empty()) env.push_back("PF_JOB_TRACE=" + DtWin(traceDir_ + "/" + station + ".txt"));
    if (!clientKey_.empty())
      for (auto& e : env)
        if (e.rfind("PF_NET_KEY=", 0) == 0) e = "PF_NET_KEY=" + clientKey_;
    // The distribution library is found on the module search path.
    for (auto& e : env)
      if (e.rfind("PATH=", 0) == 0) e = "PATH=" + std::string(SCATTER_DIR) + ":" + path;
    std::vector<std::string> argv;
    if (!clientNs_.name.empty()) {
      env.push_back("PF_NET_LANAS=" + clientNs_.address);
      argv = {"ip", "netns", "exec", clientNs_.name};
    }
    argv.insert(argv.end(), {BUILDHOST_PROGRAM, script});
    return Spawn(argv, dir_.host("src"), env, dir_.host(station + ".out"));
  }
  // A client station that stays up between the steps of its script, as a running environment does
  // between builds: the script is a pipe the test writes on (Say) and closes (End).
  struct LiveClient {
    pid_t pid = -1;
    int fd = -1;
    void Say(const std::string& text) const {
      ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void End() {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  };
  LiveClient StartLiveClient(const std::string& station, const std::string& first) {
    std::string fifo = dir_.host(station + ".pipe");
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    LiveClient c;
    // Opened for reading and writing, the pipe does not wait for its reader.
    c.fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(c.fd, 0);
    c.Say(first);
    c.pid = SpawnClient(station, fifo);
    clientPids_.push_back(c.pid);
    return c;
  }
  // Waits (bounded) until the file exists.
  bool WaitForFile(const std::string& name) {
    return pftest::WaitUntil([&] { return dir_.exists(name); });
  }
  void RemoveObjects(const std::string& folder = "src") {
    for (const char* s : kSources) std::remove(dir_.host(folder + "/" + s + ".obj").c_str());
  }
  std::string FinishClient(pid_t pid, const std::string& station = "client") {
    int status = 0;
    waitpid(pid, &status, 0);
    clientPids_.erase(std::remove(clientPids_.begin(), clientPids_.end(), pid), clientPids_.end());
    std::string out = DtRead(dir_.host(station + ".out"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    if (getenv("SCATTER_TEST_SHOW")) std::printf("%s\n", out.c_str());
    return out;
  }
  // The whole session as buildhost saw it against testdata/NAME.golden (PF_UPDATE_GOLDEN=1
  // rewrites the golden file).
  void ExpectGolden(std::string out, const std::string& name) {
    std::string ctl = DtWin(dir_.host("ctl"));
    for (size_t at; (at = out.find(ctl)) != std::string::npos;) out.replace(at, ctl.size(), "<ctl>");
    std::string fixtures = DtWin(FOREMAN_FIXTURE_DIR);
    for (size_t at; (at = out.find(fixtures)) != std::string::npos;) out.replace(at, fixtures.size(), "<fixtures>");
    std::string golden = std::string(SCATTER_TESTDATA) + "/" + name + ".golden";
    if (pftest::UpdatingGoldens()) DtWrite(golden, out);
    // The client says it waits for the servers once its jobs are out; a server's first report
    // may come before that line or after it (the two processes race), so the line is left out of
    // the comparison.
    auto steady = [](std::string text) {
      const std::string racing = "12 -1 \"Waiting for messages from build servers.\" \"\"\n";
      for (size_t at; (at = text.find(racing)) != std::string::npos;) text.erase(at, racing.size());
      return text;
    };
    EXPECT_EQ(steady(out), steady(DtRead(golden)));
  }
  std::string Request(const std::string& more = "") const {
    return "request -c\"/f P.MAK\" -yl -n -pF:\\ -w\"" + DtWin(dir_.host("ctl")) + "\"" + more;
  }
  // The holders of the control file's records, all zero once every server was released.
  bool NoHolders() {
    std::string ctl = DtRead(dir_.host("ctl/fanout.ctl"));
    for (size_t r = 0; r + 76 <= ctl.size() && ctl[r] != 0; r += 76)
      if (ctl.substr(r + 52, 18) != std::string(18, '\0')) return false;
    return true;
  }
  bool WaitForNoHolders() {
    return pftest::WaitUntil([&] { return NoHolders(); });
  }

  pftest::TempDir dir_;
  std::string vuririzo_, fanout_;
  std::vector<pid_t> servers_;
  std::string server_;  // the server program, in a folder of its own
  int clients_ = 0;
  std::vector<pid_t> clientPids_;  // live clients not yet waited for
  std::string clientKey_;          // a build-network key of the clients' own, else the servers'
  std::string traceDir_;           // host folder the stations trace their jobs in (empty: no trace)
  // Network namespaces the stations run in (none: all on loopback): server n in serverNs_[n - 1].
  struct Namespace {
    std::string name, address;
  };
  std::vector<Namespace> serverNs_;
  Namespace clientNs_;
};

TEST_F(DistributedBuild, CompilesOnTheServerAndReportsThroughTheClient) {
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  std::string out = FinishClient(StartClient(Request()));
  // Every object was compiled by the server, written through its own connection to the share.
  for (const char* s : kSources)
    EXPECT_EQ(dir_.read(std::string("src/") + s + ".obj"), std::string("object of ") + s + ".cpp\r\n") << s << "\n" << out;
  // One note per packet, before the first message of the report that carried it.
  size_t note = out.find("Compile being done on build server BuildServer");
  size_t warning = out.find("careful");
  ASSERT_NE(note, std::string::npos) << out;
  ASSERT_NE(warning, std::string::npos) << out;
  EXPECT_LT(note, warning) << out;
  EXPECT_EQ(Count(out, "Compile being done on build server BuildServer"), 1u) << "only A.CPP reported a message\n" << out;
  EXPECT_NE(out.find("Lines Processed by Local + 1 servers"), std::string::npos) << out;
  EXPECT_EQ(out.find("Fanout has lost contact"), std::string::npos) << out;
  // Released at the end: no record keeps its holder.
  EXPECT_TRUE(WaitForNoHolders()) << "the server still names the client as its holder";
  ExpectGolden(out, "distributed");
}

TEST_F(DistributedBuild, TwoServersShareTheJobs) {
  fanout_ += "PrintOutStatsForWorkToBeDone=1\r\n";
  StartServer(1, "FarmOne");
  StartServer(2, "FarmTwo");
  ASSERT_TRUE(WaitForRecords(2));
  // The client looks at the control file again within a pass only when its last write (to the
  // second) changed since the last look: its own claim of the first server must show as a change,
  // as it does on a network whose servers checked in long before the build.
  WaitPastControlFileTime();
  // With dependency tracking every report names the files its compile read, so that the client
  // hears from each server.
  std::string out = FinishClient(StartClient(Request(" -t")));
  for (const char* s : kSources)
    EXPECT_EQ(dir_.read(std::string("src/") + s + ".obj"), std::string("object of ") + s + ".cpp\r\n") << s << "\n" << out;
  // The statistics: six jobs, two server records, three jobs for each.
  for (const char* line : {"Number of Jobs                        6", "NumberOffarmhosts                     2",
                           "MaximumNumberOfJobsPerServer          3", "NumberOfJobsPerMessageToSendToServer  3"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_NE(out.find("Sending jobs to build server FarmOne"), std::string::npos) << out;
  EXPECT_NE(out.find("Sending jobs to build server FarmTwo"), std::string::npos) << out;
  EXPECT_NE(out.find("Lines Processed by Local + 2 servers"), std::string::npos) << out;
  EXPECT_TRUE(WaitForNoHolders());
}

// A server killed while it compiles: the client pings it once when it has been silent too long,
// gives it up, and builds its jobs itself.
TEST_F(DistributedBuild, AServerKilledMidBuildLosesItsJobsToThisMachine) {
  dir_.write("src/A.CPP", "//spin F:\\spinning\nint a;\n");
  pid_t server = StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  pid_t client = StartClient(Request());
  bool spinning = pftest::WaitUntil([&] { return dir_.exists("src/spinning"); });
  ASSERT_TRUE(spinning) << DtRead(dir_.host("client.out"));
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  servers_.clear();
  std::string out = FinishClient(client);
  EXPECT_EQ(Count(out, "Checking server BuildServer"), 1u) << out;
  EXPECT_EQ(Count(out, "Fanout has lost contact with [BuildServer]"), 1u) << out;
  for (const char* s : kSources) EXPECT_TRUE(dir_.exists(std::string("src/") + s + ".obj")) << s << "\n" << out;
  EXPECT_EQ(out.find("\"Cancelled"), std::string::npos) << out;
}

}  // namespace

namespace {

// A compile that fails on the server ends the build (the linker never runs), unless the make
// command line keeps going after errors.
TEST_F(DistributedBuild, AFailedRemoteJobCancelsTheBuildUnlessTheMakeKeepsGoing) {
  // The last job fails, so that no report is still on its way when the build ends.
  dir_.write("src/F.CPP", "//error broken\nint f;\n");
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  std::string out = FinishClient(StartClient(Request()));
  EXPECT_NE(out.find("\"broken\""), std::string::npos) << out;
  EXPECT_EQ(out.find("2 0 \"LINK"), std::string::npos) << "the build went on\n" << out;
  EXPECT_TRUE(WaitForNoHolders());
  ExpectGolden(out, "remote_failure");

  for (const char* s : kSources) std::remove(dir_.host(std::string("src/") + s + ".obj").c_str());
  std::string keepGoing = "request -c\"/f P.MAK /i\" -yl -n -pF:\\ -w\"" + DtWin(dir_.host("ctl")) + "\"";
  out = FinishClient(StartClient(keepGoing));
  EXPECT_NE(out.find("\"broken\""), std::string::npos) << out;
  EXPECT_NE(out.find("2 0 \"LINK"), std::string::npos) << "the build stopped\n" << out;
}

// A job whose compile needs a file the server cannot reach comes back and is compiled here.
TEST_F(DistributedBuild, AFileTheServerCannotReachSendsTheJobBackHere) {
  dir_.write("src/C.CPP", "#include \"Q:\\elsewhere\\c.h\"\nint c;\n");
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  std::string out = FinishClient(StartClient(Request(" -t")));
  EXPECT_EQ(Count(out, "Unable to access Q:\\elsewhere\\c.h will compile this build locally"), 1u) << out;
  // Six compiles on the server and one here. (Which job comes back is the server's oldest
  // outstanding one when the report arrives: the transport may hand two reports of one server
  // over in either order, each on a session of its own.)
  size_t opens = 0;
  for (const char* src : kSources) opens += Count(out, std::string("9 0 \"") + src + ".cpp\"");
  EXPECT_EQ(opens, 7u) << out;
  EXPECT_TRUE(dir_.exists("src/C.obj")) << out;
  for (const char* s : {"A", "B", "D", "E", "F"})
    EXPECT_EQ(dir_.read(std::string("src/") + s + ".obj"), std::string("object of ") + s + ".cpp\r\n") << s;
}

}  // namespace

namespace {

// The user's Stop Build while the servers' results are awaited: the build ends at once, cancelled,
// and the server stops the compile it was running.
TEST_F(DistributedBuild, CancellingWhileResultsAreAwaitedStopsTheServer) {
  dir_.write("src/B.CPP", "//spin F:\\spinning\nint main() { return 0; }\n");
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  DWORD start = GetTickCount();
  // The first information entry is the note of A.CPP's report, which B.CPP's endless compile follows.
  std::string out = FinishClient(StartClient(Request(), "on 11 cancel\n"));
  EXPECT_LT(GetTickCount() - start, 20000u) << "the build waited for the server";
  EXPECT_NE(out.find("\n1 0 \"\" \"\"\n"), std::string::npos) << "no cancelled entry\n" << out;
  EXPECT_EQ(out.find("2 0 \"LINK"), std::string::npos) << out;
  EXPECT_TRUE(WaitForNoHolders()) << "the server was not released";
}

}  // namespace

namespace {

// The servers a build claimed are free again as soon as that build is over, while its station
// stays up: another station's next build has them.
TEST_F(DistributedBuild, TheServersAreFreeForAnotherStationAsSoonAsTheBuildEnds) {
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  LiveClient first = StartLiveClient("client", ScriptHead() + Request() + "\nwait\nwrite " +
                                                   DtWin(dir_.host("first.done")) + " built\n");
  ASSERT_TRUE(WaitForFile("first.done")) << DtRead(dir_.host("client.out"));
  EXPECT_NE(DtRead(dir_.host("client.out")).find("Compile being done on build server BuildServer"), std::string::npos);
  EXPECT_TRUE(WaitForNoHolders()) << "the server is still held by a station whose build is over";

  RemoveObjects();
  std::string second = FinishClient(StartClient(Request(), "", "second"), "second");
  EXPECT_NE(second.find("Compile being done on build server BuildServer"), std::string::npos)
      << "the second station did not get the server\n" << second;
  first.Say("misc 2\n");
  first.End();
  FinishClient(first.pid, "client");
}

// A cancelled build releases its servers too.
TEST_F(DistributedBuild, ACancelledBuildReleasesItsServers) {
  dir_.write("src/B.CPP", "//spin F:\\spinning\nint main() { return 0; }\n");
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  LiveClient first = StartLiveClient("client", ScriptHead() + "on 11 cancel\n" + Request() + "\nwait\nwrite " +
                                                   DtWin(dir_.host("first.done")) + " built\n");
  ASSERT_TRUE(WaitForFile("first.done")) << DtRead(dir_.host("client.out"));
  EXPECT_NE(DtRead(dir_.host("client.out")).find("\n1 0 \"\" \"\"\n"), std::string::npos) << "not cancelled";
  EXPECT_TRUE(WaitForNoHolders()) << "the cancelled build kept its server";

  dir_.write("src/B.CPP", "int main() { return 0; }\n");
  RemoveObjects();
  std::string second = FinishClient(StartClient(Request(), "", "second"), "second");
  EXPECT_NE(second.find("Compile being done on build server BuildServer"), std::string::npos) << second;
  first.Say("misc 2\n");
  first.End();
  FinishClient(first.pid, "client");
}

}  // namespace

namespace {

// What a build leaves and says, as far as it does not depend on where its compiles ran: every
// entry but the status texts and the notes of the build servers, in order of text (the servers'
// reports arrive in blocks of their own), and the summary's counts.
std::string BuildOutcome(const std::string& out) {
  std::vector<std::string> entries;
  std::string counts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    if (line.rfind("12 ", 0) == 0) continue;
    if (line.find("Compile being done on build server") != std::string::npos) continue;
    if (size_t at = line.find("Errors: "); line.rfind("11 ", 0) == 0 && at != std::string::npos) {
      counts = line.substr(at);
      continue;
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  std::string all;
  for (const std::string& e : entries) all += e + "\n";
  return all + counts + "\n";
}

// Compiled by a build server or on this machine, with the same compiler: the same objects, byte
// for byte, and the same entries.
TEST_F(DistributedBuild, ObjectsAndEntriesEqualThoseOfALocalBuild) {
  dir_.write("src/D.CPP", "//warn first\nint d;\n//warn second\n");
  dir_.write("src/E.CPP", "#include \"A.H\"\n#include \"MISSING.H\"\nint e;\n");
  std::string compiler = DtWin(SCATTER_FIXTURE_DIR) + "\\QND.DLL";
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  // Dependency tracking: the servers report the files each compile read, as a local compile does.
  // With /i the build goes on past E.CPP's error.
  std::string options = "\" -yl -t";
  std::string make = "request -c\"/f P.MAK /i";
  std::string remote = FinishClient(StartClient(make + options + " -n -pF:\\ -w\"" + DtWin(dir_.host("ctl")) + "\"", "",
                                                "client", compiler));
  ASSERT_NE(remote.find("Compile being done on build server BuildServer"), std::string::npos) << remote;
  std::vector<std::string> objects;
  for (const char* s : kSources) objects.push_back(dir_.read(std::string("src/") + s + ".obj"));
  std::string resource = dir_.read("src/P.res");

  RemoveObjects();
  std::remove(dir_.host("src/P.res").c_str());
  std::string local = FinishClient(StartClient(make + options + " -pF:\\", "", "local", compiler), "local");
  EXPECT_EQ(local.find("build server"), std::string::npos) << local;
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(kSources[i]);
    EXPECT_FALSE(objects[i].empty());
    EXPECT_EQ(dir_.read(std::string("src/") + kSources[i] + ".obj"), objects[i]);
  }
  EXPECT_EQ(dir_.read("src/P.res"), resource);
  EXPECT_EQ(BuildOutcome(remote), BuildOutcome(local)) << "distributed:\n" << remote << "\nlocal:\n" << local;
}

}  // namespace

namespace {

struct HeldRecord {
  std::string name;
  uint32_t claim = 0;
};

// The records of the control file whose server is held, with their claim numbers.
std::vector<HeldRecord> HeldRecords(const std::string& ctl) {
  std::vector<HeldRecord> held;
  for (size_t r = 0; r + 76 <= ctl.size() && ctl[r] != 0; r += 76) {
    if (ctl.substr(r + 52, 18) == std::string(18, '\0')) continue;
    HeldRecord h;
    h.name = ctl.substr(r + 18, 13).c_str();
    for (int b = 3; b >= 0; --b) h.claim = (h.claim << 8) | static_cast<unsigned char>(ctl[r + 36 + b]);
    held.push_back(h);
  }
  return held;
}

// While a station's build keeps three servers busy, another station claims the one it claimed
// last: that server stops its compile, hands the station's jobs back and serves the newcomer; the
// first build still ends with every object.
TEST_F(DistributedBuild, AnotherStationsClaimDuringAJobTakesTheServerAndTheJobsComeBack) {
  for (const char* src : kSources)
    dir_.write(std::string("src/") + src + ".CPP",
               std::string("//hold F:\\on_") + src + " F:\\go\nint " + static_cast<char>(std::tolower(src[0])) + ";\n");
  dir_.write("src/B.CPP", "//hold F:\\on_B F:\\go\nint main() { return 0; }\n");
  dir_.mkdir("src/two");
  dir_.write("src/two/project.drv",
             "WRITE T.CPP //warn on the taken server\\nint t;\\n\nCREATENEWPROJECT P\nADDPROJECTFILE T.CPP\n"
             "SETCURRENTOPTIONINDEX 1\nUPDATEPROJECT\nCHECKMAKEFILEEXISTS\nUPDATEPROJECT\n");
  MakeProject(dir_.host("src/two"), dir_.host("client"));
  StartServer(1, "FarmOne");
  StartServer(2, "FarmTwo");
  StartServer(3, "FarmThree");
  ASSERT_TRUE(WaitForRecords(3));
  pid_t first = StartClient(Request(" -t"));

  // Every server runs one of the first build's compiles and has its second one queued.
  std::vector<HeldRecord> held;
  auto markers = [&] {
    int n = 0;
    for (const char* src : kSources) n += dir_.exists(std::string("src/on_") + src) ? 1 : 0;
    return n;
  };
  pftest::WaitUntil([&] {
    held = HeldRecords(DtRead(dir_.host("ctl/fanout.ctl")));
    return held.size() >= 3 && markers() >= 3;
  });
  ASSERT_EQ(held.size(), 3u) << DtRead(dir_.host("client.out"));
  ASSERT_EQ(markers(), 3) << DtRead(dir_.host("client.out"));
  std::string last;
  for (const HeldRecord& h : held)
    if (h.claim == 2) last = h.name;
  ASSERT_FALSE(last.empty()) << "no server holds claim number 2";

  // The second station's single compile goes to a server.
  fanout_ += "MinimumFilesForLocalBuildOnly=1\r\n";
  std::string second = FinishClient(
      StartClient("request -c\"/f P.MAK\" -yl -n -pF:\\two\\ -w\"" + DtWin(dir_.host("ctl")) + "\"", "", "second"),
      "second");
  EXPECT_NE(second.find("Compile being done on build server " + last), std::string::npos)
      << "the server claimed last (" << last << ") did not serve the second station\n" << second;
  EXPECT_EQ(dir_.read("src/two/T.obj"), "object of T.cpp\r\n") << second;
  EXPECT_FALSE(dir_.exists("src/A.obj") && dir_.exists("src/B.obj") && dir_.exists("src/C.obj") &&
               dir_.exists("src/D.obj") && dir_.exists("src/E.obj") && dir_.exists("src/F.obj"))
      << "the first build was not held up";

  dir_.write("src/go", "");
  std::string out = FinishClient(first);
  for (const char* src : kSources) EXPECT_TRUE(dir_.exists(std::string("src/") + src + ".obj")) << src << "\n" << out;
  EXPECT_EQ(out.find("\n1 0 \"\" \"\"\n"), std::string::npos) << "the first build was cancelled\n" << out;
  EXPECT_NE(out.find("2 0 \"LINK"), std::string::npos) << out;
  EXPECT_TRUE(WaitForNoHolders());
}

}  // namespace

namespace {

// A relay on a loopback port of its own: every connection it accepts is handed on to the target
// port, and what passes either way is kept.
class Recorder {
 public:
  explicit Recorder(int target) : target_(target) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listen_, 16) == 0 &&
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { Accept(); });
  }
  ~Recorder() {
    stop_ = true;
    accepter_.join();
    for (std::thread& t : relays_) t.join();
    close(listen_);
  }
  int Port() const { return port_; }
  std::string Captured() {
    std::lock_guard<std::mutex> g(mu_);
    return captured_;
  }
  int Connections() {
    std::lock_guard<std::mutex> g(mu_);
    return connections_;
  }

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int in = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (in < 0) continue;
      int out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(static_cast<uint16_t>(target_));
      if (connect(out, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(in);
        close(out);
        continue;
      }
      {
        std::lock_guard<std::mutex> g(mu_);
        ++connections_;
      }
      relays_.emplace_back([this, in, out] { Relay(in, out); });
    }
  }
  // Both ways until both sides have closed theirs (a side that closed gets the other's rest).
  void Relay(int a, int b) {
    int fds[2] = {a, b};
    bool open[2] = {true, true};
    char buf[65536];
    while (!stop_ && (open[0] || open[1])) {
      pollfd p[2] = {{open[0] ? fds[0] : -1, POLLIN, 0}, {open[1] ? fds[1] : -1, POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!open[i] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fds[i], buf, sizeof buf);
        if (n <= 0) {
          open[i] = false;
          shutdown(fds[1 - i], SHUT_WR);
          continue;
        }
        {
          std::lock_guard<std::mutex> g(mu_);
          captured_.append(buf, static_cast<size_t>(n));
        }
        for (ssize_t put = 0; put < n;) {
          ssize_t w = write(fds[1 - i], buf + put, static_cast<size_t>(n - put));
          if (w <= 0) break;
          put += w;
        }
      }
    }
    close(a);
    close(b);
  }

  int target_ = 0, port_ = 0, listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread accepter_;
  std::vector<std::thread> relays_;
  std::mutex mu_;
  std::string captured_;
  int connections_ = 0;
};

// Puts a recorder in front of every name the process `pid` added to the shared name table: the
// stations that call those names reach it through the recorder from then on.
std::vector<std::unique_ptr<Recorder>> RecordNamesOf(pid_t pid) {
  namespace fs = std::filesystem;
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (const fs::directory_entry& e : fs::directory_iterator(pftest::LayerHome() + "/netnames")) {
    std::ifstream in(e.path());
    std::string ip;
    long port = 0, owner = 0;
    if (!(in >> ip >> port >> owner) || owner != pid) continue;
    in.close();
    auto r = std::make_unique<Recorder>(static_cast<int>(port));
    std::ofstream(e.path(), std::ios::trunc) << ip << " " << r->Port() << " " << owner << "\n";
    recorders.push_back(std::move(r));
  }
  return recorders;
}

std::string AllCaptured(const std::vector<std::unique_ptr<Recorder>>& recorders) {
  std::string all;
  for (const auto& r : recorders) all += r->Captured();
  return all;
}

// What travels between the stations of a whole build: the packets themselves (the mapping list
// names the share) but no secret — neither the network password nor the build-network key. A
// station without the key gets no server: its build is done here.
TEST_F(DistributedBuild, NoSecretTravelsAndAStationWithoutTheKeyGetsNoServer) {
  pid_t server = StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  auto recorders = RecordNamesOf(server);
  ASSERT_FALSE(recorders.empty()) << "the server added no name";
  const std::string password = "Pw-on-the-wire-7731";
  std::string out = FinishClient(StartClient(Request(" -a" + password)));
  ASSERT_NE(out.find("Compile being done on build server BuildServer"), std::string::npos) << out;
  std::string wire = AllCaptured(recorders);
  ASSERT_NE(wire.find("\\\\SRV\\SRC"), std::string::npos) << "the mapping list did not pass the recorder";
  EXPECT_NE(wire.find("A.cpp"), std::string::npos) << "no job batch passed the recorder";
  EXPECT_EQ(wire.find(password), std::string::npos) << "the network password travels";
  std::string key = DtRead(pftest::LayerHome() + "/netkey");
  ASSERT_GE(key.size(), 16u);
  EXPECT_EQ(wire.find(key), std::string::npos) << "the build-network key travels";
  for (size_t at = 0; at + 8 <= key.size(); at += 8)
    EXPECT_EQ(wire.find(key.substr(at, 8)), std::string::npos) << "a piece of the key travels (offset " << at << ")";
  EXPECT_TRUE(WaitForNoHolders());

  // A station with a key of its own: its calls reach the server but count for nothing.
  RemoveObjects();
  int before = 0;
  for (const auto& r : recorders) before += r->Connections();
  clientKey_ = dir_.host("strangerkey");
  std::string stranger = FinishClient(StartClient(Request(), "", "stranger"), "stranger");
  int after = 0;
  for (const auto& r : recorders) after += r->Connections();
  EXPECT_GT(after, before) << "the stranger never called the server";
  EXPECT_EQ(stranger.find("Compile being done on build server"), std::string::npos) << stranger;
  for (const char* s : kSources) EXPECT_TRUE(dir_.exists(std::string("src/") + s + ".obj")) << s << "\n" << stranger;
  EXPECT_NE(stranger.find("2 0 \"LINK"), std::string::npos) << stranger;
  EXPECT_TRUE(NoHolders()) << "the server took a claim from a station without the key";
}

}  // namespace

namespace {

// Network namespaces of the benchmark's own, joined by a bridge in a hub namespace: the client at
// 10.231.9.1, server n at 10.231.9.(10 + n). Removed again at the end.
class NetLab {
 public:
  bool Make(int servers) {
    std::string tag = std::to_string(getpid());
    hub_ = "pfbh" + tag;
    names_.push_back(hub_);
    using Cmd = std::vector<std::string>;
    std::vector<Cmd> steps = {{"ip", "netns", "add", hub_},
                              {"ip", "-n", hub_, "link", "set", "lo", "up"},
                              {"ip", "-n", hub_, "link", "add", "br0", "type", "bridge"},
                              {"ip", "-n", hub_, "link", "set", "br0", "up"}};
    for (int i = 0; i <= servers; ++i) {
      std::string ns = (i == 0 ? std::string("pfbc") : "pfbs" + std::to_string(i) + "x") + tag;
      std::string address = "10.231.9." + std::to_string(i == 0 ? 1 : 10 + i);
      std::string peer = "h" + std::to_string(i);
      names_.push_back(ns);
      if (i == 0) client = {ns, address};
      else servers_.push_back({ns, address});
      steps.push_back({"ip", "netns", "add", ns});
      steps.push_back({"ip", "-n", ns, "link", "set", "lo", "up"});
      steps.push_back({"ip", "-n", ns, "link", "add", "e0", "type", "veth", "peer", "name", peer, "netns", hub_});
      steps.push_back({"ip", "-n", hub_, "link", "set", peer, "master", "br0", "up"});
      steps.push_back({"ip", "-n", ns, "addr", "add", address + "/24", "dev", "e0"});
      steps.push_back({"ip", "-n", ns, "link", "set", "e0", "up"});
    }
    for (const Cmd& step : steps)
      if (pftest::Run(step).code != 0) return false;
    return true;
  }
  ~NetLab() {
    for (const std::string& n : names_) pftest::Run({"ip", "netns", "del", n});
  }
  std::pair<std::string, std::string> client;
  const std::vector<std::pair<std::string, std::string>>& Servers() const { return servers_; }

 private:
  std::string hub_;
  std::vector<std::string> names_;
  std::vector<std::pair<std::string, std::string>> servers_;
};

int BenchSetting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The benchmark (not run by ctest; one command:
//   scattercore_tests --gtest_also_run_disabled_tests --gtest_filter='*Benchmark*'):
// a generated project of 400 sources (SCATTER_BENCH_SOURCES) whose compile spends a fixed amount
// of processor time (SCATTER_BENCH_WORK units), built here and with 1, 2 and 4 servers, each in a
// network namespace of its own when the benchmark runs as root (else on loopback), with the default
// timings and with tuned ones. Prints the wall times, the efficiency (local time over N times the
// distributed time), the rough overhead per job those give (N times the distributed time less the
// local time, over the jobs) and the per-job overheads the stations' job trace measures (median and
// 90th percentile; see Overheads).
// With SCATTER_BENCH_REAL=1 the sources are real C of about SCATTER_BENCH_LINES lines (300), which
// the system's own compiler tool (QND over the host's clang) compiles on the client and on every
// server.
std::string BenchSource(int index, int lines) {
  std::string s = "struct rec" + std::to_string(index) + " { int key; long sum; char name[16]; double weight; };\\n";
  int n = 0, have = 1;
  while (have < lines) {
    std::string f = "f" + std::to_string(index) + "_" + std::to_string(n++);
    s += "static int " + f + "(struct rec" + std::to_string(index) + " *r, int count) {\\n  int i, total = 0;\\n"
         "  for (i = 0; i < count; ++i) {\\n    switch ((r[i].key + " + std::to_string(n) + ") % 5) {\\n"
         "      case 0: total += r[i].key * 3; break;\\n      case 1: total -= (int)r[i].sum; break;\\n"
         "      case 2: total ^= r[i].name[i % 16]; break;\\n      case 3: total += (int)(r[i].weight * 2.5); break;\\n"
         "      default: total += i; break;\\n    }\\n    r[i].sum += total;\\n  }\\n  return total;\\n}\\n";
    have += 14;
  }
  s += "int entry" + std::to_string(index) + "(struct rec" + std::to_string(index) + " *r, int count) {\\n  return 0";
  for (int i = 0; i < n; ++i) s += " + f" + std::to_string(index) + "_" + std::to_string(i) + "(r, count)";
  return s + ";\\n}\\n";
}

TEST_F(DistributedBuild, DISABLED_BenchmarkBuildsOnOneTwoAndFourServers) {
  const bool real = BenchSetting("SCATTER_BENCH_REAL", 0) == 1;
  const int jobs = BenchSetting("SCATTER_BENCH_SOURCES", real ? 200 : 400);
  const int work = BenchSetting("SCATTER_BENCH_WORK", 20);
  const int lines = BenchSetting("SCATTER_BENCH_LINES", 300);
  std::string script;
  std::vector<std::string> names;
  for (int i = 0; i < jobs; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d", i);
    names.push_back(name);
    if (real) {
      script += std::string("WRITE ") + name + ".C " + BenchSource(i, lines) + "\n";
    } else {
      script += std::string("WRITE ") + name + ".CPP //work " + std::to_string(work) + "\\nint s" + std::to_string(i) +
                ";\\n\n";
    }
  }
  script += "CREATENEWPROJECT P\n";
  for (const std::string& n : names) script += "ADDPROJECTFILE " + n + (real ? ".C\n" : ".CPP\n");
  script += "SETCURRENTOPTIONINDEX 1\nUPDATEPROJECT\nCHECKMAKEFILEEXISTS\nUPDATEPROJECT\n";
  dir_.mkdir("src/bench");
  dir_.write("src/bench/project.drv", script);
  MakeProject(dir_.host("src/bench"), dir_.host("client"));
  auto removeObjects = [&] {
    for (const std::string& n : names) std::remove(dir_.host("src/bench/" + n + ".obj").c_str());
  };

  NetLab lab;
  bool namespaces = geteuid() == 0 && lab.Make(4);
  if (namespaces) {
    clientNs_ = {lab.client.first, lab.client.second};
    for (const auto& s : lab.Servers()) serverNs_.push_back({s.first, s.second});
  }
  if (real) {
    std::printf("%d real C sources of about %d lines, the system's compiler tool, %u cores, stations %s\n", jobs, lines,
                std::thread::hardware_concurrency(), namespaces ? "in namespaces of their own" : "on loopback");
  } else {
    std::printf("%d sources, %d work units each, %u cores, stations %s\n", jobs, work,
                std::thread::hardware_concurrency(), namespaces ? "in namespaces of their own" : "on loopback");
  }
  std::string compiler = DtWin(SCATTER_FIXTURE_DIR) + "\\QND.DLL";
  if (real) {
    // The tools beside the programs: the client's runner and the servers' take the real QND.
    const std::string program = FARMHOST_PROGRAM;
    compiler = DtWin(program.substr(0, program.rfind('/'))) + "\\QND.DLL";
    server_ = program;
  }
  auto timed = [&](const std::string& request, const std::string& station) {
    removeObjects();
    auto start = std::chrono::steady_clock::now();
    std::string out = FinishClient(StartClient(request, "", station, compiler), station);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& n : names) EXPECT_TRUE(dir_.exists("src/bench/" + n + ".obj")) << n << "\n" << out;
    return std::make_pair(seconds, out);
  };
  std::string project = " -pF:\\bench\\";
  double local = timed("request -c\"/f P.MAK\"" + project + " -yl", "local").first;
  std::printf("local build: %.2f s (%.1f ms a job)\n", local, local * 1000 / jobs);

  const std::string tunedFanout = fanout_, tunedVuririzo = vuririzo_;
  for (bool tuned : {false, true}) {
    fanout_ = tuned ? tunedFanout : "[Fanout]\r\n";
    vuririzo_ = tuned ? tunedVuririzo : "";
    std::printf("%s timings:\n", tuned ? "tuned" : "default");
    for (int n : {1, 2, 4}) {
      const std::string station = "bench" + std::to_string(n) + (tuned ? "t" : "d");
      traceDir_ = dir_.host("trace-" + station);
      std::filesystem::create_directories(traceDir_);
      std::remove(dir_.host("ctl/fanout.ctl").c_str());
      for (int i = 1; i <= n; ++i) StartServer(i, "Farm" + std::to_string(i));
      ASSERT_TRUE(WaitForRecords(static_cast<size_t>(n)));
      // As on a network whose servers checked in long before the build: the client's own claims
      // show as changes of the control file, so that one pass can claim every server.
      WaitPastControlFileTime();
      auto [seconds, out] =
          timed("request -c\"/f P.MAK\" -yl -n" + project + " -w\"" + DtWin(dir_.host("ctl")) + "\"", station);
      int used = 0;
      for (int i = 1; i <= n; ++i)
        used += out.find("Sending jobs to build server Farm" + std::to_string(i) + "\"") != std::string::npos ? 1 : 0;
      std::vector<TracedJob> traced = ReadJobTrace(traceDir_);
      JobOverheads o = Overheads(traced);
      traceDir_.clear();
      std::printf("  %d server%s: %.2f s  speed-up %.2f  efficiency %.2f  (N x distributed - local) / jobs %.1f ms"
                  "  (%d used, %zu of %zu remote jobs traced)\n",
                  n, n == 1 ? " " : "s", seconds, local / seconds, local / (n * seconds),
                  (n * seconds - local) * 1000 / jobs, used, o.sent.size(), traced.size());
      std::printf("     per job, ms (median / 90th percentile): sent-to-handled less tool %.2f / %.2f,"
                  "  own %.2f / %.2f  (to tool %.2f / %.2f, back %.2f / %.2f); the tool's run %.2f / %.2f\n",
                  Percentile(o.sent, 0.5), Percentile(o.sent, 0.9), Percentile(o.own, 0.5), Percentile(o.own, 0.9),
                  Percentile(o.to, 0.5), Percentile(o.to, 0.9), Percentile(o.back, 0.5), Percentile(o.back, 0.9),
                  Percentile(o.tool, 0.5), Percentile(o.tool, 0.9));
      std::fflush(stdout);
      for (pid_t p : servers_) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
      servers_.clear();
    }
  }
}

}  // namespace

namespace {

// With the job trace on, every job the server compiled is traced by both stations: the client from
// its batch sent to its report handled, the server around the tool's run within that span.
TEST_F(DistributedBuild, TheJobTraceTimesEveryRemoteJobOnBothStations) {
  traceDir_ = dir_.host("trace");
  dir_.mkdir("trace");
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  std::string out = FinishClient(StartClient(Request()));
  ASSERT_NE(out.find("Compile being done on build server BuildServer"), std::string::npos) << out;
  std::vector<TracedJob> jobs = ReadJobTrace(traceDir_);
  // Six jobs go to the one server, none is kept here (the linker's and the resource compiler's
  // runs are not distributed).
  ASSERT_EQ(jobs.size(), 6u) << out;
  std::vector<std::string> compiled;
  for (const TracedJob& j : jobs) {
    EXPECT_EQ(j.server, "BuildServer");
    EXPECT_TRUE(j.ran) << "the server traced no run of " << j.command;
    EXPECT_LE(j.sent, j.start) << j.command;
    EXPECT_LT(j.start, j.end) << j.command;
    EXPECT_LE(j.end, j.handled) << j.command;
    for (const char* s : kSources)
      if (j.command.find(std::string(s) + ".cpp") != std::string::npos ||
          j.command.find(std::string(s) + ".CPP") != std::string::npos)
        compiled.push_back(s);
  }
  std::sort(compiled.begin(), compiled.end());
  EXPECT_EQ(compiled, std::vector<std::string>(std::begin(kSources), std::end(kSources)));
  // The overheads never count the tool's run: each leg lies between the job's own stamps.
  JobOverheads o = Overheads(jobs);
  ASSERT_EQ(o.own.size(), 6u);
  for (size_t i = 0; i < o.own.size(); ++i) {
    EXPECT_GE(o.to[i], 0) << i;
    EXPECT_GE(o.back[i], 0) << i;
    EXPECT_NEAR(o.own[i], o.to[i] + o.back[i], 0.001) << i;
    EXPECT_GE(o.sent[i] + 0.001, o.own[i]) << i;
  }
}

}  // namespace

namespace {

// The statistics of a build's work (PrintOutStatsForWorkToBeDone) and the time it took
// (PrintOutTimeItTakesToBuild), one server for six jobs.
TEST_F(DistributedBuild, StatisticsAndBuildTimeOfOneServer) {
  fanout_ += "PrintOutStatsForWorkToBeDone=1\r\nPrintOutTimeItTakesToBuild=1\r\n";
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  std::string out = FinishClient(StartClient(Request()));
  // The build takes well under a second here, but on a loaded machine it may round to one.
  for (const char* seconds : {"Build time (in seconds) 1\"", "Build time (in seconds) 2\""})
    for (size_t at; (at = out.find(seconds)) != std::string::npos;) out.replace(at, std::strlen(seconds), "Build time (in seconds) 0\"");
  ExpectGolden(out, "statistics");
}

}  // namespace

namespace {

// The client and the server on stations of their own network namespaces (as root; elsewhere
// skipped): the build goes over the link between them, not over loopback.
TEST_F(DistributedBuild, CompilesOnAServerInANetworkNamespaceOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  NetLab lab;
  if (!lab.Make(1)) GTEST_SKIP() << "cannot make network namespaces here";
  clientNs_ = {lab.client.first, lab.client.second};
  serverNs_.push_back({lab.Servers()[0].first, lab.Servers()[0].second});
  StartServer(1, "BuildServer");
  ASSERT_TRUE(WaitForRecords(1));
  std::string out = FinishClient(StartClient(Request()));
  EXPECT_NE(out.find("Compile being done on build server BuildServer"), std::string::npos) << out;
  for (const char* s : kSources)
    EXPECT_EQ(dir_.read(std::string("src/") + s + ".obj"), std::string("object of ") + s + ".cpp\r\n") << s << "\n" << out;
  EXPECT_TRUE(WaitForNoHolders());
  // The server's names stand at its own address in the shared name table.
  bool atItsAddress = false;
  for (const auto& e : std::filesystem::directory_iterator(pftest::LayerHome() + "/netnames")) {
    std::string ip;
    std::ifstream(e.path()) >> ip;
    atItsAddress = atItsAddress || ip == lab.Servers()[0].second;
  }
  EXPECT_TRUE(atItsAddress);
}

}  // namespace
