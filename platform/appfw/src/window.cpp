// CWnd: handle maps, creation, the window procedure, message cracking and reflection.
#include "appfw/window.h"

#include <unordered_map>
#include <vector>

#include "appfw/app.h"
#include "appfw/exception.h"
#include "appfw/gdi.h"
#include "appfw/menu.h"

namespace {

// What the library keeps per user-interface thread.
struct WndThreadState {
  // Holds objects bound by Attach, which the map does not own: Detach removes the entry, and
  // whoever made the object frees it.
  std::unordered_map<HWND, CWnd*> permanent;
  // Holds wrappers that FromHandle makes on demand. The map owns them, so they are freed by
  // DeleteTempMap, by Attach when a permanent object takes over the handle, or at thread end.
  std::unordered_map<HWND, CWnd*> temporary;
  CWnd* creating = nullptr;  // the object the next created window attaches to
  // Set by the first AfxHookWindowCreate on the thread and then kept, so later creations reuse the
  // same hook.
  HHOOK cbtHook = nullptr;
  MSG current{};             // the message being handled

  // Temporary objects not yet freed at idle go with the thread.
  ~WndThreadState() {
    // The handle is cleared before the delete because a wrapper does not own its window, which
    // must outlive it.
    for (auto& [h, p] : temporary) {
      p->m_hWnd = nullptr;
      delete p;
    }
  }
};

// The state is thread-local, so a handle looked up on one thread does not find an object attached
// on another. Code that passes a CWnd pointer between threads must take this into account.
WndThreadState& WndState() {
  thread_local WndThreadState state;
  return state;
}

// Binds the pending CWnd to its window while CreateWindowEx is still running. The platform calls
// the hook before it sends the window's first message, so the object already sees WM_NCCREATE and
// WM_CREATE.
LRESULT CALLBACK WndCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  WndThreadState& st = WndState();
  // Other hook codes, and windows created with no object pending, pass through untouched.
  if (code == HCBT_CREATEWND && st.creating) {
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    CWnd* pWnd = st.creating;
    // Cleared before anything else runs, so that a window created from inside PreSubclassWindow or
    // a creation handler does not attach to the same object.
    st.creating = nullptr;
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
    // Read after PreSubclassWindow, so a procedure installed by that override is the one saved as
    // the super procedure.
    WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    // A window already running AfxWndProc keeps its saved procedure. Storing AfxWndProc as its own
    // super would make DefWindowProc call back into it without end.
    if (old != AfxWndProc) {
      ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
      *pWnd->GetSuperWndProcAddr() = old;
    }
  }
  return ::CallNextHookEx(st.cbtHook, code, wParam, lParam);
}

// The colour reflected to a control (WM_CTLCOLOR* carries the DC and the control).
struct WndCtlColor {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

// The command state of a menu or accelerator command before it runs: only enabled commands do.
class WndTestCmdUI : public CCmdUI {
public:
  // Starts enabled, so a command with no update handler still runs. OnCommand reads the value
  // after routing CN_UPDATE_COMMAND_UI.
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}
};

// The words are taken as signed because coordinates can be negative left of or above the origin: a
// low word of 0xFFF6 gives x = -10, not 65526.
CPoint WndPointOf(LPARAM lParam) { return CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)); }

}  // namespace

// ---- Window procedure --------------------------------------------------------------------------

const MSG* AFXAPI AfxGetCurrentMessage() { return &WndState().current; }

// Names the object that the next window created on this thread will attach to. It must be paired
// with AfxUnhookWindowCreate right after the creation call, or an unrelated window could pick up
// the object.
void AFXAPI AfxHookWindowCreate(CWnd* pWnd) {
  WndThreadState& st = WndState();
  if (!st.cbtHook) st.cbtHook = ::SetWindowsHookExA(WH_CBT, WndCbtHook, nullptr, ::GetCurrentThreadId());
  st.creating = pWnd;
}

// Tells whether the hook consumed the pending object: TRUE means it was attached, FALSE that no
// window got far enough. The hook itself stays installed.
BOOL AFXAPI AfxUnhookWindowCreate() {
  WndThreadState& st = WndState();
  if (st.creating) {
    st.creating = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Runs one message through the object's WindowProc with the thread's current message set to it.
// Default and the reflection methods read that record instead of taking arguments, so a direct
// WindowProc call would leave them working on the wrong message.
LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  WndThreadState& st = WndState();
  // Handlers often send further messages, which re-enter here. The outer message is saved so that
  // a Default call made after such a nested send still refers to the outer one.
  MSG saved = st.current;
  st.current = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  // A destructor does the restoring, so it also happens when an exception of another type than
  // CException leaves this function.
  struct Restore {
    WndThreadState& st;
    MSG saved;
    ~Restore() { st.current = saved; }
  } restore{st, saved};
  LRESULT result = 0;
  try {
    result = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    // The library's exceptions end at the window procedure: reported to the user, never passed
    // back through the platform's dispatch.
    CWinApp* app = AfxGetApp();
    // The record still describes the failing message here, since nested calls have put it back and
    // the restorer runs later, on return.
    const MSG& m = st.current;
    result = app ? app->ProcessWndProcException(e, &m) : AfxProcessWndProcException(e, &m);
    e->Delete();
  }
  // A handler of WM_NCDESTROY that did not call the base still ends the object's window.
  if (nMsg == WM_NCDESTROY) {
    // The lookup goes by handle and compares pointers without touching pWnd, because after a
    // normal OnNcDestroy the object may already have deleted itself. In that case Detach has
    // removed the entry and nothing happens here.
    auto it = st.permanent.find(hWnd);
    if (it != st.permanent.end() && it->second == pWnd) {
      pWnd->Detach();
      pWnd->PostNcDestroy();
    }
  }
  return result;
}

// The procedure installed in attached windows: it finds the object by handle and hands the message
// over.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  // Reached when the window still has this procedure but no object on this thread, for example
  // after a plain Detach.
  if (!pWnd) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Returns a class name built from the four attributes, registering the class if needed, so equal
// arguments share one class. Failure to register throws a resource exception instead of returning
// null.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static thread_local std::vector<std::string> names;
  char name[96];
  // The attributes are the key: style 8 with three null handles gives "Afx:8:0:0:0". Handles are
  // cut to 32 bits for the name.
  wsprintfA(name, "Afx:%x:%x:%x:%x", nClassStyle, (UINT)(UINT_PTR)hCursor, (UINT)(UINT_PTR)hbrBackground,
            (UINT)(UINT_PTR)hIcon);
  for (const std::string& n : names)
    if (n == name) return n.c_str();
  WNDCLASSA wc{};
  HINSTANCE inst = AfxGetInstanceHandle();
  // The class may exist although this thread has no record of its name, since the list is per
  // thread while the class belongs to the module instance. Registering it twice would fail.
  if (!::GetClassInfoA(inst, name, &wc)) {
    wc = WNDCLASSA{};
    wc.style = nClassStyle;
    // The class gets the platform's default procedure. Routing to objects starts when WndCbtHook
    // puts AfxWndProc on the individual window, and this procedure then becomes the window's
    // super.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = inst;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    if (!::RegisterClassA(&wc)) AfxThrowResourceException();
  }
  names.emplace_back(name);
  return names.back().c_str();
}

namespace {

// The library's default window class, registered on first use in the module's instance.
LPCTSTR WndDefaultClass() {
  WNDCLASSA wc{};
  HINSTANCE inst = AfxGetInstanceHandle();
  if (!::GetClassInfoA(inst, AFX_WND_CLASS, &wc)) {
    wc = WNDCLASSA{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = AFX_WND_CLASS;
    ::RegisterClassA(&wc);
  }
  return AFX_WND_CLASS;
}

}  // namespace

// ---- CWnd: maps and attachment -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_hWndOwner(nullptr), m_nModalResult(0), m_nFlags(0) {}

// Destroys a window that is still attached. The messages this causes come back to this object when
// its derived part is already gone, so derived handlers and a derived PostNcDestroy no longer run.
// Classes that need them must destroy the window earlier.
CWnd::~CWnd() {
  // A temporary wrapper merely borrows its handle, so deleting it must not destroy the window.
  if (m_nFlags & WF_TEMPORARY) return;
  WndThreadState& st = WndState();
  if (m_hWnd) {
    auto it = st.permanent.find(m_hWnd);
    // The window is destroyed only when the map names this very object as its owner.
    if (it != st.permanent.end() && it->second == this) {
      // The object goes before its window: the window goes with it.
      HWND h = m_hWnd;
      ::DestroyWindow(h);
      // Normally OnNcDestroy has already cleared the handle. This covers the case where it has
      // not, so that no map entry is left pointing at a dead object.
      if (m_hWnd) Detach();
    }
  }
}

// Finds the attached object or gives null, without creating anything. Used where a temporary
// wrapper would be pointless, as when dispatching or reflecting to a class's own handlers.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  WndThreadState& st = WndState();
  auto it = st.permanent.find(hWnd);
  return it == st.permanent.end() ? nullptr : it->second;
}

// Gives an object for any non-null handle: the attached one first, then an existing wrapper, then
// a new one. A wrapper lives only until the temporary map is cleared, so callers must not keep the
// pointer beyond the current message.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd)) return p;
  WndThreadState& st = WndState();
  auto it = st.temporary.find(hWnd);
  if (it != st.temporary.end()) return it->second;
  CWnd* p = new CWnd;
  p->m_hWnd = hWnd;
  // The flag keeps the destructor from destroying the window, and the new object goes into the
  // temporary map, so messages are not routed to it.
  p->m_nFlags |= WF_TEMPORARY;
  st.temporary.emplace(hWnd, p);
  return p;
}

// Frees the wrappers but leaves their windows alone. Pointers obtained earlier from FromHandle for
// windows without a permanent object are invalid afterwards.
void PASCAL CWnd::DeleteTempMap() {
  WndThreadState& st = WndState();
  std::unordered_map<HWND, CWnd*> temp;
  // The map is emptied by the swap before any object is deleted, so the loop walks a private copy
  // that nothing else can change.
  temp.swap(st.temporary);
  for (auto& [h, p] : temp) {
    p->m_hWnd = nullptr;
    delete p;
  }
}

// Binds the handle to this object without changing the window's procedure, so messages do not
// arrive through Attach alone. WndCbtHook and SubclassWindow do that second step. A null handle is
// refused.
BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew) return FALSE;
  WndThreadState& st = WndState();
  auto t = st.temporary.find(hWndNew);
  if (t != st.temporary.end() && t->second != this) {
    // A temporary object of the window is dropped; the permanent one answers from now on.
    t->second->m_hWnd = nullptr;
    delete t->second;
    st.temporary.erase(t);
  }
  // An earlier permanent entry for the same handle is replaced.
  st.permanent[hWndNew] = this;
  m_hWnd = hWndNew;
  return TRUE;
}

// Separates object and window and returns the handle, which stays valid if the window still
// exists. The window procedure is left in place; UnsubclassWindow also restores that.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    WndThreadState& st = WndState();
    auto it = st.permanent.find(h);
    // The entry is removed only if it is this object's, so detaching a wrapper cannot unhook the
    // permanent object of the same window.
    if (it != st.permanent.end() && it->second == this) st.permanent.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

void CWnd::PreSubclassWindow() {}

// Takes over an existing window. The object is attached before the procedure is swapped, so the
// first message through AfxWndProc already finds it.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // The replaced procedure is kept so that DefWindowProc can pass on what the message map does not
  // handle; without it a standard control would lose its built-in behaviour.
  if (old != AfxWndProc) *GetSuperWndProcAddr() = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
  return h ? SubclassWindow(h) : FALSE;
}

// Reverses SubclassWindow: puts the saved procedure back, forgets it and detaches. The order
// matters, since Detach clears the handle that the restoring call needs.
HWND CWnd::UnsubclassWindow() {
  WNDPROC* super = GetSuperWndProcAddr();
  if (*super) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
    *super = nullptr;
  }
  return Detach();
}

// ---- Creation and destruction --------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = WndDefaultClass();
  return TRUE;
}

// Creates a child window: WS_CHILD is added and the ID travels in the menu argument, as the
// platform expects for children. A rectangle of (10, 20, 110, 70) becomes position 10, 20 and size
// 100 by 50.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), reinterpret_cast<HMENU>((UINT_PTR)nID),
                  static_cast<LPVOID>(pContext));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), reinterpret_cast<HMENU>((UINT_PTR)nID), lpParam);
}

// The overload the others end in. On failure PostNcDestroy has normally been called, so an object
// whose override deletes itself is gone and the caller must not use it again.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  // The override may change any field of cs, and the changed values are the ones passed to the
  // platform below. Returning FALSE cancels creation before the hook is armed.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  // Arm the hook as late as possible: windows made inside PreCreateWindow must not take this
  // object.
  AfxHookWindowCreate(this);
  HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                             cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();  // never attached: the object is not wanted
  // The local handle is tested, not m_hWnd, because after a failed creation the object may no
  // longer exist. If WM_CREATE was refused, WM_NCDESTROY has already done the detaching and
  // clean-up.
  return h != nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Asked before the window goes, since afterwards neither the map entry nor the object itself can
  // be relied on.
  bool permanent = FromHandlePermanent(h) == this;
  BOOL ok = ::DestroyWindow(h);
  // A permanent object may be gone now (PostNcDestroy); only a temporary or detached one is
  // still here to be told.
  if (!permanent && m_hWnd) Detach();
  return ok;
}

void CWnd::PostNcDestroy() {}

void CWnd::OnNcDestroy() {
  // The default procedure last, then the object lets its window go.
  WNDPROC* super = GetSuperWndProcAddr();
  // Copied to a local because the saved procedure is both restored to the window and still needed
  // by Default.
  WNDPROC prev = *super;
  // The procedure is put back only while AfxWndProc is the outermost one. If something subclassed
  // the window later, overwriting its procedure would cut it out of the chain.
  if (prev && reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == AfxWndProc)
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
  // Must come before Detach, as DefWindowProc passes m_hWnd to the super procedure.
  Default();
  // The main window going ends the program's loop (not a host's loop: an application inside a
  // DLL leaves the end to its host).
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    if (!AfxGetModuleState()->m_bDLL) ::PostQuitMessage(0);
  }
  // The map entry must be gone before PostNcDestroy, so that a delete there does not try to
  // destroy the window again and AfxCallWndProc does not repeat the clean-up.
  Detach();
  // Must stay the last statement, because an override may delete the object.
  PostNcDestroy();
}

// Grows a client rectangle in place by the window's present borders, so the window must already
// exist.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT) {
  // The window's frame as it is now, around the client rectangle asked for.
  RECT w, c;
  ::GetWindowRect(m_hWnd, &w);
  ::GetClientRect(m_hWnd, &c);
  // The client origin in screen coordinates. The client rectangle starts at 0, 0, so o plus
  // c.right and c.bottom gives its far corner on the screen.
  POINT o{0, 0};
  ::ClientToScreen(m_hWnd, &o);
  // With the window at x 100 to 500, the client origin at x 108 and a client width of 384, left
  // moves out by 8 and right by 500 - (108 + 384) = 8.
  lpClientRect->left -= o.x - w.left;
  lpClientRect->top -= o.y - w.top;
  lpClientRect->right += w.right - (o.x + c.right);
  lpClientRect->bottom += w.bottom - (o.y + c.bottom);
}

// ---- Messages ------------------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Calls the procedure the window had before it was attached, or the platform's default if none was
// saved.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = *GetSuperWndProcAddr();
  if (super) return ::CallWindowProcA(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the current message with its original parameters, so changes a handler made to its own
// arguments have no effect. It is meaningful only while a message is being handled.
LRESULT CWnd::Default() {
  const MSG& m = WndState().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// Routes commands and notifications by ID and code, and other messages through the message map.
// TRUE means handled, with the answer in pResult; FALSE sends the message on to the default
// procedure.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      if (pResult) *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Notifications without a sender window are left to the default procedure.
    if (hdr && hdr->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
      if (pResult) *pResult = lResult;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    // A library dialog's modal loop ran empty: the dialog gets its idle kicks (WM_KICKIDLE with
    // a rising count) as long as it wants more and nothing arrives.
    HWND dlg = reinterpret_cast<HWND>(lParam);
    CWnd* pDlg = FromHandlePermanent(dlg);
    // Only a library dialog other than this window is kicked; after that WM_ENTERIDLE still goes
    // through the map like any other message.
    if (pDlg && pDlg != this) {
      MSG peek;
      // The count is passed in lParam and starts at 0 for each WM_ENTERIDLE. The limit of 1000
      // keeps a dialog that always asks for more from holding the thread.
      for (LONG count = 0; count < 1000; count++) {
        if (!AfxCallWndProc(pDlg, dlg, WM_KICKIDLE, MSGF_DIALOGBOX, count)) break;
        // The window is checked first because the kick may have closed it. A waiting message ends
        // the idle work but stays in the queue for the dialog's own loop.
        if (!::IsWindow(dlg) || ::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) break;
      }
    }
  }
  UINT key = message;
  UINT ctlType = 0;
  // The separate colour messages share one map entry, and the distance from the first becomes the
  // control type: WM_CTLCOLOREDIT is one above WM_CTLCOLORMSGBOX, so its type is 1.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    key = WM_CTLCOLOR;
    ctlType = message - WM_CTLCOLORMSGBOX;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), key, 0, 0);
  if (!e) return FALSE;

  AFX_PMSG pfn = e->pfn;
  CWnd* self = this;
  // The entry stores a generic member pointer, and nSig says what it really is. Each case casts it
  // back and unpacks wParam and lParam to match, so a signature that disagrees with the handler's
  // declaration makes the call undefined. Void handlers leave lResult at 0 unless the case sets
  // it.
  switch (e->nSig) {
    // The raw form: both parameters go through unchanged and the handler's return value becomes
    // the result.
    case AfxSig_lwl:
      lResult = (self->*reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
      break;
    case AfxSig_vv:
      (self->*reinterpret_cast<void (CWnd::*)()>(pfn))();
      break;
    case AfxSig_bv:
      lResult = (self->*reinterpret_cast<BOOL (CWnd::*)()>(pfn))();
      break;
    case AfxSig_wv:
      lResult = (self->*reinterpret_cast<UINT (CWnd::*)()>(pfn))();
      break;
    case AfxSig_hv:
      lResult = (LRESULT)(self->*reinterpret_cast<HCURSOR (CWnd::*)()>(pfn))();
      break;
    case AfxSig_is:
      lResult = (self->*reinterpret_cast<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
      break;
    case AfxSig_bs:
      lResult = (self->*reinterpret_cast<BOOL (CWnd::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
      break;
    case AfxSig_bD:
      lResult = (self->*reinterpret_cast<BOOL (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
      break;
    // The two halves of lParam are sign-extended into int, unlike the UINT form used in
    // AfxSig_vwww.
    case AfxSig_vwii:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, int, int)>(pfn))((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam));
      break;
    case AfxSig_vii:
      (self->*reinterpret_cast<void (CWnd::*)(int, int)>(pfn))((short)LOWORD(lParam), (short)HIWORD(lParam));
      break;
    case AfxSig_vW:
      (self->*reinterpret_cast<void (CWnd::*)(CWnd*)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
      break;
    case AfxSig_vWl:
      (self->*reinterpret_cast<void (CWnd::*)(CWnd*)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
      break;
    case AfxSig_vwww:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vwp:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, CPoint)>(pfn))((UINT)wParam, WndPointOf(lParam));
      break;
    case AfxSig_iWww:
      lResult = (self->*reinterpret_cast<int (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
          CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_bWww:
      lResult = (self->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
          CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vw:
      (self->*reinterpret_cast<void (CWnd::*)(UINT)>(pfn))((UINT)wParam);
      break;
    case AfxSig_vwl:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, LPARAM)>(pfn))((UINT)wParam, lParam);
      break;
    case AfxSig_vb:
      (self->*reinterpret_cast<void (CWnd::*)(BOOL)>(pfn))((BOOL)wParam);
      break;
    case AfxSig_bb:
      lResult = (self->*reinterpret_cast<BOOL (CWnd::*)(BOOL)>(pfn))((BOOL)wParam);
      break;
    case AfxSig_vbw:
      (self->*reinterpret_cast<void (CWnd::*)(BOOL, UINT)>(pfn))((BOOL)wParam, (UINT)lParam);
      break;
    case AfxSig_vbh:
      (self->*reinterpret_cast<void (CWnd::*)(BOOL, DWORD)>(pfn))((BOOL)wParam, (DWORD)lParam);
      break;
    case AfxSig_vwWb:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(
          LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam) != 0);
      break;
    // The window learns whether it is the one being activated by comparing itself with the handle
    // in lParam.
    case AfxSig_vbWW: {
      HWND activating = reinterpret_cast<HWND>(lParam), deactivating = reinterpret_cast<HWND>(wParam);
      (self->*reinterpret_cast<void (CWnd::*)(BOOL, CWnd*, CWnd*)>(pfn))(
          m_hWnd == activating, CWnd::FromHandle(activating), CWnd::FromHandle(deactivating));
      break;
    }
    case AfxSig_wp:
      lResult = (self->*reinterpret_cast<UINT (CWnd::*)(CPoint)>(pfn))(WndPointOf(lParam));
      break;
    case AfxSig_vbp:
      (self->*reinterpret_cast<void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*)>(pfn))(
          (BOOL)wParam, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
      break;
    case AfxSig_vPOS:
      (self->*reinterpret_cast<void (CWnd::*)(WINDOWPOS*)>(pfn))(reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case AfxSig_vMMI:
      (self->*reinterpret_cast<void (CWnd::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam));
      break;
    case AfxSig_hDWw:
      lResult = (LRESULT)(self->*reinterpret_cast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(pfn))(
          CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), ctlType);
      break;
    case AfxSig_hDw: {
      // Reflected colour: the handler answers NULL to leave the colour to the parent.
      const WndCtlColor* c = reinterpret_cast<const WndCtlColor*>(lParam);
      HBRUSH b = (self->*reinterpret_cast<HBRUSH (CWnd::*)(CDC*, UINT)>(pfn))(CDC::FromHandle(c->hDC), c->nCtlType);
      if (!b) return FALSE;
      lResult = (LRESULT)b;
      break;
    }
    // The handler returns nothing, so TRUE is supplied to tell the sender that the owner-draw
    // message was processed.
    case AfxSig_vOWNER:
      (self->*reinterpret_cast<void (CWnd::*)(int, void*)>(pfn))((int)wParam, reinterpret_cast<void*>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_iOWNER:
      lResult = (self->*reinterpret_cast<int (CWnd::*)(int, void*)>(pfn))((int)wParam, reinterpret_cast<void*>(lParam));
      break;
    case AfxSig_vPTR:
      (self->*reinterpret_cast<void (CWnd::*)(void*)>(pfn))(reinterpret_cast<void*>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_iPTR:
      lResult = (self->*reinterpret_cast<int (CWnd::*)(void*)>(pfn))(reinterpret_cast<void*>(lParam));
      break;
    // A null lParam means the window's own scroll bar moved, not a control, and the handler gets a
    // null pointer. Position is the high word of wParam and so is limited to 16 bits.
    case AfxSig_vwwW:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pfn))(
          LOWORD(wParam), HIWORD(wParam),
          reinterpret_cast<CScrollBar*>(lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr));
      break;
    case AfxSig_vww:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, UINT)>(pfn))(LOWORD(wParam), HIWORD(wParam));
      break;
    case AfxSig_vMwb:
      (self->*reinterpret_cast<void (CWnd::*)(CMenu*, UINT, BOOL)>(pfn))(
          CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam) != 0);
      break;
    case AfxSig_vM:
      (self->*reinterpret_cast<void (CWnd::*)(CMenu*)>(pfn))(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
      break;
    case AfxSig_vwwh:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, UINT, HMENU)>(pfn))(LOWORD(wParam), HIWORD(wParam),
                                                                         reinterpret_cast<HMENU>(lParam));
      break;
    case AfxSig_lwwM:
      lResult = (self->*reinterpret_cast<LRESULT (CWnd::*)(UINT, UINT, CMenu*)>(pfn))(
          LOWORD(wParam), HIWORD(wParam), CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
      break;
    case AfxSig_vWp:
      (self->*reinterpret_cast<void (CWnd::*)(CWnd*, CPoint)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                     WndPointOf(lParam));
      break;
    case AfxSig_vwW:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, CWnd*)>(pfn))((UINT)wParam,
                                                                   CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
      break;
    // The low word of wParam is passed first and the high word last, with the list box from lParam
    // between them.
    case AfxSig_iwWw:
      lResult = (self->*reinterpret_cast<int (CWnd::*)(UINT, CListBox*, UINT)>(pfn))(
          LOWORD(wParam), reinterpret_cast<CListBox*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))), HIWORD(wParam));
      break;
    case AfxSig_vs:
      (self->*reinterpret_cast<void (CWnd::*)(LPCTSTR)>(pfn))(reinterpret_cast<LPCTSTR>(lParam));
      break;
    case AfxSig_vh:
      (self->*reinterpret_cast<void (CWnd::*)(HANDLE)>(pfn))(reinterpret_cast<HANDLE>(wParam));
      break;
    case AfxSig_bWCDS:
      lResult = (self->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(pfn))(
          CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
      break;
    case AfxSig_viSS:
      (self->*reinterpret_cast<void (CWnd::*)(int, LPSTYLESTRUCT)>(pfn))((int)wParam,
                                                                          reinterpret_cast<LPSTYLESTRUCT>(lParam));
      break;
    case AfxSig_vD:
      (self->*reinterpret_cast<void (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
      break;
    case AfxSig_vwn:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam));
      break;
    case AfxSig_vS:
      (self->*reinterpret_cast<void (CWnd::*)(LPTSTR)>(pfn))(reinterpret_cast<LPTSTR>(lParam));
      break;
    case AfxSig_vwS:
      (self->*reinterpret_cast<void (CWnd::*)(UINT, LPTSTR)>(pfn))((UINT)wParam, reinterpret_cast<LPTSTR>(lParam));
      break;
    case AfxSig_vHH:
      (self->*reinterpret_cast<void (CWnd::*)(HWND, HWND)>(pfn))(reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam));
      break;
    case AfxSig_vWww:
      (self->*reinterpret_cast<void (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                         LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vWh:
      (self->*reinterpret_cast<void (CWnd::*)(CWnd*, HGLOBAL)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                      reinterpret_cast<HGLOBAL>(lParam));
      break;
    // An unknown signature counts as not handled, so the message still gets its default
    // processing.
    default:
      return FALSE;
  }
  if (pResult) *pResult = lResult;
  return TRUE;
}

// Splits a WM_COMMAND by origin. A control's message is offered to the control and then routed
// with its notification code; a menu or accelerator command is first tested for being enabled.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (!hWndCtrl) {
    // A menu item or an accelerator: only a command whose state is enabled runs.
    if (nID == 0) return FALSE;
    WndTestCmdUI state;
    state.m_nID = nID;
    // Runs the same update handlers that set the state of menu items, so an accelerator cannot
    // start a command whose handler disables it.
    OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    // Reported as handled, so a disabled command goes no further.
    if (!state.m_bEnabled) return TRUE;
    // Replaces the high word, which differs between menus and accelerators, so both reach the same
    // command handler.
    nCode = CN_COMMAND;
  } else {
    // A control's notification goes to the control's own class first.
    if (ReflectLastMsg(hWndCtrl)) return TRUE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// Offers the notification to the sending control first, then routes it to this window's handlers
// by control ID.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
  HWND hWndCtrl = hdr->hwndFrom;
  UINT nID = hWndCtrl ? (UINT)::GetDlgCtrlID(hWndCtrl) : (UINT)hdr->idFrom;
  if (hWndCtrl && ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, hdr};
  // Message and notification code share one int: NM_CLICK is -2, whose low word 0xFFFE under
  // WM_NOTIFY (0x004E) gives 0x004EFFFE.
  return OnCmdMsg(nID, (int)MAKELONG(hdr->code, WM_NOTIFY), &notify, nullptr);
}

// Gives a control's own class the chance to handle what was sent to its parent. Only attached
// objects are asked; a plain control gives FALSE and the parent goes on.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (!pWnd) return FALSE;
  return pWnd->SendChildNotifyLastMsg(pResult);
}

// Takes the message from the thread's record, so it must run while the parent is still handling
// that message. Arguments the parent altered are not seen here.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG& m = WndState().current;
  return OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Turns a parent's message into its reflected number, WM_REFLECT_BASE plus the original, so a
// control's map can tell it from the same message sent to the control itself. FALSE means the
// control did not want it.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
      return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
      int code = HIWORD(wParam);
      // The ID is 0 because the control is handling its own notification and needs no ID to tell
      // controls apart.
      if (OnCmdMsg(0, (int)MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
      LRESULT dummy = 0;
      // Handlers write their answer through this structure, so a dummy stands in when the caller
      // passed no result pointer.
      AFX_NOTIFY notify{pResult ? pResult : &dummy, hdr};
      return OnCmdMsg(0, (int)MAKELONG(hdr->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // A reflected message has only two parameters, while the handler needs DC, control and
        // type. They are packed into a local record whose address goes in lParam.
        WndCtlColor c{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        return OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&c), pResult);
      }
      return FALSE;
  }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers a message to the target window's object, then to those of its parents, until one takes
// it. TRUE means it must not be dispatched.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* p = FromHandlePermanent(h))
      if (p->PreTranslateMessage(pMsg)) return TRUE;
    // Tested after the window had its turn, so hWndStop itself is included. Without a stop window
    // the walk runs to the end of the parent chain.
    if (h == hWndStop) break;
  }
  return FALSE;
}

// Sends a message to the child windows, and with bDeep to their children too. With bOnlyPerm,
// windows without an attached object are skipped, though their children are still visited.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (bOnlyPerm) {
      // Calls the object directly, without going through the window's installed procedure.
      if (CWnd* p = FromHandlePermanent(c)) AfxCallWndProc(p, c, message, wParam, lParam);
    } else {
      ::SendMessageA(c, message, wParam, lParam);
    }
    // The message just sent may have destroyed the child, so the handle is checked before its
    // children are looked for.
    if (bDeep && ::IsWindow(c) && ::GetTopWindow(c)) {
      // A stack object lends its handle to the recursion without entering either map. The
      // temporary flag and the cleared handle keep its destructor from destroying the window.
      CWnd tmp;
      tmp.m_hWnd = c;
      tmp.m_nFlags |= WF_TEMPORARY;
      tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      tmp.m_hWnd = nullptr;
    }
  }
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWinApp* app = AfxGetApp();
  if (app) app->WinHelp(dwData, nCmd);
}

// ---- Default handlers that reflect --------------------------------------------------------------

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT r = 0;
  // The control's own class chooses the brush first; the default colours apply if it declines.
  if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r)) return reinterpret_cast<HBRUSH>(r);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // For menu items hwndItem holds a menu handle, not a window, so there is no control to reflect
  // to.
  if (lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
  Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct->CtlType != ODT_MENU) {
    // Unlike the drawing structure, this one carries no window handle, so the control is found by
    // its ID.
    HWND item = ::GetDlgItem(m_hWnd, nIDCtl);
    if (item && ReflectLastMsg(item)) return;
  }
  Default();
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct) {
  if (ReflectLastMsg(lpDeleteItemStruct->hwndItem)) return;
  Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
  LRESULT r = 0;
  if (ReflectLastMsg(lpCompareItemStruct->hwndItem, &r)) return (int)r;
  return (int)Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd)) return;
  Default();
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
  // The event is in the low word. Only for creation and destruction does lParam hold a child
  // handle; for mouse events it holds coordinates.
  if (LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY) {
    if (ReflectLastMsg(reinterpret_cast<HWND>(lParam))) return;
  }
  Default();
}

void CWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
  // The default processing runs first, so the command updates work on the menu as it leaves it.
  // The system menu is skipped, since its items are not routed commands.
  Default();
  if (!bSysMenu && pPopupMenu) UpdateMenuCmdUI(pPopupMenu, FALSE);
}

void CWnd::UpdateMenuCmdUI(CMenu* pPopupMenu, BOOL bDisableIfNoHndler) {
  AfxUpdateMenuCmdUI(pPopupMenu ? pPopupMenu->m_hMenu : nullptr, this, bDisableIfNoHndler);
}

// The WM_NCDESTROY entry is what detaches objects at the window's end. A derived handler should
// end by calling the base; AfxCallWndProc covers one that does not.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_DELETEITEM()
  ON_WM_COMPAREITEM()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_PARENTNOTIFY()
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

// ---- Wrappers ------------------------------------------------------------------------------------

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = (DWORD)::GetWindowLongA(hWnd, GWL_STYLE);
  DWORD now = (style & ~dwRemove) | dwAdd;
  if (style == now) return FALSE;
  ::SetWindowLongA(hWnd, GWL_STYLE, (LONG)now);
  // With nFlags, for example SWP_FRAMECHANGED, the window is told to apply the change; size,
  // position and order stay as they are.
  if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = (DWORD)::GetWindowLongA(hWnd, GWL_EXSTYLE);
  DWORD now = (style & ~dwRemove) | dwAdd;
  if (style == now) return FALSE;
  ::SetWindowLongA(hWnd, GWL_EXSTYLE, (LONG)now);
  if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

// An owner set in m_hWndOwner comes first, then the platform's owner window, then the parent. With
// none of these the result is null.
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : FromHandle(::GetWindow(m_hWnd, GW_OWNER) ? ::GetWindow(m_hWnd, GW_OWNER) : ::GetParent(m_hWnd)); }

// Climbs only while the window has WS_CHILD, because GetParent on a popup would return its owner
// and lead out of the window's own frame.
CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd, p;
  while ((::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && (p = ::GetParent(h)) != nullptr) h = p;
  return FromHandle(h);
}

// Goes further than GetTopLevelParent: it follows owners as well as parents, so from a control in
// a dialog it reaches the main window that owns the dialog.
CWnd* CWnd::GetTopLevelOwner() const {
  HWND h = m_hWnd, o;
  while ((o = ::GetWindow(h, GW_OWNER)) != nullptr || ((::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && (o = ::GetParent(h)))) h = o;
  return FromHandle(h);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  HWND item = ::GetDlgItem(m_hWnd, nID);
  // Emptied before the lookup, so a missing control yields empty text and 0 instead of the
  // caller's old contents.
  rString.Empty();
  if (!item) return 0;
  int n = ::GetWindowTextLengthA(item);
  ::GetWindowTextA(item, rString.GetBufferSetLength(n), n + 1);
  // The reported length can be larger than the text actually copied, so the string's length is
  // settled from the terminator.
  rString.ReleaseBuffer();
  return rString.GetLength();
}

void CWnd::GetWindowText(CString& rString) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(n), n + 1);
  rString.ReleaseBuffer();
}

// Both ends of the ID range are included. The first checked button is returned, or 0 if none is.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; id++)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // The special positions (wndTop and the like) are small handle values passed as they are.
  HWND after = reinterpret_cast<HWND>(const_cast<CWnd*>(pWndInsertAfter));
  UINT_PTR v = reinterpret_cast<UINT_PTR>(pWndInsertAfter);
  // Real objects are dereferenced for their handle; 0, 1, -1 and -2 are the platform's top,
  // bottom, topmost and not-topmost positions and must not be.
  if (v > 2 && v != (UINT_PTR)-1 && v != (UINT_PTR)-2) after = pWndInsertAfter->m_hWnd;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// The rectangle is converted as two points, its top-left and bottom-right corners.
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }

// The DC is borrowed from the platform and must be returned with ReleaseDC; the CDC object does
// not take that duty over here.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
CDC* CWnd::GetDCEx(HRGN prgnClip, DWORD flags) { return CDC::FromHandle(::GetDCEx(m_hWnd, prgnClip, flags)); }
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC ? pDC->m_hDC : nullptr); }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }

int CWnd::GetScrollLimit(int nBar) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!::GetScrollInfo(m_hWnd, nBar, &si)) return 0;
  // The last reachable position leaves a full page in view: a range of 0 to 99 with a page of 10
  // gives 99 - 9 = 90. Without a page size the limit is nMax.
  int limit = si.nMax - (si.nPage > 0 ? (int)si.nPage - 1 : 0);
  // A page larger than the range would give a value below the minimum: 0 to 99 with a page of 200
  // gives -100, which becomes 0.
  return limit < si.nMin ? si.nMin : limit;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  CString caption;
  if (!lpszCaption) {
    CWinApp* app = AfxGetApp();
    lpszCaption = app && app->m_pszAppName ? app->m_pszAppName : "";
  }
  return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

// Centres a child within its parent's client area, and a top-level window on its owner. A given
// alternate window replaces either as the reference.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT area;
  HWND centre = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
  DWORD style = GetStyle();
  if (!centre) centre = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  // A child is placed in its parent's client coordinates, so the area and, further down, the
  // window's own rectangle are both converted to them.
  if (style & WS_CHILD) {
    ::GetClientRect(::GetParent(m_hWnd), &area);
    if (centre && centre != ::GetParent(m_hWnd)) {
      ::GetWindowRect(centre, &area);
      ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&area), 2);
    }
  } else if (centre && ::IsWindowVisible(centre) && !::IsIconic(centre)) {
    ::GetWindowRect(centre, &area);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  if (style & WS_CHILD) ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&r), 2);
  int w = r.right - r.left, h = r.bottom - r.top;
  // An area from 0 to 800 and a width of 200 give x = 400 - 100 = 300.
  int x = (area.left + area.right) / 2 - w / 2, y = (area.top + area.bottom) / 2 - h / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::DragAcceptFiles(BOOL bAccept) { ModifyStyleEx(bAccept ? 0 : WS_EX_ACCEPTFILES, bAccept ? WS_EX_ACCEPTFILES : 0, 0); }

void CWnd::CreateCaret(CBitmap* pBitmap) { ::CreateCaret(m_hWnd, pBitmap ? (HBITMAP)pBitmap->m_hObject : nullptr, 0, 0); }

CPoint PASCAL CWnd::GetCaretPos() {
  POINT p{0, 0};
  ::GetCaretPos(&p);
  return CPoint(p);
}

// ---- Modal loops --------------------------------------------------------------------------------

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Stores the result and asks RunModalLoop to stop; the window itself is not destroyed. The first
// call while the loop runs clears the flag, and later ones merely replace the result.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    // The loop may be blocked in GetMessage, so an empty message is posted to wake it and let it
    // see the cleared flag.
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  }
}

// Pumps messages until EndModalLoop is called, the window is destroyed or WM_QUIT arrives.
// Disabling the owner and destroying the window are not done here.
int CWnd::RunModalLoop(DWORD dwFlags) {
  // The loop of a window that is modal by itself (a modal property sheet): idle work runs through
  // WM_KICKIDLE to the window, and WM_ENTERIDLE goes to its owner, as in the platform's loops.
  HWND h = m_hWnd;
  bool idle = true;
  LONG idleCount = 0;
  bool shown = !(GetStyle() & WS_VISIBLE) ? false : true;
  m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
  struct ModalScope {
    CWnd* w;
    HWND h;
    // The window may have been destroyed and the object with it, so the flags are cleared only if
    // the handle still leads to this object.
    ~ModalScope() {
      if (::IsWindow(h) && CWnd::FromHandlePermanent(h) == w) w->m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    }
  } scope{this, h};
  MSG msg;
  for (;;) {
    // Idle work runs while the queue is empty. The message is merely peeked at, so GetMessage
    // below still receives it.
    while (idle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!shown && (dwFlags & MLF_SHOWONIDLE)) {
        ::ShowWindow(h, SW_SHOWNORMAL);
        ::UpdateWindow(h);
        shown = true;
      }
      HWND owner = ::GetWindow(h, GW_OWNER);
      if (owner && !(dwFlags & MLF_NOIDLEMSG)) ::SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)h);
      // Repeated after each call that can run handlers. The window is tested before the flag, so a
      // destroyed window ends the loop without the flag being read.
      if (!::IsWindow(h) || !ContinueModal()) goto done;
      // The count rises with each kick, and an answer of 0 ends idle work until a significant
      // message arrives. With MLF_NOKICKIDLE one pass is enough and nothing is sent.
      if ((dwFlags & MLF_NOKICKIDLE) || !::SendMessageA(h, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
      if (!::IsWindow(h) || !ContinueModal()) goto done;
    }
    if (!::IsWindow(h) || !ContinueModal()) goto done;
    // WM_QUIT is meant for the outer loop too, so it is posted again and this loop ends with -1.
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage((int)msg.wParam);
      m_nModalResult = -1;
      goto done;
    }
    // Message filter hooks come first, then the application, then the objects from the target
    // window up to h, then dialog keyboard handling. What none of them takes is dispatched
    // normally.
    if (!::CallMsgFilterA(&msg, MSGF_DIALOGBOX)) {
      CWinApp* app = AfxGetApp();
      BOOL handled = app ? app->PreTranslateMessage(&msg) : FALSE;
      if (!handled && !WalkPreTranslateTree(h, &msg)) {
        if (!::IsDialogMessageA(h, &msg)) {
          ::TranslateMessage(&msg);
          ::DispatchMessageA(&msg);
        }
      }
    }
    if (!::IsWindow(h) || !ContinueModal()) goto done;
    // Timers, painting and mouse movement arrive constantly and rarely change state, so they do
    // not restart idle work. Any other message resets the count to 0.
    if (msg.message != WM_TIMER && msg.message != WM_PAINT && msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE) {
      idle = true;
      idleCount = 0;
    }
  }
done:
  return m_nModalResult;
}

// ---- Data exchange hooks (the exchange itself lives with the dialogs) -------------------------

void CWnd::DoDataExchange(CDataExchange*) {}
