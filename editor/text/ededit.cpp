// Editing an edit buffer by line and column: the editing primitives (see ededit.h).
#include "ededit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbgutil.h"
#include "edcolour.h"
#include "editprompt.h"
#include "edbufspec.h"
#include "edmarkers.h"

namespace ededit {

namespace {

bool TooLong() {
  GetEditPrompts()->PaneMessage("Line too long");
  return false;
}

std::vector<std::string> SplitPieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = text.find('\n', at);
    pieces.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return pieces;
}

// A new line after `after` holding the text; null when memory ran out.
sLineRec* NewLineAfter(cLineList& list, sLineRec* after, const char* text, uint32_t n) {
  sLineRec* line = list.NewLine();
  if (!line) return nullptr;
  if (!list.SetText(line, text, n)) {
    list.Heap().Free(line, sizeof(sLineRec));
    return nullptr;
  }
  list.InsertAfter(after, line);
  return line;
}

}  // namespace

sLineRec* Line(cEditBuffer& buffer, uint32_t index) { return buffer.Lines().LineAt(index); }

bool InsertChars(cEditBuffer& buffer, uint32_t index, uint16_t col, const char* text, uint32_t n) {
  sLineRec* l = Line(buffer, index);
  if (!l) return false;
  uint32_t pad = col > l->used ? col - l->used : 0;
  uint32_t needed = l->used + pad + n;
  if (needed > kMaxLineBytes) return TooLong();
  if (!buffer.Lines().Reserve(l, needed)) return false;
  if (pad) {
    std::memset(l->text + l->used, ' ', pad);
    l->used = static_cast<uint16_t>(l->used + pad);
  }
  if (l->used > col) std::memmove(l->text + col + n, l->text + col, l->used - col);
  if (n) std::memcpy(l->text + col, text, n);
  l->used = static_cast<uint16_t>(needed);
  return true;
}

bool SplitLine(cEditBuffer& buffer, uint32_t index, uint16_t col) {
  sLineRec* l = Line(buffer, index);
  if (!l) return false;
  if (col > l->used) col = l->used;
  if (!NewLineAfter(buffer.Lines(), l, l->text + col, l->used - col)) return false;
  l->used = col;
  edbufspec::LinesInserted(buffer, index + 1, 1);
  // Split at its start, the line's text goes down as a whole: the new line is the one above.
  edmarkers::LinesMoved(&buffer, col == 0 ? index : index + 1, 1);
  return true;
}

namespace {

bool JoinLines(cEditBuffer& buffer, sLineRec* l) {
  if (!l || !l->next) return false;
  sLineRec* next = l->next;
  uint32_t needed = l->used + next->used;
  if (needed > kMaxLineBytes) return TooLong();
  if (!buffer.Lines().Reserve(l, needed)) return false;
  if (next->used) std::memcpy(l->text + l->used, next->text, next->used);
  l->used = static_cast<uint16_t>(needed);
  buffer.Lines().RemoveLine(next);
  return true;
}

}  // namespace

bool JoinWithNext(cEditBuffer& buffer, uint32_t index) {
  if (!JoinLines(buffer, Line(buffer, index))) return false;
  edbufspec::LinesRemoved(buffer, index + 1, 1);
  edmarkers::LinesMoved(&buffer, index + 1, -1);
  return true;
}

bool Overwrite(cEditBuffer& buffer, uint32_t index, uint16_t col, char c) {
  sLineRec* l = Line(buffer, index);
  if (!l) return false;
  if (col >= l->used) return InsertChars(buffer, index, col, &c, 1);
  l->text[col] = c;
  return true;
}

bool InsertStream(cEditBuffer& buffer, uint32_t index, uint16_t col, const std::string& text, uint32_t* endLine,
                  uint16_t* endCol) {
  sLineRec* l = Line(buffer, index);
  if (!l) return false;
  std::size_t firstEnd = text.find('\n');
  if (firstEnd == std::string::npos) {
    if (!InsertChars(buffer, index, col, text.data(), static_cast<uint32_t>(text.size()))) return false;
    if (endLine) *endLine = index;
    if (endCol) *endCol = static_cast<uint16_t>(col + text.size());
    return true;
  }
  std::size_t lastStart = text.rfind('\n') + 1;
  uint32_t tail = col < l->used ? l->used - col : 0;
  if (col + firstEnd > kMaxLineBytes || text.size() - lastStart + tail > kMaxLineBytes) return TooLong();
  uint32_t pieces = 1;
  for (std::size_t at = firstEnd + 1, end; at < lastStart; at = end + 1) {
    end = text.find('\n', at);
    if (end - at > kMaxLineBytes) return TooLong();
    ++pieces;
  }
  ++pieces;
  if (!InsertChars(buffer, index, col, nullptr, 0) || !SplitLine(buffer, index, col)) return false;
  if (!InsertChars(buffer, index, col, text.data(), static_cast<uint32_t>(firstEnd))) return false;
  sLineRec* at = Line(buffer, index);
  sLineRec* rest = at->next;
  for (std::size_t from = firstEnd + 1, end; from < lastStart; from = end + 1) {
    end = text.find('\n', from);
    at = NewLineAfter(buffer.Lines(), at, text.data() + from, static_cast<uint32_t>(end - from));
    if (!at) return false;
  }
  edbufspec::LinesInserted(buffer, index + 1, pieces - 2);
  edmarkers::LinesMoved(&buffer, index + 1, static_cast<int32_t>(pieces - 2));
  uint32_t lastLength = static_cast<uint32_t>(text.size() - lastStart);
  if (!buffer.Lines().Reserve(rest, rest->used + lastLength)) return false;
  if (lastLength) {
    if (rest->used) std::memmove(rest->text + lastLength, rest->text, rest->used);
    std::memcpy(rest->text, text.data() + lastStart, lastLength);
  }
  rest->used = static_cast<uint16_t>(rest->used + lastLength);
  if (endLine) *endLine = index + pieces - 1;
  if (endCol) *endCol = static_cast<uint16_t>(lastLength);
  return true;
}

bool InsertColumn(cEditBuffer& buffer, uint32_t index, uint16_t col, const std::string& text) {
  std::vector<std::string> pieces = SplitPieces(text);
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    uint32_t at = index + static_cast<uint32_t>(i);
    if (!Line(buffer, at) && !NewLineAfter(buffer.Lines(), buffer.Lines().Last(), "", 0)) return false;
    if (!InsertChars(buffer, at, col, pieces[i].data(), static_cast<uint32_t>(pieces[i].size()))) return false;
  }
  return true;
}

void DeleteForward(cEditBuffer& buffer, uint32_t index, uint16_t col, uint32_t count) {
  sLineRec* l = Line(buffer, index);
  cLineList& list = buffer.Lines();
  // Lines taken away (whole or joined to the line at index): reported once at the end.
  uint32_t removed = 0;
  // Of them, the whole lines unlinked from index on (the lines joined come after them).
  uint32_t whole = 0;
  while (l && count) {
    if (col == 0 && l->next && count >= static_cast<uint32_t>(l->used) + 1) {
      // A whole line with its line end: unlink it.
      sLineRec* next = l->next;
      count -= l->used + 1u;
      list.RemoveLine(l);
      ++removed;
      ++whole;
      l = next;
    } else if (col < l->used) {
      uint32_t k = std::min<uint32_t>(count, l->used - col);
      list.DeleteRange(l, col, static_cast<uint16_t>(col + k));
      count -= k;
    } else {
      if (!l->next || !JoinLines(buffer, l)) break;
      ++removed;
      --count;
    }
  }
  edbufspec::LinesRemoved(buffer, index + 1, removed);
  edmarkers::LinesMoved(&buffer, index, -static_cast<int32_t>(whole));
  edmarkers::LinesMoved(&buffer, index + 1, -static_cast<int32_t>(removed - whole));
}

std::string TextForward(cEditBuffer& buffer, uint32_t index, uint16_t col, uint32_t count) {
  std::string out;
  sLineRec* l = Line(buffer, index);
  uint32_t c = col;
  while (l && count) {
    if (c < l->used) {
      uint32_t k = std::min<uint32_t>(count, l->used - c);
      out.append(l->text + c, k);
      count -= k;
      c += k;
    } else {
      if (!l->next) break;
      out.push_back('\n');
      --count;
      l = l->next;
      c = 0;
    }
  }
  return out;
}

void RecordUndo(cEditBuffer& buffer, const cEditPaneState* pane, uint32_t kind, const char* text, uint32_t textLength,
                uint32_t extra) {
  uint32_t levels = GetUndoLevels();
  if (levels == 0 || !pane || pane->holdsReloadPosition) return;
  cEditUndoList& list = buffer.Lines().Undo();
  if (kind == kUndoClear) {
    list.Clear();
    return;
  }
  if (list.busy) return;
  sLineRec* l = Line(buffer, pane->cursorLine);
  if (!l) return;
  sUndoRec* rec = list.AppendUndoRecord();
  if (!rec) return;
  rec->kind = kind;
  rec->group = list.Group();
  if (rec->group != LastUndoGroupRecorded()) {
    LastUndoGroupRecorded() = rec->group;
    list.CountGroup();
  } else if (list.GroupCount() == 0) {
    list.CountGroup();
  }
  rec->cursorLine = pane->cursorLine;
  rec->cursorCol = pane->cursorCol;
  rec->anchorLine = pane->hasAnchor ? pane->anchorLine : 0;
  rec->anchorCol = pane->hasAnchor ? pane->anchorCol : 0;
  rec->cursorDisplayCol = pane->cursorDisplayCol;
  rec->anchorDisplayCol = pane->anchorDisplayCol;
  rec->flags = static_cast<uint8_t>((buffer.IsModified() ? kUndoWasModified : 0) |
                                    (pane->selectionShown ? kUndoSelectionShown : 0));
  rec->selectMode = pane->selectMode;
  rec->character = pane->cursorCol < l->used ? static_cast<uint8_t>(l->text[pane->cursorCol]) : 13;
  if (text) rec->text = list.SaveText(text, textLength);
  rec->extra = extra;
  list.TrimGroups(levels);
}

void UndoRecord(cEditBuffer& buffer, cEditPaneState* pane) {
  cEditUndoList& list = buffer.Lines().Undo();
  if (list.busy) AssertionFailed(nullptr, "ebundo", __LINE__);
  list.busy = true;
  sUndoRec* rec = list.PopUndoRecord();
  if (!rec) {
    GetEditPrompts()->Beep(MB_OK);
    GetEditPrompts()->PaneMessage("Nothing left to undo");
    list.busy = false;
    return;
  }
  pane->cursorLine = rec->cursorLine;
  pane->cursorCol = rec->cursorCol;
  uint32_t line = rec->cursorLine;
  uint16_t col = rec->cursorCol;
  switch (rec->kind) {
    case kUndoCharInserted: DeleteForward(buffer, line, col, 1); break;
    case kUndoCharDeleted: {
      char c = static_cast<char>(rec->character);
      InsertChars(buffer, line, col, &c, 1);
      break;
    }
    case kUndoTextInserted: DeleteForward(buffer, line, col, rec->extra); break;
    case kUndoBlockDeleted: {
      bool anchorFirst = rec->anchorLine < line || (rec->anchorLine == line && rec->anchorCol < col);
      uint32_t atLine = anchorFirst ? rec->anchorLine : line;
      uint16_t atCol = anchorFirst ? rec->anchorCol : col;
      std::string text = rec->text ? rec->text : "";
      if (rec->selectMode == kSelectColumn) {
        pane->selectMode = kSelectColumn;
        InsertColumn(buffer, atLine, std::min(rec->anchorCol, col), text);
      } else if (rec->selectMode == kSelectLine) {
        InsertStream(buffer, atLine, 0, text);
      } else {
        InsertStream(buffer, atLine, atCol, text);
      }
      break;
    }
    case kUndoSplitIndented:
      JoinWithNext(buffer, line);
      DeleteForward(buffer, line, col, rec->extra);
      break;
    case kUndoLinesJoined: SplitLine(buffer, line, col); break;
    case kUndoLineSplit:
    case kUndoLineBreak: JoinWithNext(buffer, line); break;
    case kUndoCharOverwritten:
      if (rec->character == 13) {
        if (sLineRec* l = Line(buffer, line); l && col < l->used) buffer.Lines().DeleteRange(l, col, col + 1);
      } else {
        Overwrite(buffer, line, col, static_cast<char>(rec->character));
      }
      break;
    case kUndoTextReplaced:
      DeleteForward(buffer, line, col, rec->extra);
      InsertStream(buffer, line, col, rec->text ? rec->text : "");
      break;
    case kUndoTabsExpanded:
      if (sLineRec* l = Line(buffer, line)) buffer.Lines().CompressTabs(l, buffer.TabSize());
      break;
    case kUndoTabsCompressed:
      if (sLineRec* l = Line(buffer, line)) buffer.Lines().ExpandTabs(l, buffer.TabSize());
      break;
    default: break;
  }
  pane->cursorLine = line;
  pane->cursorCol = col;
  pane->displayStale = true;
  // Back at the unmodified text: the listeners hear the buffer is clean again.
  if (rec->flags & kUndoWasModified)
    buffer.SetModified(true);
  else
    buffer.ResetModified();
  if (rec->flags & kUndoSelectionShown) {
    pane->hasAnchor = true;
    pane->anchorLine = rec->anchorLine;
    pane->anchorCol = rec->anchorCol;
    pane->selectionShown = true;
    pane->caretOn = false;
    pane->selectMode = rec->selectMode;
  } else if (pane->selectionShown) {
    pane->selectionShown = false;
    pane->hasAnchor = false;
    pane->caretOn = true;
  }
  if (rec->kind != kUndoCursorMoved) {
    buffer.CountChange();
    if (buffer.Options().language != kLanguageNone) RescanCommentStatesFrom(buffer.Lines(), Line(buffer, line));
  }
  list.FreeUndoRecord(rec);
  list.busy = false;
}

void UndoGroup(cEditBuffer& buffer, cEditPaneState* pane) {
  if (GetUndoLevels() == 0 || !pane) return;
  cEditUndoList& list = buffer.Lines().Undo();
  sUndoRec* newest = list.Newest();
  if (buffer.IsReadOnly() && newest && newest->kind != kUndoCursorMoved) {
    GetEditPrompts()->Beep(0xFFFFFFFF);
    return;
  }
  if (!newest) {
    GetEditPrompts()->Beep(MB_OK);
    GetEditPrompts()->PaneMessage("Nothing left to undo");
    return;
  }
  uint32_t changes = buffer.ChangeCount();
  uint16_t group = newest->group;
  while (list.Newest() && list.Newest()->group == group) UndoRecord(buffer, pane);
  list.UncountGroup();
  if (buffer.ChangeCount() > changes) buffer.SetChangeCount(changes + 1);
}

namespace {

// Brings the comment states behind an edited line up to date (for buffers that colour comments).
void AfterEdit(cEditBuffer& buffer, uint32_t line) {
  if (buffer.Options().language == kLanguageNone) return;
  RescanCommentStatesFrom(buffer.Lines(), Line(buffer, line));
}

// Starts a user action: a new group for the buffer's list; false (with a beep) when the buffer
// refuses edits.
bool BeginAction(cEditBuffer& buffer) {
  if (buffer.IsReadOnly()) {
    GetEditPrompts()->Beep(0xFFFFFFFF);
    return false;
  }
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  return true;
}

// Drops the record just made when the change it describes could not be made.
void DropNewest(cEditBuffer& buffer, uint32_t recordsBefore) {
  cEditUndoList& list = buffer.Lines().Undo();
  if (list.RecordCount() > recordsBefore) list.FreeUndoRecord(list.PopUndoRecord());
}

}  // namespace

bool TypeChar(cEditBuffer& buffer, cEditPaneState* pane, char c) {
  if (!BeginAction(buffer)) return false;
  uint32_t before = buffer.Lines().Undo().RecordCount();
  RecordUndo(buffer, pane, kUndoCharInserted);
  if (!InsertChars(buffer, pane->cursorLine, pane->cursorCol, &c, 1)) {
    DropNewest(buffer, before);
    return false;
  }
  ++pane->cursorCol;
  buffer.NoteChange();
  AfterEdit(buffer, pane->cursorLine);
  return true;
}

bool Enter(cEditBuffer& buffer, cEditPaneState* pane) {
  if (!BeginAction(buffer)) return false;
  sLineRec* l = Line(buffer, pane->cursorLine);
  if (!l) return false;
  // The new line's indentation: the current line's leading blanks with auto-indent, one more
  // step after an opening brace with indent-after-brace.
  const sFileTypeOptions& options = buffer.Options();
  std::string indent;
  if (options.autoIndent) {
    for (uint16_t i = 0; i < l->used && i < pane->cursorCol && (l->text[i] == ' ' || l->text[i] == '\t'); ++i)
      indent.push_back(l->text[i]);
  }
  if (options.indentAfterBrace) {
    int last = std::min<int>(pane->cursorCol, l->used) - 1;
    while (last >= 0 && (l->text[last] == ' ' || l->text[last] == '\t')) --last;
    if (last >= 0 && l->text[last] == '{')
      indent += options.expandTabs ? std::string(buffer.TabSize(), ' ') : std::string("\t");
  }
  uint32_t before = buffer.Lines().Undo().RecordCount();
  if (indent.empty())
    RecordUndo(buffer, pane, kUndoLineBreak);
  else
    RecordUndo(buffer, pane, kUndoSplitIndented, nullptr, 0, static_cast<uint32_t>(indent.size()));
  if (!InsertChars(buffer, pane->cursorLine, pane->cursorCol, nullptr, 0) ||
      !SplitLine(buffer, pane->cursorLine, pane->cursorCol) ||
      !InsertChars(buffer, pane->cursorLine + 1, 0, indent.data(), static_cast<uint32_t>(indent.size()))) {
    DropNewest(buffer, before);
    return false;
  }
  ++pane->cursorLine;
  pane->cursorCol = static_cast<uint16_t>(indent.size());
  buffer.NoteChange();
  AfterEdit(buffer, pane->cursorLine - 1);
  return true;
}

namespace {

bool DeleteAtCursor(cEditBuffer& buffer, cEditPaneState* pane) {
  sLineRec* l = Line(buffer, pane->cursorLine);
  if (!l) return false;
  uint32_t before = buffer.Lines().Undo().RecordCount();
  if (pane->cursorCol < l->used) {
    RecordUndo(buffer, pane, kUndoCharDeleted);
    buffer.Lines().DeleteRange(l, pane->cursorCol, static_cast<uint16_t>(pane->cursorCol + 1));
  } else {
    if (!l->next) {
      GetEditPrompts()->Beep(0xFFFFFFFF);
      return false;
    }
    RecordUndo(buffer, pane, kUndoLinesJoined);
    if (!InsertChars(buffer, pane->cursorLine, pane->cursorCol, nullptr, 0) || !JoinWithNext(buffer, pane->cursorLine)) {
      DropNewest(buffer, before);
      return false;
    }
  }
  buffer.NoteChange();
  AfterEdit(buffer, pane->cursorLine);
  return true;
}

}  // namespace

bool DeleteChar(cEditBuffer& buffer, cEditPaneState* pane) {
  if (!BeginAction(buffer)) return false;
  return DeleteAtCursor(buffer, pane);
}

bool Backspace(cEditBuffer& buffer, cEditPaneState* pane) {
  if (!BeginAction(buffer)) return false;
  if (pane->cursorCol > 0) {
    RecordUndo(buffer, pane, kUndoCursorMoved);
    --pane->cursorCol;
    sLineRec* l = Line(buffer, pane->cursorLine);
    if (l && pane->cursorCol >= l->used) return true;
    return DeleteAtCursor(buffer, pane);
  }
  if (pane->cursorLine == 0) {
    GetEditPrompts()->Beep(0xFFFFFFFF);
    return false;
  }
  RecordUndo(buffer, pane, kUndoCursorMoved);
  --pane->cursorLine;
  pane->cursorCol = Line(buffer, pane->cursorLine)->used;
  return DeleteAtCursor(buffer, pane);
}

}  // namespace ededit
