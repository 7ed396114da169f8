// Window classes: local classes of a module, global classes (CS_GLOBALCLASS) and the system's own.
//
// Rules:
//  - A class is found by name (without case) or by its atom (MAKEINTATOM, or "#n"): first the local
//    classes of the instance asked for, then the global classes, then the system classes, then any
//    local class of that name. The last step is more lenient than the platform (which fails with
//    ERROR_CANNOT_FIND_WND_CLASS) because the layer's modules all share one instance table and
//    a library that registers for the program's instance must still find its class.
//  - A null instance means the program's own module.
//  - Class atoms count from 0xC000 in the process; a name registered twice for one instance (or
//    twice as global) fails with ERROR_CLASS_ALREADY_EXISTS; a class with windows cannot be
//    unregistered (ERROR_CLASS_HAS_WINDOWS).
//  - Extra class bytes: see the rule for extra window bytes in windows.cpp.
#include <cstring>

#include "pfi/cp1252.h"
#include "pfi/window.h"
#include "remote.h"
#include "user_internal.h"

namespace pf::user {

namespace {

// The list is allocated once and not freed, so it can still be used while static objects are
// destroyed at exit. The reference returned carries no protection of its own: callers hold
// UserLock() for as long as they read or change the list.
std::vector<std::shared_ptr<WindowClass>>& Classes() {
  static auto* v = new std::vector<std::shared_ptr<WindowClass>>;
  return *v;
}
// Moves on only when a registration succeeds, under UserLock(); unregistering a class does not
// give its atom back.
ATOM g_nextAtom = 0xC000;

// Applied both when a class is stored and when it is looked up, so a class registered with a null
// instance is also found through the program's explicit module handle, and the other way round.
HINSTANCE Instance(HINSTANCE h) { return h ? h : GetModuleHandleA(nullptr); }

// The atom form must be tested first, because such a pointer holds a number and reading name[0]
// through it would fault.
bool Matches(const WindowClass& c, LPCSTR name) {
  if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  if (name[0] == '#') {
    // The number counts only if digits run to the end of the text: "#49152" matches atom 0xC000,
    // while "#49152x" falls through to the comparison by name, as does a number that is not this
    // class's atom.
    char* end = nullptr;
    unsigned long n = strtoul(name + 1, &end, 10);
    if (end && !*end && n == c.atom) return true;
  }
  return EqualNoCase(c.name, name);
}

}  // namespace

// Each scope gets its own pass so that scope outranks registration order: a local class registered
// after a global one of the same name still wins. The shared pointer returned keeps the class
// alive even if it is unregistered afterwards. A null name gives null and sets no error here.
std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance, bool lenient) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  HINSTANCE inst = Instance(instance);
  auto& cs = Classes();
  for (auto& c : cs)
    if (!c->global && !c->system && c->instance == inst && Matches(*c, name)) return c;
  for (auto& c : cs)
    if (c->global && Matches(*c, name)) return c;
  for (auto& c : cs)
    if (c->system && Matches(*c, name)) return c;
  // Only local classes of other instances can still match at this point; the first in registration
  // order is taken.
  if (lenient)
    for (auto& c : cs)
      if (Matches(*c, name)) return c;
  return nullptr;
}

ATOM RegisterClassImpl(const WNDCLASSEXA& wc, bool system) {
  // A class must be registered under a text name. IS_INTRESOURCE comes before the dereference so
  // that an atom is not read as an address, and the negative sizes are refused before one is cast
  // to size_t below.
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
      (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) || IS_INTRESOURCE(wc.lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->instance = Instance(wc.hInstance);
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // The argument is kept as given for a null or integer resource name, and text is also copied, so
  // that readers can use the copy after the caller's string is gone.
  c->menuNameArg = wc.lpszMenuName;
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menuName = wc.lpszMenuName;
  c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  c->global = (wc.style & CS_GLOBALCLASS) != 0;
  c->system = system;
  // Two classes clash only within one scope: both system, both global, or both local to one
  // instance. A local class may therefore share its name with a global one and hides it in
  // FindClass. A clash drops the new object before an atom is used up.
  for (auto& o : Classes()) {
    bool sameScope = o->system == c->system && o->global == c->global && (c->global || c->system || o->instance == c->instance);
    if (sameScope && EqualNoCase(o->name, c->name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  c->atom = g_nextAtom++;
  Classes().push_back(c);
  return c->atom;
}

ATOM RegisterSystemClass(const WNDCLASSEXA& wc) { return RegisterClassImpl(wc, true); }

// The copied list can be walked without the lock, but its elements are the live classes, not
// snapshots.
std::vector<std::shared_ptr<WindowClass>> AllClasses() {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return Classes();
}

}  // namespace pf::user

using namespace pf::user;

PF_BEGIN_C

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterClassImpl(*wc, false);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // WNDCLASSA has no small icon, so hIconSm stays null from the zero initialisation.
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassImpl(ex, false);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) {
  // Held from the lookup to the erase, so that the window count checked is still true when the
  // class is removed. FindClass takes the same lock again, which works because it is recursive.
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto c = FindClass(name, instance, false);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Checked before anything changes, so a refused call leaves the class registered.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& cs = Classes();
  for (size_t i = 0; i < cs.size(); ++i)
    if (cs[i] == c) {
      cs.erase(cs.begin() + static_cast<long>(i));
      break;
    }
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto c = FindClass(name, instance, false);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  // System classes report no instance here, although one is stored at registration; GetClassLongA
  // with GCL_HMODULE returns the stored one.
  out->hInstance = c->system ? nullptr : c->instance;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  // Both names point into the class object and are not copies: the caller must not free them, and
  // they last no longer than the class and its current names.
  out->lpszMenuName = c->menuName.empty() ? c->menuNameArg : c->menuName.c_str();
  out->lpszClassName = c->name.c_str();
  out->hIconSm = c->iconSmall;
  return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  // On failure the caller's structure is left untouched and the error set by GetClassInfoExA
  // stands.
  if (!GetClassInfoExA(instance, name, &ex)) return FALSE;
  out->style = ex.style;
  out->lpfnWndProc = ex.lpfnWndProc;
  out->cbClsExtra = ex.cbClsExtra;
  out->cbWndExtra = ex.cbWndExtra;
  out->hInstance = ex.hInstance;
  out->hIcon = ex.hIcon;
  out->hCursor = ex.hCursor;
  out->hbrBackground = ex.hbrBackground;
  out->lpszMenuName = ex.lpszMenuName;
  out->lpszClassName = ex.lpszClassName;
  return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int max) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    // A handle unknown here may belong to a remote window, whose class name comes from its
    // description instead of a local class object.
    pf::user::RemoteWindow r;
    if (buffer && max > 0 && pf::user::IsRemoteHandle(hwnd) && pf::user::DescribeRemote(hwnd, r))
      return CopyText(r.className, buffer, max);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!buffer || max <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return CopyText(w->cls->name, buffer, max);
}

LONG_PTR WINAPI GetClassLongA(HWND hwnd, int index) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_MENUNAME: return reinterpret_cast<LONG_PTR>(c.menuName.empty() ? c.menuNameArg : c.menuName.c_str());
    case GCL_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(c.background);
    case GCL_HCURSOR: return reinterpret_cast<LONG_PTR>(c.cursor);
    case GCL_HICON: return reinterpret_cast<LONG_PTR>(c.icon);
    case GCL_HICONSM: return reinterpret_cast<LONG_PTR>(c.iconSmall);
    case GCL_HMODULE: return reinterpret_cast<LONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return c.wndExtra;
    case GCL_CBCLSEXTRA: return c.clsExtra;
    case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
  }
  // Other indexes are offsets into the class's extra bytes.
  LONG_PTR v = 0;
  if (!ReadExtra(c.extra, c.extraHigh, index, v)) SetLastError(ERROR_INVALID_INDEX);
  return v;
}

LONG_PTR WINAPI SetClassLongA(HWND hwnd, int index, LONG_PTR value) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  // The change is made to the class object that its windows share, not to this window alone.
  WindowClass& c = *w->cls;
  LONG_PTR old = GetClassLongA(hwnd, index);
  switch (index) {
    case GCL_MENUNAME:
      c.menuNameArg = reinterpret_cast<LPCSTR>(value);
      // Null or an integer resource empties the copy, which makes the readers fall back to
      // menuNameArg.
      c.menuName = c.menuNameArg && !IS_INTRESOURCE(c.menuNameArg) ? c.menuNameArg : "";
      return old;
    case GCL_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); return old;
    case GCL_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); return old;
    case GCL_HICON: c.icon = reinterpret_cast<HICON>(value); return old;
    case GCL_HICONSM: c.iconSmall = reinterpret_cast<HICON>(value); return old;
    case GCL_HMODULE: c.instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GCL_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); return old;
    // The class's scope was fixed at registration: a changed CS_GLOBALCLASS bit does not alter how
    // FindClass treats it.
    case GCL_STYLE: c.style = static_cast<UINT>(value); return old;
    // These stay as registered: the extra bytes were sized from the count, and lookups compare the
    // atom.
    case GCL_CBWNDEXTRA:
    case GCL_CBCLSEXTRA:
    case GCW_ATOM: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
  if (!WriteExtra(c.extra, c.extraHigh, index, value, old)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

WORD WINAPI GetClassWord(HWND hwnd, int index) {
  // Handled first because the range check below refuses negative indexes, and GCW_ATOM is one.
  if (index == GCW_ATOM) return static_cast<WORD>(GetClassLongA(hwnd, GCW_ATOM));
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  const auto& e = w->cls->extra;
  // Both bytes of the word must lie inside: with 4 extra bytes, index 2 passes (2 + 2 = 4) and
  // index 3 fails. The sign is tested before the cast, which would turn a negative index into a
  // huge one.
  if (index < 0 || static_cast<size_t>(index) + 2 > e.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
  return static_cast<WORD>(e[index] | e[index + 1] << 8);
}

PF_END_C
