// Stand-ins of the browser's list levels and panes (see brpane_standin.h).
#include "brpane_standin.h"

// Feeds an outline pane from a plain vector of rows and records what happens to it: clicks, double
// clicks, draws, drag starts and the end of a drag object are appended as text to event lists. The
// level answers for text and name rows by indexing its vector, so the row count announced to the
// outline has to match the vector's size.
cBrListLevel::cBrListLevel(std::vector<Row> rows) : rows_(std::move(rows)) { InsertRows(static_cast<int>(rows_.size()), 0); }

void cBrListLevel::GetDisplayText(const sOutlineRowPos* pos, int, cStr* text) {
  if (pos->row >= 0 && pos->row < static_cast<int>(rows_.size()))
    *text = rows_[static_cast<size_t>(pos->row)].text.c_str();
  else
    *text = "?invalid row";
}

BOOL cBrListLevel::IsNameRow(const sOutlineRowPos* pos) {
  return pos->row >= 0 && pos->row < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(pos->row)].isName;
}

void cBrListLevel::RowClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) {
  events.push_back("click " + std::to_string(pos->row) + " " + std::to_string(keyFlags) + " x" + std::to_string(point->x));
}

void cBrListLevel::RowDoubleClicked(const sOutlineRowPos* pos, WORD, POINT*) { events.push_back("double " + std::to_string(pos->row)); }

void cBrListLevel::DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) {
  events.push_back("draw " + std::to_string(pos->row) + " " + std::to_string(flags));
  cOutlinePVLevel::DrawRow(dc, pos, rect, flags);
}

void cBrListLevel::SetRows(std::vector<Row> rows) {
  // The old rows leave the outline while the vector still holds them, and the new ones are
  // announced once it is filled.
  DeleteRows(GetRowCount(), 0);
  rows_ = std::move(rows);
  InsertRows(static_cast<int>(rows_.size()), 0);
}

uint32_t cBrDragObject::Release() {
  uint32_t left = --refs_;
  if (left == 0) {
    if (log_) log_->push_back("drag object released");
    delete this;
  }
  return left;
}

cBrPane::cBrPane() { SetOption(16); }

BOOL cBrPane::Open(CWnd* parent, cOutlineLevel* root, iShellDropTarget* dragData) {
  // CreateNormal answers 0 for success; the outline is set only when the window exists.
  if (CreateNormal(parent->GetSafeHwnd()) != 0) return FALSE;
  Initialize();
  SetOutline(root);
  if (cOutlinePaneListBox* list = GetOutlineWnd()) list->SetDragData(dragData);
  return TRUE;
}

iUnknown* cBrPane::BeginDrag(const sOutlineRowPos* pos, BOOL fromMargin) {
  events.push_back("BeginDrag " + std::to_string(pos->row) + (fromMargin ? " margin" : ""));
  // The object logs its end into this pane's events, so it must not outlive the pane.
  return offerDrag ? new cBrDragObject(&events) : nullptr;
}
