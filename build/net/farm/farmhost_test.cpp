// The build server as a station of its own: this test is its client on loopback, talking to it
// only through the transport, and reads its control file, its log and its message boxes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "netcomm.h"
#include "pf/netbios.h"
#include "netwire.h"
#include "pftest.h"
#include "pfi/paths.h"

extern char** environ;

namespace {

struct FhPacket {
  UINT type;
  std::vector<uint8_t> payload;
};

PFN_NetFreePacketMemory g_fhFree;
std::vector<FhPacket> g_fhPackets;

LRESULT CALLBACK FarmClientProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0x500 && msg < 0x800) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(lp);
    g_fhPackets.push_back({msg, std::vector<uint8_t>(p, p + wp)});
    g_fhFree(reinterpret_cast<void*>(lp));
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

std::string FhRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void FhWrite(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Windows form of a host path under the test program's drive table (the stations have it too).
std::string FhWin(const std::string& host) { return pf::ToWindows(host); }

// The server's program folder for the tests with the test compiler: links to everything beside the
// programs, the test compiler (farm-fixtures) in place of the system's own QNPPND, and a copy of
// the server (a hard link, so that it loads its modules through the links here). The runner looks
// for a tool beside itself first.
std::string FixtureServerFolder() {
  namespace fs = std::filesystem;
  static std::string made;
  if (!made.empty()) return made;
  const fs::path bin = pftest::ProgramDir();
  const fs::path fixtures = bin / "farm-fixtures";
  const fs::path folder = fs::path(pftest::LayerHome()) / "farm-programs";
  fs::create_directories(folder);
  for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
    const fs::path name = e.path().filename();
    if (name == "farmhost" || fs::exists(fixtures / name)) continue;
    fs::create_symlink(e.path(), folder / name);
  }
  for (const fs::directory_entry& e : fs::directory_iterator(fixtures))
    fs::create_symlink(e.path(), folder / e.path().filename());
  std::error_code linked;
  fs::create_hard_link(bin / "farmhost", folder / "farmhost", linked);
  if (linked) fs::copy_file(bin / "farmhost", folder / "farmhost");
  made = folder.string();
  return made;
}

struct FhApi {
  HMODULE module;
  PFN_OpenNetComm open;
  PFN_GetNetCommAddress address;
  PFN_NetEstablishConnection connect;
  PFN_SendNetCommMessage send;
  PFN_NetCommTerminateConnection hangup;
};

class FarmhostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PF_NET_ADAPTER", "02:00:00:00:0c:01", 1);
    setenv("PF_NET_LISTEN_WAIT", "300", 1);
    client_.module = LoadLibraryA("beacon.DLL");
    ASSERT_NE(client_.module, nullptr);
    auto bind = [](const char* n) { return GetProcAddress(client_.module, n); };
    client_.open = reinterpret_cast<PFN_OpenNetComm>(bind("_OpenNetCommClient"));
    client_.address = reinterpret_cast<PFN_GetNetCommAddress>(bind("_GetNetCommAddress"));
    client_.connect = reinterpret_cast<PFN_NetEstablishConnection>(bind("_NetEstablishConnection"));
    client_.send = reinterpret_cast<PFN_SendNetCommMessage>(bind("_SendNetCommMessage"));
    client_.hangup = reinterpret_cast<PFN_NetCommTerminateConnection>(bind("_NetCommTerminateConnection"));
    g_fhFree = reinterpret_cast<PFN_NetFreePacketMemory>(bind("_NetFreePacketMemory"));
    WNDCLASSA wc{};
    wc.lpfnWndProc = FarmClientProc;
    wc.lpszClassName = "FarmClient";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "FarmClient", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(client_.open(window_), 0u);
    client_.address(&me_);
  }
  static void TearDownTestSuite() {
    DestroyWindow(window_);
    FreeLibrary(client_.module);
  }
  void SetUp() override {
    // The server runs from a folder where its runner finds the test compiler first.
    ASSERT_TRUE(std::ifstream(FixtureServerFolder() + "/QNPPND.so").good()) << "the test compiler beside the server";
    g_fhPackets.clear();
    home_ = dir_.host("home");
    dir_.mkdir("home/windows");
    dir_.mkdir("ctl");
    dir_.mkdir("src");
    dir_.mkdir("qn/include");
    ini_.clear();
    ini_["ControlDirectory"] = FhWin(dir_.host("ctl"));
    ini_["BuildServerName"] = "BuildServer";
    ini_["InstallPath"] = FhWin(dir_.host("qn"));
    ini_["UseLocalHeaderFiles"] = "1";
    FhWrite(home_ + "/windows/vuririzo.ini", "[Quenlor]\r\nTimeToOpenCtlFile=5\r\n");
  }
  void TearDown() override {
    for (pid_t p : servers_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    servers_.clear();
  }
  // Starts a server station in the fixture compiler's folder; answers its process id.
  // A station of its own (another machine) when `home` is given: its layer home gets the same
  // settings.
  pid_t StartServer(const std::string& adapter = "02:00:00:00:0f:01", const std::vector<std::string>& extra = {},
                    std::string home = {}, std::string programs = {}) {
    if (programs.empty()) programs = FixtureServerFolder();
    if (home.empty()) home = home_;
    std::string ini = "[BuildServer]\r\n";
    for (const auto& [k, v] : ini_) ini += k + "=" + v + "\r\n";
    FhWrite(home + "/windows/farmhost.ini", ini);
    FhWrite(home + "/windows/vuririzo.ini", FhRead(home_ + "/windows/vuririzo.ini"));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("PF_", 0) != 0) env.push_back(*e);
    env.push_back("PF_HOME=" + home);
    env.push_back("PF_NET_NAMES=" + pftest::LayerHome() + "/netnames");
    env.push_back("PF_NET_KEY=" + pftest::LayerHome() + "/netkey");
    env.push_back("PF_NET_ADAPTER=" + adapter);
    env.push_back("PF_NET_LISTEN_WAIT=300");
    env.push_back("PF_MSGBOX_LOG=" + dir_.host("boxes.txt"));
    env.push_back("PF_DRIVES=" + pftest::TestDrives() + ";\\\\SRV\\SRC=" + dir_.host("src"));
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> ev;
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    // The server in its programs' folder, started without a shell.
    std::string program = programs + "/farmhost";
    char* av[] = {program.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, programs.c_str());
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, av, ev.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    servers_.push_back(pid);
    return pid;
  }
  // Waits (dispatching) until the control file shows a server record; a bound keeps a broken server
  // from hanging the test.
  bool WaitForRecord() {
    return pftest::WaitUntil([&] {
      std::string ctl = FhRead(dir_.host("ctl/fanout.ctl"));
      return ctl.size() >= 76 && ctl[0] != 0;
    }, 120, [] { Dispatch(); });
  }
  static void Dispatch() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  bool WaitForPackets(size_t n) {
    return pftest::WaitUntil([&] { return g_fhPackets.size() >= n; }, 120, [] { Dispatch(); });
  }
  NetCommAddress Server() {
    NetCommAddress a{};
    std::memcpy(a.name, FhRead(dir_.host("ctl/fanout.ctl")).data(), 16);
    return a;
  }
  static DWORD Send(NetCommAddress to, UINT type, const std::vector<uint8_t>& payload) {
    if (client_.connect(&to) != 0) return 3;
    DWORD r = client_.send(NetCommSession(to), type, static_cast<DWORD>(payload.size()), payload.data());
    // The hang-up returns once the server's transport has put the packet in its window's queue, so
    // a client's claim, mapping list and batch reach the server in the order sent.
    client_.hangup(NetCommSession(to));
    Dispatch();
    return r;
  }
  std::string Log() { return FhRead(home_ + "/windows/farmhost.log"); }
  bool WaitForLog(const std::string& text) {
    return pftest::WaitUntil([&] { return Log().find(text) != std::string::npos; }, 120, [] { Dispatch(); });
  }

  static inline FhApi client_{};
  static inline HWND window_ = nullptr;
  static inline NetCommAddress me_{};
  pftest::TempDir dir_;
  std::string home_;
  std::map<std::string, std::string> ini_;
  std::vector<pid_t> servers_;
};

TEST_F(FarmhostTest, ChecksInAsRecordZeroAndASecondServerEndsAtOnce) {
  StartServer();
  ASSERT_TRUE(WaitForRecord());
  std::string ctl = FhRead(dir_.host("ctl/fanout.ctl"));
  ASSERT_EQ(ctl.size(), 76u);
  EXPECT_EQ(ctl.substr(0, 16), "020000000f01    ");
  EXPECT_EQ(ctl.substr(18, 12), std::string("BuildServer\0", 12));
  EXPECT_EQ(static_cast<uint8_t>(ctl[44]), 1) << "Windows NT";
  EXPECT_EQ(static_cast<uint8_t>(ctl[48]), 2);
  pid_t second = StartServer("02:00:00:00:0f:02");
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  servers_.pop_back();
  EXPECT_EQ(FhRead(dir_.host("ctl/fanout.ctl")).size(), 76u) << "the second server never checked in";
  EXPECT_EQ(kill(servers_[0], 0), 0) << "the first one still runs";
}

TEST_F(FarmhostTest, StationsCheckingInTogetherEachGetOneRecord) {
  // Servers on three machines open the shared control file at the same moment: each waits its turn
  // and appends its own record, none overwrites another's.
  const char* adapters[] = {"02:00:00:00:0f:11", "02:00:00:00:0f:12", "02:00:00:00:0f:13"};
  for (int i = 0; i < 3; ++i) {
    std::string station = "station" + std::to_string(i);
    dir_.mkdir(station);
    dir_.mkdir(station + "/windows");
    StartServer(adapters[i], {}, dir_.host(station));
  }
  std::string ctl;
  pftest::WaitUntil([&] {
    ctl = FhRead(dir_.host("ctl/fanout.ctl"));
    return ctl.size() >= 3 * 76;
  }, 120, [] { Dispatch(); });
  ASSERT_EQ(ctl.size(), 3u * 76);
  std::set<std::string> names;
  for (int r = 0; r < 3; ++r) names.insert(ctl.substr(r * 76, 16));
  EXPECT_EQ(names, (std::set<std::string>{"020000000f11    ", "020000000f12    ", "020000000f13    "}));
  for (pid_t p : servers_) EXPECT_EQ(kill(p, 0), 0) << "every station's server still runs";
}

TEST_F(FarmhostTest, StartUpRefusals) {
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {{"BuildServerName", "Problem with initializating build server name"},
               {"InstallPath", "Problem with initializating header path"},
               {"ControlDirectory", "Problem with initializating control file"}};
  for (const auto& c : cases) {
    std::string keep = ini_[c.key];
    ini_[c.key] = "";
    pid_t p = StartServer();
    waitpid(p, nullptr, 0);
    servers_.pop_back();
    EXPECT_NE(FhRead(dir_.host("boxes.txt")).find(std::string("farmhost Error|") + c.text), std::string::npos) << c.key;
    ini_[c.key] = keep;
  }
}

TEST_F(FarmhostTest, RunsTheHoldersJobsThroughItsOwnRunnerWithTranslatedNames) {
  dir_.write("src/lib/a.c", "#include \"a.h\"\n//warn careful\nint a;\n");
  dir_.write("src/lib/a.h", "int b;\n");
  StartServer();
  ASSERT_TRUE(WaitForRecord());
  NetCommAddress server = Server();

  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 1)), 0u);
  // A batch one byte short of its total is refused and leaves the queue as it was.
  auto early = netwire::PackJobBatches(me_, 2, 1, {{"qnpp", "-c a.c", "F:\\lib"}});
  ASSERT_EQ(early.size(), 1u);
  std::vector<uint8_t> shortBatch(early[0].begin(), early[0].end() - 1);
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, shortBatch), 0u);
  ASSERT_TRUE(WaitForLog("Packet error, was supposed to be 4b but was 4a")) << Log();
  // A payload that names another station than the one the session was made with is dropped.
  NetCommAddress other = me_;
  std::memcpy(other.name, "SOMEONEELSE     ", 16);
  auto forged = netwire::PackJobBatches(other, 2, 1, {{"qnpp", "-c a.c", "F:\\lib"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, forged[0]), 0u);
  ASSERT_TRUE(WaitForLog("naming SOMEONEELSE")) << Log();

  netwire::MappingList m;
  m.client = me_;
  m.dependencyTracking = 1;
  m.include = "F:\\inc";
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  auto batch = netwire::PackJobBatches(me_, 2, 1, {{"qnpp", "-c a.c", "F:\\lib"}, {"conch", "rm -rf x", "F:\\lib"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(WaitForPackets(2));
  ASSERT_EQ(g_fhPackets.size(), 2u);
  std::vector<netwire::JobReport> reports;
  for (const auto& p : g_fhPackets) {
    ASSERT_EQ(p.type, netwire::WMU_JOBREPORT);
    netwire::JobReport r;
    uint32_t stated = 0;
    ASSERT_EQ(netwire::ParseJobReport(p.payload.data(), p.payload.size(), r, stated), netwire::Parse::Ok);
    EXPECT_EQ(std::memcmp(r.client.name, me_.name, 16), 0);
    reports.push_back(r);
  }
  // The compile: its warning and the files it read, under the client's names.
  EXPECT_EQ(reports[0].state, 0u);
  EXPECT_EQ(reports[0].exitCode, 0u);
  std::string items;
  for (const auto& it : reports[0].items)
    items += std::to_string(it.type) + ":" + it.file + ":" + it.text + ":" + std::to_string(it.value) + "\n";
  EXPECT_EQ(items, "2:a.c::0\n2:a.h::1\n1:a.c:careful:0\n");
  EXPECT_EQ(FhRead(dir_.host("src/lib/a.obj")), "object of a.c\r\n") << "written through the mapping";
  // Another tool is refused.
  EXPECT_EQ(reports[1].state, 1u);
  ASSERT_EQ(reports[1].items.size(), 1u);
  EXPECT_NE(reports[1].items[0].text.find("runs only the compilers qn, qnc and qnpp, not conch"), std::string::npos);

  // Released: the record shows no holder and is idle.
  ASSERT_EQ(Send(server, netwire::WMU_RELEASESERVER, netwire::PackAddress(me_)), 0u);
  EXPECT_TRUE(pftest::WaitUntil([&] {
    std::string ctl = FhRead(dir_.host("ctl/fanout.ctl"));
    return ctl.size() >= 76 && ctl.substr(52, 18) == std::string(18, '\0') && ctl[32] == 0;
  }, 120, [] { Dispatch(); }));
  // After the release a batch of the old holder is not run.
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(WaitForLog("which does not hold this server")) << Log();
}

// A peer with the network key may send packets of any type. Numbers outside the build network's
// protocol -- the server's own message for running its next job, the dialog's messages, every
// other private number, and system messages such as WM_TIMER (whose lParam would be called),
// WM_CLOSE and WM_DESTROY -- are dropped and logged; the server keeps running and serving.
TEST_F(FarmhostTest, PacketsOutsideTheProtocolAreDroppedAndTheServerServesOn) {
  dir_.write("src/lib/a.c", "int a;\n");
  StartServer();
  ASSERT_TRUE(WaitForRecord());
  NetCommAddress server = Server();
  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 1)), 0u);

  auto protocol = [](UINT t) { return (t >= 0x650 && t <= 0x657 && t != 0x652) || (t >= 0x500 && t <= 0x510) ||
                                      (t >= 0x600 && t <= 0x610); };
  std::vector<UINT> types = {WM_TIMER, WM_CLOSE, WM_DESTROY, WM_QUIT, WM_SYSCOMMAND, WM_COMMAND};
  // Every number around the protocol's (the server's and the dialog's own among them), then a
  // sample of the rest of the private range up to its last number.
  for (UINT t = WM_USER; t < 0x800; ++t)
    if (!protocol(t)) types.push_back(t);
  for (UINT t = 0x800; t < 0x7FFF; t += 61) types.push_back(t);
  types.push_back(0x7FFF);
  // A payload that looks like a client's, so that nothing but the type tells it apart.
  std::vector<uint8_t> bytes = netwire::PackAddress(me_);
  bytes.resize(64, 0xCC);
  for (UINT t : types) {
    ASSERT_EQ(client_.connect(&server), 0u) << t;
    ASSERT_EQ(client_.send(NetCommSession(server), t, static_cast<DWORD>(bytes.size()), bytes.data()), 0u) << t;
    client_.hangup(NetCommSession(server));
  }
  ASSERT_TRUE(WaitForLog("Dropped a packet of type 32767 ")) << "the last private number";
  std::string log = Log();
  for (UINT t : {UINT(WM_USER), UINT(WM_USER + 1), UINT(netwire::WMU_RUNNEXTJOB), UINT(0x652), UINT(0x7FFF)})
    EXPECT_NE(log.find("Dropped a packet of type " + std::to_string(t) + " "), std::string::npos) << t;
  EXPECT_EQ(log.find("Dropped a packet of type " + std::to_string(WM_TIMER) + " "), std::string::npos)
      << "system message numbers never reach the window";
  EXPECT_EQ(kill(servers_[0], 0), 0) << "the server still runs";

  netwire::MappingList m;
  m.client = me_;
  m.include = "F:\\inc";
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  auto batch = netwire::PackJobBatches(me_, 2, 1, {{"qnpp", "-c a.c", "F:\\lib"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(WaitForPackets(1));
  EXPECT_EQ(g_fhPackets[0].type, netwire::WMU_JOBREPORT);
  EXPECT_EQ(FhRead(dir_.host("src/lib/a.obj")), "object of a.c\r\n") << "the server still serves its holder";
}

// The system's own compiler tool on a build server: the server beside the programs runs "qn" on
// the client's source through its mapping, and the job's messages, exit code and object are what
// the same compile gives on the client.
TEST_F(FarmhostTest, RunsTheSystemsCompilerAsTheClientWould) {
  if (!std::ifstream("/usr/bin/clang-14").good()) GTEST_SKIP() << "clang-14 is not installed";
  const std::string source = "int f(void) {\n  int unused;\n  return 1;\n}\n";
  dir_.write("src/lib/a.c", source);
  StartServer("02:00:00:00:0f:01", {}, {}, pftest::ProgramDir());
  ASSERT_TRUE(WaitForRecord());
  NetCommAddress server = Server();
  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 1)), 0u);
  netwire::MappingList m;
  m.client = me_;
  m.dependencyTracking = 1;
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  auto batch = netwire::PackJobBatches(me_, 2, 1, {{"qn", "-mn -w- -g -c a.c", "F:\\lib"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(WaitForPackets(1)) << Log();
  netwire::JobReport r;
  uint32_t stated = 0;
  ASSERT_EQ(netwire::ParseJobReport(g_fhPackets[0].payload.data(), g_fhPackets[0].payload.size(), r, stated),
            netwire::Parse::Ok);
  std::string remote;
  for (const auto& it : r.items)
    if (it.type == netwire::ITEM_MESSAGE)
      remote += std::to_string(it.msgType) + ":" + it.file + ":" + std::to_string(it.line) + ":" + it.text + "\n";
  std::string remoteObject = dir_.exists("src/lib/a.obj") ? FhRead(dir_.host("src/lib/a.obj")) : std::string();
  std::remove(dir_.host("src/lib/a.obj").c_str());
  EXPECT_NE(remote.find("1:a.c:2:unused variable 'unused'"), std::string::npos) << remote;

  // The same compile on the client, through the runner as the build client runs it, where the
  // sources are on its drive F:.
  std::string local;
  {
    std::string out = dir_.host("local.txt");
    pftest::RunOptions client;
    client.cwd = dir_.host("src/lib");
    client.out = out;
    client.env = {"PF_DRIVES=C=/;F=" + dir_.host("src")};
    const pftest::RunResult ran =
        pftest::Run({pftest::ProgramDir() + "/toolhost", "qn", "-mn", "-w-", "-g", "-c", "a.c"}, client);
    std::istringstream in(FhRead(out));
    for (std::string line; std::getline(in, line);) {
      // message <type> "<file>" <line> <column> <number> "<text>"
      if (line.rfind("message ", 0) != 0) continue;
      std::istringstream words(line.substr(8));
      std::string type, file, number, column, msgNumber;
      words >> type >> file >> number >> column >> msgNumber;
      std::string text;
      std::getline(words, text);
      text = text.substr(2, text.size() - 3);
      file = file.substr(1, file.size() - 2);
      int code = type == "warning" ? 1 : type == "error" ? 2 : type == "fatal" ? 3 : 0;
      local += std::to_string(code) + ":" + file + ":" + number + ":" + text + "\n";
    }
    EXPECT_EQ(static_cast<uint32_t>(ran.code), r.exitCode);
  }
  EXPECT_EQ(remote, local);
  std::string localObject = dir_.exists("src/lib/a.obj") ? FhRead(dir_.host("src/lib/a.obj")) : std::string();
  EXPECT_EQ(remoteObject, localObject) << "the same object from the server and from this machine";
  EXPECT_EQ(r.exitCode, 0u) << remote;
  EXPECT_FALSE(remoteObject.empty());
  EXPECT_NE(remoteObject.find("F:\\lib"), std::string::npos) << "the debug information names the client's folder";
}

// Runs a scripted session of the server and compares its transcript with the golden one
// (PF_UPDATE_GOLDEN=1 rewrites it); the snapshots are kept in pftest::SnapshotDir("farmhost").
class FarmhostSessionTest : public FarmhostTest {
 protected:
  pid_t StartSession(const std::string& name) {
    ini_["InstallPath"] = FhWin(dir_.host("no-such-folder"));
    return StartServer("02:00:00:00:0f:01", {"PF_SCRIPT=" + std::string(FARM_TESTDATA) + "/" + name + ".pfs",
                                             "PF_TRANSCRIPT=" + dir_.host(name + ".txt"), "PF_SCRIPT_TIMEOUT=30000"});
  }
  // Waits until the transcript shows a line (the window shown), so that what the test sends lands
  // in a program ready for it.
  bool WaitForStep(const std::string& name, const std::string& step) {
    return pftest::WaitUntil([&] { return FhRead(dir_.host(name + ".txt")).find(step) != std::string::npos; }, 120,
                             [] { Dispatch(); });
  }
  void Finish(pid_t pid, const std::string& name, const std::vector<std::string>& shots) {
    int status = 0;
    waitpid(pid, &status, 0);
    servers_.clear();
    // The test's own folder varies from run to run.
    std::string transcript = FhRead(dir_.host(name + ".txt"));
    std::string tmp = FhWin(dir_.host());
    std::string escaped;
    for (char c : tmp) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    for (size_t at; (at = transcript.find(escaped)) != std::string::npos;) transcript.replace(at, escaped.size(), "<tmp>");
    std::string golden = std::string(FARM_TESTDATA) + "/" + name + ".golden";
    if (pftest::UpdatingGoldens()) FhWrite(golden, transcript);
    EXPECT_EQ(transcript, FhRead(golden)) << name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << transcript;
    std::string keep = pftest::SnapshotDir("farmhost");
    for (const auto& shot : shots) {
      std::string png = FhRead(dir_.host(shot));
      EXPECT_GT(png.size(), 100u) << shot;
      FhWrite(keep + "/" + shot, png);
    }
  }
};

TEST_F(FarmhostSessionTest, TheWindowWithoutItsStatusArea) {
  ini_["ReportStatus"] = "0";
  pid_t pid = StartSession("window");
  Finish(pid, "window", {"farmhost-plain.png"});
}

TEST_F(FarmhostSessionTest, ClosingWhileCompilingAsksAndAbortEndsWithoutAReport) {
  ini_["ReportStatus"] = "1";
  dir_.write("src/long.c", "int a;\n//close\n");
  pid_t pid = StartSession("shutdown");
  // The job goes out once the window's snapshot was taken, so the shutdown question always comes
  // after that step in the transcript.
  ASSERT_TRUE(WaitForStep("shutdown", "> snapshot window \"Vantorix C++ Build Server\""));
  NetCommAddress server = Server();
  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 1)), 0u);
  netwire::MappingList m;
  m.client = me_;
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  // The client lets its tools yield often, so the running compile hands the server its messages.
  auto batch = netwire::PackJobBatches(me_, 0, 1, {{"qnpp", "-c long.c", "F:\\"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  Finish(pid, "shutdown", {"farmhost-status.png", "shutdown.png"});
  // The server has ended: whatever it sent is in this window's queue already.
  Dispatch();
  EXPECT_TRUE(g_fhPackets.empty()) << "the aborted job sends no report";
}

// A second client claims the server while it runs a job of the first: the job stops without a
// report, each job still queued comes back with one WMU_JOBSRETURNED, and the first client is told
// the server was taken; its batches are then refused.
TEST_F(FarmhostTest, AClaimByAnotherClientDuringAJobReturnsTheQueue) {
  dir_.write("src/spin.c", "//spin F:\\spinning\nint a;\n");
  dir_.write("src/b.c", "int b;\n");
  StartServer();
  ASSERT_TRUE(WaitForRecord());
  NetCommAddress server = Server();
  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 4)), 0u);
  netwire::MappingList m;
  m.client = me_;
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  auto batch = netwire::PackJobBatches(
      me_, 0, 1, {{"qnpp", "-c spin.c", "F:\\"}, {"qnpp", "-c b.c", "F:\\"}, {"qnpp", "-c b.c -oc.obj", "F:\\"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(pftest::WaitUntil([&] { return dir_.exists("src/spinning"); }, 120, [] { Dispatch(); }));

  // The other client, a station of its own name on this process's NetBIOS, sends its claim.
  NCB a{};
  a.ncb_command = NCBADDNAME;
  std::memcpy(a.ncb_name, "OTHERCLIENT     ", 16);
  ASSERT_EQ(Netbios(&a), NRC_GOODRET);
  NCB c{};
  c.ncb_command = NCBCALL;
  std::memcpy(c.ncb_name, "OTHERCLIENT     ", 16);
  std::memcpy(c.ncb_callname, server.name, 16);
  ASSERT_EQ(Netbios(&c), NRC_GOODRET);
  NetCommAddress other{};
  std::memcpy(other.name, "OTHERCLIENT     ", 16);
  netwire::Bytes claim = netwire::PackClaim(other, 1);
  std::vector<uint8_t> packet = {0x56, 0x06, 0, 0, 24, 0, 0, 0};
  packet.insert(packet.end(), claim.begin(), claim.end());
  NCB s{};
  s.ncb_command = NCBSEND;
  s.ncb_lsn = c.ncb_lsn;
  s.ncb_buffer = packet.data();
  s.ncb_length = static_cast<WORD>(packet.size());
  ASSERT_EQ(Netbios(&s), NRC_GOODRET);
  NCB h{};
  h.ncb_command = NCBHANGUP;
  h.ncb_lsn = c.ncb_lsn;
  Netbios(&h);

  // A report of the stopped job would be queued before the packets that give the queue back, and
  // one sender's packets arrive in the order sent: it would be among these three.
  ASSERT_TRUE(WaitForPackets(3));
  int returned = 0, taken = 0, reports = 0;
  for (const auto& p : g_fhPackets) {
    if (p.type == netwire::WMU_JOBSRETURNED) {
      ++returned;
      EXPECT_EQ(p.payload, netwire::PackAddress(server));
    } else if (p.type == netwire::WMU_SERVERTAKEN) {
      ++taken;
      EXPECT_EQ(p.payload, netwire::PackClaim(server, 4)) << "with the old claim number";
    } else if (p.type == netwire::WMU_JOBREPORT) {
      ++reports;
    }
  }
  EXPECT_EQ(returned, 2);
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(reports, 0) << "the stopped job sends no report";
  EXPECT_FALSE(dir_.exists("src/b.obj")) << "the queued jobs never ran";
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(WaitForLog("which does not hold this server")) << Log();
}

TEST_F(FarmhostSessionTest, CloseWhileCompilingSendsTheReportFirst) {
  dir_.write("src/long.c", "int a;\n//close\n");
  pid_t pid = StartSession("closeafter");
  ASSERT_TRUE(WaitForStep("closeafter", "show #32770 \"Vantorix C++ Build Server\""));
  NetCommAddress server = Server();
  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 1)), 0u);
  netwire::MappingList m;
  m.client = me_;
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  auto batch = netwire::PackJobBatches(me_, 0, 1, {{"qnpp", "-c long.c", "F:\\"}});
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, batch[0]), 0u);
  ASSERT_TRUE(WaitForPackets(1)) << Log() << FhRead(dir_.host("closeafter.txt"));
  EXPECT_EQ(g_fhPackets[0].type, netwire::WMU_JOBREPORT);
  Finish(pid, "closeafter", {});
}

// The end of the Windows session is refused with a box while the server runs.
TEST_F(FarmhostTest, TheEndOfTheSessionIsRefused) {
  dir_.write("src/q.c", "//queryend\n");
  StartServer();
  ASSERT_TRUE(WaitForRecord());
  NetCommAddress server = Server();
  ASSERT_EQ(Send(server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(me_, 1)), 0u);
  netwire::MappingList m;
  m.client = me_;
  m.items = {{"F:\\", "\\\\SRV\\SRC"}};
  netwire::Bytes mapping;
  ASSERT_TRUE(netwire::PackMappingList(m, mapping));
  ASSERT_EQ(Send(server, netwire::WMU_MAPPINGLIST, mapping), 0u);
  ASSERT_EQ(Send(server, netwire::WMU_JOBBATCH, netwire::PackJobBatches(me_, 0, 1, {{"qnpp", "-c q.c", "F:\\"}})[0]), 0u);
  ASSERT_TRUE(WaitForPackets(1));
  netwire::JobReport r;
  uint32_t stated = 0;
  ASSERT_EQ(netwire::ParseJobReport(g_fhPackets[0].payload.data(), g_fhPackets[0].payload.size(), r, stated),
            netwire::Parse::Ok);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].text, "session end refused");
  EXPECT_NE(FhRead(dir_.host("boxes.txt"))
                .find("Vantorix C++ Build Server|You must shut down the Vantorix C++ Build Server before shutting down windows"),
            std::string::npos)
      << FhRead(dir_.host("boxes.txt"));
}

TEST_F(FarmhostSessionTest, SettingsAreRefusedUntilTheyHold) {
  pid_t pid = StartSession("settings");
  Finish(pid, "settings", {});
  std::string ini = FhRead(home_ + "/windows/farmhost.ini");
  EXPECT_NE(ini.find("BuildServerName=Srv2"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ControlDirectory=\\\\SRV\\SRC"), std::string::npos) << ini;
  EXPECT_NE(ini.find("InstallPath=C:\\tmp"), std::string::npos) << ini;
  // Checked out of the old control file, into the new one under its new name; then out at the end.
  std::string old = FhRead(dir_.host("ctl/fanout.ctl"));
  ASSERT_GE(old.size(), 76u);
  EXPECT_EQ(old[0], 0);
  std::string moved = FhRead(dir_.host("src/fanout.ctl"));
  ASSERT_GE(moved.size(), 76u);
  EXPECT_EQ(moved[0], 0) << "checked out when the server ended";
}

}  // namespace
