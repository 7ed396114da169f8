// The outline panes' test fixtures (see panes_fixture.h).
#include "panes_fixture.h"

// rows_ is filled in the initializer list, before InsertRows announces the count, so a row asked
// for from then on already has its text.
cFixedRowsLevel::cFixedRowsLevel(std::vector<Row> rows) : rows_(std::move(rows)) { InsertRows(static_cast<int>(rows_.size()), 0); }

void cFixedRowsLevel::GetDisplayText(const sOutlineRowPos* pos, int, cStr* text) {
  if (pos->row >= 0 && pos->row < static_cast<int>(rows_.size()))
    *text = rows_[static_cast<size_t>(pos->row)].text.c_str();
  else
    *text = "?invalid row";
}

BOOL cFixedRowsLevel::IsNameRow(const sOutlineRowPos* pos) {
  return pos->row >= 0 && pos->row < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(pos->row)].isName;
}

// The entry holds row, key flags and x: row 1 pressed at x 30 with no flags gives "click 1 0 x30".
void cFixedRowsLevel::RowClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) {
  events.push_back("click " + std::to_string(pos->row) + " " + std::to_string(keyFlags) + " x" + std::to_string(point->x));
}

void cFixedRowsLevel::RowDoubleClicked(const sOutlineRowPos* pos, WORD, POINT*) { events.push_back("double " + std::to_string(pos->row)); }

void cFixedRowsLevel::DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) {
  events.push_back("draw " + std::to_string(pos->row) + " " + std::to_string(flags));
  cOutlinePVLevel::DrawRow(dc, pos, rect, flags);
}

// The old rows are deleted while rows_ still holds their texts, and the new texts are in place
// before their rows are inserted.
void cFixedRowsLevel::SetRows(std::vector<Row> rows) {
  DeleteRows(GetRowCount(), 0);
  rows_ = std::move(rows);
  InsertRows(static_cast<int>(rows_.size()), 0);
}

// The count left is kept in a local because the object is gone after the delete; the log entry is
// written before it.
uint32_t cRecordedDragObject::Release() {
  uint32_t left = --refs_;
  if (left == 0) {
    if (log_) log_->push_back("drag object released");
    delete this;
  }
  return left;
}

cRecordingPane::cRecordingPane() { SetOption(16); }

BOOL cRecordingPane::Open(CWnd* parent, cOutlineLevel* root, iShellDropTarget* dragData) {
  if (CreateNormal(parent->GetSafeHwnd()) != 0) return FALSE;
  Initialize();
  SetOutline(root);
  if (cOutlinePaneListBox* list = GetOutlineWnd()) list->SetDragData(dragData);
  return TRUE;
}

// The object starts with one reference, which passes to the caller. It logs into this pane's
// events, so the pane must outlive it.
iUnknown* cRecordingPane::BeginDrag(const sOutlineRowPos* pos, BOOL fromMargin) {
  events.push_back("BeginDrag " + std::to_string(pos->row) + (fromMargin ? " margin" : ""));
  return offerDrag ? new cRecordedDragObject(&events) : nullptr;
}
