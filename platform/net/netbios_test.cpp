// NetBIOS over the layer's network: commands, sessions within one station, and stations in
// processes of their own (on loopback, and as root in network namespaces the test makes).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

// Fills a fixed 16-byte name field with no terminator: "ONE" becomes those three letters and 13
// spaces, and a longer name is cut. Comparisons of names elsewhere therefore spell out the
// trailing spaces.
void NbPad(UCHAR* out, const std::string& in) {
  std::memset(out, ' ', NCBNAMSZ);
  std::memcpy(out, in.data(), std::min<size_t>(in.size(), NCBNAMSZ));
}

// For a command with ASYNCH set, the returned code is the immediate answer, NRC_PENDING if it was
// accepted. The final result comes later in ncb_retcode, so the block must stay alive until then.
UCHAR NbCmd(NCB& n, UCHAR command) {
  n.ncb_command = command;
  return Netbios(&n);
}

// Every case starts a fresh engine on LANA 0 = 127.0.0.1 with short waits.
class NetbiosTest : public ::testing::Test {
 protected:
  // The variables are put in place before Restart drops the engine and the configuration. A test
  // that changes one afterwards has to call Restart again.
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
  // Adding a name before this command is refused, so tests start here. CommandsAnswerTheirCodes
  // expects four names to fit after this reset and a fifth to be turned away, so changing these
  // bytes can change its table.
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
    // Clears the whole block, so anything a caller wants beyond the names and the event has to be
    // set after this helper returns. The block and the event must outlive the listen, because its
    // completion writes to both.
    l = NCB{};
    NbPad(l.ncb_name, local);
    NbPad(l.ncb_callname, "*");
    l.ncb_event = event;
    ASSERT_EQ(NbCmd(l, NCBLISTEN | ASYNCH), NRC_PENDING);
  }
  // Time-outs in rto count units of 500 ms, and 0 means no time-out. lsn is copied out whatever
  // the result, so it names a session only when the return is NRC_GOODRET.
  UCHAR Call(const std::string& local, const std::string& called, UCHAR& lsn, UCHAR rto = 0) {
    NCB c{};
    NbPad(c.ncb_name, local);
    NbPad(c.ncb_callname, called);
    c.ncb_rto = rto;
    UCHAR rc = NbCmd(c, NCBCALL);
    lsn = c.ncb_lsn;
    return rc;
  }
  // The length field is a WORD, so 65535 bytes is the most one message can carry. The const_cast
  // is there because the block's buffer pointer is not const; a send just reads from it.
  UCHAR Send(UCHAR lsn, const std::vector<UCHAR>& data) {
    NCB s{};
    s.ncb_lsn = lsn;
    s.ncb_buffer = const_cast<UCHAR*>(data.data());
    s.ncb_length = static_cast<WORD>(data.size());
    return NbCmd(s, NCBSEND);
  }
  // Offers `room` bytes, then trims `out` to the count left in ncb_length. `room` must not exceed
  // 65535, since 65536 would become 0 in the WORD. The contents mean something after NRC_GOODRET
  // or NRC_INCOMP.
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
    // The listen is posted asynchronously before the call, since one thread plays both ends and a
    // call to a name without a listen fails.
    ASSERT_EQ(Reset(), NRC_GOODRET);
    ASSERT_EQ(Add("ALPHA"), NRC_GOODRET);
    ASSERT_EQ(Add("BETA"), NRC_GOODRET);
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    NCB l;
    PostListen(l, "ALPHA", ev);
    // PostListen clears the block, so the time-out can go in only now, ahead of the call that
    // completes the listen.
    l.ncb_rto = rto;
    ASSERT_EQ(Call("BETA", "ALPHA", caller, rto), NRC_GOODRET);
    ASSERT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ev);
    ASSERT_EQ(l.ncb_retcode, NRC_GOODRET);
    ASSERT_EQ(l.ncb_cmd_cplt, NRC_GOODRET);
    // Completion replaces the "*" in the listen's block with the caller's name.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(l.ncb_callname), 16), "BETA            ");
    callee = l.ncb_lsn;
    // Both ends live on one station, so each needs a session number of its own for sends and
    // receives to tell them apart.
    EXPECT_NE(caller, callee);
  }
};

TEST_F(NetbiosTest, CommandsAnswerTheirCodes) {
  // SetUp has already started an engine with the default list, so Restart is needed for the two
  // addresses to become LANAs 0 and 1.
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
  // Two LANAs are configured, numbered 0 and 1, so 2 is the first number out of range.
  EXPECT_EQ(Reset(2), NRC_BRIDGE);
  ASSERT_EQ(Reset(0), NRC_GOODRET);
  ASSERT_EQ(Reset(1), NRC_GOODRET);
  // The rows run in order and build on each other. On LANA 0, ONE, TWO, THREE and FOUR fill the
  // table; the duplicate, the wild card and the ONE on LANA 1 take none of its room, so FIVE is
  // the first to be refused.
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
  // ASYNCH is the top bit, so 0x7F is a plain synchronous request with a code the engine does not
  // know.
  EXPECT_EQ(NbCmd(x, 0x7F), NRC_ILLCMD);
}

TEST_F(NetbiosTest, AdapterStatusAnswersTheConfiguredAddressAndNames) {
  // The colons and the mixed case are deliberate input: the answer must be the same six bytes
  // however the digits are written.
  setenv("PF_NET_ADAPTER", "00:1b:2C:3d:4e:5f", 1);
  Restart();
  ASSERT_EQ(Reset(), NRC_GOODRET);
  ASSERT_EQ(Add("STATION"), NRC_GOODRET);
  std::vector<UCHAR> buf(420);
  NCB n{};
  // "*" as the called name asks for the status of the local adapter.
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
  // The name entries follow directly after the fixed status part. Copying them out avoids reading
  // a struct at an address that may not be aligned for it.
  std::memcpy(&nb, buf.data() + sizeof st, sizeof nb);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(nb.name), 16), "STATION         ");
  // Twenty bytes cannot hold even the fixed status part, so the command reports the buffer length
  // as wrong.
  n.ncb_length = 20;
  EXPECT_EQ(NbCmd(n, NCBASTAT), NRC_BUFLEN);
}

TEST_F(NetbiosTest, SessionMessagesKeepTheirBoundariesUntilTheHangUp) {
  UCHAR caller = 0, callee = 0;
  Connect(caller, callee);
  // The list ends with the largest length a WORD can hold and with an empty message, which must
  // still arrive as a message of its own.
  std::vector<size_t> sizes = {1, 15999, 16000, 31998, 65535, 0};
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::vector<UCHAR> m(sizes[i]);
    // Each byte depends on its position and on its message: byte 3 of message 2 is 3 * 7 + 2 = 23.
    // Shifted data or messages out of order therefore fail the comparison.
    for (size_t k = 0; k < m.size(); ++k) m[k] = static_cast<UCHAR>(k * 7 + i);
    // All six messages, 129533 bytes, are sent before the first receive on this same thread. A
    // send that waited for its receiver would hang the test here.
    ASSERT_EQ(Send(caller, m), NRC_GOODRET) << sizes[i];
  }
  // Traffic the other way must not be mixed with the messages still queued for the callee.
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
  // Three of the five bytes fit, so NRC_INCOMP says the rest is kept; the next receive gets the
  // last two and NRC_GOODRET.
  ASSERT_EQ(Receive(callee, part, 3), NRC_INCOMP);
  EXPECT_EQ(part, (std::vector<UCHAR>{'a', 'b', 'c'}));
  ASSERT_EQ(Receive(callee, part, 3), NRC_GOODRET);
  EXPECT_EQ(part, (std::vector<UCHAR>{'d', 'e'}));

  // What was sent before the hang-up still arrives; then the session is closed and gone.
  ASSERT_EQ(Send(caller, {'z'}), NRC_GOODRET);
  ASSERT_EQ(Hangup(caller), NRC_GOODRET);
  ASSERT_EQ(Receive(callee, part), NRC_GOODRET);
  EXPECT_EQ(part, (std::vector<UCHAR>{'z'}));
  // The close is reported once, after the queued data. That report gives up the session number, so
  // the next receive finds no such session.
  EXPECT_EQ(Receive(callee, part), NRC_SCLOSED);
  EXPECT_EQ(Receive(callee, part), NRC_SNUMOUT);
  // The end that hung up loses its number at once, without a closing report.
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
  // A cancel finds its target through ncb_buffer, which holds the address of the pending block. It
  // also ends the listen before `l` goes out of scope.
  c.ncb_buffer = reinterpret_cast<UCHAR*>(&l);
  EXPECT_EQ(NbCmd(c, NCBCANCEL), NRC_GOODRET);
  // There is no event to wait for, so the test relies on the cancelled block being complete when
  // the cancel returns.
  EXPECT_EQ(l.ncb_retcode, NRC_CMDCAN);
}

TEST_F(NetbiosTest, ReceiveTimesOutAndIsCancelled) {
  UCHAR caller = 0, callee = 0;
  Connect(caller, callee, 1);  // receives wait 500 ms
  std::vector<UCHAR> got;
  // Connect gives the same time-out to the call and to the listen, so a receive at either end must
  // run out.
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
  // The cancel races with the session's 500 ms time-out. Either may win, so the result of the
  // cancel decides which final code the receive must show.
  UCHAR cancelled = NbCmd(c, NCBCANCEL);
  // The event is set on both outcomes, and waiting for it keeps `r` and its buffer in place until
  // the engine is done with them.
  ASSERT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  if (cancelled == NRC_GOODRET) EXPECT_EQ(r.ncb_retcode, NRC_CMDCAN);
  else EXPECT_EQ(r.ncb_retcode, NRC_CMDTMO) << "the receive ended on its own first";
  EXPECT_EQ(NbCmd(c, NCBCANCEL), NRC_CANOCCR) << "cancelling a command already done";
  CloseHandle(ev);
}

// ---- stations in processes of their own

struct Child {
  // Stays -1 when no process was started.
  pid_t pid = -1;
  // The read end of the pipe on the station's standard output. Finish closes it after the process
  // has ended.
  int out = -1;
};

Child StartStation(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::vector<std::string>& prefix = {}) {
  // A prefix such as "ip netns exec <name>" comes before the program, so it becomes the command
  // that is run and starts the station itself. posix_spawnp looks it up on PATH.
  std::vector<std::string> argv = prefix;
  argv.push_back(pftest::ProgramDir() + "/pfnet_station");
  argv.insert(argv.end(), args.begin(), args.end());
  // These are pointers into the strings of argv, so they are collected once argv has its final
  // contents.
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  std::vector<std::string> envs;
  // This process's own PF_ settings are left out, so a station sees just the ones passed in `env`
  // and not what SetUp or a test has set.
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
  // Without this close the parent would itself hold the pipe open for writing, and ReadLine would
  // wait forever on a station that ended without a full line.
  close(fds[1]);
  c.out = fds[0];
  return c;
}

// Reads one byte at a time so that nothing after the newline is consumed and the next call starts
// on the next line. At the end of the output it returns what it has, possibly an empty string.
std::string ReadLine(int fd) {
  std::string s;
  char ch;
  while (read(fd, &ch, 1) == 1 && ch != '\n') s += ch;
  return s;
}

// Waits without a limit and gives the exit status, which the tests compare with NetBIOS codes, or
// -1 if a signal ended the process. The pipe is closed after the wait so the station can write
// until it exits.
int Finish(Child& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each station has its own home and adapter address, but all share one names folder, through which
// they find each other. The key path is a parameter so a test can hand out a different key.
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
  // Owner-only access, so the contents are the one thing wrong with this key. The next file gets
  // mode 0644 to test the permission check instead.
  chmod(bad.c_str(), 0600);
  std::string loose = dir.write("loosekey", "0123456789abcdef-readable-by-all");
  chmod(loose.c_str(), 0644);

  ASSERT_EQ(Reset(), NRC_GOODRET);  // makes the user's key
  ASSERT_EQ(Add("HOME"), NRC_GOODRET);
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  NCB l;
  PostListen(l, "HOME", ev);

  Child wrong = StartStation({"call", "INTRUDER", "HOME", "forged"}, StationEnv(dir, "a", bad, "020000000011"));
  // With another key the caller learns no more than if nobody had answered. The key readable by
  // others fails differently, with NRC_SYSTEM.
  EXPECT_EQ(Finish(wrong), NRC_NOCALL);
  Child lax = StartStation({"call", "LAX", "HOME", "forged"}, StationEnv(dir, "a", loose, "020000000012"));
  EXPECT_EQ(Finish(lax), NRC_SYSTEM) << "a key others may read is refused";
  // Both stations have exited by now, so a wait of zero is enough to see that the listen is
  // untouched. The same listen then serves the caller with the right key.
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
  // Waiting for this line makes sure the name is registered; without it, the Add below could come
  // first and succeed.
  ASSERT_EQ(ReadLine(server.out), "ready");
  // NRC_INUSE is for a name held by another station, while a second Add on the same station gets
  // NRC_DUPNAME.
  EXPECT_EQ(Add("TAKEN"), NRC_INUSE);
  ASSERT_EQ(Add("CALLER"), NRC_GOODRET);
  UCHAR lsn = 0;
  ASSERT_EQ(Call("CALLER", "TAKEN", lsn), NRC_GOODRET);
  ASSERT_EQ(Send(lsn, {'h', 'i'}), NRC_GOODRET);
  EXPECT_EQ(ReadLine(server.out), "hi");
  ASSERT_EQ(Hangup(lsn), NRC_GOODRET);
  // The process has to be gone before the name is added again below.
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
  // The rounds reuse one name, so each also needs the previous station's name to have been
  // released.
  for (int round = 0; round < 3; ++round) {
    Child server = StartStation({"serve-exit", "LEAVER", "20"},
                                StationEnv(dir, "a", pftest::LayerHome() + "/netkey", "020000000031"));
    ASSERT_EQ(ReadLine(server.out), "ready");
    UCHAR lsn = 0;
    ASSERT_EQ(Call("STREAMER", "LEAVER", lsn), NRC_GOODRET);
    std::vector<UCHAR> block(60000, 'x');
    DWORD start = GetTickCount();
    // Sends until one fails because the station has left, or for about three seconds. The unsigned
    // subtraction stays right if the tick count wraps.
    while (GetTickCount() - start < 3000 && Send(lsn, block) == NRC_GOODRET) {
    }
    // The result is ignored because the session may already have ended with the station.
    Hangup(lsn);
    // A crash during the clean-up would come back as -1 from Finish, so 0 means an ordinary exit.
    EXPECT_EQ(Finish(server), 0) << "round " << round;
  }
}

// Two stations in network namespaces of their own, joined by a virtual link: each binds and calls
// only its own address.
TEST_F(NetbiosTest, StationsInNetworkNamespaces) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (pftest::Run({"ip", "netns", "list"}).code != 0) GTEST_SKIP() << "no ip netns here";
  // The process id keeps runs at the same time apart, and five digits at most keep the link names
  // within Linux's 15 characters: process 1234567 gives "va34567".
  std::string tag = std::to_string(getpid() % 100000);
  std::string a = "pfnbA" + tag, b = "pfnbB" + tag, va = "va" + tag, vb = "vb" + tag;
  // The order matters: the namespaces must exist before the link's ends move into them, and the
  // addresses are set after the move because moving an interface drops its addresses and takes it
  // down.
  const std::vector<std::vector<std::string>> setup = {
      {"ip", "netns", "add", a},
      {"ip", "netns", "add", b},
      {"ip", "link", "add", va, "type", "veth", "peer", "name", vb},
      {"ip", "link", "set", va, "netns", a},
      {"ip", "link", "set", vb, "netns", b},
      {"ip", "-n", a, "addr", "add", "10.231.0.1/24", "dev", va},
      {"ip", "-n", b, "addr", "add", "10.231.0.2/24", "dev", vb},
      {"ip", "-n", a, "link", "set", va, "up"},
      {"ip", "-n", b, "link", "set", vb, "up"},
      {"ip", "-n", a, "link", "set", "lo", "up"},
      {"ip", "-n", b, "link", "set", "lo", "up"}};
  // Runs on every way out of the test, including the skip when a set-up step fails part way.
  // Deleting a namespace also removes the virtual link whose end is inside it.
  struct Cleanup {
    std::string a, b;
    ~Cleanup() {
      pftest::Run({"ip", "netns", "del", a});
      pftest::Run({"ip", "netns", "del", b});
    }
  } cleanup{a, b};
  for (const auto& step : setup)
    if (pftest::Run(step).code != 0) GTEST_SKIP() << "cannot make network namespaces here";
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
  // The client has already finished, but the server's line waits in the pipe until it is read
  // here.
  EXPECT_EQ(ReadLine(server.out), "across");
  EXPECT_EQ(Finish(server), 0);
}

}  // namespace

namespace {

// The port a station's name listens on, from the name's file in the names folder.
int NbNamePort(const std::string& name) {
  // The file is named after the padded name in hex: "HOME" gives 484f4d45, then "20" twelve times,
  // then ".0". The name must have at most 16 characters, or the padding length would wrap around.
  std::string padded = name + std::string(16 - name.size(), ' ');
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : padded) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  std::ifstream in(pftest::LayerHome() + "/netnames/" + hex + ".0");
  std::string ip;
  // Stays 0 when the file is missing or cannot be read, which the caller checks for.
  int port = 0;
  in >> ip >> port;
  return port;
}

// A connection to the station's port from a loopback address of its own.
int NbConnectFrom(const char* from, int port) {
  // The source address is bound with port 0, so the kernel picks the port, and on Linux any
  // 127.x.x.x address works. The caller owns the descriptor; on failure it is closed and -1
  // returned.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from, &a.sin_addr);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A hello that calls `called`, with a nonce the sender never proves anything for.
std::vector<uint8_t> NbHello(const std::string& called) {
  // The 53 bytes are the tag at 0, a 1 at 4, the called name at 5, the caller at 21 and the nonce
  // at 37. Filling with spaces pads both names and leaves the nonce as 16 spaces.
  std::vector<uint8_t> h(4 + 1 + 16 + 16 + 16, ' ');
  std::memcpy(h.data(), "PFNB", 4);
  h[4] = 1;
  std::memcpy(h.data() + 5, called.data(), std::min<size_t>(called.size(), 16));
  std::memcpy(h.data() + 21, "INTRUDER", 8);
  return h;
}

}  // namespace

// Peers without the key connect and stay silent, or send hellos and never answer the challenge:
// they hold no listen and no unbounded number of threads, so a caller with the key gets through at
// once; and a hello is answered alike whether the name called is here or not.
TEST_F(NetbiosTest, KeylessPeersHoldNoListenAndLearnNoNames) {
  ASSERT_EQ(Reset(), NRC_GOODRET);
  ASSERT_EQ(Add("HOME"), NRC_GOODRET);
  ASSERT_EQ(Add("BETA"), NRC_GOODRET);
  const int port = NbNamePort("HOME");
  ASSERT_GT(port, 0);
  std::vector<int> held;
  for (int i = 0; i < 12; ++i) {
    int fd = NbConnectFrom("127.0.0.2", port);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> h = NbHello("HOME");
    ASSERT_EQ(write(fd, h.data(), h.size()), static_cast<ssize_t>(h.size()));
    held.push_back(fd);
  }
  // These connections send nothing at all. The station may turn some away, so a failed connect is
  // accepted here, unlike for the twelve with a hello above.
  for (int i = 0; i < 1000; ++i) {
    int fd = NbConnectFrom("127.0.0.3", port);
    if (fd >= 0) held.push_back(fd);
  }
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  NCB l;
  PostListen(l, "HOME", ev);
  UCHAR lsn = 0;
  ASSERT_EQ(Call("BETA", "HOME", lsn), NRC_GOODRET);
  ASSERT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(l.ncb_retcode, NRC_GOODRET);
  CloseHandle(ev);
  // The connections are held until the call has gone through; closing them sooner would take away
  // the load the test is about.
  for (int fd : held) close(fd);

  // The same answer for a name that is here and one that is not: a status byte and a challenge.
  auto answer = [&](const std::string& called) {
    int fd = NbConnectFrom("127.0.0.4", port);
    std::vector<uint8_t> h = NbHello(called);
    EXPECT_EQ(write(fd, h.data(), h.size()), static_cast<ssize_t>(h.size()));
    uint8_t buf[64];
    size_t got = 0;
    // A stream may deliver the answer in pieces, so this reads on until the status byte and the 48
    // bytes after it are in, or the peer closes. The larger buffer lets surplus bytes show up in
    // the count.
    while (got < 49) {
      ssize_t n = read(fd, buf + got, sizeof buf - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    close(fd);
    return std::make_pair(got, buf[0]);
  };
  // The length and the status byte must match for both names. The challenge bytes themselves are
  // not compared.
  auto known = answer("HOME"), unknown = answer("NOBODY");
  EXPECT_EQ(known.first, 49u);
  EXPECT_EQ(unknown.first, known.first);
  EXPECT_EQ(unknown.second, known.second);
}
