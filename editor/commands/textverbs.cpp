// The Text verbs passed straight on to the current edit pane (see textverbs.h).
#include "textverbs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "edbuffer.h"
#include "ededit.h"
#include "edpane.h"

namespace textverbs_local {

// The verbs the edit pane carries out itself on the current pane: the block's clipboard
// operations, the marking modes, the text commands, showing tabs, the deletions, splitting a
// line, the tab motions, the word-wrap switch, the alignment of a line comment and the reflow of
// a paragraph.
enum ePaneOp {
  kOpCopy,
  kOpCut,
  kOpCopyOrLine,
  kOpCutOrLine,
  kOpDelete,
  kOpPaste,
  kOpUnmark,
  kOpClear,
  kOpMarkStream,
  kOpMarkLine,
  kOpMarkColumn,
  kOpChangeCase,
  kOpUppercase,
  kOpLowercase,
  kOpCopyLine,
  kOpCutLine,
  kOpDupLine,
  kOpIndentBlock,
  kOpUnindentBlock,
  kOpIndentOrTab,
  kOpUnindentOrBackTab,
  kOpTabsToSpaces,
  kOpSpacesToTabs,
  kOpSwapMark,
  kOpMarkExclusive,
  kOpShowTabs,
  kOpTabLeft,
  kOpTabRight,
  kOpSplitLine,
  kOpDeleteLine,
  kOpDeleteToEol,
  kOpDeleteWordLeft,
  kOpDeleteWordRight,
  kOpToggleWordwrap,
  kOpAlignComment,
  kOpWrapPara
};

// Deletes the block a motion marked from the cursor (a block marked before is dropped first); a
// motion that marked nothing deletes nothing.
void DeleteMarkedBy(cEditPane* pane, void (cEditPane::*motion)(bool)) {
  (pane->*motion)(true);
  sEditBlock block;
  if (pane->GetBlock(&block))
    pane->DeleteBlock();
  else
    pane->UnmarkBlock(true);
}

// The cursor line with its line end; the last line only loses its text.
void DeleteCursorLine(cEditPane* pane) {
  pane->UnmarkBlock(true);
  pane->LineStart();
  const sLineRec* line = pane->Buffer()->Lines().LineAt(pane->State().cursorLine);
  DeleteMarkedBy(pane, line && line->next ? &cEditPane::CursorDown : &cEditPane::LineEnd);
}

// The line breaks at the cursor, which stays at the end of the first half.
void SplitCursorLine(cEditPane* pane) {
  pane->UnmarkBlock(true);
  if (pane->InsertTextAtCursor("\n")) pane->CursorLeft();
}

// A tab, or spaces to the next tab stop with "Expand Tabs", at the cursor; a marked block is
// dropped, not indented.
void TabRight(cEditPane* pane) {
  pane->UnmarkBlock(true);
  pane->IndentOrTab();
}

// The display column of an offset of a line: tabs reach the next multiple of the tab size.
int32_t ColumnAt(const sLineRec* line, uint16_t offset, int32_t tab) {
  int32_t column = 0;
  for (uint16_t i = 0; i < offset && i < line->GetUsed(); ++i)
    column = line->At(i) == '\t' ? (column / tab + 1) * tab : column + 1;
  return column;
}

// The first line comment ("//") from the start of the cursor line on goes to the buffer's comment
// column (1-based; 0 switches this off): the blanks before it are taken away down to that column,
// or spaces put in up to it. When the code before it reaches past the column the comment ends up
// directly behind the code. On the column, the cursor goes to the end of the comment's line.
void AlignComment(cEditPane* pane) {
  cEditBuffer* buffer = pane->Buffer();
  const int32_t commentColumn = buffer->Options().commentColumn;
  if (commentColumn <= 0) return;
  const int32_t target = commentColumn - 1;
  const int32_t tab = std::max<int32_t>(1, static_cast<int32_t>(buffer->TabSize()));
  uint32_t index = pane->State().cursorLine;
  const sLineRec* line = buffer->Lines().LineAt(index);
  size_t comment = std::string::npos;
  for (; line; line = line->next, ++index)
    if ((comment = line->Text().find("//")) != std::string::npos) break;
  if (!line) return;
  pane->UnmarkBlock(true);
  auto at = static_cast<uint16_t>(comment);
  uint16_t start = at;
  while (start > 0 && ColumnAt(line, start, tab) > target && (line->At(start - 1u) == ' ' || line->At(start - 1u) == '\t'))
    --start;
  if (start < at) {
    pane->MarkBlock(kSelectStream, index, ColumnAt(line, start, tab), index, ColumnAt(line, at, tab));
    if (!pane->DeleteBlock()) return;
    at = start;
  }
  pane->MoveCursorTo(index, at);
  line = buffer->Lines().LineAt(index);
  const int32_t column = line ? ColumnAt(line, at, tab) : target;
  if (column < target && !pane->InsertTextAtCursor(std::string(static_cast<size_t>(target - column), ' '))) return;
  line = buffer->Lines().LineAt(index);
  if (line && ColumnAt(line, pane->State().cursorCol, tab) == target) pane->LineEnd();
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

int32_t Width(const std::string& text, int32_t tab) {
  int32_t column = 0;
  for (char c : text) column = c == '\t' ? (column / tab + 1) * tab : column + 1;
  return column;
}

// Where a line at least `margin` wide breaks: the last word start before the margin's column, or
// the first word start when even that lies beyond it; npos when the line holds one word only.
size_t BreakPoint(const std::string& line, int32_t margin, int32_t tab) {
  size_t first = std::string::npos, last = std::string::npos;
  for (size_t i = 1; i < line.size(); ++i)
    if (!Blank(line[i]) && Blank(line[i - 1])) {
      if (first == std::string::npos) first = i;
      if (Width(line.substr(0, i), tab) < margin) last = i;
    }
  return last != std::string::npos ? last : first;
}

// Whether the line holds "//" outside double-quoted text.
bool HoldsLineComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (!quoted && line[i] == '/' && line[i + 1] == '/') return true;
  }
  return false;
}

// The paragraph at the cursor (the run of non-empty lines it is in, or the next one below empty
// lines) flows again to the right margin: lines narrower than the margin take the next line
// (joined with a space unless the line ends in one), wider ones break at the last word start
// before the margin. The cursor goes to the end of the paragraph, or onto the empty line after it.
// A cursor line with a line comment has its comment aligned instead.
void WrapPara(cEditPane* pane) {
  cEditBuffer* buffer = pane->Buffer();
  cLineList& lines = buffer->Lines();
  const sFileTypeOptions& options = buffer->Options();
  const sLineRec* cursorLine = lines.LineAt(pane->State().cursorLine);
  if (!cursorLine) return;
  if (options.commentColumn != 0 && HoldsLineComment(cursorLine->Text())) {
    AlignComment(pane);
    return;
  }
  const int32_t margin = options.rightMargin;
  if (margin <= 0) return;
  const int32_t tab = std::max<int32_t>(1, static_cast<int32_t>(buffer->TabSize()));
  // The paragraph's start: back over empty lines, then over non-empty ones.
  uint32_t start = pane->State().cursorLine;
  const sLineRec* at = cursorLine;
  while (at->prev && at->GetUsed() == 0) at = at->prev, --start;
  if (at->prev)
    while (at->prev && at->prev->GetUsed() != 0) at = at->prev, --start;
  if (at->GetUsed() == 0 && at->next) at = at->next, ++start;
  if (at->GetUsed() == 0) return;
  std::vector<std::string> flow;
  const sLineRec* end = at;
  for (; end && end->GetUsed() != 0; end = end->next) flow.push_back(end->Text());
  const std::vector<std::string> before = flow;
  const bool emptyAfter = end != nullptr;
  size_t cur = 0;
  bool onEmpty = false;
  for (;;) {
    const std::string& line = flow[cur];
    if (Width(line, tab) >= margin) {
      const size_t cut = BreakPoint(line, margin, tab);
      if (cut != std::string::npos) {
        flow.insert(flow.begin() + static_cast<std::ptrdiff_t>(cur) + 1, line.substr(cut));
        flow[cur].resize(cut);
        ++cur;
        continue;
      }
      if (cur + 1 < flow.size()) {
        ++cur;
        continue;
      }
    } else if (cur + 1 < flow.size()) {
      if (!flow[cur].empty() && flow[cur].back() != ' ') flow[cur] += ' ';
      flow[cur] += flow[cur + 1];
      flow.erase(flow.begin() + static_cast<std::ptrdiff_t>(cur) + 1);
      continue;
    }
    onEmpty = emptyAfter;
    break;
  }
  if (flow != before) {
    pane->UnmarkBlock(true);
    pane->MarkBlock(kSelectStream, start, 0, start + static_cast<uint32_t>(before.size()) - 1, Width(before.back(), tab));
    if (!pane->DeleteBlock()) return;
    std::string text;
    for (size_t i = 0; i < flow.size(); ++i) text += (i ? "\n" : "") + flow[i];
    if (!pane->InsertTextAtCursor(text)) return;
  }
  if (onEmpty)
    pane->MoveCursorTo(start + static_cast<uint32_t>(flow.size()), 0);
  else
    pane->MoveCursorTo(start + static_cast<uint32_t>(cur), static_cast<uint16_t>(flow[cur].size()));
}

void ToggleWordWrap(cEditPane* pane) {
  sFileTypeOptions options = pane->Buffer()->Options();
  options.wordWrap = options.wordWrap ? 0 : 1;
  pane->Buffer()->ImportRecord(options);
}

template <ePaneOp Op>
void OnPane(void*, cVerbRequest*) {
  cEditPane* pane = cEditPane::Current();
  if (!pane) return;
  switch (Op) {
    case kOpCopy: pane->CopyBlock(); break;
    case kOpCut: pane->CutBlock(); break;
    // Copy and Cut without a block take the cursor line while "Cut/Copy Line without Selection"
    // is on; otherwise they are the block's own (which says that no block is marked).
    case kOpCopyOrLine:
      if (!pane->BlockMarked() && EditPaneOptions().cutCopyLine) pane->CopyLine();
      else pane->CopyBlock();
      break;
    case kOpCutOrLine:
      if (!pane->BlockMarked() && EditPaneOptions().cutCopyLine) pane->CutLine();
      else pane->CutBlock();
      break;
    case kOpDelete: pane->DeleteBlock(); break;
    case kOpPaste: pane->Paste(); break;
    case kOpUnmark: pane->UnmarkBlock(false); break;
    case kOpClear: pane->ClearSelection(); break;
    case kOpMarkStream: pane->ToggleSelectMode(kSelectNormal); break;
    case kOpMarkExclusive: pane->ToggleSelectMode(kSelectExclusive); break;
    case kOpMarkLine: pane->ToggleSelectMode(kSelectLine); break;
    case kOpMarkColumn: pane->ToggleSelectMode(kSelectColumn); break;
    case kOpShowTabs: pane->ToggleTabsVisible(); break;
    case kOpChangeCase: pane->ChangeCase(cEditPane::kCaseToggle); break;
    case kOpUppercase: pane->ChangeCase(cEditPane::kCaseUpper); break;
    case kOpLowercase: pane->ChangeCase(cEditPane::kCaseLower); break;
    case kOpCopyLine: pane->CopyLine(); break;
    case kOpCutLine: pane->CutLine(); break;
    case kOpDupLine: pane->DupLine(); break;
    case kOpIndentBlock: pane->IndentBlock(); break;
    case kOpUnindentBlock: pane->UnindentBlock(); break;
    case kOpIndentOrTab: pane->IndentOrTab(); break;
    case kOpUnindentOrBackTab: pane->UnindentOrBackTab(); break;
    case kOpTabsToSpaces: pane->ConvertTabs(true); break;
    case kOpSpacesToTabs: pane->ConvertTabs(false); break;
    case kOpSwapMark: pane->SwapMark(); break;
    case kOpTabLeft: pane->TabLeft(); break;
    case kOpTabRight: TabRight(pane); break;
    case kOpSplitLine: SplitCursorLine(pane); break;
    case kOpDeleteLine: DeleteCursorLine(pane); break;
    case kOpDeleteToEol:
      pane->UnmarkBlock(true);
      DeleteMarkedBy(pane, &cEditPane::LineEnd);
      break;
    case kOpDeleteWordLeft:
      pane->UnmarkBlock(true);
      DeleteMarkedBy(pane, &cEditPane::WordLeft);
      break;
    case kOpDeleteWordRight:
      pane->UnmarkBlock(true);
      DeleteMarkedBy(pane, &cEditPane::WordRight);
      break;
    case kOpToggleWordwrap: ToggleWordWrap(pane); break;
    case kOpAlignComment: AlignComment(pane); break;
    case kOpWrapPara: WrapPara(pane); break;
  }
}

// Enabled while there is a current pane; the block's operations also want a marked block.
void RealPaneState(void*, cVerbRequest* request) { request->result = cEditPane::Current() ? 2 : 1; }
// Copy and Cut: a marked block, or any time while they take the cursor line without one.
void CopyState(void*, cVerbRequest* request) {
  cEditPane* pane = cEditPane::Current();
  request->result = pane && (pane->BlockMarked() || EditPaneOptions().cutCopyLine) ? 2 : 1;
}
// Paste wants text on the clipboard: with nothing there the item is grey rather than doing nothing.
void PasteState(void*, cVerbRequest* request) {
  cEditPane* pane = cEditPane::Current();
  bool text = false;
  if (pane && OpenClipboard(pane->Window())) {
    text = IsClipboardFormatAvailable(CF_TEXT) != 0;
    CloseClipboard();
  }
  request->result = text ? 2 : 1;
}
void BlockState(void*, cVerbRequest* request) {
  cEditPane* pane = cEditPane::Current();
  request->result = pane && pane->BlockMarked() ? 2 : 1;
}

// Case changes and tab conversion: enabled unless the block is a column block.
void NotColumnsState(void*, cVerbRequest* request) {
  cEditPane* pane = cEditPane::Current();
  request->result = pane && !(pane->BlockMarked() && pane->State().selectMode == kSelectColumn) ? 2 : 1;
}

const sVerbHandler kRows[] = {
    {2011, &OnPane<kOpChangeCase>, &NotColumnsState},
    {2012, &OnPane<kOpCopyOrLine>, &CopyState},
    {2013, &OnPane<kOpCopy>, &BlockState},
    {2014, &OnPane<kOpCopyLine>, nullptr},
    {2019, &OnPane<kOpCutOrLine>, &CopyState},
    {2020, &OnPane<kOpCut>, nullptr},
    {2021, &OnPane<kOpCutLine>, nullptr},
    {2023, &OnPane<kOpDelete>, &BlockState},
    {2038, &OnPane<kOpDupLine>, nullptr},
    {2055, &OnPane<kOpIndentBlock>, &BlockState},
    {2056, &OnPane<kOpLowercase>, &NotColumnsState},
    {2060, &OnPane<kOpPaste>, &PasteState},
    {2076, &OnPane<kOpShowTabs>, nullptr},
    {2087, &OnPane<kOpUnindentBlock>, &BlockState},
    {2088, &OnPane<kOpUnmark>, nullptr},
    {2089, &OnPane<kOpUppercase>, &NotColumnsState},
    {2095, &OnPane<kOpMarkStream>, &RealPaneState},
    {2097, &OnPane<kOpMarkLine>, &RealPaneState},
    {2098, &OnPane<kOpMarkColumn>, &RealPaneState},
    {2099, &OnPane<kOpMarkExclusive>, &RealPaneState},
    {2100, &OnPane<kOpClear>, nullptr},
    {2101, &OnPane<kOpTabsToSpaces>, &NotColumnsState},
    {2102, &OnPane<kOpSpacesToTabs>, &NotColumnsState},
    {2120, &OnPane<kOpIndentOrTab>, nullptr},
    {2121, &OnPane<kOpUnindentOrBackTab>, nullptr},
    {2126, &OnPane<kOpSwapMark>, nullptr},
    {2024, &OnPane<kOpDeleteLine>, &RealPaneState},
    {2025, &OnPane<kOpDeleteToEol>, &RealPaneState},
    {2026, &OnPane<kOpDeleteWordLeft>, &RealPaneState},
    {2027, &OnPane<kOpDeleteWordRight>, &RealPaneState},
    {2077, &OnPane<kOpSplitLine>, &RealPaneState},
    {2078, &OnPane<kOpTabLeft>, &RealPaneState},
    {2079, &OnPane<kOpTabRight>, &RealPaneState},
    {2084, &OnPane<kOpToggleWordwrap>, &RealPaneState},
    {2044, &OnPane<kOpAlignComment>, &RealPaneState},
    {2094, &OnPane<kOpWrapPara>, &RealPaneState},
    {0, nullptr, nullptr},
};

}  // namespace textverbs_local

const sVerbHandler* TextPaneVerbHandlers() { return textverbs_local::kRows; }
