// Stream, line and column blocks of an edit buffer and their clipboard text (see edblock.h).
#include "edblock.h"

#include <cstring>

#include "editprompt.h"

namespace edblock {

UINT PrivateClipFormat() {
  static UINT format = RegisterClipboardFormatA(kClipFormatName);
  return format;
}

uint16_t ColumnToOffset(const sLineRec* line, uint32_t column, uint32_t tabSize) {
  if (tabSize < 1) tabSize = 1;
  uint32_t col = 0;
  uint16_t i = 0;
  while (i < line->used && col < column) {
    col = line->text[i] == '\t' ? col + tabSize - col % tabSize : col + 1;
    ++i;
  }
  // Past the end the offset keeps counting display columns.
  if (col < column) return static_cast<uint16_t>(i + (column - col));
  return i;
}

std::string GetBlockText(cEditBuffer& buffer, const sEditBlock& b, bool virtualCursor) {
  std::string out;
  buffer.Lines().EnsureIndexes();
  sLineRec* l = buffer.Lines().LineAt(b.startLine);
  if (!l) return out;
  if (b.mode == kSelectColumn) {
    uint32_t width = b.endCol > b.startCol ? b.endCol - b.startCol : 0;
    for (uint32_t i = b.startLine; l && i <= b.endLine; ++i, l = l->next) {
      uint16_t s = ColumnToOffset(l, b.startCol, buffer.TabSize());
      uint16_t e = ColumnToOffset(l, b.endCol, buffer.TabSize());
      if (e > l->used) e = l->used;
      std::size_t before = out.size();
      if (s < l->used && e > s) out.append(l->text + s, e - s);
      if (virtualCursor && out.size() - before < width) out.append(width - (out.size() - before), ' ');
      out += "\r\n";
    }
    return out;
  }
  if (b.startLine == b.endLine) {
    uint16_t e = b.endCol < l->used ? b.endCol : l->used;
    if (b.startCol < e) out.assign(l->text + b.startCol, e - b.startCol);
    if (b.mode == kSelectLine && !l->next && b.endCol) out += "\r\n";
    return out;
  }
  if (b.startCol < l->used) out.append(l->text + b.startCol, l->used - b.startCol);
  out += "\r\n";
  for (l = l->next; l && l->index != b.endLine; l = l->next) {
    out.append(l->text ? l->text : "", l->used);
    out += "\r\n";
  }
  if (l) {
    uint16_t e = b.endCol < l->used ? b.endCol : l->used;
    out.append(l->text ? l->text : "", e);
    if (b.mode == kSelectLine && !l->next && b.endCol) out += "\r\n";
  }
  return out;
}

uint32_t BlockSize(cEditBuffer& buffer, const sEditBlock& block, bool virtualCursor) {
  return static_cast<uint32_t>(GetBlockText(buffer, block, virtualCursor).size());
}

uint32_t CopyBlock(cEditBuffer& buffer, const sEditBlock* block, HWND owner) {
  if (!block) {
    GetEditPrompts()->PaneMessage("No block marked");
    return 0;
  }
  std::string text = GetBlockText(buffer, *block);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
  char* p = data ? static_cast<char*>(GlobalLock(data)) : nullptr;
  uint32_t* m = mode ? static_cast<uint32_t*>(GlobalLock(mode)) : nullptr;
  if (!p || !m) {
    if (p) GlobalUnlock(data);
    if (m) GlobalUnlock(mode);
    if (data) GlobalFree(data);
    if (mode) GlobalFree(mode);
    return 0;
  }
  std::memcpy(p, text.c_str(), text.size() + 1);
  *m = static_cast<uint32_t>(block->mode);
  GlobalUnlock(data);
  GlobalUnlock(mode);
  if (!OpenClipboard(owner)) {
    GlobalFree(data);
    GlobalFree(mode);
    return static_cast<uint32_t>(text.size() + 1);
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, data);
  SetClipboardData(PrivateClipFormat(), mode);
  CloseClipboard();
  return static_cast<uint32_t>(text.size() + 1);
}

namespace {

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

bool InsertText(cEditBuffer& buffer, cEditPaneState* pane, const std::string& text, int kind) {
  if (buffer.IsReadOnly()) {
    GetEditPrompts()->Beep(MB_OK);
    return false;
  }
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  if (kind == kSelectColumn) {
    uint16_t col = pane->cursorCol;
    uint32_t line = pane->cursorLine;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find_first_of("\r\n", at);
      std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!ededit::Line(buffer, line)) {
        // A piece below the last line gets a new line, which undo takes away again.
        sLineRec* last = buffer.Lines().Last();
        cEditPaneState lastEnd;
        lastEnd.cursorLine = buffer.Lines().Count() - 1;
        lastEnd.cursorCol = last->used;
        ededit::RecordUndo(buffer, &lastEnd, kUndoLineBreak);
        ededit::InsertStream(buffer, lastEnd.cursorLine, last->used, "\n");
      }
      // A line shorter than the column is padded with blanks that belong to the inserted text,
      // so that undo removes them with it.
      uint16_t insertAt = col;
      if (sLineRec* target = ededit::Line(buffer, line); target && target->used < col) {
        piece.insert(0, col - target->used, ' ');
        insertAt = target->used;
      }
      cEditPaneState at_;
      at_.cursorLine = line;
      at_.cursorCol = insertAt;
      ededit::RecordUndo(buffer, &at_, kUndoTextInserted, nullptr, 0, static_cast<uint32_t>(piece.size()));
      if (!ededit::InsertChars(buffer, line, insertAt, piece.data(), static_cast<uint32_t>(piece.size()))) return false;
      ++line;
      if (end == std::string::npos) break;
      at = text.find_first_not_of("\r\n", end);
      if (at == std::string::npos) break;
    }
    buffer.NoteChange();
    return true;
  }
  std::string stream = WithLineFeeds(text);
  uint32_t line = pane->cursorLine;
  uint16_t col = kind == kSelectLine ? 0 : pane->cursorCol;
  cEditPaneState at = *pane;
  at.cursorCol = col;
  ededit::RecordUndo(buffer, &at, kUndoTextInserted, nullptr, 0, static_cast<uint32_t>(stream.size()));
  uint32_t endLine;
  uint16_t endCol;
  if (!ededit::InsertStream(buffer, line, col, stream, &endLine, &endCol)) return false;
  pane->cursorLine = endLine;
  pane->cursorCol = endCol;
  buffer.NoteChange();
  return true;
}

bool Paste(cEditBuffer& buffer, cEditPaneState* pane, HWND owner) {
  if (buffer.IsReadOnly()) {
    GetEditPrompts()->Beep(MB_OK);
    return false;
  }
  if (!OpenClipboard(owner)) return false;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) {
    CloseClipboard();
    return false;
  }
  int kind = 0;
  if (HANDLE mode = GetClipboardData(PrivateClipFormat())) {
    if (auto* m = static_cast<uint32_t*>(GlobalLock(mode))) {
      kind = *m <= 5 ? static_cast<int>(*m) : 0;
      GlobalUnlock(mode);
    }
  }
  if (kind == 0) kind = 1;
  const char* p = static_cast<const char*>(GlobalLock(data));
  if (!p) {
    CloseClipboard();
    GetEditPrompts()->PaneMessage("Not enough memory for paste");
    return false;
  }
  std::string text(p);
  GlobalUnlock(data);
  CloseClipboard();
  return InsertText(buffer, pane, text, kind);
}

}  // namespace edblock
