#include "textverbs.h"

#include "ededit.h"
#include "edpane.h"
#include "editpane_standin.h"

namespace textverbs_local {

// The verbs the edit pane carries out itself: the block's clipboard operations and the marking
// modes, on the current pane.
enum ePaneOp { kOpCopy, kOpCut, kOpDelete, kOpPaste, kOpUnmark, kOpClear, kOpMarkStream, kOpMarkLine, kOpMarkColumn };

void ToggleMark(cEditPane* pane, int32_t mode) {
  if (pane->BlockMarked() && pane->State().selectMode == mode)
    pane->UnmarkBlock(false);
  else
    pane->BeginMark(mode);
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
    case kOpClear: pane->UnmarkBlock(true); break;
    case kOpMarkStream: ToggleMark(pane, kSelectStream); break;
    case kOpMarkLine: ToggleMark(pane, kSelectLine); break;
    case kOpMarkColumn: ToggleMark(pane, kSelectColumn); break;
  }
}

// Enabled while there is a current pane; the block's operations also want a marked block.
void RealPaneState(void*, cVerbRequest* request) { request->result = cEditPane::Current() ? 2 : 1; }
void BlockState(void*, cVerbRequest* request) {
  cEditPane* pane = cEditPane::Current();
  request->result = pane && pane->BlockMarked() ? 2 : 1;
}

// The other verbs still reach the stand-in pane until the edit pane offers their operations.

using eComponent = cEditPaneStandin::eComponent;

template <eComponent C, const char* Op>
void Forward(void*, cVerbRequest*) {
  if (cEditPaneStandin* pane = GetCurEditPane()) pane->Call(C, Op);
}

// The source editor's state rule: enabled while a pane that enables them has the focus.
void PaneState(void*, cVerbRequest* request) {
  cEditPaneStandin* pane = GetCurEditPane();
  request->result = pane && pane->enabled ? 2 : 1;
}

constexpr char kChangeCase[] = "ChangeCase", kCopyLine[] = "CopyLine", kCutLine[] = "CutLine", kDupLine[] = "DupLine",
               kIndentBlock[] = "IndentBlock", kLowercase[] = "Lowercase", kShowTabs[] = "ShowTabs",
               kUnindentBlock[] = "UnindentBlock", kUppercase[] = "Uppercase",
               kToggleExclusiveSelect[] = "ToggleExclusiveSelect", kTabsToSpaces[] = "TabsToSpaces",
               kSpacesToTabs[] = "SpacesToTabs", kIndentOrTab[] = "IndentOrTab", kUnindentOrBackTab[] = "UnindentOrBackTab",
               kSwapMark[] = "SwapMark";

constexpr eComponent kB = cEditPaneStandin::kBlock, kD = cEditPaneStandin::kDisplay,
                     kS = cEditPaneStandin::kSelectionMode;

const sVerbHandler kRows[] = {
    {2011, &Forward<kB, kChangeCase>, &PaneState},
    {2012, &OnPane<kOpCopy>, &BlockState},
    {2013, &OnPane<kOpCopy>, &BlockState},
    {2014, &Forward<kB, kCopyLine>, nullptr},
    {2019, &OnPane<kOpCut>, &BlockState},
    {2020, &OnPane<kOpCut>, nullptr},
    {2021, &Forward<kB, kCutLine>, nullptr},
    {2023, &OnPane<kOpDelete>, &BlockState},
    {2038, &Forward<kB, kDupLine>, nullptr},
    {2055, &Forward<kB, kIndentBlock>, &PaneState},
    {2056, &Forward<kB, kLowercase>, &PaneState},
    {2060, &OnPane<kOpPaste>, &RealPaneState},
    {2076, &Forward<kD, kShowTabs>, nullptr},
    {2087, &Forward<kB, kUnindentBlock>, &PaneState},
    {2088, &OnPane<kOpUnmark>, nullptr},
    {2089, &Forward<kB, kUppercase>, &PaneState},
    {2095, &OnPane<kOpMarkStream>, &RealPaneState},
    {2097, &OnPane<kOpMarkLine>, &RealPaneState},
    {2098, &OnPane<kOpMarkColumn>, &RealPaneState},
    {2099, &Forward<kS, kToggleExclusiveSelect>, nullptr},
    {2100, &OnPane<kOpClear>, nullptr},
    {2101, &Forward<kB, kTabsToSpaces>, &PaneState},
    {2102, &Forward<kB, kSpacesToTabs>, &PaneState},
    {2120, &Forward<kB, kIndentOrTab>, nullptr},
    {2121, &Forward<kB, kUnindentOrBackTab>, nullptr},
    {2126, &Forward<kB, kSwapMark>, nullptr},
    {0, nullptr, nullptr},
};

}  // namespace textverbs_local

const sVerbHandler* TextPaneVerbHandlers() { return textverbs_local::kRows; }
