// Accelerator tables and their translation into commands.
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "pfi/menu.h"
#include "user_internal.h"

namespace {

// Made once and never taken down, like the menu tables: static objects of a program may free
// their tables after this library's statics are gone.
std::mutex& AccelLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<uint32_t, std::vector<ACCEL>>& Tables() {
  static auto* t = new std::map<uint32_t, std::vector<ACCEL>>;
  return *t;
}
uint32_t g_nextTable = 0x00B00004;

uint32_t Key(HACCEL h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

HACCEL NewTable(std::vector<ACCEL> entries) {
  std::lock_guard<std::mutex> g(AccelLock());
  HACCEL h = reinterpret_cast<HACCEL>(static_cast<uintptr_t>(g_nextTable));
  g_nextTable += 4;
  Tables()[Key(h)] = std::move(entries);
  return h;
}

bool Entries(HACCEL h, std::vector<ACCEL>& out) {
  std::lock_guard<std::mutex> g(AccelLock());
  auto it = Tables().find(Key(h));
  if (it == Tables().end()) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return false;
  }
  out = it->second;
  return true;
}

constexpr BYTE kFlagMask = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool Matches(const ACCEL& a, const MSG& m) {
  if (a.fVirt & FVIRTKEY) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (m.wParam != a.key) return false;
    return Down(VK_SHIFT) == ((a.fVirt & FSHIFT) != 0) && Down(VK_CONTROL) == ((a.fVirt & FCONTROL) != 0) &&
           Down(VK_MENU) == ((a.fVirt & FALT) != 0);
  }
  // A character: Shift and Ctrl are already in the character; Alt turns WM_CHAR into WM_SYSCHAR.
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  if ((m.wParam & 0xFFFF) != a.key) return false;
  bool alt = m.message == WM_SYSCHAR && (m.lParam & 0x20000000);
  return alt == ((a.fVirt & FALT) != 0);
}

// Where a command sits in a menu tree: the menu that holds it, and that menu's place in its
// parent (-1 for the top menu).
bool FindHolder(HMENU menu, UINT cmd, HMENU& holder, int& position, int depth = 0) {
  if (!menu || depth > 32) return false;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (FindHolder(sub, cmd, holder, position, depth + 1)) {
        if (holder == sub && position < 0) position = i;
        return true;
      }
    } else if (GetMenuItemID(menu, i) == cmd) {
      holder = menu;
      position = -1;
      return true;
    }
  }
  return false;
}

}  // namespace

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
  if (!paccel || cAccel <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> entries(paccel, paccel + cAccel);
  for (ACCEL& a : entries) a.fVirt &= kFlagMask;
  return NewTable(std::move(entries));
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
  HMODULE module = reinterpret_cast<HMODULE>(hInstance);
  HRSRC res = FindResourceA(module, lpTableName, RT_ACCELERATOR);
  if (!res) return nullptr;
  HGLOBAL block = LoadResource(module, res);
  if (!block) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(LockResource(block));
  DWORD size = SizeofResource(module, res);
  auto word = [&](size_t at) { return static_cast<WORD>(p[at] | (p[at + 1] << 8)); };
  std::vector<ACCEL> entries;
  bool last = false;
  for (size_t at = 0; at + 8 <= size && !last; at += 8) {
    WORD flags = word(at);
    last = (flags & 0x80) != 0;
    entries.push_back({static_cast<BYTE>(flags & kFlagMask), word(at + 2), word(at + 4)});
  }
  if (entries.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return NewTable(std::move(entries));
}

int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  std::vector<ACCEL> entries;
  if (!Entries(hAccelSrc, entries)) return 0;
  if (!lpAccelDst) return static_cast<int>(entries.size());
  int n = std::min(cAccelEntries, static_cast<int>(entries.size()));
  for (int i = 0; i < n; ++i) lpAccelDst[i] = entries[static_cast<size_t>(i)];
  return std::max(n, 0);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
  std::lock_guard<std::mutex> g(AccelLock());
  if (!Tables().erase(Key(hAccel))) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace {
bool AccelMatchFirst(HACCEL table, const MSG& msg, WORD* cmd) {
  std::vector<ACCEL> entries;
  if (!Entries(table, entries)) return false;
  for (const ACCEL& a : entries)
    if (Matches(a, msg)) {
      if (cmd) *cmd = a.cmd;
      return true;
    }
  return false;
}
}  // namespace

bool pf::user::MatchAccelerator(HACCEL table, const MSG& msg, WORD* cmd) { return AccelMatchFirst(table, msg, cmd); }

int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN && lpMsg->message != WM_CHAR &&
      lpMsg->message != WM_SYSCHAR)
    return 0;
  std::vector<ACCEL> entries;
  if (!Entries(hAccTable, entries)) return 0;
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const ACCEL* hit = nullptr;
  for (const ACCEL& a : entries)
    if (Matches(a, *lpMsg)) {
      hit = &a;
      break;
    }
  if (!hit) return 0;
  UINT cmd = hit->cmd;
  // The press is the accelerator's: no window sees it go down, so its release (F10's, Alt's)
  // opens no menu bar.
  if (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN) ForgetLastKeyDown();

  // A command on the system menu or the window's menu: the menu is initialised as if it were
  // opened, and a disabled item sends nothing. Neither happens while the window is disabled or
  // the mouse is captured.
  bool blocked = !IsWindowEnabled(hWnd) || GetCapture() != nullptr;
  HMENU sys = nullptr;
  if (GetWindowLongA(hWnd, GWL_STYLE) & WS_SYSMENU) sys = GetSystemMenu(hWnd, FALSE);
  HMENU bar = GetMenu(hWnd);
  HMENU holder = nullptr;
  int position = -1;
  bool onSystem = sys && FindHolder(sys, cmd, holder, position);
  bool onMenu = !onSystem && bar && FindHolder(bar, cmd, holder, position);
  if (blocked && (onSystem || onMenu)) return 1;
  if (onSystem || onMenu) {
    HMENU top = onSystem ? sys : bar;
    SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(top), 0);
    if (onSystem)
      SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, TRUE));
    else if (holder != top)
      SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), MAKELPARAM(position, FALSE));
    if (!IsWindow(hWnd)) return 1;
    UINT state = GetMenuState(top, cmd, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1)) {
      onSystem = onMenu = false;  // the initialisation took the item away: an ordinary command
    } else if (state & (MF_GRAYED | MF_DISABLED)) {
      return 1;
    } else if (onMenu && IsIconic(hWnd)) {
      return 1;
    }
  }
  if (onSystem)
    SendMessageA(hWnd, WM_SYSCOMMAND, cmd, 0x00010000);
  else
    SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return 1;
}
