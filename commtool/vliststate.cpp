// The virtual list's model: paging arithmetic, the scroll bars, the selection set in blocks of
// 256 rows and the repaint marks of the visible rows.
#include "vlistbox.h"

#include <cstring>

#include "dbgutil.h"

// Keeps a scrolled list's state between the owner window's messages. Layout turns the client size
// into pageRows and a clamped topRow, and hit testing, dragging and the repaint marks all work in
// rows relative to that topRow. The selection is a doubly linked chain of blocks holding ascending
// row numbers, so searches can stop early. Select and ExtendSelection change the chain through
// AddToSet and RemoveFromSet, which also mark the row and keep selectedCount in step. Init must
// run before Select, which dereferences the first block unchecked.
cVListState::cVListState(cVListBox* owner) : window(owner) {}

void cVListState::Init() {
  selection = NewBlock();
  tail_ = selection;
}

cVListState::~cVListState() {
  ClearDirtyRows();
  FreeBlocks(selection);
  // Uncounting the blocks marks their visible rows again: those marks go too.
  ClearDirtyRows();
  selection = nullptr;
  tail_ = nullptr;
}

sVListSelBlock* cVListState::NewBlock() {
  return static_cast<sVListSelBlock*>(MemAllocZero(1, sizeof(sVListSelBlock)));
}

void cVListState::ClientRect(RECT* rc) const {
  *rc = RECT{0, 0, 0, 0};
  if (window && window->GetSafeHwnd()) ::GetClientRect(window->GetSafeHwnd(), rc);
}

// ---- layout and scrolling ----

void cVListState::ComputePageSize(BOOL horizontalComing) {
  RECT rc;
  ClientRect(&rc);
  int height = rc.bottom - rc.top;
  if (horizontalComing && !horzShown) height -= GetSystemMetrics(SM_CYHSCROLL);
  int h = rowHeight ? rowHeight : 1;
  // Rounds up, so a partly visible last row counts: height 100 with rows of 16 gives 7. A
  // horizontal bar about to appear is subtracted beforehand, since the client area doesn't exclude
  // it yet.
  pageRows = (height + h - 1) / h;
}

void cVListState::ComputeScrollNeeds(BOOL* vertical, BOOL* horizontal) {
  *vertical = FALSE;
  *horizontal = FALSE;
  ComputePageSize(FALSE);
  // Equal counts already need the bar, because the last row of the page may be cut off.
  if (rowCount - pageRows >= 0) *vertical = TRUE;
  if (contentWidth < minContentWidth) contentWidth = minContentWidth;
  int width = contentWidth;
  // A vertical bar not yet shown will narrow the client area; adding its width to the content
  // gives the same comparison.
  if (*vertical && !vertShown) width += GetSystemMetrics(SM_CXVSCROLL);
  RECT rc;
  ClientRect(&rc);
  if (width > rc.right - rc.left) *horizontal = TRUE;
  ComputePageSize(*horizontal);
  // The horizontal bar may have cost rows, which can make the vertical one necessary. One more
  // pass is enough: this can only change the answer when horizontal is already TRUE.
  if (rowCount - pageRows >= 0) *vertical = TRUE;
}

void cVListState::UpdateScrollBars(BOOL* verticalChanged, BOOL* horizontalChanged) {
  BOOL vChanged = FALSE, hChanged = FALSE;
  BOOL vNeeded, hNeeded;
  ComputeScrollNeeds(&vNeeded, &hNeeded);
  // The extra 1 lets the last row scroll clear of the partial slot: 100 rows with pageRows 7 give
  // 94, so rows 94 to 99 fill six slots and the seventh is empty. It also makes vMax nonzero
  // exactly when the bar is needed.
  int vMax = vNeeded ? rowCount - pageRows + 1 : 0;
  if (topRow > vMax) topRow = vMax;
  if (topRow < 0) topRow = 0;
  HWND hwnd = window ? window->GetSafeHwnd() : nullptr;
  if (redraw && hwnd) {
    int pos = topRow;
    int lo = 0, hi = 0;
    ::GetScrollRange(hwnd, SB_VERT, &lo, &hi);
    if (hi - lo != vMax) ::SetScrollRange(hwnd, SB_VERT, 0, vMax, FALSE);
    if (vMax != 0) {
      if (!vertShown) {
        // Set before ShowScrollBar, which can resize the client area and send messages before it
        // returns; a layout run from there must see the new state.
        vertShown = TRUE;
        vChanged = TRUE;
        ::SetScrollPos(hwnd, SB_VERT, pos, FALSE);
        ::ShowScrollBar(hwnd, SB_VERT, TRUE);
      } else {
        ::SetScrollPos(hwnd, SB_VERT, pos, TRUE);
      }
    } else if (vertShown) {
      vertShown = FALSE;
      vChanged = TRUE;
      ::ShowScrollBar(hwnd, SB_VERT, FALSE);
    }
    RECT rc;
    // Read again here because showing or hiding the vertical bar has just changed the client
    // width.
    ClientRect(&rc);
    int hMax = contentWidth - (rc.right - rc.left);
    if (hMax < 0) hMax = 0;
    ::GetScrollRange(hwnd, SB_HORZ, &lo, &hi);
    if (hi - lo != hMax) ::SetScrollRange(hwnd, SB_HORZ, 0, hMax, FALSE);
    if (hNeeded) {
      if (!horzShown) {
        horzShown = TRUE;
        hChanged = TRUE;
        ::SetScrollPos(hwnd, SB_HORZ, 0, FALSE);
        ::ShowScrollBar(hwnd, SB_HORZ, TRUE);
      }
    } else if (horzShown) {
      horzShown = FALSE;
      hChanged = TRUE;
      ::ShowScrollBar(hwnd, SB_HORZ, FALSE);
    }
  }
  if (verticalChanged) *verticalChanged = vChanged;
  if (horizontalChanged) *horizontalChanged = hChanged;
}

// Returns a slot counted from the top of the window, not a row number; callers add topRow. -1
// means below the last occupied slot and -2 above the window: with rows of 16, 20 pixels above
// gives -1 from the division and so -2. An empty list gives -1 for points at or below the top.
int cVListState::HitTest(int screenY) {
  RECT wr{0, 0, 0, 0};
  if (window && window->GetSafeHwnd()) ::GetWindowRect(window->GetSafeHwnd(), &wr);
  int limit = pageRows < rowCount ? pageRows : rowCount;
  int h = rowHeight ? rowHeight : 1;
  int index = (screenY - wr.top) / h;  // truncates toward zero: just above the top edge is row 0
  if (index >= limit) return -1;
  if (index < 0) return -2;
  return index;
}

void cVListState::DragTo(WPARAM keyState, LPARAM clientPoint) {
  if (rowCount == 0 || !(keyState & (MK_LBUTTON | MK_RBUTTON))) return;
  // The casts to short keep the sign, as coordinates go negative when the mouse is dragged left of
  // or above the client area.
  POINT pt{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
  ::ClientToScreen(window->GetSafeHwnd(), &pt);
  int index = HitTest(pt.y);
  if (index == -2) index = 0;
  if (index == -1) index = (pageRows < rowCount ? pageRows : rowCount) - 1;
  // At the end of the scroll range the last slot has no row: with 100 rows, pageRows 7 and topRow
  // 94, slot 6 would be row 100, so it steps back to 99.
  if (vertShown && index == pageRows - 1 && topRow + pageRows > rowCount) --index;
  int row = topRow + index;
  if (row == caretRow) return;
  MarkRowDirty(caretRow);
  MarkRowDirty(row);
  caretRow = row;
  if (selectionMode == 2)
    Select(row, TRUE, FALSE, FALSE);
  else if (selectionMode == 1)
    ExtendSelection(row);
  if (redraw)
    window->PaintRows(nullptr);
  else
    ClearDirtyRows();
}

// ---- repaint marks ----

void cVListState::MarkRowDirty(int row) {
  int index = row - topRow;
  // Once allocated, the array's own length is the bound, so a later change of pageRows can't cause
  // a write past its end.
  int length = marks ? markCount : pageRows;
  if (index < 0 || index >= length) return;
  if (!marks) {
    marks = static_cast<int*>(MemAllocZero(static_cast<size_t>(pageRows), sizeof(int)));
    // Without memory the mark is dropped; the selection itself is unaffected.
    if (!marks) return;
    markCount = pageRows;
  }
  marks[index] = 1;
}

void cVListState::ClearDirtyRows() {
  if (marks) MemFree(marks);
  marks = nullptr;
  markCount = 0;
}

// ---- selection set ----

void cVListState::InsertIntoBlock(int row, sVListSelBlock* block, int index) {
  if (block->count < 256) {
    memmove(&block->rows[index + 1], &block->rows[index], sizeof(int) * static_cast<size_t>(block->count - index));
    block->rows[index] = row;
    ++block->count;
    return;
  }
  // A full block splits: its upper half moves into a new block linked directly after it.
  sVListSelBlock* upper = NewBlock();
  upper->prev = block;
  upper->next = block->next;
  if (block->next) block->next->prev = upper;
  block->next = upper;
  // AddToSet appends through tail_, so it must follow when the last block splits.
  if (tail_ == block) tail_ = upper;
  memcpy(upper->rows, &block->rows[128], sizeof(int) * 128);
  memset(&block->rows[128], 0, sizeof(int) * 128);
  block->count = 128;
  upper->count = 128;
  if (index < 128)
    InsertIntoBlock(row, block, index);
  else
    InsertIntoBlock(row, upper, index - 128);
}

void cVListState::AddToSet(int row) {
  sVListSelBlock* target = nullptr;
  int index = 0;
  // Rows beyond the last selected one go straight to the end of the chain; the walk from the
  // first block would end there too.
  if (tail_ && tail_->count > 0 && tail_->rows[tail_->count - 1] < row) {
    target = tail_;
    index = tail_->count;
  }
  for (sVListSelBlock* b = WalkStart(row); !target && b; b = b->next) {
    if (b->count == 0) {
      if (!b->next) {
        target = b;
        index = 0;
      }
      continue;
    }
    // The row falls before this block and after any earlier one, so it becomes this block's first
    // entry.
    if (b->rows[0] > row) {
      target = b;
      index = 0;
      break;
    }
    if (b->rows[b->count - 1] < row) {
      if (!b->next) {
        target = b;
        index = b->count;
      }
      continue;
    }
    for (int i = 0; i < b->count; ++i) {
      // A row already in the set leaves the count and marks alone.
      if (b->rows[i] == row) return;
      if (b->rows[i] > row) {
        target = b;
        index = i;
        break;
      }
    }
  }
  if (!target) return;
  InsertIntoBlock(row, target, index);
  // After a split the row may sit in the block following target, so the hint is at or just before
  // its block.
  hint_ = target;
  MarkRowDirty(row);
  ++selectedCount;
}

// Writes block and index only when it returns TRUE. Ascending order lets it give up at the first
// larger row.
BOOL cVListState::FindInSet(int row, sVListSelBlock** block, int* index) {
  for (sVListSelBlock* b = WalkStart(row); b; b = b->next) {
    if (b->count == 0) continue;
    if (b->rows[0] > row) return FALSE;
    if (b->rows[b->count - 1] < row) continue;
    for (int i = 0; i < b->count; ++i) {
      if (b->rows[i] == row) {
        hint_ = b;
        if (block) *block = b;
        if (index) *index = i;
        return TRUE;
      }
      if (b->rows[i] > row) return FALSE;
    }
  }
  return FALSE;
}

BOOL cVListState::IsInSet(int row) { return FindInSet(row, nullptr, nullptr); }

// Neither frees the block nor updates selection, so it isn't for the first block; RemoveFromSet
// handles that one itself. The hint is dropped because it may point here.
void cVListState::UnlinkBlock(sVListSelBlock* block) {
  hint_ = nullptr;
  if (block->prev) block->prev->next = block->next;
  if (block->next) block->next->prev = block->prev;
  if (tail_ == block) tail_ = block->prev;
}

void cVListState::RemoveFromSet(int row) {
  sVListSelBlock* b = nullptr;
  int i = 0;
  if (!FindInSet(row, &b, &i)) return;
  if (b->count > 1) {
    memmove(&b->rows[i], &b->rows[i + 1], sizeof(int) * static_cast<size_t>(b->count - i - 1));
    --b->count;
    b->rows[b->count] = 0;
  } else if (b->prev) {
    UnlinkBlock(b);
    MemFree(b);
  } else if (b->next) {
    hint_ = nullptr;
    selection = b->next;
    selection->prev = nullptr;
    MemFree(b);
  } else {
    // The only block is emptied rather than freed, since Select and AddToSet need one to work
    // with.
    b->count = 0;
    b->rows[0] = 0;
  }
  MarkRowDirty(row);
  if (--selectedCount < 0) selectedCount = 0;
}

// Leaves the block's contents as they are, so the caller must free or clear it afterwards or its
// rows would be counted out twice. The overlap test skips blocks wholly outside the page.
void cVListState::UncountBlock(sVListSelBlock* block) {
  selectedCount -= block->count;
  if (selectedCount < 0) selectedCount = 0;
  if (block->count == 0) return;
  int first = block->rows[0], last = block->rows[block->count - 1];
  if (last >= topRow && first <= topRow + pageRows - 1)
    for (int i = 0; i < block->count; ++i) MarkRowDirty(block->rows[i]);
}

// Frees this block and those after it, first ending the chain at its predecessor. Null only drops
// the hint.
void cVListState::FreeBlocks(sVListSelBlock* first) {
  hint_ = nullptr;
  if (first && first->prev) {
    first->prev->next = nullptr;
    tail_ = first->prev;
  }
  while (first) {
    sVListSelBlock* next = first->next;
    UncountBlock(first);
    if (first == selection) selection = nullptr;
    if (first == tail_) tail_ = nullptr;
    MemFree(first);
    first = next;
  }
}

void cVListState::EmptySet() {
  if (!selection) return;
  FreeBlocks(selection->next);
  selection->next = nullptr;
  tail_ = selection;
  UncountBlock(selection);
  memset(selection->rows, 0, sizeof selection->rows);
  selection->count = 0;
}

void cVListState::Select(int row, BOOL select, BOOL ctrl, BOOL shift) {
  if (row < 0 || row >= rowCount) return;
  if (selectionMode == 2) {
    // In this mode the set holds at most one row, always in the first block; ctrl and shift are
    // ignored.
    BOOL hasOne = selection->count > 0;
    int current = hasOne ? selection->rows[0] : -1;
    if (select) {
      if (hasOne) RemoveFromSet(current);
      AddToSet(row);
    } else if (hasOne && row == current) {
      RemoveFromSet(row);
    }
    return;
  }
  if (selectionMode != 1) return;
  if (!select) {
    RemoveFromSet(row);
    return;
  }
  if (ctrl) {
    if (IsInSet(row))
      RemoveFromSet(row);
    else
      AddToSet(row);
    // The anchor moves even when the click deselected the row, so a following shift selection
    // starts from here.
    anchorRow = rangeStart = rangeEnd = row;
    return;
  }
  if (shift) {
    ExtendSelection(row);
    return;
  }
  FreeBlocks(selection->next);
  selection->next = nullptr;
  tail_ = selection;
  UncountBlock(selection);
  memset(selection->rows, 0, sizeof selection->rows);
  selection->rows[0] = row;
  selection->count = 1;
  MarkRowDirty(row);
  ++selectedCount;
  anchorRow = rangeStart = rangeEnd = row;
}

// Changes the range to run from the anchor to row, touching only the rows that differ. With anchor
// 10 and range 10 to 15, row 20 adds 16 to 20, and row 12 removes 15 down to 13.
void cVListState::ExtendSelection(int row) {
  int a = anchorRow, s = rangeStart, e = rangeEnd;
  int lo = a < row ? a : row;
  int hi = a < row ? row : a;
  if (s == lo) {
    if (e < hi)
      for (int r = e + 1; r <= hi; ++r) AddToSet(r);
    else if (e > hi)
      for (int r = e; r >= hi + 1; --r) RemoveFromSet(r);
    rangeEnd = hi;
  } else if (e == hi) {
    if (s > lo)
      for (int r = lo; r <= s - 1; ++r) AddToSet(r);
    else if (s < lo)
      for (int r = s; r <= lo - 1; ++r) RemoveFromSet(r);
    rangeStart = lo;
  } else if (e == lo && lo < hi) {
    for (int r = s; r <= e - 1; ++r) RemoveFromSet(r);
    for (int r = lo + 1; r <= hi; ++r) AddToSet(r);
    rangeStart = lo;
    rangeEnd = hi;
  } else if (s > lo && s == hi) {
    for (int r = e; r >= s + 1; --r) RemoveFromSet(r);
    for (int r = lo; r <= hi - 1; ++r) AddToSet(r);
    rangeStart = lo;
    rangeEnd = hi;
  }
}

// Renumbers in place without sorting, so for a negative delta the rows from from+delta up to
// from-1 must already be out of the set: 3 and 8 shifted by -5 from 5 would both be 3. The anchor,
// range and caret aren't moved.
void cVListState::ShiftRows(int from, int delta) {
  for (sVListSelBlock* b = selection; b; b = b->next) {
    if (b->count == 0 || b->rows[b->count - 1] < from) continue;
    for (int i = 0; i < b->count; ++i)
      if (b->rows[i] >= from) b->rows[i] += delta;
  }
}

// Writes rows in ascending order, stops at max and returns the number written.
int cVListState::CopySet(int* out, int max) const {
  int n = 0;
  for (sVListSelBlock* b = selection; b && n < max; b = b->next)
    for (int i = 0; i < b->count && n < max; ++i) out[n++] = b->rows[i];
  return n;
}
