// The NetComm transport: opening, whole packets across the piece boundaries, calls that find no
// one, silent sessions, a second station in a process of its own, and the thunk build.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "netcomm.h"
#include "thunkblock.h"
#include "pf/netbios.h"
#include "pf/netconn.h"
#include "pfi/journal.h"
#include "pftest.h"

extern char** environ;

namespace {

struct Received {
  UINT type;
  std::vector<uint8_t> payload;
  std::string sender;
};

NetCommTransport g_api;
std::vector<Received> g_received;

LRESULT CALLBACK BeaconTestProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0x400 && msg < 0x1000) {
    Received r;
    r.type = msg;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(lp);
    r.payload.assign(p, p + wp);
    NetCommAddress from{};
    g_api.sender(p, &from);
    r.sender.assign(reinterpret_cast<char*>(from.name), 16);
    g_api.freePacket(reinterpret_cast<void*>(lp));
    g_received.push_back(r);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// Dispatches messages until `count` packets arrived (a generous bound keeps a broken transport
// from hanging the test).
bool PumpFor(size_t count) {
  return pftest::WaitUntil([&] { return g_received.size() >= count; }, 120, [] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  });
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Whether the transport noted that it gave up a silent session's receive.
bool GaveUpAReceive() {
  for (const std::string& e : pf::JournalEntries("debug"))
    if (e.find("its receive given up") != std::string::npos) return true;
  return false;
}

std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
  return v;
}

class BeaconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PF_NET_LANAS", "127.0.0.1;127.0.0.2", 1);
    setenv("PF_NET_ADAPTER", "02:00:5e:10:20:30", 1);
    // The usual waits: a busy machine may hold a sender up for a while between its pieces.
    WritePrivateProfileStringA("NetComm", "ReceiveWait", nullptr, "Vuririzo.ini");
    HMODULE module = LoadLibraryA("beacon.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(g_api.Bind(module, true));
    auto bind = [](const char* name) { return GetProcAddress(g_api.module, name); };
    for (const char* n : {"OpenNetCommServer", "_OpenNetCommClient", "_CloseNetComm", "NBWndProc", "_NBWndProc"})
      EXPECT_NE(bind(n), nullptr) << n;
    WNDCLASSA wc{};
    wc.lpfnWndProc = BeaconTestProc;
    wc.lpszClassName = "BeaconTest";
    RegisterClassA(&wc);
  }
  static void TearDownTestSuite() {
    if (window_) DestroyWindow(window_);
    // Unloading cancels the pending listens and receives and waits for their threads.
    if (g_api.module) FreeLibrary(g_api.module);
  }
  void SetUp() override { g_received.clear(); }
  static HWND Window() {
    if (!window_) window_ = CreateWindowExA(0, "BeaconTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return window_;
  }
  static void Open() {
    if (!opened_) {
      ASSERT_EQ(g_api.open(Window()), 0u) << g_api.lastError();
      opened_ = true;
    }
  }
  // One packet on a session of its own, as every sender does.
  static DWORD SendTo(NetCommAddress to, UINT type, const std::vector<uint8_t>& payload) {
    if (g_api.connect(&to) != 0) return 3;
    DWORD r = g_api.send(NetCommSession(to), type, static_cast<DWORD>(payload.size()), payload.data());
    g_api.hangup(NetCommSession(to));
    return r;
  }
  static inline HWND window_ = nullptr;
  static inline bool opened_ = false;
};

// These checks need a transport that is not open yet: one another case opened is closed first.
TEST_F(BeaconTest, AOpenNeedsAWindowAndAnAddressRecord) {
  if (opened_) {
    g_api.close(0);
    opened_ = false;
  }
  EXPECT_EQ(g_api.address(nullptr), 3u);
  EXPECT_EQ(g_api.open(nullptr), 3u);
  EXPECT_STREQ(g_api.lastError(), "Window Handle Is Null");
  Open();
  EXPECT_STREQ(g_api.lastError(), "");
  NetCommAddress me{};
  me.lana = 0x55;
  ASSERT_EQ(g_api.address(&me), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(me.name), 16), "02005e102030    ");
  EXPECT_EQ(NetCommSession(me), 0);
}

// A peer may send any 32-bit type: system message numbers never reach the receiving window, so a
// packet typed WM_CLOSE, WM_DESTROY or WM_TIMER (whose lParam would be called) acts on nothing.
TEST_F(BeaconTest, PacketsTypedAsSystemMessagesAreDropped) {
  Open();
  NetCommAddress me{};
  g_api.address(&me);
  g_received.clear();
  for (UINT type : {UINT(WM_CLOSE), UINT(WM_DESTROY), UINT(WM_TIMER), UINT(WM_QUIT), 0x3FFu, 0x8000u, 0xFFFFFFFFu})
    ASSERT_EQ(SendTo(me, type, {0xCC, 0xCC, 0xCC, 0xCC}), 0u) << type;
  ASSERT_EQ(SendTo(me, 0x652, {'o', 'k'}), 0u);
  ASSERT_TRUE(PumpFor(1));
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].type, 0x652u);
  EXPECT_TRUE(IsWindow(Window()));
}

// Only the transport's own packets are packets: a receiver that asks about any other lParam (a
// message of its own) learns it is none, and a packet is freed once.
TEST_F(BeaconTest, OnlyPacketsTheTransportHandedOverAreFreedOrHaveASender) {
  Open();
  NetCommAddress me{};
  g_api.address(&me);
  uint8_t own[64] = {};
  NetCommAddress from{};
  EXPECT_EQ(g_api.sender(own + 32, &from), static_cast<DWORD>(NETCOMM_FAILED));
  EXPECT_EQ(g_api.freePacket(own + 32), static_cast<DWORD>(NETCOMM_FAILED));
  ASSERT_EQ(SendTo(me, 0x652, {'x'}), 0u);
  MSG m{};
  ASSERT_TRUE(pftest::WaitUntil([&] { return PeekMessageA(&m, Window(), 0x652, 0x652, PM_REMOVE) != 0; }));
  void* packet = reinterpret_cast<void*>(m.lParam);
  EXPECT_EQ(g_api.sender(packet, &from), static_cast<DWORD>(NETCOMM_OK));
  EXPECT_EQ(std::memcmp(from.name, me.name, 16), 0);
  EXPECT_EQ(g_api.freePacket(packet), static_cast<DWORD>(NETCOMM_OK));
  EXPECT_EQ(g_api.freePacket(packet), static_cast<DWORD>(NETCOMM_FAILED)) << "freed twice";
  EXPECT_EQ(g_api.sender(packet, &from), static_cast<DWORD>(NETCOMM_FAILED)) << "asked after its release";
}

TEST_F(BeaconTest, PacketsArriveWholeAcrossPieceBoundaries) {
  Open();
  NetCommAddress me{};
  g_api.address(&me);
  // Whole packets (header included) of one piece, exactly one piece, two pieces, and the largest.
  const size_t packets[] = {8, 15999, 16000, 16001, 31998, 31999, 65535};
  for (size_t i = 0; i < std::size(packets); ++i)
    ASSERT_EQ(SendTo(me, 0x650 + static_cast<UINT>(i), Pattern(packets[i] - 8, static_cast<int>(i))), 0u)
        << packets[i] << ": " << g_api.lastError();
  ASSERT_TRUE(PumpFor(std::size(packets)));
  ASSERT_EQ(g_received.size(), std::size(packets));
  // Each packet came on its own session; each is looked up by its type.
  for (size_t i = 0; i < std::size(packets); ++i) {
    const Received* r = nullptr;
    for (const auto& x : g_received)
      if (x.type == 0x650 + i) r = &x;
    ASSERT_NE(r, nullptr) << packets[i];
    EXPECT_EQ(r->payload, Pattern(packets[i] - 8, static_cast<int>(i))) << packets[i];
    EXPECT_EQ(r->sender, "02005e102030    ");
  }
  std::vector<uint8_t> big(65535 - 7);
  NetCommAddress to = me;
  ASSERT_EQ(g_api.connect(&to), 0u);
  EXPECT_EQ(g_api.send(NetCommSession(to), 0x650, static_cast<DWORD>(big.size()), big.data()), 3u)
      << "a packet over 65535 bytes is refused";
  g_api.hangup(NetCommSession(to));
}

// Many packets from one station, small ones after the longest (five pieces, slower to collect),
// with every core kept busy: each arrives after the one sent before it.
TEST_F(BeaconTest, PacketsFromOneSenderArriveInTheOrderSent) {
  Open();
  NetCommAddress me{};
  g_api.address(&me);
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  unsigned cores = std::max(2u, 2 * std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores; ++i)
    load.emplace_back([&stop] {
      volatile uint64_t x = 0;
      while (!stop) x = x * 6364136223846793005ull + 1;
    });
  constexpr int kPackets = 80;
  for (int i = 0; i < kPackets; ++i) {
    size_t size = i % 2 == 0 ? 65535 - 8 : 2;
    std::vector<uint8_t> payload = Pattern(size, i);
    payload[0] = static_cast<uint8_t>(i);
    payload[1] = static_cast<uint8_t>(i >> 8);
    ASSERT_EQ(SendTo(me, 0x660, payload), 0u) << i << ": " << g_api.lastError();
  }
  bool all = PumpFor(kPackets);
  stop = true;
  for (auto& t : load) t.join();
  ASSERT_TRUE(all) << g_received.size();
  ASSERT_EQ(g_received.size(), static_cast<size_t>(kPackets));
  for (int i = 0; i < kPackets; ++i) {
    const auto& p = g_received[static_cast<size_t>(i)].payload;
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0] | (p[1] << 8), i) << "packet " << i << " arrived out of order";
  }
}

// Closing ends the listens, their threads and the name: nobody answers the station's name until
// it opens again, and then packets arrive as before.
TEST_F(BeaconTest, CloseEndsEverythingAndTheTransportOpensAgain) {
  Open();
  NetCommAddress me{};
  g_api.address(&me);
  ASSERT_EQ(SendTo(me, 0x670, {1}), 0u);
  ASSERT_TRUE(PumpFor(1));
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(g_api.close(0), 0u);
    opened_ = false;
    // The name is gone from the table: a call finds no one.
    NCB a{};
    a.ncb_command = NCBADDNAME;
    std::memcpy(a.ncb_name, "CLOSEPROBE      ", 16);
    UCHAR added = Netbios(&a);
    EXPECT_TRUE(added == NRC_GOODRET || added == NRC_DUPNAME);
    NCB c{};
    c.ncb_command = NCBCALL;
    std::memcpy(c.ncb_name, "CLOSEPROBE      ", 16);
    std::memcpy(c.ncb_callname, me.name, 16);
    c.ncb_rto = c.ncb_sto = 2;
    EXPECT_NE(Netbios(&c), NRC_GOODRET) << "a closed station still answers";
    Open();
    g_received.clear();
    ASSERT_EQ(SendTo(me, 0x671 + static_cast<UINT>(round), {2, 3}), 0u) << g_api.lastError();
    ASSERT_TRUE(PumpFor(1));
    EXPECT_EQ(g_received[0].type, 0x671u + static_cast<UINT>(round));
  }
}

TEST_F(BeaconTest, CallingANameNobodyHasFails) {
  Open();
  NetCommAddress nobody{};
  std::memcpy(nobody.name, "0000deadbeef    ", 16);
  EXPECT_EQ(g_api.connect(&nobody), 3u);
  EXPECT_EQ(NetCommSession(nobody), 0) << "no session written";
  EXPECT_EQ(g_api.connect(nullptr), 3u);
}

TEST_F(BeaconTest, ASilentSessionLosesItsReceive) {
  // A transport opened with a short receive wait, the usual one put back after the case.
  if (opened_) {
    g_api.close(0);
    opened_ = false;
  }
  WritePrivateProfileStringA("NetComm", "ReceiveWait", "500", "Vuririzo.ini");
  struct Restore {
    ~Restore() {
      WritePrivateProfileStringA("NetComm", "ReceiveWait", nullptr, "Vuririzo.ini");
      g_api.close(0);
      opened_ = false;
    }
  } restore;
  Open();
  pf::ClearJournal("debug");
  // A caller that says nothing for longer than the receive wait.
  NCB a{};
  a.ncb_command = NCBADDNAME;
  std::memcpy(a.ncb_name, "QUIETCALLER     ", 16);
  UCHAR added = Netbios(&a);
  ASSERT_TRUE(added == NRC_GOODRET || added == NRC_DUPNAME);
  NCB c{};
  c.ncb_command = NCBCALL;
  std::memcpy(c.ncb_name, "QUIETCALLER     ", 16);
  std::memcpy(c.ncb_callname, "02005e102030    ", 16);
  ASSERT_EQ(Netbios(&c), NRC_GOODRET);
  struct HangUp {
    UCHAR lsn;
    ~HangUp() {
      NCB h{};
      h.ncb_command = NCBHANGUP;
      h.ncb_lsn = lsn;
      Netbios(&h);
    }
  } hangUp{c.ncb_lsn};
  ASSERT_TRUE(pftest::WaitUntil(GaveUpAReceive, 120, Pump)) << "the silent session kept its receive";
  uint8_t late[8 + 3] = {0x51, 0x06, 0, 0, 3, 0, 0, 0, 'l', 'a', 't'};
  NCB s{};
  s.ncb_command = NCBSEND;
  s.ncb_lsn = c.ncb_lsn;
  s.ncb_buffer = late;
  s.ncb_length = sizeof late;
  Netbios(&s);
  // A packet on a fresh session still arrives, and only that one: closing waits for every
  // receive still running, so whatever they took is in the queue once it returns.
  NetCommAddress me{};
  g_api.address(&me);
  ASSERT_EQ(SendTo(me, 0x652, {'o', 'n', 't', 'i', 'm', 'e'}), 0u);
  ASSERT_TRUE(PumpFor(1));
  ASSERT_EQ(g_api.close(0), 0u);
  opened_ = false;
  Pump();
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].type, 0x652u);
}

TEST_F(BeaconTest, AStationInAnotherProcessAnswersItsAuthenticatedSender) {
  Open();
  pftest::TempDir dir;
  dir.mkdir("home");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PF_", 0) != 0) env.push_back(*e);
  env.push_back("PF_HOME=" + dir.host("home"));
  env.push_back("PF_NET_NAMES=" + pftest::LayerHome() + "/netnames");
  env.push_back("PF_NET_KEY=" + pftest::LayerHome() + "/netkey");
  env.push_back("PF_NET_ADAPTER=020000aa0001");
  std::vector<char*> ev;
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);
  std::string prog = pftest::ProgramDir() + "/netcomm_echo";
  char* av[] = {prog.data(), nullptr};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, av, ev.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  // A case that stops early ends the echo station too (it would wait for its last packet forever).
  struct EndEcho {
    pid_t& pid;
    ~EndEcho() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } endEcho{pid};
  std::string line;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') line += ch;
  close(fds[0]);
  ASSERT_EQ(line, "ready 020000aa0001    ");

  NetCommAddress echo{};
  std::memcpy(echo.name, "020000aa0001    ", 16);
  std::vector<uint8_t> payload = Pattern(31990, 7);
  ASSERT_EQ(SendTo(echo, 0x553, payload), 0u) << g_api.lastError();
  ASSERT_EQ(SendTo(echo, 0x551, {1, 2, 3}), 0u);
  ASSERT_TRUE(PumpFor(2));
  for (const auto& r : g_received) {
    EXPECT_EQ(r.sender, "020000aa0001    ");
    if (r.type == 0x653) EXPECT_EQ(r.payload, payload);
    else EXPECT_EQ(r.type, 0x651u);
  }
  ASSERT_EQ(SendTo(echo, 0x7FF, {}), 0u);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- the thunk build

struct ThunkCall {
  DWORD number;
  std::vector<uint8_t> block;
};
std::vector<ThunkCall> g_thunkCalls;
void* g_sentPayload = nullptr;

DWORD WINAPI RecordingThunk(LPVOID block, DWORD number, LPVOID*) {
  static const size_t sizes[] = {4, 4, 4, 18, 2, 18, 10, 2, 2, 4, 0};
  ThunkCall c{number, {}};
  if (block && number < 11) c.block.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + sizes[number]);
  if (number == 5) static_cast<uint8_t*>(block)[16] = 9;  // the session the 16-bit side made
  if (number == 6) g_sentPayload = ThunkBlock::PointerAt(static_cast<uint8_t*>(block), 6);
  g_thunkCalls.push_back(c);
  return number == 10 ? 7 : 0;
}

TEST(BeaconThunkTest, WithoutItsThunkEveryCallFails) {
  HMODULE m = LoadLibraryA("beaconthunk.DLL");
  EXPECT_EQ(m, nullptr) << "the load answers the thunk's registration";
  m = LoadLibraryExA("beaconthunk.DLL", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(m, nullptr);
  auto open = reinterpret_cast<PFN_OpenNetComm>(GetProcAddress(m, "_OpenNetCommServer"));
  auto error = reinterpret_cast<PFN_NetGetLastError>(GetProcAddress(m, "_NetGetLastError"));
  auto send = reinterpret_cast<PFN_SendNetCommMessage>(GetProcAddress(m, "_SendNetCommMessage"));
  EXPECT_EQ(open(reinterpret_cast<HWND>(0x1234)), 3u);
  EXPECT_EQ(send(1, 0x650, 0, nullptr), 3u);
  EXPECT_STREQ(error(), "Thunk Error");
  FreeLibrary(m);
}

TEST(BeaconThunkTest, CallsTravelAsNumberedParameterBlocks) {
  PfRegisterThunkDispatcher("beacon16.dll", "UTPROC", RecordingThunk);
  HMODULE m = LoadLibraryA("beaconthunk.DLL");
  ASSERT_NE(m, nullptr);
  g_thunkCalls.clear();
  auto open = reinterpret_cast<PFN_OpenNetComm>(GetProcAddress(m, "_OpenNetCommClient"));
  auto connect = reinterpret_cast<PFN_NetEstablishConnection>(GetProcAddress(m, "_NetEstablishConnection"));
  auto send = reinterpret_cast<PFN_SendNetCommMessage>(GetProcAddress(m, "_SendNetCommMessage"));
  auto hangup = reinterpret_cast<PFN_NetCommTerminateConnection>(GetProcAddress(m, "_NetCommTerminateConnection"));
  auto error = reinterpret_cast<PFN_NetGetLastError>(GetProcAddress(m, "_NetGetLastError"));
  ASSERT_EQ(open(reinterpret_cast<HWND>(0x00012345)), 0u);
  NetCommAddress a{};
  std::memcpy(a.name, "SERVER          ", 16);
  ASSERT_EQ(connect(&a), 0u);
  EXPECT_EQ(NetCommSession(a), 9) << "the address is copied back";
  static const char payloadBytes[] = "job";
  const void* payload = payloadBytes;
  ASSERT_EQ(send(0x10009, 0x650, 0x1234, payload), 0u);
  ASSERT_EQ(hangup(9), 0u);
  EXPECT_STREQ(error(), "16-bit transport error 7");
  ASSERT_EQ(g_thunkCalls.size(), 5u);
  EXPECT_EQ(g_thunkCalls[0].number, 1u);
  EXPECT_EQ(g_thunkCalls[0].block, (std::vector<uint8_t>{0x45, 0x23, 0x01, 0x00}));
  EXPECT_EQ(g_thunkCalls[1].number, 5u);
  EXPECT_EQ(g_thunkCalls[2].number, 6u);
  // u16 connection, type and length, then the payload's pin, high half first, valid during the call.
  EXPECT_EQ(std::vector<uint8_t>(g_thunkCalls[2].block.begin(), g_thunkCalls[2].block.begin() + 6),
            (std::vector<uint8_t>{0x09, 0x00, 0x50, 0x06, 0x34, 0x12}));
  EXPECT_EQ(g_sentPayload, payload);
  EXPECT_EQ(g_thunkCalls[3].number, 8u);
  EXPECT_EQ(g_thunkCalls[3].block, (std::vector<uint8_t>{0x09, 0x00}));
  EXPECT_EQ(g_thunkCalls[4].number, 10u);
  FreeLibrary(m);
  PfRegisterThunkDispatcher("beacon16.dll", "UTPROC", nullptr);
}

}  // namespace
