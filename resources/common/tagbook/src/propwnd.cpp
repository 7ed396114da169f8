// The property window (one per process, owned by the shell's main window) and the resource ID
// field it attaches to a page's ID combo box.
#include <appfw/appfw.h>

#include "groundwork/interfaces.h"
#include "internal.h"
#include "sundries/dialogfont.h"
#include "tagbook/propwnd.h"
#include "winhelp.h"

using namespace tagbook;

namespace {

// Set by the constructor and cleared by the destructor; GetPropertyWindow hands it out, so its
// callers must expect null.
CPropertyWindow* g_propertyWindow = nullptr;
const char kSection[] = "PropertySheet";

// Validate reads "[None]" back as a null ID, so the text must be the same in both places.
CString PwDisplayText(RE_IResourceID* id) {
  if (id == nullptr) return "[None]";
  char* text = nullptr;
  id->GetDisplayText(&text);
  return TakeTaskText(text);
}

// The focus is in a combo box (on it, or on its edit) whose list is dropped: Enter there chooses
// the list's item and belongs to the combo box.
bool PwFocusInDroppedList() {
  HWND focus = ::GetFocus();
  for (HWND w : {focus, focus != nullptr ? ::GetParent(focus) : nullptr}) {
    char name[16] = {};
    if (w != nullptr && ::GetClassNameA(w, name, sizeof name) > 0 && ::lstrcmpiA(name, "ComboBox") == 0 &&
        ::SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0) != 0)
      return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- CResourceIDField

IMPLEMENT_DYNAMIC(CResourceIDField, CWnd)

CResourceIDField::CResourceIDField(CPropertyWindow* window) : m_pWindow(window) {}

// Gives the control its former window procedure back before this object goes. A control that was
// destroyed earlier has already left m_hWnd null.
CResourceIDField::~CResourceIDField() {
  if (m_hWnd != nullptr) UnsubclassWindow();
}

BOOL CResourceIDField::Attach(HWND control, int parseMode) {
  m_nParseMode = parseMode;
  return control != nullptr && SubclassWindow(control);
}

// Leaves the control in one of three states: disabled with the ID shown, editable, or disabled
// with "N/A". Editing needs a dictionary to parse the text, and an ID unless RE_PROP_NONEALLOWED
// is set. Read-only is tested first and wins over RE_PROP_NOID.
void CResourceIDField::SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, DWORD flags) {
  m_pObject = object;
  m_pDoc = doc;
  m_dwFlags = flags;
  m_bFillList = TRUE;
  m_bSkipValidation = FALSE;
  RE_IResourceID* id = object != nullptr ? object->GetResourceID() : nullptr;
  m_pDictionary = doc != nullptr ? doc->GetIDDictionary() : nullptr;
  if (m_hWnd == nullptr) return;
  if (flags & RE_PROP_IDREADONLY) {
    EnableWindow(FALSE);
    SetWindowText(PwDisplayText(id));
  } else if (!(flags & RE_PROP_NOID) && m_pDictionary != nullptr && (id != nullptr || (flags & RE_PROP_NONEALLOWED))) {
    SetWindowText(PwDisplayText(id));
    m_bChanged = FALSE;
    EnableWindow(TRUE);
  } else {
    SendMessage(CB_RESETCONTENT);
    EnableWindow(FALSE);
    SetWindowText("N/A");
  }
  // Cleared last, so that a change notice raised while the text was being set does not count as
  // typing.
  m_bChanged = FALSE;
}

// Checks the text if it was changed. Empty text is refused, "[None]" in any letter case gives a
// null ID where allowed, and other text goes to the dictionary's ParseText. A null result without
// a message becomes IDS_RE_BADIDVALUE. On success the object gets the ID and the field shows it
// anew.
BOOL CResourceIDField::Validate() {
  if (m_pObject == nullptr) return TRUE;
  UINT message = 0;
  // Kept in a local because SetObject below clears m_bChanged, and the document must still be
  // marked as modified at the end.
  const BOOL changed = m_bChanged;
  if (changed) {
    CString text;
    GetWindowText(text);
    text.TrimLeft();
    text.TrimRight();
    RE_IResourceID* id = nullptr;
    if (text.IsEmpty()) {
      message = IDS_RE_IDEMPTY;
    } else if (text.CompareNoCase("[None]") != 0) {
      if (m_pDictionary == nullptr) return TRUE;
      id = m_pDictionary->ParseText(text, &message, m_pObject, m_nParseMode);
      if (id == nullptr && message == 0) message = IDS_RE_BADIDVALUE;
    } else if (!(m_dwFlags & RE_PROP_NONEALLOWED)) {
      message = IDS_RE_NONENOTALLOWED;
    }
    if (message == 0) {
      m_pObject->SetResourceID(id);
      SetObject(m_pDoc, m_pObject, m_dwFlags);
    }
  }
  if (message != 0) {
    // The text stays as typed and is validated again when the field is next left or applied.
    m_bChanged = TRUE;
    StopBox(message);
    if (m_hWnd != nullptr) ::SetFocus(m_hWnd);
    return FALSE;
  }
  m_bChanged = FALSE;
  if (changed && m_pDoc != nullptr) m_pDoc->SetModified(TRUE);
  return TRUE;
}

void CResourceIDField::Notify(UINT code) {
  switch (code) {
    case CBN_SELCHANGE:
    case CBN_EDITCHANGE:
      m_bChanged = TRUE;
      break;
    case CBN_KILLFOCUS:
      // The message box of a failed check can take the focus from the field; without the lock, the
      // CBN_KILLFOCUS that follows would validate a second time.
      if (!m_bSkipValidation && m_pWindow != nullptr && m_pWindow->Lock()) {
        Validate();
        m_pWindow->Unlock();
      }
      m_bSkipValidation = FALSE;
      break;
    case CBN_DROPDOWN:
      m_bFillList = FALSE;
      break;
    default:
      break;
  }
}

// The framework offers the parent's WM_COMMAND to the child control first. TRUE marks it as
// handled, so the page gets no notifications from this combo box.
BOOL CResourceIDField::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_COMMAND) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  Notify(HIWORD(wParam));
  if (pResult != nullptr) *pResult = 0;
  return TRUE;
}

// ---------------------------------------------------------------- CPropertyWindow

IMPLEMENT_DYNAMIC(CPropertyWindow, CFrameWnd)

BEGIN_MESSAGE_MAP(CPropertyWindow, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCACTIVATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_MESSAGE(0x0365, OnCommandHelp)
END_MESSAGE_MAP()

CPropertyWindow::CPropertyWindow(CWnd* owner) {
  g_propertyWindow = this;
  // Set before CreateEx, because OnCreate and OnSize run inside that call and place the container
  // by it.
  m_nCaptionHeight = BoldTextHeight() + 3;
  const int h = BoldTextHeight();
  // 236 x 59 dialog units of the bold 8-point face, the frame around them.
  RU_CDialogFont font(8, "MS Sans Serif", 700, 0);
  CRect r(0, 0, 236, 59);
  font.DialogToPixels(&r);
  r.left -= 8;
  r.top -= h + 19;
  r.right += 8;
  r.bottom += 8;
  // The one-pixel border of a WS_POPUP | WS_BORDER window without a menu.
  r.InflateRect(::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
  // Room for the strip above the container: h + 10 equals m_nCaptionHeight + 7, the offset used in
  // OnCreate and OnSize. With h = 13 that is 23 pixels.
  r.bottom += h + 10;
  CRect ownerRect(0, 0, 0, 0);
  HWND ownerWnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
  if (ownerWnd != nullptr) ::GetWindowRect(ownerWnd, &ownerRect);
  // The window stands 5 pixels to the right of its owner with the tops level: an owner ending at
  // 800 gives a left edge of 805. OnCreate replaces this with a stored position.
  r.OffsetRect(ownerRect.right + 5 - r.left, ownerRect.top - r.top);
  LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
  CreateEx(0, cls, "FM_PSheet", WS_POPUP | WS_BORDER, r.left, r.top, r.Width(), r.Height(), ownerWnd, nullptr);
}

// The window goes first, since OnDestroy still removes the pages and the ID field that work with
// the document and object released below.
CPropertyWindow::~CPropertyWindow() {
  if (m_hWnd != nullptr) DestroyWindow();
  delete m_pIDField;
  m_pIDField = nullptr;
  if (m_pDoc != nullptr) m_pDoc->Release();
  if (m_pObject != nullptr) m_pObject->Release();
  if (g_propertyWindow == this) g_propertyWindow = nullptr;
}

CPropertyWindow* CPropertyWindow::GetPropertyWindow() { return g_propertyWindow; }

void CPropertyWindow::PostNcDestroy() {}  // the shell deletes the object

int CPropertyWindow::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  if (CWinApp* app = AfxGetApp()) {
    int left = static_cast<int>(app->GetProfileInt(kSection, "Left", -1));
    int top = static_cast<int>(app->GetProfileInt(kSection, "Top", -1));
    // -1 marks an entry that is not stored; the stored position is used if both are there.
    if (left != -1 && top != -1) SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CRect client;
  GetClientRect(&client);
  client.top += m_nCaptionHeight + 7;
  m_pRolodex = new CRolodex;
  if (!m_pRolodex->Create(client, this, RE_IDW_ROLODEX)) {
    delete m_pRolodex;
    m_pRolodex = nullptr;
    return -1;
  }
  // From here on a tab change runs ApplyCurrentPage, which checks the ID field as well as the
  // page.
  m_pRolodex->SetLeaveCheck(this, &CPropertyWindow::LeaveCheck);
  m_nState = kNoSelection;
  m_strCaption = LoadText(IDS_RE_NOSELECTION);
  return 0;
}

void CPropertyWindow::OnDestroy() {
  CRect r;
  GetWindowRect(&r);
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(kSection, "Left", r.left);
    app->WriteProfileInt(kSection, "Top", r.top);
  }
  if (m_pRolodex != nullptr) m_pRolodex->RemoveAllPages();
  DeleteIDField();
  Default();
  m_pRolodex = nullptr;  // the view deletes itself with its window
}

void CPropertyWindow::OnSize(UINT, int cx, int cy) {
  Default();
  if (m_pRolodex != nullptr && m_pRolodex->m_hWnd != nullptr)
    m_pRolodex->SetWindowPos(nullptr, 0, m_nCaptionHeight + 7, cx, cy - (m_nCaptionHeight + 7), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPropertyWindow::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  return TRUE;
}

// The window has no system caption: a 7-pixel bar in the activation colour, with the text below it
// at y = 10, takes its place.
void CPropertyWindow::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  dc.FillSolidRect(0, 0, r.Width(), 7, ::GetSysColor(m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  CFont* old = dc.SelectObject(SharedFont(0));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.TextOut(3, 10, m_strCaption, m_strCaption.GetLength());
  dc.SelectObject(old);
}

BOOL CPropertyWindow::OnNcActivate(BOOL bActive) {
  m_bActive = bActive;
  CRect r;
  GetClientRect(&r);
  CRect bar(0, 0, r.Width(), 7);
  InvalidateRect(&bar, FALSE);
  return static_cast<BOOL>(Default());
}

void CPropertyWindow::OnClose() {}  // the user cannot close the window

// DrawFocusRect XORs its pattern, so drawing the same frame twice erases it. The drag methods must
// therefore repeat the last frame at the same place before they draw another or end the drag.
void CPropertyWindow::DrawDragFrame(CPoint topLeft) {
  CRect w;
  GetWindowRect(&w);
  CRect frame(topLeft, w.Size());
  HDC dc = ::GetDC(nullptr);
  ::DrawFocusRect(dc, &frame);
  ::ReleaseDC(nullptr, dc);
}

// A drag starts in the bar at the top. Keeping the pointer's offset stops the frame from jumping:
// with the window at (100, 50) and the pointer at (110, 55) the offset is (10, 5), so a pointer at
// (210, 155) puts the frame at (200, 150).
void CPropertyWindow::OnLButtonDown(UINT, CPoint point) {
  if (point.y > 7) return;
  CRect w;
  GetWindowRect(&w);
  CPoint screen = point;
  ClientToScreen(&screen);
  m_ptDragOffset = screen - w.TopLeft();
  m_ptDragLast = screen - m_ptDragOffset;
  m_bDragging = TRUE;
  SetCapture();
  DrawDragFrame(m_ptDragLast);
}

void CPropertyWindow::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  CPoint next = screen - m_ptDragOffset;
  if (next == m_ptDragLast) return;
  DrawDragFrame(m_ptDragLast);
  m_ptDragLast = next;
  DrawDragFrame(m_ptDragLast);
}

void CPropertyWindow::OnLButtonUp(UINT, CPoint) {
  if (!m_bDragging) return;
  DrawDragFrame(m_ptDragLast);
  m_bDragging = FALSE;
  ReleaseCapture();
  SetWindowPos(nullptr, m_ptDragLast.x, m_ptDragLast.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Escape erases the frame and leaves the window where it was. PreTranslateMessage calls this too,
// as the focus may be in a page's control during a drag.
void CPropertyWindow::OnKeyDown(UINT nChar, UINT, UINT) {
  if (m_bDragging && nChar == VK_ESCAPE) {
    DrawDragFrame(m_ptDragLast);
    m_bDragging = FALSE;
    ReleaseCapture();
    return;
  }
  Default();
}

// The help context is the page's help ID plus 0x20000, so 130 becomes 131202. FALSE reports the
// request as not handled.
LRESULT CPropertyWindow::OnCommandHelp(WPARAM, LPARAM lParam) {
  RE_IPropertyPage* page = GetCurrentPage();
  if (lParam != 0 || page == nullptr) return FALSE;
  UINT help = page->GetHelpID();
  if (help == 0) return FALSE;
  if (CWinApp* app = AfxGetApp()) app->WinHelp(help + 0x20000, HELP_CONTEXT);
  return TRUE;
}

// The window itself takes no keys: the focus goes on to the object's focus field when the page on
// top holds it enabled, else to the page on top.
void CPropertyWindow::OnSetFocus(CWnd* pOldWnd) {
  RE_IPropertyPage* top = m_pRolodex != nullptr ? m_pRolodex->GetCurrentPage() : nullptr;
  HWND page = top != nullptr ? top->GetHwnd() : nullptr;
  if (page == nullptr) {
    CFrameWnd::OnSetFocus(pOldWnd);
    return;
  }
  HWND field = m_nFocusID != 0 ? ::GetDlgItem(page, static_cast<int>(m_nFocusID)) : nullptr;
  // WM_NEXTDLGCTL is used instead of SetFocus because the page then also updates its default
  // button and selects an edit field's text.
  if (field != nullptr && ::IsWindowEnabled(field) && ::IsWindowVisible(field))
    ::SendMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  else
    m_pRolodex->SetFocus();
}

BOOL CPropertyWindow::IsVisible() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }

// Shown and raised without being activated, so the window the user works in keeps the focus.
void CPropertyWindow::Show(BOOL show) {
  if (m_hWnd == nullptr) return;
  if (!show) {
    ShowWindow(SW_HIDE);
    return;
  }
  ShowWindow(SW_SHOWNOACTIVATE);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CPropertyWindow::SetRedraw(BOOL redraw) {
  SendMessage(WM_SETREDRAW, redraw);
  if (redraw) {
    Invalidate(TRUE);
    UpdateWindow();
  }
}

void CPropertyWindow::SetCaptionText(const CString& text) {
  if (text == m_strCaption) return;
  m_strCaption = text;
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CRect band(0, 10, client.Width(), m_nCaptionHeight + 10);
  InvalidateRect(&band, TRUE);
}

void CPropertyWindow::ShowCaptionFor(RE_IPropertyObject* object) {
  char* caption = nullptr;
  if (object != nullptr) object->GetCaption(&caption);
  CString name = TakeTaskText(caption);
  CString text;
  AfxFormatString1(text, IDS_RE_PROPERTIES, name);
  SetCaptionText(text);
}

void CPropertyWindow::DeleteIDField() {
  delete m_pIDField;
  m_pIDField = nullptr;
}

// The destructor releases both pointers, so they are set through Hold and not by plain assignment.
void CPropertyWindow::StoreObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID,
                                  DWORD flags) {
  Hold(m_pDoc, doc);
  Hold(m_pObject, object);
  m_nFocusID = focusID;
  m_nIDControlID = idControlID;
  m_dwObjectFlags = flags;
}

// The ID field works with the document and object, so it is deleted before they are let go.
// Callers set m_nState themselves.
void CPropertyWindow::ClearObject(UINT captionID) {
  SetCaptionText(LoadText(captionID));
  if (m_pRolodex != nullptr) m_pRolodex->RemoveAllPages();
  DeleteIDField();
  m_nFocusID = 0;
  m_nIDControlID = 0;
  Hold(m_pDoc, static_cast<RE_IResourceEditorDoc*>(nullptr));
  Hold(m_pObject, static_cast<RE_IPropertyObject*>(nullptr));
}

void CPropertyWindow::SetNoSelection() {
  if (m_nState == kNoSelection) return;
  ClearObject(IDS_RE_NOSELECTION);
  m_nState = kNoSelection;
}

void CPropertyWindow::SetMultipleSelection() {
  if (m_nState == kMultipleSelection) return;
  ClearObject(IDS_RE_MULTIPLESELECTION);
  m_nState = kMultipleSelection;
}

// Drops the pages of a previous object and starts with none; the caller then adds new ones with
// AddPage. That order is needed because AddPage looks for the ID control by the number stored
// here.
void CPropertyWindow::SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID,
                                DWORD flags) {
  if (m_nState == kObject) {
    if (m_pRolodex != nullptr) m_pRolodex->RemoveAllPages();
    DeleteIDField();
  }
  m_bLocked = FALSE;
  StoreObject(doc, object, focusID, idControlID, flags);
  ShowCaptionFor(object);
  m_nState = kObject;
}

// Keeps the pages and has them reload their controls. The tabs are redrawn because a reload can
// change their captions.
void CPropertyWindow::UpdateObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID,
                                   DWORD flags) {
  StoreObject(doc, object, focusID, idControlID, flags);
  ShowCaptionFor(object);
  if (m_pRolodex != nullptr) {
    for (POSITION pos = m_pRolodex->GetHeadPosition(); pos != nullptr;) m_pRolodex->GetNext(pos)->UpdateControls();
    m_pRolodex->InvalidateTabs();
  }
  if (m_pIDField != nullptr) m_pIDField->SetObject(m_pDoc, m_pObject, m_dwObjectFlags);
}

// Attaches the ID field if the page contains the ID control. A later page with the same control
// takes the field over, so there is at most one.
void CPropertyWindow::AddPage(RE_IPropertyPage* page) {
  if (m_pRolodex == nullptr || page == nullptr) return;
  m_pRolodex->AddPage(page);
  HWND w = page->GetHwnd();
  HWND control = m_nIDControlID != 0 && w != nullptr ? ::GetDlgItem(w, static_cast<int>(m_nIDControlID)) : nullptr;
  if (control != nullptr) {
    DeleteIDField();
    m_pIDField = new CResourceIDField(this);
    m_pIDField->Attach(control, static_cast<int>(m_dwIDFieldFlags));
    m_pIDField->SetObject(m_pDoc, m_pObject, m_dwObjectFlags);
  }
  if (!IsVisible() && IsWindowEnabled()) Show(TRUE);
}

BOOL CPropertyWindow::HasPage(RE_IPropertyPage* page) const { return m_pRolodex != nullptr && m_pRolodex->HasPage(page); }

RE_IPropertyPage* CPropertyWindow::GetCurrentPage() const { return m_pRolodex != nullptr ? m_pRolodex->GetCurrentPage() : nullptr; }

// The match is exact, including letter case and an '&' in the caption. The focus stays where it
// is.
void CPropertyWindow::SelectPageByCaption(LPCSTR caption) {
  if (m_pRolodex == nullptr || caption == nullptr) return;
  for (POSITION pos = m_pRolodex->GetHeadPosition(); pos != nullptr;) {
    RE_IPropertyPage* page = m_pRolodex->GetNext(pos);
    char text[129] = {};
    page->GetCaption(text, sizeof text);
    if (strcmp(text, caption) == 0) {
      m_pRolodex->SelectPage(page, FALSE);
      return;
    }
  }
}

// AddPage passes this on when it attaches the ID field, so it must be set earlier; a field already
// attached keeps its mode.
DWORD CPropertyWindow::SetIDFieldFlags(DWORD flags) {
  m_dwIDFieldFlags = flags;
  return flags;
}

// Starts editing with a typed character: the first page with an enabled control of the focus ID is
// brought up and the control's text is replaced. If the current page cannot be left, the character
// is dropped.
void CPropertyWindow::TypeIntoFocusField(UINT ch) {
  if (m_pRolodex == nullptr || m_nFocusID == 0) return;
  for (POSITION pos = m_pRolodex->GetHeadPosition(); pos != nullptr;) {
    RE_IPropertyPage* page = m_pRolodex->GetNext(pos);
    HWND w = page->GetHwnd();
    HWND control = w != nullptr ? ::GetDlgItem(w, static_cast<int>(m_nFocusID)) : nullptr;
    if (control == nullptr || !::IsWindowEnabled(control)) continue;
    if (!m_pRolodex->SelectPage(page, FALSE)) return;
    ::SetFocus(control);
    ::SetWindowTextA(control, "");
    // A combo box passes the focus to its inner edit control, and the character has to go there.
    HWND target = ::GetFocus() != nullptr && ::IsChild(control, ::GetFocus()) ? ::GetFocus() : control;
    ::SendMessageA(target, WM_CHAR, ch, 1);
    return;
  }
}

BOOL CPropertyWindow::ValidateIDField() {
  if (m_pIDField == nullptr || m_pObject == nullptr) return TRUE;
  if (m_bLocked) return FALSE;
  m_bLocked = TRUE;
  BOOL ok = m_pIDField->Validate();
  m_bLocked = FALSE;
  return ok;
}

// Shows the object's ID again and discards text that was typed but not stored.
void CPropertyWindow::RefreshIDField() {
  if (m_pIDField != nullptr && m_pObject != nullptr) m_pIDField->SetObject(m_pDoc, m_pObject, m_dwObjectFlags);
}

// Holds for the next CBN_KILLFOCUS, which clears the flag again; so does setting an object in the
// field.
CResourceIDField* CPropertyWindow::SkipIDValidationOnce() {
  if (m_pIDField != nullptr) m_pIDField->SkipNextValidation();
  return m_pIDField;
}

// A flag and not a count: a second Lock fails until Unlock, so a caller that got TRUE must unlock
// on each way out.
BOOL CPropertyWindow::Lock() {
  if (m_bLocked) return FALSE;
  m_bLocked = TRUE;
  return TRUE;
}

// Calls nest: after two calls with FALSE, the first TRUE leaves the count at 1 and returns FALSE,
// the second returns TRUE. Until then Enter does not apply the page.
BOOL CPropertyWindow::EnableUpdates(BOOL enable) {
  if (enable)
    --m_nUpdateDisable;
  else
    ++m_nUpdateDisable;
  return m_nUpdateDisable == 0;
}

// The ID field is checked before the page is saved, so a bad ID leaves the page unsaved. FALSE
// also comes back while the lock is held; having no page counts as saved.
BOOL CPropertyWindow::ApplyCurrentPage() {
  if (!Lock()) return FALSE;
  if (m_pIDField != nullptr && !m_pIDField->Validate()) {
    Unlock();
    return FALSE;
  }
  RE_IPropertyPage* page = GetCurrentPage();
  BOOL ok = page == nullptr || page->SaveControls() == S_OK;
  Unlock();
  return ok;
}

BOOL CPropertyWindow::LeaveCheck(void* owner, RE_IPropertyPage*) { return static_cast<CPropertyWindow*>(owner)->ApplyCurrentPage(); }

BOOL CPropertyWindow::FocusInside() const {
  HWND focus = ::GetFocus();
  return focus != nullptr && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

// 0 lets the activation go on, MA_NOACTIVATEANDEAT refuses it and swallows the click. The page is
// applied when the focus is inside and the other window belongs to the same thread but lies
// outside this one.
int CPropertyWindow::ConfirmActivation(HWND window) {
  if (m_bLocked) return MA_NOACTIVATEANDEAT;
  if (m_nState != kObject || !FocusInside()) return 0;
  if (window != nullptr && ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId() && window != m_hWnd &&
      !::IsChild(m_hWnd, window))
    return ApplyCurrentPage() ? 0 : MA_NOACTIVATEANDEAT;
  return 0;
}

BOOL CPropertyWindow::PreTranslateMessage(MSG* pMsg) {
  if (m_bDragging && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    OnKeyDown(VK_ESCAPE, 1, 0);
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // Bit 30 of lParam is set if the key was already down, so holding Enter applies the page once.
    const bool repeating = (pMsg->lParam & 0x40000000) != 0;
    if (m_nUpdateDisable == 0 && !m_bLocked && m_nState == kObject && FocusInside() && !PwFocusInDroppedList() &&
        ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_MENU) >= 0 && !repeating) {
      // The focus goes back to the object after a successful apply; Enter is used up either way.
      if (ApplyCurrentPage() && m_pObject != nullptr) m_pObject->ReturnFocus();
      return TRUE;
    }
  }
  return CFrameWnd::PreTranslateMessage(pMsg);
}
