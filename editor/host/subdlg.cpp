// Dialog panes, the base of every dialog of the editor library (see subdlg.h).
#include "subdlg.h"

#include <cstring>

#include "appfw/modulestate.h"
#include "appobj.h"
#include "browapp.h"
#include "dbgutil.h"
#include "displayhelp.h"
#include "helpsrv.h"
#include "pf/module.h"
#include "quillids.h"
#include "winman.h"
#include "winutil.h"
#include "yield.h"

namespace {

constexpr char kSubDlgModule[] = "subdlg";
// The id of the control whose rectangle SelectPage gives to the page.
constexpr int kSubDlgPlaceholder = 9999;
constexpr UINT kSubDlgHelpFlags = 3;

// Callers release the interface after use and must allow for null.
iHelpServices* SubDlgHelp() { return static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices)); }

bool SubDlgUsable(HWND w) { return IsWindowEnabled(w) && IsWindowVisible(w); }

bool SubDlgIsTabStop(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_TABSTOP) && SubDlgUsable(w); }

bool SubDlgClassIs(HWND w, const char* name) {
  // A name longer than 31 characters is cut off, and a failed call leaves the text empty; neither
  // matches the short names asked for here.
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  return _stricmp(cls, name) == 0;
}

struct sSubDlgSearch {
  UINT key;
  HWND found;
  bool button;
};

// Finds a dialog template by id in the library's resource modules.
const DLGTEMPLATE* SubDlgFindTemplate(UINT id) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(id), RT_DIALOG);
  // This module is tried itself only when the framework's search names no module.
  if (!module && FindResourceA(pf::ThisModule(), MAKEINTRESOURCEA(id), RT_DIALOG)) module = pf::ThisModule();
  if (!module) return nullptr;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  // The pointer stays valid as long as the module is loaded; a locked resource needs no unlocking.
  return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(cPane, CDialog)
  ON_MESSAGE(WM_DESTROY, OnDestroyMessage)
END_MESSAGE_MAP()

cPane::cPane(UINT templateId, CWnd* parent, CWnd* centreOver)
    : CDialog(templateId, GetDefaultParentWnd(parent)), m_centreOver(centreOver), m_templateId(templateId) {
  m_helpContext = cHelpServices::ContextForControlId(static_cast<int32_t>(templateId));
}

cPane::cPane(UINT templateId, cPane* container)
    : CDialog(templateId, container), m_container(container), m_embedded(1), m_templateId(templateId) {
  m_helpContext = cHelpServices::ContextForControlId(static_cast<int32_t>(templateId));
}

cPane::~cPane() {
  // The window has to go while the cPane part still exists, so that OnDestroy can still run and
  // unregister it from the help services.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

CWnd* cPane::GetDefaultParentWnd(CWnd* parent) {
  if (parent) return parent;
  HWND top = g_yield.GetTopWindow();
  // A disabled top window, such as one behind another modal dialog, can't serve as the owner, so
  // one that can be activated is looked for.
  if (top && !::IsWindowEnabled(top)) top = g_yield.FindActivatableWindow(top);
  return top ? CWnd::FromHandle(top) : nullptr;
}

bool cPane::Create() {
  const DLGTEMPLATE* t = m_lpDialogTemplate ? m_lpDialogTemplate : SubDlgFindTemplate(m_templateId);
  if (!t) {
    AssertionFailed("Dialog template not found", kSubDlgModule, 120);
    return false;
  }
  return CreateIndirect(t, m_pParentWnd) != FALSE;
}

INT_PTR cPane::DoModal() {
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  if (modal) modal->BeginModal();
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (owner) ::EnableWindow(owner, FALSE);
  // These are reset on every run because OnDestroy leaves m_done at 1, which would end a second
  // run's loop at once.
  m_done = 0;
  m_inModalLoop = 1;
  m_result = 0;
  // Stays -1 when the window can't be made, which tells that case from a result of 0.
  INT_PTR answer = -1;
  if (Create()) {
    ShowWindow(SW_SHOWNA);
    g_yield.RunModalLoop(&m_done);
    answer = m_result;
  }
  m_inModalLoop = 0;
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // The owner is enabled before the dialog goes away; otherwise Windows would find it disabled
    // and activate some other window. If the dialog was already destroyed inside the loop,
    // OnDestroy has enabled the owner.
    if (owner) ::EnableWindow(owner, TRUE);
    DestroyWindow();
  } else if (answer == -1 && owner) {
    // The window was never made: the owner must not stay disabled.
    ::EnableWindow(owner, TRUE);
  }
  if (modal) {
    modal->EndModal();
    modal->Release();
  }
  return answer;
}

BOOL cPane::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_centreOver) CenterWindowOver(m_hWnd, m_centreOver->GetSafeHwnd());
  if (iHelpServices* help = SubDlgHelp()) {
    help->RegisterWindow(m_hWnd, m_helpContext, kSubDlgHelpFlags, m_helpHandler);
    help->Release();
  }
  return TRUE;
}

void cPane::OnDestroy() {
  if (iHelpServices* help = SubDlgHelp()) {
    help->UnregisterWindow(m_hWnd);
    help->Release();
  }
  if (m_inModalLoop && m_pParentWnd && m_pParentWnd->GetSafeHwnd()) ::EnableWindow(m_pParentWnd->GetSafeHwnd(), TRUE);
  // Ends the modal loop even if the window was destroyed without EndWithResult; DoModal then
  // answers 0, the value m_result started with.
  m_done = 1;
  Default();
}

// Moves the control contents into the members; false means a field was refused.
bool cPane::ValidateData() { return UpdateData(TRUE) != FALSE; }

void cPane::EndWithResult(int code) {
  m_result = code;
  // An embedded pane doesn't close itself: it hands the decision to its container, whose
  // overridden OnOK may check the page first.
  if (m_embedded) {
    if (m_container) {
      if (code == IDOK)
        m_container->OnOK();
      else
        m_container->OnCancel();
    }
    return;
  }
  // Refused data keeps the dialog open; cancelling skips the check.
  if (code == IDOK && !ValidateData()) return;
  m_done = 1;
  // In a modal run DoModal destroys the window after its loop. A modeless pane does it here and is
  // deleted by PostNcDestroy on the way, so nothing may touch the object after this line.
  if (!m_inModalLoop && m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void cPane::OnOK() { EndWithResult(IDOK); }
void cPane::OnCancel() { EndWithResult(IDCANCEL); }

HWND cPane::FirstTabStop() const {
  // Sibling order is the dialog's tab order; only direct children are looked at, not controls
  // inside an embedded pane.
  for (HWND w = ::GetWindow(m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (SubDlgIsTabStop(w)) return w;
  return nullptr;
}

HWND cPane::LastTabStop() const {
  HWND first = ::GetWindow(m_hWnd, GW_CHILD);
  for (HWND w = first ? ::GetWindow(first, GW_HWNDLAST) : nullptr; w; w = ::GetWindow(w, GW_HWNDPREV))
    if (SubDlgIsTabStop(w)) return w;
  return nullptr;
}

void cPane::FocusNextPane(bool last) {
  // If there is no usable tab stop, the focus stays where it is.
  if (HWND w = last ? LastTabStop() : FirstTabStop()) ::SetFocus(w);
}

BOOL cPane::PreTranslateMessage(MSG* msg) {
  // Only keys sent to direct children count here, so a container leaves the keys of an embedded
  // pane's controls to its base class.
  if (msg->message == WM_KEYDOWN && m_hWnd && ::GetParent(msg->hwnd) == m_hWnd) {
    if (msg->wParam == VK_TAB) {
      const bool backward = GetKeyState(VK_SHIFT) < 0;
      HWND edge = backward ? FirstTabStop() : LastTabStop();
      // Tab on the last stop of an embedded pane moves to the container's first stop, and
      // Shift+Tab on the first moves to its last. Elsewhere OnTabKey may take the key before the
      // normal dialog handling.
      if (edge && ::GetFocus() == edge && m_embedded && m_container) {
        m_container->FocusNextPane(backward);
        return TRUE;
      }
      if (OnTabKey(backward)) return TRUE;
    } else if (msg->wParam == VK_LEFT || msg->wParam == VK_UP || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN) {
      if (OnArrowKey(static_cast<UINT>(msg->wParam))) return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT cPane::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
  cCtl3dHelper* look = BrowserCtl3d();
  if (message == WM_INITDIALOG) {
    // The dialog is initialised first so that the filter sees its controls as OnInitDialog left
    // them; the filter's own answer is not used for this message.
    LRESULT r = CDialog::WindowProc(message, wp, lp);
    bool handled = false;
    if (look) look->Filter(handled, m_hWnd, message, wp, lp);
    return r;
  }
  if (look) {
    bool handled = false;
    LRESULT r = look->Filter(handled, m_hWnd, message, wp, lp);
    if (handled) return r;
  }
  return CDialog::WindowProc(message, wp, lp);
}

// ---- the sub-dialog host ----

cSubDialogHost::~cSubDialogHost() = default;

bool cSubDialogHost::LeavePage() {
  if (!m_page) return true;
  // Refused data keeps the page open, and the caller must then give up the change or the closing.
  if (!m_page->ValidateData()) return false;
  m_page->DestroyWindow();
  m_page = nullptr;
  return true;
}

void cSubDialogHost::SelectPage(int id, cPane* page) {
  if (id == m_pageId) return;
  if (!LeavePage()) return;
  if (!page || !page->Create()) return;
  HWND placeholder = ::GetDlgItem(m_hWnd, kSubDlgPlaceholder);
  if (!placeholder) {
    AssertionFailed("No page placeholder in the dialog", kSubDlgModule, 561);
    page->DestroyWindow();
    return;
  }
  // The placeholder's screen rectangle is turned into client coordinates of the dialog and drawn
  // in by one pixel on each side, so 100 by 80 leaves 98 by 78 for the page.
  RECT r{};
  ::GetWindowRect(placeholder, &r);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  ::InflateRect(&r, -1, -1);
  page->MoveWindow(&r, TRUE);
  page->ShowWindow(SW_SHOW);
  // Recorded only once the page has been created and placed, so the early returns above never
  // store a page that is not shown.
  m_page = page;
  m_pageId = id;
}

void cSubDialogHost::OnOK() {
  // The page is checked and closed first; the base then checks the dialog's own fields.
  if (LeavePage()) cPane::OnOK();
}

BOOL CALLBACK SubDlgMnemonicProc(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<sSubDlgSearch*>(search);
  if (!SubDlgUsable(window)) return TRUE;
  const bool button = SubDlgClassIs(window, "button");
  if (!button && !SubDlgClassIs(window, "static")) return TRUE;
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  const char* amp = std::strchr(text, '&');
  // The key is a virtual-key code, which for letters is the upper-case character, so "&Open"
  // answers to O. Returning TRUE goes on to the next window.
  if (!amp || amp[1] == 0 || static_cast<unsigned char>(amp[1]) != s->key) return TRUE;
  if (button) {
    s->found = window;
    s->button = true;
    return FALSE;
  }
  // The mnemonic of a static text belongs to the control after it, so the next usable sibling that
  // is not itself a static is taken. The search ends here even if there is none.
  for (HWND next = GetWindow(window, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
    if (SubDlgClassIs(next, "static") || !SubDlgUsable(next)) continue;
    s->found = next;
    s->button = SubDlgClassIs(next, "button");
    break;
  }
  return FALSE;
}

HWND cSubDialogHost::FindMnemonic(UINT key, bool* button) const {
  sSubDlgSearch s{key, nullptr, false};
  // The enumeration also descends into child windows, so mnemonics on the shown page are found
  // too.
  EnumChildWindows(m_hWnd, SubDlgMnemonicProc, reinterpret_cast<LPARAM>(&s));
  if (button) *button = s.button;
  return s.found;
}

BOOL cSubDialogHost::PreTranslateMessage(MSG* msg) {
  // Alt pressed alone arrives as VK_MENU and is no mnemonic.
  if (msg->message == WM_SYSKEYDOWN && msg->wParam != VK_MENU && m_hWnd) {
    bool button = false;
    if (HWND target = FindMnemonic(static_cast<UINT>(msg->wParam), &button)) {
      // A button is pressed by a simulated mouse click; any other control just gets the focus.
      if (button) {
        ::SendMessageA(target, WM_LBUTTONDOWN, 0, 0);
        ::SendMessageA(target, WM_LBUTTONUP, 0, 0);
      } else {
        ::SetFocus(target);
      }
      return TRUE;
    }
  }
  return cPane::PreTranslateMessage(msg);
}

// ---- modeless panes ----

namespace {

HWND SubDlgManagerMainWindow() {
  auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  if (!windows) return nullptr;
  HWND main = windows->GetMainWindow();
  windows->Release();
  return main;
}

}  // namespace

CWnd* cModelessPane::MainWindowUnless(CWnd* parent) {
  if (parent) return parent;
  HWND main = SubDlgManagerMainWindow();
  return main ? CWnd::FromHandle(main) : nullptr;
}

cModelessPane::cModelessPane(UINT templateId, cModelessPane** back, CWnd* parent, CWnd* centreOver)
    : cPane(templateId, MainWindowUnless(parent), centreOver), m_back(back) {
  HWND main = SubDlgManagerMainWindow();
  // True also for a null parent, although the pane then gets the main window as its parent.
  m_pumpFirst = !parent || parent->GetSafeHwnd() != main;
  // The creator's pointer is set here and nulled by the destructor, so the variable it lives in
  // must outlast the pane.
  if (m_back) *m_back = this;
}

cModelessPane::~cModelessPane() {
  if (m_back) *m_back = nullptr;
}

bool cModelessPane::Create() {
  if (m_pumpFirst) g_yield.Pump();
  if (!cPane::Create()) return false;
  ShowWindow(SW_SHOW);
  m_shown = true;
  return true;
}

BOOL cModelessPane::DestroyWindow() {
  // Cleared beforehand because destroying the window ends in PostNcDestroy, which deletes this
  // object.
  m_shown = false;
  return cPane::DestroyWindow();
}

// The pane must therefore be allocated with new, and its window's end is also its own.
void cModelessPane::PostNcDestroy() { delete this; }

// ---- the class wizard's start-up notice ----

cClassWizardInitDialog::cClassWizardInitDialog(CWnd* parent)
    : cPane(10301, parent, CWnd::FromHandle(::GetDesktopWindow())) {}
