// The tabbed dialogs' loop and keyboard: the nest of dialogs (the tabbed dialog, its page, a
// common dialog inside a page) behaves as one dialog. Tab and Shift+Tab walk one order over every
// level, mnemonics reach controls on any level, Enter goes to the one default push button,
// Escape to the outermost dialog, and exactly one push button is drawn as the default.
#include <windows.h>

#include <cstring>
#include <vector>

#include "pfi/dialog_workers.h"
#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace {

// Pumps messages for a dialog whose pages may hold further dialogs, and routes keys and clicks
// across all of those levels. MultiDialogBox creates the dialog and runs the loop, passing what it
// fetches to DialogFilter; CDMessageFilter feeds the same filter from a message hook. Module-wide
// DefEntry records hold the current default push button, the one to fall back to and the one found
// at the start, and MoveFocus keeps the drawn look in step with them. Enter searches for a button
// that reports itself as the default, so an old look must come off before a new one goes on.
struct DefEntry {
  // -1 stands for no button. The button is looked up by id at each use, so an entry whose button
  // has gone does no harm in SetLook.
  int id = -1;
  HWND dialog = nullptr;
};

DefEntry g_savedDefault, g_initialDefault, g_currentDefault;
WORD g_done = 0;
// Set by the first key message of a run; until then a key release is taken for the end of a
// keystroke made before the dialog was up.
bool g_keySeen = false;
HHOOK g_hook = nullptr;
// True while CDMessageFilter is inside DialogFilter. IsDialogMessageA calls the message-filter
// hooks itself, so without this flag the hook would enter itself again.
bool g_inFilter = false;
int g_holderUsers = 0;

bool IsKeyMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSCHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}
bool IsSysKey(UINT m) { return m == WM_SYSCHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

bool IsDialogWindow(HWND h) {
  // A disabled dialog does not count, so Outermost does not climb into one and SetLook leaves its
  // buttons alone.
  if (!h || !IsWindow(h) || !IsWindowEnabled(h)) return false;
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  return std::strcmp(cls, "#32770") == 0;
}

// A child's parent (none for a top-level window, whose GetParent would be its owner).
HWND ParentOf(HWND h) {
  if (!h || !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) return nullptr;
  return GetParent(h);
}

// Climbs from dialog to enclosing dialog, stepping over at most one window of another class
// between two of them. For a dialog in a holder window in the tabbed dialog, the parent fails the
// class test, the grandparent passes, and the climb goes on from there. It may also start at a
// control.
HWND Outermost(HWND dialog) {
  HWND d = dialog;
  for (int guard = 0; d && guard < 64; ++guard) {
    HWND p = ParentOf(d);
    if (IsDialogWindow(p)) {
      d = p;
      continue;
    }
    HWND gp = ParentOf(p);
    if (p && IsDialogWindow(gp)) {
      d = gp;
      continue;
    }
    break;
  }
  return d;
}

// With a message, the control learns which key is meant and can claim just that one; without, it
// reports its general kind. A null window yields 0, so no flag test succeeds.
UINT DlgCode(HWND h, MSG* m = nullptr) {
  return h ? static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m))) : 0;
}

// Every descendant of `root`, depth first in Z order.
BOOL CALLBACK CollectOne(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}
// Takes a snapshot of the handles, so the caller can work through them without an enumeration
// still running.
std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> v;
  if (root) EnumChildWindows(root, CollectOne, reinterpret_cast<LPARAM>(&v));
  return v;
}

struct DefaultSearch {
  HWND found = nullptr;
};
BOOL CALLBACK CheckDefault(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<DefaultSearch*>(lp);
  if (IsWindowEnabled(h) && (DlgCode(h) & DLGC_DEFPUSHBUTTON)) {
    // Stopping here makes the first match in enumeration order win if several buttons report the
    // default style.
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
// Relies on what the buttons report, not on the tracked entries; SetLook therefore decides what
// this finds. Returns null for a null root or when no enabled default button exists.
HWND FirstDefaultButton(HWND root) {
  DefaultSearch s;
  if (root) EnumChildWindows(root, CheckDefault, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Gives the character after the ampersand, so "&Open" yields O. No ampersand, or one at the end of
// the text, yields 0, which CheckQuickKeys takes as no mnemonic.
char MnemonicOf(const char* text) {
  const char* amp = std::strchr(text, '&');
  if (!amp || !amp[1] || amp[1] == '&') return 0;
  return amp[1];
}
char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct QuickKeySearch {
  HWND found = nullptr;
  char key = 0;
};
BOOL CALLBACK CheckQuickKeys(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<QuickKeySearch*>(lp);
  // Only buttons and static texts carry mnemonics; the text of an edit field may hold an ampersand
  // that means nothing.
  if (!(DlgCode(h) & (DLGC_BUTTON | DLGC_STATIC | DLGC_RADIOBUTTON | DLGC_DEFPUSHBUTTON))) return TRUE;
  char text[32] = {};
  GetWindowTextA(h, text, sizeof text);
  const char m = MnemonicOf(text);
  if (m && Fold(m) == Fold(s->key)) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

// Does nothing for an empty entry, a dialog that is gone or disabled, or a missing button, so
// callers need not check first.
void SetLook(const DefEntry& e, bool on) {
  if (e.id == -1 || !IsDialogWindow(e.dialog)) return;
  HWND b = GetDlgItem(e.dialog, e.id);
  if (!b) return;
  SendMessageA(b, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

DefEntry EntryOf(HWND button) { return DefEntry{GetDlgCtrlID(button), GetParent(button)}; }

// IsChild covers every depth, so a button on a page or in a dialog nested in it still belongs to
// the outermost dialog.
bool Belongs(const DefEntry& e, HWND outer) { return e.dialog && (e.dialog == outer || IsChild(outer, e.dialog)); }

// Drops a current default outside this dialog and replaces an unusable saved one with the initial
// one, so that later focus moves do not fall back to a button of a page that has gone.
void ResetTracking(HWND outer) {
  if (!Belongs(g_currentDefault, outer)) g_currentDefault = DefEntry{};
  if (!(g_savedDefault.id != -1 && Belongs(g_savedDefault, outer))) g_savedDefault = g_initialDefault;
}

// When nothing has the focus: the first enabled default push button among the descendants of
// `parent` takes it.
void FocusDefaultIfNone(HWND& focus, HWND& focusParent) {
  // Both references are updated, so the caller goes on with the new focus as if it had been there
  // all along. They stay as they were if no default button is found.
  if (focus) return;
  if (HWND b = FirstDefaultButton(focusParent)) {
    SetFocus(b);
    focus = b;
    focusParent = GetParent(b);
  }
}

// IsDialogMessageA works from the window in the message, so the focus window is put in for the
// call. If the message is not handled, the old window is restored, because the caller then
// dispatches the message itself.
bool PassTo(HWND target, MSG* m, HWND focus) {
  HWND was = m->hwnd;
  m->hwnd = focus;
  if (IsDialogMessageA(target, m)) return true;
  m->hwnd = was;
  return false;
}

// Picks the dialog that gets the message: the given target, else the parent of the focus window,
// else the dialog the filter was called with.
bool Finish(HWND dialog, HWND target, MSG* m, HWND focus) {
  if (target) return PassTo(target, m, focus);
  if (HWND p = focus ? GetParent(focus) : nullptr) return PassTo(p, m, focus);
  return IsDialogMessageA(dialog, m) != 0;
}

// The focus to `target` with the one default button following it: a push button becomes the
// default, any other control gives the default back to the saved one.
void MoveFocus(HWND target) {
  // The old look must go before the new one is set; otherwise two buttons would report themselves
  // as the default and Enter could press the wrong one.
  SetLook(g_currentDefault, false);
  if (DlgCode(target) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    g_currentDefault = EntryOf(target);
  else
    g_currentDefault = g_savedDefault;
  SetFocus(target);
  SetLook(g_currentDefault, true);
}

// Builds one list of tab stops over all levels and picks the neighbour of the focus, wrapping at
// both ends. The release of the key is swallowed, since the press has already moved the focus.
bool TabKey(MSG* m, HWND focus, HWND focusParent, HWND outer) {
  if (m->message == WM_KEYUP) return true;
  FocusDefaultIfNone(focus, focusParent);
  const bool previous = m->message == WM_KEYDOWN && GetKeyState(VK_SHIFT) < 0;
  std::vector<HWND> stops;
  int before = -1;  // the stops ahead of the focus window in the order (-1: the focus is not in it)
  bool focusIsStop = false;
  for (HWND h : Descendants(outer)) {
    // Hidden controls are no stops: the focus would vanish from sight.
    const bool stop = IsWindowEnabled(h) && (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h);
    if (h == focus) {
      before = static_cast<int>(stops.size());
      focusIsStop = stop;
    }
    if (stop) stops.push_back(h);
  }
  // With nothing to move to, the key still counts as handled and the focus stays.
  if (stops.empty()) return true;
  const int n = static_cast<int>(stops.size());
  HWND target = nullptr;
  if (!previous) {
    // With stops A, B, C and the focus on B, before is 1 and next is 2, so C is chosen; from C,
    // next is 3 and wraps to A. If the focus sits on a non-stop between A and B, before is also 1,
    // but next stays 1 and B is chosen.
    const int next = before < 0 ? 0 : before + (focusIsStop ? 1 : 0);
    target = next < n ? stops[static_cast<size_t>(next)] : stops.front();
  } else {
    // From B, prev is 0 and gives A; from A it is -1 and wraps to the last stop. A focus outside
    // the list starts at the last stop.
    const int prev = before < 0 ? n - 1 : before - 1;
    target = prev >= 0 ? stops[static_cast<size_t>(prev)] : stops.back();
  }
  MoveFocus(target);
  // Text fields get their whole text selected, as the dialog manager does on Tab.
  if (DlgCode(target) & DLGC_HASSETSEL) SendMessageA(target, EM_SETSEL, 0, -1);
  return true;
}

// A focus control that claims the key, such as a multi-line edit, gets it first. Otherwise the
// default button found anywhere under the outermost dialog is pressed, and without one the message
// goes on to the dialog manager.
bool EnterKey(HWND dialog, MSG* m, HWND focus, HWND focusParent, HWND outer) {
  FocusDefaultIfNone(focus, focusParent);
  if (!IsSysKey(m->message) && focus && (DlgCode(focus, m) & DLGC_WANTALLKEYS))
    return Finish(dialog, GetParent(focus), m, focus);
  HWND button = FirstDefaultButton(outer);
  if (!button) return Finish(dialog, nullptr, m, focus);
  if (focus && focus != button && GetParent(focus) != GetParent(button)) {
    if (DlgCode(focus) & DLGC_HASSETSEL) SendMessageA(focus, EM_SETSEL, 0, 0xFFFF);
    // The focus moves only if the button lives in another dialog; the control being left then gets
    // its kill-focus message before the command runs.
    SetFocus(button);
  }
  // The command goes to the button's own parent, since a page's button is handled by the page.
  // Notification code 0 is BN_CLICKED.
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), 0), 0);
  return true;
}

bool IsArrow(WPARAM k) { return k == VK_LEFT || k == VK_RIGHT || k == VK_UP || k == VK_DOWN; }

// Lets the focus control keep a key it asks for; otherwise looks for a mnemonic on any level and
// passes the message to the dialog that owns the match.
bool OtherKey(HWND dialog, MSG* m, HWND focus, HWND outer) {
  HWND target = nullptr;
  const UINT code = focus ? DlgCode(focus, m) : 0;
  const bool plain = !IsSysKey(m->message);
  const bool arrowMsg = m->message == WM_KEYDOWN || m->message == WM_KEYUP || m->message == WM_CHAR;
  if (plain && ((code & DLGC_WANTALLKEYS) || (code & DLGC_WANTCHARS) ||
                ((code & DLGC_WANTARROWS) && arrowMsg && IsArrow(m->wParam)))) {
    target = GetParent(focus);
  } else if (m->message != WM_SYSKEYUP) {
    QuickKeySearch s;
    s.key = static_cast<char>(m->wParam & 0xFF);
    EnumChildWindows(outer, CheckQuickKeys, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      HWND after = GetWindow(s.found, GW_HWNDNEXT);
      const bool isStatic = (DlgCode(s.found) & DLGC_STATIC) != 0;
      // A label's mnemonic is meant for the control after it, so if that control already has the
      // focus, nothing is moved.
      if (focus != s.found && !(isStatic && focus == after)) {
        if (focus && (DlgCode(focus) & DLGC_HASSETSEL)) SendMessageA(focus, EM_SETSEL, 0, 0xFFFF);
        // The default look follows the focus here as it does for Tab (a push button the mnemonic
        // presses is drawn as the default while it is pressed).
        MoveFocus(s.found);
        focus = s.found;
      }
      // The dialog manager searches for mnemonics within one dialog, so it must be given the one
      // that holds the match.
      target = GetParent(s.found);
    }
  }
  return Finish(dialog, target, m, focus);
}

}  // namespace

namespace tabdlg_internal {

const char kHolderClass[] = "Peerline Modeless Popup";

void ResetDefaultTracking(HWND dialog) { ResetTracking(Outermost(dialog)); }

// Tests run from special to general, and their order matters: the switch message comes before any
// look at the focus, and Tab, Escape and Enter before the mnemonic search. False means the caller
// has to translate and dispatch the message.
bool DialogFilter(HWND dialog, MSG* m) {
  HWND focus = GetFocus();
  HWND focusParent = focus ? GetParent(focus) : nullptr;
  if (!focusParent) focusParent = dialog;
  if (m->message == WM_TD_SWITCHED) {
    ResetTracking(Outermost(dialog));
    return true;
  }
  // The focus may sit in a part of a control, such as the edit field inside a combo box. Its
  // parent is no dialog, so the plain dialog manager takes over.
  if (!IsDialogWindow(focusParent)) return IsDialogMessageA(dialog, m) != 0;
  const HWND outer = Outermost(dialog);
  const UINT msg = m->message;
  // Tab with Alt held is no walk through the controls.
  if ((msg == WM_SYSKEYDOWN || msg == WM_SYSCHAR) && m->wParam == VK_TAB) return IsDialogMessageA(dialog, m) != 0;
  if ((msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_KEYUP) && m->wParam == VK_TAB)
    return TabKey(m, focus, focusParent, outer);
  if (msg == DM_SETDEFID) {
    SetLook(g_currentDefault, false);
    // Here the message names the dialog in hwnd and the button id in wParam. The saved entry
    // changes too, so this button gets the default back when the focus leaves another push button.
    g_savedDefault = g_currentDefault = DefEntry{static_cast<int>(m->wParam), m->hwnd};
    SetLook(g_currentDefault, true);
    return true;
  }
  if (msg == WM_LBUTTONDOWN) {
    SetLook(g_currentDefault, false);
    if (DlgCode(m->hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      g_currentDefault = EntryOf(m->hwnd);
      // This call dispatches the press. The look is set afterwards, and SetLook looks the button
      // up again in case the press removed it.
      IsDialogMessageA(dialog, m);
      SetLook(g_currentDefault, true);
      return true;
    }
    g_currentDefault = g_savedDefault;
    SetLook(g_currentDefault, true);
    return IsDialogMessageA(dialog, m) != 0;
  }
  // A message for a window outside the focused dialog is refused here and dispatched by the loop.
  if (!IsKeyMessage(msg)) return IsDialogMessageA(focusParent, m) != 0;
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_SYSCHAR || msg == WM_CHAR) && m->wParam == VK_ESCAPE)
    return IsDialogMessageA(outer, m) != 0;
  if ((msg == WM_KEYDOWN || msg == WM_SYSCHAR) && m->wParam == VK_RETURN)
    return EnterKey(dialog, m, focus, focusParent, outer);
  return OtherKey(dialog, m, focus, outer);
}

bool RegisterHolderClass(HINSTANCE instance) {
  // Only the first user registers the class. A failed registration leaves the count at 0, so it
  // must not be paired with a release.
  if (g_holderUsers == 0) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;  // the holder does nothing of its own
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kHolderClass;
    if (!RegisterClassA(&wc)) return false;
  }
  ++g_holderUsers;
  return true;
}

// The last release unregisters the class; further calls at a count of 0 do nothing.
void ReleaseHolderClass(HINSTANCE instance) {
  if (g_holderUsers > 0 && --g_holderUsers == 0) UnregisterClassA(kHolderClass, instance);
}

// The hook sees only this thread's messages. Installs are not counted: a second one is ignored,
// and a single removal ends it.
void InstallFilterHook() {
  if (!g_hook) g_hook = SetWindowsHookExA(WH_MSGFILTER, CDMessageFilter, svc::S().moduleInstance, GetCurrentThreadId());
}

void RemoveFilterHook() {
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

void ResetLoopForTests() {
  g_savedDefault = g_initialDefault = g_currentDefault = DefEntry{};
  g_done = 0;
  g_keySeen = false;
  g_inFilter = false;
  RemoveFilterHook();
}

}  // namespace tabdlg_internal

// Returns TD_DISPLAYFAILED if the dialog cannot be created, else 0, however the run ended. The
// tracking state is module-wide and belongs to one run at a time.
int MultiDialogBox(HINSTANCE instance, LPCSTR dlgTemplate, HWND owner, DLGPROC dlgProc) {
  // Cleared before the creation, because the dialog procedure already runs then and may call
  // SetMultiDialogDone.
  g_done = 0;
  g_keySeen = false;
  g_savedDefault = g_initialDefault = g_currentDefault = DefEntry{};
  HWND dialog = CreateDialogParamA(instance, dlgTemplate, owner, dlgProc, 0);
  if (!dialog) return TD_DISPLAYFAILED;
  DoWin95DialogHack(dialog);
  if (IsWindow(dialog)) ShowWindow(dialog, SW_SHOW);
  HWND disabled = nullptr;
  // An owner that was already disabled is left out, so the end of the run does not enable a window
  // someone else disabled.
  if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = owner;
  }
  if (IsWindow(dialog)) {
    if (HWND b = FirstDefaultButton(dialog)) {
      g_currentDefault = g_savedDefault = EntryOf(b);
      // A button on a page can vanish with the page, so only one directly on the outer dialog
      // serves as the lasting fallback.
      g_initialDefault = GetParent(b) == dialog ? g_currentDefault : DefEntry{-1, dialog};
    } else {
      g_savedDefault = g_initialDefault = g_currentDefault = DefEntry{-1, dialog};
    }
  }
  bool firstPass = true;
  bool worked = false;
  while (IsWindow(dialog) && !g_done) {
    MSG m;
    // The first pass skips the idle work and waits for a message.
    if (!firstPass && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      SendMessageA(dialog, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
      if (!IsWindow(dialog) || g_done) break;
      // The idle handler may have posted something, so the queue is checked again before idle work
      // is done.
      if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        // Idle: whoever works dialogs from outside (a test, a scripted session) gets its turn.
        const pf::ctl::IdleWork work = pf::ctl::WorkIdleDialog(dialog, worked);
        if (work == pf::ctl::IdleWork::kWorked) {
          worked = true;
          continue;
        }
        if (work == pf::ctl::IdleWork::kUnanswered) {
          // The dialog gets a chance to cancel in its own way; it is destroyed only if it is still
          // there.
          if (IsWindow(dialog)) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
          if (IsWindow(dialog)) DestroyWindow(dialog);
          break;
        }
      }
    }
    firstPass = false;
    if (!IsWindow(dialog) || g_done) break;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // The program's quit message (its main window closed while the dialog is up): put back for
      // the program's own loop, which would otherwise never see it and the program never end.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // Drops a key release that arrives before any key press, such as that of the Enter that opened
    // the dialog.
    if (!g_keySeen) {
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) g_keySeen = true;
      if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        g_keySeen = true;
        continue;
      }
    }
    if (!tabdlg_internal::DialogFilter(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
  return 0;
}

// Only sets the flag; the loop tests it between messages.
void SetMultiDialogDone(void) { g_done = 1; }

// A result of 1 tells the dialog manager that the message is used up. The window passed to
// DialogFilter may be a control, and Outermost climbs from it.
LRESULT CALLBACK CDMessageFilter(int code, WPARAM wParam, LPARAM message) {
  if (g_inFilter) return 0;
  if (code < 0) return g_hook ? CallNextHookEx(g_hook, code, wParam, message) : 0;
  if (code != MSGF_DIALOGBOX) return 0;
  MSG* m = reinterpret_cast<MSG*>(message);
  if (!m) return 0;
  if (m->message == DM_SETDEFID || m->message == WM_LBUTTONDOWN || m->message == WM_TD_SWITCHED ||
      IsKeyMessage(m->message)) {
    g_inFilter = true;
    const bool handled = tabdlg_internal::DialogFilter(m->hwnd, m);
    g_inFilter = false;
    return handled ? 1 : 0;
  }
  return 0;
}

void DoWin95DialogHack(HWND dialog) {
  const DWORD v = GetVersion();
  // Passes only with a major version above 3 and both top bits set, as Windows 95 reports it. On
  // the NT line the top bit is clear and the dialog stays unchanged.
  if (!((v & 0xFF) > 3 && (v & 0xC0000000u) == 0xC0000000u)) return;
  SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~static_cast<LONG>(DS_MODALFRAME));
  SetWindowLongA(dialog, GWL_EXSTYLE, WS_EX_DLGMODALFRAME);
  char text[256] = {};
  GetWindowTextA(dialog, text, sizeof text);
  SetWindowTextA(dialog, text);
  InvalidateRect(dialog, nullptr, TRUE);
  UpdateWindow(dialog);
}

// LineTo leaves out its end point, hence the ends at x - 1 and x + w. With x and y 0, w 10 and h
// 5, the white lines cover column 9 and row 4, then grey covers column 0 down to row 3 and all of
// row 0, including the corner at 9,0.
void DrawSunkenFrame(HDC dc, int x, int y, int w, int h) {
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, white);
  MoveToEx(dc, x + w - 1, y, nullptr);
  LineTo(dc, x + w - 1, y + h - 1);
  LineTo(dc, x - 1, y + h - 1);
  SelectObject(dc, grey);
  MoveToEx(dc, x, y + h - 2, nullptr);
  LineTo(dc, x, y);
  LineTo(dc, x + w, y);
  // A pen must not be deleted while it is selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(white);
  DeleteObject(grey);
}

// The grey lines take the whole right column and bottom row; the white ones stop a pixel short, so
// both shared corners stay grey.
void DrawRaisedFrame(HDC dc, int x, int y, int w, int h) {
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, grey);
  MoveToEx(dc, x, y + h - 1, nullptr);
  LineTo(dc, x + w - 1, y + h - 1);
  LineTo(dc, x + w - 1, y - 1);
  SelectObject(dc, white);
  MoveToEx(dc, x, y + h - 2, nullptr);
  LineTo(dc, x, y);
  LineTo(dc, x + w - 1, y);
  SelectObject(dc, old);
  DeleteObject(white);
  DeleteObject(grey);
}
