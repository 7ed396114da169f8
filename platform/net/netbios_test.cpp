// NetBIOS over the layer's network: commands, sessions within one station, and stations in
// processes of their own (on loopback, and as root in network namespaces the test makes).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "netinternal.h"
#include "pf/netbios.h"
#include "pfi/config.h"
#include "pftest.h"


namespace {

void NbPad(UCHAR* out, const std::string& in) {
  std::memset(out, ' ', NCBNAMSZ);
  std::memcpy(out, in.data(), std::min<size_t>(in.size(), NCBNAMSZ));
}

UCHAR NbCmd(NCB& n, UCHAR command) {
  n.ncb_command = command;
  return Netbios(&n);
}

// Every case starts a fresh engine on LANA 0 = 127.0.0.1 with short waits.
class NetbiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PF_NET_LISTEN_WAIT", "300", 1);
    unsetenv("PF_NET_LANAS");
    unsetenv("PF_NET_ADAPTER");
    Restart();
  }
  void TearDown() override { pf::net::ResetNetbiosForTests(); }
  void Restart() {
    pf::net::ResetNetbiosForTests();
    pf::ResetConfigForTests();
  }
  UCHAR Reset(UCHAR lana = 0) {
    NCB n{};
    n.ncb_lana_num = lana;
    n.ncb_callname[0] = 20;
    n.ncb_callname[1] = 4;
    return NbCmd(n, NCBRESET);
  }
  UCHAR Add(const std::string& name, UCHAR lana = 0) {
    NCB n{};
    n.ncb_lana_num = lana;
    NbPad(n.ncb_name, name);
    return NbCmd(n, NCBADDNAME);
  }
  // Posts an asynchronous listen for `local` from any caller; completion sets the block's event.
  void PostListen(NCB& l, const std::string& local, HANDLE event) {
    l = NCB{};
    NbPad(l.ncb_name, local);
    NbPad(l.ncb_callname, "*");
    l.ncb_event = event;
    ASSERT_EQ(NbCmd(l, NCBLISTEN | ASYNCH), NRC_PENDING);
  }
  UCHAR Call(const std::string& local, const std::string& called, UCHAR& lsn, UCHAR rto = 0) {
    NCB c{};
    NbPad(c.ncb_name, local);
    NbPad(c.ncb_callname, called);
    c.ncb_rto = rto;
    UCHAR rc = NbCmd(c, NCBCALL);
    lsn = c.ncb_lsn;
    return rc;
  }
  UCHAR Send(UCHAR lsn, const std::vector<UCHAR>& data) {
    NCB s{};
    s.ncb_lsn = lsn;
    s.ncb_buffer = const_cast<UCHAR*>(data.data());
    s.ncb_length = static_cast<WORD>(data.size());
    return NbCmd(s, NCBSEND);
  }
  UCHAR Receive(UCHAR lsn, std::vector<UCHAR>& out, size_t room = 65535) {
    out.assign(room, 0);
    NCB r{};
    r.ncb_lsn = lsn;
    r.ncb_buffer = out.data();
    r.ncb_length = static_cast<WORD>(room);
    UCHAR rc = NbCmd(r, NCBRECV);
    out.resize(r.ncb_length);
    return rc;
  }
  UCHAR Hangup(UCHAR lsn) {
    NCB h{};
    h.ncb_lsn = lsn;
    return NbCmd(h, NCBHANGUP);
  }
  // A session from "BETA" to "ALPHA" on this station: `callee` is ALPHA's end.
  void Connect(UCHAR& caller, UCHAR& callee, UCHAR rto = 0) {
    ASSERT_EQ(Reset(), NRC_GOODRET);
    ASSERT_EQ(Add("ALPHA"), NRC_GOODRET);
    ASSERT_EQ(Add("BETA"), NRC_GOODRET);
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    NCB l;
    PostListen(l, "ALPHA", ev);
    l.ncb_rto = rto;
    ASSERT_EQ(Call("BETA", "ALPHA", caller, rto), NRC_GOODRET);
    ASSERT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ev);
    ASSERT_EQ(l.ncb_retcode, NRC_GOODRET);
    ASSERT_EQ(l.ncb_cmd_cplt, NRC_GOODRET);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(l.ncb_callname), 16), "BETA            ");
    callee = l.ncb_lsn;
    EXPECT_NE(caller, callee);
  }
};

TEST_F(NetbiosTest, CommandsAnswerTheirCodes) {
  setenv("PF_NET_LANAS", "127.0.0.1;127.0.0.2", 1);
  Restart();
  LANA_ENUM e{};
  NCB n{};
  n.ncb_buffer = reinterpret_cast<UCHAR*>(&e);
  n.ncb_length = sizeof e;
  ASSERT_EQ(NbCmd(n, NCBENUM), NRC_GOODRET);
  ASSERT_EQ(e.length, 2);
  EXPECT_EQ(e.lana[0], 0);
  EXPECT_EQ(e.lana[1], 1);

  EXPECT_EQ(Add("EARLY"), 0x34) << "a name before the reset";
  EXPECT_EQ(Reset(2), NRC_BRIDGE);
  ASSERT_EQ(Reset(0), NRC_GOODRET);
  ASSERT_EQ(Reset(1), NRC_GOODRET);
  struct Case {
    const char* what;
    std::string name;
    UCHAR lana;
    UCHAR rc;
  } cases[] = {
      {"first name", "ONE", 0, NRC_GOODRET},
      {"same name twice", "ONE", 0, NRC_DUPNAME},
      {"same name on the other LANA", "ONE", 1, NRC_GOODRET},
      {"wild-card name", "*", 0, NRC_ILLNN},
      {"second name", "TWO", 0, NRC_GOODRET},
      {"third name", "THREE", 0, NRC_GOODRET},
      {"fourth name", "FOUR", 0, NRC_GOODRET},
      {"past the four names the reset asked for", "FIVE", 0, NRC_NAMTFUL},
  };
  for (const auto& c : cases) EXPECT_EQ(Add(c.name, c.lana), c.rc) << c.what;

  NCB d{};
  NbPad(d.ncb_name, "NOBODY");
  EXPECT_EQ(NbCmd(d, NCBDELNAME), NRC_NOWILD);
  NbPad(d.ncb_name, "TWO");
  EXPECT_EQ(NbCmd(d, NCBDELNAME), NRC_GOODRET);
  EXPECT_EQ(Add("FIVE"), NRC_GOODRET) << "the deleted name's room is free again";

  UCHAR lsn = 0;
  EXPECT_EQ(Call("NOTMINE", "ONE", lsn), NRC_NOWILD) << "calling from a name not added";
  NCB h{};
  h.ncb_lsn = 77;
  EXPECT_EQ(NbCmd(h, NCBHANGUP), NRC_SNUMOUT);
  NCB x{};
  EXPECT_EQ(NbCmd(x, 0x7F), NRC_ILLCMD);
}

TEST_F(NetbiosTest, AdapterStatusAnswersTheConfiguredAddressAndNames) {
  setenv("PF_NET_ADAPTER", "00:1b:2C:3d:4e:5f", 1);
  Restart();
  ASSERT_EQ(Reset(), NRC_GOODRET);
  ASSERT_EQ(Add("STATION"), NRC_GOODRET);
  std::vector<UCHAR> buf(420);
  NCB n{};
  NbPad(n.ncb_callname, "*");
  n.ncb_buffer = buf.data();
  n.ncb_length = static_cast<WORD>(buf.size());
  ASSERT_EQ(NbCmd(n, NCBASTAT), NRC_GOODRET);
  ADAPTER_STATUS st;
  std::memcpy(&st, buf.data(), sizeof st);
  const UCHAR want[6] = {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
  EXPECT_EQ(std::memcmp(st.adapter_address, want, 6), 0);
  ASSERT_EQ(st.name_count, 1);
  NAME_BUFFER nb;
  std::memcpy(&nb, buf.data() + sizeof st, sizeof nb);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(nb.name), 16), "STATION         ");
  n.ncb_length = 20;
  EXPECT_EQ(NbCmd(n, NCBASTAT), NRC_BUFLEN);
}

TEST_F(NetbiosTest, SessionMessagesKeepTheirBoundariesUntilTheHangUp) {
  UCHAR caller = 0, callee = 0;
  Connect(caller, callee);
  std::vector<size_t> sizes = {1, 15999, 16000, 31998, 65535, 0};
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::vector<UCHAR> m(sizes[i]);
    for (size_t k = 0; k < m.size(); ++k) m[k] = static_cast<UCHAR>(k * 7 + i);
    ASSERT_EQ(Send(caller, m), NRC_GOODRET) << sizes[i];
  }
  ASSERT_EQ(Send(callee, {'u', 'p'}), NRC_GOODRET);
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::vector<UCHAR> got;
    ASSERT_EQ(Receive(callee, got), NRC_GOODRET) << sizes[i];
    ASSERT_EQ(got.size(), sizes[i]);
    for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], static_cast<UCHAR>(k * 7 + i)) << sizes[i];
  }
  std::vector<UCHAR> back;
  ASSERT_EQ(Receive(caller, back), NRC_GOODRET);
  EXPECT_EQ(back, (std::vector<UCHAR>{'u', 'p'}));

  // A buffer too small takes the message in parts.
  ASSERT_EQ(Send(caller, {'a', 'b', 'c', 'd', 'e'}), NRC_GOODRET);
  std::vector<UCHAR> part;
  ASSERT_EQ(Receive(callee, part, 3), NRC_INCOMP);
  EXPECT_EQ(part, (std::vector<UCHAR>{'a', 'b', 'c'}));
  ASSERT_EQ(Receive(callee, part, 3), NRC_GOODRET);
  EXPECT_EQ(part, (std::vector<UCHAR>{'d', 'e'}));

  // What was sent before the hang-up still arrives; then the session is closed and gone.
  ASSERT_EQ(Send(caller, {'z'}), NRC_GOODRET);
  ASSERT_EQ(Hangup(caller), NRC_GOODRET);
  ASSERT_EQ(Receive(callee, part), NRC_GOODRET);
  EXPECT_EQ(part, (std::vector<UCHAR>{'z'}));
  EXPECT_EQ(Receive(callee, part), NRC_SCLOSED);
  EXPECT_EQ(Receive(callee, part), NRC_SNUMOUT);
  EXPECT_EQ(Send(caller, {'z'}), NRC_SNUMOUT);
}

TEST_F(NetbiosTest, CallsWithoutAnswerFail) {
  ASSERT_EQ(Reset(), NRC_GOODRET);
  ASSERT_EQ(Add("ME"), NRC_GOODRET);
  ASSERT_EQ(Add("IDLE"), NRC_GOODRET);
  UCHAR lsn = 0;
  EXPECT_EQ(Call("ME", "NOSUCHNAME", lsn), NRC_NOCALL) << "a name nobody added";
  EXPECT_EQ(Call("ME", "IDLE", lsn), NRC_NOCALL) << "a name without a listen";
  // A listen for one caller only does not answer another.
  NCB l{};
  NbPad(l.ncb_name, "IDLE");
  NbPad(l.ncb_callname, "SOMEONE");
  ASSERT_EQ(NbCmd(l, NCBLISTEN | ASYNCH), NRC_PENDING);
  EXPECT_EQ(Call("ME", "IDLE", lsn), NRC_NOCALL);
  NCB c{};
  c.ncb_buffer = reinterpret_cast<UCHAR*>(&l);
  EXPECT_EQ(NbCmd(c, NCBCANCEL), NRC_GOODRET);
  EXPECT_EQ(l.ncb_retcode, NRC_CMDCAN);
}

TEST_F(NetbiosTest, ReceiveTimesOutAndIsCancelled) {
  UCHAR caller = 0, callee = 0;
  Connect(caller, callee, 1);  // receives wait 500 ms
  std::vector<UCHAR> got;
  EXPECT_EQ(Receive(callee, got), NRC_CMDTMO);
  EXPECT_EQ(Receive(caller, got), NRC_CMDTMO);
  // The session stands after a time-out.
  ASSERT_EQ(Send(caller, {'k'}), NRC_GOODRET);
  ASSERT_EQ(Receive(callee, got), NRC_GOODRET);

  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<UCHAR> buf(100);
  NCB r{};
  r.ncb_lsn = callee;
  r.ncb_buffer = buf.data();
  r.ncb_length = 100;
  r.ncb_event = ev;
  r.ncb_command = NCBRECV | ASYNCH;
  // Without a time-out of its own the session's is used; cancel it before it ends.
  ASSERT_EQ(Netbios(&r), NRC_PENDING);
  NCB c{};
  c.ncb_buffer = reinterpret_cast<UCHAR*>(&r);
  UCHAR cancelled = NbCmd(c, NCBCANCEL);
  ASSERT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  if (cancelled == NRC_GOODRET) EXPECT_EQ(r.ncb_retcode, NRC_CMDCAN);
  else EXPECT_EQ(r.ncb_retcode, NRC_CMDTMO) << "the receive ended on its own first";
  EXPECT_EQ(NbCmd(c, NCBCANCEL), NRC_CANOCCR) << "cancelling a command already done";
  CloseHandle(ev);
}

// ---- stations in processes of their own

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child StartStation(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> argv = prefix;
  argv.push_back(pftest::ProgramDir() + "/pfnet_station");
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("PF_", 0) != 0) envs.push_back(v);
  }
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char*> ev;
  for (auto& e : envs) ev.push_back(e.data());
  ev.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  Child c;
  if (posix_spawnp(&c.pid, av[0], &fa, nullptr, av.data(), ev.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  c.out = fds[0];
  return c;
}

std::string ReadLine(int fd) {
  std::string s;
  char ch;
  while (read(fd, &ch, 1) == 1 && ch != '\n') s += ch;
  return s;
}

int Finish(Child& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> StationEnv(const pftest::TempDir& dir, const std::string& home, const std::string& key,
                                    const std::string& adapter) {
  return {"PF_HOME=" + dir.host(home), "PF_NET_NAMES=" + pftest::LayerHome() + "/netnames", "PF_NET_KEY=" + key,
          "PF_NET_ADAPTER=" + adapter, "PF_NET_LISTEN_WAIT=300"};
}

TEST_F(NetbiosTest, OnlyStationsWithTheKeyAreHeard) {
  pftest::TempDir dir;
  dir.mkdir("a");
  dir.mkdir("b");
  std::string good = pftest::LayerHome() + "/netkey";
  std::string bad = dir.write("otherkey", "0123456789abcdef-not-the-users-key");
  chmod(bad.c_str(), 0600);
  std::string loose = dir.write("loosekey", "0123456789abcdef-readable-by-all");
  chmod(loose.c_str(), 0644);

  ASSERT_EQ(Reset(), NRC_GOODRET);  // makes the user's key
  ASSERT_EQ(Add("HOME"), NRC_GOODRET);
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  NCB l;
  PostListen(l, "HOME", ev);

  Child wrong = StartStation({"call", "INTRUDER", "HOME", "forged"}, StationEnv(dir, "a", bad, "020000000011"));
  EXPECT_EQ(Finish(wrong), NRC_NOCALL);
  Child lax = StartStation({"call", "LAX", "HOME", "forged"}, StationEnv(dir, "a", loose, "020000000012"));
  EXPECT_EQ(Finish(lax), NRC_SYSTEM) << "a key others may read is refused";
  EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "nothing reached the listen";

  Child friendly = StartStation({"call", "FRIEND", "HOME", "hello", "there"}, StationEnv(dir, "b", good, "020000000013"));
  ASSERT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(l.ncb_retcode, NRC_GOODRET);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(l.ncb_callname), 16), "FRIEND          ");
  std::vector<UCHAR> got;
  ASSERT_EQ(Receive(l.ncb_lsn, got), NRC_GOODRET);
  EXPECT_EQ(std::string(got.begin(), got.end()), "hello");
  ASSERT_EQ(Receive(l.ncb_lsn, got), NRC_GOODRET);
  EXPECT_EQ(std::string(got.begin(), got.end()), "there");
  EXPECT_EQ(Receive(l.ncb_lsn, got), NRC_SCLOSED);
  EXPECT_EQ(Finish(friendly), 0);
  CloseHandle(ev);
}

TEST_F(NetbiosTest, AnotherStationsNameIsInUse) {
  pftest::TempDir dir;
  dir.mkdir("a");
  ASSERT_EQ(Reset(), NRC_GOODRET);
  Child server = StartStation({"serve", "TAKEN"}, StationEnv(dir, "a", pftest::LayerHome() + "/netkey", "020000000021"));
  ASSERT_EQ(ReadLine(server.out), "ready");
  EXPECT_EQ(Add("TAKEN"), NRC_INUSE);
  ASSERT_EQ(Add("CALLER"), NRC_GOODRET);
  UCHAR lsn = 0;
  ASSERT_EQ(Call("CALLER", "TAKEN", lsn), NRC_GOODRET);
  ASSERT_EQ(Send(lsn, {'h', 'i'}), NRC_GOODRET);
  EXPECT_EQ(ReadLine(server.out), "hi");
  ASSERT_EQ(Hangup(lsn), NRC_GOODRET);
  EXPECT_EQ(Finish(server), 0);
  // The name went with its station.
  EXPECT_EQ(Add("TAKEN"), NRC_GOODRET);
}

// A station that ends while messages keep coming: its session readers are stopped before the
// process's clean-up, and it ends with its own status.
TEST_F(NetbiosTest, AStationEndsCleanlyWhileMessagesArrive) {
  pftest::TempDir dir;
  dir.mkdir("a");
  ASSERT_EQ(Reset(), NRC_GOODRET);
  ASSERT_EQ(Add("STREAMER"), NRC_GOODRET);
  for (int round = 0; round < 3; ++round) {
    Child server = StartStation({"serve-exit", "LEAVER", "20"},
                                StationEnv(dir, "a", pftest::LayerHome() + "/netkey", "020000000031"));
    ASSERT_EQ(ReadLine(server.out), "ready");
    UCHAR lsn = 0;
    ASSERT_EQ(Call("STREAMER", "LEAVER", lsn), NRC_GOODRET);
    std::vector<UCHAR> block(60000, 'x');
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000 && Send(lsn, block) == NRC_GOODRET) {
    }
    Hangup(lsn);
    EXPECT_EQ(Finish(server), 0) << "round " << round;
  }
}

// Two stations in network namespaces of their own, joined by a virtual link: each binds and calls
// only its own address.
TEST_F(NetbiosTest, StationsInNetworkNamespaces) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (system("ip netns list >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ip netns here";
  std::string tag = std::to_string(getpid() % 100000);
  std::string a = "pfnbA" + tag, b = "pfnbB" + tag;
  std::string setup = "ip netns add " + a + " && ip netns add " + b + " && ip link add va" + tag +
                      " type veth peer name vb" + tag + " && ip link set va" + tag + " netns " + a +
                      " && ip link set vb" + tag + " netns " + b + " && ip -n " + a + " addr add 10.231.0.1/24 dev va" +
                      tag + " && ip -n " + b + " addr add 10.231.0.2/24 dev vb" + tag + " && ip -n " + a +
                      " link set va" + tag + " up && ip -n " + b + " link set vb" + tag + " up && ip -n " + a +
                      " link set lo up && ip -n " + b + " link set lo up";
  struct Cleanup {
    std::string a, b;
    ~Cleanup() { (void)!system(("ip netns del " + a + " 2>/dev/null; ip netns del " + b + " 2>/dev/null").c_str()); }
  } cleanup{a, b};
  if (system(setup.c_str()) != 0) GTEST_SKIP() << "cannot make network namespaces here";
  pftest::TempDir dir;
  dir.mkdir("a");
  dir.mkdir("b");
  std::string key = pftest::LayerHome() + "/netkey";
  ASSERT_EQ(Reset(), NRC_GOODRET);  // makes the user's key
  auto envA = StationEnv(dir, "a", key, "020000000031");
  envA.push_back("PF_NET_LANAS=10.231.0.1");
  auto envB = StationEnv(dir, "b", key, "020000000032");
  envB.push_back("PF_NET_LANAS=10.231.0.2");
  Child server = StartStation({"serve", "NSSERVER"}, envA, {"ip", "netns", "exec", a});
  ASSERT_EQ(ReadLine(server.out), "ready");
  Child client = StartStation({"call", "NSCLIENT", "NSSERVER", "across"}, envB, {"ip", "netns", "exec", b});
  EXPECT_EQ(Finish(client), 0);
  EXPECT_EQ(ReadLine(server.out), "across");
  EXPECT_EQ(Finish(server), 0);
}

}  // namespace
