// Property sheets and pages over the platform's property sheets.
#include "appfw/propsheet.h"

#include <cstring>

#include "appfw/app.h"

// Wraps the platform's property sheets so that pages are dialog objects and the sheet is a window
// object. PreparePage fills a page's PROPSHEETPAGE with the page itself in lParam, BuildHeader
// gathers copies of these records for PropertySheetA, and the dialog procedure ties window to
// object when WM_INITDIALOG brings the record back. After that the sheet speaks to a page through
// PSN_ notifications, which OnNotify turns into handler calls and answers. The sheet holds plain
// pointers to its pages and does not delete them, so the pages must outlive its use of them.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

INT_PTR CALLBACK AfxPropPageDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  // The sheet gives the page's record; its lParam is the page object.
  auto* psp = reinterpret_cast<PROPSHEETPAGE*>(lParam);
  auto* page = psp ? reinterpret_cast<CPropertyPage*>(psp->lParam) : nullptr;
  if (!page) return TRUE;
  // A window already tied to an object is not subclassed again. This must come before
  // OnInitDialog, which needs the page's m_hWnd.
  if (!CWnd::FromHandlePermanent(hWnd)) page->SubclassWindow(hWnd);
  return page->OnInitDialog();
}

// ---- Pages ----

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(MAKEINTRESOURCE(nIDTemplate), nIDCaption) {}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName, nullptr) {
  memset(&m_psp, 0, sizeof m_psp);
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_DEFAULT;
  if (nIDCaption) {
    m_strCaption.LoadString(nIDCaption);
    // The record points into m_strCaption's buffer, so that string must keep its text while the
    // record is in use.
    m_psp.pszTitle = m_strCaption;
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

CPropertyPage::~CPropertyPage() = default;

// Runs each time a sheet is built or the page joins a live one. A template found in a resource
// module is given by instance and name; one found as library bytes is given as memory, which
// PSP_DLGINDIRECT announces.
void CPropertyPage::PreparePage() {
  m_psp.pfnDlgProc = AfxPropPageDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  if (HINSTANCE h = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG)) {
    m_psp.dwFlags &= ~PSP_DLGINDIRECT;
    m_psp.hInstance = h;
    m_psp.pszTemplate = m_lpszTemplateName;
  } else if (const BYTE* t = AfxFindLibraryResource(m_lpszTemplateName, RT_DIALOG, nullptr)) {
    m_psp.dwFlags |= PSP_DLGINDIRECT;
    m_psp.hInstance = AfxGetInstanceHandle();
    m_psp.pResource = t;
  } else {
    m_psp.hInstance = AfxGetResourceHandle();
    m_psp.pszTemplate = m_lpszTemplateName;
  }
  // A sheet shown again makes new windows, and OnInitDialog fills them, so the next activation
  // counts as the first once more.
  m_bFirstSetActive = TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged) {
  HWND sheet = ::GetParent(m_hWnd);
  if (sheet) ::SendMessageA(sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

void CPropertyPage::CancelToClose() {
  HWND sheet = ::GetParent(m_hWnd);
  if (sheet) ::SendMessageA(sheet, PSM_CANCELTOCLOSE, 0, 0);
}

BOOL CPropertyPage::OnSetActive() {
  // The first time the data went in at OnInitDialog; later entries refresh it.
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

// A FALSE from UpdateData, as after a failed validation, becomes TRUE in OnNotify and keeps the
// user on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// The platform sends PSN_KILLACTIVE to the active page before PSN_APPLY, so that page's control
// values are already in its members here.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
// A page does not end the sheet: OK and Cancel are the sheet's.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// Several answers reverse the handler's sense: OnQueryCancel returning TRUE gives FALSE, which
// lets the cancel go on. A dialog procedure's return value only says that the message was handled,
// so the answer itself has to be stored in DWLP_MSGRESULT.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  LRESULT r = 0;
  bool mine = true;
  switch (hdr->code) {
    case PSN_SETACTIVE:
      r = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      r = OnKillActive() ? FALSE : TRUE;  // TRUE keeps the page
      break;
    case PSN_APPLY:
      r = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      OnReset();
      break;
    case PSN_QUERYCANCEL:
      r = OnQueryCancel() ? FALSE : TRUE;
      break;
    case PSN_WIZBACK:
      r = OnWizardBack();
      break;
    case PSN_WIZNEXT:
      r = OnWizardNext();
      break;
    case PSN_WIZFINISH:
      r = OnWizardFinish() ? FALSE : TRUE;
      break;
    default:
      mine = false;
  }
  if (!mine) return CDialog::OnNotify(wParam, lParam, pResult);
  ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, r);
  if (pResult) *pResult = r;
  return TRUE;
}

// ---- Sheets ----

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage) {
  memset(&m_psh, 0, sizeof m_psh);
  m_psh.dwSize = sizeof m_psh;
  if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage) {
  memset(&m_psh, 0, sizeof m_psh);
  m_psh.dwSize = sizeof m_psh;
  if (pszCaption) m_strCaption = pszCaption;
}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd && !(m_nFlags & WF_TEMPORARY)) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  m_pages.push_back(pPage);
  if (m_hWnd) {
    pPage->PreparePage();
    HPROPSHEETPAGE h = ::CreatePropertySheetPageA(&pPage->m_psp);
    if (h) SendMessage(PSM_ADDPAGE, 0, (LPARAM)h);
  }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= (int)m_pages.size()) return;
  // The platform's pages and m_pages keep the same order, so nPage names the same page in both.
  if (m_hWnd) SendMessage(PSM_REMOVEPAGE, (WPARAM)nPage, 0);
  m_pages.erase(m_pages.begin() + nPage);
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  for (size_t i = 0; i < m_pages.size(); i++)
    if (m_pages[i] == pPage) return (int)i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  if (!m_hWnd) return GetPage((int)m_nStartPage);
  HWND h = (HWND)::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
  CWnd* w = CWnd::FromHandlePermanent(h);
  return w && w->IsKindOf(RUNTIME_CLASS(CPropertyPage)) ? static_cast<CPropertyPage*>(w) : nullptr;
}

int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return (int)m_nStartPage;
  return GetPageIndex(GetActivePage());
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= (int)m_pages.size()) return FALSE;
  if (!m_hWnd) {
    m_nStartPage = (UINT)nPage;
    return TRUE;
  }
  return (BOOL)SendMessage(PSM_SETCURSEL, (WPARAM)nPage, 0);
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText;
  if (nStyle & PSH_PROPTITLE) m_psh.dwFlags |= PSH_PROPTITLE;
  else m_psh.dwFlags &= ~PSH_PROPTITLE;
  if (m_hWnd) SendMessage(PSM_SETTITLE, nStyle, (LPARAM)lpszText);
}

void CPropertySheet::EndDialog(int nEndID) { ::EndDialog(m_hWnd, nEndID); }

void CPropertySheet::BuildHeader(std::vector<PROPSHEETPAGE>& pages) {
  pages.clear();
  for (CPropertyPage* p : m_pages) {
    p->PreparePage();
    // The array holds copies, so PreparePage has to finish with the record before this line.
    pages.push_back(p->m_psp);
  }
  m_psh.dwFlags |= PSH_PROPSHEETPAGE;
  m_psh.nPages = (UINT)pages.size();
  m_psh.ppsp = pages.empty() ? nullptr : pages.data();
  m_psh.nStartPage = m_nStartPage;
  m_psh.pszCaption = m_strCaption;
  m_psh.hInstance = AfxGetResourceHandle();
}

INT_PTR CPropertySheet::DoModal() {
  std::vector<PROPSHEETPAGE> pages;
  BuildHeader(pages);
  m_psh.dwFlags &= ~PSH_MODELESS;
  // Without a parent the main window owns the sheet. A child window cannot own a top-level one, so
  // the loop climbs from it: a view inside a frame leads to the frame.
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->GetSafeHwnd() : nullptr;
  }
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner)) owner = ::GetParent(owner);
  m_psh.hwndParent = owner;
  // Its destructor runs on each way out. The hook must not catch a later window, and objects whose
  // windows are gone are detached so that the same sheet can be shown again.
  struct Scope {
    CPropertySheet* s;
    ~Scope() {
      AfxUnhookWindowCreate();
      if (s->m_hWnd && !::IsWindow(s->m_hWnd)) s->Detach();
      for (CPropertyPage* p : s->m_pages)
        if (p->m_hWnd && !::IsWindow(p->m_hWnd)) p->Detach();
    }
  } scope{this};
  // The sheet's window is the first made: it joins this object.
  AfxHookWindowCreate(this);
  INT_PTR r = ::PropertySheetA(&m_psh);
  if (r < 0) return -1;
  return r > 0 ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD, DWORD) {
  static thread_local std::vector<PROPSHEETPAGE> pages;
  BuildHeader(pages);
  m_psh.dwFlags |= PSH_MODELESS;
  m_pParentWnd = pParentWnd;
  m_psh.hwndParent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  AfxHookWindowCreate(this);
  INT_PTR r = ::PropertySheetA(&m_psh);
  AfxUnhookWindowCreate();
  // m_hWnd is set only if the hook joined the new window to this object, so both results are
  // needed for success.
  return r > 0 && m_hWnd != nullptr;
}
