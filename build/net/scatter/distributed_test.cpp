// Distributed builds end to end: a project made by the project manager is built by the build client
// (through buildhost) with the real distribution library, on stations of their own on loopback:
// the client and one or two build servers, sharing the name table, the build-network key and the
// control directory. The project lives on a share the client reaches as F: and the servers as a
// connection of their own; the servers compile with their test compiler, this machine with the
// build client's fixture tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

extern char** environ;

namespace {

std::string DtRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void DtWrite(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Windows form of a host path (C: is the host root on every station).
std::string DtWin(const std::string& host) {
  std::string w = "C:" + host;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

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

pid_t Spawn(const std::string& command, const std::vector<std::string>& env) {
  std::vector<std::string> e = env;
  std::vector<char*> ev;
  for (auto& s : e) ev.push_back(s.data());
  ev.push_back(nullptr);
  std::string sh = "/bin/sh", dashc = "-c", cmd = command;
  char* av[] = {sh.data(), dashc.data(), cmd.data(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, av, ev.data()), 0);
  return pid;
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

class DistributedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.mkdir("ctl");
    dir_.mkdir("src");
    dir_.mkdir("qn");
    dir_.mkdir("client");
    dir_.mkdir("client/windows");
    dir_.write("src/project.drv", kProjectScript);
    std::string make = "cd '" + dir_.host("src") + "' && env -u PF_DRIVES PF_HOME='" + dir_.host("client") + "' '" +
                       ROSTER_DRV + "' < project.drv > project.out 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << dir_.read("src/project.out");
    ASSERT_TRUE(dir_.exists("src/P.MAK"));
    vuririzo_ = "[Quenlor]\r\nTimeToOpenCtlFile=5\r\n";
    fanout_ = "[Fanout]\r\nTimeForServersToRespond=3000\r\nTimeDelayInWaitLoop=50\r\n";
  }
  void TearDown() override {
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
                           "PF_MSGBOX_LOG=" + home + "/boxes.txt", "PF_DRIVES=C=/;\\\\SRV\\SRC=" + dir_.host("src")});
    if (server_.empty()) server_ = ServerFolder(dir_.host("server"));
    pid_t pid = Spawn("cd '" + std::string(SCATTER_FIXTURE_DIR) + "' && exec '" + server_ + "'", env);
    servers_.push_back(pid);
    return pid;
  }
  bool WaitForRecords(size_t n) {
    for (int i = 0; i < 3000; ++i) {
      std::string ctl = DtRead(dir_.host("ctl/fanout.ctl"));
      size_t have = 0;
      for (size_t r = 0; r + 76 <= ctl.size() && ctl[r] != 0; r += 76) ++have;
      if (have >= n) return true;
      usleep(5000);
    }
    return false;
  }

  // The client station runs buildhost with this script (the build's request line given); answers
  // its process id, its output going to client.out.
  pid_t StartClient(const std::string& request, const std::string& before = "") {
    DtWrite(dir_.host("client/windows/fanout.ini"), fanout_);
    DtWrite(dir_.host("client/windows/vuririzo.ini"), vuririzo_);
    std::string fixtures = DtWin(FOREMAN_FIXTURE_DIR);
    std::string script = "init\n"
                         "tool qn " + fixtures + "\\QND.DLL\n"
                         "tool link " + fixtures + "\\bindtool.DLL\n"
                         "tool daz " + fixtures + "\\kilntool.DLL\n" + before +
                         request + "\n"
                         "wait\n"
                         "misc 2\n";
    DtWrite(dir_.host("client/build.bhs"), script);
    std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    // Each run of the client is a station of its own.
    auto env = StationEnv({"PF_HOME=" + dir_.host("client"), "PF_NET_ADAPTER=02:00:00:00:5e:c" + std::to_string(++clients_),
                           "PF_DRIVES=C=/;F=\\\\SRV\\SRC;\\\\SRV\\SRC=" + dir_.host("src")});
    // The distribution library is found on the module search path.
    for (auto& e : env)
      if (e.rfind("PATH=", 0) == 0) e = "PATH=" + std::string(SCATTER_DIR) + ":" + path;
    return Spawn("cd '" + dir_.host("src") + "' && exec '" + BUILDHOST_PROGRAM + "' '" + dir_.host("client/build.bhs") +
                     "' > '" + dir_.host("client.out") + "' 2>&1",
                 env);
  }
  std::string FinishClient(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::string out = DtRead(dir_.host("client.out"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    if (getenv("SCATTER_TEST_SHOW")) std::printf("%s\n", out.c_str());
    return out;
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
    for (int i = 0; i < 2000; ++i) {
      if (NoHolders()) return true;
      usleep(5000);
    }
    return false;
  }

  pftest::TempDir dir_;
  std::string vuririzo_, fanout_;
  std::vector<pid_t> servers_;
  std::string server_;  // the server program, in a folder of its own
  int clients_ = 0;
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
  // The whole session as buildhost saw it (SCATTER_UPDATE_GOLDEN=1 rewrites the golden file).
  std::string ctl = DtWin(dir_.host("ctl"));
  for (size_t at; (at = out.find(ctl)) != std::string::npos;) out.replace(at, ctl.size(), "<ctl>");
  std::string fixtures = DtWin(FOREMAN_FIXTURE_DIR);
  for (size_t at; (at = out.find(fixtures)) != std::string::npos;) out.replace(at, fixtures.size(), "<fixtures>");
  std::string golden = std::string(SCATTER_TESTDATA) + "/distributed.golden";
  if (getenv("SCATTER_UPDATE_GOLDEN")) DtWrite(golden, out);
  EXPECT_EQ(out, DtRead(golden));
}

TEST_F(DistributedBuild, TwoServersShareTheJobs) {
  fanout_ += "PrintOutStatsForWorkToBeDone=1\r\n";
  StartServer(1, "FarmOne");
  StartServer(2, "FarmTwo");
  ASSERT_TRUE(WaitForRecords(2));
  // The client looks at the control file again within a pass only when its last write (to the
  // second) changed since the last look: its own claim of the first server must show as a change,
  // as it does on a network whose servers checked in long before the build.
  usleep(1100 * 1000);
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
  bool spinning = false;
  for (int i = 0; i < 3000 && !spinning; ++i) {
    spinning = dir_.exists("src/spinning");
    if (!spinning) usleep(5000);
  }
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
