// The distribution library loaded into this process as a build client would load it: its answers
// before and after the installation, and what it does with packets that do not come from one of
// its servers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netcommaddr.h"
#include "netwire.h"
#include "pf/netbios.h"
#include "pfi/paths.h"
#include "pftest.h"
#include "tooliface.h"

namespace {

std::vector<std::string> g_libCalls;

void LibServerMessage(NetCommAddress*, int, const tToolMsg* m) {
  g_libCalls.push_back(std::string("server message ") + (m && m->msgText ? m->msgText : ""));
}
void LibServerActivity(NetCommAddress*, int, const tToolData*) { g_libCalls.push_back("server activity"); }
void LibServerFile(NetCommAddress*, int, const char* name, int) {
  g_libCalls.push_back(std::string("server file ") + (name ? name : ""));
}
void LibLocalMessage(const tToolMsg* m) {
  g_libCalls.push_back(std::string("local message ") + (m && m->msgText ? m->msgText : ""));
}

class ScatterLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PF_NET_ADAPTER", "02:00:00:00:5f:01", 1);
    setenv("PF_NET_LISTEN_WAIT", "300", 1);
    module_ = LoadLibraryA((std::string(SCATTER_DIR) + "/scatter.so").c_str());
    ASSERT_NE(module_, nullptr);
  }
  static void TearDownTestSuite() { FreeLibrary(module_); }
  // The library stays loaded for the whole suite: every case leaves it uninstalled, as the next
  // one expects to find it.
  void TearDown() override {
    if (auto uninstall = Proc<int (*)()>("_InternalUninstall")) uninstall();
  }
  template <class P>
  static P Proc(const char* name) {
    return reinterpret_cast<P>(GetProcAddress(module_, name));
  }
  static void Dispatch() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  static inline HMODULE module_ = nullptr;
};

TEST_F(ScatterLibrary, AnswersBeforeAndAfterItsInstallation) {
  // Every name a build client binds, with and without its decoration.
  for (const char* name : {"InternalInstall", "InternalUninstall", "InternalSetDistribute", "InternalCancelAllJobs",
                           "InternalIsDistributedMakeOK", "InternalCanBeDistributed",
                           "InternalWaitForOtherProcessToFinish", "InternalDistributeJobs", "InternalMakeInitialize",
                           "InternalMakeUninitialize", "InternalFileDistTranslate", "InternalFileDistDispose",
                           "InternalSaveEnvironment", "InternalAddJobToDistList", "InternalOpenServerList",
                           "InternalGetFirstServer", "InternalGetNextServer", "InternalCloseServerList",
                           "InternalImprovedSleepAndDistributeJobs", "InternalGetNumberOfServers",
                           "InternalSetNetworkPassword", "InternalSetReleaseDirectory", "InternalSetStatusCallback",
                           "InternalSetMessageFilter", "InternalSetDependencyTracking",
                           "InternalSetDoNotStopOnErrorFlag", "InternalVurIrizoReset", "InternalSetControlDirectory",
                           "InternalGetJobByIndex", "InternalGetNumJobsStatus", "MoveBufferToStruct"}) {
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    EXPECT_NE(GetProcAddress(module_, ("_" + std::string(name)).c_str()), nullptr) << name;
  }
  auto wait = Proc<int (*)()>("_InternalWaitForOtherProcessToFinish");
  auto uninit = Proc<int (*)()>("_InternalMakeUninitialize");
  auto ok = Proc<int (*)()>("_InternalIsDistributedMakeOK");
  auto can = Proc<int (*)(const char*, const char*)>("_InternalCanBeDistributed");
  auto jobs = Proc<int (*)()>("_InternalGetNumJobsStatus");
  auto byIndex = Proc<int (*)(int, char*, void*, uint16_t*, DWORD*)>("_InternalGetJobByIndex");
  auto translate = Proc<char* (*)(const char*, char*, DWORD)>("_InternalFileDistTranslate");
  EXPECT_EQ(wait(), 2) << "not installed: nothing to wait for";
  EXPECT_EQ(uninit(), 2);
  EXPECT_EQ(ok(), 0);
  struct Case {
    const char* tool;
    const char* text;
    int answer;
  } cases[] = {{"QN", "-c -oa.obj a.c", 1},   {"qn", "-c X.ASM", 0},        {"QN", "-c x.asm -oy.obj", 1},
               {"QN", "-c -HFa.h a.c", 0},     {"QNPP", "no dot at all", 1}, {"LINK", "a.c", 0},
               {nullptr, "a.c", 0},            {"QN", nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(can(c.tool, c.text), c.answer) << (c.tool ? c.tool : "null") << " " << (c.text ? c.text : "null");
  EXPECT_EQ(jobs(), 0);
  char name[16];
  uint16_t code = 0;
  DWORD finished = 0;
  EXPECT_EQ(byIndex(0, name, nullptr, &code, &finished), 0) << "an index equal to the number of entries";
  char out[32] = {};
  EXPECT_EQ(translate("F:\\a.c", out, 0), out);
  EXPECT_STREQ(out, "F:\\a.c");
}

// A report from a station that holds none of this build's jobs reaches no callback; neither does
// one that names another client.
TEST_F(ScatterLibrary, ReportsFromStationsThatHoldNoJobAreDropped) {
  pftest::TempDir dir;
  dir.mkdir("ctl");
  tToolCallbacks server{}, local{};
  server.version = local.version = TOOL_CALLBACKS_VERSION;
  server.ReportMessage = reinterpret_cast<tReportMessageProc>(&LibServerMessage);
  server.ReportActivity = reinterpret_cast<tReportActivityProc>(&LibServerActivity);
  server.ReportFile = reinterpret_cast<tReportFileProc>(&LibServerFile);
  local.ReportMessage = &LibLocalMessage;
  std::string ctl = pf::ToWindows(dir.host("ctl"));
  for (char& c : ctl)
    if (c == '/') c = '\\';
  auto install = Proc<int (*)(DWORD, const char*, tToolCallbacks*, tToolCallbacks*)>("_InternalInstall");
  ASSERT_EQ(install(0, ctl.c_str(), &server, &local), 2);
  EXPECT_EQ(Proc<int (*)()>("_InternalIsDistributedMakeOK")(), 1);

  // The station's own name: the adapter address in hex, as the transport registers it.
  NetCommAddress self{};
  std::memcpy(self.name, "020000005f01    ", 16);
  NCB add{};
  add.ncb_command = NCBADDNAME;
  std::memcpy(add.ncb_name, "ROGUESERVER     ", 16);
  ASSERT_EQ(Netbios(&add), NRC_GOODRET);
  auto sendAs = [&](const NetCommAddress& client) {
    netwire::JobReport r;
    r.client = client;
    netwire::ReportItem it;
    it.version = TOOL_MSG_VERSION;
    it.msgType = eMsgWarning;
    it.hasText = true;
    it.text = "forged";
    r.items.push_back(it);
    netwire::Bytes bytes;
    ASSERT_FALSE(netwire::PackJobReport(r, bytes));
    NCB c{};
    c.ncb_command = NCBCALL;
    std::memcpy(c.ncb_name, "ROGUESERVER     ", 16);
    std::memcpy(c.ncb_callname, self.name, 16);
    c.ncb_rto = 240;  // receives wait up to 2 minutes (units of 500 ms): a bound, not a wait
    ASSERT_EQ(Netbios(&c), NRC_GOODRET);
    uint32_t n = static_cast<uint32_t>(bytes.size());
    std::vector<uint8_t> packet = {0x53, 0x05, 0, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0};
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    NCB s{};
    s.ncb_command = NCBSEND;
    s.ncb_lsn = c.ncb_lsn;
    s.ncb_buffer = packet.data();
    s.ncb_length = static_cast<WORD>(packet.size());
    EXPECT_EQ(Netbios(&s), NRC_GOODRET);
    // The transport hangs a session up once its packet is in the window's queue: a receive here
    // ends then.
    uint8_t none[1];
    NCB taken{};
    taken.ncb_command = NCBRECV;
    taken.ncb_lsn = c.ncb_lsn;
    taken.ncb_buffer = none;
    taken.ncb_length = sizeof none;
    EXPECT_EQ(Netbios(&taken), NRC_SCLOSED) << "the library's transport never took the packet";
    NCB h{};
    h.ncb_command = NCBHANGUP;
    h.ncb_lsn = c.ncb_lsn;
    Netbios(&h);
  };
  g_libCalls.clear();
  sendAs(self);
  NetCommAddress other{};
  std::memcpy(other.name, "SOMEONEELSE     ", 16);
  sendAs(other);
  Dispatch();
  EXPECT_TRUE(g_libCalls.empty()) << g_libCalls.front();
  EXPECT_EQ(Proc<int (*)()>("_InternalWaitForOtherProcessToFinish")(), 2) << "no job was ever given out";
}

// Uninstalling closes the transport (its name leaves the table) and unloads it; installing again
// loads and opens it afresh, in the same process.
TEST_F(ScatterLibrary, UninstallingUnloadsTheTransportAndInstallsAgain) {
  pftest::TempDir dir;
  dir.mkdir("ctl");
  tToolCallbacks server{}, local{};
  server.version = local.version = TOOL_CALLBACKS_VERSION;
  local.ReportMessage = &LibLocalMessage;
  std::string ctl = pf::ToWindows(dir.host("ctl"));
  for (char& c : ctl)
    if (c == '/') c = '\\';
  auto install = Proc<int (*)(DWORD, const char*, tToolCallbacks*, tToolCallbacks*)>("_InternalInstall");
  auto uninstall = Proc<int (*)()>("_InternalUninstall");
  auto answers = [] {
    NCB c{};
    c.ncb_command = NCBCALL;
    std::memcpy(c.ncb_name, "PROBESTATION    ", 16);
    std::memcpy(c.ncb_callname, "020000005f01    ", 16);
    c.ncb_rto = c.ncb_sto = 2;
    if (Netbios(&c) != NRC_GOODRET) return false;
    NCB h{};
    h.ncb_command = NCBHANGUP;
    h.ncb_lsn = c.ncb_lsn;
    Netbios(&h);
    return true;
  };
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(install(0, ctl.c_str(), &server, &local), 2) << round;
    // A name of the test's own, added after the installation's reset of the adapters.
    NCB add{};
    add.ncb_command = NCBADDNAME;
    std::memcpy(add.ncb_name, "PROBESTATION    ", 16);
    UCHAR added = Netbios(&add);
    ASSERT_TRUE(added == NRC_GOODRET || added == NRC_DUPNAME);
    EXPECT_NE(GetModuleHandleA("beacon.DLL"), nullptr);
    EXPECT_TRUE(answers()) << round;
    EXPECT_EQ(uninstall(), 2);
    EXPECT_EQ(GetModuleHandleA("beacon.DLL"), nullptr) << "the transport stays loaded";
    EXPECT_FALSE(answers()) << "the station's name outlived the uninstallation";
  }
}

}  // namespace
