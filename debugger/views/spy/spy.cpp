// The message spy's lower half (spy.h): ring, hooks, window tree, lines and log file.
#include "spy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "filemake.h"
#include "ringview.h"
#include "sym/msgnames.h"

namespace {

// ---- Ring ----
struct RingState {
  SpyRing::Entry entries[SpyRing::kSize];
  int count = 0, oldest = 0, newest = SpyRing::kSize - 1;
  int unshown = 0;
  uint16_t total = 0;  // the serial of the newest recorded
};
RingState g_ring;

// ---- Hooks ----
struct HookState {
  bool installed = false;
  struct Thread {
    DWORD tid;
    HHOOK getMessage, callWindow;
  };
  std::vector<Thread> threads;
  std::vector<HWND> windows;
  std::set<uint16_t> messages;
  std::vector<SpyHooks::TreeEntry> tree;
  std::function<bool(HWND)> excluded;
  HWND spyWindow = nullptr;
};
HookState g_hooks;

// ---- Log ----
struct LogState {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;
  bool paused = false;
  uint16_t written = 0;  // serial of the last message written or passed over
  SpyLog::FilePrompt prompt;
};
LogState g_log;

bool g_spying = false;
uint16_t g_categories = 1u << 1;

uint32_t Wire(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// The hook to pass on from: the one set on the calling thread (a hook on another program's thread
// has nothing to pass on to here).
HHOOK NextOf(bool getMessage) {
  const DWORD tid = GetCurrentThreadId();
  for (const HookState::Thread& t : g_hooks.threads)
    if (t.tid == tid) return getMessage ? t.getMessage : t.callWindow;
  return nullptr;
}

LRESULT CALLBACK SpyGetMessage(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0 && lp) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    SpyHooks::Record(m->hwnd, m->message, m->wParam, m->lParam);
  }
  return CallNextHookEx(NextOf(true), code, wp, lp);
}

LRESULT CALLBACK SpyCallWindow(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0 && lp) {
    const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lp);
    SpyHooks::Record(c->hwnd, c->message, c->wParam, c->lParam);
  }
  return CallNextHookEx(NextOf(false), code, wp, lp);
}

// Sets the two hooks on the thread of every spied window not yet hooked.
void HookThreads() {
  for (HWND w : g_hooks.windows) {
    const DWORD tid = GetWindowThreadProcessId(w, nullptr);
    if (!tid) continue;
    if (std::any_of(g_hooks.threads.begin(), g_hooks.threads.end(),
                    [&](const HookState::Thread& t) { return t.tid == tid; }))
      continue;
    HHOOK g = SetWindowsHookExA(WH_GETMESSAGE, SpyGetMessage, nullptr, tid);
    HHOOK c = SetWindowsHookExA(WH_CALLWNDPROC, SpyCallWindow, nullptr, tid);
    g_hooks.threads.push_back({tid, g, c});
  }
}

std::string WindowText(HWND hwnd) {
  char text[129] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// One range of named messages and its category.
struct Range {
  uint16_t first, last;
  int category;
};
constexpr Range kRanges[] = {{0x0000, 0x0041, 1}, {0x0081, 0x0088, 7}, {0x00A0, 0x00A9, 7}, {0x0100, 0x0108, 2},
                             {0x0110, 0x0121, 3}, {0x0200, 0x0209, 0}, {0x0210, 0x0230, 3}, {0x0300, 0x030E, 4},
                             {0x030F, 0x0311, 1}, {0x03E0, 0x03E8, 5}};

std::vector<SpyMsgs::Item> Collect(uint32_t categories, bool forBreakpoints) {
  std::vector<SpyMsgs::Item> out;
  for (const Range& r : kRanges) {
    if (!(categories & (1u << r.category))) continue;
    for (uint32_t n = r.first; n <= r.last; ++n) {
      if (forBreakpoints && n == WM_NCPAINT) continue;
      std::string name;
      MsgNames::GetName(static_cast<uint16_t>(n), 21, &name);
      // Numbers the table has no name for ("WM_???? ...") are never listed.
      if (name.size() < 4 || name[3] == '?' || name[0] == '#') continue;
      out.push_back({name, static_cast<uint16_t>(n)});
    }
  }
  std::sort(out.begin(), out.end(), [](const SpyMsgs::Item& a, const SpyMsgs::Item& b) { return a.number < b.number; });
  return out;
}

void CloseLogAtExit() { SpyLog::Close(); }

}  // namespace

// ---- SpyRing ----

void SpyRing::Reset() { g_ring = RingState{}; }

void SpyRing::SetIndices(int count, int oldest, int newest) {
  g_ring.count = std::clamp(count, 0, kSize);
  g_ring.oldest = ((oldest % kSize) + kSize) % kSize;
  g_ring.newest = ((newest % kSize) + kSize) % kSize;
}

int SpyRing::GetCount() { return g_ring.count; }

bool SpyRing::EntryAt(int n, Entry* out) {
  if (n < 0 || n >= g_ring.count) return false;
  *out = g_ring.entries[(g_ring.oldest + n) % kSize];
  return true;
}

bool SpyRing::Newest(Entry* out) {
  if (g_ring.count == 0) return false;
  *out = g_ring.entries[g_ring.newest];
  return true;
}

uint16_t SpyRing::MessageOf(int n) {
  Entry e;
  return EntryAt(n, &e) ? static_cast<uint16_t>(e.message) : 0;
}

bool SpyRing::HasNew(int* count) {
  if (count) *count = g_ring.unshown;
  return g_ring.unshown > 0;
}

void SpyRing::ConsumeOne() {
  if (g_ring.unshown > 0) --g_ring.unshown;
}

// ---- SpyText ----

const char SpyText::kHeader[] = "         hWnd  msg#  message                wParam   lParam";

std::string SpyText::Line(const SpyRing::Entry& e) {
  std::string name;
  MsgNames::GetName(static_cast<uint16_t>(e.message), 24, &name);
  if (name.size() < 24) name.resize(24, ' ');
  char head[64], tail[32];
  snprintf(head, sizeof head, "[%05u]  %08X  %04X  ", unsigned(e.serial), unsigned(e.window), unsigned(e.message & 0xFFFF));
  snprintf(tail, sizeof tail, "%04X   %08X", unsigned(e.wParam & 0xFFFF), unsigned(e.lParam));
  return head + name + tail;
}

std::string SpyText::WindowEntry(HWND hwnd) {
  char head[16];
  snprintf(head, sizeof head, "%08X: ", unsigned(Wire(hwnd)));
  std::string text = WindowText(hwnd);
  if (text.empty()) {
    char cls[129] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    text = std::string("class ") + cls;
  }
  return head + text;
}

HWND SpyText::WindowOfEntry(const std::string& entry) {
  if (entry.size() < 8) return nullptr;
  uint32_t v = 0;
  for (int i = 0; i < 8; ++i) {
    const char c = entry[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return nullptr;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

// ---- SpyMsgs ----

std::vector<SpyMsgs::Item> SpyMsgs::List(uint16_t categories, bool forBreakpoints) {
  return Collect(categories, forBreakpoints);
}

std::vector<SpyMsgs::Item> SpyMsgs::All() { return Collect(0xFFFF, false); }

// ---- SpyHooks ----

void SpyHooks::Init() {
  Remove();
  g_hooks.windows.clear();
  g_hooks.messages.clear();
  g_hooks.tree.clear();
  SpyRing::Reset();
}

void SpyHooks::SetSpyWindow(HWND hwnd) { g_hooks.spyWindow = hwnd; }
void SpyHooks::SetExcluded(std::function<bool(HWND)> excluded) { g_hooks.excluded = std::move(excluded); }

bool SpyHooks::Install() {
  if (!g_hooks.installed) g_hooks.installed = true;
  HookThreads();
  return true;
}

void SpyHooks::Remove() {
  if (!g_hooks.installed) return;
  for (const HookState::Thread& t : g_hooks.threads) {
    if (t.getMessage) UnhookWindowsHookEx(t.getMessage);
    if (t.callWindow) UnhookWindowsHookEx(t.callWindow);
  }
  g_hooks.threads.clear();
  g_hooks.installed = false;
}

bool SpyHooks::Installed() { return g_hooks.installed; }

void SpyHooks::AddWindow(HWND hwnd) {
  g_hooks.windows.push_back(hwnd);
  if (g_hooks.installed) HookThreads();
}

void SpyHooks::ClearWindows() { g_hooks.windows.clear(); }

void SpyHooks::DropDeadWindows() {
  std::erase_if(g_hooks.windows, [](HWND w) { return !IsWindow(w); });
}

bool SpyHooks::FindWindow(HWND hwnd) {
  return std::find(g_hooks.windows.begin(), g_hooks.windows.end(), hwnd) != g_hooks.windows.end();
}

const std::vector<HWND>& SpyHooks::Windows() { return g_hooks.windows; }

bool SpyHooks::IsSelected(uint16_t message) { return g_hooks.messages.count(message) != 0; }
void SpyHooks::SelectMessage(uint16_t message) { g_hooks.messages.insert(message); }
void SpyHooks::ClearMessages() { g_hooks.messages.clear(); }
std::vector<uint16_t> SpyHooks::SelectedMessages() { return {g_hooks.messages.begin(), g_hooks.messages.end()}; }

void SpyHooks::Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindow(hwnd) || message > 0xFFFF || !IsSelected(static_cast<uint16_t>(message))) return;
  RingState& r = g_ring;
  ++r.total;
  ++r.unshown;
  if (r.count == SpyRing::kSize)
    r.oldest = (r.oldest + 1) % SpyRing::kSize;
  else
    ++r.count;
  r.newest = (r.newest + 1) % SpyRing::kSize;
  SpyRing::Entry& e = r.entries[r.newest];
  e.window = Wire(hwnd);
  e.message = message;
  e.wParam = static_cast<uint32_t>(wParam);
  e.lParam = static_cast<uint32_t>(lParam);
  e.serial = r.total;
  if (g_hooks.spyWindow)
    PostMessageA(g_hooks.spyWindow, kRecorded, static_cast<WPARAM>(r.count),
                 static_cast<LPARAM>((static_cast<uint32_t>(r.newest) << 16) | static_cast<uint32_t>(r.oldest)));
}

void SpyHooks::BuildWindowTree() {
  g_hooks.tree.clear();
  auto offered = [](HWND w) { return !(g_hooks.excluded && g_hooks.excluded(w)) && !WindowText(w).empty(); };
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* pick = reinterpret_cast<decltype(offered)*>(lp);
        if ((*pick)(w)) g_hooks.tree.push_back({w, {}});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&offered));
  for (TreeEntry& t : g_hooks.tree) {
    struct Walk {
      decltype(offered)* pick;
      std::vector<HWND>* out;
    } walk{&offered, &t.children};
    EnumChildWindows(
        t.window,
        [](HWND w, LPARAM lp) -> BOOL {
          auto* k = reinterpret_cast<Walk*>(lp);
          if ((*k->pick)(w)) k->out->push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
  }
}

void SpyHooks::Refresh() {
  BuildWindowTree();
  DropDeadWindows();
}

const std::vector<SpyHooks::TreeEntry>& SpyHooks::Tree() { return g_hooks.tree; }

// ---- SpyLog ----

void SpyLog::SetFilePrompt(FilePrompt prompt) { g_log.prompt = std::move(prompt); }

void SpyLog::Open() {
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(CloseLogAtExit); });
  Close();
  std::string path;
  HANDLE h = ViewFile::AskAndCreate(g_log.prompt, "Spy Log Name", "*.spy", &path);
  if (h == INVALID_HANDLE_VALUE) return;
  g_log.file = h;
  g_log.path = path;
  g_log.paused = false;
  g_log.written = g_ring.total;  // the log holds what comes from now on
}

void SpyLog::Close() {
  if (g_log.file != INVALID_HANDLE_VALUE) CloseHandle(g_log.file);
  g_log.file = INVALID_HANDLE_VALUE;
  g_log.path.clear();
  g_log.paused = false;
}

void SpyLog::TogglePause() {
  if (g_log.file == INVALID_HANDLE_VALUE) return;
  g_log.paused = !g_log.paused;
  // What was recorded while paused stays out of the log.
  if (!g_log.paused) g_log.written = g_ring.total;
}

bool SpyLog::IsLogging() { return g_log.file != INVALID_HANDLE_VALUE; }
bool SpyLog::IsPaused() { return g_log.paused; }
const std::string& SpyLog::Path() { return g_log.path; }

void SpyLog::WriteNew() {
  if (g_log.file == INVALID_HANDLE_VALUE) return;
  if (g_log.paused) {
    g_log.written = g_ring.total;
    return;
  }
  // Messages recorded since the last write, oldest first (at most what the ring still holds).
  const int fresh = std::min<int>(static_cast<uint16_t>(g_ring.total - g_log.written), g_ring.count);
  std::string out;
  for (int n = g_ring.count - fresh; n < g_ring.count; ++n) {
    SpyRing::Entry e;
    if (SpyRing::EntryAt(n, &e)) out += SpyText::Line(e) + "\r\n";
  }
  g_log.written = g_ring.total;
  DWORD done = 0;
  if (!out.empty()) WriteFile(g_log.file, out.data(), static_cast<DWORD>(out.size()), &done, nullptr);
}

// ---- SpyView ----

void SpyView::Rebuild(ViewRec& view) { RingView::Rebuild(view, SpyRing::GetCount(), SpyRing::HasNew(nullptr)); }

// ---- Spy ----

void Spy::Init() {
  SpyHooks::Init();
  g_spying = false;
  g_categories = 1u << 1;
}

void Spy::SetHooks(bool on) {
  g_spying = on;
  if (on)
    SpyHooks::Install();
  else
    SpyHooks::Remove();
}

bool Spy::HooksOn() { return g_spying; }

void Spy::RemoveHooks() {
  SpyHooks::Remove();
  g_spying = false;
}

uint16_t Spy::Categories() { return g_categories; }
void Spy::SetCategories(uint16_t set) { g_categories = set; }

void Spy::Clear() {
  SpyRing::Reset();
  ViewMgr::RefreshKinds(1u << 17);
}
