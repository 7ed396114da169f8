// What every outline list shares whatever window implements it: the root level, the routing of
// a list row to its level, find by text and type-ahead on the row texts.
#include <cstring>

#include "dbgutil.h"
#include "outline.h"

// Maps the rows of a flat list onto the outline levels under m_root and passes painting and clicks
// to the level that holds the row, in that level's own row numbers. Text search goes through the
// same mapping, and typed characters build a prefix which is handed to that search. m_root may be
// null, and m_lastFound links one search to the next.
iOutlineOwner::iOutlineOwner() = default;

iOutlineOwner::~iOutlineOwner() {
  // m_root is cleared before the level is told it has no owner, so a call coming back during the
  // detach finds no root. The detach happens even when the level isn't deleted, because it may
  // outlive this object.
  cOutlineLevel* root = m_root;
  m_root = nullptr;
  if (root) {
    root->AttachOwner(0, nullptr);
    if (m_ownsRoot) delete root;
  }
}

void iOutlineOwner::SetOutline(cOutlineLevel* level) {
  // The old rows go before the old root is detached. m_root stays null until the new level is
  // attached, so a paint or click arriving in between is ignored.
  DeleteRows(GetRowCount(), 0);
  if (m_root) m_root->AttachOwner(0, nullptr);
  m_root = nullptr;
  if (level) {
    InsertRows(level->GetTotalRows(), 0, nullptr);
    level->AttachOwner(0, this);
  }
  m_root = level;
}

int iOutlineOwner::GetOutlineRow(int row, cOutlineLevel** level) {
  if (!m_root) {
    if (level) *level = nullptr;
    // Without a root the list row comes back unchanged, so callers must test the level, not the
    // number.
    return row;
  }
  return m_root->FindRow(row, level);
}

void iOutlineOwner::Reserved3(int) {}
int iOutlineOwner::SetFrameOption(int) { return 0; }

void iOutlineOwner::DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) {
  if (!m_root) return;
  cOutlineLevel* level = nullptr;
  sOutlineRowPos local{m_root->FindRow(pos->row, &level), pos->extra};
  if (level) level->DrawRow(dc, &local, rect, flags);
}

void iOutlineOwner::RowDoubleClicked(const sOutlineRowPos* pos, WORD keyFlags, const POINT* inRow) {
  if (!m_root) return;
  cOutlineLevel* level = nullptr;
  sOutlineRowPos local{m_root->FindRow(pos->row, &level), pos->extra};
  POINT pt = inRow ? *inRow : POINT{0, 0};
  if (level) level->RowDoubleClicked(&local, keyFlags, &pt);
}

void iOutlineOwner::RowClicked(const sOutlineRowPos* pos, WORD keyFlags, const POINT* inRow) {
  if (!m_root) return;
  cOutlineLevel* level = nullptr;
  sOutlineRowPos local{m_root->FindRow(pos->row, &level), pos->extra};
  POINT pt = inRow ? *inRow : POINT{0, 0};
  if (level) level->RowClicked(&local, keyFlags, &pt);
}

void iOutlineOwner::EnableTypeAhead(BOOL on) { m_typeAhead = on; }

BOOL iOutlineOwner::FindRow(const char* text, UINT flags) {
  if (!text) return FALSE;
  sOutlineRowPos start{0, 0};
  // Continues one row below the last hit: after a match in row 4 the search starts at row 5. It
  // doesn't wrap to the top.
  if (flags & kFindAfterLast) start = sOutlineRowPos{m_lastFound.row + 1, m_lastFound.extra};
  size_t length = strlen(text);
  for (int row = start.row; row < GetRowCount(); ++row) {
    cOutlineLevel* level = nullptr;
    int levelRow = GetOutlineRow(row, &level);
    if (!level) {
      AssertionFailed("GetOutlineRow failed", "outline", 249);
      return FALSE;
    }
    cStr rowText;
    sOutlineRowPos local{levelRow, 0};
    level->GetRowText(&local, &rowText, 0);
    const char* candidate = rowText;
    if (!candidate) candidate = "";
    bool match;
    if (flags & kFindPrefix) {
      match = (flags & kFindCaseSensitive) ? strncmp(candidate, text, length) == 0
                                           : _strnicmp(candidate, text, length) == 0;
    } else {
      match = (flags & kFindCaseSensitive) ? strcmp(candidate, text) == 0 : _stricmp(candidate, text) == 0;
    }
    if (!match) continue;
    sOutlineRowPos found{row, start.extra};
    if (flags & kFindCaretOnly) {
      sOutlineRowPos caret{row, 0};
      SetCaretRow(&caret);
      if (!(flags & kFindNoScroll)) ScrollRowToTop(&found);
    } else {
      SelectRow(&found, (flags & kFindAddToSelection) ? TRUE : FALSE, 1);
      if (!(flags & kFindNoScroll)) ScrollCaretToTop();
    }
    m_lastFound = found;
    return TRUE;
  }
  return FALSE;
}

BOOL iOutlineOwner::OnTypedChar(char ch) {
  if (!m_typeAhead) return FALSE;
  DWORD now = GetTickCount();
  // A pause of over 1000 ms starts a new prefix, except for TAB and backspace, which still work on
  // the old one.
  if (now - m_lastKeyTime > 1000 && ch != 9 && ch != 8) m_prefix.Empty();
  bool appended = false;
  switch (ch) {
    case 9:  // TAB: the next match of the same prefix
      break;
    case 8:
      if (!m_prefix.IsEmpty()) m_prefix.Delete(m_prefix.GetLength() - 1, 1);
      break;
    case 3:
    case 27:
      m_prefix.Empty();
      return TRUE;
    default:
      m_prefix.Append(ch);
      appended = true;
      break;
  }
  if (!m_prefix.IsEmpty()) {
    if (!FindRow(m_prefix, kFindPrefix | (ch == 9 ? static_cast<UINT>(kFindAfterLast) : 0u))) {
      MessageBeep(static_cast<UINT>(-1));
      // Takes back a character that led nowhere: with "a" typed, "b" is dropped if no row starts
      // with "ab", so the next key extends "a" again.
      if (appended) m_prefix.Delete(m_prefix.GetLength() - 1, 1);
    }
  }
  m_lastKeyTime = now;
  return TRUE;
}
