// The source editor's search and tool verbs bound to their commands (see edtoolvrb.h).
#include "edtoolvrb.h"

#include <windows.h>

#include <string>

#include "args.h"
#include "edbkmark.h"
#include "ebwrec.h"
#include "edbuffer.h"
#include "edcompwin.h"
#include "eddlgs.h"
#include "edprint.h"
#include "edcompdlg.h"
#include "edfind.h"
#include "edfunc.h"
#include "edmarkers.h"
#include "edmatch.h"
#include "edpane.h"
#include "edsearch.h"
#include "edtips.h"
#include "edwblock.h"
#include "editpv.h"
#include "str.h"

namespace edtoolvrb_local {

cEditPane* LivePane() {
  cEditPane* pane = cEditPane::Current();
  return pane && !pane->Orphaned() ? pane : nullptr;
}

void PaneState(void*, cVerbRequest* request) { request->result = LivePane() ? 2 : 1; }
void AlwaysState(void*, cVerbRequest* request) { request->result = 2; }
// Print wants something to print: more than one line, or a first line with text.
void PrintState(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  cEditBuffer* buffer = pane ? pane->Buffer() : nullptr;
  bool text = false;
  if (buffer) {
    const sLineRec* first = buffer->Lines().First();
    text = buffer->Lines().Count() > 1 || (first && first->used > 0);
  }
  request->result = text ? 2 : 1;
}

bool ArgString(const cArgs* args, int i, std::string* out) {
  cStr s;
  if (!args || !args->GetString(i, s)) return false;
  *out = s.GetText();
  return true;
}
bool ArgInt(const cArgs* args, int i, int32_t* out) {
  int v = 0;
  if (!args || !args->GetInt(i, v)) return false;
  *out = v;
  return true;
}

// The repeat searches and the pane's own tools.
template <void (*Op)()>
void Run(void*, cVerbRequest*) {
  if (LivePane()) Op();
}
void OnMatchDelimiter(void*, cVerbRequest* request) {
  if (cEditPane* pane = LivePane()) request->result = edmatch::MatchDelimiter(pane) ? 2 : 1;
}
void OnZoomPane(void*, cVerbRequest*) {
  if (cEditPane* pane = LivePane()) edwblock::ZoomPane(pane);
}
void OnNextPane(void*, cVerbRequest*) { edwblock::NextPane(); }
void OnPrevPane(void*, cVerbRequest*) { edwblock::PrevPane(); }

// Find ("siiii") and Replace ("siiisii"): with their arguments they run at once; without them the
// dialog asks, and what it chose is attached for the recorder.
void OnFind(void*, cVerbRequest* request) {
  if (request->args && request->args->GetCount() > 0) {
    sFindArgs a;
    if (!ArgString(request->args, 0, &a.pattern) || !ArgInt(request->args, 1, &a.wholeWords) ||
        !ArgInt(request->args, 2, &a.patternSyntax) || !ArgInt(request->args, 3, &a.ignoreCase) ||
        !ArgInt(request->args, 4, &a.forward)) {
      request->result = 1;
      return;
    }
    if (!FindCommand(&a)) request->result = 1;
    return;
  }
  sFindArgs chosen;
  if (!FindCommand(nullptr, &chosen)) {
    request->result = 1;
    return;
  }
  if (!request->args) request->args = new cArgs;
  request->args->AddString(chosen.pattern.c_str());
  request->args->AddInt(chosen.wholeWords);
  request->args->AddInt(chosen.patternSyntax);
  request->args->AddInt(chosen.ignoreCase);
  request->args->AddInt(chosen.forward);
}

void OnReplace(void*, cVerbRequest* request) {
  if (request->args && request->args->GetCount() > 0) {
    sReplaceArgs a;
    if (!ArgString(request->args, 0, &a.pattern) || !ArgInt(request->args, 1, &a.wholeWords) ||
        !ArgInt(request->args, 2, &a.patternSyntax) || !ArgInt(request->args, 3, &a.ignoreCase) ||
        !ArgString(request->args, 4, &a.replacement) || !ArgInt(request->args, 5, &a.restrict) ||
        !ArgInt(request->args, 6, &a.confirm)) {
      request->result = 1;
      return;
    }
    if (!ReplaceVerb(&a)) request->result = 1;
    return;
  }
  sReplaceArgs chosen;
  if (!ReplaceVerb(nullptr, &chosen)) {
    request->result = 1;
    return;
  }
  if (!request->args) request->args = new cArgs;
  request->args->AddString(chosen.pattern.c_str());
  request->args->AddInt(chosen.wholeWords);
  request->args->AddInt(chosen.patternSyntax);
  request->args->AddInt(chosen.ignoreCase);
  request->args->AddString(chosen.replacement.c_str());
  request->args->AddInt(chosen.restrict);
  request->args->AddInt(chosen.confirm);
}

// QueryValue: the expression at the cursor (the word there, or the marked block widened to whole
// identifiers) evaluated by the debugger at the cursor's line; enabled while the debugging flag
// is 2 and the pane's buffer has a source link.
void OnQueryValue(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  if (!pane) return;
  const std::string text = edtips::GetSelectionExpression(pane);
  if (text.empty() || !edmarkers::EvaluateAtLine(pane, text, pane->State().cursorLine)) request->result = 1;
}
void QueryValueState(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  request->result = pane && edmarkers::IsDebugSessionActive() == 2 &&
                            edmarkers::HasSourceLink(pane, static_cast<int64_t>(pane->State().cursorLine))
                        ? 2
                        : 1;
}

// Goto Function ("s"): with a name, the first function it begins; without, the dialog.
void OnGotoFunction(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  if (!pane) return;
  std::string name;
  const bool named = request->args && request->args->GetCount() > 0 && ArgString(request->args, 0, &name);
  if (!edfunc::GotoFunction(pane, named ? &name : nullptr)) request->result = 1;
}

void OnWriteBlock(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  if (!pane || !pane->BlockMarked()) {
    request->result = 1;
    return;
  }
  if (!edwblock::WriteBlockCommand(pane)) request->result = 1;
}
void WriteBlockState(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  request->result = pane && pane->BlockMarked() ? 2 : 1;
}

template <int Slot>
void OnDropBookmark(void*, cVerbRequest*) {
  Bookmarks().DropBookmark(Slot, true);
}
void DropState(void*, cVerbRequest* request) { request->result = Bookmarks().CanDrop() ? 2 : 1; }
template <int Slot>
void OnGotoBookmark(void*, cVerbRequest* request) {
  if (!Bookmarks().GotoBookmark(Slot)) request->result = 1;
}
void OnListBookmarks(void*, cVerbRequest*) { Bookmarks().ShowBookmarksDialog(); }

void OnFileCompare(void*, cVerbRequest*) { FileCompareCommand(GetActiveWindow()); }

// Printing, Stamp, Page Setup and Goto Line ("i": a line number, or the dialog without one; the
// number the dialog took is handed to the recorder).
void OnPrint(void*, cVerbRequest* request) {
  if (cEditPane* pane = LivePane()) {
    if (!edprint::PrintPane(pane)) request->result = 1;
  }
}
void OnStamp(void*, cVerbRequest* request) {
  if (cEditPane* pane = LivePane()) {
    if (!edprint::StampPane(pane)) request->result = 1;
  }
}
void OnPageSetup(void*, cVerbRequest* request) {
  cPageSetupDialog dialog(&edprint::PageSettings());
  if (dialog.DoModal(GetActiveWindow()) != IDOK) request->result = 1;
}
void OnGotoLine(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  if (!pane) return;
  int32_t number = 0;
  if (request->args && request->args->GetCount() > 0 && ArgInt(request->args, 0, &number)) {
    if (number < 1 || !eddlgs::GoToLineNumber(pane, number - 1, 0)) request->result = 1;
    return;
  }
  if (!eddlgs::GoToLineNumber(pane, -1, 0)) {
    request->result = 1;
    return;
  }
  if (!request->args) request->args = new cArgs;
  request->args->AddInt(eddlgs::RememberedGotoLine());
}

// The debugger commands of the pane: each acts on the cursor's line while the pane has the focus
// and its condition on the debugging flag holds (A: debugging, B: debugging, not flag 1, C:
// always); otherwise the asterisk beep.
enum eDebugCondition { kAlways, kDebugging, kNotFlagOne };

bool DebugConditionHolds(eDebugCondition condition) {
  const int32_t flag = edmarkers::IsDebugSessionActive();
  return condition == kAlways || (condition == kDebugging && flag != 0) || (condition == kNotFlagOne && flag != 0 && flag != 1);
}

template <eDebugCondition Condition, int (*Op)(cEditPane*, uint32_t)>
void OnDebugVerb(void*, cVerbRequest*) {
  cEditPane* pane = LivePane();
  if (!pane) return;
  if (GetFocus() != pane->Window() || !DebugConditionHolds(Condition)) {
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  Op(pane, pane->State().cursorLine);
}

int BreakpointOn(cEditPane* pane, uint32_t line) { return edmarkers::SetBreakpointState(pane, line, true); }
int BreakpointOff(cEditPane* pane, uint32_t line) { return edmarkers::SetBreakpointState(pane, line, false); }
// With flag 1 the expression at the cursor is evaluated at the line; otherwise the debugger shows
// the line's data.
int ShowDataAt(cEditPane* pane, uint32_t line) {
  if (edmarkers::IsDebugSessionActive() != 1) return edmarkers::ShowData(pane, line);
  const std::string text = edtips::GetSelectionExpression(pane);
  if (!text.empty()) edmarkers::EvaluateAtLine(pane, text, line);
  return 1;
}

// Enabled when the pane's view lets the debugger commands act on it, and, from the first rule
// on, while debugging, and from the second rule on, not with flag 1.
template <eDebugCondition Rule>
void DebugVerbState(void*, cVerbRequest* request) {
  cEditPane* pane = LivePane();
  request->result = pane && pane->View() && EditPV::IsDebugLocked(pane) && DebugConditionHolds(Rule) ? 2 : 1;
}

// The keystroke recorder as the find commands and the compare see it: a confirmation walk is
// refused while recording, and the dialogs pause the recording while they are open.
class cRecorderLink final : public iFindRecorder {
 public:
  bool Active() override {
    cMacroRecorder* r = TheMacroRecorder();
    return r && r->GetMode() == kRecorderRecording;
  }
  void Pause() override {
    if (cMacroRecorder* r = TheMacroRecorder()) r->Pause();
  }
  void Resume() override {
    if (cMacroRecorder* r = TheMacroRecorder()) r->Resume();
  }
};

struct sRecorderInstall {
  sRecorderInstall() {
    static cRecorderLink link;
    SetFindRecorder(&link);
    SetCompareRecorderHooks([] { link.Pause(); }, [] { link.Resume(); });
  }
} g_recorderInstall;

}  // namespace edtoolvrb_local

std::vector<sVerbHandler> SearchPaneVerbRows() {
  using namespace edtoolvrb_local;
  return {
      {2042, &Run<&FindAgain>, &PaneState},       {2043, &Run<&FindSelection>, &PaneState},
      {2132, &Run<&FindNext>, &PaneState},        {2133, &Run<&FindPrev>, &PaneState},
      {2057, &OnMatchDelimiter, &PaneState},      {2103, &OnZoomPane, &PaneState},
      {2104, &OnNextPane, &AlwaysState},          {2105, &OnPrevPane, &AlwaysState},
      {2004, &OnPrint, &PrintState},               {2005, &OnStamp, &PaneState},
  };
}

std::vector<sVerbHandler> DebugPaneVerbRows() {
  using namespace edtoolvrb_local;
  return {
      {2127, &OnDebugVerb<kAlways, &edmarkers::ToggleBreakpoint>, &DebugVerbState<kAlways>},
      {2128, &OnDebugVerb<kDebugging, &edmarkers::GoUntilLine>, &DebugVerbState<kDebugging>},
      {2129, &OnDebugVerb<kNotFlagOne, &edmarkers::SkipToLine>, &DebugVerbState<kNotFlagOne>},
      {2130, &OnDebugVerb<kDebugging, &BreakpointOn>, &DebugVerbState<kDebugging>},
      {2131, &OnDebugVerb<kDebugging, &BreakpointOff>, &DebugVerbState<kDebugging>},
      {2134, &OnDebugVerb<kNotFlagOne, &edmarkers::ShowAssembly>, &DebugVerbState<kNotFlagOne>},
      {2135, &OnDebugVerb<kNotFlagOne, &edmarkers::ShowFunctions>, &DebugVerbState<kNotFlagOne>},
      {2136, &OnDebugVerb<kDebugging, &ShowDataAt>, &DebugVerbState<kDebugging>},
      {2137, &OnDebugVerb<kNotFlagOne, &edmarkers::ShowMemory>, &DebugVerbState<kNotFlagOne>},
      {2138, &OnDebugVerb<kNotFlagOne, &edmarkers::ShowCodeAddress>, &DebugVerbState<kNotFlagOne>},
      {2139, &OnDebugVerb<kDebugging, &edmarkers::ClearAllBreakpoints>, &DebugVerbState<kAlways>},
  };
}

std::vector<sVerbHandler> SearchViewVerbRows() {
  using namespace edtoolvrb_local;
  return {
      {1234, &OnFind, &PaneState},
      {1235, &OnGotoLine, &PaneState},
      {1236, &OnGotoFunction, &PaneState},
      {1237, &OnReplace, &PaneState},
      {1240, &OnWriteBlock, &WriteBlockState},
      {1248, &OnQueryValue, &QueryValueState},
      {1254, &OnDropBookmark<0>, &DropState},
      {1255, &OnDropBookmark<1>, &DropState},
      {1256, &OnDropBookmark<2>, &DropState},
      {1257, &OnDropBookmark<3>, &DropState},
      {1258, &OnDropBookmark<4>, &DropState},
      {1259, &OnDropBookmark<5>, &DropState},
      {1260, &OnDropBookmark<6>, &DropState},
      {1261, &OnDropBookmark<7>, &DropState},
      {1262, &OnDropBookmark<8>, &DropState},
      {1263, &OnDropBookmark<9>, &DropState},
  };
}

std::vector<sVerbHandler> SearchBufferVerbRows() {
  using namespace edtoolvrb_local;
  return {
      {135, &OnFileCompare, &AlwaysState},
      {136, &OnPageSetup, &AlwaysState},
      {137, &OnListBookmarks, &AlwaysState},
      {1264, &OnGotoBookmark<0>, &AlwaysState},
      {1265, &OnGotoBookmark<1>, &AlwaysState},
      {1266, &OnGotoBookmark<2>, &AlwaysState},
      {1267, &OnGotoBookmark<3>, &AlwaysState},
      {1268, &OnGotoBookmark<4>, &AlwaysState},
      {1269, &OnGotoBookmark<5>, &AlwaysState},
      {1270, &OnGotoBookmark<6>, &AlwaysState},
      {1271, &OnGotoBookmark<7>, &AlwaysState},
      {1272, &OnGotoBookmark<8>, &AlwaysState},
      {1273, &OnGotoBookmark<9>, &AlwaysState},
  };
}
