// Windows of the user's other programs, through the desktop service's window channel.
//
// Rules:
//  - Handles: the service hands each process ranges of window handles, so a handle names one window
//    in every program of the user ("/NOLOGO:%d" on a command line reaches the logo window). The
//    service finds a window's process from its range alone; only top-level windows are listed with
//    it (for FindWindowA and EnumWindows); a question about one answers its styles, owner, place on
//    the screen, class and title (GetWindowRect, GetParent and GetWindow work on it).
//  - A call to another process's window (a send, a question about the window) travels as a call
//    body: u32 operation, u32 message, u64 wParam, u64 lParam, then a data block (WM_COPYDATA's).
//    The answer body: u64 result, u32 error, then the operation's text. The receiving process
//    queues a sent message for the window's thread as it comes (so messages keep their order) and
//    waits for its answer on a thread of its own, so the message is handled while the window's
//    thread is inside GetMessage, PeekMessage, WaitMessage or a send of its own.
//  - Posts are queued for the window's thread in the order they come; PostMessageA answers once the
//    message is in that queue.
//  - Pointer messages are refused in both processes: the sender does not send them, and the
//    receiver answers 0 with ERROR_ACCESS_DENIED to one that comes all the same. The receiver
//    also refuses the system's own window classes their messages from WM_USER up (their
//    parameters are mostly pointers into the sender's memory).
//  - The list of other processes' windows is asked for each time (no cache): what is shown is
//    what the service knows at the moment of the call.
#include "remote.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "pfi/clock.h"
#include "pfi/cp1252.h"
#include "pfi/desk.h"
#include "pfi/deskproto.h"
#include "pfi/kobject.h"
#include "user_internal.h"

namespace pf::user {

namespace {

using pf::desk::Kind;
using pf::desk::WireReader;
using pf::desk::WireWriter;

constexpr uint32_t kRangeSpan = pf::desk::kWindowRange * 4;
// Room for the call's own fields within one frame.
constexpr size_t kMaxBlock = pf::desk::kMaxBody - 64;

enum Op : uint32_t { kSend = 1, kNotify = 2, kPost = 3, kDescribe = 4, kShow = 5, kForeground = 6 };

uint16_t K(Kind k) { return static_cast<uint16_t>(k); }

struct Handles {
  std::mutex lock;
  std::vector<uint32_t> ranges;  // bases of this process's ranges
  uint32_t next = 0, end = 0;
  uintptr_t local = 0x00010020;  // without a service
  pid_t owner = 0;
  bool unavailable = false;  // the service could not be reached: not asked again
};

Handles& H() {
  static auto* h = new Handles;
  return *h;
}

void ResetIfForked(Handles& h) {
  if (h.owner == getpid()) return;
  h.owner = getpid();
  h.ranges.clear();
  h.next = h.end = 0;
  h.unavailable = false;
}

bool InOwnRange(Handles& h, uint32_t v) {
  for (uint32_t base : h.ranges)
    if (v >= base && v - base < kRangeSpan) return true;
  return false;
}

uint32_t Wire(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HWND FromWire(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

void Ignore(bool, const pf::desk::Reply&) {}

std::string CallBody(Op op, UINT msg, WPARAM wp, LPARAM lp, std::string_view block = {}) {
  WireWriter w;
  w.U32(op).U32(msg).U64(static_cast<uint64_t>(wp)).U64(static_cast<uint64_t>(lp)).Bytes(block);
  return w.out;
}

std::string AnswerBody(LRESULT result, DWORD error, std::string_view text = {}) {
  WireWriter w;
  w.U64(static_cast<uint64_t>(result)).U32(error).Bytes(text);
  return w.out;
}

struct CallResult {
  LRESULT result = 0;
  DWORD error = 0;
  std::string text;
};

// One call to another process's window; false with the error set when it did not get there.
bool Call(HWND hwnd, const std::string& body, DWORD timeout, CallResult& out) {
  ChannelAnswer a;
  if (!ServingCall(K(Kind::WinCall), Wire(hwnd), body, timeout, a)) return false;
  if (a.error) {
    SetLastError(a.error);
    return false;
  }
  WireReader r(a.text);
  out.result = static_cast<LRESULT>(r.U64());
  out.error = r.U32();
  out.text.assign(r.Rest());
  if (!r.ok) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

struct PendingAnswer : public KObject {
  PendingAnswer() : KObject(KType::Other) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return done; }
  bool done = false, ok = false;  // under WaitLock
  ChannelAnswer answer;
};

// ---- The receiving side ----

// What another process may not send or post to this one's window: pointer messages, and the
// messages of the system's own window classes from WM_USER up, whose parameters are mostly
// pointers into the sender's memory (tool-bar buttons, list items, tooltip texts ...).
bool RefusedFromPeer(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (CarriesPointer(msg, wp, lp)) return true;
  if (msg < WM_USER || msg >= 0x8000 /* WM_APP */) return false;
  WindowRef w = FindWindowRef(hwnd);
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return w && w->cls && w->cls->system;
}

std::string DescribeLocal(HWND hwnd, DWORD& error) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    error = ERROR_INVALID_WINDOW_HANDLE;
    return {};
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  WireWriter out;
  out.U32(w->style).U32(w->exStyle).U32(w->threadId).U32(static_cast<uint32_t>(getpid())).U32(Wire(w->parent));
  out.U32(Wire(w->owner));
  // Only top-level windows are described: their window rectangle is on the screen already.
  for (LONG v : {w->window.left, w->window.top, w->window.right, w->window.bottom}) out.U32(static_cast<uint32_t>(v));
  out.U32(static_cast<uint32_t>(w->cls->name.size())).Bytes(w->cls->name).Bytes(w->text);
  error = 0;
  return out.out;
}

void Answer(uint32_t delivery, const std::string& body) {
  if (!delivery) return;
  // An answer too large for one frame would never reach the caller, who waits for it.
  if (body.size() > pf::desk::kMaxBody - 8)
    return Answer(delivery, AnswerBody(0, ERROR_NOT_ENOUGH_MEMORY));
  pf::desk::ChannelRequest(K(Kind::WinAnswer), delivery, body, Ignore);
}

// A message sent from another process, queued for the window's thread on the reader thread (so
// messages keep the order they were sent in) and answered from a thread of its own once handled.
void Deliver(uint32_t delivery, uint32_t op, DWORD senderProcess, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
             std::string_view block) {
  if (RefusedFromPeer(hwnd, msg, wp, lp) || (msg == WM_COPYDATA && op == kNotify))
    return Answer(delivery, AnswerBody(0, ERROR_ACCESS_DENIED));
  // The block is presented in this process's memory for the duration of the call.
  struct CopyData {
    COPYDATASTRUCT cds{};
    std::string data;
  };
  auto copy = std::make_shared<CopyData>();
  if (msg == WM_COPYDATA && lp) {
    WireReader r(block);
    copy->cds.dwData = static_cast<ULONG_PTR>(r.U64());
    copy->data.assign(r.Rest());
    if (!r.ok) return Answer(delivery, AnswerBody(0, ERROR_INVALID_DATA));
    copy->cds.cbData = static_cast<DWORD>(copy->data.size());
    copy->cds.lpData = copy->data.empty() ? nullptr : copy->data.data();
    lp = reinterpret_cast<LPARAM>(&copy->cds);
  }
  std::shared_ptr<SentMessage> sent = FindWindowRef(hwnd) ? QueueSentMessage(hwnd, msg, wp, lp, senderProcess) : nullptr;
  if (!sent) return Answer(delivery, AnswerBody(0, ERROR_INVALID_WINDOW_HANDLE));
  if (op == kNotify) return Answer(delivery, AnswerBody(0, 0));
  std::thread([delivery, sent, copy] {
    LRESULT result = 0;
    AwaitSentMessage(sent, INFINITE, result);
    Answer(delivery, AnswerBody(result, 0));
  }).detach();
}

void OnPush(uint16_t type, std::string body) {
  if (OnHookPush(type, body)) return;
  if (type != K(Kind::WinDeliver)) return;
  WireReader r(body);
  uint32_t delivery = r.U32();
  const DWORD senderProcess = r.U32();  // as the service knows the sender
  HWND hwnd = FromWire(r.U32());
  uint32_t op = r.U32();
  UINT msg = r.U32();
  WPARAM wp = static_cast<WPARAM>(r.U64());
  LPARAM lp = static_cast<LPARAM>(r.U64());
  if (!r.ok) return;
  std::string_view block = std::string_view(body).substr(r.at);
  switch (op) {
    case kDescribe: {
      DWORD error = 0;
      std::string text = DescribeLocal(hwnd, error);
      return Answer(delivery, AnswerBody(error ? 0 : 1, error, text));
    }
    case kPost: {
      // Queued for the window's thread like a post of this process (in the order posts come), and
      // answered once queued; pointer messages are refused.
      if (RefusedFromPeer(hwnd, msg, wp, lp) || msg == WM_COPYDATA) return Answer(delivery, AnswerBody(0, ERROR_ACCESS_DENIED));
      if (!FindWindowRef(hwnd) || !PostMessageA(hwnd, msg, wp, lp))
        return Answer(delivery, AnswerBody(0, ERROR_INVALID_WINDOW_HANDLE));
      return Answer(delivery, AnswerBody(1, 0));
    }
    case kSend:
    case kNotify:
      return Deliver(delivery, op, senderProcess, hwnd, msg, wp, lp, block);
    case kShow:
    case kForeground:
      // These send to the window's thread and wait: not on the reader thread.
      std::thread([delivery, op, hwnd, wp] {
        if (!FindWindowRef(hwnd)) return Answer(delivery, AnswerBody(0, ERROR_INVALID_WINDOW_HANDLE));
        SetLastError(0);
        BOOL ok = op == kShow ? ShowWindow(hwnd, static_cast<int>(wp)) : SetForegroundWindow(hwnd);
        Answer(delivery, AnswerBody(ok, op == kForeground && !ok ? GetLastError() : 0));
      }).detach();
      return;
  }
  Answer(delivery, AnswerBody(0, ERROR_INVALID_FUNCTION));
}

int g_handler = [] {
  pf::desk::SetChannelHandler(OnPush);
  return 0;
}();

// Messages below WM_USER whose parameters point into the sender's memory: which parameter, and
// whether a zero there makes it a plain value message.
struct PointerMessage {
  UINT msg;
  bool inW, inL;
};
constexpr PointerMessage kPointerMessages[] = {
    {WM_CREATE, false, true},
    {WM_SETTEXT, false, true},
    {WM_GETTEXT, false, true},
    {0x001A /* WM_SETTINGCHANGE */, false, true},
    {0x001B /* WM_DEVMODECHANGE */, false, true},
    {WM_GETMINMAXINFO, false, true},
    {0x002B /* WM_DRAWITEM */, false, true},
    {0x002C /* WM_MEASUREITEM */, false, true},
    {0x002D /* WM_DELETEITEM */, false, true},
    {0x0039 /* WM_COMPAREITEM */, false, true},
    {WM_WINDOWPOSCHANGING, false, true},
    {WM_WINDOWPOSCHANGED, false, true},
    {0x004E /* WM_NOTIFY */, false, true},
    {0x0053 /* WM_HELP */, false, true},
    {WM_STYLECHANGING, false, true},
    {WM_STYLECHANGED, false, true},
    {WM_NCCREATE, false, true},
    {WM_NCCALCSIZE, false, true},
    {0x0087 /* WM_GETDLGCODE: the message */, false, true},
    {0x00B0 /* EM_GETSEL */, true, true},
    {0x00B2 /* EM_GETRECT */, false, true},
    {0x00B3 /* EM_SETRECT */, false, true},
    {0x00B4 /* EM_SETRECTNP */, false, true},
    {0x00C2 /* EM_REPLACESEL */, false, true},
    {0x00BC /* EM_SETHANDLE: a fixed block's handle is its address */, true, false},
    {0x00C4 /* EM_GETLINE */, false, true},
    {0x00CB /* EM_SETTABSTOPS */, false, true},
    {0x00D0 /* EM_SETWORDBREAKPROC: a function */, false, true},
    {0x00E3 /* SBM_GETRANGE */, true, true},
    {0x00E9 /* SBM_SETSCROLLINFO */, false, true},
    {0x00EA /* SBM_GETSCROLLINFO */, false, true},
    {0x0110 /* WM_INITDIALOG: the creator's value, often a pointer */, false, true},
    {0x0140 /* CB_GETEDITSEL */, true, true},
    {0x0143 /* CB_ADDSTRING */, false, true},
    {0x0145 /* CB_DIR */, false, true},
    {0x0148 /* CB_GETLBTEXT */, false, true},
    {0x014A /* CB_INSERTSTRING */, false, true},
    {0x014C /* CB_FINDSTRING */, false, true},
    {0x014D /* CB_SELECTSTRING */, false, true},
    {0x0152 /* CB_GETDROPPEDCONTROLRECT */, false, true},
    {0x0158 /* CB_FINDSTRINGEXACT */, false, true},
    {0x0164 /* CB_GETCOMBOBOXINFO */, false, true},
    {0x0180 /* LB_ADDSTRING */, false, true},
    {0x0181 /* LB_INSERTSTRING */, false, true},
    {0x0189 /* LB_GETTEXT */, false, true},
    {0x018C /* LB_SELECTSTRING */, false, true},
    {0x018D /* LB_DIR */, false, true},
    {0x018F /* LB_FINDSTRING */, false, true},
    {0x0191 /* LB_GETSELITEMS */, false, true},
    {0x0192 /* LB_SETTABSTOPS */, false, true},
    {0x0196 /* LB_ADDFILE */, false, true},
    {0x0198 /* LB_GETITEMRECT */, false, true},
    {0x01A2 /* LB_FINDSTRINGEXACT */, false, true},
    {0x0213 /* WM_NEXTMENU */, false, true},
    {0x0214 /* WM_SIZING */, false, true},
    {0x0216 /* WM_MOVING */, false, true},
    {0x0219 /* WM_DEVICECHANGE */, false, true},
    {0x0220 /* WM_MDICREATE */, false, true},
    {0x0229 /* WM_MDIGETACTIVE */, false, true},
    {0x0309 /* WM_PAINTCLIPBOARD */, false, true},
    {0x030B /* WM_SIZECLIPBOARD */, false, true},
    {0x030C /* WM_ASKCBFORMATNAME */, false, true},
};

}  // namespace

bool CarriesPointer(UINT msg, WPARAM wp, LPARAM lp) {
  for (const PointerMessage& p : kPointerMessages)
    if (p.msg == msg) return (p.inW && wp) || (p.inL && lp);
  return false;
}

HWND NextWindowHandle() {
  Handles& h = H();
  std::unique_lock<std::mutex> g(h.lock);
  ResetIfForked(h);
  if (h.next == h.end && !h.unavailable && !pf::desk::OwnDesktop()) {
    g.unlock();
    pf::desk::Reply r;
    DWORD saved = GetLastError();
    bool got = pf::desk::ChannelCall(K(Kind::WinRange), 0, {}, r) && r.error == 0 &&
               r.value >= pf::desk::kFirstRangedHandle;
    SetLastError(saved);
    g.lock();
    if (got) {
      h.ranges.push_back(r.value);
      h.next = r.value;
      h.end = r.value + kRangeSpan;
    } else if (h.ranges.empty()) {
      h.unavailable = true;
    }
  }
  if (h.next < h.end) {
    uint32_t v = h.next;
    h.next += 4;
    return FromWire(v);
  }
  uintptr_t v = h.local;
  h.local += 4;
  return reinterpret_cast<HWND>(v);
}

bool IsRemoteHandle(HWND hwnd) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  if (v < pf::desk::kFirstRangedHandle || v > 0xFFFFFFFFu || (v & 3)) return false;
  Handles& h = H();
  std::lock_guard<std::mutex> g(h.lock);
  ResetIfForked(h);
  return !InOwnRange(h, static_cast<uint32_t>(v));
}

void RemoteWindowCreated(HWND hwnd, DWORD tid) {
  {
    Handles& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    if (!InOwnRange(h, Wire(hwnd))) return;
  }
  // Waited for: once CreateWindowExA returns, every program finds the window.
  pf::desk::Reply r;
  DWORD saved = GetLastError();
  pf::desk::ChannelCall(K(Kind::WinAdd), Wire(hwnd), std::to_string(tid), r);
  SetLastError(saved);
}

void RemoteWindowGone(HWND hwnd) {
  {
    Handles& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    if (!InOwnRange(h, Wire(hwnd))) return;
  }
  if (pf::desk::ChannelOpen()) pf::desk::ChannelRequest(K(Kind::WinRemove), Wire(hwnd), {}, Ignore);
}

void RemoteWindowRaised(HWND hwnd) {
  {
    Handles& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    if (!InOwnRange(h, Wire(hwnd))) return;
  }
  if (pf::desk::ChannelOpen()) pf::desk::ChannelRequest(K(Kind::WinRaise), Wire(hwnd), {}, Ignore);
}

bool ServingCall(uint16_t kind, uint32_t value, const std::string& text, DWORD timeout, ChannelAnswer& out) {
  auto p = std::make_shared<PendingAnswer>();
  bool sent = pf::desk::ChannelRequest(kind, value, text, [p](bool ok, const pf::desk::Reply& r) {
    {
      std::lock_guard<std::mutex> g(pf::WaitLock());
      p->done = true;
      p->ok = ok;
      p->answer = ChannelAnswer{r.error, r.value, r.text};
    }
    pf::WaitStateChanged();
  });
  if (!sent) return false;
  HANDLE h = pf::AddHandle(p);
  bool answered = WaitServingSends(h, timeout);
  pf::CloseHandleSlot(h);
  if (!answered) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  std::lock_guard<std::mutex> g(pf::WaitLock());
  if (!p->ok) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
  }
  out = p->answer;
  return true;
}

bool DescribeRemote(HWND hwnd, RemoteWindow& out) {
  if (!IsRemoteHandle(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  CallResult c;
  if (!Call(hwnd, CallBody(kDescribe, 0, 0, 0), INFINITE, c) || c.error) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  WireReader r(c.text);
  out.style = r.U32();
  out.exStyle = r.U32();
  out.tid = r.U32();
  out.pid = r.U32();
  out.parent = FromWire(r.U32());
  out.owner = FromWire(r.U32());
  out.rect.left = static_cast<LONG>(r.U32());
  out.rect.top = static_cast<LONG>(r.U32());
  out.rect.right = static_cast<LONG>(r.U32());
  out.rect.bottom = static_cast<LONG>(r.U32());
  out.className.assign(r.Bytes(r.U32()));
  out.text.assign(r.Rest());
  if (!r.ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

std::vector<HWND> AllTopLevelWindows() {
  std::vector<HWND> all = TopLevelWindows();
  if (pf::desk::OwnDesktop()) return all;
  pf::desk::Reply r;
  DWORD saved = GetLastError();
  if (!pf::desk::ChannelCall(K(Kind::WinList), 0, {}, r) || r.error) {
    SetLastError(saved);
    return all;
  }
  WireReader in(r.text);
  uint32_t self = static_cast<uint32_t>(getpid());
  while (in.ok && in.at < r.text.size()) {
    HWND h = FromWire(in.U32());
    uint32_t pid = in.U32();
    in.U32();
    if (in.ok && pid != self && IsRemoteHandle(h)) all.push_back(h);
  }
  return all;
}

bool ClassAndTitleMatch(const WindowRef& w, LPCSTR cls, LPCSTR title) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (cls) {
    bool match = IS_INTRESOURCE(cls) ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(cls))
                                     : pf::EqualNoCase(w->cls->name, cls);
    if (!match) return false;
  }
  return !title || w->text == title;
}

HWND FindTopLevel(HWND after, LPCSTR cls, LPCSTR title) {
  std::vector<HWND> list = AllTopLevelWindows();
  size_t start = 0;
  if (after) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) return nullptr;
    start = static_cast<size_t>(it - list.begin()) + 1;
  }
  for (size_t i = start; i < list.size(); ++i) {
    if (WindowRef w = FindWindowRef(list[i])) {
      if (ClassAndTitleMatch(w, cls, title)) return list[i];
      continue;
    }
    RemoteWindow rw;
    if (!DescribeRemote(list[i], rw)) continue;
    // A class atom is this process's own number: it names no class of another process.
    if (cls && (IS_INTRESOURCE(cls) || !pf::EqualNoCase(rw.className, cls))) continue;
    if (title && rw.text != title) continue;
    return list[i];
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

bool RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeout, LRESULT& result) {
  result = 0;
  if (CarriesPointer(msg, wp, lp)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string block;
  if (msg == WM_COPYDATA && lp) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (cds->cbData > kMaxBlock || (cds->cbData && !cds->lpData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    WireWriter w;
    w.U64(cds->dwData).Bytes(std::string_view(static_cast<const char*>(cds->lpData), cds->cbData));
    block = std::move(w.out);
  }
  CallResult c;
  if (!Call(hwnd, CallBody(kSend, msg, wp, lp, block), timeout, c)) return false;
  result = c.result;
  if (c.error) {
    SetLastError(c.error);
    return false;
  }
  return true;
}

bool RemoteNotify(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (CarriesPointer(msg, wp, lp) || msg == WM_COPYDATA) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!IsRemoteHandle(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return pf::desk::ChannelRequest(K(Kind::WinCall), Wire(hwnd), CallBody(kNotify, msg, wp, lp), Ignore);
}

bool RemotePost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (CarriesPointer(msg, wp, lp) || msg == WM_COPYDATA) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Answered by the window's process once the message is in the queue, as a post of its own is.
  CallResult c;
  if (!Call(hwnd, CallBody(kPost, msg, wp, lp), INFINITE, c)) return false;
  if (c.error) {
    SetLastError(c.error);
    return false;
  }
  return true;
}

BOOL RemoteShowWindow(HWND hwnd, int cmd) {
  CallResult c;
  if (!Call(hwnd, CallBody(kShow, 0, static_cast<WPARAM>(cmd), 0), INFINITE, c)) return FALSE;
  if (c.error) SetLastError(c.error);
  return static_cast<BOOL>(c.result);
}

BOOL RemoteSetForeground(HWND hwnd) {
  CallResult c;
  if (!Call(hwnd, CallBody(kForeground, 0, 0, 0), INFINITE, c)) return FALSE;
  if (c.error) SetLastError(c.error);
  return static_cast<BOOL>(c.result);
}

bool SharedWorkArea(RECT& out) {
  if (pf::desk::OwnDesktop()) return false;
  pf::desk::Reply r;
  DWORD saved = GetLastError();
  bool ok = pf::desk::ChannelCall(K(Kind::WorkArea), 0, {}, r) && r.error == 0 && r.text.size() == 16;
  SetLastError(saved);
  if (!ok) return false;
  WireReader in(r.text);
  out.left = static_cast<LONG>(in.U32());
  out.top = static_cast<LONG>(in.U32());
  out.right = static_cast<LONG>(in.U32());
  out.bottom = static_cast<LONG>(in.U32());
  return in.ok;
}

void PublishWorkArea(const RECT& r) {
  if (pf::desk::OwnDesktop()) return;
  WireWriter w;
  w.U32(static_cast<uint32_t>(r.left)).U32(static_cast<uint32_t>(r.top));
  w.U32(static_cast<uint32_t>(r.right)).U32(static_cast<uint32_t>(r.bottom));
  pf::desk::Reply ignored;
  DWORD saved = GetLastError();
  pf::desk::ChannelCall(K(Kind::WorkArea), 1, w.out, ignored);
  SetLastError(saved);
}

}  // namespace pf::user
