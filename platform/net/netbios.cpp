// NetBIOS over TCP on the station's configured addresses (see pf/netbios.h for the mapping).
//
// One engine per process holds the LANAs (a listening socket each, bound to its address), the names
// added on them, the sessions (one TCP connection each, read by a thread of its own into a queue of
// messages) and the pending listens. Every command runs in `Exec`; an asynchronous command runs
// `Exec` on a worker thread and then completes its block. Waits look at the command's cancel mark,
// so `NCBCANCEL` ends them.
//
// Session set-up on the wire (all numbers little-endian):
//   caller  -> "PFNB", version 1, called name (16), calling name (16), caller nonce (16)
//   callee  -> status (0 accepted for checking, 1 no such name or no listen), callee nonce (16),
//              callee proof (32)
//   caller  -> caller proof (32)
//   callee  -> verdict (0: the session stands)
// The proofs are HMAC-SHA-256 under the build-network key over both nonces and both names, so each
// side knows the other holds the key. Each session message is then: u32 length, the bytes, and a
// code keyed by the session (from both nonces) over its sequence number, length and bytes; a length
// of 0xFFFFFFFF (no bytes) is the hang-up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netauth.h"
#include "netframe.h"
#include "netinternal.h"
#include "pf/netbios.h"
#include "pfi/config.h"

namespace pf::net {
namespace {

using Clock = std::chrono::steady_clock;
using Name = std::array<uint8_t, NCBNAMSZ>;

// Magic, version, called name, calling name and nonce: 53 bytes. Call and Incoming both place the
// fields by hand at offsets 0, 4, 5, 21 and 37, so a change of layout has to be made in both.
constexpr int kHelloSize = 4 + 1 + 16 + 16 + 16;

// Names are compared as 16 raw bytes, padding included: the same text padded with spaces and
// padded with zeros makes two different names.
Name NameOf(const UCHAR* p) {
  Name n;
  std::memcpy(n.data(), p, NCBNAMSZ);
  return n;
}

// Two digits for each byte, high half first, so a name with a slash (2f) or a zero byte still
// makes a usable file name.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Lowest byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Config {
  std::vector<std::string> lanas;
  uint8_t adapter[6] = {};
  std::string namesDir;
  std::string keyPath;
  int listenWaitMs = 3000;  // how long a call waits for a listen to be posted again
};

// Settings are read once, when the engine is made. A LANA's number is the position of its address
// in the list, so reordering the setting renumbers the LANAs.
Config ReadConfig() {
  Config c;
  std::string list = pf::Setting("PF_NET_LANAS");
  if (list.empty()) list = "127.0.0.1";
  std::string cur;
  for (char ch : list + ";") {
    if (ch == ';' || ch == ',' || ch == ' ') {
      if (!cur.empty()) c.lanas.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (c.lanas.size() > 8) c.lanas.resize(8);
  std::string mac = pf::Setting("PF_NET_ADAPTER");
  std::string digits;
  for (char ch : mac)
    if (isxdigit(static_cast<unsigned char>(ch))) digits += ch;
  // Separators are already gone, so "02-00-00-00-00-01" counts as twelve digits. A setting with
  // any other number of digits is ignored in favour of the derived address.
  if (digits.size() == 12) {
    for (int i = 0; i < 6; ++i) c.adapter[i] = static_cast<uint8_t>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
  } else {
    // A locally administered address derived from the computer name, so that stations with names
    // of their own differ.
    char name[64] = {};
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    c.adapter[0] = 0x02;
    c.adapter[1] = 0x00;
    PutU32(c.adapter + 2, h);
  }
  c.namesDir = pf::Setting("PF_NET_NAMES");
  if (c.namesDir.empty()) c.namesDir = pf::HomeDir() + "/netnames";
  c.keyPath = pf::Setting("PF_NET_KEY");
  if (c.keyPath.empty()) c.keyPath = pf::HomeDir() + "/netkey";
  std::string wait = pf::Setting("PF_NET_LISTEN_WAIT");
  // Text that is not a number reads as 0 and becomes 1 ms; "5000" gives five seconds.
  if (!wait.empty()) c.listenWaitMs = std::max(1, atoi(wait.c_str()));
  return c;
}

// Waits until `fd` is ready for `events`, the deadline passes or the cancel mark is set; answers 1
// ready, 0 timed out, -1 cancelled, -2 error.
int WaitFd(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel) {
  for (;;) {
    // The cancel mark is looked at before the deadline, so a command that is both cancelled and
    // late answers as cancelled.
    if (cancel && cancel->load()) return -1;
    auto now = Clock::now();
    if (now >= deadline) return 0;
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, std::min(ms + 1, 50));
    if (r < 0 && errno != EINTR) return -2;
    // An error flag counts as failure only when the wanted event is absent. A plain hang-up counts
    // as ready, which lets the following recv take what is left and then see the end of the
    // stream.
    if (r > 0) return (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events) ? -2 : 1;
  }
}

// Reads or writes exactly n bytes before the deadline; same answers as WaitFd with 1 for done.
int ReadExact(int fd, uint8_t* buf, size_t n, Clock::time_point deadline, const std::atomic<bool>* cancel) {
  // One deadline covers all n bytes, not each piece. On any answer but 1 some bytes may already be
  // consumed, so the stream can no longer be read in step.
  size_t got = 0;
  while (got < n) {
    int w = WaitFd(fd, POLLIN, deadline, cancel);
    if (w != 1) return w;
    ssize_t r = recv(fd, buf + got, n - got, MSG_DONTWAIT);
    // Zero bytes means the peer closed its side; even between two frames this is an error here,
    // because an orderly end is announced by a hang-up frame.
    if (r == 0) return -2;
    if (r < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return -2;
    }
    got += static_cast<size_t>(r);
  }
  return 1;
}

int WriteExact(int fd, const uint8_t* buf, size_t n, Clock::time_point deadline, const std::atomic<bool>* cancel) {
  size_t put = 0;
  while (put < n) {
    int w = WaitFd(fd, POLLOUT, deadline, cancel);
    if (w != 1) return w;
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE could
    // end the whole program. MSG_DONTWAIT keeps the waiting in WaitFd, where the cancel mark is
    // seen.
    ssize_t r = send(fd, buf + put, n - put, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return -2;
    }
    put += static_cast<size_t>(r);
  }
  return 1;
}

// Time-outs count in half seconds: 10 gives five seconds. 0 means no limit and becomes the largest
// time point, which Receive tests for.
Clock::time_point DeadlineOf(UCHAR units) {
  if (units == 0) return Clock::time_point::max();
  return Clock::now() + std::chrono::milliseconds(500 * units);
}

// One end of an established connection. The reader thread alone uses keyRecv and seqRecv and fills
// the inbox under the engine's mu_; sendLock keeps outgoing frames, seqSend and the closing of fd
// in order. Shared pointers keep it alive after it leaves the session table.
struct Session {
  uint8_t lsn = 0;
  int lana = 0;
  int fd = -1;
  Name local{}, remote{};
  UCHAR rto = 0, sto = 0;
  std::deque<std::vector<uint8_t>> inbox;  // whole messages, in arrival order
  // A 100-byte message read with 40-byte buffers moves this to 40, then 80; the third receive
  // takes the last 20, removes the message and sets it back to 0.
  size_t headOffset = 0;                   // bytes of the first message already taken
  bool peerClosed = false;                 // the other side hung up
  bool aborted = false;                    // the connection broke or a code did not match
  bool hungUp = false;                     // hung up here
  std::vector<uint8_t> keySend, keyRecv;
  uint64_t seqSend = 0, seqRecv = 0;
  std::mutex sendLock;
  std::thread reader;
};

// Meeting point of DoListen, which posts it and waits, and Incoming, which fills it in. Under mu_
// it goes from free to taken to done, or back to free when no session can be made.
struct Listen {
  NCB* ncb = nullptr;
  int lana = 0;
  Name local{}, call{};
  bool anyCaller = false;
  bool taken = false;  // a caller is being checked for it
  bool done = false;
  UCHAR rc = 0;
  uint8_t lsn = 0;
  Name caller{};
};

// Shared by the running command and a Cancel waiting for it, so it outlives its entry in the
// active table. `done` says the result is known, `finished` that the caller was told as well.
struct Command {
  std::atomic<bool> cancel{false};
  bool done = false;
  bool finished = false;  // its event was set or its post routine ran
  UCHAR rc = 0;
};

struct NameRec {
  Name name{};
  uint8_t num = 0;
  std::string file;
};

struct LanaState {
  bool reset = false;
  std::string ip;
  int fd = -1;
  uint16_t port = 0;
  std::thread acceptor;
  std::vector<NameRec> names;
  uint8_t nextNum = 2;  // number 1 is the permanent name
  unsigned maxSessions = 16, maxNames = 16;
};

// The mark is set as the thread's last step, so a worker that shows it can be joined with next to
// no wait.
struct Worker {
  std::thread t;
  std::shared_ptr<std::atomic<bool>> done;
};

// mu_ guards the tables and the state of listens and commands. A single condition variable serves
// every kind of wait, so changes wake all waiters and each tests its own condition again. Network
// waits run without mu_, apart from the one-byte verdict in Incoming.
class Engine {
 public:
  Engine() : cfg_(ReadConfig()) {
    std::string why;
    // A key that cannot be loaded is not reported here: Reset then answers NRC_SYSTEM, so no LANA
    // starts to listen and no name can be added.
    keyOk_ = LoadNetworkKey(cfg_.keyPath, key_, why);
    mkdir(cfg_.namesDir.c_str(), 0700);
    // mkdir leaves an existing directory's mode alone and applies the umask to a new one; chmod
    // makes it owner-only in both cases.
    chmod(cfg_.namesDir.c_str(), 0700);
  }
  ~Engine() { Shutdown(); }

  UCHAR Run(NCB* n);
  void Shutdown();

 private:
  UCHAR Exec(NCB* n, Command& c);
  UCHAR Enum(NCB* n);
  UCHAR Reset(NCB* n);
  UCHAR AdapterStatus(NCB* n);
  UCHAR AddName(NCB* n);
  UCHAR DelName(NCB* n);
  UCHAR Call(NCB* n, Command& c);
  UCHAR DoListen(NCB* n, Command& c);
  UCHAR Send(NCB* n, Command& c);
  UCHAR Receive(NCB* n, Command& c);
  UCHAR Hangup(NCB* n);
  UCHAR Cancel(NCB* n);

  void Spawn(std::function<void()> body);
  void AcceptLoop(int lana, int fd);
  void Incoming(int lana, int fd, uint32_t peer);
  std::shared_ptr<Session> MakeSession(int lana, int fd, const Name& local, const Name& remote, UCHAR rto,
                                       UCHAR sto, const uint8_t* nc, const uint8_t* ns, bool caller);
  void ReaderLoop(std::shared_ptr<Session> s);
  void DropSession(std::shared_ptr<Session> s, std::unique_lock<std::mutex>& lock);
  void DropNamesLocked(LanaState& l);
  // The LANA is part of the file name, so one name can stand on two LANAs. An "A" padded with
  // fifteen spaces on LANA 0 gives "41", fifteen times "20", then ".0".
  std::string NameFile(const Name& name, int lana) const {
    return cfg_.namesDir + "/" + Hex(name.data(), name.size()) + "." + std::to_string(lana);
  }
  // Called with mu_ held, as it walks the name list of the LANA.
  bool HasName(int lana, const Name& name) {
    auto it = lanas_.find(lana);
    if (it == lanas_.end()) return false;
    for (const auto& r : it->second.names)
      if (r.name == name) return true;
    return false;
  }
  // The tag keeps the uses apart: "S" and "C" prove the two sides of the handshake, "K1" and "K2"
  // make the two session keys. A code made for one use therefore does not fit another. Both
  // stations must pass nonces and names in the same order.
  Mac Proof(const char* tag, const uint8_t* n1, const uint8_t* n2, const Name& a, const Name& b) const {
    return Hmac(key_, {{tag, std::strlen(tag)}, {n1, 16}, {n2, 16}, {a.data(), 16}, {b.data(), 16}});
  }

  Config cfg_;
  std::vector<uint8_t> key_;
  bool keyOk_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<int, LanaState> lanas_;
  std::map<uint8_t, std::shared_ptr<Session>> sessions_;
  uint8_t nextLsn_ = 1;
  std::list<std::shared_ptr<Listen>> listens_;
  // Keyed by the address of the caller's block, which is how Cancel finds a running command.
  std::map<NCB*, std::shared_ptr<Command>> active_;
  std::list<Worker> workers_;
  bool shutdown_ = false;
  // Incoming connections whose handshake is not finished, in all and per peer address: a peer
  // that connects and stays silent holds one of these for a handshake's time at most.
  size_t handshakes_ = 0;
  std::map<uint32_t, size_t> handshakesFrom_;
};

// Caps on unfinished incoming handshakes (connections past them are closed at once), and the time
// a peer has for its hello and its answer to the challenge.
constexpr size_t kMaxHandshakes = 32, kMaxHandshakesPerPeer = 8;
constexpr auto kHandshakeTime = std::chrono::seconds(2);

// Called with mu_ held, which guards the worker list. Each call also clears away workers that have
// ended, so the list does not grow with the number of commands given.
void Engine::Spawn(std::function<void()> body) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::list<Worker> finished;
  {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->done->load()) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    workers_.push_back(Worker{std::thread([body = std::move(body), done] {
                                body();
                                done->store(true);
                              }),
                              done});
  }
  // Joining under mu_ cannot deadlock: these threads set their mark after the body returned, and
  // they take no lock after that.
  for (auto& w : finished) w.t.join();
}

UCHAR Engine::Run(NCB* n) {
  auto cmd = std::make_shared<Command>();
  bool async = (n->ncb_command & ASYNCH) != 0;
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (shutdown_) return NRC_SYSTEM;
    // Entered before the command starts, so another thread can cancel a synchronous command as
    // well as an asynchronous one.
    active_[n] = cmd;
    if (async) {
      // Set while mu_ is still held and before the thread exists; the worker stores the final code
      // under mu_ later, so this value cannot overwrite it.
      n->ncb_retcode = n->ncb_cmd_cplt = NRC_PENDING;
      Spawn([this, n, cmd] {
        UCHAR rc = Exec(n, *cmd);
        {
          std::lock_guard<std::mutex> g(mu_);
          // Leaves the table before the caller is told, so the same block can carry a new command
          // from within its post routine.
          active_.erase(n);
          cmd->done = true;
          cmd->rc = rc;
          cv_.notify_all();
          if (shutdown_) {  // the program is ending: its blocks may be gone
            cmd->finished = true;
            return;
          }
          n->ncb_retcode = n->ncb_cmd_cplt = rc;
        }
        // The block may be freed as soon as the event fires: nothing touches it afterwards.
        void(CALLBACK * post)(NCB*) = n->ncb_post;
        HANDLE ev = n->ncb_event;
        // Runs without mu_, so the post routine may give further commands. A block with both a
        // post routine and an event gets just the routine.
        if (post) post(n);
        else if (ev) SetEvent(ev);
        std::lock_guard<std::mutex> g(mu_);
        cmd->finished = true;
        cv_.notify_all();
      });
      return NRC_PENDING;
    }
  }
  UCHAR rc = Exec(n, *cmd);
  std::lock_guard<std::mutex> g(mu_);
  active_.erase(n);
  cmd->done = true;
  cmd->finished = true;
  cmd->rc = rc;
  cv_.notify_all();
  n->ncb_retcode = n->ncb_cmd_cplt = rc;
  return rc;
}

UCHAR Engine::Exec(NCB* n, Command& c) {
  // The asynchronous bit is masked off, so both forms run the same code. The four commands that
  // wait on a peer also get the Command, to watch its cancel mark.
  switch (n->ncb_command & ~ASYNCH) {
    case NCBENUM: return Enum(n);
    case NCBRESET: return Reset(n);
    case NCBASTAT: return AdapterStatus(n);
    case NCBADDNAME: return AddName(n);
    case NCBDELNAME: return DelName(n);
    case NCBCALL: return Call(n, c);
    case NCBLISTEN: return DoListen(n, c);
    case NCBSEND: return Send(n, c);
    case NCBRECV: return Receive(n, c);
    case NCBHANGUP: return Hangup(n);
    case NCBCANCEL: return Cancel(n);
    default: return NRC_ILLCMD;
  }
}

UCHAR Engine::Enum(NCB* n) {
  size_t count = cfg_.lanas.size();
  // One byte for the count and one for each LANA: two LANAs need 3 bytes. No lock is needed, as
  // the configuration does not change after construction.
  if (!n->ncb_buffer || n->ncb_length < count + 1) return NRC_BUFLEN;
  LANA_ENUM* e = reinterpret_cast<LANA_ENUM*>(n->ncb_buffer);
  e->length = static_cast<UCHAR>(count);
  for (size_t i = 0; i < count; ++i) e->lana[i] = static_cast<UCHAR>(i);
  return NRC_GOODRET;
}

// Called with mu_ held. Removing the files is what makes the names unknown to calls from other
// stations.
void Engine::DropNamesLocked(LanaState& l) {
  for (const auto& r : l.names) unlink(r.file.c_str());
  l.names.clear();
}

UCHAR Engine::Reset(NCB* n) {
  int lana = n->ncb_lana_num;
  if (lana >= static_cast<int>(cfg_.lanas.size())) return NRC_BRIDGE;
  if (!keyOk_) return NRC_SYSTEM;
  std::unique_lock<std::mutex> lock(mu_);
  LanaState& l = lanas_[lana];
  // Sessions and listens of the LANA end; its names go.
  std::vector<std::shared_ptr<Session>> drop;
  // Collected first, because DropSession both erases from this table and releases the lock for a
  // while; either would upset a loop over the table itself.
  for (auto& [lsn, s] : sessions_)
    if (s->lana == lana) drop.push_back(s);
  for (auto& s : drop) DropSession(s, lock);
  for (auto& li : listens_)
    if (li->lana == lana && !li->done && !li->taken) {
      li->done = true;
      li->rc = NRC_CMDCAN;
    }
  DropNamesLocked(l);
  cv_.notify_all();
  // Limits change only when the block's session number is 0. The first two bytes of the called
  // name carry them, and a zero stands for 16: bytes 0 and 32 give 16 sessions and 32 names.
  if (n->ncb_lsn == 0) {
    l.maxSessions = n->ncb_callname[0] ? n->ncb_callname[0] : 16;
    l.maxNames = n->ncb_callname[1] ? n->ncb_callname[1] : 16;
  }
  // The socket is made by the first reset and kept by later ones, so the port stays the same for
  // the engine's life. Port 0 in the address lets the system choose one; getsockname reads it back
  // for the name files.
  if (l.fd < 0) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (fd < 0 || inet_pton(AF_INET, cfg_.lanas[lana].c_str(), &a.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0) {
      if (fd >= 0) close(fd);
      return NRC_BRIDGE;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    l.fd = fd;
    l.ip = cfg_.lanas[lana];
    l.port = ntohs(a.sin_port);
    l.acceptor = std::thread([this, lana, fd] { AcceptLoop(lana, fd); });
  }
  l.reset = true;
  return NRC_GOODRET;
}

UCHAR Engine::AdapterStatus(NCB* n) {
  int lana = n->ncb_lana_num;
  if (lana >= static_cast<int>(cfg_.lanas.size())) return NRC_BRIDGE;
  std::lock_guard<std::mutex> g(mu_);
  // "*" asks for this station. Any other name has to be one added on this LANA, since no other
  // station is asked.
  if (n->ncb_callname[0] != '*' && !HasName(lana, NameOf(n->ncb_callname))) return NRC_NOCALL;
  if (!n->ncb_buffer || n->ncb_length < sizeof(ADAPTER_STATUS)) return NRC_BUFLEN;
  ADAPTER_STATUS st{};
  std::memcpy(st.adapter_address, cfg_.adapter, 6);
  st.rev_major = 3;
  st.adapter_type = 0xFE;
  st.max_dgram_size = 512;
  st.max_sess_pkt_size = 0xFFFF;
  std::vector<NAME_BUFFER> names;
  auto it = lanas_.find(lana);
  if (it != lanas_.end()) {
    st.max_cfg_sess = st.max_sess = static_cast<WORD>(it->second.maxSessions);
    for (const auto& r : it->second.names) {
      NAME_BUFFER b{};
      std::memcpy(b.name, r.name.data(), NCBNAMSZ);
      b.name_num = r.num;
      b.name_flags = REGISTERED;
      names.push_back(b);
    }
  }
  // Whole entries that fit behind the fixed part. With room for two and three names present, two
  // are copied, name_count is 2 and the answer is NRC_INCOMP.
  size_t room = (n->ncb_length - sizeof st) / sizeof(NAME_BUFFER);
  st.name_count = static_cast<WORD>(std::min(room, names.size()));
  std::memcpy(n->ncb_buffer, &st, sizeof st);
  for (size_t i = 0; i < st.name_count; ++i)
    std::memcpy(n->ncb_buffer + sizeof st + i * sizeof(NAME_BUFFER), &names[i], sizeof(NAME_BUFFER));
  return names.size() > room ? NRC_INCOMP : NRC_GOODRET;
}

UCHAR Engine::AddName(NCB* n) {
  int lana = n->ncb_lana_num;
  if (lana >= static_cast<int>(cfg_.lanas.size())) return NRC_BRIDGE;
  Name name = NameOf(n->ncb_name);
  if (name[0] == 0 || name[0] == '*') return NRC_ILLNN;
  std::lock_guard<std::mutex> g(mu_);
  auto it = lanas_.find(lana);
  if (it == lanas_.end() || !it->second.reset) return 0x34;  // environment not defined: reset first
  LanaState& l = it->second;
  if (HasName(lana, name)) return NRC_DUPNAME;
  if (l.names.size() >= l.maxNames) return NRC_NAMTFUL;
  std::string file = NameFile(name, lana);
  // The record is written under a name of its own and then linked into place. link fails if the
  // target exists, so it claims the name in one step, and a caller that opens the file finds a
  // whole record.
  std::string temp = file + ".new" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << l.ip << " " << l.port << " " << getpid() << "\n";
    if (!out) return NRC_SYSTEM;
  }
  chmod(temp.c_str(), 0600);
  // The second pass is for a leftover file removed at the end of the first. If another station
  // takes the name in between, that pass finds its record and checks it in the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (link(temp.c_str(), file.c_str()) == 0) {
      unlink(temp.c_str());
      NameRec r;
      r.name = name;
      r.num = l.nextNum++;
      if (l.nextNum == 0xFF) l.nextNum = 2;
      r.file = file;
      l.names.push_back(r);
      n->ncb_num = r.num;
      return NRC_GOODRET;
    }
    if (errno != EEXIST) break;
    // The name is in the table: it stays another station's unless that process has ended.
    std::ifstream in(file);
    std::string ip;
    long port = 0, pid = 0;
    in >> ip >> port >> pid;
    // Signal 0 sends nothing and just tests whether the process exists; EPERM means it does, under
    // another user. A record with our own pid counts as a leftover, because HasName has already
    // said this engine does not hold the name.
    if (pid > 0 && pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
      unlink(temp.c_str());
      return NRC_INUSE;
    }
    unlink(file.c_str());
  }
  unlink(temp.c_str());
  return NRC_SYSTEM;
}

// Sessions already made under the name go on; only the entry and its file go, so new calls no
// longer find it.
UCHAR Engine::DelName(NCB* n) {
  int lana = n->ncb_lana_num;
  std::lock_guard<std::mutex> g(mu_);
  auto it = lanas_.find(lana);
  if (it == lanas_.end()) return NRC_BRIDGE;
  Name name = NameOf(n->ncb_name);
  auto& names = it->second.names;
  for (auto r = names.begin(); r != names.end(); ++r) {
    if (r->name == name) {
      unlink(r->file.c_str());
      names.erase(r);
      return NRC_GOODRET;
    }
  }
  return NRC_NOWILD;
}

std::shared_ptr<Session> Engine::MakeSession(int lana, int fd, const Name& local, const Name& remote, UCHAR rto,
                                             UCHAR sto, const uint8_t* nc, const uint8_t* ns, bool caller) {
  // Called with mu_ held.
  auto s = std::make_shared<Session>();
  // Session numbers run from 1 to 254 and then start again at 1, skipping those in use: after 254,
  // with 1 still open, the next is 2. If all are taken the answer is null and the descriptor stays
  // the caller's to close.
  for (int i = 0; i < 254 && sessions_.count(nextLsn_); ++i) nextLsn_ = nextLsn_ == 254 ? 1 : nextLsn_ + 1;
  if (sessions_.count(nextLsn_)) return nullptr;
  s->lsn = nextLsn_;
  nextLsn_ = nextLsn_ == 254 ? 1 : nextLsn_ + 1;
  s->lana = lana;
  s->fd = fd;
  s->local = local;
  s->remote = remote;
  s->rto = rto;
  s->sto = sto;
  const Name& called = caller ? remote : local;
  const Name& calling = caller ? local : remote;
  // Both stations put the names in the order called, calling, so they reach the same two keys. The
  // caller sends with "K1" and receives with "K2", the other side the reverse, so a frame sent
  // back to its sender fails its check.
  Mac up = Proof("K1", nc, ns, called, calling);
  Mac down = Proof("K2", nc, ns, called, calling);
  s->keySend.assign(caller ? up.begin() : down.begin(), caller ? up.end() : down.end());
  s->keyRecv.assign(caller ? down.begin() : up.begin(), caller ? down.end() : up.end());
  sessions_[s->lsn] = s;
  // The thread holds its own reference, so the session stays valid for it after DropSession takes
  // it out of the table.
  s->reader = std::thread([this, s] { ReaderLoop(s); });
  return s;
}

// Runs for the life of the connection with no deadline; DropSession ends it by shutting the socket
// down. Frames are read and checked without mu_, which is taken just to hand over the result.
void Engine::ReaderLoop(std::shared_ptr<Session> s) {
  auto never = Clock::time_point::max();
  for (;;) {
    uint8_t head[kFrameHeadSize];
    if (ReadExact(s->fd, head, kFrameHeadSize, never, nullptr) != 1) break;
    const FrameHead frame = ParseFrameHead(head);
    if (frame.kind == FrameKind::Refused) break;
    const bool hangup = frame.kind == FrameKind::Hangup;
    std::vector<uint8_t> data(frame.size);
    uint8_t mac[kFrameCodeSize];
    if (!data.empty() && ReadExact(s->fd, data.data(), data.size(), never, nullptr) != 1) break;
    if (ReadExact(s->fd, mac, kFrameCodeSize, never, nullptr) != 1) break;
    // The sequence number is not sent but counted on both sides, so a frame that is repeated, left
    // out or moved fails here and ends the session.
    if (!FrameCodeMatches(s->keyRecv, s->seqRecv, head, data.data(), data.size(), mac)) break;
    ++s->seqRecv;
    std::lock_guard<std::mutex> g(mu_);
    if (hangup) {
      s->peerClosed = true;
      cv_.notify_all();
      return;
    }
    s->inbox.push_back(std::move(data));
    cv_.notify_all();
  }
  std::lock_guard<std::mutex> g(mu_);
  // A connection that ends without a valid hang-up frame is reported as aborted, not closed.
  if (!s->peerClosed) s->aborted = true;
  cv_.notify_all();
}

void Engine::DropSession(std::shared_ptr<Session> s, std::unique_lock<std::mutex>& lock) {
  // Called with mu_ held through `lock`; joins the reader without it.
  sessions_.erase(s->lsn);
  s->hungUp = true;
  // Wakes a reader or sender blocked on the socket. Closing has to wait until the reader is
  // joined, or its descriptor number could be reused under it.
  shutdown(s->fd, SHUT_RDWR);
  cv_.notify_all();
  // The reader takes mu_ before it ends, so joining it with the lock held would deadlock. Callers
  // must expect other state under mu_ to have changed when this returns.
  lock.unlock();
  if (s->reader.joinable()) s->reader.join();
  {
    // A send still in progress finishes or fails before the descriptor goes; one that comes later
    // sees -1 and answers NRC_SCLOSED.
    std::lock_guard<std::mutex> g(s->sendLock);
    close(s->fd);
    s->fd = -1;
  }
  lock.lock();
}

void Engine::AcceptLoop(int lana, int fd) {
  for (;;) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    int c = accept4(fd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_CLOEXEC);
    // Shutdown shuts the listening socket, which makes accept fail and ends this thread.
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    const uint32_t peer = from.sin_addr.s_addr;
    std::lock_guard<std::mutex> g(mu_);
    if (shutdown_) {
      close(c);
      return;
    }
    if (handshakes_ >= kMaxHandshakes || handshakesFrom_[peer] >= kMaxHandshakesPerPeer) {
      close(c);
      continue;
    }
    ++handshakes_;
    ++handshakesFrom_[peer];
    Spawn([this, lana, c, peer] { Incoming(lana, c, peer); });
  }
}

void Engine::Incoming(int lana, int fd, uint32_t peer) {
  auto limit = Clock::now() + kHandshakeTime;
  bool counted = true;
  // Gives the handshake slot back once, however often it is called. The guard below runs it on
  // each way out.
  auto handshakeOver = [&] {
    if (!counted) return;
    counted = false;
    std::lock_guard<std::mutex> g(mu_);
    --handshakes_;
    if (--handshakesFrom_[peer] == 0) handshakesFrom_.erase(peer);
  };
  struct Done {
    std::function<void()> f;
    ~Done() { f(); }
  } done{handshakeOver};
  uint8_t hello[kHelloSize];
  if (ReadExact(fd, hello, sizeof hello, limit, nullptr) != 1 || std::memcmp(hello, "PFNB", 4) != 0 ||
      hello[4] != 1) {
    close(fd);
    return;
  }
  Name called = NameOf(hello + 5), caller = NameOf(hello + 21);
  const uint8_t* nc = hello + 37;
  // Every hello gets the same challenge, whether the name called is here or not: only a caller
  // that proves it holds the key learns that, and no listen is taken before it has.
  uint8_t challenge[1 + 16 + 32];
  challenge[0] = 0;
  uint8_t* ns = challenge + 1;
  if (!RandomBytes(ns, 16)) {
    close(fd);
    return;
  }
  // Fills bytes 17 to 48 of the answer, after the status and the nonce. Both names are covered, so
  // the proof holds for this pair of names alone.
  Mac mine = Proof("S", nc, ns, called, caller);
  std::memcpy(challenge + 17, mine.data(), 32);
  uint8_t theirs[32];
  if (WriteExact(fd, challenge, sizeof challenge, limit, nullptr) != 1 ||
      ReadExact(fd, theirs, sizeof theirs, limit, nullptr) != 1 ||
      !MacEqual(Proof("C", ns, nc, caller, called).data(), theirs)) {
    close(fd);
    return;
  }
  // The slot is freed before the wait for a listen, which may take longer than the handshake;
  // otherwise proven callers in that wait would count against the caps.
  handshakeOver();
  // Covers the wait and the verdict after it: with the default settings 3 s plus 2 s.
  limit = Clock::now() + std::chrono::milliseconds(cfg_.listenWaitMs) + kHandshakeTime;
  std::shared_ptr<Listen> li;
  {
    std::unique_lock<std::mutex> lock(mu_);
    auto find = [&] {
      // Ends the wait at shutdown with no listen chosen, so the caller is refused below.
      if (shutdown_) return true;
      auto l = lanas_.find(lana);
      if (l == lanas_.end() || sessions_.size() >= l->second.maxSessions) return false;
      for (auto& x : listens_)
        if (!x->done && !x->taken && x->lana == lana && x->local == called && (x->anyCaller || x->call == caller)) {
          li = x;
          return true;
        }
      return false;
    };
    // A station keeps listens posted; one may be posted again just now.
    if (HasName(lana, called)) cv_.wait_for(lock, std::chrono::milliseconds(cfg_.listenWaitMs), find);
    // Marked in the same hold of the lock that found it, so two callers cannot take one listen.
    if (li) li->taken = true;
  }
  if (!li) {
    uint8_t no = 1;
    WriteExact(fd, &no, 1, limit, nullptr);
    close(fd);
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  std::shared_ptr<Session> s;
  if (!shutdown_) s = MakeSession(lana, fd, called, caller, li->ncb->ncb_rto, li->ncb->ncb_sto, nc, ns, false);
  if (!s) {
    // Gives the listen back for another caller.
    li->taken = false;
    cv_.notify_all();
    lock.unlock();
    close(fd);
    return;
  }
  uint8_t yes = 0;
  {
    std::lock_guard<std::mutex> g(s->sendLock);
    // The verdict has to be the first byte after the proofs. The listener learns the session
    // number only afterwards, so none of its messages can get ahead of it.
    WriteExact(fd, &yes, 1, limit, nullptr);
  }
  li->done = true;
  li->rc = NRC_GOODRET;
  li->lsn = s->lsn;
  li->caller = caller;
  cv_.notify_all();
}

UCHAR Engine::DoListen(NCB* n, Command& c) {
  int lana = n->ncb_lana_num;
  auto li = std::make_shared<Listen>();
  li->ncb = n;
  li->lana = lana;
  li->local = NameOf(n->ncb_name);
  li->call = NameOf(n->ncb_callname);
  li->anyCaller = n->ncb_callname[0] == '*';
  std::unique_lock<std::mutex> lock(mu_);
  if (lana >= static_cast<int>(cfg_.lanas.size())) return NRC_BRIDGE;
  if (!HasName(lana, li->local)) return NRC_NOWILD;
  listens_.push_back(li);
  cv_.notify_all();
  // A cancel does not end a listen that is taken: its caller may already have been accepted. The
  // wait then lasts until the listen is done, or is free again and can be cancelled.
  cv_.wait(lock, [&] { return li->done || shutdown_ || (c.cancel && !li->taken); });
  listens_.remove(li);
  if (!li->done) return shutdown_ ? NRC_SYSTEM : NRC_CMDCAN;
  if (li->rc == NRC_GOODRET) {
    n->ncb_lsn = li->lsn;
    // Replaces a "*" with the name of the station that called.
    std::memcpy(n->ncb_callname, li->caller.data(), NCBNAMSZ);
  }
  return li->rc;
}

UCHAR Engine::Call(NCB* n, Command& c) {
  int lana = n->ncb_lana_num;
  Name called = NameOf(n->ncb_callname), local = NameOf(n->ncb_name);
  std::string ip;
  long port = 0;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (lana >= static_cast<int>(cfg_.lanas.size())) return NRC_BRIDGE;
    if (!HasName(lana, local)) return NRC_NOWILD;
    if (sessions_.size() >= lanas_[lana].maxSessions) return NRC_LOCTFUL;
    // The name file is the whole lookup: address, port and process number. No file, or one that
    // does not parse, means nobody answers to the name.
    std::ifstream in(NameFile(called, lana));
    long pid = 0;
    if (!(in >> ip >> port >> pid) || port <= 0 || port > 65535) return NRC_NOCALL;
  }
  // One limit for connecting and the whole handshake. It has to outlast the other side's wait for
  // a listen, 5 s by default with its handshake time. The block's own time-outs apply to the
  // session later.
  auto limit = Clock::now() + std::chrono::seconds(8);
  // Non-blocking, so that connect returns at once and the wait for it can be cancelled.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return NRC_SYSTEM;
  auto fail = [&](UCHAR rc) {
    close(fd);
    return rc;
  };
  sockaddr_in me{}, to{};
  me.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, cfg_.lanas[lana].c_str(), &me.sin_addr);
  // Calls leave from the LANA's own address, which is also the one the other side counts
  // handshakes by.
  if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return fail(NRC_BRIDGE);
  if (inet_pton(AF_INET, ip.c_str(), &to.sin_addr) != 1) return fail(NRC_NOCALL);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) return fail(NRC_NOCALL);
  int w = WaitFd(fd, POLLOUT, limit, &c.cancel);
  if (w == -1) return fail(NRC_CMDCAN);
  if (w == 0) return fail(NRC_CMDTMO);
  int err = 0;
  socklen_t el = sizeof err;
  // A socket turns writable when connecting fails too; the pending error tells the two apart.
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
  if (w < 0 || err != 0) return fail(NRC_NOCALL);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  uint8_t hello[kHelloSize];
  std::memcpy(hello, "PFNB", 4);
  hello[4] = 1;
  std::memcpy(hello + 5, called.data(), 16);
  std::memcpy(hello + 21, local.data(), 16);
  uint8_t* nc = hello + 37;
  if (!RandomBytes(nc, 16)) return fail(NRC_SYSTEM);
  // Turns the answers of the exact reads and writes into return codes. Success is 0, so each `if
  // (UCHAR rc = ...)` below is entered on failure alone.
  auto step = [&](int r) -> UCHAR {
    if (r == -1) return NRC_CMDCAN;
    if (r == 0) return NRC_CMDTMO;
    if (r < 0) return NRC_NOCALL;
    return NRC_GOODRET;
  };
  if (UCHAR rc = step(WriteExact(fd, hello, sizeof hello, limit, &c.cancel))) return fail(rc);
  uint8_t status = 1;
  if (UCHAR rc = step(ReadExact(fd, &status, 1, limit, &c.cancel))) return fail(rc);
  if (status != 0) return fail(NRC_NOCALL);
  uint8_t challenge[48];
  if (UCHAR rc = step(ReadExact(fd, challenge, sizeof challenge, limit, &c.cancel))) return fail(rc);
  const uint8_t* ns = challenge;
  // A station without the key cannot answer: nothing goes to it.
  if (!MacEqual(Proof("S", nc, ns, called, local).data(), challenge + 16)) return fail(NRC_NOCALL);
  Mac mine = Proof("C", ns, nc, local, called);
  if (UCHAR rc = step(WriteExact(fd, mine.data(), 32, limit, &c.cancel))) return fail(rc);
  uint8_t verdict = 1;
  if (UCHAR rc = step(ReadExact(fd, &verdict, 1, limit, &c.cancel))) return fail(rc);
  if (verdict != 0) return fail(NRC_NOCALL);
  std::lock_guard<std::mutex> g(mu_);
  // Shutdown may have begun during the handshake, which ran without the lock; a session should not
  // start then.
  if (shutdown_) return fail(NRC_SYSTEM);
  auto s = MakeSession(lana, fd, local, called, n->ncb_rto, n->ncb_sto, nc, ns, true);
  if (!s) return fail(NRC_LOCTFUL);
  n->ncb_lsn = s->lsn;
  return NRC_GOODRET;
}

UCHAR Engine::Send(NCB* n, Command& c) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(mu_);
    auto it = sessions_.find(n->ncb_lsn);
    if (it == sessions_.end()) return NRC_SNUMOUT;
    s = it->second;
    if (s->aborted) return NRC_SABORT;
    if (s->peerClosed) return NRC_SCLOSED;
  }
  if (n->ncb_length && !n->ncb_buffer) return NRC_BUFLEN;
  // Length, bytes and code go out as one block: a 5-byte message makes a frame of 41 bytes.
  std::vector<uint8_t> frame(4 + n->ncb_length + 32);
  PutU32(frame.data(), n->ncb_length);
  if (n->ncb_length) std::memcpy(frame.data() + 4, n->ncb_buffer, n->ncb_length);
  // Held from reading the sequence number to the end of the write, so that frames neither mix nor
  // leave in another order than their numbers. mu_ is free meanwhile, and receives go on.
  std::lock_guard<std::mutex> sg(s->sendLock);
  // The session may have been dropped between the lookup and this lock.
  if (s->fd < 0) return NRC_SCLOSED;
  uint8_t seq[8];
  for (int i = 0; i < 8; ++i) seq[i] = static_cast<uint8_t>(s->seqSend >> (8 * i));
  Mac mac = Hmac(s->keySend, {{seq, 8}, {frame.data(), 4}, {frame.data() + 4, n->ncb_length}});
  std::memcpy(frame.data() + 4 + n->ncb_length, mac.data(), 32);
  int r = WriteExact(s->fd, frame.data(), frame.size(), DeadlineOf(s->sto), &c.cancel);
  if (r == 1) {
    ++s->seqSend;
    return NRC_GOODRET;
  }
  // A send that does not finish leaves the session unusable.
  std::lock_guard<std::mutex> g(mu_);
  s->aborted = true;
  shutdown(s->fd, SHUT_RDWR);
  cv_.notify_all();
  return r == -1 ? NRC_CMDCAN : r == 0 ? NRC_CMDTMO : NRC_SABORT;
}

UCHAR Engine::Receive(NCB* n, Command& c) {
  std::unique_lock<std::mutex> lock(mu_);
  auto it = sessions_.find(n->ncb_lsn);
  if (it == sessions_.end()) return NRC_SNUMOUT;
  std::shared_ptr<Session> s = it->second;
  // Waiting messages come first: they are delivered even after the peer hung up, and the end is
  // reported once the inbox is empty.
  auto ready = [&] { return !s->inbox.empty() || s->peerClosed || s->aborted || s->hungUp || shutdown_ || c.cancel; };
  auto deadline = DeadlineOf(s->rto);
  if (deadline == Clock::time_point::max()) cv_.wait(lock, ready);
  else if (!cv_.wait_until(lock, deadline, ready)) return NRC_CMDTMO;
  if (!s->inbox.empty()) {
    std::vector<uint8_t>& m = s->inbox.front();
    size_t left = m.size() - s->headOffset;
    size_t take = std::min<size_t>(left, n->ncb_length);
    // Answered before anything is taken, so the message stays whole for the next receive. An empty
    // message needs no buffer and completes with length 0.
    if (take && !n->ncb_buffer) return NRC_BUFLEN;
    if (take) std::memcpy(n->ncb_buffer, m.data() + s->headOffset, take);
    n->ncb_length = static_cast<WORD>(take);
    if (take < left) {
      s->headOffset += take;
      return NRC_INCOMP;
    }
    s->inbox.pop_front();
    s->headOffset = 0;
    return NRC_GOODRET;
  }
  if (c.cancel) return NRC_CMDCAN;
  if (shutdown_) return NRC_SYSTEM;
  if (s->hungUp) return NRC_SCLOSED;
  UCHAR rc = s->aborted ? NRC_SABORT : NRC_SCLOSED;
  // The first receive to report the end also frees the session number; later commands on it get
  // NRC_SNUMOUT. The test is needed because another thread may have dropped the session during the
  // wait.
  if (sessions_.count(s->lsn)) DropSession(s, lock);
  return rc;
}

UCHAR Engine::Hangup(NCB* n) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(mu_);
    auto it = sessions_.find(n->ncb_lsn);
    if (it == sessions_.end()) return NRC_SNUMOUT;
    s = it->second;
  }
  {
    // Waits for a send in progress, so the hang-up follows a whole frame. mu_ is not held here, as
    // that could stop all other commands for as long.
    std::lock_guard<std::mutex> sg(s->sendLock);
    if (s->fd >= 0 && !s->aborted) {
      uint8_t frame[4 + 32];
      PutU32(frame, kHangupFrame);
      uint8_t seq[8];
      for (int i = 0; i < 8; ++i) seq[i] = static_cast<uint8_t>(s->seqSend >> (8 * i));
      Mac mac = Hmac(s->keySend, {{seq, 8}, {frame, 4}});
      std::memcpy(frame + 4, mac.data(), 32);
      // The result does not matter, since the session is dropped either way; the two seconds bound
      // the wait for a peer that has stopped reading.
      WriteExact(s->fd, frame, sizeof frame, Clock::now() + std::chrono::seconds(2), nullptr);
    }
  }
  std::unique_lock<std::mutex> lock(mu_);
  if (sessions_.count(s->lsn)) DropSession(s, lock);
  return NRC_GOODRET;
}

UCHAR Engine::Cancel(NCB* n) {
  NCB* target = reinterpret_cast<NCB*>(n->ncb_buffer);
  std::unique_lock<std::mutex> lock(mu_);
  auto it = active_.find(target);
  // A block that names itself would wait for its own end.
  if (!target || it == active_.end() || target == n) return NRC_CANOCCR;
  std::shared_ptr<Command> cmd = it->second;
  cmd->cancel = true;
  cv_.notify_all();
  // Returns after the cancelled command has told its caller, so the target's event or post routine
  // does not come later. If the command ended in another way first, the answer is NRC_CANOCCR.
  cv_.wait(lock, [&] { return cmd->finished || shutdown_; });
  return cmd->done && cmd->rc == NRC_CMDCAN ? NRC_GOODRET : NRC_CANOCCR;
}

void Engine::Shutdown() {
  std::list<Worker> workers;
  std::vector<std::thread> acceptors;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // A second call does nothing, so the destructor may follow an explicit shutdown.
    if (shutdown_) return;
    shutdown_ = true;
    // Marks first: commands waiting on a socket or a listen then end by themselves and their
    // workers can be joined below.
    for (auto& c : active_) c.second->cancel = true;
    for (auto& [num, l] : lanas_) {
      DropNamesLocked(l);
      if (l.fd >= 0) shutdown(l.fd, SHUT_RDWR);
    }
    std::vector<std::shared_ptr<Session>> all;
    for (auto& [lsn, s] : sessions_) all.push_back(s);
    for (auto& s : all) DropSession(s, lock);
    cv_.notify_all();
    for (auto& [num, l] : lanas_)
      if (l.acceptor.joinable()) acceptors.push_back(std::move(l.acceptor));
  }
  // Joined without mu_, which the accept loop takes. Once these have ended, and with Run refusing
  // new commands, nothing adds workers, so the list can be taken whole.
  for (auto& t : acceptors) t.join();
  {
    std::lock_guard<std::mutex> g(mu_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.t.join();
  // Sessions made while the workers ended.
  std::unique_lock<std::mutex> lock(mu_);
  std::vector<std::shared_ptr<Session>> rest;
  for (auto& [lsn, s] : sessions_) rest.push_back(s);
  for (auto& s : rest) DropSession(s, lock);
  // Closed last, when no accept loop can still be using the number.
  for (auto& [num, l] : lanas_)
    if (l.fd >= 0) close(l.fd);
}

std::mutex& EngineLock() {
  static std::mutex m;
  return m;
}
// Callers hold a reference for the length of a command, so that an engine being ended is freed
// only once no command runs in it any more.
std::shared_ptr<Engine>& EngineSlot() {
  static std::shared_ptr<Engine> e;
  return e;
}
bool& Exiting() {
  static bool exiting = false;
  return exiting;
}

// At exit the engine's threads (session readers computing codes, workers, acceptors) are stopped
// before the host's crypto library cleans up, which it registered before this handler: commands
// given afterwards fail.
void EndAtExit() {
  // Taken out under the lock but ended outside it, so that a command given meanwhile is refused at
  // once and does not wait for the threads to be joined.
  std::shared_ptr<Engine> old;
  {
    std::lock_guard<std::mutex> g(EngineLock());
    Exiting() = true;
    old.swap(EngineSlot());
  }
  if (old) old->Shutdown();
}

std::shared_ptr<Engine> CurrentEngine() {
  std::lock_guard<std::mutex> g(EngineLock());
  if (Exiting()) return nullptr;
  auto& slot = EngineSlot();
  if (!slot) {
    // Outlives the engine: after a test reset a new engine is made, but the exit handler is not
    // registered again.
    static bool registered = false;
    if (!registered) {
      registered = true;
      StartCrypto();
      // Handlers run in reverse order of registration, so this has to come after StartCrypto for
      // the threads to stop before the library cleans up.
      std::atexit(EndAtExit);
    }
    slot = std::make_shared<Engine>();
  }
  return slot;
}

}  // namespace

// The next command makes a new engine, which reads the settings and the key again.
void ResetNetbiosForTests() {
  std::shared_ptr<Engine> old;
  {
    std::lock_guard<std::mutex> g(EngineLock());
    old.swap(EngineSlot());
  }
  if (old) old->Shutdown();
}

}  // namespace pf::net

extern "C" UCHAR WINAPI Netbios(PNCB pncb) {
  if (!pncb) return NRC_BUFLEN;
  // This reference keeps the engine for the length of the call. An asynchronous command outlasts
  // it, and Shutdown joins its worker before the engine is freed.
  std::shared_ptr<pf::net::Engine> e = pf::net::CurrentEngine();
  if (!e) return NRC_SYSTEM;
  return e->Run(pncb);
}
