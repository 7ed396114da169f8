// Windows and messages between two real processes of the user: the peer program (remote_peer.cpp)
// runs beside the test on the same desktop.
#include <unistd.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pfi/clock.h"
#include "pfi/desk.h"
#include "pfi/deskproto.h"
#include "pfi/paths.h"
#include "pfi/window.h"
#include "pftest.h"

namespace {

constexpr char kClass[] = "PfPeerFrame";
constexpr char kTitle[] = "Peer Window - untitled";

class Peer {
 public:
  explicit Peer(const std::string& extra = {}) {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, "pfuser.peer.ready");
    ResetEvent(ready_);
    std::string cmd = "\"" + pf::ToWindows(pftest::ProgramDir() + "/pfuser_peer") + "\" " + kClass + " \"" + kTitle + "\"";
    if (!extra.empty()) cmd += " " + extra;
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    started_ = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) &&
               WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0;
  }
  ~Peer() {
    if (pi_.hProcess) {
      HWND w = FindWindowA(kClass, nullptr);
      if (w) PostMessageA(w, WM_CLOSE, 0, 0);
      DWORD waited = WaitForSingleObject(pi_.hProcess, 20000);
      EXPECT_EQ(waited, WAIT_OBJECT_0);
      if (waited != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 9);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    CloseHandle(ready_);
  }
  bool started() const { return started_; }
  DWORD pid() const { return pi_.dwProcessId; }

 private:
  HANDLE ready_ = nullptr;
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// The process that sent the last WM_USER+4 to the test's own window.
DWORD g_lastSenderProcess = 0;

// A window of the test's own, for what the peer sends back.
LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 4) {
    g_lastSenderProcess = pf_message_sender_process();
    return static_cast<LRESULT>(wp * 10 + lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND OwnWindow() {
  static ATOM cls = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnProc;
    wc.lpszClassName = "PfRemoteTestOwn";
    return RegisterClassA(&wc);
  }();
  EXPECT_NE(cls, 0);
  return CreateWindowExA(0, "PfRemoteTestOwn", "own", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

std::string AtomName(ATOM a) {
  char buf[300] = "";
  GlobalGetAtomNameA(a, buf, sizeof buf);
  return buf;
}

TEST(RemoteWindows, FoundByClassAndTitleAndDescribed) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, kTitle);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWindowA(kClass, nullptr), w);
  EXPECT_EQ(FindWindowA("pfpeerFRAME", nullptr), w);  // class names ignore case
  EXPECT_EQ(FindWindowA(nullptr, kTitle), w);
  EXPECT_EQ(FindWindowA(kClass, "Peer Window"), nullptr);  // titles match whole
  EXPECT_EQ(FindWindowExA(nullptr, w, kClass, nullptr), nullptr);
  EXPECT_TRUE(IsWindow(w));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(w, &pid), 0u);
  EXPECT_EQ(pid, peer.pid());
  char buf[64];
  EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), static_cast<int>(strlen(kTitle)));
  EXPECT_STREQ(buf, kTitle);
  EXPECT_EQ(GetWindowTextLengthA(w), static_cast<int>(strlen(kTitle)));
  EXPECT_EQ(GetClassNameA(w, buf, sizeof buf), static_cast<int>(strlen(kClass)));
  EXPECT_STREQ(buf, kClass);
  // Its place on the screen, and that it is a top-level window nobody owns.
  RECT rc{};
  ASSERT_TRUE(GetWindowRect(w, &rc));
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.top, 10);
  EXPECT_EQ(rc.right, 210);
  EXPECT_EQ(rc.bottom, 110);
  EXPECT_EQ(GetParent(w), nullptr);
  EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);

  // Enumeration sees both programs' windows; the handle means the same window everywhere.
  HWND own = OwnWindow();
  struct Seen {
    HWND own, peer;
    bool sawOwn = false, sawPeer = false;
  } seen{own, w};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Seen*>(lp);
        s->sawOwn |= h == s->own;
        s->sawPeer |= h == s->peer;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_TRUE(seen.sawOwn);
  EXPECT_TRUE(seen.sawPeer);
  EXPECT_NE(own, w);
  // The other program's window has its neighbours in the list of every program's windows, this
  // program's first: walking up from it comes to this program's window.
  std::vector<HWND> above;
  for (HWND h = GetWindow(w, GW_HWNDPREV); h && above.size() < 1000; h = GetWindow(h, GW_HWNDPREV)) above.push_back(h);
  EXPECT_NE(std::find(above.begin(), above.end(), own), above.end());
  EXPECT_EQ(GetWindow(w, GW_HWNDFIRST), GetTopWindow(nullptr));

  EXPECT_FALSE(IsWindowVisible(w));
  ShowWindow(w, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(SetForegroundWindow(w));
  DestroyWindow(own);
}

// Another program's window cannot take this program's windows as children: SetParent refuses it
// and the window stays where it was.
TEST(RemoteWindows, SetParentToAnotherProgramsWindowIsRefused) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND theirs = FindWindowA(kClass, kTitle);
  ASSERT_NE(theirs, nullptr);
  HWND own = OwnWindow();
  HWND child = CreateWindowExA(0, "PfRemoteTestOwn", "c", WS_CHILD, 3, 4, 10, 10, own, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  SetLastError(0);
  EXPECT_EQ(SetParent(child, theirs), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetParent(child), own);
  EXPECT_EQ(GetWindow(own, GW_CHILD), child);
  // Nor can a window become a child of its own child.
  HWND grand = CreateWindowExA(0, "PfRemoteTestOwn", "g", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
  EXPECT_EQ(SetParent(child, grand), nullptr);
  EXPECT_EQ(GetParent(child), own);
  EXPECT_EQ(SetParent(child, nullptr), own);  // to the desktop: still allowed
  DestroyWindow(child);
  DestroyWindow(own);
}

TEST(RemoteWindows, AHandleOnACommandLineNamesTheSameWindow) {
  HWND own = OwnWindow();
  Peer peer("/NOTIFY:" + std::to_string(reinterpret_cast<uintptr_t>(own)));
  ASSERT_TRUE(peer.started());
  // The peer posted its own window's handle to ours before it said it was ready.
  MSG m{};
  ASSERT_TRUE(PeekMessageA(&m, own, WM_USER + 4, WM_USER + 4, PM_REMOVE));
  EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), FindWindowA(kClass, kTitle));
  DestroyWindow(own);
}

TEST(RemoteWindows, SendsPostsAndCopyData) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 20, 3), 43);
  DWORD_PTR r = 0;
  EXPECT_EQ(SendMessageTimeoutA(w, WM_USER + 1, 5, 1, SMTO_NORMAL, 5000, &r), 1);
  EXPECT_EQ(r, 11u);

  // The receiver sends back to the sender's window while the sender waits.
  HWND own = OwnWindow();
  EXPECT_EQ(SendMessageA(w, WM_USER + 3, reinterpret_cast<WPARAM>(own), 0), 78 + 1);

  // WM_COPYDATA: the block reaches the other program (which keeps it as its title).
  const char block[] = "C:\\WORK\\PROJECT.PRJ";
  COPYDATASTRUCT cds{0x8000, static_cast<DWORD>(strlen(block)), const_cast<char*>(block)};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&cds)),
            static_cast<LRESULT>(0x8000 + strlen(block)));
  char title[64];
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, block);
  EXPECT_EQ(FindWindowA(nullptr, block), w);

  // The receiver of a WM_COPYDATA learns which program sent it; what the peer sends back while it
  // handles ours comes from the peer, and what this process sends itself from this process, from
  // its own thread or another.
  COPYDATASTRUCT ask{0x5E4D, 0, nullptr};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ask)), static_cast<LRESULT>(GetCurrentProcessId()));
  EXPECT_EQ(g_lastSenderProcess, peer.pid());
  EXPECT_NE(peer.pid(), GetCurrentProcessId());
  EXPECT_EQ(SendMessageA(own, WM_USER + 4, 1, 2), 12);
  EXPECT_EQ(g_lastSenderProcess, GetCurrentProcessId());
  g_lastSenderProcess = 0;
  std::atomic<bool> sent{false};
  std::thread other([own, &sent] {
    SendMessageA(own, WM_USER + 4, 0, 0);
    sent = true;
  });
  // Serves the other thread's send.
  pftest::WaitUntil([&] { return sent.load(); }, 120, [] { MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE); });
  other.join();
  EXPECT_EQ(g_lastSenderProcess, GetCurrentProcessId());
  EXPECT_EQ(pf_message_sender_process(), GetCurrentProcessId());  // outside any message

  // A global atom sent to the other program is read there; one it adds is read here.
  UINT atomMessage = RegisterWindowMessageA("pfuser.peer.atom");
  ATOM mine = GlobalAddAtomA("C:\\Work\\Demo\\Demo.prj");
  EXPECT_EQ(SendMessageA(w, atomMessage, 0, mine), 21);
  GlobalDeleteAtom(mine);
  ATOM theirs = static_cast<ATOM>(SendMessageA(w, WM_USER + 2, 0, 0));
  ASSERT_GE(theirs, 0xC000);
  EXPECT_EQ(AtomName(theirs), "peer says hello");
  GlobalDeleteAtom(theirs);

  // Posts arrive in order, handled by the peer's loop (WM_COPYDATA is refused as a post).
  EXPECT_TRUE(PostMessageA(w, WM_USER + 1, 1, 1));
  EXPECT_FALSE(PostMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DestroyWindow(own);
}

TEST(RemoteWindows, PointerMessagesAreRefusedBothWays) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);
  char text[32] = "new title";
  SetLastError(0);
  EXPECT_EQ(SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetWindowTextA(w, text));
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_STREQ(text, "new title");

  // A program that sends one all the same (not through the layer's check) is refused by the
  // receiver, which never sees the message.
  pf::desk::WireWriter body;
  body.U32(1).U32(WM_SETTEXT).U64(0).U64(0x1234);
  pf::desk::Reply reply;
  ASSERT_TRUE(pf::desk::ChannelCall(static_cast<uint16_t>(pf::desk::Kind::WinCall),
                                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)), body.out, reply));
  EXPECT_EQ(reply.error, 0u);
  pf::desk::WireReader answer(reply.text);
  EXPECT_EQ(answer.U64(), 0u);
  EXPECT_EQ(answer.U32(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SendMessageA(w, WM_USER + 9, 0, 0), 0);
  char title[64];
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, kTitle);
}

TEST(RemoteWindows, SendTimeoutOnTheLayersClock) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, "pfuser.peer.release");
  ResetEvent(release);
  SYSTEMTIME start = pf::clock::kDefaultVirtualStart;
  ASSERT_TRUE(pf::clock::UseVirtual(start));
  std::atomic<LRESULT> sent{-1};
  std::atomic<DWORD> error{0};
  DWORD_PTR result = 99;
  std::thread sender([&] {
    sent = SendMessageTimeoutA(w, WM_USER + 8, 0, 0, SMTO_NORMAL, 2000, &result);
    error = GetLastError();
  });
  // The peer does not answer: the send ends when the layer's clock passes its timeout.
  while (sent == -1) {
    pf::clock::Advance(500);
    std::this_thread::yield();
  }
  sender.join();
  pf::clock::UseReal();
  EXPECT_EQ(sent.load(), 0);
  EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  SetEvent(release);
  // The peer got on with its work afterwards.
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 1, 0), 2);
  CloseHandle(release);
}

TEST(RemoteWindows, HandlesOfGoneWindowsAreInvalid) {
  HWND w;
  {
    Peer peer;
    ASSERT_TRUE(peer.started());
    w = FindWindowA(kClass, nullptr);
    ASSERT_NE(w, nullptr);
  }
  EXPECT_FALSE(IsWindow(w));
  SetLastError(0);
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 1, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageA(w, WM_USER + 1, 1, 1));
  EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
}

}  // namespace

namespace {

std::string ClipText() {
  std::string out = "<none>";
  if (!OpenClipboard(nullptr)) return "<busy>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

void PutClipText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  size_t n = strlen(text) + 1;
  HANDLE h = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  UINT mine = RegisterClipboardFormatA("pfuser.peer.format");
  HANDLE other = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(other), "abc", 4);
  GlobalUnlock(other);
  SetClipboardData(mine, other);
  ASSERT_TRUE(CloseClipboard());
}

TEST(RemoteClipboard, SharedBetweenPrograms) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);

  // This program puts text; the other reads it.
  PutClipText("text from the test");
  ATOM a = static_cast<ATOM>(SendMessageA(w, WM_USER + 6, 0, 0));
  ASSERT_NE(a, 0);
  EXPECT_EQ(AtomName(a), "text from the test");
  GlobalDeleteAtom(a);

  // The other program puts text; this one reads it, and the registered format is gone with the
  // clipboard it was on.
  ASSERT_EQ(SendMessageA(w, WM_USER + 5, 0, 0), 1);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA("pfuser.peer.format")));
  EXPECT_EQ(ClipText(), "text from the peer");
  EXPECT_EQ(GetClipboardOwner(), w);

  // Delayed rendering: the owner in the other program is asked for the data when it is read.
  ASSERT_EQ(SendMessageA(w, WM_USER + 7, 0, 0), 1);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(ClipText(), "rendered by the peer");
  // Now rendered, it is read again without asking.
  EXPECT_EQ(ClipText(), "rendered by the peer");
}

TEST(RemoteClipboard, OpenInOneProgramAtATime) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);
  PutClipText("kept");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The peer cannot open it meanwhile (its read answers 0) and changes nothing.
  EXPECT_EQ(SendMessageA(w, WM_USER + 5, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, WM_USER + 6, 0, 0), 0);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(ClipText(), "kept");
}

TEST(RemoteSettings, WorkAreaShared) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(SendMessageA(w, WM_USER + 10, 40, 0), 1);
  RECT got{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &got, 0));
  EXPECT_EQ(got.bottom, 768 - 40);
  RECT r{0, 0, 1024, 768};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &r, 0));
  EXPECT_EQ(SendMessageA(w, WM_USER + 11, 0, 0), 768);
  // A program that sets one no program would (not through the layer's check) changes nothing here.
  pf::desk::WireWriter bad;
  bad.U32(0x80000000u).U32(0x80000000u).U32(0x7FFFFFFF).U32(0x7FFFFFFF);
  pf::desk::Reply reply;
  ASSERT_TRUE(pf::desk::ChannelCall(static_cast<uint16_t>(pf::desk::Kind::WorkArea), 1, bad.out, reply));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &got, 0));
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.bottom, 768);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &r, 0));
}

}  // namespace

namespace {

// A window of a class of the system's own, as the controls' libraries register them.
int g_systemSeen = 0;
LRESULT CALLBACK SystemProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER && msg < 0x8000) ++g_systemSeen;
  if (msg == 0x00D0 || msg == 0x00E3) ++g_systemSeen;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// What a call that did not come through the layer's own checks gets from this process.
DWORD RawSendError(HWND to, UINT msg, uint64_t wp, uint64_t lp) {
  pf::desk::WireWriter body;
  body.U32(1).U32(msg).U64(wp).U64(lp);
  pf::desk::Reply reply;
  if (!pf::desk::ChannelCall(static_cast<uint16_t>(pf::desk::Kind::WinCall),
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(to)), body.out, reply))
    return 0xFFFFFFFF;
  pf::desk::WireReader answer(reply.text);
  answer.U64();
  return answer.U32();
}

TEST(RemoteWindows, PeersCannotHandThisProcessPointers) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SystemProc;
  wc.lpszClassName = "PfRemoteTestSystemLike";
  ASSERT_NE(pf::user::RegisterSystemClass(wc), 0);
  HWND sys = CreateWindowExA(0, "PfRemoteTestSystemLike", "sys", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
  HWND own = OwnWindow();
  ASSERT_TRUE(sys && own);
  // A function to call, places to write to, a fixed block's address: never from another process.
  EXPECT_EQ(RawSendError(sys, 0x00D0 /* EM_SETWORDBREAKPROC */, 0, 0x1234), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RawSendError(sys, 0x00E3 /* SBM_GETRANGE */, 0x1000, 0x2000), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RawSendError(own, 0x00BC /* EM_SETHANDLE */, 0x1000, 0), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The system classes' own messages carry pointers too.
  EXPECT_EQ(RawSendError(sys, WM_USER + 20, 1, 0x1234), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(g_systemSeen, 0);
  DestroyWindow(sys);
  DestroyWindow(own);
}

// A started program counts as idle for input once it waits for its first message: by then its
// window exists. A program that ends without ever waiting makes the wait fail instead of hang.
TEST(RemoteWindows, WaitForInputIdleReturnsWhenTheProgramFirstWaits) {
  std::string program = "\"" + pf::ToWindows(pftest::ProgramDir() + "/pfuser_peer") + "\"";
  struct Case {
    std::string args;
    DWORD answer;
    bool windowThen;
  } cases[] = {
      {std::string(" ") + kClass + " \"" + kTitle + "\"", 0, true},
      {"", WAIT_FAILED, false},  // usage text, exit 2: no queue at all
  };
  for (const Case& c : cases) {
    std::string cmd = program + c.args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 20000), c.answer) << c.args;
    HWND w = FindWindowA(kClass, nullptr);
    EXPECT_EQ(w != nullptr, c.windowThen) << c.args;
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 0), c.answer) << "asked again: " << c.args;
    if (w) PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  EXPECT_EQ(WaitForInputIdle(GetCurrentProcess(), 0), 0u);
}

// Hooks set here on the peer's thread see the messages it takes and is sent, as copies on this
// thread; after unhooking nothing more comes. Hooks that cannot watch another program are refused.
struct SeenMessage {
  int type;
  WPARAM hookWParam;
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<SeenMessage> g_seen;
HHOOK g_getHook = nullptr, g_callHook = nullptr;

LRESULT CALLBACK SeenGetMessage(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  if (code >= 0 && m->message >= WM_USER) g_seen.push_back({WH_GETMESSAGE, wp, m->hwnd, m->message, m->wParam, m->lParam});
  return CallNextHookEx(g_getHook, code, wp, lp);
}
LRESULT CALLBACK SeenCallWindow(int code, WPARAM wp, LPARAM lp) {
  const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code >= 0 && c->message >= WM_USER) g_seen.push_back({WH_CALLWNDPROC, wp, c->hwnd, c->message, c->wParam, c->lParam});
  return CallNextHookEx(g_callHook, code, wp, lp);
}

// Serves this thread's queue until `n` messages were seen or 20 s passed.
bool ServeUntilSeen(size_t n) {
  const DWORD start = GetTickCount();
  MSG m;
  while (g_seen.size() < n && GetTickCount() - start < 20000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  return g_seen.size() >= n;
}

TEST(RemoteHooks, HooksOnAnotherProgramsThreadSeeItsMessages) {
  Peer peer;
  ASSERT_TRUE(peer.started());
  HWND w = FindWindowA(kClass, nullptr);
  ASSERT_NE(w, nullptr);
  DWORD pid = 0;
  const DWORD tid = GetWindowThreadProcessId(w, &pid);
  ASSERT_EQ(pid, peer.pid());
  g_seen.clear();
  g_getHook = SetWindowsHookExA(WH_GETMESSAGE, SeenGetMessage, nullptr, tid);
  g_callHook = SetWindowsHookExA(WH_CALLWNDPROC, SeenCallWindow, nullptr, tid);
  ASSERT_NE(g_getHook, nullptr);
  ASSERT_NE(g_callHook, nullptr);

  ASSERT_TRUE(PostMessageA(w, WM_USER + 20, 5, 6));
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 3, 4), 10);  // the message goes on as unwatched
  ASSERT_TRUE(ServeUntilSeen(2));
  ASSERT_EQ(g_seen.size(), 2u);
  // The posted message is taken by the peer's GetMessageA, the sent one handed to its procedure;
  // which comes first is the peer's business.
  for (const SeenMessage& s : g_seen) {
    EXPECT_EQ(s.hwnd, w);
    if (s.type == WH_GETMESSAGE) {
      EXPECT_EQ(s.msg, UINT(WM_USER + 20));
      EXPECT_EQ(s.wp, WPARAM(5));
      EXPECT_EQ(s.lp, LPARAM(6));
      EXPECT_EQ(s.hookWParam, WPARAM(PM_REMOVE));
    } else {
      EXPECT_EQ(s.msg, UINT(WM_USER + 1));
      EXPECT_EQ(s.wp, WPARAM(3));
      EXPECT_EQ(s.lp, LPARAM(4));
      EXPECT_EQ(s.hookWParam, WPARAM(0));  // not sent by the peer's own thread
    }
  }

  // A second hook of the same type on the thread: both see the next message.
  HHOOK second = SetWindowsHookExA(WH_CALLWNDPROC, SeenCallWindow, nullptr, tid);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 1, 1), 3);
  ASSERT_TRUE(ServeUntilSeen(4));
  EXPECT_TRUE(UnhookWindowsHookEx(second));

  EXPECT_TRUE(UnhookWindowsHookEx(g_getHook));
  EXPECT_TRUE(UnhookWindowsHookEx(g_callHook));
  g_seen.clear();
  // A watched send's event would reach this process before the send's answer.
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 2, 0), 4);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_TRUE(g_seen.empty());

  struct Refused {
    int type;
    DWORD thread;
    const char* why;
  } refused[] = {
      {WH_KEYBOARD, tid, "a keyboard hook cannot watch another program"},
      {WH_CBT, tid, "nor a CBT hook"},
      {WH_GETMESSAGE, 1, "a thread of another user (init)"},
  };
  for (const Refused& r : refused) {
    if (r.thread == 1 && geteuid() == 0) continue;  // init is this user's own
    SetLastError(0);
    EXPECT_EQ(SetWindowsHookExA(r.type, SeenGetMessage, nullptr, r.thread), nullptr) << r.why;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << r.why;
  }
}

}  // namespace
