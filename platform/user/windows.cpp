// Windows: the window table, creation and destruction with their message order, the tree of
// parents, owners and z-order, window words and text, rectangles and properties.
//
// Rules:
//  - Handles come from ranges the desktop service hands out (remote.cpp), so that they are unique
//    among the user's programs; on a desktop of its own they count up from 0x00010020. Both go in
//    steps of 4 and are not reused while the process runs.
//  - CreateWindowExA: WM_GETMINMAXINFO (overlapped or sizable windows), WM_NCCREATE, WM_NCCALCSIZE,
//    WM_CREATE, then WM_SIZE and WM_MOVE, then WM_PARENTNOTIFY to the parent chain of a child
//    (unless WS_EX_NOPARENTNOTIFY), then ShowWindow for WS_VISIBLE. WM_NCCREATE answering 0 or
//    WM_CREATE answering -1 destroy the window and fail the call.
//  - DestroyWindow: hides a visible window, destroys the windows it owns, notifies the parent
//    chain, sends WM_DESTROY to the window then to its children top-down, WM_NCDESTROY to the
//    children bottom-up and then the window. A window being destroyed inside its own message stays
//    a valid object until that call returns; IsWindow answers FALSE as soon as WM_NCDESTROY is sent.
//  - Extra bytes (window and class): the offsets a program gives are kept. SetWindowLongA at offset
//    n stores the value's low 32 bits in bytes n..n+3 (little-endian, as the platform does) and
//    keeps the full pointer-wide value beside them; GetWindowLongA at n answers the full value
//    while bytes n..n+3 still hold its low half, else the sign-extended 32-bit bytes. So records
//    that keep a pointer every 4 bytes work as written, and word access (SetWindowWord) sees the
//    bytes a 32-bit program would. An offset needs n + 4 <= the extra byte count.
//  - Sibling order: a new child window is linked at the bottom of its siblings (GW_CHILD is the
//    first one made, GW_HWNDNEXT walks in creation order), a new top-level window at the top (below
//    the topmost band unless it is topmost itself); SetParent puts the window at the top of its new
//    siblings. Only SetWindowPos (and what calls it) reorders them afterwards.
//  - GWL_HWNDPARENT answers the parent of a child window and the owner of a top-level window;
//    setting it changes the owner.
//  - Window rectangles are kept in the parent's client coordinates; GetWindowRect answers screen
//    coordinates.
#include <algorithm>
#include <cstring>

#include "pfi/cp1252.h"
#include "pfi/window.h"
#include "pfi/menu.h"
#include "pfi/scripthook.h"
#include "remote.h"
#include "user_internal.h"

namespace pf::user {

std::recursive_mutex& UserLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

namespace {

std::map<uintptr_t, WindowRef>& Table() {
  static auto* m = new std::map<uintptr_t, WindowRef>;
  return *m;
}
std::vector<HWND>& TopLevel() {
  static auto* v = new std::vector<HWND>;
  return *v;
}
constexpr uintptr_t kDesktop = 0x00010010;

std::vector<HWND>& SiblingsOf(Window& w) {
  if (w.parent) {
    WindowRef p = FindWindowRef(w.parent);
    if (p) return p->children;
  }
  return TopLevel();
}

void Unlink(Window& w) {
  auto& s = SiblingsOf(w);
  s.erase(std::remove(s.begin(), s.end(), w.handle), s.end());
}

// Inserts at the bottom of its siblings.
void LinkBottom(Window& w) { SiblingsOf(w).push_back(w.handle); }

// Inserts at the top of its siblings (below topmost windows for a window that is not topmost).
void LinkTop(Window& w) {
  auto& s = SiblingsOf(w);
  size_t at = 0;
  if (!w.parent && !(w.exStyle & WS_EX_TOPMOST)) {
    while (at < s.size()) {
      WindowRef o = FindWindowRef(s[at]);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++at;
    }
  }
  s.insert(s.begin() + static_cast<long>(at), w.handle);
}

POINT ClientOriginOnScreen(const Window& w) {
  POINT p{w.window.left + w.client.left, w.window.top + w.client.top};
  HWND parent = w.parent;
  while (parent) {
    WindowRef pw = FindWindowRef(parent);
    if (!pw) break;
    p.x += pw->window.left + pw->client.left;
    p.y += pw->window.top + pw->client.top;
    parent = pw->parent;
  }
  return p;
}

int g_cascade = 0;  // under UserLock()

}  // namespace

WindowRef FindWindowRef(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto it = Table().find(reinterpret_cast<uintptr_t>(hwnd));
  return it == Table().end() ? nullptr : it->second;
}

void ReplaceTopLevelOrder(const std::vector<HWND>& order) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  TopLevel() = order;
}

std::vector<HWND> TopLevelWindows() {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return TopLevel();
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (!parent || reinterpret_cast<uintptr_t>(parent) == kDesktop) return TopLevel();
  WindowRef w = FindWindowRef(parent);
  return w ? w->children : std::vector<HWND>();
}

std::vector<size_t> TreePlace(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  std::vector<size_t> place;
  WindowRef w = FindWindowRef(hwnd);
  while (w) {
    const auto& s = SiblingsOf(*w);
    auto it = std::find(s.begin(), s.end(), w->handle);
    if (it == s.end()) return {};
    place.push_back(static_cast<size_t>(it - s.begin()));
    if (!w->parent) break;
    w = FindWindowRef(w->parent);
    if (!w) return {};
  }
  std::reverse(place.begin(), place.end());
  return place;
}

int CopyText(const std::string& text, LPSTR buffer, int max) {
  size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

bool ReadExtra(const std::vector<BYTE>& bytes, const std::map<int, LONG_PTR>& high, int offset, LONG_PTR& value) {
  value = 0;
  if (offset < 0 || static_cast<size_t>(offset) + 4 > bytes.size()) return false;
  const BYTE* p = bytes.data() + offset;
  uint32_t low = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  auto it = high.find(offset);
  if (it != high.end() && static_cast<uint32_t>(it->second) == low)
    value = it->second;
  else
    value = static_cast<int32_t>(low);
  return true;
}

bool WriteExtra(std::vector<BYTE>& bytes, std::map<int, LONG_PTR>& high, int offset, LONG_PTR value, LONG_PTR& old) {
  if (!ReadExtra(bytes, high, offset, old)) return false;
  BYTE* p = bytes.data() + offset;
  uint32_t low = static_cast<uint32_t>(value);
  p[0] = static_cast<BYTE>(low);
  p[1] = static_cast<BYTE>(low >> 8);
  p[2] = static_cast<BYTE>(low >> 16);
  p[3] = static_cast<BYTE>(low >> 24);
  high[offset] = value;
  return true;
}

RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r{0, 0, 0, 0};
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (exStyle & WS_EX_STATICEDGE) frame += 1;
  r.left = r.right = r.top = r.bottom = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += (exStyle & WS_EX_TOOLWINDOW) ? 16 : 19;
  if (hasMenu) r.top += 19;
  if (style & WS_VSCROLL) r.right += 16;
  if (style & WS_HSCROLL) r.bottom += 16;
  return r;
}

namespace {

LRESULT Send(const WindowRef& w, UINT msg, WPARAM wp, LPARAM lp) { return SendMessageA(w->handle, msg, wp, lp); }

// Single fields read under the lock, for code that must not hold it across a call.
DWORD StyleOf(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return w->style;
}
HWND ParentOf(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return w->parent;
}

void NotifyParents(const WindowRef& w, UINT event) {
  HWND p;
  WPARAM wp;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    p = w->parent;
    wp = MAKEWPARAM(event, static_cast<WORD>(w->id));
  }
  while (p) {
    WindowRef pw = FindWindowRef(p);
    if (!pw) break;
    SendMessageA(p, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(w->handle));
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (!(pw->style & WS_CHILD) || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
    p = pw->parent;
  }
}

// Recomputes the client rectangle through WM_NCCALCSIZE.
void CalcClient(const WindowRef& w) {
  RECT r;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    r = w->window;
  }
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = r;
  Send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
  RECT c = params.rgrc[0];
  std::lock_guard<std::recursive_mutex> g(UserLock());
  c.left = std::max(c.left, r.left);
  c.top = std::max(c.top, r.top);
  c.right = std::max(c.left, std::min(c.right, r.right));
  c.bottom = std::max(c.top, std::min(c.bottom, r.bottom));
  w->client = {c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
}

// Sends WM_DESTROY top-down.
void SendDestroy(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  for (HWND c : ChildrenOf(hwnd)) SendDestroy(c);
}

// Sends WM_NCDESTROY bottom-up (unless `notify` is false) and frees the windows.
void FinishDestroy(HWND hwnd, bool notify = true) {
  for (HWND c : ChildrenOf(hwnd)) FinishDestroy(c, notify);
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  if (notify) SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  if (!ParentOf(w)) RemoteWindowGone(hwnd);
  KillWindowTimers(hwnd);
  DestroyWindowMenus(hwnd);
  WindowGone(hwnd);
  bool paint = false;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    Unlink(*w);
    Table().erase(reinterpret_cast<uintptr_t>(hwnd));
    w->cls->windows--;
    paint = w->needsPaint;
    w->needsPaint = false;
  }
  if (paint) PaintStateChanged(w->threadId, hwnd, -1);
}

}  // namespace

}  // namespace pf::user

using namespace pf::user;

PF_BEGIN_C

HWND WINAPI GetDesktopWindow(void) { return reinterpret_cast<HWND>(kDesktop); }

namespace {
// A wide string (or an atom or resource number, kept as it is) in the ANSI code page.
struct AnsiName {
  std::string text;
  LPCSTR ptr = nullptr;
  explicit AnsiName(LPCWSTR w) {
    if (!w) return;
    if (IS_INTRESOURCE(w)) {
      ptr = reinterpret_cast<LPCSTR>(w);
      return;
    }
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n > 0) {
      text.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_ACP, 0, w, -1, text.data(), n, nullptr, nullptr);
      text.resize(static_cast<size_t>(n - 1));
    }
    ptr = text.c_str();
  }
};
}  // namespace

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int cx,
                            int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  AnsiName cls(className), text(title);
  return CreateWindowExA(exStyle, cls.ptr, text.ptr, style, x, y, cx, cy, parent, menu, instance, param);
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx,
                            int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = FindClass(className, instance, true);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent == GetDesktopWindow()) parent = nullptr;
  // A thread that has a window has a queue: other threads can send to it from now on.
  CurrentQueue();
  HWND owner = nullptr;
  if (style & WS_CHILD) {
    if (!parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
  } else if (parent) {
    owner = GetAncestor(parent, GA_ROOT);
    parent = nullptr;
  }
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A top-level window given no menu takes its class's menu.
  if (!(style & WS_CHILD) && !menu && cls->menuNameArg)
    menu = LoadMenuA(cls->instance ? cls->instance : instance,
                     cls->menuName.empty() ? cls->menuNameArg : cls->menuName.c_str());
  // An overlapped window always has a caption; a popup or child window keeps what it was given.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    exStyle |= WS_EX_WINDOWEDGE;
  else
    exStyle &= ~WS_EX_WINDOWEDGE;

  if (!(style & (WS_CHILD | WS_POPUP))) {
    if (x == CW_USEDEFAULT) {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      int step = (g_cascade++ % 10) * 26;
      x = step;
      y = step;
    }
    if (cx == CW_USEDEFAULT) {
      cx = ScreenWidth() * 3 / 4;
      cy = ScreenHeight() * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }

  auto w = std::make_shared<Window>();
  HWND fresh = NextWindowHandle();  // may ask the desktop service: not under the lock
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    w->handle = fresh;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->window = {x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
    w->normal = w->window;
    w->threadId = GetCurrentThreadId();
    cls->windows++;
    Table()[reinterpret_cast<uintptr_t>(w->handle)] = w;
    // A child goes below its siblings, so that they lie (and tab) in the order they were made; a
    // top-level window goes on top.
    if (parent) {
      LinkBottom(*w);
    } else {
      // A window owned by a topmost window is topmost, so that it lies above its owner.
      WindowRef ow = owner ? FindWindowRef(owner) : nullptr;
      if (ow && (ow->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
      LinkTop(*w);
    }
  }
  if (!parent) RemoteWindowCreated(w->handle, w->threadId);
  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent ? parent : owner;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = title;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  HWND h = w->handle;

  // The hook is told where the window was linked above: a child below its siblings, a top-level
  // window on top (of its band).
  CBT_CREATEWNDA cbt{&cs, parent ? HWND_BOTTOM : HWND_TOP};
  if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt))) {
    FinishDestroy(h, false);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {ScreenWidth() + 8, ScreenHeight() + 8};
    mmi.ptMaxPosition = {-4, -4};
    mmi.ptMinTrackSize = {112, 27};
    mmi.ptMaxTrackSize = {ScreenWidth() + 12, ScreenHeight() + 12};
    SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    FinishDestroy(h);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    w->created = true;
  }
  CalcClient(w);
  if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  RECT c;
  GetClientRect(h, &c);
  SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  POINT origin;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    origin = {w->window.left + w->client.left, w->window.top + w->client.top};
  }
  SendMessageA(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  NotifyParents(w, WM_CREATE);
  if (!IsWindow(h)) return nullptr;
  NoteWindow(WindowNote::Created, h);
  MinMaxAtCreation(h);
  if (!IsWindow(h)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (w->destroying) return TRUE;
  }
  if (CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  if (StyleOf(w) & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  NoteWindow(WindowNote::Destroyed, hwnd);
  WindowDestroying(hwnd);
  if (!ParentOf(w)) {
    for (HWND o : TopLevelWindows()) {
      WindowRef ow = FindWindowRef(o);
      bool owned = false;
      if (ow) {
        std::lock_guard<std::recursive_mutex> g(UserLock());
        owned = ow->owner == hwnd;
      }
      if (owned) DestroyWindow(o);
    }
  }
  NotifyParents(w, WM_DESTROY);
  SendDestroy(hwnd);
  FinishDestroy(hwnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  if (FindWindowRef(hwnd) != nullptr || hwnd == GetDesktopWindow()) return TRUE;
  RemoteWindow r;
  return IsRemoteHandle(hwnd) && DescribeRemote(hwnd, r);
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  WindowRef w = FindWindowRef(hwnd);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowRef(w->parent);
  }
  return FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  RemoteWindow r;
  // Another program's window: its own style (its parents are not asked).
  if (!w && IsRemoteHandle(hwnd)) return DescribeRemote(hwnd, r) && (r.style & WS_VISIBLE);
  std::lock_guard<std::recursive_mutex> g(UserLock());
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = FindWindowRef(w->parent);
  }
  return hwnd == GetDesktopWindow();
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  return w && !(StyleOf(w) & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  return w && (StyleOf(w) & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  return w && (StyleOf(w) & WS_MAXIMIZE);
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasDisabled = (StyleOf(w) & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    { std::lock_guard<std::recursive_mutex> g(UserLock()); w->style &= ~WS_DISABLED; }
    SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Menus, scrolling and capture end first; then the focus leaves.
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    if (!IsWindow(hwnd)) return FALSE;
    { std::lock_guard<std::recursive_mutex> g(UserLock()); w->style |= WS_DISABLED; }
    FocusLeaves(hwnd);
    SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
  }
  LONG_PTR v = 0;
  if (!ReadExtra(w->extra, w->extraHigh, index, v)) SetLastError(ERROR_INVALID_INDEX);
  return v;
}

LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{};
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      field = ss.styleNew;
    }
    SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG>(ss.styleOld);
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_HWNDPARENT:
      if (w->parent) return reinterpret_cast<LONG_PTR>(SetParent(hwnd, reinterpret_cast<HWND>(value)));
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWL_ID:
      old = w->id;
      w->id = value;
      return old;
  }
  if (!WriteExtra(w->extra, w->extraHigh, index, value, old)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

WORD WINAPI GetWindowWord(HWND hwnd, int index) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<WORD>(w->extra[index] | w->extra[index + 1] << 8);
}

WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  WORD old = static_cast<WORD>(w->extra[index] | w->extra[index + 1] << 8);
  w->extra[index] = static_cast<BYTE>(value);
  w->extra[index + 1] = static_cast<BYTE>(value >> 8);
  return old;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return proc(hwnd, msg, wp, lp);
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int max) {
  if (!buffer || max <= 0) return 0;
  buffer[0] = '\0';
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    // Another program's window: its text as kept, without WM_GETTEXT (which carries a pointer).
    RemoteWindow r;
    if (IsRemoteHandle(hwnd) && DescribeRemote(hwnd, r)) return CopyText(r.text, buffer, max);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (!FindWindowRef(hwnd)) {
    RemoteWindow r;
    if (IsRemoteHandle(hwnd) && DescribeRemote(hwnd, r)) return static_cast<int>(r.text.size());
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!FindWindowRef(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

HWND WINAPI GetParent(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    RemoteWindow r;
    if (IsRemoteHandle(hwnd) && DescribeRemote(hwnd, r)) return (r.style & WS_POPUP) ? r.owner : nullptr;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND WINAPI SetParent(HWND child, HWND newParent) {
  WindowRef w = FindWindowRef(child);
  if (!w || (newParent && newParent != GetDesktopWindow() && !IsWindow(newParent))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  // Another program's window cannot hold this program's windows (its tree is that program's).
  WindowRef np = newParent ? FindWindowRef(newParent) : nullptr;
  if (newParent && !np) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Nor can a window become a child of itself or of one of its own children.
  for (WindowRef a = np; a; a = a->parent ? FindWindowRef(a->parent) : nullptr) {
    if (a == w) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HWND old = w->parent ? w->parent : GetDesktopWindow();
  // Keep the window where it is on the screen.
  POINT origin{w->window.left, w->window.top};
  if (w->parent) {
    WindowRef p = FindWindowRef(w->parent);
    if (p) {
      POINT o = ClientOriginOnScreen(*p);
      origin.x += o.x;
      origin.y += o.y;
    }
  }
  Unlink(*w);
  w->parent = newParent;
  if (np) {
    POINT o = ClientOriginOnScreen(*np);
    origin.x -= o.x;
    origin.y -= o.y;
  }
  int cx = w->window.right - w->window.left, cy = w->window.bottom - w->window.top;
  w->window = {origin.x, origin.y, origin.x + cx, origin.y + cy};
  LinkTop(*w);
  return old;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  std::unique_lock<std::recursive_mutex> g(UserLock());
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      while (w->parent) {
        WindowRef p = FindWindowRef(w->parent);
        if (!p) break;
        w = p;
      }
      return w->handle;
    case GA_ROOTOWNER: {
      g.unlock();
      HWND h = GetAncestor(hwnd, GA_ROOT);
      while (HWND o = GetWindow(h, GW_OWNER)) h = o;
      return h;
    }
  }
  return nullptr;
}

// GetWindow of another program's top-level window: its owner, or its neighbours in the list of
// every program's top-level windows.
static HWND RemoteNeighbour(HWND hwnd, UINT cmd) {
  RemoteWindow r;
  if (!DescribeRemote(hwnd, r)) return nullptr;
  if (cmd == GW_OWNER) return r.owner;
  if (cmd == GW_CHILD || cmd == GW_ENABLEDPOPUP) return nullptr;
  std::vector<HWND> all = AllTopLevelWindows();
  auto it = std::find(all.begin(), all.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return all.empty() ? nullptr : all.front();
    case GW_HWNDLAST: return all.empty() ? nullptr : all.back();
    case GW_HWNDNEXT: return it == all.end() || it + 1 == all.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == all.begin() || it == all.end() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w && IsRemoteHandle(hwnd)) return RemoteNeighbour(hwnd, cmd);
  if (!w && hwnd != GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (cmd == GW_CHILD) {
    const auto& c = w ? w->children : TopLevel();
    return c.empty() ? nullptr : c.front();
  }
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->owner;
  const auto& s = SiblingsOf(*w);
  auto it = std::find(s.begin(), s.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return s.empty() ? nullptr : s.front();
    case GW_HWNDLAST: return s.empty() ? nullptr : s.back();
    case GW_HWNDNEXT: return it == s.end() || it + 1 == s.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == s.begin() || it == s.end() ? nullptr : *(it - 1);
    case GW_ENABLEDPOPUP:
      for (HWND t : TopLevel()) {
        WindowRef o = FindWindowRef(t);
        if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return t;
      }
      return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND WINAPI GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

HWND WINAPI GetDlgItem(HWND dlg, int id) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  for (HWND c : ChildrenOf(dlg)) {
    WindowRef w = FindWindowRef(c);
    if (w && static_cast<int>(w->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (!(w->style & WS_CHILD)) return 0;
  return static_cast<int>(w->id);
}

BOOL WINAPI EnumWindows(WNDENUMPROC fn, LPARAM lp) {
  // Other programs' windows are taken as the desktop service lists them.
  for (HWND h : AllTopLevelWindows())
    if ((FindWindowRef(h) || IsRemoteHandle(h)) && !fn(h, lp)) return FALSE;
  return TRUE;
}

namespace {
BOOL EnumChildren(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  for (HWND h : ChildrenOf(parent)) {
    if (!IsWindow(h)) continue;
    if (!fn(h, lp)) return FALSE;
    if (!EnumChildren(h, fn, lp)) return FALSE;
  }
  return TRUE;
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  if (!parent) return EnumWindows(fn, lp);
  EnumChildren(parent, fn, lp);
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC fn, LPARAM lp) {
  for (HWND h : TopLevelWindows()) {
    WindowRef w = FindWindowRef(h);
    if (w && w->threadId == tid && !fn(h, lp)) return FALSE;
  }
  return TRUE;
}

HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
  if (!parent || parent == GetDesktopWindow()) return FindTopLevel(after, cls, title);
  std::vector<HWND> list = ChildrenOf(parent);
  size_t start = 0;
  if (after) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) return nullptr;
    start = static_cast<size_t>(it - list.begin()) + 1;
  }
  for (size_t i = start; i < list.size(); ++i) {
    WindowRef w = FindWindowRef(list[i]);
    if (w && ClassAndTitleMatch(w, cls, title)) return list[i];
  }
  return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) {
  return FindWindowExA(nullptr, nullptr, cls, title);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    RemoteWindow r;
    if (IsRemoteHandle(hwnd) && DescribeRemote(hwnd, r)) {
      if (pid) *pid = r.pid;
      return r.tid;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (pid) *pid = GetCurrentProcessId();
  return w->threadId;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd == GetDesktopWindow()) {
    *r = {0, 0, ScreenWidth(), ScreenHeight()};
    return TRUE;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    RemoteWindow remote;
    if (IsRemoteHandle(hwnd) && DescribeRemote(hwnd, remote)) {
      *r = remote.rect;
      return TRUE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  *r = w->window;
  if (w->parent) {
    WindowRef p = FindWindowRef(w->parent);
    if (p) {
      POINT o = ClientOriginOnScreen(*p);
      r->left += o.x, r->right += o.x, r->top += o.y, r->bottom += o.y;
    }
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd == GetDesktopWindow()) {
    *r = {0, 0, ScreenWidth(), ScreenHeight()};
    return TRUE;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  *r = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
  if (!p) return FALSE;
  if (hwnd == GetDesktopWindow()) return TRUE;
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  POINT o = ClientOriginOnScreen(*w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
  if (!p) return FALSE;
  if (hwnd == GetDesktopWindow()) return TRUE;
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  POINT o = ClientOriginOnScreen(*w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {
std::string PropKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  std::string k = name;
  for (char& c : k) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
  return k;
}
}  // namespace

BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !name) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

PF_END_C
