// The Text verbs passed straight on to the current edit pane (see textverbs.h).
#include "textverbs.h"

#include <algorithm>
#include <string>

#include "edbuffer.h"
#include "ededit.h"
#include "edpane.h"

namespace textverbs_local {

// The verbs the edit pane carries out itself on the current pane: the block's clipboard
// operations, the marking modes, the text commands, showing tabs, the deletions, splitting a
// line, the tab motions, the word-wrap switch and the alignment of a line comment.
enum ePaneOp {
  kOpCopy,
  kOpCut,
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
  kOpAlignComment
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
  }
}

// Enabled while there is a current pane; the block's operations also want a marked block.
void RealPaneState(void*, cVerbRequest* request) { request->result = cEditPane::Current() ? 2 : 1; }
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
    {2012, &OnPane<kOpCopy>, &BlockState},
    {2013, &OnPane<kOpCopy>, &BlockState},
    {2014, &OnPane<kOpCopyLine>, nullptr},
    {2019, &OnPane<kOpCut>, &BlockState},
    {2020, &OnPane<kOpCut>, nullptr},
    {2021, &OnPane<kOpCutLine>, nullptr},
    {2023, &OnPane<kOpDelete>, &BlockState},
    {2038, &OnPane<kOpDupLine>, nullptr},
    {2055, &OnPane<kOpIndentBlock>, &BlockState},
    {2056, &OnPane<kOpLowercase>, &NotColumnsState},
    {2060, &OnPane<kOpPaste>, &RealPaneState},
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
    {0, nullptr, nullptr},
};

}  // namespace textverbs_local

const sVerbHandler* TextPaneVerbHandlers() { return textverbs_local::kRows; }
