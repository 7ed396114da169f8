#include "textverbs.h"

#include "editpane_standin.h"

namespace textverbs_local {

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

constexpr char kChangeCase[] = "ChangeCase", kCopy[] = "Copy", kCopyBlock[] = "CopyBlock", kCopyLine[] = "CopyLine",
               kCut[] = "Cut", kCutBlock[] = "CutBlock", kCutLine[] = "CutLine", kDeleteBlock[] = "DeleteBlock",
               kDupLine[] = "DupLine", kIndentBlock[] = "IndentBlock", kLowercase[] = "Lowercase", kPaste[] = "Paste",
               kShowTabs[] = "ShowTabs", kUnindentBlock[] = "UnindentBlock", kUnmarkBlock[] = "UnmarkBlock",
               kUppercase[] = "Uppercase", kToggleMarkSelect[] = "ToggleMarkSelect",
               kToggleLineSelect[] = "ToggleLineSelect", kToggleColumnSelect[] = "ToggleColumnSelect",
               kToggleExclusiveSelect[] = "ToggleExclusiveSelect", kClearSelect[] = "ClearSelect",
               kTabsToSpaces[] = "TabsToSpaces", kSpacesToTabs[] = "SpacesToTabs", kIndentOrTab[] = "IndentOrTab",
               kUnindentOrBackTab[] = "UnindentOrBackTab", kSwapMark[] = "SwapMark";

constexpr eComponent kB = cEditPaneStandin::kBlock, kD = cEditPaneStandin::kDisplay,
                     kS = cEditPaneStandin::kSelectionMode;

const sVerbHandler kRows[] = {
    {2011, &Forward<kB, kChangeCase>, &PaneState},
    {2012, &Forward<kB, kCopy>, &PaneState},
    {2013, &Forward<kB, kCopyBlock>, &PaneState},
    {2014, &Forward<kB, kCopyLine>, nullptr},
    {2019, &Forward<kB, kCut>, &PaneState},
    {2020, &Forward<kB, kCutBlock>, nullptr},
    {2021, &Forward<kB, kCutLine>, nullptr},
    {2023, &Forward<kB, kDeleteBlock>, &PaneState},
    {2038, &Forward<kB, kDupLine>, nullptr},
    {2055, &Forward<kB, kIndentBlock>, &PaneState},
    {2056, &Forward<kB, kLowercase>, &PaneState},
    {2060, &Forward<kB, kPaste>, &PaneState},
    {2076, &Forward<kD, kShowTabs>, nullptr},
    {2087, &Forward<kB, kUnindentBlock>, &PaneState},
    {2088, &Forward<kB, kUnmarkBlock>, nullptr},
    {2089, &Forward<kB, kUppercase>, &PaneState},
    {2095, &Forward<kS, kToggleMarkSelect>, &PaneState},
    {2097, &Forward<kS, kToggleLineSelect>, &PaneState},
    {2098, &Forward<kS, kToggleColumnSelect>, &PaneState},
    {2099, &Forward<kS, kToggleExclusiveSelect>, nullptr},
    {2100, &Forward<kS, kClearSelect>, nullptr},
    {2101, &Forward<kB, kTabsToSpaces>, &PaneState},
    {2102, &Forward<kB, kSpacesToTabs>, &PaneState},
    {2120, &Forward<kB, kIndentOrTab>, nullptr},
    {2121, &Forward<kB, kUnindentOrBackTab>, nullptr},
    {2126, &Forward<kB, kSwapMark>, nullptr},
    {0, nullptr, nullptr},
};

}  // namespace textverbs_local

const sVerbHandler* TextPaneVerbHandlers() { return textverbs_local::kRows; }
