// The edit pane's text commands on its block or cursor line: case changes, line copies through
// the clipboard, indenting and unindenting, tab conversion and swapping the block's ends.
#include <algorithm>
#include <string>
#include <utility>

#include "dbgutil.h"
#include "edblock.h"
#include "ebundo.h"
#include "editprompt.h"
#include "edpane.h"

namespace edpfmt_local {

// Each test shuts out just the opposite mode, so a `how` that is neither kCaseLower nor kCaseUpper
// toggles: 'a' gives 'A' and 'A' gives 'a'. With kCaseUpper an 'A' falls through both tests and
// comes back as it was. Bytes outside the ASCII letters are not touched.
char ConvertCase(char c, int how) {
  if (c >= 'a' && c <= 'z' && how != cEditPane::kCaseLower) return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z' && how != cEditPane::kCaseUpper) return static_cast<char>(c - 'A' + 'a');
  return c;
}

// The display column of an offset on a line.
int32_t ColumnAt(const sLineRec* line, uint16_t offset, uint32_t tabSize) {
  int32_t col = 0;
  // A tab jumps to the next multiple of tabSize: with size 4, "a\tb" and offset 2 give 1 for the
  // 'a', then 1 + (4 - 1) = 4. The size must not be 0 when the line holds a tab. A null line
  // counts as column 0.
  for (uint16_t i = 0; line && i < offset && i < line->used; ++i)
    col = line->text[i] == '\t' ? col + static_cast<int32_t>(tabSize - col % tabSize) : col + 1;
  // Offsets past the text count one column each: 3 characters used and offset 5 add 2.
  if (line && offset > line->used) col += offset - line->used;
  return col;
}

// The cursor line as a stream block: the line and its line end, or to its end on the last line.
sEditBlock LineBlock(cEditBuffer& buffer, uint32_t line) {
  sEditBlock b;
  b.mode = kSelectStream;
  b.startLine = line;
  sLineRec* l = buffer.Lines().LineAt(line);
  if (l && l->next) {
    b.endLine = line + 1;
  } else {
    b.endLine = line;
    b.endCol = l ? l->used : 0;
  }
  return b;
}

// Drops the records made since `before` (the change they describe could not be made).
void DropSince(cEditUndoList& undo, uint32_t before) {
  while (undo.RecordCount() > before) undo.FreeUndoRecord(undo.PopUndoRecord());
}

}  // namespace edpfmt_local

// True means the caller must stop. The text-changing commands ask this before anything else,
// because they use m_buffer without a check of their own afterwards. The read-only case beeps and
// runs CommonEnding here, so the caller can simply return.
bool cEditPane::RefuseReadOnly() {
  if (!m_buffer) return true;
  if (!m_buffer->IsReadOnly()) return false;
  GetEditPrompts()->Beep(0xFFFFFFFF);
  CommonEnding();
  return true;
}

// The shared end of the commands that changed text. The cursor and anchor must already be at their
// final places, since the display columns are worked out from them here.
void cEditPane::AfterTextCommand(uint32_t line, int64_t lineDelta) {
  m_state.cursorDisplayCol = CursorColumn();
  // A column block keeps the anchor's display column it had; for the other modes it is computed
  // again, as tabs or characters before the anchor may have changed.
  if (m_state.hasAnchor && m_state.selectMode != kSelectColumn)
    m_state.anchorDisplayCol =
        edpfmt_local::ColumnAt(m_buffer->Lines().LineAt(m_state.anchorLine), m_state.anchorCol, m_buffer->TabSize());
  m_buffer->NoteChange();
  // The buffer may be shown in several panes, so each pane on it is repainted, not just this one.
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer)) p->Invalidate(4, false, false, false);
  AfterEdit(line, lineDelta, true);
}

// Without a block it changes the one character at the cursor. False means refused (no buffer,
// read-only, column block); a command that found nothing to change still answers true.
bool cEditPane::ChangeCase(int how) {
  using namespace edpfmt_local;
  if (RefuseReadOnly()) return false;
  sEditBlock b;
  const bool marked = GetBlock(&b);
  if (marked && b.mode == kSelectColumn) {
    GetEditPrompts()->Beep(0xFFFFFFFF);
    CommonEnding();
    return false;
  }
  cLineList& lines = m_buffer->Lines();
  lines.Undo().SetGroup(NextUndoGroup());
  bool changed = false;
  // Each changed byte keeps its old value for undo.
  auto changeLine = [&](uint32_t index, uint16_t from, uint32_t to) {
    sLineRec* l = lines.LineAt(index);
    if (!l) return;
    for (uint32_t col = from; col < to && col < l->used; ++col) {
      char now = ConvertCase(l->text[col], how);
      if (now == l->text[col]) continue;
      // The record is made from a copy of the state placed on this byte, so the pane's own cursor
      // stays put, and before Overwrite, while the line still holds the old character.
      cEditPaneState at = m_state;
      at.cursorLine = index;
      at.cursorCol = static_cast<uint16_t>(col);
      ededit::RecordUndo(*m_buffer, &at, kUndoCharOverwritten);
      if (ededit::Overwrite(*m_buffer, index, static_cast<uint16_t>(col), now)) changed = true;
      // The line is looked up again after the edit instead of trusting the pointer taken before
      // it.
      l = lines.LineAt(index);
    }
  };
  if (!marked) {
    // The 1u makes the sum 32 bits wide, so the end of the range does not wrap to 0 at the highest
    // 16-bit column.
    changeLine(m_state.cursorLine, m_state.cursorCol, m_state.cursorCol + 1u);
  } else {
    for (uint32_t i = b.startLine; i <= b.endLine; ++i) {
      sLineRec* l = lines.LineAt(i);
      if (!l) break;
      changeLine(i, i == b.startLine ? b.startCol : 0, i == b.endLine ? b.endCol : l->used);
    }
  }
  if (changed)
    AfterTextCommand(marked ? b.startLine : m_state.cursorLine, 0);
  else
    CommonEnding();
  return true;
}

// Works on a read-only buffer too, since no text changes, and leaves the pane's mark as it is.
bool cEditPane::CopyLine() {
  if (!m_buffer) return false;
  sEditBlock b = edpfmt_local::LineBlock(*m_buffer, m_state.cursorLine);
  bool ok = edblock::CopyBlock(*m_buffer, &b, m_hwnd) != 0;
  CommonEnding();
  return ok;
}

bool cEditPane::CutLine() {
  if (RefuseReadOnly()) return false;
  sEditBlock b = edpfmt_local::LineBlock(*m_buffer, m_state.cursorLine);
  // The line is marked by setting anchor and cursor directly, which replaces an earlier mark, and
  // CutBlock then does the cut as for a block marked by hand.
  m_state.hasAnchor = true;
  m_state.anchorLine = b.startLine;
  m_state.anchorCol = 0;
  m_state.anchorDisplayCol = 0;
  m_state.cursorLine = b.endLine;
  m_state.cursorCol = b.endCol;
  m_state.selectMode = kSelectStream;
  m_state.selectionShown = true;
  return CutBlock();
}

// The copy goes in above the cursor line (below it on a last line without a line end), so the
// line is doubled whatever the cursor's place in it; the cursor keeps its column on the lower
// line. The clipboard holds the line afterwards.
bool cEditPane::DupLine() {
  if (RefuseReadOnly()) return false;
  UnmarkBlock(false);
  const uint32_t line = m_state.cursorLine;
  const uint16_t col = m_state.cursorCol;
  // The result is not looked at: the text to insert comes from the line itself, so the doubling
  // does not depend on the clipboard.
  CopyLine();
  sLineRec* l = m_buffer->Lines().LineAt(line);
  if (!l) return false;
  // Copied out before the insert, which changes the very lines this record belongs to.
  const std::string text(l->text ? l->text : "", l->used);
  cEditPaneState at = m_state;
  at.selectionShown = false;
  at.cursorLine = line;
  bool ok;
  if (l->next) {
    at.cursorCol = 0;
    ok = edblock::InsertText(*m_buffer, &at, text + "\n", kSelectStream);
  } else {
    at.cursorCol = l->used;
    ok = edblock::InsertText(*m_buffer, &at, "\n" + text, kSelectStream);
  }
  if (!ok) {
    CommonEnding();
    return false;
  }
  m_state.cursorLine = line + 1;
  m_state.cursorCol = col;
  ClampCursor();
  AfterTextCommand(line, 1);
  return true;
}

bool cEditPane::IndentBlock() {
  if (RefuseReadOnly()) return false;
  sEditBlock b;
  if (!GetBlock(&b)) {
    CommonEnding();
    return false;
  }
  cLineList& lines = m_buffer->Lines();
  cEditUndoList& undo = lines.Undo();
  undo.SetGroup(NextUndoGroup());
  // The cursor and anchor from before the command are recorded ahead of the characters, because
  // the loop below shifts both.
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  const uint32_t tab = m_buffer->TabSize();
  const std::string fill = m_buffer->Options().expandTabs ? std::string(tab, ' ') : std::string("\t");
  const uint16_t width = static_cast<uint16_t>(fill.size());
  bool changed = false;
  for (uint32_t i = b.startLine; i <= b.endLine; ++i) {
    sLineRec* l = lines.LineAt(i);
    if (!l) break;
    if (i == b.endLine ? b.endCol == 0 : l->used == 0) continue;
    uint32_t before = undo.RecordCount();
    // One record for each character to come, at columns 0 to width - 1. They are made before the
    // insert and taken back if it fails; lines indented earlier keep their text and their records.
    for (uint16_t k = 0; k < width; ++k) {
      cEditPaneState at = m_state;
      at.cursorLine = i;
      at.cursorCol = k;
      ededit::RecordUndo(*m_buffer, &at, kUndoCharInserted);
    }
    if (!ededit::InsertChars(*m_buffer, i, 0, fill.data(), width)) {
      edpfmt_local::DropSince(undo, before);
      break;
    }
    changed = true;
    // The block's ends inside the line stay on the same text.
    if (m_state.cursorLine == i && m_state.cursorCol > 0) m_state.cursorCol = static_cast<uint16_t>(m_state.cursorCol + width);
    if (m_state.hasAnchor && m_state.anchorLine == i && m_state.anchorCol > 0)
      m_state.anchorCol = static_cast<uint16_t>(m_state.anchorCol + width);
  }
  if (changed)
    AfterTextCommand(b.startLine, 0);
  else
    CommonEnding();
  return changed;
}

// Takes off at most one indent and answers the number of characters removed, which the caller
// subtracts from its columns. With a tab size of 4, "      x" loses four spaces, and "  \tx" loses
// two spaces and the tab, 3 in all, as a tab ends the loop at once.
uint32_t cEditPane::UnindentLine(uint32_t index, uint32_t limit) {
  const uint32_t tab = m_buffer->TabSize();
  sLineRec* l = m_buffer->Lines().LineAt(index);
  if (!l || limit == 0 || tab == 0 || l->used == 0) return 0;
  uint32_t removed = 0;
  while (l && l->used > 0) {
    const char c = l->text[0];
    if (c != ' ' && c != '\t') break;
    cEditPaneState at = m_state;
    at.cursorLine = index;
    at.cursorCol = 0;
    ededit::RecordUndo(*m_buffer, &at, kUndoCharDeleted);
    ededit::DeleteForward(*m_buffer, index, 0, 1);
    ++removed;
    l = m_buffer->Lines().LineAt(index);
    if (c == '\t' || removed == limit || removed == tab) break;
  }
  return removed;
}

bool cEditPane::UnindentBlock() {
  if (RefuseReadOnly()) return false;
  sEditBlock b;
  if (!GetBlock(&b)) {
    CommonEnding();
    return false;
  }
  cLineList& lines = m_buffer->Lines();
  lines.Undo().SetGroup(NextUndoGroup());
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  bool changed = false;
  for (uint32_t i = b.startLine; i <= b.endLine; ++i) {
    sLineRec* l = lines.LineAt(i);
    if (!l) break;
    if (i == b.endLine && b.endCol == 0) continue;
    // On the last line just the part inside the block may go: with an end column of 2 and a tab
    // size of 4, no more than two spaces are removed.
    uint32_t limit = i == b.endLine ? std::min<uint32_t>(b.endCol, l->used) : l->used;
    uint32_t removed = UnindentLine(i, limit);
    if (!removed) continue;
    changed = true;
    // A cursor inside the removed blanks goes to column 0; a plain subtraction such as 1 - 4 would
    // wrap in 16 bits.
    if (m_state.cursorLine == i)
      m_state.cursorCol = static_cast<uint16_t>(m_state.cursorCol > removed ? m_state.cursorCol - removed : 0);
    if (m_state.hasAnchor && m_state.anchorLine == i)
      m_state.anchorCol = static_cast<uint16_t>(m_state.anchorCol > removed ? m_state.anchorCol - removed : 0);
  }
  if (changed)
    AfterTextCommand(b.startLine, 0);
  else
    CommonEnding();
  return changed;
}

bool cEditPane::IndentOrTab() {
  if (BlockMarked()) return IndentBlock();
  if (RefuseReadOnly()) return false;
  const uint32_t tab = m_buffer->TabSize();
  std::string fill = "\t";
  // Fills up to the next tab stop: with size 8, column 5 gives 3 spaces and column 8 gives 8. The
  // tab size must not be 0 here.
  if (m_buffer->Options().expandTabs) fill.assign(tab - static_cast<uint32_t>(CursorColumn()) % tab, ' ');
  cEditUndoList& undo = m_buffer->Lines().Undo();
  undo.SetGroup(NextUndoGroup());
  const uint32_t before = undo.RecordCount();
  for (size_t k = 0; k < fill.size(); ++k) {
    cEditPaneState at = m_state;
    at.cursorCol = static_cast<uint16_t>(m_state.cursorCol + k);
    ededit::RecordUndo(*m_buffer, &at, kUndoCharInserted);
  }
  if (!ededit::InsertChars(*m_buffer, m_state.cursorLine, m_state.cursorCol, fill.data(),
                           static_cast<uint32_t>(fill.size()))) {
    edpfmt_local::DropSince(undo, before);
    CommonEnding();
    return false;
  }
  m_state.cursorCol = static_cast<uint16_t>(m_state.cursorCol + fill.size());
  AfterTextCommand(m_state.cursorLine, 0);
  return true;
}

bool cEditPane::UnindentOrBackTab() {
  if (BlockMarked()) return UnindentBlock();
  TabLeft();
  return true;
}

// Moves the cursor and deletes nothing, which is why there is no read-only check.
void cEditPane::TabLeft() {
  if (!m_buffer) return;
  if (m_state.cursorCol == 0) {
    CommonEnding();
    return;
  }
  m_buffer->Lines().Undo().SetGroup(NextUndoGroup());
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  const int32_t tab = static_cast<int32_t>(m_buffer->TabSize());
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (l && m_state.cursorCol > l->used) m_state.cursorCol = l->used;
  do {
    --m_state.cursorCol;
  } while (m_state.cursorCol > 0 && CursorColumn() % tab != 0);
  MoveCursorTo(m_state.cursorLine, m_state.cursorCol);
}

bool cEditPane::ConvertTabs(bool toSpaces) {
  if (RefuseReadOnly()) return false;
  cLineList& lines = m_buffer->Lines();
  uint32_t first = 0, last = lines.Count() ? lines.Count() - 1 : 0;
  sEditBlock b;
  if (GetBlock(&b)) {
    // The conversion works on whole lines, so a stream or column block is turned into a line block
    // and read again. The pane keeps that mode afterwards.
    if (b.mode != kSelectLine) {
      m_state.selectMode = kSelectLine;
      GetBlock(&b);
    }
    first = b.startLine;
    last = b.endCol == 0 && b.endLine > b.startLine ? b.endLine - 1 : b.endLine;
  }
  const int32_t column = CursorColumn();
  cEditUndoList& undo = lines.Undo();
  undo.SetGroup(NextUndoGroup());
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  const uint32_t tab = m_buffer->TabSize();
  bool all = true, changed = false;
  for (uint32_t i = first; i <= last; ++i) {
    sLineRec* l = lines.LineAt(i);
    if (!l) break;
    if (l->used == 0) continue;
    const std::string old(l->text, l->used);
    if (!(toSpaces ? lines.ExpandTabs(l, tab) : lines.CompressTabs(l, tab))) {
      GetEditPrompts()->Beep(MB_ICONHAND);
      AssertionFailed(toSpaces ? "Tabs to spaces failed" : "Spaces to tabs failed", "edpfmt", __LINE__);
      all = false;
      break;
    }
    l = lines.LineAt(i);
    // A line that came out the same gets no undo record and does not count as a change.
    if (l->used == old.size() && old.compare(0, old.size(), l->text, l->used) == 0) continue;
    // Converting back would not always give the line as it was (spaces that were spaces would
    // become tabs, or the other way round): the record keeps the old text.
    cEditPaneState at = m_state;
    at.cursorLine = i;
    at.cursorCol = 0;
    ededit::RecordUndo(*m_buffer, &at, kUndoTextReplaced, old.data(), static_cast<uint32_t>(old.size()), l->used);
    changed = true;
  }
  // The offset shifts with the conversion but the display column does not, so the column saved
  // before the loop is put back. With size 4, a cursor after the tab of "\tx" was at offset 1,
  // column 4, and lands at offset 4 of "    x".
  SetCursorColumn(column);
  if (changed) {
    ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
    AfterTextCommand(first, 0);
  } else {
    CommonEnding();
  }
  return all;
}

// The block covers the same text afterwards; just the end that moves with the cursor changes. The
// display columns are swapped along with the offsets so that each stays with its own end. No text
// changes, so read-only buffers are not refused.
void cEditPane::SwapMark() {
  if (!m_buffer || !BlockMarked()) return;
  m_buffer->Lines().Undo().SetGroup(NextUndoGroup());
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  std::swap(m_state.cursorLine, m_state.anchorLine);
  std::swap(m_state.cursorCol, m_state.anchorCol);
  std::swap(m_state.cursorDisplayCol, m_state.anchorDisplayCol);
  MoveCursorTo(m_state.cursorLine, m_state.cursorCol);
}
