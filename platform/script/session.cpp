// The scripted session: loaded into a program by the window system when PF_SCRIPT names a script
// (pf::user::StartScript), it runs the script's steps on the program's user-interface thread
// whenever that thread is idle, and writes the transcript (PF_TRANSCRIPT, default standard error).
//
// Rules:
//  - The user-interface thread is the first thread that waits for messages while it owns a
//    window. A step runs when that thread finds nothing to retrieve (its own loop, a modal
//    dialog's, a menu loop's); steps that give the program nothing to do (answers, expectations,
//    snapshots) are followed at once by the next. Answers given before the program first waits
//    are queued when the session starts.
//  - Input goes in through the real input path and is dispatched by the program's own loop
//    (its accelerators and dialog keys take part).
//  - The run fails at the first failed step, box or dialog nobody answered, script that ran out
//    while the program still waits, or step that does not come back to idle within the step
//    timeout (real time: the test clock may stand still). A failed run writes "fail ..." and
//    "exit 120" to the transcript and ends the program with 120.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "pfi/clock.h"
#include "pfi/dialog_workers.h"
#include "pfi/journal.h"
#include "pfi/menu.h"
#include "pfi/msgbox_driver.h"
#include "pfi/nonclient.h"
#include "pfi/paint.h"
#include "pfi/scripthook.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pfi/window.h"
#include "script.h"

namespace pf::script {

namespace {

constexpr int kFailedCode = 120;
constexpr DWORD kDefaultTimeout = 10000;
constexpr DWORD kPollMillis = 20;

ULONGLONG MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

// One piece of a drag's input.
struct DragInput {
  enum Kind { KeyDown, KeyUp, Move, Press, Release } kind;
  POINT at{};
  BYTE vk = 0;
  pf::uidriver::Button button = pf::uidriver::kLeft;
};

struct Run {
  std::vector<Step> steps;
  size_t next = 0;      // the next step to run
  std::atomic<int> lastLine{0};  // the line of the step that ran last
  DWORD uiThread = 0;
  std::atomic<DWORD> timeout{kDefaultTimeout};
  FILE* out = nullptr;
  std::recursive_mutex outLock;
  std::string resultPath;
  std::string fileDir;  // relative snapshot names are taken from here
  std::atomic<bool> busy{false};  // a step ran and the thread has not been idle since
  std::atomic<ULONGLONG> busySince{0};
  std::atomic<bool> over{false};  // the transcript is complete
  bool quitting = false;
  // A menu step working menus that were open already (a popup menu, or one opened by keys).
  bool inOpenMenu = false;
  std::vector<std::string> openMenuPath;
  size_t openMenuStep = 0;
  // The answers queued, by script line: whether a box or dialog used it.
  std::map<int, bool> answerUsed;
  // A wait window step in progress.
  bool waiting = false;
  ULONGLONG waitUntil = 0;
  DWORD waitLimit = 0;
  // The programs this one had started when the last step other than a wait began.
  std::set<int> childrenBeforeStep;
  // A drag step in progress: the input still to give, one piece each time the thread has taken
  // the last one (it waits or looks for more).
  std::deque<DragInput> drag;
};

Run& R() {
  static auto* r = new Run;
  return *r;
}

// The programs this process started that still run (their process ids; ended ones not reaped yet
// are left out).
std::set<int> RunningChildren() {
  std::set<int> out;
  const int self = static_cast<int>(getpid());
  DIR* procs = opendir("/proc");
  if (!procs) return out;
  while (dirent* e = readdir(procs)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // Read with read(): a process that ends meanwhile makes the read fail (which a stream would
    // throw for), and it is then simply no longer running.
    const int fd = open((std::string("/proc/") + e->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[512];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0) continue;
    const std::string stat(buf, static_cast<size_t>(got));
    // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent == self && state != 'Z' && state != 'X') out.insert(std::atoi(e->d_name));
  }
  closedir(procs);
  return out;
}

// Whether a wait has run out: its time has passed, and no program the process started since the
// step before the wait (or during the wait) still runs. The result waited for may be that
// program's work, such as a compiler's: the wait then gets its whole time again from the moment
// the program was last seen running. Programs started earlier (a debugged program that runs all
// along) do not hold the wait.
bool WaitTimeIsUp() {
  Run& r = R();
  const ULONGLONG now = MonotonicMs();
  if (now < r.waitUntil) return false;
  for (int child : RunningChildren())
    if (!r.childrenBeforeStep.count(child)) {
      r.waitUntil = now + r.waitLimit;
      return false;
    }
  return true;
}

void WriteLine(const std::string& line) {
  Run& r = R();
  std::lock_guard<std::recursive_mutex> g(r.outLock);
  if (r.over || !r.out) return;
  fputs(line.c_str(), r.out);
  fputc('\n', r.out);
  fflush(r.out);
}

void WriteResult(const char* what) {
  Run& r = R();
  if (r.resultPath.empty()) return;
  if (FILE* f = fopen(r.resultPath.c_str(), "w")) {
    fputs(what, f);
    fputc('\n', f);
    fclose(f);
  }
}

[[noreturn]] void FailRun(const std::string& message) {
  Run& r = R();
  {
    std::lock_guard<std::recursive_mutex> g(r.outLock);
    if (!r.over) {
      WriteLine(r.lastLine ? "fail line " + std::to_string(r.lastLine) + ": " + message : "fail: " + message);
      WriteLine("exit " + std::to_string(kFailedCode));
      r.over = true;
      WriteResult("failed");
    }
  }
  _exit(kFailedCode);
}

// ---- windows ----

bool Ours(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid == GetCurrentProcessId();
}

std::string ClassOf(HWND h) {
  char buf[256] = {};
  GetClassNameA(h, buf, sizeof buf);
  return buf;
}

// The text as the window keeps it, without sending it a message.
std::string TextOf(HWND h) {
  if (auto w = pf::user::FindWindowRef(h)) {
    std::lock_guard<std::recursive_mutex> g(pf::user::UserLock());
    return w->text;
  }
  return std::string();
}

// The text as the program answers WM_GETTEXT (controls such as edits keep their own).
std::string LiveText(HWND h) {
  int n = GetWindowTextLengthA(h);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

std::string Plain(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

bool SameText(const std::string& a, const std::string& b) { return a == b || Plain(a) == Plain(b); }

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

std::string Hex(unsigned long v, int width = 8) {
  char buf[24];
  snprintf(buf, sizeof buf, "%0*lX", width, v);
  return buf;
}

// A file's contents, read through the layer as the program names files (they never go to the
// transcript); empty when it does not exist.
std::string FileText(const std::string& name, bool* exists = nullptr) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (exists) *exists = f != INVALID_HANDLE_VALUE;
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string data;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) data.append(buf, n);
  CloseHandle(f);
  return data;
}

std::string Describe(HWND h) { return ClassText(ClassOf(h)) + " " + Quote(LiveText(h)); }

bool Matches(HWND h, const PathPart& p) {
  if (p.id >= 0) return (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && GetDlgCtrlID(h) == p.id;
  if (!p.cls.empty() && p.cls != "*" && lstrcmpiA(ClassOf(h).c_str(), p.cls.c_str()) != 0) return false;
  return !p.hasTitle || SameText(LiveText(h), p.title);
}

// The first descendant matching, breadth first (direct children before their children).
HWND FindBelow(HWND parent, const PathPart& p) {
  std::deque<HWND> todo;
  for (HWND c : pf::user::ChildrenOf(parent)) todo.push_back(c);
  while (!todo.empty()) {
    HWND h = todo.front();
    todo.pop_front();
    if (Matches(h, p)) return h;
    for (HWND c : pf::user::ChildrenOf(h)) todo.push_back(c);
  }
  return nullptr;
}

std::vector<HWND> OurTopLevel() {
  std::vector<HWND> out;
  for (HWND h : pf::user::TopLevelWindows())
    if (Ours(h)) out.push_back(h);
  return out;
}

HWND ActiveWindow() {
  HWND a = GetActiveWindow();
  if (a && Ours(a)) return a;
  return nullptr;
}

// The window a path names, or null with `why`.
HWND Resolve(const WindowPath& path, std::string& why) {
  HWND at = nullptr;
  size_t k = 0;
  if (path.fromActive) {
    at = ActiveWindow();
    if (!at) {
      why = "no window of the program is active";
      return nullptr;
    }
  } else {
    // Visible windows first: a hidden window of the same name is rarely the one meant.
    for (int pass = 0; pass < 2 && !at; ++pass)
      for (HWND h : OurTopLevel())
        if ((pass == 1 || IsWindowVisible(h)) && Matches(h, path.parts[0])) {
          at = h;
          break;
        }
    if (!at) {
      why = "no window " + path.written;
      return nullptr;
    }
    k = 1;
  }
  for (; k < path.parts.size(); ++k) {
    HWND below = FindBelow(at, path.parts[k]);
    if (!below) {
      why = "no window " + path.written;
      return nullptr;
    }
    at = below;
  }
  return at;
}

HWND MustResolve(const WindowPath& path) {
  std::string why;
  HWND h = Resolve(path, why);
  if (!h) FailRun(why);
  return h;
}

// ---- transcript lines of events ----

std::string BoxStyle(UINT type) {
  static const char* const kKinds[] = {"MB_OK", "MB_OKCANCEL", "MB_ABORTRETRYIGNORE", "MB_YESNOCANCEL",
                                       "MB_YESNO", "MB_RETRYCANCEL"};
  std::string s = (type & MB_TYPEMASK) <= MB_RETRYCANCEL ? kKinds[type & MB_TYPEMASK] : "MB_TYPE" + Hex(type & MB_TYPEMASK, 1);
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: s += "|MB_ICONHAND"; break;
    case MB_ICONQUESTION: s += "|MB_ICONQUESTION"; break;
    case MB_ICONEXCLAMATION: s += "|MB_ICONEXCLAMATION"; break;
    case MB_ICONASTERISK: s += "|MB_ICONASTERISK"; break;
    case 0: break;
    default: s += "|MB_ICON" + Hex(type & MB_ICONMASK, 1); break;
  }
  if (type & MB_DEFMASK) s += "|MB_DEFBUTTON" + std::to_string(((type & MB_DEFMASK) >> 8) + 1);
  UINT rest = type & ~static_cast<UINT>(MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK);
  if (rest) s += "|0x" + Hex(rest, 1);
  return s;
}

bool BoxHasButton(UINT type, int id) {
  static const int kButtons[][3] = {{IDOK, 0, 0},         {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
                                    {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},    {IDRETRY, IDCANCEL, 0}};
  UINT kind = type & MB_TYPEMASK;
  if (kind > MB_RETRYCANCEL) return true;
  for (int b : kButtons[kind])
    if (b == id) return true;
  return false;
}

std::string BoxLine(const std::string& caption, const std::string& text, UINT type, const std::string& answer) {
  return "box " + Quote(caption) + " " + Quote(text) + " " + BoxStyle(type) + " -> " + answer;
}

std::string FormatName(UINT f) {
  static const char* const kNames[] = {nullptr,     "CF_TEXT", "CF_BITMAP",  "CF_METAFILEPICT", "CF_SYLK",
                                       "CF_DIF",    "CF_TIFF", "CF_OEMTEXT", "CF_DIB",          "CF_PALETTE",
                                       "CF_PENDATA", "CF_RIFF", "CF_WAVE",   "CF_UNICODETEXT",  "CF_ENHMETAFILE",
                                       "CF_HDROP",  "CF_LOCALE"};
  if (f < sizeof kNames / sizeof kNames[0] && kNames[f]) return kNames[f];
  char buf[256] = {};
  if (f >= 0xC000 && GetClipboardFormatNameA(f, buf, sizeof buf) > 0) return Quote(buf);
  return "format " + std::to_string(f);
}

void OnJournal(const char* channel, const std::string& text) {
  const std::string c = channel;
  if (c == "help") {
    size_t a = text.find('|'), b = a == std::string::npos ? a : text.find('|', a + 1);
    if (b == std::string::npos) return WriteLine("help " + Quote(text));
    WriteLine("help " + Quote(text.substr(0, a)) + " 0x" + text.substr(a + 1, b - a - 1) + " " + Quote(text.substr(b + 1)));
  } else if (c == "beep") {
    long type = atol(text.c_str());
    const char* name = type == 0 ? "MB_OK" : type == MB_ICONHAND ? "MB_ICONHAND" : type == MB_ICONQUESTION ? "MB_ICONQUESTION"
                       : type == MB_ICONEXCLAMATION ? "MB_ICONEXCLAMATION" : type == MB_ICONASTERISK ? "MB_ICONASTERISK"
                       : static_cast<unsigned long>(type) == 0xFFFFFFFFul ? "simple" : nullptr;
    WriteLine(std::string("beep ") + (name ? name : "0x" + Hex(static_cast<unsigned long>(type), 1)));
  } else if (c == "tone") {
    WriteLine("tone " + text);
  } else if (c == "process") {
    WriteLine("process " + Quote(text));
  } else if (c == "print") {
    size_t sp = text.find(' ');
    WriteLine("print " + Quote(text.substr(sp + 1)) + " " + text.substr(0, sp) + " pages");
  } else if (c == "clipboard") {
    UINT format = static_cast<UINT>(strtoul(text.c_str(), nullptr, 10));
    size_t sp = text.find(' ');
    HANDLE data = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(strtoull(text.c_str() + sp + 1, nullptr, 10)));
    std::string line = "clipboard " + FormatName(format);
    if (!data) {
      line += " delayed";
    } else if (format == CF_TEXT || format == CF_OEMTEXT) {
      // Text the program itself put there; long texts are cut so that the transcript stays readable.
      if (const char* p = static_cast<const char*>(GlobalLock(data))) {
        size_t n = strnlen(p, GlobalSize(data));
        std::string t(p, std::min<size_t>(n, 200));
        GlobalUnlock(data);
        line += " " + Quote(t) + (n > 200 ? "..." : "");
      }
    }
    WriteLine(line);
  }
}

void OnWindow(pf::user::WindowNote note, HWND h, LONG_PTR value) {
  using pf::user::WindowNote;
  if (note == WindowNote::DialogStarted) return WriteLine("dialog " + Quote(TextOf(h)));
  if (note == WindowNote::DialogEnded) {
    return WriteLine("dialog end " + Quote(TextOf(h)) + " -> " + std::to_string(value));
  }
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  if (style & WS_CHILD) return;
  std::string rawClass = ClassOf(h);
  if (rawClass == "#32768") return;  // menus show as the steps that open them
  std::string cls = ClassText(rawClass);
  RECT r{};
  GetWindowRect(h, &r);
  switch (note) {
    case WindowNote::Created:
      WriteLine("create " + cls + " " + Quote(TextOf(h)) + " " + RectText(r) + " style " + Hex(style));
      break;
    case WindowNote::Shown: WriteLine("show " + cls + " " + Quote(TextOf(h)) + " " + RectText(r)); break;
    case WindowNote::Hidden: WriteLine("hide " + cls + " " + Quote(TextOf(h))); break;
    case WindowNote::Destroyed: WriteLine("destroy " + cls + " " + Quote(TextOf(h))); break;
    default: break;
  }
}

// ---- steps ----

bool QueueBusy() { return pf::user::PendingInput(GetCurrentThreadId()) != 0; }

// A drag as a user makes it (with the left button, or the right for rdrag): the held keys, the
// press, then moves a few pixels apart, then the
// release and the keys let go. The pieces go in one at a time (FeedDrag), so that the program
// takes the press (and the capture, and starts its own drag loop) before the first move comes,
// and reads the button down until the release is there.
void PlanDrag(const Step& s) {
  Run& r = R();
  r.drag.clear();
  for (const Key& k : s.keys) r.drag.push_back({DragInput::KeyDown, {}, static_cast<BYTE>(k.vk)});
  POINT from{s.x, s.y}, to{s.x2, s.y2};
  if (s.hasPath) {
    HWND h = MustResolve(s.path);
    if (!IsWindowVisible(h)) FailRun("the window " + s.path.written + " is hidden");
    from = pf::uidriver::ClientPoint(h, s.x, s.y);
    HWND h2 = s.hasPath2 ? MustResolve(s.path2) : h;
    if (!IsWindowVisible(h2)) FailRun("the window " + s.path2.written + " is hidden");
    to = pf::uidriver::ClientPoint(h2, s.x2, s.y2);
  } else if (s.hasPath2) {
    HWND h2 = MustResolve(s.path2);
    if (!IsWindowVisible(h2)) FailRun("the window " + s.path2.written + " is hidden");
    to = pf::uidriver::ClientPoint(h2, s.x2, s.y2);
  }
  const pf::uidriver::Button button = s.mouse == Mouse::Right ? pf::uidriver::kRight : pf::uidriver::kLeft;
  r.drag.push_back({DragInput::Move, from});
  r.drag.push_back({DragInput::Press, from, 0, button});
  const int span = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
  const int steps = std::clamp(span / 8, 4, 40);
  for (int i = 1; i <= steps; ++i)
    r.drag.push_back({DragInput::Move, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}});
  r.drag.push_back({DragInput::Release, to, 0, button});
  for (auto k = s.keys.rbegin(); k != s.keys.rend(); ++k) r.drag.push_back({DragInput::KeyUp, {}, static_cast<BYTE>(k->vk)});
}

// Gives the next pieces of the drag until one waits in the thread's queue (a piece nobody takes,
// such as a move over no window, is passed); answers whether one does.
bool FeedDrag() {
  Run& r = R();
  while (!r.drag.empty()) {
    DragInput in = r.drag.front();
    r.drag.pop_front();
    switch (in.kind) {
      case DragInput::KeyDown: pf::uidriver::KeyDown(in.vk); break;
      case DragInput::KeyUp: pf::uidriver::KeyUp(in.vk); break;
      case DragInput::Move: pf::uidriver::MouseMove(in.at); break;
      case DragInput::Press: pf::uidriver::MouseDown(in.at, in.button); break;
      case DragInput::Release: pf::uidriver::MouseUp(in.at, in.button); break;
    }
    if (QueueBusy()) return true;
  }
  return false;
}

std::string HostFile(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return R().fileDir + "/" + name;
}

void AnswerDialogStep(const Step& s) {
  Step copy = s;
  // Matched on the caption, or on the template id ("answer dialog template N ...").
  R().answerUsed[s.line] = false;
  pf::ctl::QueueDialogWorker(s.x ? std::string() : s.str, s.x, [copy](HWND dlg) {
    R().answerUsed[copy.line] = true;
    HWND button = nullptr;
    if (copy.number) {
      button = GetDlgItem(dlg, copy.number);
    } else {
      PathPart p;
      p.cls = "Button";
      p.hasTitle = true;
      p.title = copy.str2;
      button = FindBelow(dlg, p);
    }
    if (!button) {
      R().lastLine = copy.line;
      FailRun("the dialog " + Quote(LiveText(dlg)) + " has no button " +
              (copy.number ? std::to_string(copy.number) : Quote(copy.str2)));
    }
    RECT r;
    GetWindowRect(button, &r);
    pf::uidriver::Click(pf::uidriver::Centre(r));
  });
}

bool NamesItem(const pf::user::MenuItemView& v, const std::string& name) {
  if (v.type & MFT_SEPARATOR) return false;
  std::string text = v.text.substr(0, v.text.find('\t'));
  return text == name || Plain(text) == Plain(name);
}

// The next item of a menu step in the innermost open menu: clicked, so that the menu loop opens
// its submenu or runs its command.
void OpenMenuStep() {
  Run& r = R();
  std::vector<pf::user::OpenMenu> open = pf::user::OpenMenus();
  const std::string& name = r.openMenuPath[r.openMenuStep];
  if (open.empty()) FailRun("the menu closed before " + Quote(name) + " was reached");
  const pf::user::OpenMenu& inner = open.back();
  std::vector<pf::user::MenuItemView> items = pf::user::MenuItems(inner.menu);
  for (size_t i = 0; i < items.size() && i < inner.items.size(); ++i) {
    if (!NamesItem(items[i], name)) continue;
    if (items[i].state & (MF_GRAYED | MF_DISABLED)) FailRun("the menu item " + Quote(name) + " is greyed");
    if (++r.openMenuStep == r.openMenuPath.size()) r.inOpenMenu = false;
    POINT p = pf::uidriver::Centre(inner.items[i]);
    pf::uidriver::Click(p);
    return;
  }
  std::string have;
  for (const auto& v : items)
    if (!(v.type & MFT_SEPARATOR)) have += " " + Quote(Plain(v.text.substr(0, v.text.find('\t'))));
  FailRun("no menu item " + Quote(name) + " in the open menu (it has" + have + ")");
}

// Keys go to the focus, or to the active window when nothing has the focus; with neither they
// would be lost without a word.
void NeedKeyboardWindow() {
  HWND f = GetFocus();
  if ((f && Ours(f)) || ActiveWindow()) return;
  FailRun("no window of the program is active to take the keys");
}

void RunStep(const Step& s) {
  Run& r = R();
  switch (s.kind) {
    case StepKind::Key:
      NeedKeyboardWindow();
      for (const Key& k : s.keys) pf::uidriver::Key(static_cast<BYTE>(k.vk), k.mods);
      break;
    case StepKind::Type:
      NeedKeyboardWindow();
      pf::uidriver::Type(s.str);
      break;
    case StepKind::Click: {
      POINT p{s.x, s.y};
      if (s.hasPath) {
        HWND h = MustResolve(s.path);
        if (!IsWindowVisible(h)) FailRun("the window " + s.path.written + " is hidden");
        RECT c;
        GetClientRect(h, &c);
        p = s.hasPoint ? pf::uidriver::ClientPoint(h, s.x, s.y) : pf::uidriver::ClientPoint(h, c.right / 2, c.bottom / 2);
      }
      if (s.mouse == Mouse::Move) pf::uidriver::MouseMove(p);
      else if (s.mouse == Mouse::Double) pf::uidriver::DoubleClick(p);
      else pf::uidriver::Click(p, s.mouse == Mouse::Right ? pf::uidriver::kRight : pf::uidriver::kLeft);
      break;
    }
    case StepKind::Drag:
      PlanDrag(s);  // fed by Idle and Look
      break;
    case StepKind::Menu: {
      if (!pf::user::OpenMenus().empty()) {
        r.inOpenMenu = true;
        r.openMenuPath = s.items;
        r.openMenuStep = 0;
        OpenMenuStep();
        break;
      }
      HWND w = ActiveWindow();
      if (!w || !GetMenu(w)) {
        w = nullptr;
        for (HWND h : OurTopLevel())
          if (IsWindowVisible(h) && GetMenu(h)) {
            w = h;
            break;
          }
      }
      if (!w) FailRun("no window of the program has a menu bar");
      if (!IsWindowEnabled(w)) FailRun("the window with the menu bar, " + Describe(w) + ", is disabled");
      pf::uidriver::BeginChooseMenu(w, s.items);
      break;
    }
    case StepKind::AnswerBox: {
      int id = s.number;
      int line = s.line;
      r.answerUsed[line] = false;
      pf::uidriver::AnswerMessageBox(s.str, s.str2, [id, line](const std::string& c, const std::string& t, UINT type) {
        R().answerUsed[line] = true;
        WriteLine(BoxLine(c, t, type, ButtonName(id)));
        if (!BoxHasButton(type, id)) {
          R().lastLine = line;
          FailRun("the box " + Quote(c) + " has no button " + ButtonName(id));
        }
        return id;
      });
      break;
    }
    case StepKind::AnswerDialog:
      AnswerDialogStep(s);
      break;
    case StepKind::SetText: {
      HWND h = MustResolve(s.path);
      SetWindowTextA(h, s.str.c_str());
      break;
    }
    case StepKind::Advance:
      if (!pf::clock::Advance(static_cast<ULONGLONG>(s.number)))
        FailRun("advance needs the test clock (start the program with PF_CLOCK=virtual)");
      break;
    case StepKind::WaitWindow:
    case StepKind::WaitText:
    case StepKind::WaitFile: {
      r.waiting = true;
      DWORD limit = s.number >= 0 ? static_cast<DWORD>(s.number) : r.timeout.load();
      r.waitUntil = MonotonicMs() + limit;
      r.waitLimit = limit;
      break;
    }
    case StepKind::SnapScreen:
      if (!pf::user::SnapshotScreen(HostFile(s.str))) FailRun("no snapshot written to " + s.str);
      break;
    case StepKind::SnapWindow:
      if (!pf::user::SnapshotWindow(MustResolve(s.path), HostFile(s.str))) FailRun("no snapshot written to " + s.str);
      break;
    case StepKind::Tree: {
      std::vector<HWND> roots;
      if (s.hasPath) roots.push_back(MustResolve(s.path));
      else roots = OurTopLevel();
      for (HWND root : roots) {
        for (const pf::uidriver::WindowInfo& i : pf::uidriver::WindowTree(root)) {
          std::string line = "| " + std::string(static_cast<size_t>(i.depth) * 2, ' ') + ClassText(i.className) + " " +
                             Quote(LiveText(i.hwnd)) + " " + RectText(i.window) + " style " + Hex(i.style);
          if (i.id) line += " id " + std::to_string(i.id);
          if (i.visible) line += " visible";
          if (!i.enabled) line += " disabled";
          if (i.active) line += " active";
          if (i.focus) line += " focus";
          WriteLine(line);
        }
      }
      break;
    }
    case StepKind::ExpectWindow: {
      std::string why;
      HWND h = Resolve(s.path, why);
      if (!s.negate && !h) FailRun("expected a window " + s.path.written + ": " + why);
      if (s.negate && h) FailRun("expected no window " + s.path.written + ", found " + Describe(h));
      break;
    }
    case StepKind::ExpectText: {
      HWND h = MustResolve(s.path);
      std::string t = LiveText(h);
      if (t != s.str) FailRun("expected the text " + Quote(s.str) + " in " + s.path.written + ", found " + Quote(t));
      break;
    }
    case StepKind::ExpectFile: {
      bool exists = false;
      const std::string data = FileText(s.str, &exists);
      if (!exists) FailRun("expected the file " + s.str + ", which does not exist");
      if (s.hasText && data.find(s.str2) == std::string::npos)
        FailRun("the file " + s.str + " does not hold the text " + Quote(s.str2));
      break;
    }
    case StepKind::Timeout:
      r.timeout = static_cast<DWORD>(s.number);
      break;
    case StepKind::Quit: {
      r.quitting = true;
      bool any = false;
      // Windows of the program's other threads (a console window with a thread of its own) are
      // closed first and waited for, so that the transcript's order does not depend on how the
      // threads are scheduled; the session's own thread's windows close when it next waits.
      for (HWND h : OurTopLevel()) {
        if (!IsWindowVisible(h) || GetWindow(h, GW_OWNER)) continue;
        if (GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) {
          DWORD_PTR ignored = 0;
          SendMessageTimeoutA(h, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &ignored);
        } else {
          PostMessageA(h, WM_CLOSE, 0, 0);
        }
        any = true;
      }
      if (!any) PostQuitMessage(0);
      break;
    }
  }
}

// What the program waits in when the script has nothing left for it.
std::string NothingLeft() {
  Run& r = R();
  std::vector<pf::user::OpenMenu> menus = pf::user::OpenMenus();
  if (!menus.empty()) return "the script ended with a menu open";
  HWND a = ActiveWindow();
  if (a && pf::ctl::IsDialogWindow(a)) return "a dialog nobody answered: caption " + Quote(LiveText(a));
  if (r.quitting) return "the program did not end after quit" + (a ? " (active window " + Describe(a) + ")" : std::string());
  return "the script ended with the program still running (end it with quit)";
}

bool OwnsWindow(DWORD tid) {
  for (HWND h : OurTopLevel())
    if (auto w = pf::user::FindWindowRef(h); w && w->threadId == tid) return true;
  return false;
}

DWORD Idle(DWORD millis) {
  Run& r = R();
  if (r.over) return millis;
  DWORD tid = GetCurrentThreadId();
  if (!r.uiThread) {
    if (!OwnsWindow(tid)) return millis;
    r.uiThread = tid;
  } else if (tid != r.uiThread) {
    return millis;
  }
  r.busy = false;
  // A menu choice begun by a step is over once the thread is idle outside the menu loop.
  if (pf::uidriver::ChoosingMenu() && pf::user::OpenMenus().empty()) pf::uidriver::EndChooseMenu();
  if (r.inOpenMenu && pf::user::OpenMenus().empty())
    FailRun("the menu closed before " + Quote(r.openMenuPath[r.openMenuStep]) + " was reached");
  while (true) {
    if (!r.drag.empty()) {
      r.busySince = MonotonicMs();
      r.busy = true;
      if (FeedDrag()) return millis;
      r.busy = false;
      continue;
    }
    if (r.waiting && r.steps[r.next - 1].kind == StepKind::WaitFile) {
      const Step& w = r.steps[r.next - 1];
      if (FileText(w.str).find(w.str2) != std::string::npos) {
        r.waiting = false;
        WriteLine("> " + w.text);
      } else if (WaitTimeIsUp()) {
        WriteLine("> " + w.text);
        FailRun("the file " + w.str + " did not come to hold the text " + Quote(w.str2));
      } else {
        return std::min(millis, kPollMillis);
      }
    }
    if (r.waiting) {
      const Step& w = r.steps[r.next - 1];
      std::string why;
      HWND found = Resolve(w.path, why);
      if (found && (w.kind == StepKind::WaitWindow || LiveText(found) == w.str)) {
        r.waiting = false;
        WriteLine("> " + w.text);
      } else if (WaitTimeIsUp()) {
        WriteLine("> " + w.text);
        if (w.kind == StepKind::WaitWindow) FailRun("no window " + w.path.written + " appeared");
        FailRun("the text " + Quote(w.str) + " did not appear in " + w.path.written + (found ? ", which shows " + Quote(LiveText(found)) : ": " + why));
      } else {
        return std::min(millis, kPollMillis);
      }
    }
    if (r.next >= r.steps.size()) FailRun(NothingLeft());
    if (r.steps[r.next].whileBusy) {
      r.lastLine = r.steps[r.next].line;
      WriteLine("> " + r.steps[r.next].text);
      FailRun("the program waited for input before it could be given while the program was busy");
    }
    const Step& s = r.steps[r.next++];
    r.lastLine = s.line;
    // A wait is written when it is over: what the program did meanwhile comes before it, in
    // whatever order the program's threads happened to do it.
    if (s.kind != StepKind::WaitWindow && s.kind != StepKind::WaitText && s.kind != StepKind::WaitFile) {
      WriteLine("> " + s.text);
      r.childrenBeforeStep = RunningChildren();
    }
    r.busySince = MonotonicMs();
    r.busy = true;
    RunStep(s);
    if (r.over) return millis;
    if (r.waiting) continue;
    if (QueueBusy()) return millis;  // the wait ends at once and the program takes the input
    r.busy = false;
  }
}

// The thread looked for a message and found none: a loop that never waits (it polls the button
// and peeks) gets the next piece of a drag here, and a click given while the program is busy goes
// in here; nothing else runs at a look.
bool Look() {
  Run& r = R();
  if (r.over || GetCurrentThreadId() != r.uiThread) return false;
  if (r.drag.empty()) {
    // A click given while the program is busy goes in at a look once its window is there, a menu
    // choice or keys once no menu is open.
    if (r.waiting || r.next >= r.steps.size() || !r.steps[r.next].whileBusy) return false;
    if (r.steps[r.next].kind == StepKind::Menu || r.steps[r.next].kind == StepKind::Key) {
      // A menu choice or keys given while the program works go in once no menu is open (a menu
      // step before them is over then); a menu loop they open inside the work runs the next steps.
      if (!pf::user::OpenMenus().empty()) return false;
      if (pf::uidriver::ChoosingMenu()) pf::uidriver::EndChooseMenu();
    } else {
      std::string why;
      if (!Resolve(r.steps[r.next].path, why)) return false;
    }
    const Step& s = r.steps[r.next++];
    r.lastLine = s.line;
    WriteLine("> " + s.text);
    r.busySince = MonotonicMs();
    r.busy = true;
    RunStep(s);
    return QueueBusy();
  }
  r.busySince = MonotonicMs();
  r.busy = true;
  return FeedDrag();
}

// A menu or move loop found its queue empty: the menu step at work goes on, else the next steps
// of the script run as at any other idle point.
bool ModalIdle(pf::user::ModalKind kind, HWND owner) {
  if (pf::uidriver::ChoosingMenu()) return pf::uidriver::WorkModalLoop(kind, owner);
  if (R().inOpenMenu && kind == pf::user::ModalKind::Menu) {
    R().busySince = MonotonicMs();
    R().busy = true;
    OpenMenuStep();
    return true;
  }
  WaitMessage();
  return true;
}

std::string QueueBits(DWORD bits) {
  static const struct {
    DWORD bit;
    const char* name;
  } kBits[] = {{QS_KEY, "keys"}, {QS_MOUSEMOVE, "mouse moves"}, {QS_MOUSEBUTTON, "mouse buttons"},
               {QS_POSTMESSAGE, "posted messages"}, {QS_TIMER, "timers"}, {QS_PAINT, "painting"},
               {QS_SENDMESSAGE, "sent messages"}};
  std::string s;
  for (const auto& b : kBits)
    if (bits & b.bit) s += (s.empty() ? "" : ", ") + std::string(b.name);
  return s.empty() ? "nothing" : s;
}

void Watch() {
  Run& r = R();
  while (!r.over) {
    usleep(25000);
    if (!r.busy || MonotonicMs() - r.busySince < r.timeout) continue;
    std::string pending = QueueBits(pf::user::PendingInput(r.uiThread));
    // The window's text as kept: the busy thread would never answer a message asking for it.
    HWND fg = GetForegroundWindow();
    std::string active = fg && Ours(fg) ? "; active window " + ClassText(ClassOf(fg)) + " " + Quote(TextOf(fg)) : "";
    FailRun("the step did not come back to idle within " + std::to_string(r.timeout) + " ms (waiting in the queue: " +
            pending + active + ")");
  }
}

void AtExit(int status, void*) {
  Run& r = R();
  if (r.over) return;
  if (r.next < r.steps.size() || r.waiting) {
    if (!r.waiting) r.lastLine = r.steps[r.next].line;
    else WriteLine("> " + r.steps[r.next - 1].text);
    FailRun(r.waiting ? "the program ended while the step waited" : "the program ended before this step ran");
  }
  for (const auto& [line, used] : r.answerUsed) {
    if (used) continue;
    r.lastLine = line;
    FailRun("no box or dialog came for this answer");
  }
  {
    std::lock_guard<std::recursive_mutex> g(r.outLock);
    WriteLine("exit " + std::to_string(status & 0xFF));  // what the parent sees
    r.over = true;
    WriteResult("ok");
  }
}

const pf::user::ScriptHooks kHooks = {Idle, OnWindow, Look};

}  // namespace

}  // namespace pf::script

extern "C" PFAPI void PfScriptAttach() {
  using namespace pf::script;
  Run& r = R();
  std::string transcript = pf::user::ScriptSetting("PF_TRANSCRIPT");
  r.resultPath = pf::user::ScriptSetting("PF_SCRIPT_RESULT");
  if (!transcript.empty()) {
    r.out = fopen(transcript.c_str(), "w");
    size_t slash = transcript.rfind('/');
    r.fileDir = slash == std::string::npos ? "." : slash == 0 ? "/" : transcript.substr(0, slash);
  }
  if (!r.out) {
    int fd = dup(2);
    r.out = fd >= 0 ? fdopen(fd, "w") : stderr;
    char cwd[4096];
    r.fileDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  }
  std::string timeout = pf::user::ScriptSetting("PF_SCRIPT_TIMEOUT");
  if (!timeout.empty() && atol(timeout.c_str()) > 0) r.timeout = static_cast<DWORD>(atol(timeout.c_str()));

  std::string scriptPath = pf::user::ScriptSetting("PF_SCRIPT");
  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) FailRun("cannot read the script " + scriptPath);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!ParseScript(text.str(), r.steps, error)) FailRun(error);

  pf::uidriver::SetFailureReporter([](const std::string& message) { FailRun(message); });
  pf::user::SetUnansweredMessageBoxHandler([](const std::string& c, const std::string& t, UINT type) -> int {
    WriteLine(BoxLine(c, t, type, "unanswered"));
    FailRun("a message box nobody answered: caption " + Quote(c) + ", text " + Quote(t));
  });
  pf::user::SetModalIdleHandler(ModalIdle);
  pf::SetJournalListener(OnJournal);
  on_exit(AtExit, nullptr);
  // Answers at the head of the script are there for boxes the program shows before it waits.
  while (r.next < r.steps.size() &&
         (r.steps[r.next].kind == StepKind::AnswerBox || r.steps[r.next].kind == StepKind::AnswerDialog ||
          r.steps[r.next].kind == StepKind::Timeout)) {
    const Step& s = r.steps[r.next++];
    r.lastLine = s.line;
    WriteLine("> " + s.text);
    RunStep(s);
  }
  pf::user::SetScriptHooks(&kHooks);
  std::thread(Watch).detach();
}
