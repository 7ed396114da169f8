// Property pages, the tab container that shows them, and the dialog that hosts pages with its own
// message loop.
#include <ctl3d.h>

#include <appfw/appfw.h>

#include "sundries/dialogfont.h"
#include "sundries/windows.h"
#include "tagbook/propwnd.h"
#include "winhelp.h"

// Shows forms as tabbed pages. A page is a form view driven through an interface object nested in
// it; the tab container keeps a list of such interfaces, has each page create its window, takes
// that window over as a child and shows one page at a time. Before another tab comes up, the
// current page must save its controls or pass the check set by the container's owner. The dialog
// fills its client area with one container and runs its own loop, which filters a message before
// dispatching it. A container deletes itself with its window, while a page object outlives its
// window.
const IID IID_RE_IPropertyPage = {0x6115f820, 0x9a3d, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IPropertyWindow = {0x7c8620a0, 0xf554, 0x101a, {0xaf, 0xe9, 0x56, 0xf8, 0xea, 0x49, 0x11, 0xae}};

namespace tagbook {

CFont* SharedFont(int index) {
  if (RU_GetSharedFont(index, nullptr, nullptr) == nullptr) RU_CreateSharedFonts();
  return RU_GetSharedFont(index, nullptr, nullptr);
}

// Tab height, caption height and window sizes are computed from this value, so the layouts agree
// with each other. Without a font, 13 pixels are assumed.
int BoldTextHeight() {
  TEXTMETRICA tm{};
  if (RU_GetSharedFont(0, nullptr, nullptr) == nullptr) RU_CreateSharedFonts();
  return RU_GetSharedFont(0, &tm, nullptr) != nullptr ? tm.tmHeight : 13;
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void StopBoxText(const CString& text, CWnd* owner) {
  (void)owner;
  AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

void StopBox(UINT id, CWnd* owner) { StopBoxText(LoadText(id), owner); }

void Give3DLook(HWND dialog) { Ctl3dSubclassDlg(dialog, CTL3D_ALL); }

// Takes over a string from the COM task allocator: it is copied and then freed, so the caller must
// not use the pointer afterwards. Null gives an empty string.
CString TakeTaskText(char* text) {
  CString s(text != nullptr ? text : "");
  CoTaskMemFree(text);
  return s;
}

}  // namespace tagbook

using namespace tagbook;

namespace {
// The container a page is being made for: its window's parent when the program has no main
// window (a test host, a tool).
thread_local HWND g_pageHost = nullptr;
}  // namespace

// ---------------------------------------------------------------- RE_CStdPropertyPage

IMPLEMENT_DYNAMIC(RE_CStdPropertyPage, CFormView)

BEGIN_MESSAGE_MAP(RE_CStdPropertyPage, CFormView)
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
END_MESSAGE_MAP()

BEGIN_INTERFACE_MAP(RE_CStdPropertyPage, CFormView)
  INTERFACE_PART(RE_CStdPropertyPage, IID_RE_IPropertyPage, Page)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(RE_CStdPropertyPage, Page)

RE_CStdPropertyPage::RE_CStdPropertyPage(UINT templateID, UINT captionID) : CFormView(templateID), m_nTemplateID(templateID) {
  if (captionID != 0) m_strCaption.LoadString(captionID);
}

RE_CStdPropertyPage::RE_CStdPropertyPage(LPCSTR templateName, UINT captionID) : CFormView(templateName) {
  // A template given by number arrives as a pointer whose value is that number:
  // MAKEINTRESOURCE(130) gives 130 back here.
  if (IS_INTRESOURCE(templateName)) m_nTemplateID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(templateName));
  if (captionID != 0) m_strCaption.LoadString(captionID);
}

RE_CStdPropertyPage::~RE_CStdPropertyPage() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// Gets from the interface back to the page by subtracting the offset of the nested m_xPage. The
// pointer must come from a RE_CStdPropertyPage; with another implementation of the interface the
// result would point at unrelated memory.
RE_CStdPropertyPage* RE_CStdPropertyPage::FromInterface(RE_IPropertyPage* page) {
  if (page == nullptr) return nullptr;
  AFX_PRIVATE_OFFSET_BEGIN
  return reinterpret_cast<RE_CStdPropertyPage*>(reinterpret_cast<BYTE*>(page) - offsetof(RE_CStdPropertyPage, m_xPage));
  AFX_PRIVATE_OFFSET_END
}

void RE_CStdPropertyPage::DoDataExchange(CDataExchange*) {}
void RE_CStdPropertyPage::PostNcDestroy() {}  // the editor keeps the object; only the window goes
void RE_CStdPropertyPage::OnDraw(CDC*) {}

BOOL RE_CStdPropertyPage::InitialUpdate() {
  OnInitialUpdate();
  return TRUE;
}

// WM_INITDIALOG arrives while Create is still running. CreatePage calls InitialUpdate again after
// Create returns, so an override must bear two calls for one window.
LRESULT RE_CStdPropertyPage::OnInitDialogMessage(WPARAM, LPARAM) {
  InitialUpdate();
  return TRUE;
}

BOOL RE_CStdPropertyPage::PreCreateWindow(CREATESTRUCT& cs) {
  BOOL ok = CFormView::PreCreateWindow(cs);
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return ok;
}

// Returns null if the window cannot be made. The 100 by 50 rectangle does not matter, as the
// container sizes the page. EnablePage may have been called before there was a window, so the
// remembered state is applied here.
HWND RE_CStdPropertyPage::CreatePage() {
  // Made under the main window and taken over by the container that shows it.
  CWnd* parent = AfxGetMainWnd();
  if ((parent == nullptr || parent->m_hWnd == nullptr) && g_pageHost != nullptr) parent = CWnd::FromHandle(g_pageHost);
  CCreateContext context;
  if (!Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 100, 50), parent, 0xFFFF, &context)) return nullptr;
  EnableWindow(m_bEnabled);
  InitialUpdate();
  // Every control one pixel down; a combo box as tall as its dropped-down list.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CRect r;
    ::GetWindowRect(child, &r);
    ScreenToClient(&r);
    char cls[32] = {};
    ::GetClassNameA(child, cls, sizeof cls);
    int height = r.Height();
    if (lstrcmpiA(cls, "combobox") == 0) {
      CRect dropped;
      // GetWindowRect reports just the closed box, say 21 pixels, but the height SetWindowPos
      // takes for a combo box includes its list. Handing back 21 would leave the list no room.
      if (::SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)) != 0) height = dropped.Height();
    }
    ::SetWindowPos(child, nullptr, r.left, r.top + 1, r.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Give3DLook(m_hWnd);
  SetWindowText(m_strCaption);
  return m_hWnd;
}

void RE_CStdPropertyPage::DestroyPage() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL RE_CStdPropertyPage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Then the window that holds the container: the property window or the page dialog.
  CWnd* container = GetParent();
  CWnd* holder = container != nullptr ? container->GetParent() : nullptr;
  // FromHandle can return a temporary wrapper without the window's real handlers; a window found
  // in the permanent map has its own C++ object.
  if (holder != nullptr && CWnd::FromHandlePermanent(holder->m_hWnd) == holder)
    return holder->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  return FALSE;
}

// The range runs from WM_KEYDOWN to 0x108 and so includes the WM_CHAR that Enter produces. FALSE
// bypasses the form's dialog keys and lets the parent windows see the message, such as
// CPropertyWindow::PreTranslateMessage.
BOOL RE_CStdPropertyPage::PreTranslateMessage(MSG* pMsg) {
  // The Enter key belongs to the property window (it applies the page), not to the page's default
  // button.
  if (pMsg->message >= WM_KEYDOWN && pMsg->message <= 0x108 && pMsg->wParam == VK_RETURN) return FALSE;
  return CFormView::PreTranslateMessage(pMsg);
}

void RE_CStdPropertyPage::EnablePage(BOOL enable) {
  m_bEnabled = enable;
  if (m_hWnd != nullptr) EnableWindow(enable);
}

// The base class is not called, because it would make the clicked page the active view of the
// frame around it.
int RE_CStdPropertyPage::OnMouseActivate(CWnd*, UINT, UINT) { return m_bEnabled ? MA_ACTIVATE : MA_NOACTIVATE; }

// METHOD_PROLOGUE finds the page from the address of its nested interface object and names it
// pThis; the methods below forward to it.
#define THIS_PAGE METHOD_PROLOGUE(RE_CStdPropertyPage, Page)

HWND RE_CStdPropertyPage::XPage::Create() {
  THIS_PAGE
  return pThis->CreatePage();
}

HWND RE_CStdPropertyPage::XPage::GetHwnd() {
  THIS_PAGE
  return pThis->m_hWnd;
}

void RE_CStdPropertyPage::XPage::Destroy() {
  THIS_PAGE
  pThis->DestroyPage();
}

// The scroll size equals the size the container gives the window, so a page has nothing to scroll
// there. Null changes nothing.
HRESULT RE_CStdPropertyPage::XPage::SetPageSize(const SIZE* size) {
  THIS_PAGE
  if (size != nullptr) pThis->SetScrollSizes(MM_TEXT, *size);
  return S_OK;
}

HRESULT RE_CStdPropertyPage::XPage::UpdateControls() {
  THIS_PAGE
  return pThis->m_hWnd != nullptr && pThis->UpdateData(FALSE) ? S_OK : S_FALSE;
}

// S_FALSE covers both a page without a window and controls that failed their exchange. It is a
// success code, so callers must compare with S_OK and not use SUCCEEDED.
HRESULT RE_CStdPropertyPage::XPage::SaveControls() {
  THIS_PAGE
  return pThis->m_hWnd != nullptr && pThis->UpdateData(TRUE) ? S_OK : S_FALSE;
}

// Once the window exists its text is the caption, until then the stored string. The length counts
// the closing zero: with a length of 5, "General" comes back as "Gene".
HRESULT RE_CStdPropertyPage::XPage::GetCaption(char* buffer, int length) {
  THIS_PAGE
  if (buffer == nullptr || length <= 0) return S_OK;
  CString text = pThis->m_hWnd != nullptr ? CString() : pThis->m_strCaption;
  if (pThis->m_hWnd != nullptr) pThis->GetWindowText(text);
  lstrcpynA(buffer, text, length);
  return S_OK;
}

UINT RE_CStdPropertyPage::XPage::GetHelpID() {
  THIS_PAGE
  return pThis->m_nTemplateID;
}

// ---------------------------------------------------------------- CRolodex

IMPLEMENT_DYNAMIC(CRolodex, CView)

BEGIN_MESSAGE_MAP(CRolodex, CView)
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETFOCUS()
  ON_WM_MOUSEACTIVATE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRolodex::CRolodex() = default;
CRolodex::~CRolodex() = default;

// CView::PostNcDestroy deletes the view. A container must therefore be made with new, and its
// owner just clears the pointer when the window goes.
void CRolodex::PostNcDestroy() { CView::PostNcDestroy(); }

BOOL CRolodex::Create(const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) {
  CCreateContext empty;
  return CView::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id, context != nullptr ? context : &empty);
}

// With a text height of 13 and a client area of 300 by 200, the tabs span 3 to 25 vertically, the
// frame runs from (3, 24) to (297, 197), and the pages get (8, 29) to (292, 192). The frame
// overlaps the tab strip by one pixel so that the tabs meet its top line.
void CRolodex::Layout(int cx, int cy) {
  const int h = BoldTextHeight();
  m_rectTabs.SetRect(3, 3, cx - 3, h + 12);
  m_rectFrame.SetRect(3, m_rectTabs.bottom - 1, cx - 3, cy - 3);
  m_rectPages = m_rectFrame;
  m_rectPages.DeflateRect(5, 5);
}

// Hidden pages are resized along with the shown one, so SelectPage has no sizing to do.
void CRolodex::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  Layout(cx, cy);
  for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr;) {
    auto* page = static_cast<RE_IPropertyPage*>(m_pages.GetNext(pos));
    HWND w = page->GetHwnd();
    if (w == nullptr) continue;
    SIZE size{m_rectPages.Width(), m_rectPages.Height()};
    page->SetPageSize(&size);
    ::SetWindowPos(w, nullptr, m_rectPages.left, m_rectPages.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

int CRolodex::TabWidth() const { return 10 * LOWORD(::GetDialogBaseUnits()); }

// Tabs share one width. At a base unit of 8 it is 80 pixels, and tab 1 spans 85 to 165. As the
// current tab it grows by 2 on both sides, to 83 and 167, and starts 2 pixels higher.
CRect CRolodex::GetTabRect(int index) const {
  const int w = TabWidth();
  CRect r(m_rectTabs.left + index * w + 2, m_rectTabs.top + 2, 0, m_rectTabs.bottom);
  r.right = r.left + w;
  POSITION pos = m_pages.FindIndex(index);
  if (pos != nullptr && m_pages.GetAt(pos) == m_pCurrent) {
    r.InflateRect(2, 0);
    r.top = m_rectTabs.top;
  }
  return r;
}

int CRolodex::HitTab(CPoint point) const {
  // The current tab lies over its neighbours: it is asked first.
  int index = 0, hit = -1;
  for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr; ++index) {
    void* page = m_pages.GetNext(pos);
    if (GetTabRect(index).PtInRect(point)) {
      if (page == m_pCurrent) return index;
      if (hit < 0) hit = index;
    }
  }
  return hit;
}

void CRolodex::InvalidateTabs() {
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

// The list takes no reference, so the page object must stay alive until RemoveAllPages. A page
// that is alone in the list is shown and becomes current; later ones stay hidden until selected. A
// page whose window could not be made is listed too, which is why other methods test GetHwnd.
void CRolodex::AddPage(RE_IPropertyPage* page) {
  if (page == nullptr) return;
  g_pageHost = m_hWnd;
  HWND w = page->Create();
  g_pageHost = nullptr;
  m_pages.AddTail(page);
  if (w != nullptr) {
    ::SetParent(w, m_hWnd);
    SIZE size{m_rectPages.Width(), m_rectPages.Height()};
    page->SetPageSize(&size);
    ::SetWindowPos(w, nullptr, m_rectPages.left, m_rectPages.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    page->UpdateControls();
    const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (m_pages.GetCount() == 1) {
      ::SetWindowPos(w, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
      m_pCurrent = page;
    } else {
      ::SetWindowPos(w, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW);
    }
  }
  InvalidateTabs();
}

void CRolodex::RemoveAllPages() {
  for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr;) {
    auto* page = static_cast<RE_IPropertyPage*>(m_pages.GetNext(pos));
    // The window leaves the container before Destroy, so a page that keeps its window there does
    // not lose it along with the container's children.
    if (HWND w = page->GetHwnd()) {
      ::ShowWindow(w, SW_HIDE);
      ::SetParent(w, nullptr);
    }
    page->Destroy();
  }
  m_pages.RemoveAll();
  m_pCurrent = nullptr;
  InvalidateTabs();
}

// Returns FALSE and keeps the current page when that page may not be left. The owner's check, if
// set, replaces the plain SaveControls. A null or already current page counts as selected.
BOOL CRolodex::SelectPage(RE_IPropertyPage* page, BOOL moveFocus) {
  if (page == m_pCurrent || page == nullptr) return TRUE;
  if (m_pCurrent != nullptr) {
    BOOL mayLeave = m_pfnLeaveCheck != nullptr ? m_pfnLeaveCheck(m_pLeaveOwner, m_pCurrent) : m_pCurrent->SaveControls() == S_OK;
    if (!mayLeave) return FALSE;
  }
  for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr;) {
    auto* other = static_cast<RE_IPropertyPage*>(m_pages.GetNext(pos));
    if (other != page && other->GetHwnd() != nullptr) ::ShowWindow(other->GetHwnd(), SW_HIDE);
  }
  page->UpdateControls();
  if (HWND w = page->GetHwnd()) {
    ::SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    m_pCurrent = page;
    if (moveFocus) ::SetFocus(w);
  } else {
    m_pCurrent = page;
  }
  InvalidateTabs();
  return TRUE;
}

BOOL CRolodex::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  return TRUE;
}

void CRolodex::DrawTab(CDC* dc, int index, RE_IPropertyPage* page) {
  CRect r = GetTabRect(index);
  const bool current = page == m_pCurrent;
  dc->FillSolidRect(&r, RGB(192, 192, 192));
  CPen white(PS_SOLID, 1, RGB(255, 255, 255)), grey(PS_SOLID, 1, RGB(128, 128, 128)), black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = dc->SelectObject(&white);
  // White up the left side and along the top (the corners cut), shadow down the right.
  dc->MoveTo(r.left, r.bottom - (current ? 0 : 1));
  dc->LineTo(r.left, r.top + 2);
  dc->LineTo(r.left + 2, r.top);
  dc->LineTo(r.right - 2, r.top);
  dc->SelectObject(&black);
  dc->LineTo(r.right - 1, r.top + 1);
  dc->LineTo(r.right - 1, r.bottom);
  dc->SelectObject(&grey);
  dc->MoveTo(r.right - 2, r.top + 1);
  dc->LineTo(r.right - 2, r.bottom);
  // The pens are deleted on return, and GDI does not delete a pen that is still selected into a
  // device context.
  dc->SelectObject(old);

  char caption[51] = {};
  page->GetCaption(caption, sizeof caption);
  CFont* oldFont = dc->SelectObject(SharedFont(0));
  dc->SetBkMode(TRANSPARENT);
  CRect text = r;
  text.DeflateRect(2, 1);
  HWND w = page->GetHwnd();
  const bool enabled = w == nullptr || ::IsWindowEnabled(w);
  const COLORREF greyText = ::GetSysColor(COLOR_GRAYTEXT);
  if (enabled) {
    dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(caption, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  } else if (greyText != 0 && greyText != RGB(192, 192, 192)) {
    dc->SetTextColor(greyText);
    dc->DrawText(caption, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  } else {
    CSize extent = dc->GetTextExtent(caption, lstrlenA(caption));
    ::GrayStringA(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(caption), 0,
                  text.left + (text.Width() - extent.cx) / 2, text.top + (text.Height() - extent.cy) / 2, 0, 0);
  }
  dc->SelectObject(oldFont);
}

void CRolodex::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, RGB(192, 192, 192));
  // The page frame: raised, its top line broken under the current tab.
  CRect f = m_rectFrame;
  CPen white(PS_SOLID, 1, RGB(255, 255, 255)), grey(PS_SOLID, 1, RGB(128, 128, 128)), black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = pDC->SelectObject(&white);
  pDC->MoveTo(f.left, f.bottom - 1);
  pDC->LineTo(f.left, f.top);
  pDC->LineTo(f.right - 1, f.top);
  pDC->SelectObject(&black);
  pDC->LineTo(f.right - 1, f.bottom - 1);
  pDC->LineTo(f.left - 1, f.bottom - 1);
  pDC->SelectObject(&grey);
  pDC->MoveTo(f.right - 2, f.top + 1);
  pDC->LineTo(f.right - 2, f.bottom - 2);
  pDC->LineTo(f.left, f.bottom - 2);
  pDC->SelectObject(old);
  int index = 0, currentIndex = -1;
  for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr; ++index) {
    auto* page = static_cast<RE_IPropertyPage*>(m_pages.GetNext(pos));
    if (page == m_pCurrent)
      currentIndex = index;
    else
      DrawTab(pDC, index, page);
  }
  if (currentIndex >= 0) {
    DrawTab(pDC, currentIndex, m_pCurrent);
    CRect t = GetTabRect(currentIndex);
    // Opens the frame's top line under the current tab but keeps the tab's sides. For a tab from 3
    // to 87 the fill covers 4 to 84, leaving white at 3, grey at 85 and black at 86.
    pDC->FillSolidRect(t.left + 1, f.top, t.Width() - 3, 1, RGB(192, 192, 192));
  }
}

void CRolodex::OnLButtonDown(UINT, CPoint point) {
  int index = HitTab(point);
  if (index < 0) return;
  auto* page = static_cast<RE_IPropertyPage*>(m_pages.GetAt(m_pages.FindIndex(index)));
  HWND w = page->GetHwnd();
  if (w != nullptr && !::IsWindowEnabled(w)) {
    ::MessageBeep(0);
    return;
  }
  SelectPage(page, TRUE);
}

// Hands the focus on to the current page. The flag stops a loop should the focus come back while
// SetFocus is still running.
void CRolodex::OnSetFocus(CWnd*) {
  if (m_bInFocus || m_pCurrent == nullptr || m_pCurrent->GetHwnd() == nullptr) return;
  m_bInFocus = TRUE;
  ::SetFocus(m_pCurrent->GetHwnd());
  m_bInFocus = FALSE;
}

int CRolodex::OnMouseActivate(CWnd*, UINT, UINT) { return IsWindowEnabled() ? MA_ACTIVATE : MA_NOACTIVATE; }

// ---------------------------------------------------------------- CPropertyPageDialog

IMPLEMENT_DYNAMIC(CPropertyPageDialog, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPageDialog, CDialog)
  ON_WM_DESTROY()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertyPageDialog::CPropertyPageDialog(UINT templateID, CWnd* parent) : CDialog(templateID, parent) {}
CPropertyPageDialog::~CPropertyPageDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CPropertyPageDialog::DoDataExchange(CDataExchange*) {}

// Takes the template's client area as the page size and adds the margins that CRolodex::Layout
// takes off again. With a text height of 13 the top grows by 32 while Layout uses 29, so pages get
// 3 pixels more height than the template has.
BOOL CPropertyPageDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  Give3DLook(m_hWnd);
  CRect client;
  GetClientRect(&client);
  CPoint origin = client.TopLeft();
  ClientToScreen(&origin);
  CRect grown = client;
  grown.left -= 8;
  grown.right += 8;
  grown.bottom += 8;
  grown.top -= BoldTextHeight() + 19;
  CRect window = grown;
  CalcWindowRect(&window);  // the dialog's frame around the grown client area
  SetWindowPos(nullptr, origin.x, origin.y, window.Width(), window.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(&client);
  m_pRolodex = new CRolodex;
  if (!m_pRolodex->Create(client, this, RE_IDW_ROLODEX)) {
    delete m_pRolodex;
    m_pRolodex = nullptr;
  }
  return TRUE;
}

// Needs the container made in OnInitDialog, so an override adds its pages after the base call;
// without a container the page is ignored.
void CPropertyPageDialog::AddPage(RE_IPropertyPage* page) {
  if (m_pRolodex == nullptr) return;
  m_pRolodex->AddPage(page);
  m_pRolodex->SetFocus();
}

void CPropertyPageDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CPropertyPageDialog::OnCancel() { EndDialog(IDCANCEL); }

// The dialog is created modeless, so the EndDialog of Windows does not apply. Clearing m_bRunning
// stops the loop in RunModal, which then destroys the window.
void CPropertyPageDialog::EndDialog(int result) {
  m_nResult = result;
  m_bRunning = FALSE;
}

namespace {

// The enabled button with this ID inside `owner`, or NULL.
HWND PdEnabledButton(HWND owner, int id) {
  HWND b = owner != nullptr ? ::GetDlgItem(owner, id) : nullptr;
  return b != nullptr && ::IsWindowEnabled(b) ? b : nullptr;
}

// The default button of a dialog (DM_GETDEFID), or 0.
int PdDefaultID(HWND dialog) {
  LRESULT def = ::SendMessageA(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
}

}  // namespace

// TRUE means the message is used up and must not be dispatched. Enter is handled first, then Alt
// with a tab's letter, then the page's dialog keys and last the dialog's own.
BOOL CPropertyPageDialog::FilterMessage(MSG* msg) {
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  RE_IPropertyPage* top = m_pRolodex != nullptr ? m_pRolodex->GetCurrentPage() : nullptr;
  HWND page = top != nullptr ? top->GetHwnd() : nullptr;
  // A control that asks for Enter itself (a combo box whose list is dropped chooses the list's
  // item with it) gets it through the dialog keys below.
  const bool controlTakesEnter =
      msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      (::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTMESSAGE) != 0;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && !controlTakesEnter) {
    // Enter clicks the default button: the page's first, then the dialog's.
    HWND owner = nullptr, button = nullptr;
    if (page != nullptr) {
      int id = PdDefaultID(page);
      if (id != 0 && (button = PdEnabledButton(page, id)) != nullptr) owner = page;
    }
    if (button == nullptr) {
      int id = PdDefaultID(m_hWnd);
      if (id != 0 && (button = PdEnabledButton(m_hWnd, id)) != nullptr) owner = m_hWnd;
    }
    if (button != nullptr)
      ::PostMessageA(owner, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
  }
  // For letters and digits the virtual key equals the character code of the capital or digit. "&&"
  // is a literal ampersand and is stepped over: in "Cut && &Paste" Alt+P selects the page. Taking
  // the key here also keeps TranslateMessage from making a WM_SYSCHAR for a control's mnemonic.
  if (msg->message == WM_SYSKEYDOWN && m_pRolodex != nullptr) {
    const UINT key = static_cast<UINT>(msg->wParam);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
      for (POSITION pos = m_pRolodex->GetHeadPosition(); pos != nullptr;) {
        RE_IPropertyPage* candidate = m_pRolodex->GetNext(pos);
        char caption[129] = {};
        candidate->GetCaption(caption, sizeof caption);
        const char* amp = strchr(caption, '&');
        while (amp != nullptr && amp[1] == '&') amp = strchr(amp + 2, '&');
        if (amp == nullptr || static_cast<UINT>(toupper(static_cast<unsigned char>(amp[1]))) != key) continue;
        if (candidate != top) m_pRolodex->SelectPage(candidate, TRUE);
        return TRUE;
      }
    }
  }
  // The page is a dialog of its own, so Tab and the arrow keys are first tried among its controls.
  if (page != nullptr && (msg->hwnd == page || ::IsChild(page, msg->hwnd)) && ::IsDialogMessageA(page, msg)) return TRUE;
  return ::IsDialogMessageA(m_hWnd, msg);
}

int CPropertyPageDialog::RunModal() {
  RU_CDisableWindows disabled;
  disabled.Disable();
  if (!Create(m_lpszTemplateName, m_pParentWnd)) {
    disabled.Enable();
    return -1;
  }
  m_bRunning = TRUE;
  ShowWindow(SW_SHOW);
  while (m_bRunning && m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
    MSG msg;
    int got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessage has taken WM_QUIT from the queue; posting it again lets the program's outer
      // loop end too.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (FilterMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // Enabled before the dialog is destroyed: with its owner still disabled, Windows would hand the
  // activation to some other window.
  disabled.Enable();
  CWnd* back = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
  if (back != nullptr && back->m_hWnd != nullptr) {
    back->EnableWindow(TRUE);
    back->SetFocus();
  }
  if (m_hWnd != nullptr) DestroyWindow();
  return m_nResult;
}

// Closing acts as Cancel, sent to the page if it has an enabled Cancel button and otherwise to the
// dialog, whose OnCancel ends the loop.
void CPropertyPageDialog::OnClose() {
  RE_IPropertyPage* top = m_pRolodex != nullptr ? m_pRolodex->GetCurrentPage() : nullptr;
  HWND page = top != nullptr ? top->GetHwnd() : nullptr;
  HWND target = page != nullptr && PdEnabledButton(page, IDCANCEL) != nullptr ? page : m_hWnd;
  ::PostMessageA(target, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// WM_DESTROY reaches the dialog before its children go, so the pages can still be removed in
// order. The container is destroyed after this handler and deletes itself, hence just the pointer
// is cleared.
void CPropertyPageDialog::OnDestroy() {
  if (m_pRolodex != nullptr) m_pRolodex->RemoveAllPages();
  CDialog::OnDestroy();
  m_pRolodex = nullptr;
}
