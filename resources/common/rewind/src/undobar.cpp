// The undo tool bar and its drop-down list of actions.
#include <appfw/appfw.h>

#include "rewind/undobar.h"
#include "sundries/dialogfont.h"
#include "sundries/windows.h"

namespace {

// Lets the user pick how many recorded actions to undo or redo at once. A right press on the tool
// bar collects the descriptions and calls Run, which shows a popup and pumps messages until it
// closes. Meanwhile the list box turns mouse positions into a count of chosen rows, and each
// change goes to the popup, which repaints the affected rows and the label. Close fixes the final
// count and destroys the windows, which ends the loop; the tool bar then passes a positive count
// to the manager.
const char kPopupClass[] = "UR_UndoPopup";
const char kListClass[] = "UndoRedoList";
const int kListID = 100;

// Used both to measure and to draw the rows, so their height fits the text. The shared fonts are
// created when the first request finds none.
CFont* UbBoldFont() {
  if (RU_GetSharedFont(0, nullptr, nullptr) == nullptr) RU_CreateSharedFonts();
  return RU_GetSharedFont(0, nullptr, nullptr);
}

bool UbRegisterClasses() {
  static bool done = false;
  if (done) return true;
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kPopupClass;
  if (!::RegisterClassA(&wc)) return false;
  // The list: the system's list box class under a name of its own, without class styles.
  WNDCLASSA list{};
  // Copying the system class keeps its window procedure, so the LB_ messages and CListBox calls
  // work on the renamed class.
  if (!::GetClassInfoA(nullptr, "LISTBOX", &list)) return false;
  list.style = 0;
  list.hInstance = instance;
  list.lpszClassName = kListClass;
  if (!::RegisterClassA(&list)) return false;
  done = true;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- UR_CToolBar

IMPLEMENT_DYNAMIC(UR_CToolBar, CToolBar)

BEGIN_MESSAGE_MAP(UR_CToolBar, CToolBar)
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

UR_CToolBar::UR_CToolBar(UR_CActionStateHolder* holder) : m_pHolder(holder) {}

void UR_CToolBar::OnRButtonDown(UINT, CPoint point) {
  const int index = HitButton(point);
  if (index >= 0 && m_pHolder != nullptr && !(GetButtonStyle(index) & TBBS_DISABLED)) {
    const UINT id = GetItemID(index);
    if (id == UR_ID_EDIT_UNDO || id == UR_ID_EDIT_REDO) {
      CStringList descriptions;
      if (id == UR_ID_EDIT_UNDO)
        m_pHolder->FillUndoList(descriptions);
      else
        m_pHolder->FillRedoList(descriptions);
      CPoint cursor;
      ::GetCursorPos(&cursor);
      // An empty list opens no popup. Run returns once the popup has closed, so the actions are
      // carried out after its windows are gone.
      const int n = descriptions.IsEmpty() ? 0 : UR_CUndoPopup::Run(cursor, descriptions);
      if (n > 0) OnActionsChosen(id, n);
    }
  }
  Default();
}

void UR_CToolBar::OnActionsChosen(UINT id, int n) {
  if (m_pHolder == nullptr) return;
  if (id == UR_ID_EDIT_UNDO)
    m_pHolder->UndoActions(n);
  else
    m_pHolder->RedoActions(n);
}

// ---------------------------------------------------------------- UR_CListBox

IMPLEMENT_DYNAMIC(UR_CListBox, CListBox)

BEGIN_MESSAGE_MAP(UR_CListBox, CListBox)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

int UR_CListBox::RowAt(CPoint point) const {
  const int rows = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
  if (rows == 0 || m_nItemHeight <= 0) return -1;
  const int top = static_cast<int>(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0));
  // With top row 3, height 16 and y = 40 the row is 3 + 2 = 5. A point above the list gives the
  // top visible row and one below the last row is clamped to it. The division is right because
  // OnMeasureItem gives all rows the same height.
  int row = top + (point.y < 0 ? 0 : point.y / m_nItemHeight);
  return row < rows ? row : rows - 1;
}

void UR_CListBox::SetCount(int count) {
  // Mouse moves within one row end here and cause no repainting.
  if (count == m_nCount) return;
  const int old = m_nCount;
  m_nCount = count;
  m_pPopup->CountChanged(old, count);
}

void UR_CListBox::OnMouseMove(UINT nFlags, CPoint point) {
  Default();
  if (m_pPopup->IsClosing()) return;
  CRect client;
  GetClientRect(&client);
  const bool inside = client.PtInRect(point) != 0;
  if (inside && !m_bTracking) {
    // From here on the list follows the mouse, wherever the button goes.
    m_bTracking = TRUE;
    SetCapture();
  }
  if (inside) {
    int row = RowAt(point);
    if (row >= 0) {
      ::SendMessageA(m_hWnd, LB_SETCURSEL, row, 0);
      // Row 0 means one action, so pointing at row 2 chooses three.
      SetCount(row + 1);
    }
  }
  // A button held with the cursor beside the popup chooses nothing.
  CRect popup;
  m_pPopup->GetClientRect(&popup);
  CPoint inPopup = point;
  MapWindowPoints(m_pPopup, &inPopup, 1);
  // Only the horizontal position counts: above or below the popup the last count stays. A release
  // after this closes with a count of 0, which is a cancel.
  if ((nFlags & (MK_LBUTTON | MK_RBUTTON)) && (inPopup.x < popup.left || inPopup.x >= popup.right)) SetCount(0);
}

void UR_CListBox::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  const bool inside = client.PtInRect(point) != 0;
  if (!inside && m_bTracking) {
    // Closing destroys this list's window, so the handler returns at once and does not call
    // Default.
    m_pPopup->Close(FALSE);
    return;
  }
  if (inside) {
    if (!m_bTracking) {
      m_bTracking = TRUE;
      SetCapture();
    }
    int row = RowAt(point);
    if (row >= 0) SetCount(row + 1);
    // The press is not passed on, so the list box does not start its own selection and capture
    // handling.
    return;
  }
  (void)nFlags;
  Default();
}

void UR_CListBox::OnLButtonUp(UINT, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // A release outside the list before tracking has begun does not close the popup; once tracking,
  // a release anywhere accepts the current count.
  if (m_bTracking || client.PtInRect(point)) {
    m_pPopup->Close(TRUE);
    return;
  }
  Default();
}

// Both buttons act alike, so a drag with the right button that opened the popup can also finish
// the choice.
void UR_CListBox::OnRButtonDown(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }
void UR_CListBox::OnRButtonUp(UINT nFlags, CPoint point) { OnLButtonUp(nFlags, point); }

void UR_CListBox::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE) {
    m_pPopup->Close(FALSE);
    return;
  }
  Default();
}

void UR_CListBox::OnKillFocus(CWnd*) {
  Default();
  // Close itself takes the focus away by hiding and destroying windows; the check keeps that from
  // starting a second close.
  if (!m_pPopup->IsClosing()) m_pPopup->Close(FALSE);
}

// ---------------------------------------------------------------- UR_CUndoPopup

IMPLEMENT_DYNAMIC(UR_CUndoPopup, CWnd)

BEGIN_MESSAGE_MAP(UR_CUndoPopup, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ACTIVATE()
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

UR_CUndoPopup::UR_CUndoPopup() : m_list(this) {
  TEXTMETRICA tm{};
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, ::GetStockObject(SYSTEM_FONT));
  ::GetTextMetricsA(screen, &tm);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  m_nFontHeight = tm.tmHeight;
}

UR_CUndoPopup::~UR_CUndoPopup() {
  // The windows go while the C++ objects still exist, because their message handlers use the
  // members. After a normal Close both handles are already null.
  if (m_list.m_hWnd != nullptr) m_list.DestroyWindow();
  if (m_hWnd != nullptr) DestroyWindow();
}

CString UR_CUndoPopup::LabelFor(int count) {
  CString text;
  if (count == 0)
    text = "Cancel";
  else if (count == 1)
    text = "1 action";
  else
    text.Format("%d actions", count);
  return text;
}

int UR_CUndoPopup::Run(CPoint cursor, const CStringList& descriptions) {
  if (!UbRegisterClasses()) return 0;
  UR_CUndoPopup popup;
  for (POSITION pos = descriptions.GetHeadPosition(); pos != nullptr;) popup.m_descriptions.Add(descriptions.GetNext(pos));
  const LONG units = ::GetDialogBaseUnits();
  // The base units hold the width in the low word and the height in the high word; 8 and 16 give a
  // popup of 120 by 160 pixels.
  const int width = 15 * LOWORD(units), height = 10 * HIWORD(units);
  if (!popup.CreateEx(0, kPopupClass, "UndoRedoPopup", WS_POPUP, cursor.x + 5, cursor.y + 5, width, height, nullptr, nullptr))
    return 0;
  CRect client;
  popup.GetClientRect(&client);
  // Called directly so that m_rectList is set before the list is created with it; the list has no
  // window yet, so nothing is moved.
  popup.OnSize(SIZE_RESTORED, client.Width(), client.Height());
  TEXTMETRICA tm{};
  {
    CClientDC dc(&popup);
    CFont* old = dc.SelectObject(UbBoldFont());
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
  }
  // Must be set before the strings are added, because a list box with variable row heights asks
  // for the height as each row arrives.
  popup.m_list.m_nItemHeight = tm.tmHeight;
  if (!popup.m_list.CWnd::Create(kListClass, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY |
                               LBS_NOINTEGRALHEIGHT,
                                 popup.m_rectList, &popup, kListID)) {
    popup.DestroyWindow();
    return 0;
  }
  popup.m_list.SetFont(UbBoldFont());
  // The strings are empty because the rows only need to exist; OnDrawItem takes the text from
  // m_descriptions by index.
  for (int i = 0; i < popup.m_descriptions.GetSize(); ++i) popup.m_list.AddString("");
  HWND focus = ::GetFocus();
  popup.ShowWindow(SW_SHOWNOACTIVATE);
  popup.m_list.SetFocus();
  while (popup.m_hWnd != nullptr && ::IsWindow(popup.m_hWnd)) {
    MSG msg;
    int got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has consumed WM_QUIT, so it is posted again for the outer message loop to end as
      // well.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      popup.Close(FALSE);
      break;
    }
    ::DispatchMessageA(&msg);
  }
  // The keyboard goes back where it was (the popup took it for the list).
  if (focus != nullptr && ::IsWindow(focus)) ::SetFocus(focus);
  return popup.m_nChosen;
}

void UR_CUndoPopup::Close(BOOL keepCount) {
  if (m_bClosed) return;
  // Set before anything is hidden or destroyed, since those steps can re-enter Close through the
  // focus and activation handlers. The first call thus decides the result, and a nested
  // Close(FALSE) cannot reset it to 0.
  m_bClosed = TRUE;
  m_nChosen = keepCount ? m_list.m_nCount : 0;
  if (::GetCapture() == m_list.m_hWnd) ::ReleaseCapture();
  if (m_hWnd != nullptr) ShowWindow(SW_HIDE);
  if (m_list.m_hWnd != nullptr) m_list.DestroyWindow();
  if (m_hWnd != nullptr) DestroyWindow();
}

void UR_CUndoPopup::CountChanged(int oldCount, int newCount) {
  const int from = oldCount < newCount ? oldCount : newCount;
  const int to = oldCount < newCount ? newCount : oldCount;
  // Going from 2 to 5, or back, repaints rows 2, 3 and 4, the ones whose highlight changes. They
  // need no erasing because OnDrawItem fills the whole row.
  for (int row = from; row < to; ++row) {
    CRect r;
    if (::SendMessageA(m_list.m_hWnd, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)) != LB_ERR) m_list.InvalidateRect(&r, FALSE);
  }
  InvalidateRect(&m_rectLabel, TRUE);
}

void UR_CUndoPopup::OnSize(UINT, int cx, int cy) {
  const int f = m_nFontHeight;
  // With a 120 by 160 client and a font height of 16, the list spans 4 to 134 vertically and the
  // label 138 to 156, leaving a gap of 4.
  m_rectList.SetRect(4, 4, cx - 4, cy - f - 10);
  m_rectLabel.SetRect(4, cy - f - 6, cx - 4, cy - 4);
  if (m_list.m_hWnd != nullptr) m_list.MoveWindow(&m_rectList);
}

void UR_CUndoPopup::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(0xC0, 0xC0, 0xC0));
  RU_Draw3DFrame(&dc, &client, RU_FRAME_RAISED | RU_FRAME_DOUBLE);
  RU_Draw3DFrame(&dc, &m_rectLabel, RU_FRAME_OUTSIDE | RU_FRAME_DOUBLE);
  RU_Draw3DFrame(&dc, &m_rectList, RU_FRAME_OUTSIDE | RU_FRAME_DOUBLE);
  CFont* old = dc.SelectObject(UbBoldFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CString label = LabelFor(m_list.m_nCount);
  dc.DrawText(label, label.GetLength(), &m_rectLabel, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  dc.SelectObject(old);
}

void UR_CUndoPopup::OnActivate(UINT nState, CWnd*, BOOL) {
  if (nState == WA_INACTIVE && !m_bClosed) Close(FALSE);
}

void UR_CUndoPopup::OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(m_list.m_nItemHeight); }

void UR_CUndoPopup::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  // An item ID of -1 stands for an empty list, where there is no text to draw.
  if (dis->itemID == static_cast<UINT>(-1) || static_cast<int>(dis->itemID) >= m_descriptions.GetSize()) return;
  // The highlight follows the count, not the list box's own selection: a count of 3 marks rows 0,
  // 1 and 2.
  const bool chosen = static_cast<int>(dis->itemID) < m_list.m_nCount;
  HDC dc = dis->hDC;
  ::SetBkColor(dc, ::GetSysColor(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ::SetTextColor(dc, ::GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ old = ::SelectObject(dc, UbBoldFont()->m_hObject);
  const CString& text = m_descriptions[static_cast<int>(dis->itemID)];
  ::ExtTextOutA(dc, dis->rcItem.left, dis->rcItem.top, ETO_OPAQUE, &dis->rcItem, text, text.GetLength(), nullptr);
  ::SelectObject(dc, old);
}
