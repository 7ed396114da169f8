// Outline levels: the arithmetic between a level's own rows and the absolute rows of the list,
// child levels under rows, and the owner's inserts and deletes as rows and children change.
#include <cstring>

#include "appfw/gdi.h"
#include "dbgutil.h"
#include "outline.h"

// Keeps a tree of levels whose own rows and child rows together form one run of absolute rows. A
// level stores its own row count and a total that includes its descendants, and every change to a
// total is carried up the parent chain. Children stay sorted by the row they hang under, which
// lets ToAbsoluteRow and FindRow stop early. Counts and parent rows are brought up to date before
// the owner hears of new rows, because the owner may look those rows up at once.
cOutlineLevel::cOutlineLevel() {
  m_link.next = nullptr;
  m_link.prev = nullptr;
  m_link.level = this;
}

cOutlineLevel::~cOutlineLevel() {
  // Leaving the parent first removes this whole subtree from the list in one call and clears its
  // owner. The children deleted next then unlink themselves silently, which is also what ends the
  // loop.
  DetachFromParent();
  while (sDListNode* node = m_children.GetHead()) delete LevelOf(node);
}

cOutlineLevel* cOutlineLevel::FirstChild() const { return LevelOf(m_children.GetHead()); }
cOutlineLevel* cOutlineLevel::NextSibling() const { return LevelOf(m_link.next); }

void cOutlineLevel::AddTotal(int delta) {
  for (cOutlineLevel* l = this; l; l = l->m_parent) l->m_totalRows += delta;
}

// ---- base behaviour of the virtual operations ----

int cOutlineLevel::HitTest(const sOutlineRowPos*, POINT*) { return 2; }

void cOutlineLevel::GetDisplayText(const sOutlineRowPos*, int, cStr*) {}

void cOutlineLevel::GetRowText(const sOutlineRowPos* pos, cStr* text, int) { GetDisplayText(pos, 0, text); }

void cOutlineLevel::RowDoubleClicked(const sOutlineRowPos*, WORD, POINT*) {}
void cOutlineLevel::RowClicked(const sOutlineRowPos*, WORD, POINT*) {}
void cOutlineLevel::RowSelected(const sOutlineRowPos*, WORD) {}

void cOutlineLevel::SelectRow(const sOutlineRowPos* pos, BOOL addToSelection, int ignored) {
  CT_ASSERT(m_owner, "outlevel", 58, nullptr);
  if (!m_owner) return;
  sOutlineRowPos absolute{ToAbsoluteRow(pos->row), pos->extra};
  m_owner->SelectRow(&absolute, addToSelection, ignored);
}

void cOutlineLevel::RefreshRows(const sOutlineRowPos* pos) {
  CT_ASSERT(m_owner, "outlevel", 77, nullptr);
  if (!m_owner) return;
  sOutlineRowPos absolute{ToAbsoluteRow(pos->row), pos->extra};
  m_owner->RefreshRow(&absolute);
}

void cOutlineLevel::DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) {
  HDC hdc = dc->GetSafeHdc();
  int indent = 3 + 10 * m_depth;
  cStr text;
  GetDisplayText(pos, (rect->right - rect->left) - indent, &text);
  // The background is filled only together with text, so a row with empty text paints nothing but
  // its frame.
  if (!text.IsEmpty()) {
    int oldMode = ::SetBkMode(hdc, OPAQUE);
    ::ExtTextOutA(hdc, rect->left + indent, rect->top, ETO_CLIPPED | ETO_OPAQUE, rect, text,
                  static_cast<UINT>(text.GetLength()), nullptr);
    ::SetBkMode(hdc, oldMode);
  }
  if (!(flags & 3)) return;
  // The frame runs along the last pixel column and row inside the rectangle.
  int l = rect->left, t = rect->top, r = rect->right - 1, b = rect->bottom - 1;
  // LineTo leaves out its end point, so the end is pushed one pixel further in the line's
  // direction to close the corners.
  auto line = [hdc](int x1, int y1, int x2, int y2) {
    ::MoveToEx(hdc, x1, y1, nullptr);
    ::LineTo(hdc, x2 + (x2 > x1 ? 1 : x2 < x1 ? -1 : 0), y2 + (y2 > y1 ? 1 : y2 < y1 ? -1 : 0));
  };
  bool openTop = (flags & 4) != 0, openLeft = (flags & 8) != 0;
  if (!openTop) line(l, t, r, t);
  line(r, t, r, b);
  line(l, b, r, b);
  if (!openLeft) line(l, t, l, b);
}

// ---- children ----

cOutlineLevel* cOutlineLevel::FindChild(int row) const {
  for (cOutlineLevel* c = FirstChild(); c; c = c->NextSibling())
    if (c->m_parentRow == row) return c;
  return nullptr;
}

void cOutlineLevel::AttachChild(int row, cOutlineLevel* child) {
  if (!child) return;
  cOutlineLevel* before = nullptr;
  cOutlineLevel* first = FirstChild();
  // Finds the place that keeps the children sorted by parent row.
  while (first && first->m_parentRow < row) {
    before = first;
    first = first->NextSibling();
  }
  if (first && first->m_parentRow == row) delete first;  // its rows leave the list first
  // A level attached elsewhere leaves that place before it comes here.
  if (child->m_parent) child->DetachFromParent();
  if (before)
    m_children.InsertAfter(&before->m_link, &child->m_link);
  else
    m_children.AddHead(&child->m_link);
  AddTotal(child->m_totalRows);
  child->m_parentRow = row;
  child->m_parent = this;
  child->AttachOwner(static_cast<WORD>(m_depth + 1), m_owner);
  // The child's total covers its own descendants, so one insert shows the whole subtree. A child
  // of 3 rows under root row 1 arrives as 3 rows at 2.
  if (m_owner) m_owner->InsertRows(child->m_totalRows, ToAbsoluteRow(row) + 1, nullptr);
}

void cOutlineLevel::DetachFromParent() {
  cOutlineLevel* parent = m_parent;
  if (!parent) return;
  // The row is needed after the member is cleared, to work out where the subtree stood in the
  // list.
  int oldRow = m_parentRow;
  parent->m_children.Remove(&m_link);
  parent->AddTotal(-m_totalRows);
  m_parentRow = 0;
  m_parent = nullptr;
  AttachOwner(0, nullptr);
  if (parent->m_owner) parent->m_owner->DeleteRows(m_totalRows, parent->ToAbsoluteRow(oldRow) + 1);
}

cOutlineLevel* cOutlineLevel::DetachChild(int row) {
  cOutlineLevel* child = FindChild(row);
  if (child) child->DetachFromParent();
  return child;
}

void cOutlineLevel::AttachOwner(WORD depth, iOutlineOwner* owner) {
  m_depth = depth;
  m_owner = owner;
  for (cOutlineLevel* c = FirstChild(); c; c = c->NextSibling()) c->AttachOwner(static_cast<WORD>(depth + 1), owner);
}

// ---- rows ----

void cOutlineLevel::InsertRows(int count, int at, WORD* widest) {
  if (count <= 0) return;
  for (cOutlineLevel* c = FirstChild(); c; c = c->NextSibling())
    if (c->m_parentRow >= at) c->m_parentRow += count;
  AddTotal(count);
  m_rowCount += count;
  if (m_owner) m_owner->InsertRows(count, ToAbsoluteRow(at), widest);
}

void cOutlineLevel::DeleteRows(int count, int at) {
  if (at < 0 || at >= m_rowCount || count <= 0) return;
  if (count > m_rowCount - at) count = m_rowCount - at;
  cOutlineLevel* c = FirstChild();
  while (c) {
    // Read before the delete below, which unlinks and frees the child.
    cOutlineLevel* next = c->NextSibling();
    // Children come in ascending order, so those on deleted rows take their rows off the list
    // before later ones shift up. The deleted rows are then adjacent and go in one call.
    if (c->m_parentRow >= at + count)
      c->m_parentRow -= count;
    else if (c->m_parentRow >= at)
      delete c;
    c = next;
  }
  m_rowCount -= count;
  AddTotal(-count);
  if (m_owner) m_owner->DeleteRows(count, ToAbsoluteRow(at));
}

int cOutlineLevel::ToAbsoluteRow(int row) const {
  int s = row;
  // With 3 child rows under row 1, root row 2 becomes 2 + 3 = 5, and the child's row 0 becomes 0 +
  // 1 + 1 = 2.
  for (cOutlineLevel* c = FirstChild(); c && c->m_parentRow < row; c = c->NextSibling()) s += c->m_totalRows;
  if (!m_parent) return s;
  return m_parent->ToAbsoluteRow(m_parentRow) + 1 + s;
}

int cOutlineLevel::FindRow(int absoluteRow, cOutlineLevel** level) {
  int row = absoluteRow;
  for (cOutlineLevel* c = FirstChild(); c; c = c->NextSibling()) {
    if (c->m_parentRow >= row) break;
    // With the same child, absolute row 4 is within 1 + 3 and becomes child row 4 - 1 - 1 = 2. Row
    // 5 is past it and becomes root row 5 - 3 = 2. A row beyond the end is not cut back.
    if (c->m_parentRow + c->m_totalRows >= row) return c->FindRow(row - c->m_parentRow - 1, level);
    row -= c->m_totalRows;
  }
  if (level) *level = this;
  return row;
}
