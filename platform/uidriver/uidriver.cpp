// The test driver of the window system.
#include "pfi/uidriver.h"

#include <cstdio>

#include "pfi/clock.h"
#include "pfi/window.h"

namespace pf::uidriver {

namespace {

// Modifiers go down in the order Ctrl, Shift, Alt and come up in the reverse order, so the presses
// nest. The call with down false needs the same mods as the call with down true, or a key stays
// held for whatever is injected next.
void Hold(UINT mods, bool down) {
  if (down) {
    if (mods & kCtrl) KeyDown(VK_CONTROL);
    if (mods & kShift) KeyDown(VK_SHIFT);
    if (mods & kAlt) KeyDown(VK_MENU);
  } else {
    if (mods & kAlt) KeyUp(VK_MENU);
    if (mods & kShift) KeyUp(VK_SHIFT);
    if (mods & kCtrl) KeyUp(VK_CONTROL);
  }
}

// Any button other than kLeft and kRight counts as the middle one. MouseUp adds 1 to this result,
// which works because Windows numbers each button's up message right after its down message:
// WM_LBUTTONDOWN is 0x0201 and WM_LBUTTONUP is 0x0202.
UINT DownOf(Button b) { return b == kLeft ? WM_LBUTTONDOWN : b == kRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN; }

}  // namespace

namespace {

std::mutex g_reporterLock;
// The object is never deleted, so it stays usable while other statics are being destroyed. The
// reference carries no protection of its own: callers hold g_reporterLock for as long as they use
// it.
FailureReporter& Reporter() {
  static auto* r = new FailureReporter;
  return *r;
}

}  // namespace

// Hands back the previous reporter so that the caller can put it back later. Setting an empty one
// returns ReportFailure to writing on stderr.
FailureReporter SetFailureReporter(FailureReporter reporter) {
  std::lock_guard<std::mutex> g(g_reporterLock);
  FailureReporter old = std::move(Reporter());
  Reporter() = std::move(reporter);
  return old;
}

void ReportFailure(const std::string& message) {
  FailureReporter r;
  {
    // Only the copy is made under the lock. The reporter runs after it is released, so it may call
    // ReportFailure or SetFailureReporter itself without blocking on this non-recursive mutex.
    std::lock_guard<std::mutex> g(g_reporterLock);
    r = Reporter();
  }
  if (r)
    r(message);
  else
    fprintf(stderr, "test driver: %s\n", message.c_str());
}

void KeyDown(BYTE vk) { pf::user::InjectKey(vk, true); }
void KeyUp(BYTE vk) { pf::user::InjectKey(vk, false); }

void Key(BYTE vk, UINT mods) {
  Hold(mods, true);
  KeyDown(vk);
  KeyUp(vk);
  Hold(mods, false);
}

void Type(const std::string& text) {
  for (char c : text) {
    // VkKeyScanA gives the virtual key in the low byte and the shift state in the high byte, or -1
    // when the layout has no key for the character. On a US layout 'H' gives 0x0148: the high byte
    // 1 becomes kShift and the low byte 0x48 is the H key.
    SHORT k = VkKeyScanA(c);
    if (k == -1) {
      // The cast through unsigned char reports characters above 0x7F as 128 to 255 where char is
      // signed, not as negative numbers. The rest of the text is still typed.
      Failure() << "no key types the character " << static_cast<int>(static_cast<unsigned char>(c));
      continue;
    }
    UINT shifts = static_cast<UINT>(k >> 8), mods = kNone;
    if (shifts & 1) mods |= kShift;
    if (shifts & 2) mods |= kCtrl;
    if (shifts & 4) mods |= kAlt;
    Key(static_cast<BYTE>(k & 0xFF), mods);
  }
}

void MouseMove(POINT screen) { pf::user::InjectMouse(WM_MOUSEMOVE, screen); }

// The modifiers stay down when this returns, so that moves made before the release see them too.
// MouseUp with the same mods lets them go.
void MouseDown(POINT screen, Button b, UINT mods) {
  Hold(mods, true);
  pf::user::InjectMouse(DownOf(b), screen);
}

void MouseUp(POINT screen, Button b, UINT mods) {
  pf::user::InjectMouse(DownOf(b) + 1, screen);
  Hold(mods, false);
}

void Click(POINT screen, Button b, UINT mods) {
  MouseMove(screen);
  MouseDown(screen, b, mods);
  MouseUp(screen, b, mods);
}

// The second press becomes a double-click message only if the window's class has CS_DBLCLKS and
// the double-click time has not run out between the two.
void DoubleClick(POINT screen, Button b) {
  Click(screen, b);
  Click(screen, b);
}

void Drag(POINT from, POINT to, int steps) {
  MouseMove(from);
  MouseDown(from);
  // Multiplying before dividing keeps the integer steps even and makes the last one land exactly
  // on the target: from 0 to 10 in 4 steps gives 2, 5, 7, 10. With steps at zero or below there
  // are no moves between, and the release still happens at the target.
  for (int i = 1; i <= steps; ++i)
    MouseMove(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  MouseUp(to);
}

POINT ClientPoint(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

// Returns how many messages were dispatched; a WM_QUIT is not counted.
int Pump(int limit) {
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The loop that waits for it is the test's: put it back for that loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      // Going on would fetch the quit just posted again, without end.
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    // A handler that keeps posting to its own window would hold the loop forever. The limit turns
    // that into a failure naming the last message dispatched.
    if (++n >= limit) {
      Failure() << "the queue did not empty after " << limit << " messages (last "
                    << MessageName(m.message) << ")";
      break;
    }
  }
  return n;
}

// Pumps after moving the clock, so timers that have come due reach their windows before this
// returns.
void Advance(ULONGLONG ms) {
  if (!pf::clock::Advance(ms)) Failure() << "Advance needs the virtual clock";
  Pump();
}

void AnswerMessageBox(const std::string& caption, const std::string& text, int id) {
  pf::user::QueueMessageBoxAnswer(caption, text, id);
}

void AnswerMessageBox(const std::string& caption, const std::string& text, pf::user::MessageBoxWorker worker) {
  pf::user::QueueMessageBoxWorker(caption, text, std::move(worker));
}

Session::Session() {
  pf::user::ClearMessageBoxAnswers();
  // The handler captures this, so it must not outlive the session; the destructor takes it away.
  // The box gets IDCANCEL and the code under test runs on after the failure is recorded.
  pf::user::SetUnansweredMessageBoxHandler([this](const std::string& caption, const std::string& text, UINT) {
    unanswered_.push_back(caption + "|" + text);
    Failure() << "a message box nobody answered: caption \"" << caption << "\", text \"" << text << "\"";
    return IDCANCEL;
  });
}

Session::~Session() {
  pf::user::SetUnansweredMessageBoxHandler(nullptr);
  // Counted before the clearing below, which would otherwise hide answers that were queued and
  // never used.
  int left = pf::user::PendingMessageBoxAnswers();
  if (left) Failure() << left << " message box answer(s) no box used";
  pf::user::ClearMessageBoxAnswers();
}

namespace {

// Appends the window before its children, so the list reads top-down and depth alone is enough to
// rebuild the nesting.
void Walk(HWND h, int depth, std::vector<WindowInfo>& out) {
  WindowInfo i;
  i.hwnd = h;
  i.depth = depth;
  char buf[256];
  buf[0] = 0;
  GetClassNameA(h, buf, sizeof buf);
  i.className = buf;
  buf[0] = 0;
  // The text as kept, without asking the window (a trace should not see the driver).
  if (auto w = pf::user::FindWindowRef(h)) {
    std::lock_guard<std::recursive_mutex> g(pf::user::UserLock());
    i.text = w->text;
  }
  i.style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  i.exStyle = static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
  // Only a child window has an identifier; for other windows the same creation parameter is a
  // menu.
  i.id = (i.style & WS_CHILD) ? GetDlgCtrlID(h) : 0;
  GetWindowRect(h, &i.window);
  GetClientRect(h, &i.client);
  i.visible = IsWindowVisible(h);
  i.enabled = IsWindowEnabled(h);
  i.focus = GetFocus() == h;
  i.active = GetActiveWindow() == h;
  i.capture = GetCapture() == h;
  out.push_back(i);
  for (HWND c : pf::user::ChildrenOf(h)) Walk(c, depth + 1, out);
}

}  // namespace

// A null root lists every top-level window with its descendants. A handle that is no longer a
// window gives an empty list, not a failure.
std::vector<WindowInfo> WindowTree(HWND root) {
  std::vector<WindowInfo> out;
  if (root) {
    if (IsWindow(root)) Walk(root, 0, out);
  } else {
    for (HWND t : pf::user::TopLevelWindows()) Walk(t, 0, out);
  }
  return out;
}

std::string DescribeTree(HWND root) {
  std::string s;
  for (const WindowInfo& i : WindowTree(root)) {
    char line[512];
    // The "%*s" with an empty string pads by two spaces per level, so depth 2 starts after four
    // spaces.
    snprintf(line, sizeof line, "%*s%s \"%s\" (%ld,%ld)-(%ld,%ld) style %08lx%s%s%s%s%s\n", i.depth * 2, "",
             i.className.c_str(), i.text.c_str(), static_cast<long>(i.window.left), static_cast<long>(i.window.top),
             static_cast<long>(i.window.right), static_cast<long>(i.window.bottom),
             static_cast<unsigned long>(i.style), i.visible ? " visible" : "", i.enabled ? "" : " disabled",
             i.active ? " active" : "", i.focus ? " focus" : "", i.capture ? " capture" : "");
    s += line;
  }
  return s;
}

Trace::Trace() {
  // Messages of every window are recorded, named or not; the selection is made on reading. The
  // observer captures this, so the destructor has to remove it.
  id_ = pf::user::AddMessageObserver([this](HWND h, UINT m, WPARAM wp, LPARAM lp) {
    std::lock_guard<std::mutex> g(lock_);
    entries_.push_back(TraceEntry{h, m, wp, lp});
  });
}

Trace::~Trace() { pf::user::RemoveMessageObserver(id_); }

// Names are looked up when Lines runs, so a window can be named after its messages were recorded.
void Trace::Name(HWND hwnd, const std::string& name) {
  std::lock_guard<std::mutex> g(lock_);
  names_[hwnd] = name;
}

std::vector<std::string> Trace::Lines(const std::vector<UINT>& skip) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  for (const TraceEntry& e : entries_) {
    auto it = names_.find(e.hwnd);
    if (it == names_.end()) continue;
    if (std::find(skip.begin(), skip.end(), e.msg) != skip.end()) continue;
    out.push_back(it->second + ":" + MessageName(e.msg));
  }
  return out;
}

std::vector<UINT> Trace::Messages(HWND hwnd) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<UINT> out;
  for (const TraceEntry& e : entries_)
    if (e.hwnd == hwnd) out.push_back(e.msg);
  return out;
}

std::vector<TraceEntry> Trace::Entries() const {
  std::lock_guard<std::mutex> g(lock_);
  return entries_;
}

void Trace::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  entries_.clear();
}

std::string MessageName(UINT msg) {
  // N(SIZE) becomes {WM_SIZE, "SIZE"}. Operands of # and ## are not macro-expanded, so N(NULL)
  // also works and gives WM_NULL.
  static const std::map<UINT, const char*> kNames = {
#define N(x) {WM_##x, #x}
      N(NULL), N(CREATE), N(DESTROY), N(MOVE), N(SIZE), N(ACTIVATE), N(SETFOCUS), N(KILLFOCUS), N(ENABLE),
      N(SETREDRAW), N(SETTEXT), N(GETTEXT), N(GETTEXTLENGTH), N(PAINT), N(CLOSE), N(QUERYENDSESSION), N(QUIT),
      N(ERASEBKGND), N(ENDSESSION), N(SHOWWINDOW), N(ACTIVATEAPP), N(CANCELMODE), N(SETCURSOR), N(MOUSEACTIVATE),
      N(CHILDACTIVATE), N(GETMINMAXINFO), N(WINDOWPOSCHANGING), N(WINDOWPOSCHANGED), N(COPYDATA), N(NOTIFY),
      N(HELP), N(CONTEXTMENU), N(STYLECHANGING), N(STYLECHANGED), N(NCCREATE), N(NCDESTROY), N(NCCALCSIZE),
      N(NCHITTEST), N(NCPAINT), N(NCACTIVATE), N(NCMOUSEMOVE), N(NCLBUTTONDOWN), N(NCLBUTTONUP),
      N(NCLBUTTONDBLCLK), N(NCRBUTTONDOWN), N(NCRBUTTONUP), N(NCRBUTTONDBLCLK), N(NCMBUTTONDOWN), N(NCMBUTTONUP),
      N(NCMBUTTONDBLCLK), N(KEYDOWN), N(KEYUP), N(CHAR), N(DEADCHAR), N(SYSKEYDOWN), N(SYSKEYUP), N(SYSCHAR),
      N(COMMAND), N(SYSCOMMAND), N(TIMER), N(HSCROLL), N(VSCROLL), N(INITMENU), N(INITMENUPOPUP), N(MENUSELECT),
      N(MENUCHAR), N(ENTERIDLE), N(MOUSEMOVE), N(LBUTTONDOWN), N(LBUTTONUP), N(LBUTTONDBLCLK), N(RBUTTONDOWN),
      N(RBUTTONUP), N(RBUTTONDBLCLK), N(MBUTTONDOWN), N(MBUTTONUP), N(MBUTTONDBLCLK), N(MOUSEWHEEL),
      N(PARENTNOTIFY), N(ENTERMENULOOP), N(EXITMENULOOP), N(CAPTURECHANGED), N(DROPFILES), N(USER),
#undef N
  };
  auto it = kNames.find(msg);
  if (it != kNames.end()) return it->second;
  char buf[16];
  // WM_USER itself is in the table, so the offset here starts at 1: 0x0401 gives "USER+1".
  if (msg > WM_USER && msg < WM_APP) {
    snprintf(buf, sizeof buf, "USER+%u", msg - WM_USER);
  } else {
    snprintf(buf, sizeof buf, "0x%04X", msg);
  }
  return buf;
}

}  // namespace pf::uidriver
