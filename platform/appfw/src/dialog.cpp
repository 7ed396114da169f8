// CDialog: modal and modeless dialogs over the platform's dialog manager.
#include "appfw/dialog.h"

#include <cstring>

#include "appfw/app.h"
#include "appfw/dataexchange.h"
#include "appfw/exception.h"
#include "appfw/gdi.h"

// Runs dialogs modally through DoModal or modelessly through Create and CreateIndirect, from a
// template resource or one in memory. Each creating method arms AfxHookWindowCreate with the
// object before calling the dialog manager and unhooks it afterwards. AfxDlgProc answers FALSE to
// everything, so the handling sits in the message map. WM_INITDIALOG leads to OnInitDialog, which
// fills the controls through UpdateData; OnOK reads them back before it ends the dialog. Commands
// the dialog does not handle travel on to its owner and the application.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, HandleSetFont)
  ON_COMMAND(IDOK, OnOkCommand)
  ON_COMMAND(IDCANCEL, OnCancelCommand)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

namespace {

// A string name is copied, so the caller's buffer may go away before DoModal reads it. A resource
// id packed into a pointer, or null, is kept as it is; `own` tells the destructor and Create
// whether delete[] is due.
LPCTSTR DlgKeepName(LPCTSTR name, bool& own) {
  own = false;
  if (!name || IS_INTRESOURCE(name)) return name;
  size_t n = strlen(name);
  char* p = new char[n + 1];
  memcpy(p, name, n + 1);
  own = true;
  return p;
}

// Unhooks the creation wait and gives the owner back its input, whatever way the loop ends.
struct DlgModalScope {
  CDialog* dlg;
  HWND owner;
  bool ownerWasEnabled;
  ~DlgModalScope() {
    AfxUnhookWindowCreate();
    // An owner that was already disabled before the dialog stays disabled, and one destroyed
    // during the dialog is left alone.
    if (owner && ownerWasEnabled && ::IsWindow(owner) && !::IsWindowEnabled(owner)) ::EnableWindow(owner, TRUE);
  }
};

}  // namespace

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(nullptr), m_lpDialogTemplate(nullptr), m_hDialogTemplate(nullptr),
      m_pParentWnd(nullptr) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  m_lpszTemplateName = DlgKeepName(lpszTemplateName, m_bOwnName);
  m_pParentWnd = pParentWnd;
  // A numeric template id doubles as the help id; a string name leaves it 0.
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
  m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
  m_pParentWnd = pParentWnd;
  m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog() {
  // A temporary wrapper does not own its window, so only a permanent object destroys it.
  if (m_hWnd && !(m_nFlags & WF_TEMPORARY)) DestroyWindow();
  if (m_bOwnName) delete[] m_lpszTemplateName;
}

// Picks the owner: the given parent, else the main window, then up through WS_CHILD windows, since
// a dialog's owner has to be a top-level window. Null means the dialog runs without an owner.
HWND CDialog::PreModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->GetSafeHwnd() : nullptr;
  }
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner)) owner = ::GetParent(owner);
  return owner;
}

void CDialog::PostModal() {}

// Only the pointer is stored, so the template must stay valid until DoModal has returned. DoModal
// prefers it to a global handle and both to a template name.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return TRUE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  m_hDialogTemplate = hDialogTemplate;
  m_pParentWnd = pParentWnd;
  return TRUE;
}

// Tries the template sources in order: memory, a module's resource, then AfxFindLibraryResource.
// The result is the value given to EndDialog, or -1 when no template is found or the dialog cannot
// be created.
INT_PTR CDialog::DoModal() {
  HWND owner = PreModal();
  // The enabled state has to be read here, because the dialog manager disables the owner while the
  // dialog runs.
  DlgModalScope scope{this, owner, owner && ::IsWindowEnabled(owner)};
  INT_PTR result = -1;
  if (m_lpDialogTemplate || m_hDialogTemplate) {
    LPCDLGTEMPLATE t = m_lpDialogTemplate ? m_lpDialogTemplate
                                          : static_cast<LPCDLGTEMPLATE>(::GlobalLock(m_hDialogTemplate));
    AfxHookWindowCreate(this);
    result = ::DialogBoxIndirectParamA(AfxGetResourceHandle(), t, owner, AfxDlgProc, 0);
    if (m_hDialogTemplate) ::GlobalUnlock(m_hDialogTemplate);
  } else if (HINSTANCE h = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG)) {
    // From a module of the chain, by name (the dialog keeps its template id).
    AfxHookWindowCreate(this);
    result = ::DialogBoxParamA(h, m_lpszTemplateName, owner, AfxDlgProc, 0);
  } else {
    DWORD size = 0;
    const BYTE* t = AfxFindLibraryResource(m_lpszTemplateName, RT_DIALOG, &size);
    if (!t) return -1;
    AfxHookWindowCreate(this);
    result = ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATE>(t), owner, AfxDlgProc, 0);
  }
  // The dialog's window is gone; an object still attached lets go of the handle.
  if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
  PostModal();
  return result;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  if (m_bOwnName) delete[] m_lpszTemplateName;
  m_lpszTemplateName = DlgKeepName(lpszTemplateName, m_bOwnName);
  // A help id that is already set wins over the template's id.
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
  m_pParentWnd = pParentWnd;
  HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    parent = main ? main->GetSafeHwnd() : nullptr;
  }
  HWND h = nullptr;
  AfxHookWindowCreate(this);
  if (HINSTANCE inst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG)) {
    h = ::CreateDialogParamA(inst, lpszTemplateName, parent, AfxDlgProc, 0);
  } else {
    DWORD size = 0;
    const BYTE* t = AfxFindLibraryResource(lpszTemplateName, RT_DIALOG, &size);
    if (t) h = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATE>(t), parent, AfxDlgProc, 0);
  }
  // A false result means the hook was not used up: no window was attached, so none will be
  // destroyed to trigger PostNcDestroy, and it is called by hand. An override may delete the
  // object there, so only the local `h` is read afterwards.
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  return h != nullptr;
}

// Unlike Create, this does not fall back to the main window: a null parent stays null.
BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), lpDialogTemplate, parent, AfxDlgProc, 0);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  return h != nullptr;
}

// The memory is locked just for the call; a handle that cannot be locked gives FALSE.
BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  LPCDLGTEMPLATE t = static_cast<LPCDLGTEMPLATE>(::GlobalLock(hDialogTemplate));
  BOOL ok = t ? CreateIndirect(t, pParentWnd) : FALSE;
  ::GlobalUnlock(hDialogTemplate);
  return ok;
}

// Meant for modal dialogs. On a modeless one ::EndDialog only hides the window, so such a dialog
// has to override OnOK and OnCancel and call DestroyWindow.
void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

// The result goes back to the dialog manager: an override that sets the focus itself returns FALSE
// to keep it there.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
  return Default();
}

void CDialog::OnSetFont(CFont*) {}

BOOL CDialog::OnInitDialog() {
  // The data goes into the controls; TRUE lets the dialog manager put the focus on the first one.
  UpdateData(FALSE);
  return TRUE;
}

// When the exchange fails the dialog stays open, so the user can correct the input.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // A modeless dialog's keys (Tab, arrows, Enter, Escape) go through the dialog manager.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd &&
      (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
    return ::IsDialogMessageA(m_hWnd, pMsg);
  return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands (not notifications) the dialog does not handle go on to its owner's window and the
  // application, so a dialog's menu or buttons can run the program's commands.
  if ((nCode != CN_COMMAND && nCode != (int)CN_UPDATE_COMMAND_UI) || nID == 0 || nID >= 0xF000) return FALSE;
  // Only windows that already have a permanent object are asked. GetParent covers a dialog without
  // an owner, such as a child one, and the test against `this` stops endless recursion.
  CWnd* owner = CWnd::FromHandlePermanent(::GetWindow(m_hWnd, GW_OWNER));
  if (!owner) owner = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
  if (owner && owner != this && owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

HBRUSH CDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // A control that answers its own colour wins; else the application's dialog colours.
  LRESULT r = 0;
  // The dialog's own window is excluded, as reflecting to it would send the message back to where
  // it came from.
  if (pWnd && pWnd->m_hWnd != m_hWnd && ReflectLastMsg(pWnd->m_hWnd, &r)) return reinterpret_cast<HBRUSH>(r);
  CWinApp* app = AfxGetApp();
  if (app && app->m_bDialogColors && app->m_hbrDialogBk &&
      (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN || nCtlColor == CTLCOLOR_MSGBOX)) {
    // The text background takes the brush's colour, so letters do not stand in boxes of another
    // shade. Edit and list box colours are not in the test above and keep the default.
    LOGBRUSH lb{};
    ::GetObjectA(app->m_hbrDialogBk, sizeof lb, &lb);
    ::SetBkColor(pDC->m_hDC, lb.lbColor);
    ::SetTextColor(pDC->m_hDC, app->m_clrDialogText);
    return app->m_hbrDialogBk;
  }
  return reinterpret_cast<HBRUSH>(Default());
}

// ---- Data exchange entry of every window with controls ----

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  // TRUE moves data from the controls to the members, FALSE the other way. Exceptions end here and
  // become a FALSE result, which OnOK relies on. CUserException is caught ahead of its base
  // CException so that no second message appears.
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
    return TRUE;
  } catch (CUserException* e) {
    // The user was told; the exchange just stops.
    e->Delete();
  } catch (CException* e) {
    e->ReportError(MB_ICONEXCLAMATION | MB_OK, AFX_IDP_INTERNAL_FAILURE);
    e->Delete();
  }
  return FALSE;
}
