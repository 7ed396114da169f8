// The find-in-files result rows as an outline level.
#include "edgreplist.h"

// Mirrors a cSearchResultsLevel in an outline list: it inserts the rows already there, then
// follows additions and clearing through callbacks that capture this object.
cSearchResultsOutline::cSearchResultsOutline(cSearchResultsLevel* rows) : m_rows(rows) {
  if (m_rows->RowCount()) InsertRows(static_cast<int>(m_rows->RowCount()), 0);
  m_rows->onRowAdded = [this](uint32_t row) {
    InsertRows(1, static_cast<int>(row));
    if (row > 0 && GetOwner()) GetOwner()->RepaintAll();
  };
  m_rows->onCleared = [this](uint32_t rows) {
    const int n = static_cast<int>(rows < kMaxResultRows ? rows : kMaxResultRows);
    DeleteRows(n, 0);
  };
}

cSearchResultsOutline::~cSearchResultsOutline() {
  // The callbacks point to this object, so they are removed before it goes.
  m_rows->onRowAdded = nullptr;
  m_rows->onCleared = nullptr;
}

// A null position asks for row -1, the invalid row.
void cSearchResultsOutline::GetDisplayText(const sOutlineRowPos* pos, int, cStr* text) {
  if (text) *text = m_rows->RowText(pos ? pos->row : -1).c_str();
}
