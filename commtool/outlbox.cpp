// The outline list box: the virtual list box that turns each row into a row of an outline level
// and lets the level draw, click and answer for it; colours, a row font and columns.
#include "appfw/gdi.h"
#include "dbgutil.h"
#include "outline.h"

// Presents a tree of outline levels as one flat run of list rows and hands a row's drawing, clicks
// and selection to the level that owns it. Levels report their row changes through the owner
// interface in the last section, where InsertRows and DeleteRows keep the list's rows in step with
// the tree. Painting runs from DrawItem, which picks colours and frame flags, to DrawRowColumns,
// which cuts the row into cells. Rows are looked up in the tree as they are needed, so the tree
// must stay alive for as long as it is attached.
BEGIN_MESSAGE_MAP(cOutlineListBox, cVListBox)
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_CHAR()
  ON_REGISTERED_MESSAGE(g_vlistSelChangeMessage, OnSelChange)
END_MESSAGE_MAP()

cOutlineListBox::cOutlineListBox(int selectionMode, BOOL grid, BOOL sunkenFrame) : m_grid(grid) {
  SetSelectionMode(selectionMode, grid, FALSE);
  m_sunkenFrame = sunkenFrame;
}

cOutlineListBox::~cOutlineListBox() {
  // The window goes while the outline is still attached, so that no row is drawn from a level
  // that is gone; the root stays its caller's.
  if (m_hWnd) DestroyWindow();
  if (m_root) {
    // Clearing the owner through the whole tree comes before the delete: a child level's
    // destructor would otherwise call DeleteRows on a list that is already being torn down.
    m_root->AttachOwner(0, nullptr);
    if (m_ownsRoot) delete m_root;
    m_root = nullptr;
  }
  // The list owns the font it was last given; an earlier one went back to the caller of SetFont.
  delete m_font;
  m_font = nullptr;
  if (m_backBrush) ::DeleteObject(m_backBrush);
  m_backBrush = nullptr;
}

void cOutlineListBox::SetColors(COLORREF normalText, COLORREF normalBack, COLORREF selectedText, COLORREF selectedBack) {
  m_normalText = normalText;
  m_normalBack = normalBack;
  m_selectedText = selectedText;
  m_selectedBack = selectedBack;
}

// Takes ownership of the font and gives up the previous one, which the caller must delete. With a
// null font the metrics come from the font the device context starts with.
CFont* cOutlineListBox::SetFont(CFont* font) {
  CFont* previous = m_font;
  m_font = font;
  TEXTMETRICA tm{};
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = nullptr;
  if (font && font->GetSafeHandle()) old = ::SelectObject(dc, font->GetSafeHandle());
  ::GetTextMetricsA(dc, &tm);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // Three pixels are added to the font height, so a 13-pixel font gives rows of 16, or of 20 when
  // the minimum is 20.
  int height = tm.tmHeight + 3;
  if (height < m_minRowHeight) height = m_minRowHeight;
  SetRowHeight(0, height);
  SetHorizontalStep(tm.tmMaxCharWidth);
  return previous;
}

// The last column has no stored width, since it takes what is left of the row, so asking for it
// gives -1 like any other index out of range.
int cOutlineListBox::GetColumnWidth(int index) const {
  if (index < 0 || index >= GetColumnCount()) return -1;
  return m_columnWidths[static_cast<uint32_t>(index)];
}

BOOL cOutlineListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_CTLCOLORLISTBOX) {
    if (m_backBrush) ::DeleteObject(m_backBrush);
    // The list keeps ownership of the brush it returns. Making it anew on each request lets a
    // colour set by SetColors take effect without further bookkeeping.
    m_backBrush = ::CreateSolidBrush(m_normalBack);
    if (result) *result = reinterpret_cast<LRESULT>(m_backBrush);
    return TRUE;
  }
  return cVListBox::OnChildNotify(message, wParam, lParam, result);
}

void cOutlineListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

void cOutlineListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    HDC hdc = dis->hDC;
    HGDIOBJ oldFont = nullptr;
    if (m_font && m_font->GetSafeHandle()) oldFont = ::SelectObject(hdc, m_font->GetSafeHandle());
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    bool focus = (dis->itemState & ODS_FOCUS) != 0;
    COLORREF text = m_normalText, back = m_normalBack;
    HPEN pen = nullptr;
    if (selected && focus) {
      text = m_selectedText;
      back = m_selectedBack;
    } else if (selected) {
      // Without the focus a selected row keeps the normal colours, and this pen draws its frame in
      // the selected background colour.
      pen = ::CreatePen(PS_SOLID, 1, m_selectedBack);
    }
    COLORREF oldText = ::SetTextColor(hdc, text);
    COLORREF oldBack = ::SetBkColor(hdc, back);
    HGDIOBJ oldPen = pen ? ::SelectObject(hdc, pen) : nullptr;
    UINT flags = 0;
    if (selected) {
      if (focus) {
        flags = 1;
      } else {
        flags = m_sunkenFrame ? 8 : 0;
        // The level reads these as bits: 1 or 2 asks for a frame, 4 leaves out its top line, 8 its
        // left line. With a sunken frame, row 0 gets 8 + 4 + 2 = 14 and a joined row 8 + 6 = 14.
        // The sums rely on row 0 not being joined.
        if (m_sunkenFrame && dis->itemID == 0) flags += 4;
        flags += (dis->itemState & kVListJoined) ? 6 : 2;
      }
    }
    DrawRowColumns(dc, static_cast<int>(dis->itemID), &dis->rcItem, flags);
    ::SetTextColor(hdc, oldText);
    ::SetBkColor(hdc, oldBack);
    if (pen) {
      ::SelectObject(hdc, oldPen);
      ::DeleteObject(pen);
    }
    if (oldFont) ::SelectObject(hdc, oldFont);
  } else if ((dis->itemAction & ODA_FOCUS) && (dis->itemState & ODS_FOCUS)) {
    ::DrawFocusRect(dis->hDC, &dis->rcItem);
  }
}

void cOutlineListBox::DrawRowColumns(CDC* dc, int row, const RECT* rect, UINT flags) {
  UINT later = flags + ((m_grid && (flags & 2)) ? 8 : 0);
  sOutlineRowPos pos{row, 0};
  uint32_t n = m_columnWidths.GetCount();
  if (n == 0) {
    DrawRow(dc, &pos, rect, m_grid ? later : flags);
    return;
  }
  RECT column = *rect;
  for (uint32_t i = 0; i <= n; ++i) {
    // There is one more column than stored widths. Widths 30 and 120 give cells 0 to 30, 30 to
    // 150, and 150 to the right edge of the row.
    column.right = i < n ? column.left + m_columnWidths[i] : rect->right;
    DrawRow(dc, &pos, &column, (i == 0 || !m_grid) ? flags : later);
    column.left = column.right;
  }
}

void cOutlineListBox::SetColumns(int columnCount, int at) {
  if (columnCount <= 0) return;
  if (at < 0) at = 0;
  if (at > GetColumnCount()) at = GetColumnCount();
  int width = 30;
  // The new widths are added to those already stored. A count of 3 stores two widths, a count of 1
  // stores none, and a second call with 3 would make it four.
  for (int i = 0; i < columnCount - 1; ++i) m_columnWidths.InsertAt(&width, static_cast<uint32_t>(at + i));
}

void cOutlineListBox::SetColumnWidth(int index, int width) {
  if (index < 0 || index >= GetColumnCount()) return;
  m_columnWidths.SetAt(&width, static_cast<uint32_t>(index));
}

// ---- messages ----

void cOutlineListBox::RowClick(UINT flags, CPoint point, bool twice) {
  // The default handling goes first, so that the caret read below is the one it leaves behind.
  Default();
  if (GetCount() == 0) return;
  // The click is reported for the caret row, not for a row looked up from the point, so the point
  // passed on may lie outside that row.
  int caret = GetCaretIndex();
  RECT rc{0, 0, 0, 0};
  POINT inRow = point;
  // Outside the page there is no row rectangle: the point stays in client coordinates.
  if (GetItemRect(caret, &rc) == 0) {
    inRow.x -= rc.left;
    inRow.y -= rc.top;
  }
  sOutlineRowPos pos{caret, 0};
  if (twice)
    RowDoubleClicked(&pos, static_cast<WORD>(flags), &inRow);
  else
    RowClicked(&pos, static_cast<WORD>(flags), &inRow);
}

void cOutlineListBox::OnLButtonUp(UINT flags, CPoint point) { RowClick(flags, point, false); }
void cOutlineListBox::OnLButtonDblClk(UINT flags, CPoint point) { RowClick(flags, point, true); }

BOOL cOutlineListBox::OnEraseBkgnd(CDC*) { return TRUE; }

void cOutlineListBox::OnSize(UINT type, int cx, int cy) {
  // The last column reaches to the right edge, so a change of width affects whole rows and not
  // just the newly uncovered strip.
  if (type == SIZE_RESTORED) Invalidate(FALSE);
  cVListBox::OnSize(type, cx, cy);
}

void cOutlineListBox::OnChar(UINT ch, UINT, UINT) {
  if (!OnTypedChar(static_cast<char>(ch))) Default();
}

LRESULT cOutlineListBox::OnSelChange(WPARAM, LPARAM) {
  int row = GetCurSel();
  if (row == -1) return 0;
  cOutlineLevel* level = nullptr;
  int levelRow = GetOutlineRow(row, &level);
  if (level) {
    sOutlineRowPos pos{levelRow, 0};
    level->RowSelected(&pos, 0);
  }
  return 0;
}

// ---- the owner interface ----

void cOutlineListBox::SelectRow(const sOutlineRowPos* pos, BOOL add, int) {
  // SetSel leaves other selected rows alone, so replacing the selection means clearing it first.
  if (!add) SelItemRange(FALSE, 0, GetCount());
  SetSel(pos->row, TRUE);
}

void cOutlineListBox::ScrollCaretToTop() {
  sOutlineRowPos pos{GetCaretIndex(), 0};
  ScrollRowToTop(&pos);
}

void cOutlineListBox::ScrollRowToTop(const sOutlineRowPos* pos) { SetTopIndex(pos->row); }
void cOutlineListBox::SetCaretRow(const sOutlineRowPos* pos) { SetCaretIndex(pos->row, TRUE); }
void cOutlineListBox::GetTopRow(sOutlineRowPos* out) { *out = sOutlineRowPos{GetTopIndex(), 0}; }

void cOutlineListBox::SetRowMetrics(int horizontalStep, int rowHeight) {
  SetRowHeight(0, rowHeight);
  SetHorizontalStep(horizontalStep);
}

void cOutlineListBox::RepaintAll() {
  // A null window handle would make Windows invalidate every window on the screen.
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void cOutlineListBox::RefreshRow(const sOutlineRowPos*) { RepaintAll(); }

void cOutlineListBox::InsertRows(int count, int at, WORD* widest) {
  if (count <= 0) return;
  if (count > 1 && m_hWnd) SendMessage(WM_SETREDRAW, FALSE);
  HDC dc = nullptr;
  HGDIOBJ oldFont = nullptr;
  if (widest) {
    dc = ::GetDC(m_hWnd);
    if (m_font && m_font->GetSafeHandle()) oldFont = ::SelectObject(dc, m_font->GetSafeHandle());
  }
  cStr text;
  auto measure = [&](int row) {
    if (!widest || !m_root) return;
    // A level may leave the string untouched, as the base GetDisplayText does; without this the
    // previous row's text would be measured again.
    text.Empty();
    cOutlineLevel* level = nullptr;
    sOutlineRowPos local{m_root->FindRow(row, &level), 0};
    // A level counts its new rows before it tells the list, so the lookup names the level and
    // its own row, whose text is measured.
    if (level) level->GetDisplayText(&local, 0, &text);
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
    if (size.cx > *widest) *widest = static_cast<WORD>(size.cx);
  };
  if (at < GetCount()) {
    // Going upwards puts the new rows at consecutive numbers, and each is measured under the
    // number it ends up with.
    for (int row = at; row < at + count; ++row) {
      InsertRow(row);
      measure(row);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      int row = InsertRow(-1);
      measure(row);
    }
  }
  if (dc) {
    if (oldFont) ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
  }
  if (count > 1 && m_hWnd) {
    SendMessage(WM_SETREDRAW, TRUE);
    RepaintAll();
  }
}

void cOutlineListBox::DeleteRows(int count, int at) {
  CT_ASSERT(count >= 0 && at >= 0, "outlbox", 621, nullptr);
  // The assertion only reports and execution goes on, so bad arguments are turned away here as
  // well.
  if (count < 0 || at < 0) return;
  int rows = GetCount();
  if (at >= rows) return;
  int end = at + count;
  if (end > rows) end = rows;
  if (at == 0 && end == rows) {
    ResetContent();
    return;
  }
  int n = end - at;
  if (n > 1 && m_hWnd) SendMessage(WM_SETREDRAW, FALSE);
  // The rows below move up after each delete, so the next one to go is at the same index again.
  for (int i = 0; i < n; ++i) DeleteRow(at);
  if (n > 1 && m_hWnd) {
    SendMessage(WM_SETREDRAW, TRUE);
    RepaintAll();
  }
}

int cOutlineListBox::IsRowSelected(const sOutlineRowPos* pos) {
  CT_ASSERT(pos->row < GetCount(), "outlbox", 690, nullptr);
  return GetSel(pos->row);
}

int cOutlineListBox::GetSelection(sOutlineRowPos** out) {
  int n = GetSelCount();
  if (!out) return n;
  // The caller frees the array with delete[]. The spare element means that even an empty selection
  // gets a valid, zeroed array.
  sOutlineRowPos* positions = new sOutlineRowPos[static_cast<size_t>(n > 0 ? n : 0) + 1]();
  // The row numbers are copied into the array's front and spread from the last one to the
  // first, so each lands in its own position without overwriting one not moved yet.
  int* rows = reinterpret_cast<int*>(positions);
  int copied = GetSelItems(n, rows);
  CT_ASSERT(copied == n, "outlbox", 667, nullptr);
  for (int i = copied - 1; i >= 0; --i) {
    int row = rows[i];
    positions[i] = sOutlineRowPos{row, 0};
  }
  *out = positions;
  return n;
}
