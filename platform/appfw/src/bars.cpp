// Control bars: layout in their frame (WM_SIZEPARENT), idle updates of their items through the
// frame's command routing (WM_IDLEUPDATECMDUI), the tool bar, the status bar and the dialog bar.
#include "appfw/bars.h"

#include <algorithm>

#include "appfw/gdi.h"
#include "appfw/modulestate.h"
#include "frameprompt.h"

// ---- Layout of the bars in their parent --------------------------------------------------------

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
  // Each child bar with an id in the range takes its side of the space left; the window with
  // nIDLeftOver gets what remains (reposQuery: only tell the caller the rectangle).
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = bStretch;
  // Without a handle, OnSizeParent still takes each bar's space from the rectangle but moves
  // nothing, which is how a query works. The 8 is a starting size that grows when needed.
  layout.hDWP = (nFlag & reposQuery) ? nullptr : ::BeginDeferWindowPos(8);
  if (lpRectClient) {
    layout.rect = *lpRectClient;
  } else {
    ::GetClientRect(m_hWnd, &layout.rect);
  }
  // Here lpRectParam holds four margins, not a rectangle: its right and bottom are subtracted from
  // the edges.
  if (nFlag == reposExtra && lpRectParam) {
    layout.rect.left += lpRectParam->left;
    layout.rect.top += lpRectParam->top;
    layout.rect.right -= lpRectParam->right;
    layout.rect.bottom -= lpRectParam->bottom;
  }
  HWND leftOver = nullptr;
  // The order of the children decides who takes space first. In a 300 by 200 client area, a top
  // bar 28 high and then a bottom bar 20 high leave the rows from 28 to 180. A left bar that
  // follows them fits between the two.
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
    if (id == nIDLeftOver) leftOver = child;
    if (id >= nIDFirst && id <= nIDLast && CWnd::FromHandlePermanent(child))
      ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  // With bStretch the caller gets the space left over; without it, a rectangle at the origin with
  // the size that the bars themselves need.
  if (nFlag & reposQuery) {
    if (lpRectParam) {
      if (bStretch)
        *lpRectParam = layout.rect;
      else
        ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
    }
    return;
  }
  if (leftOver) {
    RECT r = layout.rect;
    // The bars can use up more than a small frame has, and the remaining window must not get a
    // negative size.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    // DeferWindowPos may return a different handle, or null on failure, so the result replaces the
    // old one. The bars do the same through the layout structure.
    layout.hDWP = ::DeferWindowPos(layout.hDWP, leftOver, nullptr, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  // Every child with a command-like id gets the state its handler gives (buttons are enabled
  // or disabled; a control without a handler stays as it is unless bDisableIfNoHndler).
  CCmdUI state;
  CWnd wndTemp;
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
    // Controls without an id of their own, such as static text with -1, have no command to ask
    // about. OK and Cancel are left to the dialog.
    if (id == 0 || id == static_cast<UINT>(-1) || id == IDOK || id == IDCANCEL) continue;
    state.m_nID = id;
    state.m_pOther = CWnd::FromHandle(child);
    state.m_pMenu = nullptr;
    // The last argument is limited to controls that report themselves as buttons, so an edit box
    // without a handler stays enabled even with bDisableIfNoHndler.
    state.DoUpdate(pTarget, bDisableIfNoHndler && (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON));
  }
}

// ---- CControlBar ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;
// Each derived bar destroys its window in its own destructor too. By the time this one runs, the
// derived part is gone and its message handlers would no longer be called.
CControlBar::~CControlBar() {
  if (m_hWnd) DestroyWindow();
}

// A bar with m_bAutoDelete set must have been made with new, and nothing may use it once its
// window is gone.
void CControlBar::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// The CBRS bits stay in m_dwStyle and must not reach the window, where the control would read them
// as styles of its own. The CCS bits stop the common control from placing and sizing itself, which
// is the work of OnSizeParent.
DWORD CControlBar::BarWindowStyle(DWORD dwStyle) {
  return (dwStyle & ~static_cast<DWORD>(CBRS_ALL)) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
  if (m_dwStyle == dwStyle) return;
  m_dwStyle = dwStyle;
  if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
}

int CControlBar::GetCount() const { return 0; }

CFrameWnd* CControlBar::GetDockingFrame() const { return GetParentFrame(); }

// 32767 stands for as long as possible; OnSizeParent cuts it down to the space available.
CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size;
  size.cx = (bStretch && bHorz) ? 32767 : 0;
  size.cy = (bStretch && !bHorz) ? 32767 : 0;
  return size;
}

void CControlBar::DoPaint(CDC*) {}

// Takes this bar's strip from layout->rect and leaves the rest for the next bar. For a bar 28 high
// at the top of (0, 0, 300, 200), the bar gets (0, 0, 300, 28) and the rest becomes (0, 28, 300,
// 200). A hidden bar takes nothing.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  DWORD style = GetStyle();
  if (!(style & WS_VISIBLE)) return 0;
  // A bar owned by a window other than its parent (an in-place object's bar in its container's
  // frame) is placed by its owner.
  if (m_hWndOwner && m_hWndOwner != ::GetParent(m_hWnd)) return 0;
  const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  // A bar without any alignment counts as horizontal and goes to the top.
  const BOOL horz = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0 || align == 0;
  CSize size = CalcFixedLayout(layout->bStretch, horz);
  CRect r(layout->rect);
  CSize avail = r.Size();
  if (horz) {
    size.cx = std::min<LONG>(size.cx, avail.cx);
    // When earlier bars have used up the space, the height left can be below zero. The bar then
    // gets a height of 0, since a negative one would hand space back to the rest.
    size.cy = std::min<LONG>(size.cy, std::max<LONG>(avail.cy, 0));
    if (align & CBRS_ALIGN_BOTTOM) {
      r.top = r.bottom - size.cy;
      layout->rect.bottom -= size.cy;
    } else {
      r.bottom = r.top + size.cy;
      layout->rect.top += size.cy;
    }
    r.right = r.left + size.cx;
    // Bars on the same axis stack, so their thicknesses add up, while the length needed is that of
    // the longest.
    layout->sizeTotal.cy += size.cy;
    layout->sizeTotal.cx = std::max<LONG>(layout->sizeTotal.cx, size.cx);
  } else {
    size.cy = std::min<LONG>(size.cy, avail.cy);
    size.cx = std::min<LONG>(size.cx, std::max<LONG>(avail.cx, 0));
    if (align & CBRS_ALIGN_RIGHT) {
      r.left = r.right - size.cx;
      layout->rect.right -= size.cx;
    } else {
      r.right = r.left + size.cx;
      layout->rect.left += size.cx;
    }
    r.bottom = r.top + size.cy;
    layout->sizeTotal.cx += size.cx;
    layout->sizeTotal.cy = std::max<LONG>(layout->sizeTotal.cy, size.cy);
  }
  // Null for a query, where the rectangle and the totals above are the whole result.
  if (layout->hDWP)
    layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                                    SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// Hidden bars are skipped, as their state cannot be seen. The commands go to the owner when it is
// a frame, otherwise to the frame around the bar. wParam carries the flag for disabling items
// without a handler.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!(GetStyle() & WS_VISIBLE)) return 0;
  CFrameWnd* target = dynamic_cast<CFrameWnd*>(GetOwner());
  if (!target) target = GetParentFrame();
  if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  return 0;
}

void CControlBar::OnInitialUpdate() {}

// ---- CToolBar ---------------------------------------------------------------------------------------

namespace {

// The state of a tool bar button for its command.
class BarsToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    HWND bar = m_pOther->m_hWnd;
    ::SendMessageA(bar, TB_ENABLEBUTTON, m_nID, MAKELONG(bOn ? TRUE : FALSE, 0));
  }
  // Both messages are sent each time so that an old state is cleared: 2 removes the check and sets
  // the indeterminate look, 1 does the reverse, and 0 clears both.
  void SetCheck(int nCheck) override {
    HWND bar = m_pOther->m_hWnd;
    ::SendMessageA(bar, TB_CHECKBUTTON, m_nID, MAKELONG(nCheck == 1, 0));
    ::SendMessageA(bar, TB_INDETERMINATE, m_nID, MAKELONG(nCheck == 2, 0));
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCTSTR) override {}
};

// The state of a status bar pane for its command.
class BarsStatusCmdUI : public CCmdUI {
 public:
  // A pane has no enabled state of its own in the control. The style bit is kept in the pane, and
  // ApplyPane turns it into shown or hidden text.
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
    if (!bOn) style |= SBPS_DISABLED;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
  }
  void SetCheck(int nCheck) override {
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
    if (nCheck) style |= SBPS_POPOUT;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCTSTR lpszText) override {
    static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText);
  }
};

constexpr UINT kToolBarFlyByTimer = 0xE000;

}  // namespace

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

CToolBar::CToolBar() = default;

CToolBar::~CToolBar() {
  if (m_hWnd) DestroyWindow();
  // The control does not free the image list it was given, so the bar does so, after the window
  // that draws from it is gone.
  if (m_hImageList) ImageList_Destroy(m_hImageList);
}

// The control must be told the size of TBBUTTON before any button is added, so that message comes
// straight after creation. An owner or sizes set before the window existed are passed on here.
BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  DWORD wndStyle = BarWindowStyle(dwStyle);
  if (m_dwStyle & CBRS_TOOLTIPS) wndStyle |= TBSTYLE_TOOLTIPS;
  CRect rect;
  if (!CWnd::Create(TOOLBARCLASSNAMEA, nullptr, wndStyle, rect, pParentWnd, nID)) return FALSE;
  ::SendMessageA(m_hWnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  if (m_hWndOwner) ::SendMessageA(m_hWnd, TB_SETPARENT, reinterpret_cast<WPARAM>(m_hWndOwner), 0);
  SetSizes(m_sizeButton, m_sizeImage);
  if (CFrameWnd* frame = GetParentFrame()) frame->DelayRecalcLayout();
  return TRUE;
}

// A tool bar control sends its notifications to the window it was told about, so it has to hear of
// a new owner as well.
void CToolBar::SetOwner(CWnd* pOwnerWnd) {
  CControlBar::SetOwner(pOwnerWnd);
  if (m_hWnd) ::SendMessageA(m_hWnd, TB_SETPARENT, reinterpret_cast<WPARAM>(pOwnerWnd->GetSafeHwnd()), 0);
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  // Kept even without a window: Create sends them later, SetBitmap cuts its images by them, and
  // CalcFixedLayout gets the thickness from them.
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  if (!m_hWnd) return;
  ::SendMessageA(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
  ::SendMessageA(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CToolBar::SetHeight(int cyHeight) {
  m_cyTopBorder = m_cyBottomBorder = std::max(0, (cyHeight - m_sizeButton.cy) / 2);
}

BOOL CToolBar::LoadBitmap(LPCTSTR lpszResourceName) {
  HINSTANCE inst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
  HBITMAP bm = inst ? ::LoadBitmapA(inst, lpszResourceName) : nullptr;
  if (!bm) return FALSE;
  SetBitmap(bm);
  ::DeleteObject(bm);
  return TRUE;
}

void CToolBar::SetBitmap(HBITMAP hbmImageWell) {
  // The images are copied into a list of their own; a later bitmap replaces them all.
  HIMAGELIST list = ImageList_Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR24 | ILC_MASK, 16, 16);
  // Pixels of this grey become transparent. The number of images follows from the width: a bitmap
  // 160 pixels wide with images of 16 gives 10.
  ImageList_AddMasked(list, hbmImageWell, RGB(192, 192, 192));
  m_nImages = ImageList_GetImageCount(list);
  // The control gets the new list before the old one is destroyed, so it does not hold a dead
  // handle in between.
  if (m_hWnd) ::SendMessageA(m_hWnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  if (m_hImageList) ImageList_Destroy(m_hImageList);
  m_hImageList = list;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Replaces all buttons. The old ones are deleted first, so the bar is left empty if the new ones
// cannot be added. A null array gives nIDCount separators.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  if (!m_hWnd || nIDCount < 0) return FALSE;
  while (::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0) > 0) ::SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
  std::vector<TBBUTTON> buttons(static_cast<size_t>(nIDCount));
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    TBBUTTON& b = buttons[static_cast<size_t>(i)];
    b = TBBUTTON{};
    b.fsState = TBSTATE_ENABLED;
    UINT id = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
    if (id == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
      // For a separator this field is its width in pixels, not an image.
      b.iBitmap = 6;
    } else {
      b.idCommand = static_cast<int>(id);
      b.fsStyle = TBSTYLE_BUTTON;
      // Separators use up no image: a button, a separator and a button get image 0, none and image
      // 1. The bitmap must therefore hold its images in button order without gaps.
      b.iBitmap = image++;
    }
  }
  if (nIDCount && !::SendMessageA(m_hWnd, TB_ADDBUTTONSA, static_cast<WPARAM>(nIDCount),
                                  reinterpret_cast<LPARAM>(buttons.data())))
    return FALSE;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  if (CFrameWnd* frame = GetParentFrame()) frame->DelayRecalcLayout();
  return TRUE;
}

int CToolBar::GetButtonCount() const {
  return m_hWnd ? static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0)) : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
  int n = GetButtonCount();
  for (int i = 0; i < n; ++i)
    if (GetItemID(i) == nIDFind) return i;
  return -1;
}

// Gives 0 for an index without a button.
UINT CToolBar::GetItemID(int nIndex) const {
  TBBUTTON b{};
  if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return 0;
  return (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(b.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  ::SetRectEmpty(lpRect);
  ::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  TBBUTTON b{};
  ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
  nID = (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(b.idCommand);
  nStyle = GetButtonStyle(nIndex);
  iImage = b.iBitmap;
}

// Joins the control's separate style and state fields into one set of flags, which SetButtonInfo
// splits again. Disabled is the reverse of the control's enabled bit; the other state flags carry
// over directly.
UINT CToolBar::GetButtonStyle(int nIndex) const {
  TBBUTTON b{};
  ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
  UINT style = b.fsStyle & (TBSTYLE_SEP | TBSTYLE_CHECK | TBSTYLE_GROUP);
  if (b.fsState & TBSTATE_CHECKED) style |= TBBS_CHECKED;
  if (b.fsState & TBSTATE_PRESSED) style |= TBBS_PRESSED;
  if (!(b.fsState & TBSTATE_ENABLED)) style |= TBBS_DISABLED;
  if (b.fsState & TBSTATE_INDETERMINATE) style |= TBBS_INDETERMINATE;
  if (b.fsState & TBSTATE_HIDDEN) style |= TBBS_HIDDEN;
  return style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  UINT id, old;
  int image;
  GetButtonInfo(nIndex, id, old, image);
  SetButtonInfo(nIndex, id, nStyle, image);
}

// The button is deleted and a new one inserted at the same place, so everything about it must come
// from the arguments. User data attached to the old button is not carried over.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  TBBUTTON b{};
  b.idCommand = static_cast<int>(nID);
  b.iBitmap = iImage;
  b.fsStyle = static_cast<BYTE>(nStyle & (TBSTYLE_SEP | TBSTYLE_CHECK | TBSTYLE_GROUP));
  b.fsState = 0;
  if (!(nStyle & TBBS_DISABLED)) b.fsState |= TBSTATE_ENABLED;
  if (nStyle & TBBS_CHECKED) b.fsState |= TBSTATE_CHECKED;
  if (nStyle & TBBS_PRESSED) b.fsState |= TBSTATE_PRESSED;
  if (nStyle & TBBS_INDETERMINATE) b.fsState |= TBSTATE_INDETERMINATE;
  if (nStyle & TBBS_HIDDEN) b.fsState |= TBSTATE_HIDDEN;
  ::SendMessageA(m_hWnd, TB_DELETEBUTTON, static_cast<WPARAM>(nIndex), 0);
  ::SendMessageA(m_hWnd, TB_INSERTBUTTONA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  // One row of buttons with the control's 2-pixel margins above and below.
  int length = m_cxLeftBorder + m_cxRightBorder;
  int n = GetButtonCount();
  for (int i = 0; i < n; ++i) {
    CRect r;
    GetItemRect(i, &r);
    // The furthest right edge decides the length. If the last button ends at 230 and the right
    // border is 6, the bar is 236 long. An empty bar keeps just its two borders.
    length = std::max<int>(length, r.right + m_cxRightBorder);
  }
  int thickness = m_sizeButton.cy + 4;
  if (bHorz) return CSize(bStretch ? 32767 : length, thickness);
  return CSize(m_sizeButton.cx + 4, bStretch ? 32767 : length);
}

LRESULT CToolBar::OnSizeParent(WPARAM wParam, LPARAM lParam) { return CControlBar::OnSizeParent(wParam, lParam); }

// The buttons belong to the control and are updated by command id. Real child windows on the bar,
// such as a combo box, are not among them and get their turn through UpdateDialogControls at the
// end.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  BarsToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetButtonCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    UINT id = GetItemID(static_cast<int>(state.m_nIndex));
    if (id == ID_SEPARATOR) continue;
    state.m_nID = id;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

int CToolBar::HitButton(CPoint point) const {
  int n = GetButtonCount();
  for (int i = 0; i < n; ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (r.PtInRect(point) && GetItemID(i) != ID_SEPARATOR) return i;
  }
  return -1;
}

void CToolBar::SetFlyBy(UINT nID) {
  // Mouse moves and timer ticks come often; the frame hears about a prompt when the button
  // changes.
  if (nID == m_nFlyByID) return;
  m_nFlyByID = nID;
  CFrameWnd* frame = GetParentFrame();
  if (frame) frame = AfxPromptFrame(frame);
  if (!frame) return;
  if (nID)
    frame->SendMessage(WM_SETMESSAGESTRING, nID, 0);
  else
    frame->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
}

void CToolBar::OnMouseMove(UINT nFlags, CPoint point) {
  // Fly-by prompts: the message line shows the prompt of the button under the mouse until the
  // mouse leaves it (a timer notices the leaving, as nothing else tells a window).
  if (m_dwStyle & CBRS_FLYBY) {
    int hit = HitButton(point);
    UINT id = hit >= 0 ? GetItemID(hit) : 0;
    SetFlyBy(id);
    // Each move over a button starts the 200 millisecond wait again, because setting a timer with
    // the same id replaces it.
    if (id) ::SetTimer(m_hWnd, kToolBarFlyByTimer, 200, nullptr);
  }
  CControlBar::OnMouseMove(nFlags, point);
}

void CToolBar::OnTimer(UINT nIDEvent) {
  if (nIDEvent != kToolBarFlyByTimer) {
    CControlBar::OnTimer(nIDEvent);
    return;
  }
  POINT pt;
  ::GetCursorPos(&pt);
  ::ScreenToClient(m_hWnd, &pt);
  int hit = HitButton(CPoint(pt));
  // The mouse may also be over another button by now without a move having arrived. The prompt
  // then ends here, and the next move starts the new one.
  if (hit < 0 || GetItemID(hit) != m_nFlyByID) {
    ::KillTimer(m_hWnd, kToolBarFlyByTimer);
    SetFlyBy(0);
  }
}

void CToolBar::OnDestroy() {
  ::KillTimer(m_hWnd, kToolBarFlyByTimer);
  CControlBar::OnDestroy();
}

// ---- CStatusBar -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
  ON_WM_SIZE()
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

CStatusBar::CStatusBar() {
  m_cxLeftBorder = 2;
  m_cxRightBorder = 0;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 0;
}

CStatusBar::~CStatusBar() {
  if (m_hWnd) DestroyWindow();
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  DWORD wndStyle = BarWindowStyle(dwStyle);
  CRect rect;
  if (!CWnd::Create(STATUSCLASSNAMEA, nullptr, wndStyle, rect, pParentWnd, nID)) return FALSE;
  if (CFrameWnd* frame = GetParentFrame()) frame->DelayRecalcLayout();
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  // There is at least one pane, since the window text is kept in pane 0.
  if (nIDCount < 1) nIDCount = 1;
  m_panes.assign(static_cast<size_t>(nIDCount), Pane{ID_SEPARATOR, SBPS_NORMAL, 0, CString()});
  BOOL ok = TRUE;
  HDC dc = ::GetDC(m_hWnd);
  // The width of a pane is measured with the control's own font, so the font should be set before
  // the indicators.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  for (int i = 0; i < nIDCount; ++i) {
    Pane& p = m_panes[static_cast<size_t>(i)];
    p.nID = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
    if (p.nID != ID_SEPARATOR) {
      // A missing string makes the result FALSE, but the pane stays with an empty text and the
      // others are still set up.
      if (!p.strText.LoadString(p.nID)) ok = FALSE;
      SIZE ext{};
      ::GetTextExtentPoint32A(dc, p.strText, p.strText.GetLength(), &ext);
      p.cxText = ext.cx;
    }
  }
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // The first pane stretches over what the others leave.
  if (m_panes[0].nID == ID_SEPARATOR) m_panes[0].nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
  else m_panes[0].nStyle |= SBPS_STRETCH;
  UpdateParts();
  return ok;
}

// Turns the pane widths into the right edges the control expects. With a width of 400, a left
// border of 2, no size box, a stretching pane and two panes with text 30 wide, each fixed pane
// takes 30 + 6 + 4 = 40. The first gets 400 - 2 - 80 = 318, and the edges are 320, 360 and 400.
void CStatusBar::UpdateParts() {
  if (!m_hWnd || m_panes.empty()) return;
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  const int gap = 4, padding = 6;
  int fixed = 0, stretch = 0;
  for (const Pane& p : m_panes) {
    if (p.nStyle & SBPS_STRETCH) ++stretch;
    else fixed += p.cxText + padding + gap;
  }
  // In a window too narrow for the fixed panes the stretching ones shrink to nothing instead of
  // going negative.
  int extra = std::max(0, client.Width() - m_cxLeftBorder - fixed - m_cxSizeBox);
  std::vector<int> rights;
  int x = m_cxLeftBorder;
  for (const Pane& p : m_panes) {
    int w = (p.nStyle & SBPS_STRETCH) ? (stretch ? extra / stretch : 0) : p.cxText + padding + gap;
    x += w;
    rights.push_back(x);
  }
  // -1 lets the last part run to the edge of the window, which also takes up the remainder when
  // several panes share the extra width.
  if (!rights.empty()) rights.back() = -1;
  ::SendMessageA(m_hWnd, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
  // The control's parts may be new or have changed, so every pane sends its text and look again.
  for (int i = 0; i < GetCount(); ++i) ApplyPane(i);
}

// The drawing flags lie above the low byte of the message's wParam, which holds the index, so the
// two can be joined.
void CStatusBar::ApplyPane(int nIndex) {
  const Pane& p = m_panes[static_cast<size_t>(nIndex)];
  UINT type = 0;
  if (p.nStyle & SBPS_NOBORDERS) type |= SBT_NOBORDERS;
  if (p.nStyle & SBPS_POPOUT) type |= SBT_POPOUT;
  // A disabled pane shows no text (the indicators of keys that are off).
  LPCSTR text = (p.nStyle & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(p.strText);
  ::SendMessageA(m_hWnd, SB_SETTEXTA, static_cast<WPARAM>(nIndex) | type, reinterpret_cast<LPARAM>(text));
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_panes[static_cast<size_t>(i)].nID == nIDFind) return i;
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  ::SetRectEmpty(lpRect);
  ::SendMessageA(m_hWnd, SB_GETRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

// The same text again counts as success without a redraw, which avoids flicker. Without a window
// or with bUpdate FALSE the text is just stored, and the next UpdateParts or ApplyPane shows it.
// Null counts as an empty text.
BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  CString text(lpszNewText ? lpszNewText : "");
  if (p.strText == text) return TRUE;
  p.strText = text;
  if (bUpdate && m_hWnd) ApplyPane(nIndex);
  return TRUE;
}

// nIndex must be a valid pane here and in the other pane info and style methods, whereas GetItemID
// and both GetPaneText forms accept any index.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  const Pane& p = m_panes[static_cast<size_t>(nIndex)];
  nID = p.nID;
  nStyle = p.nStyle;
  cxWidth = p.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  p.nID = nID;
  p.nStyle = nStyle;
  p.cxText = cxWidth;
  UpdateParts();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const { return m_panes[static_cast<size_t>(nIndex)].nStyle; }

// Redraws this one pane and leaves the widths alone. A change of SBPS_STRETCH has to go through
// SetPaneInfo, which lays out all panes again.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  if (p.nStyle == nStyle) return;
  p.nStyle = nStyle;
  if (m_hWnd) ApplyPane(nIndex);
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  (void)bHorz;
  HDC dc = ::GetDC(m_hWnd);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // The text height, 3 pixels above and below it, and the top border: a font 13 high with a border
  // of 2 gives 21.
  int cy = tm.tmHeight + 2 * 3 + m_cyTopBorder;
  return CSize(bStretch ? 32767 : 0, cy);
}

LRESULT CStatusBar::OnSizeParent(WPARAM wParam, LPARAM lParam) { return CControlBar::OnSizeParent(wParam, lParam); }

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
  // The control handles its new size first; the parts are computed afterwards because the
  // stretching panes depend on the client width.
  Default();
  (void)nType, (void)cx, (void)cy;
  UpdateParts();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  // The window text is the first pane's (the message line).
  if (CommandToIndex(ID_SEPARATOR) != 0 && GetCount() == 0) return FALSE;
  return SetPaneText(0, reinterpret_cast<LPCSTR>(lParam)) ? TRUE : FALSE;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  CString text = GetPaneText(0);
  // wParam counts the terminator, so "Ready" in a buffer of 4 gives "Rea" and returns 3. A size of
  // 0 gives -1, and nothing is written.
  int n = std::min<int>(text.GetLength(), static_cast<int>(wParam) - 1);
  if (n < 0) return 0;
  memcpy(reinterpret_cast<char*>(lParam), static_cast<LPCSTR>(text), static_cast<size_t>(n));
  reinterpret_cast<char*>(lParam)[n] = 0;
  return n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(0).GetLength(); }

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  BarsStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex].nID;
    // Panes with this id have no command. The first one is normally the message line, whose text
    // comes from WM_SETTEXT.
    if (state.m_nID == ID_SEPARATOR) continue;
    // Panes without a handler keep their state.
    state.DoUpdate(pTarget, FALSE);
  }
  (void)bDisableIfNoHndler;
}

// ---- CDialogBar ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() {
  if (m_hWnd) DestroyWindow();
}

namespace {
// TRUE for WM_INITDIALOG lets the dialog manager choose the first focus; for other messages 0
// leaves the handling to it.
INT_PTR CALLBACK BarsDialogBarProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID) {
  m_dwStyle = nStyle & CBRS_ALL;
  HINSTANCE inst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
  // Attaches this object to the window while it is being created, so it must come directly before
  // the call that creates it.
  AfxHookWindowCreate(this);
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  HWND hwnd = ::CreateDialogParamA(inst, lpszTemplateName, parent, BarsDialogBarProc, 0);
  // A dialog window that was made without being attached to this object is destroyed, since
  // nothing here would own it.
  if (!AfxUnhookWindowCreate() && !m_hWnd) {
    if (hwnd) ::DestroyWindow(hwnd);
    return FALSE;
  }
  if (!hwnd) return FALSE;
  CRect r;
  ::GetWindowRect(hwnd, &r);
  // The template's size, taken before the styles change. CalcFixedLayout gives it to every later
  // layout.
  m_sizeDefault = r.Size();
  ::SetWindowLongA(hwnd, GWL_ID, static_cast<LONG>(nID));
  // The bar has to be a plain child of its frame, so a popup style or a caption from the template
  // is removed.
  DWORD style = static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE));
  style = (style & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD | ((nStyle & WS_VISIBLE) ? WS_VISIBLE : 0);
  ::SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
  if (nStyle & WS_VISIBLE) ::ShowWindow(hwnd, SW_SHOWNA);
  if (CFrameWnd* frame = GetParentFrame()) frame->DelayRecalcLayout();
  return TRUE;
}

// When stretched, the bar keeps the template's size across its direction and fills the space along
// it.
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (bStretch) return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
  return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// With an owner the result is TRUE whatever the owner returns, so the command is not passed to the
// base class as well.
BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The controls' commands go to the frame as the tool bar's buttons do.
  if (CWnd* owner = GetOwner()) return static_cast<BOOL>(owner->SendMessage(WM_COMMAND, wParam, lParam) || TRUE);
  return CControlBar::OnCommand(wParam, lParam);
}
