// The 3-D controls library.
//
// A control given the look carries the PF_LOOK3D_PROP property, which the standard controls' own
// painting reads (check boxes, radio buttons, group boxes, static frames). Edits, list boxes and
// combo boxes with a one-pixel border are subclassed here: their border line is painted dark
// (the inner half of a sunken edge), and their dialog, subclassed too, paints the outer half
// around them after its own painting. Unregistering the last module takes all of it back.
#include <ctl3d.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "pfi/control_look.h"
#include "pfi/cp1252.h"
#include "pfi/window.h"

namespace {

// Gives windows the 3-D look and remembers enough to take it back: the registered modules, the
// hooked windows with their former procedures, and the windows carrying the property, all guarded
// by this lock. A module must register before the look can be given. SubclassControls marks and
// hooks a dialog, then passes its children of the wanted kinds to Ctl3dSubclassCtl; the automatic
// hook reaches the same path by hooking a new dialog and waiting for WM_INITDIALOG. The last
// Ctl3dUnregister removes that hook, then runs RestoreAll.
std::recursive_mutex g_lock;
// A set, so a module that registers twice is still removed by one unregister.
std::set<HINSTANCE> g_registered;
// Non-null while the creation hook is installed, which covers the thread that called
// Ctl3dAutoSubclass.
HHOOK g_autoHook = nullptr;

// The procedure to put back, and which of the two procedures here was installed, so that
// RestoreAll knows what to compare with.
struct Subclass {
  WNDPROC previous = nullptr;
  bool dialog = false;
};
// Allocated once and not freed, so it stays usable while static destructors run.
std::map<HWND, Subclass>& Subclassed() {
  static auto* m = new std::map<HWND, Subclass>;
  return *m;
}
// Windows given the property, hooked or not: a check box is marked here but has no entry in
// Subclassed.
std::set<HWND>& Marked() {
  static auto* s = new std::set<HWND>;
  return *s;
}

bool Enabled() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return !g_registered.empty();
}

// Null means the window is not hooked, and both procedures then fall back to DefWindowProcA. The
// lock is released on return, so the window's own procedure is not called under it.
WNDPROC PreviousOf(HWND h) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = Subclassed().find(h);
  return it == Subclassed().end() ? nullptr : it->second.previous;
}

std::string ClassOf(HWND h) {
  char buf[64];
  buf[0] = 0;
  GetClassNameA(h, buf, sizeof buf);
  return buf;
}

bool Is(const std::string& cls, const char* name) { return pf::EqualNoCase(cls, name); }

// Edits and list boxes with a plain one-pixel border get the sunken edge (combo boxes draw
// theirs sunken already).
bool HasFlatBorder(HWND h) {
  std::string cls = ClassOf(h);
  if (!Is(cls, "Edit") && !Is(cls, "ListBox")) return false;
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
  return (style & WS_BORDER) && !(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
}

bool Look3dOn(HWND h) { return Enabled() && GetPropA(h, PF_LOOK3D_PROP) != nullptr; }

// The control's own border line: dark at the top and left, light at the bottom and right.
void PaintInnerBorder(HWND h) {
  // The border lies outside the client area, so this needs the window DC, whose origin is the
  // window's corner; hence width and height instead of screen coordinates.
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  RECT wr;
  GetWindowRect(h, &wr);
  int w = wr.right - wr.left, ht = wr.bottom - wr.top;
  COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), light = GetSysColor(COLOR_3DLIGHT);
  pf::ctl::DrawLine(dc, 0, 0, w - 1, 0, dark);
  pf::ctl::DrawLine(dc, 0, 0, 0, ht - 1, dark);
  // Drawn after the dark lines and along the full width and height, so the top-right and
  // bottom-left corners end up light.
  pf::ctl::DrawLine(dc, 0, ht - 1, w, ht - 1, light);
  pf::ctl::DrawLine(dc, w - 1, 0, w - 1, ht, light);
  ReleaseDC(h, dc);
}

// The outer half of the sunken edges, on the dialog around its bordered controls.
void PaintOuterBorders(HWND dlg) {
  HDC dc = GetDC(dlg);
  if (!dc) return;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c) || !Look3dOn(c) || !HasFlatBorder(c)) continue;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    // One pixel larger on each side puts the lines on the dialog, just outside the control: a
    // control spanning 10 to 50 gets its left line at 9 and its right line at 50.
    InflateRect(&r, 1, 1);
    COLORREF shadow = GetSysColor(COLOR_3DSHADOW), hi = GetSysColor(COLOR_3DHILIGHT);
    pf::ctl::DrawLine(dc, r.left, r.top, r.right - 1, r.top, shadow);
    pf::ctl::DrawLine(dc, r.left, r.top, r.left, r.bottom - 1, shadow);
    pf::ctl::DrawLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, hi);
    pf::ctl::DrawLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, hi);
  }
  ReleaseDC(dlg, dc);
}

LRESULT CALLBACK ControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC prev = PreviousOf(h);
  if (!prev) return DefWindowProcA(h, msg, wp, lp);
  // The former procedure runs first, so the border goes over its painting, and the entry is still
  // there for it during WM_NCDESTROY.
  LRESULT r = CallWindowProcA(prev, h, msg, wp, lp);
  if (msg == WM_NCPAINT && Look3dOn(h) && HasFlatBorder(h)) PaintInnerBorder(h);
  // Window handles can be reused: a leftover entry would make Hook skip a new window and pair it
  // with a stale procedure.
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Subclassed().erase(h);
    Marked().erase(h);
  }
  return r;
}

LRESULT CALLBACK DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC prev = PreviousOf(h);
  if (!prev) return DefWindowProcA(h, msg, wp, lp);
  LRESULT r = CallWindowProcA(prev, h, msg, wp, lp);
  if (msg == WM_PAINT && Enabled()) PaintOuterBorders(h);
  // The dialog's own procedure has handled WM_INITDIALOG by now and the template's controls exist.
  // A dialog that already has the property is skipped, so a narrower choice of kinds is not
  // widened to CTL3D_ALL.
  if (msg == WM_INITDIALOG && Enabled() && !GetPropA(h, PF_LOOK3D_PROP)) Ctl3dSubclassDlg(h, CTL3D_ALL);
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Subclassed().erase(h);
    Marked().erase(h);
  }
  return r;
}

void Hook(HWND h, WNDPROC proc, bool dialog) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (Subclassed().count(h)) return;
  auto prev = reinterpret_cast<WNDPROC>(GetWindowLongA(h, GWL_WNDPROC));
  // If ours were stored as its own predecessor, it would call itself without end.
  if (!prev || prev == proc) return;
  // Recorded before the switch: without an entry our procedure would send messages to
  // DefWindowProcA instead of the window's own.
  Subclassed()[h] = Subclass{prev, dialog};
  SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void Mark(HWND h) {
  SetPropA(h, PF_LOOK3D_PROP, reinterpret_cast<HANDLE>(1));
  std::lock_guard<std::recursive_mutex> g(g_lock);
  Marked().insert(h);
}

// RDW_FRAME brings the WM_NCPAINT on which ControlProc draws its border.
void Redraw(HWND h) { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN); }

// Which kind bit a control belongs to (0: none).
DWORD KindOf(HWND c) {
  std::string cls = ClassOf(c);
  if (Is(cls, "Button")) return CTL3D_BUTTONS;
  if (Is(cls, "ListBox")) return CTL3D_LISTBOXES;
  if (Is(cls, "Edit")) return CTL3D_EDITS;
  if (Is(cls, "ComboBox")) return CTL3D_COMBOS;
  if (Is(cls, "Static")) {
    DWORD type = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)) & SS_TYPEMASK;
    // Rectangles and frames, and the types from SS_ETCHEDHORZ up, count as frames; what is left,
    // icons included, counts as text.
    return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type >= SS_ETCHEDHORZ ? CTL3D_STATICFRAMES
                                                                                     : CTL3D_STATICTEXTS;
  }
  return 0;
}

BOOL SubclassControls(HWND dlg, DWORD kinds) {
  if (!IsWindow(dlg) || !Enabled()) return FALSE;
  Mark(dlg);
  Hook(dlg, DialogProc, true);
  // Walks direct children, so controls inside a nested child dialog are not reached.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    DWORD kind = KindOf(c);
    if (kind && (kinds & kind)) Ctl3dSubclassCtl(c);
  }
  Redraw(dlg);
  return TRUE;
}

// Takes every window's look back.
void RestoreAll() {
  std::map<HWND, Subclass> subs;
  std::set<HWND> marked;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // Swapped out whole, so the loops below walk private copies that other calls cannot change.
    subs.swap(Subclassed());
    marked.swap(Marked());
  }
  for (auto& [h, s] : subs) {
    if (!IsWindow(h)) continue;
    WNDPROC ours = s.dialog ? DialogProc : ControlProc;
    // The old procedure is put back just while ours is on top; otherwise a later subclassing would
    // be cut off. In that case the entry returns to the map, since PreviousOf still needs it.
    if (reinterpret_cast<WNDPROC>(GetWindowLongA(h, GWL_WNDPROC)) == ours) {
      SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(s.previous));
    } else {
      // Subclassed again over ours: keep passing through.
      std::lock_guard<std::recursive_mutex> g(g_lock);
      Subclassed()[h] = s;
    }
  }
  for (HWND h : marked) {
    if (!IsWindow(h)) continue;
    RemovePropA(h, PF_LOOK3D_PROP);
  }
  for (HWND h : marked)
    if (IsWindow(h)) Redraw(h);
}

LRESULT CALLBACK AutoHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && Enabled()) {
    HWND h = reinterpret_cast<HWND>(wp);
    // At this point the dialog has no children yet, so it is hooked without being marked;
    // DialogProc gives the look at WM_INITDIALOG.
    if (ClassOf(h) == "#32770") Hook(h, DialogProc, true);
  }
  return CallNextHookEx(g_autoHook, code, wp, lp);
}

}  // namespace

PF_BEGIN_C

BOOL WINAPI Ctl3dRegister(HINSTANCE inst) {
  if (!inst) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_registered.insert(inst);
  return TRUE;
}

BOOL WINAPI Ctl3dUnregister(HINSTANCE inst) {
  bool last;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_registered.erase(inst)) return FALSE;
    last = g_registered.empty();
  }
  if (last) {
    // The hook goes first, so that no new dialog is hooked through it while the windows are being
    // restored.
    Ctl3dUnAutoSubclass();
    RestoreAll();
  }
  return TRUE;
}

BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE inst) {
  if (!inst || !Enabled()) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (g_autoHook) return TRUE;
  g_autoHook = SetWindowsHookExA(WH_CBT, AutoHook, nullptr, GetCurrentThreadId());
  return g_autoHook ? TRUE : FALSE;
}

BOOL WINAPI Ctl3dUnAutoSubclass(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!g_autoHook) return FALSE;
  UnhookWindowsHookEx(g_autoHook);
  g_autoHook = nullptr;
  return TRUE;
}

BOOL WINAPI Ctl3dIsAutoSubclass(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_autoHook ? TRUE : FALSE;
}

BOOL WINAPI Ctl3dSubclassDlg(HWND dlg, WORD kinds) { return SubclassControls(dlg, kinds); }

// Bits above the low 16 are dropped, which leaves the same range as the WORD of Ctl3dSubclassDlg.
BOOL WINAPI Ctl3dSubclassDlgEx(HWND dlg, DWORD kinds) { return SubclassControls(dlg, kinds & 0xFFFF); }

BOOL WINAPI Ctl3dSubclassCtl(HWND h) {
  if (!IsWindow(h) || !Enabled()) return FALSE;
  Mark(h);
  // Other controls need no hook, as the property is enough for their painting. The parent is
  // hooked too because the outer half of the edge lies on its surface; it is not marked here.
  if (HasFlatBorder(h)) {
    Hook(h, ControlProc, false);
    if (HWND parent = GetParent(h)) Hook(parent, DialogProc, true);
  }
  Redraw(h);
  return TRUE;
}

BOOL WINAPI Ctl3dUnsubclassCtl(HWND h) {
  if (!IsWindow(h)) return FALSE;
  RemovePropA(h, PF_LOOK3D_PROP);
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Marked().erase(h);
    auto it = Subclassed().find(h);
    // If another procedure sits on top, ours stays in the chain and keeps its entry to pass
    // messages on.
    if (it != Subclassed().end() && reinterpret_cast<WNDPROC>(GetWindowLongA(h, GWL_WNDPROC)) == ControlProc) {
      SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
      Subclassed().erase(it);
    }
  }
  Redraw(h);
  // The outer half of the edge is on the parent, so redrawing the control would not remove it.
  if (HWND parent = GetParent(h)) InvalidateRect(parent, nullptr, TRUE);
  return TRUE;
}

HBRUSH WINAPI Ctl3dCtlColorEx(UINT msg, WPARAM wp, LPARAM) {
  // The WM_CTLCOLOR messages are consecutive, so a range check covers them. Null tells the caller
  // that no brush was chosen.
  if (!Enabled() || msg < WM_CTLCOLORMSGBOX || msg > WM_CTLCOLORSTATIC) return nullptr;
  HDC dc = reinterpret_cast<HDC>(wp);
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
    if (dc) {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    }
    // System colour brushes belong to the system, so the caller must not delete them.
    return GetSysColorBrush(COLOR_WINDOW);
  }
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  }
  return GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT WINAPI Ctl3dDlgFramePaint(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The window system's frames and captions are three-dimensional: its painting is the look.
  return DefWindowProcA(h, msg, wp, lp);
}

BOOL WINAPI Ctl3dColorChange(void) {
  if (!Enabled()) return FALSE;
  std::set<HWND> marked;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // Copied so that the redrawing runs without the lock. The borders read the system colours at
    // each paint, so a repaint is enough to pick up new ones.
    marked = Marked();
  }
  for (HWND h : marked)
    if (IsWindow(h)) Redraw(h);
  return TRUE;
}

WORD WINAPI Ctl3dGetVer(void) { return 0x0231; }

BOOL WINAPI Ctl3dEnabled(void) { return Enabled() ? TRUE : FALSE; }

PF_END_C

PF_EXPORTS_BEGIN
  PF_EXPORT(1, "Ctl3dGetVer", Ctl3dGetVer)
  PF_EXPORT(2, "Ctl3dSubclassDlg", Ctl3dSubclassDlg)
  PF_EXPORT(3, "Ctl3dSubclassCtl", Ctl3dSubclassCtl)
  PF_EXPORT(5, "Ctl3dEnabled", Ctl3dEnabled)
  PF_EXPORT(6, "Ctl3dColorChange", Ctl3dColorChange)
  PF_EXPORT(12, "Ctl3dRegister", Ctl3dRegister)
  PF_EXPORT(13, "Ctl3dUnregister", Ctl3dUnregister)
  PF_EXPORT(16, "Ctl3dAutoSubclass", Ctl3dAutoSubclass)
  PF_EXPORT(18, "Ctl3dCtlColorEx", Ctl3dCtlColorEx)
  PF_EXPORT(20, "Ctl3dDlgFramePaint", Ctl3dDlgFramePaint)
  PF_EXPORT(21, "Ctl3dSubclassDlgEx", Ctl3dSubclassDlgEx)
  PF_EXPORT(23, "Ctl3dIsAutoSubclass", Ctl3dIsAutoSubclass)
  PF_EXPORT(24, "Ctl3dUnAutoSubclass", Ctl3dUnAutoSubclass)
  PF_EXPORT(26, "Ctl3dUnsubclassCtl", Ctl3dUnsubclassCtl)
PF_EXPORTS_END
