// beacon: the NetComm transport over NetBIOS. Every packet travels on a session of its own; a
// packet is cut into session messages of at most 16000 bytes, each full piece repeating the last
// byte of its predecessor's range as its own first byte, so that a piece of exactly 16000 bytes
// says that more follow. Listens and receives each have a command record and a wait thread; the
// thread runs `NBWndProc` when the command completes, which posts whole packets to the window.
//
// Order: every packet travels on a session of its own, and the sessions of one sender are read by
// threads of their own, so nothing on the receiving side orders them. The receiver therefore hangs
// a session up once its packet is posted (or dropped), and the sender's hang-up first waits for
// that (at most SendWait): a sender's next packet is not called in before the last one is in the
// receiving window's queue, and packets from one sender arrive in the order sent.
//
// Closing (`CloseNetComm`, and unloading) cancels every listen and receive, waits until every wait
// thread has left this module, hangs up the sessions still called out, deletes the station's names
// and empties the tables; the transport can then be opened again or unloaded.
//
// Waits (milliseconds) come from "Vuririzo.ini" in the Windows directory, section [NetComm]:
// ReceiveWait (10000: a session silent that long loses its receive), CallWait (10000), SendWait
// (5000 per piece).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "netcomm.h"
#include "pf/netbios.h"

namespace beacon {
namespace {

constexpr size_t kPiece = 16000;
constexpr size_t kStep = 15999;
constexpr int kListensPerLana = 10;
constexpr size_t kFragments = 10;
constexpr size_t kSenderBytes = 16;  // the session's authenticated name, in front of the packet

// A command record: the block first, then where its packets go and who waits for it.
struct Command {
  NCB ncb;
  HWND window = nullptr;
  HANDLE thread = nullptr;
  UCHAR* buffer = nullptr;
  UCHAR peer[NCBNAMSZ] = {};  // the caller a listen accepted, carried into its receives
};

struct Fragment {
  uint16_t session = 0;
  bool used = false;
  std::vector<uint8_t> bytes;
};

struct SessionLana {
  uint16_t session = 0;
  uint8_t lana = 255;
  bool sent = false;  // a whole packet went out on it: the hang-up waits for the receiver's
};

struct NameLana {
  uint8_t name[NCBNAMSZ];
  uint8_t lana;
};

struct Transport {
  std::vector<uint8_t> lanas;           // usable LANAs (the list ends at 255 in the original table)
  std::vector<NameLana> nameCache;      // where a remote name last answered
  std::vector<SessionLana> sessionLana; // outgoing sessions and their LANA
  Fragment fragments[kFragments];
  HANDLE fragmentLock = nullptr;
  UCHAR station[NCBNAMSZ] = {};
  bool open = false;
  HWND window = nullptr;
  const char* lastError = "";
  char formatted[128] = {};
  std::mutex recordsLock;
  std::list<Command*> records;  // listens and receives whose wait threads are running
  std::vector<HANDLE> threads;  // every wait thread not yet awaited (own handles)
  bool stopping = false;
  DWORD receiveWait = 10000, callWait = 10000, sendWait = 5000;
  // Payloads handed to windows and not yet freed: freeing or asking the sender of anything else
  // fails, so a receiver can tell a packet from a message of its own by its lParam.
  std::mutex packetsLock;
  std::unordered_set<const void*> packets;
};

Transport& T() {
  static Transport t;
  return t;
}

const char* ErrorText(int number) {
  switch (number) {
    case 0: return "";
    case 1: return "Out Of Memeory";
    case 2: return "NetBios Initialization Failed. See FANOUT.TXT";
    case 3: return "Listens Failed To Establish";
    case 4: return "Window Handle Is Null";
    case 5: return "Post Routine initialization Failed";
    case 6: return "Unable To Get Network Address. See FANOUT.TXT";
    case 7: return "No Lana Numbers Available. See FANOUT.TXT";
    default: return "UnknownError";
  }
}

void SetError(int number) { T().lastError = ErrorText(number); }

void SetCommandError(const NCB& n, UCHAR rc) {
  Transport& t = T();
  UCHAR cmd = n.ncb_command & ~ASYNCH;
  if (cmd == NCBRESET && rc == NRC_BRIDGE)
    std::snprintf(t.formatted, sizeof t.formatted, "Cannot initialize Netbios on lana #%d", n.ncb_lana_num);
  else if (cmd == NCBRESET && rc == NRC_PENDING)
    std::snprintf(t.formatted, sizeof t.formatted, "Reset Timed out on lana #%d", n.ncb_lana_num);
  else
    std::snprintf(t.formatted, sizeof t.formatted, "Netbios command %x error code %x lana %d", n.ncb_command, rc,
                  n.ncb_lana_num);
  t.lastError = t.formatted;
}

void ReadWaits() {
  Transport& t = T();
  t.receiveWait = std::max(1u, GetPrivateProfileIntA("NetComm", "ReceiveWait", 10000, "Vuririzo.ini"));
  t.callWait = std::max(1u, GetPrivateProfileIntA("NetComm", "CallWait", 10000, "Vuririzo.ini"));
  t.sendWait = std::max(1u, GetPrivateProfileIntA("NetComm", "SendWait", 5000, "Vuririzo.ini"));
}

// Runs a command asynchronously and waits for it at most `ms`; a command still pending is
// cancelled and counts as a time-out.
UCHAR RunAndWait(NCB& n, DWORD ms) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!ev) return NRC_SYSTEM;
  n.ncb_event = ev;
  n.ncb_command |= ASYNCH;
  UCHAR rc = Netbios(&n);
  if (rc == NRC_PENDING) {
    if (WaitForSingleObject(ev, ms) != WAIT_OBJECT_0) {
      NCB c{};
      c.ncb_command = NCBCANCEL;
      c.ncb_buffer = reinterpret_cast<UCHAR*>(&n);
      c.ncb_lana_num = n.ncb_lana_num;
      Netbios(&c);
      WaitForSingleObject(ev, INFINITE);
      rc = n.ncb_retcode == NRC_CMDCAN ? NRC_CMDTMO : n.ncb_retcode;
    } else {
      rc = n.ncb_retcode;
    }
  }
  CloseHandle(ev);
  n.ncb_event = nullptr;
  return rc;
}

DWORD WINAPI WaitThread(LPVOID param);

void FreeCommand(Command* c) {
  if (c->ncb.ncb_event) CloseHandle(c->ncb.ncb_event);
  if (c->thread) CloseHandle(c->thread);
  delete[] c->buffer;
  delete c;
}

// Posts a command with its own event and starts its wait thread (suspended, then resumed). On
// failure the record is freed.
bool PostCommand(Command* c) {
  Transport& t = T();
  c->ncb.ncb_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!c->ncb.ncb_event) {
    FreeCommand(c);
    return false;
  }
  {
    std::lock_guard<std::mutex> g(t.recordsLock);
    if (t.stopping) {
      FreeCommand(c);
      return false;
    }
    t.records.push_back(c);
  }
  c->ncb.ncb_command |= ASYNCH;
  UCHAR rc = Netbios(&c->ncb);
  if (rc != NRC_PENDING && rc != NRC_GOODRET) {
    std::lock_guard<std::mutex> g(t.recordsLock);
    t.records.remove(c);
    FreeCommand(c);
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, WaitThread, c, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    NCB x{};
    x.ncb_command = NCBCANCEL;
    x.ncb_buffer = reinterpret_cast<UCHAR*>(&c->ncb);
    x.ncb_lana_num = c->ncb.ncb_lana_num;
    Netbios(&x);
    WaitForSingleObject(c->ncb.ncb_event, INFINITE);
    std::lock_guard<std::mutex> g(t.recordsLock);
    t.records.remove(c);
    FreeCommand(c);
    return false;
  }
  {
    std::lock_guard<std::mutex> g(t.recordsLock);
    c->thread = thread;
    // A handle of its own for closing, which waits until the thread has left this module; those
    // of threads that ended already are dropped here.
    HANDLE mine = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS);
    for (size_t i = 0; !t.stopping && i < t.threads.size();) {
      if (WaitForSingleObject(t.threads[i], 0) == WAIT_OBJECT_0) {
        CloseHandle(t.threads[i]);
        t.threads[i] = t.threads.back();
        t.threads.pop_back();
      } else {
        ++i;
      }
    }
    if (mine) t.threads.push_back(mine);
  }
  ResumeThread(thread);
  return true;
}

Command* NewListen(uint8_t lana, HWND window) {
  Command* c = new Command;
  std::memset(&c->ncb, 0, sizeof c->ncb);
  c->ncb.ncb_command = NCBLISTEN;
  c->ncb.ncb_lana_num = lana;
  std::memset(c->ncb.ncb_callname, ' ', NCBNAMSZ);
  c->ncb.ncb_callname[0] = '*';
  std::memcpy(c->ncb.ncb_name, T().station, NCBNAMSZ);
  c->window = window;
  return c;
}

Command* NewReceive(uint8_t lana, UCHAR lsn, HWND window, const UCHAR* peer) {
  Command* c = new Command;
  std::memset(&c->ncb, 0, sizeof c->ncb);
  c->buffer = new UCHAR[kPiece];
  c->ncb.ncb_command = NCBRECV;
  c->ncb.ncb_lana_num = lana;
  c->ncb.ncb_lsn = lsn;
  c->ncb.ncb_buffer = c->buffer;
  c->ncb.ncb_length = kPiece;
  c->window = window;
  std::memcpy(c->peer, peer, NCBNAMSZ);
  return c;
}

bool StopsReceive(UCHAR rc) {
  switch (rc) {
    case 8: case 10: case 15: case 19: case 21: case 23: case 24: case 36: return true;
    default: return false;
  }
}
bool StopsListen(UCHAR rc) {
  switch (rc) {
    case 15: case 19: case 21: case 23: case 36: return true;
    default: return false;
  }
}

// Drops what a session had collected of a packet (its receive ended).
void ReleaseFragment(uint16_t session) {
  Transport& t = T();
  WaitForSingleObject(t.fragmentLock, INFINITE);
  for (auto& f : t.fragments)
    if (f.used && f.session == session) {
      f.used = false;
      f.bytes.clear();
      f.bytes.shrink_to_fit();
    }
  ReleaseMutex(t.fragmentLock);
}

// Adds one received piece; answers a whole packet (with its sender in front) when this piece ended
// it, else nullptr.
// `ended` says that this piece was the packet's last (delivered or dropped).
uint8_t* TakePiece(uint16_t session, const UCHAR* data, size_t n, const UCHAR* peer, size_t& packetBytes,
                   bool& ended) {
  Transport& t = T();
  uint8_t* whole = nullptr;
  WaitForSingleObject(t.fragmentLock, INFINITE);
  Fragment* f = nullptr;
  for (auto& x : t.fragments)
    if (x.used && x.session == session) f = &x;
  bool more = n >= kPiece;
  ended = !more;
  if (!f && more) {
    for (auto& x : t.fragments)
      if (!x.used) {
        f = &x;
        f->used = true;
        f->session = session;
        f->bytes.clear();
        break;
      }
  }
  if (more) {
    // With every entry in use the bytes are dropped; a packet longer than any sender may send is
    // dropped as it grows.
    if (f) {
      f->bytes.insert(f->bytes.end(), data, data + kStep);
      if (f->bytes.size() > NETCOMM_MAX_PACKET) {
        f->used = false;
        f->bytes.clear();
      }
    }
  } else {
    std::vector<uint8_t> joined;
    if (f) {
      joined.swap(f->bytes);
      f->used = false;
    }
    joined.insert(joined.end(), data, data + n);
    if (joined.size() >= 8 && joined.size() <= NETCOMM_MAX_PACKET) {
      uint32_t length = joined[4] | (joined[5] << 8) | (joined[6] << 16) | (static_cast<uint32_t>(joined[7]) << 24);
      if (length == joined.size() - 8) {
        whole = new (std::nothrow) uint8_t[kSenderBytes + joined.size()];
        if (whole) {
          std::memcpy(whole, peer, kSenderBytes);
          std::memcpy(whole + kSenderBytes, joined.data(), joined.size());
          packetBytes = joined.size();
        }
      }
    }
  }
  ReleaseMutex(t.fragmentLock);
  return whole;
}

}  // namespace

// Packet types are the receivers' own message numbers: WM_USER up to the end of the
// applications' private range.
constexpr uint32_t kFirstPacketType = WM_USER, kLastPacketType = 0x7FFF;

// The completion routine of listens and receives (run by their wait threads).
void WINAPI NBWndProcImpl(NCB* n) {
  Transport& t = T();
  Command* c = reinterpret_cast<Command*>(n);
  UCHAR cmd = n->ncb_command & ~ASYNCH;
  UCHAR rc = n->ncb_retcode;
  bool isReceive = cmd == NCBRECV;
  bool again = isReceive ? !StopsReceive(rc) : !StopsListen(rc);
  {
    std::lock_guard<std::mutex> g(t.recordsLock);
    if (t.stopping) again = false;
  }
  if (cmd == NCBLISTEN && rc == NRC_GOODRET && again) {
    Command* r = NewReceive(n->ncb_lana_num, n->ncb_lsn, c->window, n->ncb_callname);
    PostCommand(r);
  }
  if (isReceive && rc == NRC_GOODRET && c->window) {
    size_t bytes = 0;
    bool ended = false;
    uint8_t* packet = TakePiece(n->ncb_lsn, c->buffer, n->ncb_length, c->peer, bytes, ended);
    if (packet) {
      const uint8_t* h = packet + kSenderBytes;
      uint32_t type = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<uint32_t>(h[3]) << 24);
      // The type becomes the receiving window's message number: only the applications' own
      // numbers travel. A packet typed as a system message (WM_CLOSE, WM_TIMER with its
      // procedure pointer, ...) would otherwise act on the receiver as the sender chose.
      if (type < kFirstPacketType || type > kLastPacketType) {
        char note[96];
        wsprintfA(note, "beacon: packet of type 0x%X dropped (not a packet type)\n", type);
        OutputDebugStringA(note);
        delete[] packet;
      } else {
        const uint8_t* payload = packet + kSenderBytes + 8;
        {
          std::lock_guard<std::mutex> g(t.packetsLock);
          t.packets.insert(payload);
        }
        if (!PostMessageA(c->window, type, static_cast<WPARAM>(bytes - 8), reinterpret_cast<LPARAM>(payload))) {
          std::lock_guard<std::mutex> g(t.packetsLock);
          t.packets.erase(payload);
          delete[] packet;
        }
      }
    }
    if (ended) {
      // The session's packet is in the window's queue (or dropped): hanging up tells the sender,
      // whose next packet may now follow.
      NCB hang{};
      hang.ncb_command = NCBHANGUP;
      hang.ncb_lana_num = n->ncb_lana_num;
      hang.ncb_lsn = n->ncb_lsn;
      Netbios(&hang);
      again = false;
    }
  }
  if (isReceive && !again) ReleaseFragment(n->ncb_lsn);
  if (again) {
    if (isReceive) {
      PostCommand(NewReceive(n->ncb_lana_num, n->ncb_lsn, c->window, c->peer));
    } else {
      PostCommand(NewListen(n->ncb_lana_num, c->window));
    }
  }
}

namespace {

DWORD WINAPI WaitThread(LPVOID param) {
  Command* c = static_cast<Command*>(param);
  Transport& t = T();
  bool receive = (c->ncb.ncb_command & ~ASYNCH) == NCBRECV;
  DWORD got = WaitForSingleObject(c->ncb.ncb_event, receive ? t.receiveWait : INFINITE);
  if (got != WAIT_OBJECT_0) {
    // Silent for too long: the receive is cancelled and the session gets no further one.
    NCB x{};
    x.ncb_command = NCBCANCEL;
    x.ncb_buffer = reinterpret_cast<UCHAR*>(&c->ncb);
    x.ncb_lana_num = c->ncb.ncb_lana_num;
    UCHAR cancelled = Netbios(&x);
    WaitForSingleObject(c->ncb.ncb_event, INFINITE);
    if (cancelled == NRC_GOODRET) {
      ReleaseFragment(c->ncb.ncb_lsn);
      char note[96];
      wsprintfA(note, "beacon: session %u silent for %u ms, its receive given up\n", c->ncb.ncb_lsn, t.receiveWait);
      OutputDebugStringA(note);
    } else {
      // The piece came in as the wait ran out: it is handled as any other.
      NBWndProcImpl(&c->ncb);
    }
  } else {
    NBWndProcImpl(&c->ncb);
  }
  HANDLE self = nullptr;
  {
    std::lock_guard<std::mutex> g(t.recordsLock);
    t.records.remove(c);
    // The thread's own handle is closed by whoever frees the record: here, at its end.
    self = c->thread;
    c->thread = nullptr;
  }
  FreeCommand(c);
  if (self) CloseHandle(self);
  return 0;
}

UCHAR Simple(NCB& n) { return Netbios(&n); }

}  // namespace

DWORD OpenImpl(HWND window) {
  Transport& t = T();
  ReadWaits();
  // 1. The LANAs: enumerated, or the ones among 0 to 7 that take a reset.
  t.lanas.clear();
  LANA_ENUM e{};
  NCB n{};
  n.ncb_command = NCBENUM;
  n.ncb_buffer = reinterpret_cast<UCHAR*>(&e);
  n.ncb_length = sizeof e;
  UCHAR rc = Simple(n);
  if (rc == NRC_ILLCMD) {
    for (uint8_t l = 0; l < 8; ++l) {
      NCB r{};
      r.ncb_command = NCBRESET;
      r.ncb_lana_num = l;
      if (Simple(r) == NRC_GOODRET) t.lanas.push_back(l);
    }
  } else if (rc == NRC_GOODRET) {
    for (int i = 0; i < e.length; ++i) t.lanas.push_back(e.lana[i]);
  }
  // 2. Reset each for 50 sessions and 25 names.
  SetError(0);
  for (uint8_t l : t.lanas) {
    NCB r{};
    r.ncb_command = NCBRESET;
    r.ncb_lana_num = l;
    r.ncb_callname[0] = 50;
    r.ncb_callname[1] = 25;
    rc = Simple(r);
    for (int i = 0; rc == NRC_PENDING && i < 1000; ++i) {
      Sleep(0);
      rc = r.ncb_cmd_cplt;
    }
    if (rc != NRC_GOODRET) {
      SetCommandError(r, rc);
      return NETCOMM_FAILED;
    }
  }
  // 3. A window to deliver to.
  if (!window) {
    SetError(4);
    return NETCOMM_FAILED;
  }
  // 4. The station name from the first LANA's adapter address.
  if (t.lanas.empty()) {
    SetError(6);
    return NETCOMM_FAILED;
  }
  {
    std::vector<UCHAR> buf(420);
    NCB a{};
    a.ncb_command = NCBASTAT;
    a.ncb_lana_num = t.lanas[0];
    std::memset(a.ncb_callname, ' ', NCBNAMSZ);
    a.ncb_callname[0] = '*';
    a.ncb_buffer = buf.data();
    a.ncb_length = static_cast<WORD>(buf.size());
    rc = Simple(a);
    if (rc != NRC_GOODRET && rc != NRC_INCOMP) {
      SetError(6);
      return NETCOMM_FAILED;
    }
    char name[NCBNAMSZ + 1];
    std::snprintf(name, sizeof name, "%02x%02x%02x%02x%02x%02x    ", buf[0], buf[1], buf[2], buf[3], buf[4], buf[5]);
    std::memcpy(t.station, name, NCBNAMSZ);
  }
  // 5. The name on every LANA.
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  for (uint8_t l : t.lanas) {
    NCB a{};
    a.ncb_command = NCBADDNAME;
    a.ncb_lana_num = l;
    std::memcpy(a.ncb_name, t.station, NCBNAMSZ);
    rc = Simple(a);
    if (rc != NRC_GOODRET && rc != NRC_DUPNAME) {
      SetCursor(old);
      SetCommandError(a, rc);
      return NETCOMM_FAILED;
    }
  }
  SetCursor(old);
  // 6. Ten listens on every LANA.
  for (uint8_t l : t.lanas) {
    for (int i = 0; i < kListensPerLana; ++i) {
      if (!PostCommand(NewListen(l, window))) {
        SetError(3);
        return NETCOMM_FAILED;
      }
    }
  }
  t.window = window;
  t.open = true;
  SetError(0);
  return NETCOMM_OK;
}

DWORD EstablishImpl(NetCommAddress* remote) {
  Transport& t = T();
  if (!remote || t.lanas.empty()) return NETCOMM_FAILED;
  size_t start = 0;
  bool cached = false;
  for (const auto& e : t.nameCache)
    if (std::memcmp(e.name, remote->name, NCBNAMSZ) == 0) {
      auto it = std::find(t.lanas.begin(), t.lanas.end(), e.lana);
      if (it != t.lanas.end()) {
        start = static_cast<size_t>(it - t.lanas.begin());
        cached = true;
      }
    }
  for (size_t i = start; i < t.lanas.size(); ++i) {
    uint8_t lana = t.lanas[i];
    UCHAR rc = NRC_SYSTEM;
    NCB n{};
    for (int attempt = 0; attempt < 15; ++attempt) {
      n = NCB{};
      n.ncb_command = NCBCALL;
      n.ncb_lana_num = lana;
      std::memcpy(n.ncb_callname, remote->name, NCBNAMSZ);
      std::memcpy(n.ncb_name, t.station, NCBNAMSZ);
      n.ncb_rto = 20;
      rc = RunAndWait(n, t.callWait);
      if (rc != NRC_LOCTFUL) break;
      Sleep(20);
    }
    if (rc == NRC_NOCALL) continue;
    if (rc != NRC_GOODRET) {
      SetCommandError(n, rc);
      return NETCOMM_FAILED;
    }
    // The session and its LANA: a free entry, else the table grows by 100.
    SessionLana* slot = nullptr;
    for (auto& s : t.sessionLana)
      if (s.session == 0 && s.lana == 255) {
        slot = &s;
        break;
      }
    if (!slot) {
      size_t old = t.sessionLana.size();
      t.sessionLana.resize(old + 100);
      slot = &t.sessionLana[old];
    }
    slot->session = n.ncb_lsn;
    slot->lana = lana;
    if (!cached || i != start) {
      NameLana e;
      std::memcpy(e.name, remote->name, NCBNAMSZ);
      e.lana = lana;
      bool updated = false;
      for (auto& c : t.nameCache)
        if (std::memcmp(c.name, remote->name, NCBNAMSZ) == 0) {
          c.lana = lana;
          updated = true;
        }
      if (!updated) {
        if (t.nameCache.capacity() == t.nameCache.size()) t.nameCache.reserve(t.nameCache.size() + 100);
        t.nameCache.push_back(e);
      }
    }
    NetCommSetSession(*remote, n.ncb_lsn);
    return NETCOMM_OK;
  }
  return NETCOMM_FAILED;
}

uint8_t LanaOfSession(uint16_t session) {
  for (const auto& s : T().sessionLana)
    if (s.session == session && s.lana != 255) return s.lana;
  return T().lanas.empty() ? 0 : T().lanas[0];
}

DWORD SendImpl(DWORD connection, DWORD type, DWORD length, const void* payload) {
  Transport& t = T();
  uint16_t session = static_cast<uint16_t>(connection & 0xFFFF);
  if (length > NETCOMM_MAX_PACKET - 8 || (length && !payload)) {
    std::snprintf(t.formatted, sizeof t.formatted, "Packet of %lu bytes is longer than %u",
                  static_cast<unsigned long>(length) + 8, NETCOMM_MAX_PACKET);
    t.lastError = t.formatted;
    return NETCOMM_FAILED;
  }
  size_t total = 8 + static_cast<size_t>(length);
  uint8_t* block = new (std::nothrow) uint8_t[total];
  if (!block) {
    SetError(1);
    return NETCOMM_FAILED;
  }
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<uint8_t>(type >> (8 * i));
    block[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  if (length) std::memcpy(block + 8, payload, length);
  uint8_t lana = LanaOfSession(session);
  DWORD result = NETCOMM_OK;
  for (size_t start = 0;;) {
    size_t piece = std::min(total - start, kPiece);
    NCB n{};
    n.ncb_command = NCBSEND;
    n.ncb_lana_num = lana;
    n.ncb_lsn = static_cast<UCHAR>(session);
    n.ncb_buffer = block + start;
    n.ncb_length = static_cast<WORD>(piece);
    UCHAR rc = RunAndWait(n, t.sendWait);
    if (rc != NRC_GOODRET) {
      SetCommandError(n, rc);
      result = NETCOMM_FAILED;
      break;
    }
    if (piece < kPiece) break;
    start += kStep;
  }
  delete[] block;
  if (result == NETCOMM_OK)
    for (auto& s : t.sessionLana)
      if (s.session == session && s.lana != 255) s.sent = true;
  return result;
}

DWORD TerminateImpl(DWORD connection) {
  Transport& t = T();
  uint16_t session = static_cast<uint16_t>(connection & 0xFFFF);
  bool sent = false;
  for (const auto& s : t.sessionLana)
    if (s.session == session && s.lana != 255) sent = s.sent;
  if (sent) {
    // The receiver hangs up once the packet is posted to its window; anything else it might send
    // is read and dropped. A receiver that stays silent is given SendWait.
    UCHAR scratch[64];
    DWORD start = GetTickCount();
    for (;;) {
      NCB r{};
      r.ncb_command = NCBRECV;
      r.ncb_lana_num = LanaOfSession(session);
      r.ncb_lsn = static_cast<UCHAR>(session);
      r.ncb_buffer = scratch;
      r.ncb_length = sizeof scratch;
      DWORD spent = GetTickCount() - start;
      if (spent >= t.sendWait) break;
      UCHAR rc = RunAndWait(r, t.sendWait - spent);
      if (rc != NRC_GOODRET && rc != NRC_INCOMP) break;
    }
  }
  NCB n{};
  n.ncb_command = NCBHANGUP;
  n.ncb_lana_num = LanaOfSession(session);
  n.ncb_lsn = static_cast<UCHAR>(session);
  RunAndWait(n, INFINITE);
  for (auto& s : t.sessionLana)
    if (s.session == session) {
      s.session = 0;
      s.lana = 255;
      s.sent = false;
    }
  return NETCOMM_OK;
}

// Closing: every listen and receive still pending is cancelled and its wait thread awaited, so
// that no thread is left in this module's code; sessions still called out are hung up, the
// station's names go and the tables are emptied. Run by `CloseNetComm` and when unloading.
void Close() {
  Transport& t = T();
  {
    std::lock_guard<std::mutex> g(t.recordsLock);
    t.stopping = true;
  }
  // Records may still be posted by wait threads that passed their check before `stopping`: the
  // cancels are repeated until no record is left. A cancel of a block no longer pending does
  // nothing.
  bool layerGone = false;
  for (;;) {
    std::vector<NCB*> pending;
    std::vector<HANDLE> threads;
    {
      std::lock_guard<std::mutex> g(t.recordsLock);
      for (Command* c : t.records) pending.push_back(&c->ncb);
      threads = t.threads;
      if (pending.empty()) break;
    }
    for (NCB* ncb : pending) {
      NCB x{};
      x.ncb_command = NCBCANCEL;
      x.ncb_buffer = reinterpret_cast<UCHAR*>(ncb);  // only its address: the record may be gone
      if (Netbios(&x) == NRC_SYSTEM) layerGone = true;
    }
    // The process is ending and the network layer went first: its commands never complete, and
    // the wait threads stay where they are until the process is gone.
    if (layerGone) break;
    for (HANDLE h : threads) WaitForSingleObject(h, 20);
  }
  // Every record is gone; its thread may still be on its way out of this module.
  std::vector<HANDLE> threads;
  if (!layerGone) {
    std::lock_guard<std::mutex> g(t.recordsLock);
    threads.swap(t.threads);
  }
  for (HANDLE h : threads) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  for (auto& s : t.sessionLana)
    if (s.lana != 255) {
      NCB h{};
      h.ncb_command = NCBHANGUP;
      h.ncb_lana_num = s.lana;
      h.ncb_lsn = static_cast<UCHAR>(s.session);
      Netbios(&h);
    }
  if (t.open) {
    for (uint8_t l : t.lanas) {
      NCB d{};
      d.ncb_command = NCBDELNAME;
      d.ncb_lana_num = l;
      std::memcpy(d.ncb_name, t.station, NCBNAMSZ);
      Netbios(&d);
    }
  }
  if (t.fragmentLock) WaitForSingleObject(t.fragmentLock, INFINITE);
  for (auto& f : t.fragments) {
    f.used = false;
    f.bytes.clear();
    f.bytes.shrink_to_fit();
  }
  if (t.fragmentLock) ReleaseMutex(t.fragmentLock);
  t.sessionLana.clear();
  t.nameCache.clear();
  t.lanas.clear();
  t.window = nullptr;
  t.open = false;
  std::lock_guard<std::mutex> g(t.recordsLock);
  t.stopping = false;
}

}  // namespace beacon

extern "C" {

DWORD WINAPI OpenNetCommServer(HWND window) { return beacon::OpenImpl(window); }
DWORD WINAPI OpenNetCommClient(HWND window) { return beacon::OpenImpl(window); }
DWORD WINAPI CloseNetComm(DWORD) {
  beacon::Close();
  return NETCOMM_OK;
}

DWORD WINAPI GetNetCommAddress(NetCommAddress* address) {
  if (!address) return NETCOMM_FAILED;
  std::memcpy(address->name, beacon::T().station, NCBNAMSZ);
  NetCommSetSession(*address, 0);
  return NETCOMM_OK;
}

DWORD WINAPI NetEstablishConnection(NetCommAddress* remote) { return beacon::EstablishImpl(remote); }

DWORD WINAPI SendNetCommMessage(DWORD connection, DWORD type, DWORD length, const void* payload) {
  return beacon::SendImpl(connection, type, length, payload);
}

DWORD WINAPI NetCommTerminateConnection(DWORD connection) { return beacon::TerminateImpl(connection); }

DWORD WINAPI NetFreePacketMemory(void* payload) {
  if (!payload) return NETCOMM_OK;
  beacon::Transport& t = beacon::T();
  {
    std::lock_guard<std::mutex> g(t.packetsLock);
    if (t.packets.erase(payload) == 0) return NETCOMM_FAILED;  // not a packet, or freed already
  }
  delete[] (static_cast<uint8_t*>(payload) - 8 - beacon::kSenderBytes);
  return NETCOMM_OK;
}

const char* WINAPI NetGetLastError(void) { return beacon::T().lastError; }

DWORD WINAPI NetGetPacketSender(const void* payload, NetCommAddress* sender) {
  if (!payload || !sender) return NETCOMM_FAILED;
  beacon::Transport& t = beacon::T();
  std::lock_guard<std::mutex> g(t.packetsLock);
  if (!t.packets.count(payload)) return NETCOMM_FAILED;
  std::memcpy(sender->name, static_cast<const uint8_t*>(payload) - 8 - beacon::kSenderBytes, NCBNAMSZ);
  NetCommSetSession(*sender, 0);
  return NETCOMM_OK;
}

void WINAPI NBWndProc(NCB* ncb) { beacon::NBWndProcImpl(ncb); }

}  // extern "C"

namespace beacon {
namespace {

BOOL BeaconEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    T().fragmentLock = CreateMutexA(nullptr, FALSE, nullptr);
    return T().fragmentLock != nullptr;
  }
  if (reason == DLL_PROCESS_DETACH) {
    Close();
    CloseHandle(T().fragmentLock);
    T().fragmentLock = nullptr;
  }
  return TRUE;
}

}  // namespace
}  // namespace beacon

PF_DLL_ENTRY(beacon::BeaconEntry)

PF_EXPORTS_BEGIN
  PF_EXPORT_NAME_ONLY("OpenNetCommServer", OpenNetCommServer)
  PF_EXPORT_NAME_ONLY("_OpenNetCommServer", OpenNetCommServer)
  PF_EXPORT_NAME_ONLY("OpenNetCommClient", OpenNetCommClient)
  PF_EXPORT_NAME_ONLY("_OpenNetCommClient", OpenNetCommClient)
  PF_EXPORT_NAME_ONLY("CloseNetComm", CloseNetComm)
  PF_EXPORT_NAME_ONLY("_CloseNetComm", CloseNetComm)
  PF_EXPORT_NAME_ONLY("GetNetCommAddress", GetNetCommAddress)
  PF_EXPORT_NAME_ONLY("_GetNetCommAddress", GetNetCommAddress)
  PF_EXPORT_NAME_ONLY("NetEstablishConnection", NetEstablishConnection)
  PF_EXPORT_NAME_ONLY("_NetEstablishConnection", NetEstablishConnection)
  PF_EXPORT_NAME_ONLY("SendNetCommMessage", SendNetCommMessage)
  PF_EXPORT_NAME_ONLY("_SendNetCommMessage", SendNetCommMessage)
  PF_EXPORT_NAME_ONLY("NetCommTerminateConnection", NetCommTerminateConnection)
  PF_EXPORT_NAME_ONLY("_NetCommTerminateConnection", NetCommTerminateConnection)
  PF_EXPORT_NAME_ONLY("NetFreePacketMemory", NetFreePacketMemory)
  PF_EXPORT_NAME_ONLY("_NetFreePacketMemory", NetFreePacketMemory)
  PF_EXPORT_NAME_ONLY("NetGetLastError", NetGetLastError)
  PF_EXPORT_NAME_ONLY("_NetGetLastError", NetGetLastError)
  PF_EXPORT_NAME_ONLY("NetGetPacketSender", NetGetPacketSender)
  PF_EXPORT_NAME_ONLY("_NetGetPacketSender", NetGetPacketSender)
  PF_EXPORT_NAME_ONLY("NBWndProc", NBWndProc)
  PF_EXPORT_NAME_ONLY("_NBWndProc", NBWndProc)
PF_EXPORTS_END
