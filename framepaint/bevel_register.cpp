// Registration and release of windows, the frame state, the library-wide defaults, the style and
// metric accessors, the paint query with its defaults, the menu and window-creation replacements,
// the library's start-up and its export table.
//
// Rules:
//  - The first registration fills the defaults table; releasing the last registered window deletes
//    the drawing objects in it. Setting a brush, font or bitmap default deletes the one it held
//    (not default 16, which is replaced only).
//  - Registering a window that is registered already builds a fresh state but keeps what the old
//    one held of the window (previous procedures, kept menu, scroll-bar windows), so the window is
//    subclassed and counted once.
//  - A paint query's answers start empty (colour 0x80000000); what the window leaves empty takes
//    the library's default. What the window hands over stays the window's.
#include <windows.h>

#include <cstring>

#include "bevel_state.h"

namespace bevel {

// The one Globals object is built on the first call, so it is ready for whichever part of the
// library asks first.
Globals& G() {
  static Globals g;
  return g;
}

// The state pointer hangs on the window as a property, so a null result is also the test for "not
// registered". The pointer goes stale when the window is released or registered again; look it up
// anew after any message sent to the window.
NcFrameState* StateOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  return static_cast<NcFrameState*>(GetPropA(hwnd, kStateProp));
}

DWORD WinStyle(const NcFrameState* st) { return static_cast<DWORD>(GetWindowLongA(st->hwnd, GWL_STYLE)); }

// True when at least one of the asked flags is present, not when all are. The library's own style
// bits can stand in for the window's: 0x08000000 counts as a border, 0x10000000 as a minimize box
// and 0x20000000 as a maximize box.
bool HasStyle(const NcFrameState* st, DWORD flags) {
  if ((flags & (WS_BORDER | WS_DLGFRAME)) && (st->style & 0x08000000u)) return true;
  if ((flags & WS_MINIMIZEBOX) && (st->style & 0x10000000u)) return true;
  if ((flags & WS_MAXIMIZEBOX) && (st->style & 0x20000000u)) return true;
  return (WinStyle(st) & flags) != 0;
}

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. HasStyle(st,
// WS_CAPTION) would already be true for a window with a thin border only.
bool HasCaption(const NcFrameState* st) {
  return (st->style & 0x08000000u) || (WinStyle(st) & WS_CAPTION) == WS_CAPTION;
}

// mdiClient is also set for a top-level frame that contains an MDI client, so the WS_CHILD test is
// what tells the two apart.
bool IsMdiChild(const NcFrameState* st) { return (WinStyle(st) & WS_CHILD) && st->mdiClient; }

// A child window has no menu bar, so its kept menu is ignored. GetMenuItemCount gives -1 on
// failure, which the comparison with 0 rejects as well.
bool HasMenuItems(const NcFrameState* st) {
  return !(WinStyle(st) & WS_CHILD) && st->keptMenu && IsMenu(st->keptMenu) && GetMenuItemCount(st->keptMenu) > 0;
}

namespace {

enum Kind { kColour, kBrush, kFont, kBitmap, kNumber };

// Tells how the value in each defaults slot is to be treated. It must agree with what FillDefaults
// stores and with the list in DeleteDefaults: a slot wrongly given as a number would never have
// its old object deleted, and a colour given as a brush would be passed to DeleteObject.
Kind KindOf(int i) {
  switch (i) {
    case 3: case 5: case 6: case 10: case 11: case 24: case 27: case 29: case 32: return kBrush;
    case 14: case 25: return kFont;
    case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 33: return kBitmap;
    case 4: case 7: case 8: case 9: case 23: case 30: case 31: return kNumber;
  }
  return kColour;
}

// Makes a brush of the library's own, which DeleteDefaults may delete. The colour is the one in
// force at this moment; a later change of system colours does not reach it.
DWORD Brush(int sysColor) { return HandleValue(CreateSolidBrush(GetSysColor(sysColor))); }

// The stock font is shared by the system, so a new font is made from its description and the table
// holds something it can delete.
DWORD SystemFontCopy() {
  LOGFONTA lf{};
  GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  return HandleValue(CreateFontIndirectA(&lf));
}

DWORD SystemBitmap(int id) { return HandleValue(LoadBitmapA(nullptr, MAKEINTRESOURCEA(id))); }

// The left half of the system's close-box bitmap.
DWORD CloseHalf() {
  HBITMAP full = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CLOSE));
  if (!full) return 0;
  BITMAP bm{};
  GetObjectA(full, sizeof bm, &bm);
  HDC screen = GetDC(nullptr);
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
  // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and would give a
  // black-and-white copy. The width is halved with integer division: 37 pixels give 18.
  HBITMAP half = CreateCompatibleBitmap(screen, bm.bmWidth / 2, bm.bmHeight);
  HGDIOBJ o1 = SelectObject(src, full), o2 = SelectObject(dst, half);
  BitBlt(dst, 0, 0, bm.bmWidth / 2, bm.bmHeight, src, 0, 0, SRCCOPY);
  // Both bitmaps must be out of their DCs before the DCs go: full is deleted below, and half is
  // handed on for use in other DCs.
  SelectObject(src, o1);
  SelectObject(dst, o2);
  DeleteDC(src);
  DeleteDC(dst);
  ReleaseDC(nullptr, screen);
  DeleteObject(full);
  return HandleValue(half);
}

// Runs when the registration count leaves 0. It needs the instance, border width and menu height
// that bevelEntry stored. The table is cleared without deleting anything, so it must hold no live
// objects by then, and values set before the first registration do not survive.
void FillDefaults() {
  DWORD* d = G().defaults;
  std::memset(d, 0, sizeof G().defaults);
  int border = G().borderWidth, frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  d[0] = 0xFFFFFF;
  d[1] = 0x808080;
  d[2] = 0xFFFFFF;
  d[3] = Brush(COLOR_WINDOWFRAME);
  d[4] = static_cast<DWORD>(border);
  d[5] = Brush(COLOR_ACTIVEBORDER);
  d[6] = Brush(COLOR_INACTIVEBORDER);
  // With a frame of 4, a border of 1 and a caption of 19, slot 7 becomes 3, slot 8 becomes 23 and
  // slot 9 stays 19.
  d[7] = static_cast<DWORD>(frame - border);
  d[8] = static_cast<DWORD>(caption + frame);
  d[9] = static_cast<DWORD>(caption);
  d[10] = Brush(COLOR_ACTIVECAPTION);
  d[11] = Brush(COLOR_INACTIVECAPTION);
  d[12] = GetSysColor(COLOR_CAPTIONTEXT);
  d[13] = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
  d[14] = SystemFontCopy();
  d[15] = HandleValue(LoadBitmapA(G().instance, "SYSMENU_BMP"));
  // The MDI child's box in the menu bar is drawn as it is (menu-bar bitmaps are not recoloured), so
  // its copy of the picture takes the menu colour where the picture is pure green.
  if (HBITMAP picture = LoadBitmapA(G().instance, "SYSMENU_BMP")) {
    // If recolouring yields a bitmap, that one goes into the table and the loaded picture is
    // deleted; otherwise the picture itself is kept. Either way a single bitmap remains to be
    // freed.
    HBITMAP shown = RecolourSysBox(picture);
    d[16] = HandleValue(shown ? shown : picture);
    if (shown) DeleteObject(picture);
  }
  d[17] = SystemBitmap(OBM_REDUCE);
  d[18] = SystemBitmap(OBM_REDUCED);
  d[19] = SystemBitmap(OBM_ZOOM);
  d[20] = SystemBitmap(OBM_ZOOMD);
  d[21] = SystemBitmap(OBM_RESTORE);
  d[22] = SystemBitmap(OBM_RESTORED);
  d[23] = static_cast<DWORD>(G().menuHeight + GetSystemMetrics(SM_CYBORDER));
  d[24] = Brush(COLOR_MENU);
  d[25] = SystemFontCopy();
  d[26] = GetSysColor(COLOR_MENUTEXT);
  d[27] = Brush(COLOR_MENU);
  d[28] = GetSysColor(COLOR_HIGHLIGHTTEXT);
  d[29] = Brush(COLOR_HIGHLIGHT);
  d[30] = static_cast<DWORD>(GetSystemMetrics(SM_CXHTHUMB));
  d[31] = static_cast<DWORD>(GetSystemMetrics(SM_CYVTHUMB));
  d[32] = Brush(COLOR_MENU);
  d[33] = CloseHalf();
}

// The list is every slot that KindOf calls a brush, font or bitmap, including 16. Objects handed
// in through CPNCSETDEFAULT are deleted here too. Slots are zeroed so that a later set cannot
// delete the same handle twice; colours and numbers stay until the next fill.
void DeleteDefaults() {
  static const int kOwned[] = {3, 5, 6, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 27, 29, 32, 33};
  for (int i : kOwned) {
    if (G().defaults[i]) DeleteObject(AsHandle<HGDIOBJ>(G().defaults[i]));
    G().defaults[i] = 0;
  }
}

// OemKeyScan fails for a character that needs Ctrl+Alt or a dead key. On a German layout the brace
// is typed with AltGr, so the first character already gives true; on a US layout all of them are
// found and the result is false.
bool AltGrLayout() {
  for (char c : std::string_view("{[]}\\|~<>"))
    if (OemKeyScan(static_cast<unsigned char>(c)) == 0xFFFFFFFFu) return true;
  return false;
}

// Carries the window found by BevelEnumChildProc back to the caller through the enumeration's
// LPARAM.
struct FindMdi {
  HWND found = nullptr;
};

// Compares the first n characters without regard to case, so a longer class name with the same
// beginning matches as well. If the name cannot be read, the buffer stays empty and nothing
// matches.
bool IsClass(HWND hwnd, const char* name, size_t n) {
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  return _strnicmp(cls, name, n) == 0;
}

}  // namespace

// Asks the window how to paint one part and leaves the result in the ans fields. The message is
// sent, not posted, so the window answers by calling the CPNCSET functions for brush, bitmap, font
// and colour before SendMessageA returns. There is one set of answers per window: read them before
// the next query overwrites them.
void Query(NcFrameState* st, uint16_t kind, uint16_t part, uint16_t subKind, uint16_t item, uint16_t state) {
  st->query = NcPaintQuery{kind, part, subKind, item, state};
  st->ansColor = BEVEL_NO_COLOR;
  st->ansBrush = nullptr;
  st->ansBitmap = nullptr;
  st->ansFont = nullptr;
  HWND hwnd = st->hwnd;
  SendMessageA(hwnd, NCM_QUERYPAINT, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&st->query));
  // Compares pointers only, since st may already be deleted. The caller gets no sign of this and
  // must make the same check before it touches st again, as CPNCREGISTER does.
  if (StateOf(hwnd) != st) return;  // released while answering
  const DWORD* d = G().defaults;
  COLORREF colour = BEVEL_NO_COLOR;
  HBRUSH brush = nullptr;
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  bool on = state == 2;
  switch (kind) {
    case 1: colour = part == 1 ? d[0] : part == 2 ? d[1] : d[2]; break;
    case 2: brush = DefBrush(3); break;
    case 4: brush = DefBrush(on ? 5 : 6); break;
    case 8:
      font = DefFont(14);
      colour = d[on ? 12 : 13];
      brush = DefBrush(on ? 10 : 11);
      break;
    case 16:
      // State 2 gets no default, so ansBitmap stays null unless the window supplies one. Otherwise
      // the picture depends on where the box sits: slot 16 or 15 in the menu bar, for a child or a
      // top-level window, and slot 33 elsewhere.
      if (state != 2) {
        if (st->sysInMenuBar)
          bitmap = DefBitmap((WinStyle(st) & WS_CHILD) ? 16 : 15);
        else
          bitmap = DefBitmap(33);
      }
      break;
    case 32: bitmap = DefBitmap(state == 2 ? 18 : 17); break;
    case 64: bitmap = DefBitmap(state == 2 ? 20 : 19); break;
    case 128: bitmap = DefBitmap(state == 2 ? 22 : 21); break;
    case 256:
      // The font is the one held in this window's state, not a fresh look at the defaults table.
      if (part == 2)
        brush = DefBrush(24);
      else
        font = st->menuFont;
      break;
    case 512:
      // State 1 is the plain item, with slots 26 and 27; any other state takes the highlight pair,
      // 28 and 29.
      colour = d[state == 1 ? 26 : 28];
      brush = DefBrush(state == 1 ? 27 : 29);
      break;
    case 1024: brush = DefBrush(32); break;
    case 2048:
      if (state == 1) bitmap = DefBitmap(33);
      break;
  }
  // The empty mark is not 0 because 0 is black, a valid answer. A kind without a case above leaves
  // the defaults empty, so only the window's own answers remain.
  if (st->ansColor == BEVEL_NO_COLOR) st->ansColor = colour;
  if (!st->ansBrush) st->ansBrush = brush;
  if (!st->ansBitmap) st->ansBitmap = bitmap;
  if (!st->ansFont) st->ansFont = font;
}

// SWP_FRAMECHANGED makes the system recalculate the non-client area even though the size is
// unchanged; the other flags keep position, size, order and activation as they are.
void ForceFrame(HWND hwnd) {
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace bevel

using namespace bevel;

PF_BEGIN_C

BOOL CALLBACK BevelEnumChildProc(HWND hwnd, LPARAM lp) {
  if (!IsClass(hwnd, "MDIClient", 9)) return TRUE;
  reinterpret_cast<FindMdi*>(lp)->found = hwnd;
  return FALSE;
}

// Returns the count as it was before the call, so the first registration gives 0; for an invalid
// window it is the current count. The order is: defaults, state, subclassing, MDI client,
// property, then the messages to the window. From NCM_REGISTERED on, the window's own code can run
// and replace or delete the state.
LONG WINAPI CPNCREGISTER(DWORD style, HWND hwnd) {
  if (!IsWindow(hwnd)) return G().count;
  NcFrameState* old = StateOf(hwnd);
  LONG before = G().count;
  if (!old) {
    // Must come before the metrics below, which are copied out of the defaults table.
    if (G().count++ == 0) FillDefaults();
  }
  auto* st = new NcFrameState{};
  st->hwnd = hwnd;
  if (old) {
    // The window stays subclassed once; what the old state held of the window carries over.
    st->prevProc = old->prevProc;
    // These are taken from the old state, not read from the windows again: the current procedures
    // are already the library's, and BevelFrameProc would be recorded as its own predecessor.
    st->prevMdiProc = old->prevMdiProc;
    st->keptMenu = old->keptMenu;
    st->scrollWnd[0] = old->scrollWnd[0];
    st->scrollWnd[1] = old->scrollWnd[1];
    st->savedBlink = old->savedBlink;
    // This recoloured copy belongs to the old state; a new one is made at the end from a fresh
    // query.
    if (old->sysBoxBitmap) DeleteObject(old->sysBoxBitmap);
    // The keyboard hook is held globally and outlives the old state, so the new state must be told
    // that its window owns it.
    if (G().keyboardWnd == hwnd) st->keyboardHook = 1;
    delete old;
    RemovePropA(hwnd, kStateProp);
  } else {
    st->prevProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BevelFrameProc));
  }
  st->style = style;
  st->altGr = AltGrLayout() ? 1 : 0;
  const DWORD* d = G().defaults;
  st->metrics[0] = static_cast<LONG>(d[4]);
  // With slot 7 at 3, as for a frame of 4 and a border of 1, this metric is 4.
  st->metrics[1] = static_cast<LONG>(d[7] + 1);
  st->metrics[2] = static_cast<LONG>(d[8]);
  st->metrics[3] = static_cast<LONG>(d[9]);
  st->metrics[4] = static_cast<LONG>(d[23]);
  st->metrics[5] = 1;
  st->metrics[6] = static_cast<LONG>(d[30]);
  st->metrics[7] = static_cast<LONG>(d[31]);
  // 2 is active and 1 inactive, the same values by which Query picks the active or inactive border
  // and caption.
  st->activation = GetActiveWindow() == hwnd ? 2 : 1;
  st->current = kNoSelection;
  st->sysBoxState = kNormal;
  st->pressedButton = -1;
  st->trackedItem = -1;
  for (uint16_t& b : st->buttonStates) b = 1;
  st->menuFont = DefFont(25);
  // Read once here; CPNCSETSTYLE changes the style word but not this field.
  st->sysInMenuBar = (style & 0x04000000u) ? 1 : 0;
  st->ansColor = BEVEL_NO_COLOR;
  st->textWidth = st->textLength = 0;
  DWORD ws = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  if (ws & WS_CHILD) {
    HWND parent = GetParent(hwnd);
    // For a child, mdiClient is its parent and is only noted. The client is subclassed on behalf
    // of the frame, in the other branch, so many children do not subclass it again and again.
    if (parent && IsClass(parent, "MDIClient", 9)) st->mdiClient = parent;
  } else {
    FindMdi f;
    EnumChildWindows(hwnd, &BevelEnumChildProc, reinterpret_cast<LPARAM>(&f));
    st->mdiClient = f.found;
    // On a repeated registration prevMdiProc was carried over, and the client must not be
    // subclassed a second time.
    if (st->mdiClient && !st->prevMdiProc) {
      st->prevMdiProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(st->mdiClient, GWLP_WNDPROC));
      SetWindowLongPtrA(st->mdiClient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BevelMDIClientProc));
    }
  }
  // The state is attached before NCM_REGISTERED goes out, so the window can already use the style
  // and metric calls while handling it.
  SetPropA(hwnd, kStateProp, st);
  SendMessageA(hwnd, NCM_REGISTERED, static_cast<WPARAM>(HandleValue(hwnd) & 0xFFFF), 0);
  // The window may have released itself or registered again in its handler. In the first case
  // there is nothing left to do; in the second the work goes on with the newer state.
  if ((st = StateOf(hwnd)) == nullptr) return before;
  CreateScrollWindows(st);
  Query(st, 16, 0, 0, 0, 1);
  // The state is checked before ansBitmap is read, since the query may have ended with st deleted.
  // The recoloured bitmap is a separate object owned by the state; the source stays with the
  // window or the defaults table.
  if (StateOf(hwnd) == st && st->ansBitmap) st->sysBoxBitmap = RecolourSysBox(st->ansBitmap);
  // A window that shows already is laid out and painted by the library from now on.
  if (StateOf(hwnd) == st && IsWindowVisible(hwnd)) ForceFrame(hwnd);
  return before;
}

// Undoes CPNCREGISTER, and does nothing for an unregistered window or while a popup is being
// tracked, as that code still uses the state. The state is deleted only after the hooks,
// procedures, menu and bitmap recorded in it have been dealt with.
void WINAPI CPNCRELEASE(HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st || st->trackedPopup) return;
  if (--G().count == 0) DeleteDefaults();
  if (G().keyboardWnd == hwnd) RemoveKeyboardHook(st);
  // This hook and the next are shared by the process but owned by one window; releasing some other
  // window must leave them in place.
  if (G().filterWnd == hwnd) {
    UnhookWindowsHookEx(G().filterHook);
    G().filterHook = nullptr;
    G().filterWnd = nullptr;
  }
  if (G().getMsgWnd == hwnd) {
    UnhookWindowsHookEx(G().getMsgHook);
    G().getMsgHook = nullptr;
    G().getMsgWnd = nullptr;
  }
  // Restored only while the library's procedure is the topmost one. If another subclass was laid
  // over it, writing the old procedure here would cut that one out.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == &BevelFrameProc)
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(st->prevProc));
  // CPNCREGISTER leaves prevMdiProc null for an MDI child, so releasing a child does not undo the
  // frame's hold on the client.
  if (st->mdiClient && st->prevMdiProc && IsWindow(st->mdiClient))
    SetWindowLongPtrA(st->mdiClient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(st->prevMdiProc));
  // Posted, so the bars receive the message only later, when st is already gone.
  for (HWND sb : st->scrollWnd)
    if (sb && IsWindow(sb)) PostMessageA(sb, WM_CLOSE, 0, 0);
  // A kept menu is not attached to the window, so the system will not destroy it along with the
  // window. The application's handle to it is invalid after this.
  if (st->keptMenu && IsMenu(st->keptMenu)) DestroyMenu(st->keptMenu);
  if (st->sysBoxBitmap) DeleteObject(st->sysBoxBitmap);
  RemovePropA(hwnd, kStateProp);
  delete st;
  // Comes last, so that the restored procedure lays out and paints the frame with no library state
  // left.
  if (IsWindowVisible(hwnd)) ForceFrame(hwnd);
}

DWORD WINAPI CPNCGETDEFAULT(int index) {
  if (index < 0 || index >= kDefaults) return BEVEL_OUT_OF_RANGE;
  return G().defaults[index];
}

// Returns the new value, not the previous one. A handle passed in becomes the library's: it is
// deleted when replaced (slot 16 aside) or at the last release. Setting the handle already held is
// harmless, because the comparison with the old value skips the deletion.
DWORD WINAPI CPNCSETDEFAULT(DWORD value, int index) {
  if (index < 0 || index >= kDefaults) return BEVEL_OUT_OF_RANGE;
  Kind k = KindOf(index);
  DWORD old = G().defaults[index];
  if ((k == kBrush || k == kFont || k == kBitmap) && index != 16 && old && old != value)
    DeleteObject(AsHandle<HGDIOBJ>(old));
  G().defaults[index] = value;
  return value;
}

DWORD WINAPI CPNCGETSTYLE(HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  return st ? st->style : BEVEL_NOT_REGISTERED;
}

// Stores the word and returns the former one; nothing is repainted here.
DWORD WINAPI CPNCSETSTYLE(DWORD style, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return BEVEL_NOT_REGISTERED;
  DWORD old = st->style;
  st->style = style;
  return old;
}

DWORD WINAPI CPNCGETSBARSTYLE(HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  return st ? st->sbarStyle : BEVEL_NOT_REGISTERED;
}

// Indices 0 to 7 are plain metrics. Index 8 packs two fields: current 3 with activation 2 reads as
// 0x00030002. An unregistered window is reported before a bad index.
DWORD WINAPI CPNCGETMETRIC(int index, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return BEVEL_NOT_REGISTERED;
  if (index < 0 || index > 8) return BEVEL_OUT_OF_RANGE;
  if (index == 8) return static_cast<DWORD>(st->current) << 16 | st->activation;
  return static_cast<DWORD>(st->metrics[index]);
}

DWORD WINAPI CPNCSETMETRIC(DWORD value, int index, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return BEVEL_NOT_REGISTERED;
  if (index < 0 || index > 8) return BEVEL_OUT_OF_RANGE;
  DWORD old = CPNCGETMETRIC(index, hwnd);
  // The reverse of the packing in CPNCGETMETRIC: 0x00050001 sets activation to 1 and current to 5.
  if (index == 8) {
    st->activation = static_cast<uint16_t>(value & 0xFFFF);
    st->current = static_cast<uint16_t>(value >> 16);
  } else {
    st->metrics[index] = static_cast<LONG>(value);
  }
  return old;
}

// Meant to be called while the window handles NCM_QUERYPAINT. Query clears the answers before it
// sends, so a brush set at any other time is lost at the next query. Null counts as no answer.
BOOL WINAPI CPNCSETBRUSH(HBRUSH brush, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return FALSE;
  st->ansBrush = brush;
  return TRUE;
}

BOOL WINAPI CPNCSETBITMAP(HBITMAP bitmap, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return FALSE;
  st->ansBitmap = bitmap;
  return TRUE;
}

BOOL WINAPI CPNCSETFONT(HFONT font, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return FALSE;
  st->ansFont = font;
  return TRUE;
}

// Passing BEVEL_NO_COLOR withdraws the answer, and the default is used.
BOOL WINAPI CPNCSETCOLOR(COLORREF colour, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return FALSE;
  st->ansColor = colour;
  return TRUE;
}

// For a registered window the menu is only recorded in the state and never attached, so the system
// draws no menu bar of its own. Clearing laidOut marks the layout as out of date. The menu
// replaced is not destroyed, just as with SetMenu.
BOOL WINAPI cpNCSetMenu(HWND hwnd, HMENU menu) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return SetMenu(hwnd, menu);
  st->keptMenu = menu;
  st->laidOut = 0;
  return TRUE;
}

HMENU WINAPI cpNCGetMenu(HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return GetMenu(hwnd);
  return st->keptMenu;
}

namespace {
// A window may register itself while it is being created, for instance in WM_CREATE; its state
// then exists by now and takes the menu. Otherwise the menu is attached in the ordinary way. A
// failed creation passes through as null.
HWND bevelAfterCreate(HWND h, HMENU menu) {
  if (!h) return h;
  if (NcFrameState* st = StateOf(h)) {
    st->keptMenu = menu;
    st->laidOut = 0;
  } else if (menu) {
    SetMenu(h, menu);
  }
  return h;
}
}  // namespace

HWND WINAPI cpNCCreateWindowExA(DWORD ex, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                                HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  // For a child window the menu argument is its control identifier, so it must go through
  // untouched.
  if (style & WS_CHILD) return CreateWindowExA(ex, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
  return bevelAfterCreate(CreateWindowExA(ex, cls, title, style, x, y, cx, cy, parent, nullptr, inst, param), menu);
}

HWND WINAPI cpNCCreateWindowExW(DWORD ex, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int cx, int cy,
                                HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  if (style & WS_CHILD) return CreateWindowExW(ex, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
  return bevelAfterCreate(CreateWindowExW(ex, cls, title, style, x, y, cx, cy, parent, nullptr, inst, param), menu);
}

PF_END_C

namespace {

// Runs its set-up once, when the library is loaded into a process, ahead of any registration. The
// sizes are read here and not again, so later changes to the system metrics are not seen in them.
BOOL bevelEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  Globals& g = G();
  g.instance = instance;
  g.menuHeight = GetSystemMetrics(SM_CYMENU);
  // A menu height of 20 gives a separator height of 9.
  g.separatorHeight = g.menuHeight - 11;
  g.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  g.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  g.borderWidth = GetSystemMetrics(SM_CXBORDER);
  WNDCLASSA wc{};
  // CS_GLOBALCLASS lets windows of this class be created with a module instance other than the
  // library's.
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
  wc.lpfnWndProc = &BevelScrollBarProc;
  wc.cbWndExtra = 12;  // the control, the owner and the style word, 4 bytes each
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "cpNCSBWindow";
  RegisterClassA(&wc);
  return TRUE;
}

}  // namespace

// In the table below, the menu and window-creation replacements appear twice, under decorated and
// plain names; ordinals 28 to 31 and 38 to 41 lead to the same four functions.
PF_DLL_ENTRY(bevelEntry)

PF_EXPORTS_BEGIN
PF_EXPORT(1, "CPNCENABLESCROLLBAR", CPNCENABLESCROLLBAR)
PF_EXPORT(2, "CPNCGETSCROLLPOS", CPNCGETSCROLLPOS)
PF_EXPORT(3, "CPNCGETSCROLLRANGE", CPNCGETSCROLLRANGE)
PF_EXPORT(4, "CPNCSETSCROLLPOS", CPNCSETSCROLLPOS)
PF_EXPORT(5, "CPNCSETSCROLLRANGE", CPNCSETSCROLLRANGE)
PF_EXPORT(6, "CPNCSHOWSCROLLBAR", CPNCSHOWSCROLLBAR)
PF_EXPORT(7, "_EnumChildProc@8", BevelEnumChildProc)
PF_EXPORT(8, "_EnumMDIChildProc@8", BevelEnumMDIChildProc)
PF_EXPORT(9, "_GetMessageMsg@12", BevelGetMessageMsg)
PF_EXPORT(10, "CPNCREGISTER", CPNCREGISTER)
PF_EXPORT(11, "CPNCRELEASE", CPNCRELEASE)
PF_EXPORT(12, "CPNCGETDEFAULT", CPNCGETDEFAULT)
PF_EXPORT(13, "CPNCSETDEFAULT", CPNCSETDEFAULT)
PF_EXPORT(14, "CPNCGETSTYLE", CPNCGETSTYLE)
PF_EXPORT(15, "CPNCSETSTYLE", CPNCSETSTYLE)
PF_EXPORT(16, "CPNCGETSBARSTYLE", CPNCGETSBARSTYLE)
PF_EXPORT(17, "CPNCSETSBARSTYLE", CPNCSETSBARSTYLE)
PF_EXPORT(18, "CPNCGETMETRIC", CPNCGETMETRIC)
PF_EXPORT(19, "CPNCSETMETRIC", CPNCSETMETRIC)
PF_EXPORT(20, "CPNCSETBRUSH", CPNCSETBRUSH)
PF_EXPORT(21, "CPNCSETBITMAP", CPNCSETBITMAP)
PF_EXPORT(22, "CPNCSETFONT", CPNCSETFONT)
PF_EXPORT(23, "CPNCSETCOLOR", CPNCSETCOLOR)
PF_EXPORT(24, "CPNCMAKE3DBTN", CPNCMAKE3DBTN)
PF_EXPORT(25, "CPNCMAKEBMP2BTN", CPNCMAKEBMP2BTN)
PF_EXPORT(26, "CPNCMAKEICON2BMP", CPNCMAKEICON2BMP)
PF_EXPORT(27, "CPNCADJUSTWINDOWRECT", CPNCADJUSTWINDOWRECT)
PF_EXPORT_DECORATED(28, "_SetMenu@8", cpNCSetMenu)
PF_EXPORT_DECORATED(29, "_GetMenu@4", cpNCGetMenu)
PF_EXPORT_DECORATED(30, "_CreateWindowExA@48", cpNCCreateWindowExA)
PF_EXPORT_DECORATED(31, "_CreateWindowExW@48", cpNCCreateWindowExW)
PF_EXPORT(32, "_GrayStringProc@12", BevelGrayStringProc)
PF_EXPORT(33, "_KeyboardMsg@12", BevelKeyboardMsg)
PF_EXPORT(34, "_MenuMsg@12", BevelMenuMsg)
PF_EXPORT(35, "_NCMDIClient_WndProc@16", BevelMDIClientProc)
PF_EXPORT(36, "_NCPaint_WndProc@16", BevelFrameProc)
PF_EXPORT(37, "_NCSBWin_WndProc@16", BevelScrollBarProc)
PF_EXPORT(38, "cpNCCreateWindowExA", cpNCCreateWindowExA)
PF_EXPORT(39, "cpNCCreateWindowExW", cpNCCreateWindowExW)
PF_EXPORT(40, "cpNCGetMenu", cpNCGetMenu)
PF_EXPORT(41, "cpNCSetMenu", cpNCSetMenu)
PF_EXPORTS_END
