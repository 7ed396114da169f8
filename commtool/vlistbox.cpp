// The virtual list box window: rows by count only, keys, button tracking with auto-scroll,
// owner-draw painting of the marked rows and the drawn sunken frame.
#include "vlistbox.h"

#include "apphost.h"

#include <utility>

#include "appfw/gdi.h"
#include "dbgutil.h"

// Registered on first use (see VListSelChangeMessage); message maps name the variable.
UINT g_vlistSelChangeMessage = 0;

namespace {
// The high bit of GetKeyState means down. The state is that of the last message this thread took
// from its queue, so modifiers match the click or key being handled.
bool VListKeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
}  // namespace

// Registered on first use rather than while the module's statics are made: the layer's per-user
// home (where registered names live) is chosen by then.
UINT VListSelChangeMessage() {
  // Zero is also what a failed registration returns, so a failure is tried again on the next call.
  if (!g_vlistSelChangeMessage) g_vlistSelChangeMessage = RegisterWindowMessageA("VLIST_SELCHANGE");
  return g_vlistSelChangeMessage;
}

// The owner-draw messages have no entry here; they come back from the parent through
// OnChildNotify.
BEGIN_MESSAGE_MAP(cVListBox, CWnd)
  ON_MESSAGE(WM_SETREDRAW, OnSetRedraw)
  ON_WM_NCCREATE()
  ON_WM_CTLCOLOR()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_PAINT()
  ON_WM_SETFOCUS()
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
  ON_WM_CREATE()
END_MESSAGE_MAP()

cVListBox::cVListBox() : m_state(new cVListState(this)) {
  // Registering here gives the message variable its number before this list has a window.
  VListSelChangeMessage();
  m_state->Init();
}

cVListBox::~cVListBox() {
  // The window goes first so that no message reaches a list without its state.
  if (m_hWnd) DestroyWindow();
  delete m_state;
  m_state = nullptr;
}

// Handles the owner-draw messages that the parent hands back, among them the WM_DRAWITEM that
// PaintRows sends to it. A comparison returns its own result, the other three answer TRUE, and
// FALSE leaves a message unhandled.
BOOL cVListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      break;
    case WM_MEASUREITEM:
      MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      break;
    case WM_DELETEITEM:
      DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      break;
    case WM_COMPAREITEM: {
      int r = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      if (result) *result = r;
      return TRUE;
    }
    default:
      return FALSE;
  }
  if (result) *result = TRUE;
  return TRUE;
}

BOOL cVListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  RECT rc = rect;
  // Leaves a border of 2 pixels inside the rectangle asked for, where DrawSunkenFrame later draws
  // on the parent. A rectangle from 10 to 110 gives a window from 12 to 108, and the frame spans
  // 10 to 110 again.
  if (m_sunkenFrame) InflateRect(&rc, -2, -2);
  return CWnd::Create(nullptr, nullptr, style | 0x0001, rc, parent, id);
}

// A derived class has to override this and MeasureItem, since the base versions draw and measure
// nothing and only report.
void cVListBox::DrawItem(LPDRAWITEMSTRUCT) { AssertionFailed(nullptr, "vlistbox", 816); }
void cVListBox::MeasureItem(LPMEASUREITEMSTRUCT) { AssertionFailed(nullptr, "vlistbox", 819); }
int cVListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
  AssertionFailed(nullptr, "vlistbox", 822);
  return 0;
}
void cVListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// With redraw off the marks are dropped, not saved for later, so whoever turns redraw on again
// must also ask for a repaint.
void cVListBox::PaintOrClearMarks() {
  if (m_state->redraw)
    PaintRows(nullptr);
  else
    m_state->ClearDirtyRows();
}

// ---- set-up ----

void cVListBox::SetSelectionMode(int mode, BOOL grid, BOOL repaint) {
  cVListState* s = m_state;
  s->grid = grid;
  s->selectionMode = mode;
  // Mode 2 starts from a single selected row: whatever was selected before goes, and the caret row
  // alone takes its place.
  if (mode == 2) {
    s->EmptySet();
    if (s->caretRow >= 0) s->Select(s->caretRow, TRUE, FALSE, FALSE);
  }
  if (repaint) {
    // PaintRows skips unmarked rows while marks exist; without marks it draws the whole page.
    s->ClearDirtyRows();
    PaintRows(nullptr);
  }
}

void cVListBox::SetRowHeight(int, int height) {
  cVListState* s = m_state;
  s->rowHeight = static_cast<WORD>(height);
  // Only an unset step is derived from the height, cut to whole pixels: a height of 16 gives 12. A
  // step set earlier through SetHorizontalStep stays.
  if (s->horzStep == 0) s->horzStep = static_cast<WORD>(static_cast<int>(height * 0.8));
  // The page size depends on the new height and has to be known before the scroll bars are worked
  // out from it.
  s->ComputePageSize(FALSE);
  s->UpdateScrollBars(nullptr, nullptr);
  if (s->redraw && m_hWnd) Invalidate(TRUE);
}

void cVListBox::SetHorizontalStep(int pixels) {
  m_state->horzStep = static_cast<WORD>(pixels);
  if (m_state->redraw && m_hWnd) Invalidate(TRUE);
}

void cVListBox::SetHorizontalExtent(int width) {
  cVListState* s = m_state;
  // The width never goes below the minimum: with a minimum of 200, asking for 150 stores 200.
  s->contentWidth = static_cast<short>(width < s->minContentWidth ? s->minContentWidth : width);
  if (s->redraw) {
    BOOL v = FALSE, h = FALSE;
    s->UpdateScrollBars(&v, &h);
    if (v || h) {
      s->ClearDirtyRows();
      PaintRows(nullptr);
    }
  } else {
    s->ClearDirtyRows();
  }
}

void cVListBox::SetMinHorizontalExtent(int width) { m_state->minContentWidth = static_cast<short>(width < 0 ? 0 : width); }

// ---- rows ----

int cVListBox::InsertRow(int row, int) {
  cVListState* s = m_state;
  // -1 appends; a row equal to the count is also accepted and takes the insertion path.
  if (row != -1 && (row < 0 || row > s->rowCount)) return -1;
  bool append = row == -1;
  if (append) {
    ++s->rowCount;
  } else {
    s->ShiftRows(row, +1);
    ++s->rowCount;
    // A caret at or below the insertion point moves down with its row, so it stays on the same
    // content.
    if (s->caretRow >= row) ++s->caretRow;
  }
  // The range collapses onto the caret, because its old ends may no longer name the same rows.
  s->anchorRow = s->rangeStart = s->rangeEnd = s->caretRow;
  s->UpdateScrollBars(nullptr, nullptr);
  if (s->redraw) {
    if (!append) {
      // An inserted row moves everything below it, so a visible one repaints the window; an
      // appended row needs only itself drawn. With top 0 and a page of 10, the tenth row appended
      // still fits and is marked as row 9.
      if (s->topRow + s->pageRows > row && m_hWnd) Invalidate(FALSE);
    } else if (s->topRow + s->pageRows >= s->rowCount) {
      s->MarkRowDirty(s->rowCount - 1);
      PaintRows(nullptr);
    }
  } else {
    s->ClearDirtyRows();
  }
  return append ? s->rowCount - 1 : row;
}

int cVListBox::AddRow() {
  int row = InsertRow(-1);
  // InsertRow has just set these three to the caret; appending through AddRow puts them at row 0
  // instead.
  m_state->anchorRow = m_state->rangeStart = m_state->rangeEnd = 0;
  return row;
}

// Answers the number of rows left, so deleting the only row gives 0, and -1 when the row does not
// exist.
int cVListBox::DeleteRow(int row) {
  cVListState* s = m_state;
  if (s->rowCount == 0 || row < 0 || row >= s->rowCount) return -1;
  // The row leaves the set before the shift; afterwards its index would stand for the row that
  // followed it.
  s->RemoveFromSet(row);
  s->ShiftRows(row, -1);
  s->ClearDirtyRows();
  --s->rowCount;
  // A caret on the deleted row keeps its index and so lands on the next row, or on the new last
  // row if there is none: deleting row 4 of 5 moves it to 3. An emptied list ends with the caret
  // at 0.
  if (s->caretRow > row) --s->caretRow;
  if (s->caretRow > s->rowCount - 1) s->caretRow = s->rowCount - 1;
  if (s->caretRow < 0) s->caretRow = 0;
  s->anchorRow = s->rangeStart = s->rangeEnd = s->caretRow;
  if (row < s->topRow) {
    // The top moves up together with its content, so the same rows stay on screen and no repaint
    // is needed.
    --s->topRow;
    s->UpdateScrollBars(nullptr, nullptr);
    s->ClearDirtyRows();
  } else {
    // Pulls the top back so that the page stays filled: with 12 rows left, a page of 10 and top 5,
    // the top becomes 2.
    if (s->rowCount <= s->pageRows)
      s->topRow = 0;
    else if (s->topRow + s->pageRows > s->rowCount)
      s->topRow = s->rowCount - s->pageRows;
    s->UpdateScrollBars(nullptr, nullptr);
    if (s->redraw && m_hWnd) Invalidate(FALSE);
  }
  return s->rowCount;
}

void cVListBox::ResetContent() {
  cVListState* s = m_state;
  s->EmptySet();
  s->selectedCount = 0;
  s->rowCount = 0;
  s->topRow = 0;
  s->UpdateScrollBars(nullptr, nullptr);
  s->ClearDirtyRows();
  if (s->redraw && m_hWnd) Invalidate(TRUE);
}

// ---- caret and top ----

int cVListBox::SetTopIndex(int row) {
  cVListState* s = m_state;
  // This comes before the range check, so asking for the current top succeeds even in an empty
  // list.
  if (row == s->topRow) return 0;
  if (row < 0 || row >= s->rowCount) return -1;
  s->topRow = row;
  s->UpdateScrollBars(nullptr, nullptr);
  if (s->redraw && m_hWnd) {
    Invalidate(FALSE);
    // Paints at once instead of waiting for the queue to run empty.
    UpdateWindow();
  }
  return 0;
}

// Moves only the caret; selection and range stay. With scroll set, the top moves just far enough:
// top 0, a page of 10 and row 12 give top 3. The scroll bars catch up in OnPaint.
int cVListBox::SetCaretIndex(int row, BOOL scroll) {
  cVListState* s = m_state;
  if (row < 0 || row >= s->rowCount) return -1;
  s->caretRow = row;
  if (scroll) {
    if (row < s->topRow)
      s->topRow = row;
    else if (row >= s->topRow + s->pageRows)
      s->topRow = row - s->pageRows + 1;
  }
  if (s->redraw && m_hWnd) Invalidate(FALSE);
  return 0;
}

int cVListBox::GetItemRect(int row, RECT* out) const {
  cVListState* s = m_state;
  // The test is against the page, not the row count, and out is left untouched when it fails. With
  // top 5 and a height of 16, row 7 spans 32 to 48.
  if (row < s->topRow || row >= s->topRow + s->pageRows) return -1;
  RECT client{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  out->left = 0;
  out->right = client.right;
  out->top = (row - s->topRow) * s->rowHeight;
  out->bottom = out->top + s->rowHeight;
  return 0;
}

// ---- selection ----

int cVListBox::GetSel(int row) const {
  if (row < 0 || row >= m_state->rowCount) return -1;
  return m_state->IsInSet(row) ? 1 : 0;
}

// Row -1 stands for every row. Selecting also moves the caret, to the last row in the case of -1,
// while deselecting leaves it where it is.
int cVListBox::SetSel(int row, BOOL select) {
  cVListState* s = m_state;
  if (row >= s->rowCount || row < -1) return -1;
  if (select) {
    if (row == -1) {
      for (int r = 0; r < s->rowCount; ++r) s->AddToSet(r);
      if (s->rowCount > 0) s->caretRow = s->rowCount - 1;
    } else {
      s->AddToSet(row);
      s->caretRow = row;
    }
  } else if (row == -1) {
    s->EmptySet();
  } else {
    s->RemoveFromSet(row);
  }
  if (s->redraw && m_hWnd)
    Invalidate(FALSE);
  else
    s->ClearDirtyRows();
  return 0;
}

int cVListBox::SelItemRange(BOOL select, int first, int last) {
  cVListState* s = m_state;
  // The ends may come in either order and are cut to the rows that exist: 3 to 5 in a list of 5
  // covers rows 3 and 4. A range entirely below 0 touches nothing and still answers 0.
  if (first > last) std::swap(first, last);
  if (first >= s->rowCount) return -1;
  if (first < 0) first = 0;
  // Callers may name the row count as the end of "every row"; no row past the last joins the set.
  if (last > s->rowCount - 1) last = s->rowCount - 1;
  for (int r = first; r <= last; ++r) {
    if (select)
      s->AddToSet(r);
    else
      s->RemoveFromSet(r);
  }
  if (s->redraw && m_hWnd)
    Invalidate(FALSE);
  else
    s->ClearDirtyRows();
  return 0;
}

// With select off this is a plain hit test that changes nothing. HitTest takes a screen coordinate
// and answers a position on the page, hence the conversion before it and the addition of the top
// row after it.
int cVListBox::SelectRowAtPoint(const POINT* client, BOOL select) {
  cVListState* s = m_state;
  POINT pt = *client;
  ::ClientToScreen(m_hWnd, &pt);
  int index = s->HitTest(pt.y);
  if (index < 0) return -1;
  int row = s->topRow + index;
  if (select) {
    if (::GetFocus() != m_hWnd) SetFocus();
    if (s->caretRow != row) {
      s->MarkRowDirty(s->caretRow);
      s->MarkRowDirty(row);
    }
    s->anchorRow = s->rangeStart = s->rangeEnd = s->caretRow = row;
    s->Select(row, TRUE, VListKeyDown(VK_CONTROL), VListKeyDown(VK_SHIFT));
    PaintRows(nullptr);
  }
  return row;
}

// ---- messages ----

LRESULT cVListBox::OnSetRedraw(WPARAM wParam, LPARAM) {
  // Only the flag changes; turning redraw on paints nothing by itself.
  m_state->redraw = wParam != 0;
  return 0;
}

BOOL cVListBox::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }

HBRUSH cVListBox::OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }

// Claims the erase as done, because PaintRows covers the rows and the blank area below them;
// erasing first would flicker.
BOOL cVListBox::OnEraseBkgnd(CDC*) { return TRUE; }

void cVListBox::OnKillFocus(CWnd*) {
  // Invalidate only queues the paint, so the rows are drawn after hasFocus has its new value.
  Invalidate(FALSE);
  m_state->hasFocus = FALSE;
  Default();
}

void cVListBox::OnSetFocus(CWnd*) {
  Invalidate(FALSE);
  m_state->hasFocus = TRUE;
  Default();
}

void cVListBox::OnSize(UINT, int, int) {
  Default();
  m_state->UpdateScrollBars(nullptr, nullptr);
  Invalidate(FALSE);
}

int cVListBox::OnCreate(LPCREATESTRUCT) {
  // The focus holder is noted first and given the focus again once the scroll bars are set up and
  // hidden.
  HWND focus = ::GetFocus();
  SetScrollRange(SB_VERT, 0, 0, FALSE);
  SetScrollPos(SB_VERT, 0, FALSE);
  SetScrollRange(SB_HORZ, 0, 0, FALSE);
  SetScrollPos(SB_HORZ, 0, FALSE);
  ShowScrollBar(SB_VERT, FALSE);
  ShowScrollBar(SB_HORZ, FALSE);
  if (focus) ::SetFocus(focus);
  return static_cast<int>(Default());
}

void cVListBox::OnKeyDown(UINT key, UINT, UINT) {
  cVListState* s = m_state;
  // A pending key swallows one press of the same navigation key, at the check after the switch.
  // Any other key cancels it here and is then handled normally.
  if (m_pendingKeyFlag && static_cast<int>(key) != m_pendingKey) {
    m_pendingKeyFlag = FALSE;
    m_pendingKey = -1;
  }
  int step = 0;
  int caret = s->caretRow;
  int next = caret;
  switch (key) {
    case VK_SPACE:
      s->Select(caret, TRUE, FALSE, FALSE);
      PaintOrClearMarks();
      return;
    case VK_PRIOR:
      step = s->pageRows;
      // Page up first goes to the top of the page and only from there a whole page back: with top
      // 20 and a page of 10, a caret at 25 goes to 20, then to 10.
      next = caret > s->topRow ? s->topRow : caret - s->pageRows;
      break;
    case VK_NEXT:
      step = s->pageRows;
      next = caret + s->pageRows;
      break;
    case VK_END:
      step = -1;
      next = s->rowCount - 1;
      break;
    case VK_HOME:
      step = -1;
      next = 0;
      break;
    case VK_LEFT:
    case VK_UP:
      step = 1;
      next = caret - 1;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      step = 1;
      next = caret + 1;
      break;
    default:
      return;
  }
  if (m_pendingKeyFlag) {
    m_pendingKeyFlag = FALSE;
    m_pendingKey = -1;
    return;
  }
  // An empty list has no row for the caret to move to.
  if (s->rowCount == 0) return;
  bool pastEnd = false;
  if (next < 0) next = 0;
  if (next >= s->rowCount) {
    next = s->rowCount - 1;
    if (s->vertShown) pastEnd = true;
  }
  if (next == caret) {
    // The caret is on the last row and cannot move, but with a vertical scroll bar the page may
    // run one row past the end: 30 rows and a page of 10 let the top go from 20 to 21.
    if (pastEnd && s->topRow + s->pageRows == s->rowCount) {
      ++s->topRow;
      PaintOrClearMarks();
      s->UpdateScrollBars(nullptr, nullptr);
    }
    return;
  }
  int oldTop = s->topRow;
  s->MarkRowDirty(next);
  s->MarkRowDirty(caret);
  s->caretRow = next;
  if (next < s->topRow) {
    s->topRow = next;
  } else if (next >= s->topRow + s->pageRows) {
    // A single step scrolls just enough to show the row; longer jumps put the target at the top,
    // subject to the limits below.
    s->topRow = step == 1 ? next - s->pageRows + 1 : next;
  }
  // Without a vertical bar the page stops at the last row; with one it may show a single blank
  // row. End in 30 rows with a page of 10 first sets top 29, which is cut to 21.
  if (!s->vertShown) {
    if (s->topRow + s->pageRows > s->rowCount) s->topRow = s->rowCount - s->pageRows;
  } else if (s->topRow + s->pageRows > s->rowCount + 1) {
    s->topRow = s->rowCount - s->pageRows + 1;
  }
  // A list shorter than its page makes the subtraction above negative.
  if (s->topRow < 0) s->topRow = 0;
  // Mode 2 moves the selection with the caret, mode 1 also passes on Shift so that a range can
  // grow, and other modes move the caret alone.
  if (s->selectionMode == 2)
    s->Select(next, TRUE, FALSE, FALSE);
  else if (s->selectionMode == 1)
    s->Select(next, TRUE, FALSE, VListKeyDown(VK_SHIFT));
  // Keeps the caret off the bottom line of the page when the vertical bar is shown: with top 0 and
  // a page of 10, reaching row 9 moves the top to 1.
  if (s->vertShown && s->caretRow == s->topRow + s->pageRows - 1) ++s->topRow;
  // After a scroll every line shows another row, so the two marks are not enough and the whole
  // page is drawn.
  if (s->topRow != oldTop) {
    if (s->vertShown) s->UpdateScrollBars(nullptr, nullptr);
    s->ClearDirtyRows();
  }
  PaintOrClearMarks();
  // Sent last, so the handler sees the final caret, top and selection.
  SendMessage(VListSelChangeMessage(), 0, 0);
}

void cVListBox::OnLButtonDown(UINT flags, CPoint point) { TrackButton(flags, point, WM_LBUTTONDOWN); }
void cVListBox::OnRButtonDown(UINT flags, CPoint point) { TrackButton(flags, point, WM_RBUTTONDOWN); }

// Selects on the press, then runs its own message loop until the button is released or the capture
// is lost. Other messages are still delivered from the loop, so handlers can run while the drag is
// going on.
void cVListBox::TrackButton(UINT, POINT point, UINT message) {
  cVListState* s = m_state;
  if (::GetFocus() != m_hWnd) {
    SetFocus();
    // Lets the repaint caused by the focus change happen before the selection is changed.
    PumpPaintMessages();
  }
  if (s->rowCount == 0) return;
  UINT endMessage = message == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP;
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  int index = s->HitTest(screen.y);
  // -2 ends the click without effect, while -1 falls back to the last row.
  if (index == -2) return;
  int row = index == -1 ? s->rowCount - 1 : s->topRow + index;
  // The page may show one blank line past the end. With 30 rows and top 21, position 9 gives row
  // 30, which is taken as 29.
  if (s->vertShown && row == s->rowCount) row = s->rowCount - 1;
  if (row != s->caretRow) {
    s->MarkRowDirty(s->caretRow);
    s->MarkRowDirty(row);
    s->caretRow = row;
  }
  BOOL ctrl = VListKeyDown(VK_CONTROL);
  BOOL shift = VListKeyDown(VK_SHIFT);
  // A plain right click inside the selection keeps several selected rows together. It returns
  // before the capture is taken, so the release arrives by the normal route.
  if (message == WM_RBUTTONDOWN && !ctrl && !shift && s->IsInSet(row)) {
    // The selection stays; only the caret has moved, which is shown.
    PaintOrClearMarks();
    return;
  }
  s->Select(row, TRUE, ctrl, shift);
  PaintOrClearMarks();

  RECT wr;
  // The window rectangle is in screen coordinates, and so last is kept in them too.
  GetWindowRect(&wr);
  SetCapture();
  POINT last = screen;
  MSG msg{};
  bool ended = false;
  while (!ended) {
    // Auto-scroll one row per pass while the mouse is outside the window.
    if (s->topRow > 0 && last.y < wr.top) {
      if (s->caretRow > 0) {
        s->MarkRowDirty(s->caretRow);
        --s->caretRow;
        s->MarkRowDirty(s->caretRow);
        if (s->selectionMode == 1) {
          // Moving up towards the anchor shrinks the range, moving beyond it extends the range.
          // With anchor 5, going from 8 to 7 removes row 8, and going from 5 to 4 adds row 4.
          if (s->caretRow >= s->anchorRow) {
            s->rangeEnd = s->caretRow;
            s->RemoveFromSet(s->caretRow + 1);
          } else {
            s->rangeStart = s->caretRow;
            s->AddToSet(s->caretRow);
          }
        } else if (s->selectionMode == 2) {
          s->Select(s->caretRow, TRUE, FALSE, FALSE);
        }
      }
      OnVScroll(SB_LINEUP, 0, nullptr);
    } else if (last.y >= wr.bottom && s->topRow + s->pageRows <= s->rowCount) {
      if (s->caretRow < s->rowCount - 1) {
        s->MarkRowDirty(s->caretRow);
        ++s->caretRow;
        s->MarkRowDirty(s->caretRow);
        if (s->selectionMode == 1) {
          // The mirror case: with anchor 5, going from 2 to 3 removes row 2, and going from 5 to 6
          // adds row 6.
          if (s->caretRow <= s->anchorRow) {
            s->rangeStart = s->caretRow;
            s->RemoveFromSet(s->caretRow - 1);
          } else {
            s->AddToSet(s->caretRow);
            s->rangeEnd = s->caretRow;
          }
        } else if (s->selectionMode == 2) {
          s->Select(s->caretRow, TRUE, FALSE, FALSE);
        }
      }
      OnVScroll(SB_LINEDOWN, 0, nullptr);
    }
    // Peeking does not wait, so scrolling goes on while the mouse rests outside the window.
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The loop ends when the capture is gone (another window took it, or the list went).
      if (!m_hWnd || ::GetCapture() != m_hWnd) break;
      continue;
    }
    if (msg.message == endMessage) {
      ended = true;
    } else if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      // The quit message was taken from the queue here, so it is posted again for the outer loop
      // to end on.
      break;
    } else if (msg.message == WM_MOUSEMOVE) {
      // The casts keep the sign: left of or above the client area coordinates are negative, and
      // 0xFFFF has to read as -1.
      last.x = static_cast<short>(LOWORD(msg.lParam));
      last.y = static_cast<short>(HIWORD(msg.lParam));
      ::ClientToScreen(m_hWnd, &last);
      s->DragTo(msg.wParam, msg.lParam);
    } else {
      ::SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    // A message delivered above may have destroyed the window, which leaves nothing to post to.
    if (!m_hWnd) return;
  }
  // The loop consumed the release, so it is posted back for ordinary handling, which happens after
  // this method has returned.
  if (ended) PostMessage(endMessage, msg.wParam, msg.lParam);
  ::ReleaseCapture();
}

void cVListBox::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  cVListState* s = m_state;
  SetFocus();
  int top = s->topRow;
  switch (code) {
    case SB_LINEUP:
      if (top > 0) --top;
      break;
    case SB_LINEDOWN:
      // Stops with one blank line below the last row: 30 rows and a page of 10 allow a top of 21
      // at most.
      if (top + s->pageRows <= s->rowCount) ++top;
      break;
    case SB_PAGEUP:
      top -= s->pageRows;
      break;
    case SB_PAGEDOWN:
      top += s->pageRows;
      break;
    case SB_THUMBTRACK:
      top = static_cast<int>(pos);
      break;
    case SB_TOP:
      top = 0;
      break;
    default:
      break;
  }
  // Thumb tracking can repeat a position, and scroll codes not handled above leave the top alone;
  // neither repaints.
  if (top == s->topRow) return;
  s->topRow = top;
  s->UpdateScrollBars(nullptr, nullptr);
  s->ClearDirtyRows();
  PaintRows(nullptr);
}

void cVListBox::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  cVListState* s = m_state;
  // The horizontal position is kept only in the scroll bar, where the painting code reads it as
  // well.
  int current = GetScrollPos(SB_HORZ);
  int lo = 0, hi = 0;
  GetScrollRange(SB_HORZ, &lo, &hi);
  int step = s->horzStep;
  int next = current;
  switch (code) {
    case SB_LINELEFT:
      next = current - step < 0 ? 0 : current - step;
      break;
    case SB_LINERIGHT:
      next = current + step > hi ? hi : current + step;
      break;
    case SB_PAGELEFT:
      // A page is ten steps, held within the range: from 100 with a step of 12 the result would be
      // -20 and becomes 0.
      next = current - 10 * step < 0 ? 0 : current - 10 * step;
      break;
    case SB_PAGERIGHT:
      next = current + 10 * step > hi ? hi : current + 10 * step;
      break;
    case SB_THUMBTRACK:
      next = static_cast<int>(pos);
      break;
    case SB_LEFT:
      next = 0;
      break;
    case SB_RIGHT:
      next = hi;
      break;
    default:
      break;
  }
  if (next == current) return;
  s->ClearDirtyRows();
  if (s->redraw) {
    // The position is set before painting because PaintRows reads its offset from the bar. With
    // redraw off the request is dropped.
    SetScrollPos(SB_HORZ, next, TRUE);
    PaintRows(nullptr);
  }
}

// ---- painting ----

void cVListBox::FillBlank(HDC dc, int top, HBRUSH brush) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Without a pen Rectangle draws no border and fills slightly less than its box, so the box
  // reaches past the client edges. A null brush leaves the one already in the device context.
  HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = brush ? ::SelectObject(dc, brush) : nullptr;
  ::Rectangle(dc, client.left - 1, top, client.right + 1, client.bottom + 1);
  if (oldBrush) ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
}

// Draws the marked lines of the page, or all of them when there are no marks, by sending
// WM_DRAWITEM to the parent. Without a dc it gets its own and shifts it by the horizontal
// position; a dc passed in must already be shifted, and the offset is read back from its origin.
void cVListBox::PaintRows(CDC* dc) {
  cVListState* s = m_state;
  if (!m_hWnd) return;
  HDC hdc;
  int offset = 0;
  bool own = dc == nullptr;
  if (own) {
    hdc = ::GetDC(m_hWnd);
    offset = s->horzShown ? GetScrollPos(SB_HORZ) : 0;
    ::OffsetWindowOrgEx(hdc, offset, 0, nullptr);
  } else {
    hdc = dc->GetSafeHdc();
    POINT org{0, 0};
    ::GetWindowOrgEx(hdc, &org);
    offset = org.x;
  }
  HWND parent = ::GetParent(m_hWnd);
  // The parent may set colours in hdc while answering, so this comes before any row is drawn; its
  // brush fills the blank area.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      ::SendMessageA(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(m_hWnd)));
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int height = s->rowHeight;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(::GetWindowLongA(m_hWnd, GWL_ID));
  dis.hwndItem = m_hWnd;
  dis.hDC = hdc;
  dis.itemData = 0;
  int i = 0;
  if (s->rowCount > 0) {
    bool haveFocusRow = false;
    RECT focusRect{};
    int focusRow = 0;
    for (i = 0; i < s->pageRows; ++i) {
      // The origin is shifted, so the right edge grows by the offset: a client width of 200 at
      // offset 30 shows 30 to 230.
      RECT rc{0, i * height, client.right + offset, (i + 1) * height};
      if (s->marks && !s->IsMarked(i)) continue;
      int row = s->topRow + i;
      UINT state = 0;
      bool selected = s->IsInSet(row);
      if (selected) {
        state |= ODS_SELECTED;
        // Tells the drawing code that the row above is selected too, so the two can be drawn as
        // one block.
        if (i > 0 && s->IsInSet(row - 1)) state |= kVListJoined;
      }
      // While the list has the focus every row drawn carries this flag, not just the caret row;
      // the caret gets its own ODA_FOCUS call later.
      if (s->hasFocus)
        state |= ODS_FOCUS;
      else if (s->grid && i > 0)
        state |= kVListJoined;
      // In grid mode unselected rows are flagged as selected too, so the drawing code cannot tell
      // them apart by ODS_SELECTED.
      if (s->grid && !selected) {
        state |= ODS_SELECTED;
        if (i > 0) state |= kVListJoined;
      }
      // Leaving here keeps i at the first blank line, where the fill below starts: 3 rows of
      // height 16 give 48.
      if (row >= s->rowCount) break;
      if (s->hasFocus && row == s->caretRow) {
        haveFocusRow = true;
        focusRect = rc;
        focusRow = row;
      }
      dis.itemID = static_cast<UINT>(row);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = state;
      dis.rcItem = rc;
      ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    // The focus is drawn after all rows so that no neighbour paints over it, and only if the caret
    // row was drawn in this pass.
    if (haveFocusRow) {
      dis.itemID = static_cast<UINT>(focusRow);
      dis.itemAction = ODA_FOCUS;
      dis.itemState = ODS_FOCUS;
      dis.rcItem = focusRect;
      ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
  }
  if ((!s->vertShown && s->rowCount < s->pageRows) || (s->vertShown && s->topRow + s->pageRows > s->rowCount)) {
    ::OffsetWindowOrgEx(hdc, -offset, 0, nullptr);
    // FillBlank works in client coordinates, so the horizontal shift is taken out around the call.
    FillBlank(hdc, i * height, brush);
    ::OffsetWindowOrgEx(hdc, offset, 0, nullptr);
  }
  if (s->rowCount == 0 && s->hasFocus) {
    // An empty list still shows its focus: the item is -1, which the drawing code must not use as
    // a row.
    dis.itemID = static_cast<UINT>(-1);
    dis.itemAction = ODA_FOCUS;
    dis.itemState = ODS_FOCUS;
    dis.rcItem = RECT{0, 0, client.right + offset, height};
    ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  s->ClearDirtyRows();
  // A dc passed in belongs to the caller and is not released here.
  if (own) ::ReleaseDC(m_hWnd, hdc);
}

void cVListBox::OnPaint() {
  cVListState* s = m_state;
  // Showing or hiding a bar changes the client area, so this is settled before the paint dc is
  // made.
  s->UpdateScrollBars(nullptr, nullptr);
  {
    CPaintDC dc(this);
    int offset = s->horzShown ? GetScrollPos(SB_HORZ) : 0;
    ::OffsetWindowOrgEx(dc.GetSafeHdc(), offset, 0, nullptr);
    // The system may ask for any part of the window, so leftover marks must not hide rows.
    s->ClearDirtyRows();
    PaintRows(&dc);
  }
  // The frame lies on the parent, outside this window, and is drawn once the paint dc has been
  // closed.
  if (m_sunkenFrame) DrawSunkenFrame();
}

void cVListBox::DrawSunkenFrame() {
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return;
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&wr), 2);
  // Undoes the 2 pixel inset made in Create. The outer ring is grey at the top left and white at
  // the bottom right, the inner ring black and light grey.
  int l = wr.left - 2, t = wr.top - 2, r = wr.right + 2, b = wr.bottom + 2;
  HDC dc = ::GetDC(parent);
  HPEN grey = ::CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN light = ::CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
  // The old pen is kept to be selected again at the end, since a pen must not be deleted while a
  // device context holds it.
  HGDIOBJ old = ::SelectObject(dc, grey);
  ::MoveToEx(dc, l, b - 1, nullptr);
  ::LineTo(dc, l, t);
  ::LineTo(dc, r, t);
  ::SelectObject(dc, white);
  ::LineTo(dc, r, b);
  ::LineTo(dc, l - 1, b);
  ::SelectObject(dc, black);
  ::MoveToEx(dc, l + 1, b - 2, nullptr);
  ::LineTo(dc, l + 1, t + 1);
  ::LineTo(dc, r - 1, t + 1);
  ::SelectObject(dc, light);
  ::LineTo(dc, r - 1, b - 1);
  ::LineTo(dc, l, b - 1);
  ::SelectObject(dc, old);
  ::DeleteObject(grey);
  ::DeleteObject(white);
  ::DeleteObject(black);
  ::DeleteObject(light);
  ::ReleaseDC(parent, dc);
}
