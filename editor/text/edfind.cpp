// The Find and Replace commands of the edit panes (see edfind.h).
#include "edfind.h"

#include <algorithm>
#include <cstring>

#include "dbgutil.h"
#include "edcolour.h"
#include "editprompt.h"
#include "edpane.h"
#include "pf/module.h"

namespace edfind_local {

// The find and replace templates run modally through DialogBoxParamA; the confirmation template
// becomes a modeless window that stays up from one answer to the next.
constexpr int kFindDialog = 20030;
constexpr int kReplaceDialog = 20060;
constexpr int kConfirmDialog = 114;
// Control ids of the templates.
constexpr int kPatternCombo = 501, kIgnoreCase = 502, kWholeWords = 503, kPatternSyntax = 504, kPrevious = 505;
constexpr int kReplacementCombo = 510, kRestrict = 511, kConfirm = 512, kQuestion = 520;
// The same values as the system's IDYES and IDNO.
constexpr int kYes = 6, kNo = 7;

// One set of replace options and saved positions, shared by the dialog, the command and the walk,
// so only one replace can be in progress at a time.
sReplaceState g_replace;
// May be null, so each use checks it first. It is paused while the confirmation window is up and
// resumed on each way out of the walk.
iFindRecorder* g_recorder = nullptr;
HINSTANCE g_module = nullptr;

// The one modeless window that commands may have to close before they start, with the function
// that closes it; both are set and cleared together.
HWND g_slotWindow = nullptr;
std::function<void()> g_slotClose;

// The walk in progress.
struct sWalk {
  // The answer functions return at once while this is false, so a late message cannot act on a
  // finished walk.
  bool active = false;
  // A copy, because the walk goes on after ReplaceCommand has returned. The pointers in it may
  // outlive their pane, so WalkTargetAlive is asked before they are used in an answer.
  sFindTarget target;
  HWND window = nullptr;
  // Makes FinishConfirm leave the cursor where the walk stopped instead of restoring the user's
  // block.
  bool cancelled = false;
  // The position after the last answer; the cursor returns here when no further occurrence is
  // found.
  uint32_t rememberedLine = 0;
  uint16_t rememberedCol = 0;
  // The undo group that the walk's replacements share.
  uint16_t group = 0;
};
sWalk g_walk;

HINSTANCE DialogModule() { return g_module ? g_module : pf::ThisModule(); }

bool RecorderActive() { return g_recorder && g_recorder->Active(); }

// Whether (line, col) lies beyond the region end (a later line, or the same line further on).
bool BeyondRegionEnd(uint32_t line, uint16_t col) {
  return line > g_replace.regionEndLine || (line == g_replace.regionEndLine && col > g_replace.regionEndCol);
}
// Strict as well, so exactly at the region end both this test and BeyondRegionEnd are false.
bool BeforeRegionEnd(uint32_t line, uint16_t col) {
  return line < g_replace.regionEndLine || (line == g_replace.regionEndLine && col < g_replace.regionEndCol);
}

// A position on the replaced text's line keeps to the same text: at or past the old text's end it
// moves by the change in length; inside the old text it goes to the replacement's end.
void FollowReplacement(uint32_t line, uint16_t start, uint32_t n, uint32_t m, uint32_t atLine, uint16_t* col) {
  // With start 10, n 3 and m 5, column 10 stays, 11 goes to 15, 13 goes to 15 and 20 goes to 22.
  if (atLine != line || *col <= start) return;
  if (*col >= start + n)
    *col = static_cast<uint16_t>(*col - n + m);
  else
    *col = static_cast<uint16_t>(start + m);
}

void NoteTextChanged(sFindTarget& target) {
  target.textChanged = true;
  target.updateBits |= 0x21;
}

// The next search starts past an empty match (or a match that just ended a line).
void StepAfterMatch(sFindTarget& target, bool lineEnd, int length) {
  // Without this step ReplaceAll could meet the same empty match again and never end. A match that
  // has length and does not end a line needs no step, as ReplaceOne already left the cursor behind
  // the new text.
  cEditPaneState& s = *target.state;
  if (lineEnd) {
    sLineRec* l = target.buffer->Lines().LineAt(s.cursorLine);
    if (l && l->next) {
      ++s.cursorLine;
      s.cursorCol = 0;
    } else if (l) {
      // There is no line to go on to, so the cursor stays at the end of the last one.
      s.cursorCol = l->used;
    }
    s.displayStale = true;
  } else if (length == 0) {
    TargetCharRight(target);
  }
}

std::string ItemText(HWND dlg, int id) {
  // Room for 256 characters and the terminator, one more than the combo boxes accept; zeroed, so a
  // failed read gives an empty string.
  char text[257] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

void FillCombo(HWND dlg, int id, const cFindHistory& history) {
  for (const std::string& item : history.Items())
    SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// The marked block's text when it lies within one line and has at most 255 characters.
std::string OneLineSelection(const sFindTarget& target) {
  sEditBlock block;
  if (!target.Valid() || !TargetBlock(target, &block) || block.startLine != block.endLine) return {};
  // The limit matches the 255 characters the pattern box takes: columns 4 to 259 pass, 4 to 260 do
  // not. Columns in reverse order give an empty string too.
  if (block.endCol < block.startCol || block.endCol - block.startCol > 255) return {};
  return edblock::GetBlockText(*target.buffer, block);
}

void FinishConfirm();
void FindNextToConfirm();

// Whether the pane the walk works on still shows its buffer (it may have been closed while the
// window waited).
bool WalkTargetAlive() {
  // A target without a pane has nothing that could have been closed, so it counts as alive.
  if (!g_walk.target.pane) return true;
  // The remembered pane pointer is only compared here; methods are called on a pane just taken
  // from the list, so a destroyed pane is never touched.
  for (cEditPane* p = cEditPane::FirstPaneOf(nullptr); p; p = cEditPane::NextPaneOf(p, nullptr))
    if (p == g_walk.target.pane) return !p->Orphaned() && p->Buffer() == g_walk.target.buffer;
  return false;
}

// Ends a walk whose pane went away, touching nothing of it.
void AbandonWalk() {
  // The handle is copied out first because the reset clears it. The walk is already inactive when
  // DestroyWindow sends its messages, so none of them can start another answer.
  HWND window = g_walk.window;
  g_walk = sWalk();
  if (g_recorder) g_recorder->Resume();
  ClearModelessSlot(window);
  if (window) DestroyWindow(window);
}
INT_PTR CALLBACK ConfirmProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace edfind_local

using namespace edfind_local;

sReplaceState& ReplaceState() { return g_replace; }
void SetFindRecorder(iFindRecorder* recorder) { g_recorder = recorder; }
void SetFindDialogModule(HINSTANCE module) { g_module = module; }

// ---- the modeless slot ----

void SetModelessSlot(HWND window, std::function<void()> close) {
  // Replaces the entry without closing an earlier window; ReplaceCommand calls CloseModelessSlot
  // first for that reason.
  g_slotWindow = window;
  g_slotClose = std::move(close);
}

void ClearModelessSlot(HWND window) {
  // A window that no longer holds the slot must not clear the entry of the one that does.
  if (g_slotWindow != window) return;
  g_slotWindow = nullptr;
  g_slotClose = nullptr;
}

HWND ModelessSlotWindow() { return g_slotWindow; }

void CloseModelessSlot() {
  if (!g_slotWindow) return;
  // The function is moved out and the slot emptied before the call, because closing comes back
  // through FinishConfirm into ClearModelessSlot, which could otherwise destroy the function while
  // it runs.
  std::function<void()> close = std::move(g_slotClose);
  g_slotWindow = nullptr;
  g_slotClose = nullptr;
  if (close) close();
}

// ---- Find ----

bool FindCommand(const sFindArgs* args, sFindArgs* chosen) {
  // Returns false only when there is no valid target or the dialog was not confirmed. An empty
  // pattern, an invalid one and an unsuccessful search are reported to the user and still return
  // true.
  sFindTarget target = CurrentFindTarget();
  if (!target.Valid()) return false;
  sFindSettings& s = FindSettings();
  // Given arguments replace the dialog. Two of them are stored inverted: ignoreCase 1 becomes
  // exact 0, and forward 1 becomes backward 0.
  if (args) {
    SetFindPattern(args->pattern.c_str());
    s.wholeWords = args->wholeWords ? 1 : 0;
    s.patternSyntax = args->patternSyntax ? 1 : 0;
    s.exact = args->ignoreCase ? 0 : 1;
    s.backward = args->forward ? 0 : 1;
  } else {
    HWND owner = target.pane ? target.pane->Window() : nullptr;
    bool ok = RunFindDialog(owner, target);
    // The focus goes back to the pane whether the dialog was confirmed or cancelled.
    if (target.pane && GetFocus() != target.pane->Window()) SetFocus(target.pane->Window());
    if (!ok) return false;
  }
  // Filled before the pattern is checked, so the caller gets the choices even when the search then
  // fails.
  if (chosen) {
    chosen->pattern = s.pattern;
    chosen->wholeWords = static_cast<int32_t>(s.wholeWords);
    chosen->patternSyntax = static_cast<int32_t>(s.patternSyntax);
    chosen->ignoreCase = s.exact ? 0 : 1;
    chosen->forward = s.backward ? 0 : 1;
  }
  // The searcher is built from the settings, so this must come after they change and before
  // Valid() is asked.
  RebuildFindSearcher();
  if (!s.pattern[0]) {
    ReportNoPattern();
    return true;
  }
  if (!FindSearcher()->Valid()) {
    ReportInvalidPattern();
    return true;
  }
  // Reached only with a usable pattern, so empty and invalid ones stay out of the history and the
  // saved options.
  PatternHistory().Add(s.pattern);
  SaveFindOptions();
  cEditUndoList& undo = target.buffer->Lines().Undo();
  // Recorded before the search moves the cursor, so that undo can bring back the old position.
  ededit::RecordUndo(*target.buffer, target.state, kUndoCursorMoved);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bool found = FindInPane(target, FindSearcher(), s.backward != 0);
  SetCursor(old);
  if (!found) ReportPatternNotFound(s.pattern);
  // A new group keeps the edits that follow from being joined to this cursor movement.
  undo.SetGroup(NextUndoGroup());
  RefreshFindTarget(target);
  return true;
}

// ---- Replace ----

bool ReplaceVerb(const sReplaceArgs* args, sReplaceArgs* chosen) {
  // With arguments the command runs without its dialog; without them the dialog supplies the
  // options.
  sFindTarget target = CurrentFindTarget();
  if (!target.Valid()) return false;
  sFindSettings& s = FindSettings();
  if (args) {
    g_replace.showDialog = false;
    SetFindPattern(args->pattern.c_str());
    s.wholeWords = args->wholeWords ? 1 : 0;
    s.patternSyntax = args->patternSyntax ? 1 : 0;
    s.exact = args->ignoreCase ? 0 : 1;
    // A replace from arguments runs forward, whatever direction the last Find used.
    s.backward = 0;
    // Cut to 255 characters, the same limit as the dialog's replacement box.
    g_replace.replacement = args->replacement.substr(0, 255);
    g_replace.restrict = args->restrict != 0;
    g_replace.confirm = args->confirm != 0;
  } else {
    g_replace.showDialog = true;
  }
  bool ran = ReplaceCommand(target);
  // Read after the command, so the values are those it worked with: restrict comes back as 0 if
  // the command found no marked block.
  if (chosen) {
    chosen->pattern = s.pattern;
    chosen->wholeWords = static_cast<int32_t>(s.wholeWords);
    chosen->patternSyntax = static_cast<int32_t>(s.patternSyntax);
    chosen->ignoreCase = s.exact ? 0 : 1;
    chosen->replacement = g_replace.replacement;
    chosen->restrict = g_replace.restrict ? 1 : 0;
    chosen->confirm = g_replace.confirm ? 1 : 0;
  }
  return ran;
}

// Returns false when nothing was started: invalid target, read-only buffer, cancelled dialog, or
// an empty or invalid pattern. Later outcomes return true, including an unfound pattern and a
// confirmation window that could not be created. True therefore does not mean that text changed,
// nor that the walk is over.
bool ReplaceCommand(sFindTarget& target) {
  if (!target.Valid()) return false;
  cEditBuffer& buffer = *target.buffer;
  cEditPaneState& st = *target.state;
  if (buffer.IsReadOnly()) {
    GetEditPrompts()->Beep(0xFFFFFFFF);
    return false;
  }
  // Finishes a walk that is still waiting, because g_replace and g_walk have room for one only. It
  // must come before the positions are saved below, as finishing can move the cursor and the
  // block.
  CloseModelessSlot();
  // The dialog opens with confirmation on and restriction off each time, not with the previous
  // choices.
  if (g_replace.showDialog) {
    g_replace.confirm = true;
    g_replace.restrict = false;
    HWND owner = target.pane ? target.pane->Window() : nullptr;
    bool ok = RunReplaceDialog(owner, target);
    if (target.pane && GetFocus() != target.pane->Window()) SetFocus(target.pane->Window());
    if (!ok) return false;
  }
  sFindSettings& s = FindSettings();
  RebuildFindSearcher();
  if (!s.pattern[0]) {
    ReportNoPattern();
    return false;
  }
  if (!FindSearcher()->Valid()) {
    ReportInvalidPattern();
    return false;
  }
  // One new group for the whole command; the walk remembers its number so that later answers can
  // rejoin it.
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  g_replace.savedCursorLine = st.cursorLine;
  g_replace.savedCursorCol = st.cursorCol;
  // Without an anchor the cursor position stands in for it.
  g_replace.savedAnchorLine = st.hasAnchor ? st.anchorLine : st.cursorLine;
  g_replace.savedAnchorCol = st.hasAnchor ? st.anchorCol : st.cursorCol;
  g_replace.savedSelectMode = st.selectMode;
  // Must be read before RemoveTargetBlock below unmarks the block.
  g_replace.blockWasMarked = st.selectionShown;
  // A restriction without a marked block has no region, so it is dropped.
  g_replace.restrict = g_replace.restrict && st.selectionShown;
  g_replace.hasRegionEnd = false;
  sEditBlock block;
  // The search starts at the block's first position even when it is not restricted to the block;
  // only the restriction sets a region end.
  if (TargetBlock(target, &block)) {
    ededit::RecordUndo(buffer, &st, kUndoCursorMoved);
    st.cursorLine = block.startLine;
    st.cursorCol = block.startCol;
    st.displayStale = true;
    if (g_replace.restrict) {
      g_replace.hasRegionEnd = true;
      g_replace.regionEndLine = block.endLine;
      g_replace.regionEndCol = block.endCol;
    }
    // ReplaceOne takes whatever block is marked as the occurrence, so the user's own block must be
    // gone before the first search.
    RemoveTargetBlock(target);
    target.updateBits |= 0x01;
  }
  PatternHistory().Add(s.pattern);
  ReplaceHistory().Add(g_replace.replacement);
  SaveFindOptions();
  ededit::RecordUndo(buffer, &st, kUndoCursorMoved);
  g_replace.replaced = 0;
  // Without confirmation all is done here and the user's cursor and block are put back before
  // returning.
  if (!g_replace.confirm) {
    ReplaceAll(target);
    RestoreAfterReplace(target);
    return true;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bool found = FindInPane(target, FindSearcher(), s.backward != 0);
  SetCursor(old);
  // The first occurrence is looked for before the window is created, so the user is not asked
  // about nothing. One beyond the region counts as not found.
  if (!found || (g_replace.restrict && BeyondRegionEnd(st.cursorLine, st.cursorCol))) {
    ReportPatternNotFound(s.pattern);
    RestoreAfterReplace(target);
    return true;
  }
  RefreshFindTarget(target);
  // The walk goes on in the confirmation window.
  g_walk = sWalk();
  g_walk.target = target;
  g_walk.group = buffer.Lines().Undo().Group();
  if (g_recorder) g_recorder->Pause();
  g_walk.active = true;
  HWND owner = target.pane ? target.pane->Window() : nullptr;
  // ConfirmProc reads g_walk.target while the window is being created, so the target has to be
  // stored before this call.
  HWND window = CreateDialogParamA(DialogModule(), MAKEINTRESOURCEA(kConfirmDialog), owner, &ConfirmProc, 0);
  if (!window) {
    g_walk.active = false;
    if (g_recorder) g_recorder->Resume();
    GetEditPrompts()->Beep(MB_ICONEXCLAMATION);
    return true;
  }
  g_walk.window = window;
  // Whoever next closes the slot ends the walk in the regular way, with the recorder resumed and
  // the block restored.
  SetModelessSlot(window, [] { ConfirmClose(); });
  ShowWindow(window, SW_SHOW);
  return true;
}

// Replaces the marked block, or inserts at the cursor when none is marked, as for an empty match.
// On false the text is unchanged: the line does not exist, would become too long, or its old text
// could not be kept for undo.
bool ReplaceOne(sFindTarget& target) {
  cEditBuffer& buffer = *target.buffer;
  cEditPaneState& st = *target.state;
  cLineList& lines = buffer.Lines();
  uint32_t line = st.cursorLine;
  uint16_t start = st.cursorCol;
  uint32_t n = 0;
  // The text of a block the user stretched over several lines while the walk waited goes too.
  uint32_t endLine = line;
  // The length of the last line behind the block; it joins the first line when the block spans
  // several.
  uint32_t tail = 0;
  sEditBlock block;
  sLineRec* l = nullptr;
  if (TargetBlock(target, &block)) {
    line = block.startLine;
    start = block.startCol;
    endLine = block.endLine;
    l = lines.LineAt(line);
    if (!l) return false;
    // Columns past the end of the text are pulled back to it, so the lengths below cannot go below
    // zero.
    if (start > l->used) start = l->used;
    if (block.endLine == line) {
      n = block.endCol > start ? std::min<uint32_t>(block.endCol, l->used) - start : 0;
    } else {
      // Each line break counts as one character. A block from column 7 of a 10-character line,
      // across a 4-character line, to column 2 of a 6-character line gives n = 4 + 5 + 2 = 11 and
      // tail = 4.
      n = l->used - start + 1u;
      sLineRec* e = l->next;
      for (uint32_t i = line + 1; e && i < block.endLine; ++i, e = e->next) n += e->used + 1u;
      if (e) {
        uint32_t endCol = std::min<uint32_t>(block.endCol, e->used);
        n += endCol;
        tail = e->used - endCol;
      }
    }
  }
  if (!l) l = lines.LineAt(line);
  if (!l) return false;
  const std::string& with = g_replace.replacement;
  uint32_t m = static_cast<uint32_t>(with.size());
  // Needed again for the case without a block, where start is the cursor column.
  if (start > l->used) start = l->used;
  bool oneLine = endLine == line;
  // The length of the line afterwards: 80 characters with 3 replaced by 5 give 82. For several
  // lines it is what stays before the block, the new text and the tail: 7 + 3 + 4 = 14.
  uint32_t result = oneLine ? static_cast<uint32_t>(l->used) - n + m : start + m + tail;
  // The occurrence stays when its line would pass the longest line the editor holds.
  if (result > kMaxLineBytes) {
    GetEditPrompts()->PaneMessage("Line too long");
    RemoveTargetBlock(target);
    st.cursorLine = line;
    // On one line the cursor moves behind the kept occurrence, so a forward search does not stop
    // at it again.
    st.cursorCol = static_cast<uint16_t>(oneLine ? start + n : start);
    return false;
  }
  // Copied before the text changes, since the undo record needs the old characters.
  std::string old = oneLine ? std::string(l->text + start, n) : ededit::TextForward(buffer, line, start, n);
  // The undo record (type 11) with the old text: without room for it the occurrence stays.
  cEditUndoList& undo = lines.Undo();
  // The record gets a copy of the state with the cursor at the occurrence and no block, so the
  // live state is not disturbed.
  cEditPaneState at = st;
  at.cursorLine = line;
  at.cursorCol = start;
  at.hasAnchor = false;
  at.selectionShown = false;
  // Compared afterwards to tell whether RecordUndo added a record at all. Only a new record that
  // lacks its text, when there was text to keep, counts as a failure; an empty match has none to
  // store.
  uint32_t records = undo.RecordCount();
  ededit::RecordUndo(buffer, &at, kUndoTextReplaced, old.data(), static_cast<uint32_t>(old.size()), m);
  if (undo.RecordCount() > records && n > 0 && !undo.Newest()->text) {
    // The record is taken out again, as it describes a change that will not be made and has no
    // text to restore.
    undo.FreeUndoRecord(undo.PopUndoRecord());
    AssertionFailed("Out of memory", "repldlg", __LINE__);
    RemoveTargetBlock(target);
    st.cursorLine = line;
    st.cursorCol = static_cast<uint16_t>(oneLine ? start + n : start);
    return false;
  }
  if (oneLine && m == n) {
    // Same length: in place, so many occurrences on one long line cost no moves of its tail.
    if (m) std::memcpy(l->text + start, with.data(), m);
  } else {
    // The old text goes first, then the new text is inserted at the same start; the length check
    // above already covered the result.
    if (!oneLine)
      ededit::DeleteForward(buffer, line, start, n);
    else if (n)
      lines.DeleteRange(l, start, static_cast<uint16_t>(start + n));
    if (m) ededit::InsertChars(buffer, line, start, with.data(), m);
  }
  RemoveTargetBlock(target);
  st.cursorLine = line;
  // The cursor ends behind the new text: a 3-character replacement at column 4 leaves it at 7.
  st.cursorCol = static_cast<uint16_t>(start + m);
  st.displayStale = true;
  ++g_replace.replaced;
  // The positions of the user's block move with the text, so RestoreAfterReplace can mark the same
  // characters again.
  if (g_replace.blockWasMarked && oneLine) {
    FollowReplacement(line, start, n, m, g_replace.savedCursorLine, &g_replace.savedCursorCol);
    FollowReplacement(line, start, n, m, g_replace.savedAnchorLine, &g_replace.savedAnchorCol);
  }
  // Keeps the limit on the same text: with 3 characters replaced by 5 before it on that line, a
  // region end at column 40 moves to 42.
  if (g_replace.hasRegionEnd && oneLine) FollowReplacement(line, start, n, m, g_replace.regionEndLine, &g_replace.regionEndCol);
  // The new text may open or close a comment, which affects the lines after it; a buffer without a
  // language has no such states.
  if (buffer.Options().language != kLanguageNone) RescanCommentStatesFrom(buffer.Lines(), l);
  NoteTextChanged(target);
  return true;
}

// Searches and replaces from the cursor until nothing is found or the region ends. The cursor and
// anchor are put back at the end, and the callers then decide about the block.
void ReplaceAll(sFindTarget& target) {
  cLineSearcher* engine = FindSearcher();
  if (!engine || !target.Valid()) return;
  cEditPaneState& st = *target.state;
  cLineList& lines = target.buffer->Lines();
  const sFindSettings& s = FindSettings();
  bool backward = s.backward != 0;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The counter may already include confirmed replacements. Comparing with this value shows
  // whether this run changed anything, while the message gives the total: 3 confirmed and 4 more
  // report 7.
  int32_t before = g_replace.replaced;
  uint32_t cursorLine = st.cursorLine, anchorLine = st.anchorLine;
  uint16_t cursorCol = st.cursorCol, anchorCol = st.anchorCol;
  for (;;) {
    int length = 0;
    if (!FindInPane(target, engine, backward, &length)) break;
    // This occurrence is left as it is; only its marking is removed.
    if (g_replace.restrict && g_replace.hasRegionEnd && BeyondRegionEnd(st.cursorLine, st.cursorCol)) {
      RemoveTargetBlock(target);
      break;
    }
    sEditBlock block;
    // Read before ReplaceOne, which removes the block.
    uint16_t matchStart = TargetBlock(target, &block) ? block.startCol : st.cursorCol;
    bool lineEnd = false, lastLine = false;
    // Also taken before the replacement, because it changes the line's length and the cursor
    // column.
    if (engine->PatternSyntax()) {
      sLineRec* l = lines.LineAt(st.cursorLine);
      lineEnd = !l || st.cursorCol >= l->used;
      lastLine = !l || !l->next;
    }
    // The result is not needed here: an occurrence that was kept is stepped over like one that was
    // replaced.
    ReplaceOne(target);
    if (backward) {
      // The next backward search starts before this occurrence, never inside its replacement.
      st.cursorCol = matchStart;
      // At the very start of the text there is nothing left to search backward.
      if (st.cursorLine == 0 && matchStart == 0) break;
      continue;
    }
    // A pattern that matches the end of the last line would match there again after each
    // replacement, so the loop has to stop here.
    if (lineEnd && lastLine) break;
    StepAfterMatch(target, lineEnd, length);
  }
  SetCursor(old);
  if (g_replace.replaced > before) {
    ReportReplaced();
    target.updateBits |= 0x21;
    target.buffer->NoteChange();
  } else {
    ReportPatternNotFound(s.pattern);
  }
  st.cursorLine = cursorLine;
  st.cursorCol = cursorCol;
  st.anchorLine = anchorLine;
  st.anchorCol = anchorCol;
  st.displayStale = true;
}

// Puts back the cursor, anchor and selection mode that ReplaceCommand saved; the positions may
// have been moved by ReplaceOne since then.
void RestoreAfterReplace(sFindTarget& target) {
  cEditPaneState& st = *target.state;
  st.cursorLine = g_replace.savedCursorLine;
  st.cursorCol = g_replace.savedCursorCol;
  st.anchorLine = g_replace.savedAnchorLine;
  st.anchorCol = g_replace.savedAnchorCol;
  st.displayStale = true;
  st.selectMode = g_replace.savedSelectMode;
  // The block was unmarked before the search, so it is marked again. If the user had none, a
  // marking left by the last match is removed instead.
  if (g_replace.blockWasMarked && !st.selectionShown) {
    st.selectionShown = true;
    st.hasAnchor = true;
    st.caretOn = false;
  } else if (!g_replace.blockWasMarked) {
    RemoveTargetBlock(target);
  }
  target.updateBits |= 0x21;
  RefreshFindTarget(target);
}

void ReportReplaced() {
  std::string text = std::to_string(g_replace.replaced) + " occurrence";
  // A count of 1 gives "1 occurrence changed", 4 gives "4 occurrences changed".
  if (g_replace.replaced > 1) text += "s";
  GetEditPrompts()->PaneMessage(text + " changed");
}

// ---- the confirmation walk ----

bool ConfirmWalkActive() { return g_walk.active; }
HWND ConfirmWindow() { return g_walk.window; }

std::string ConfirmQuestion() { return g_replace.confirm ? "Replace this occurrence?" : "Replace all?"; }

// Sets both the question and the box, so they agree when the call does not come from a click.
// CheckDlgButton sends no click notification, so this does not call itself again.
void ConfirmSetConfirm(bool on) {
  g_replace.confirm = on;
  if (g_walk.window) {
    SetDlgItemTextA(g_walk.window, kQuestion, ConfirmQuestion().c_str());
    CheckDlgButton(g_walk.window, kConfirm, on ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Either leaves the next occurrence marked and the window waiting, or reports the result and ends
// the walk. After it returns the window may be gone.
void edfind_local::FindNextToConfirm() {
  sFindTarget& target = g_walk.target;
  cEditPaneState& st = *target.state;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bool found = FindInPane(target, FindSearcher(), FindSettings().backward != 0);
  SetCursor(old);
  if (found && (!g_replace.restrict || !g_replace.hasRegionEnd || BeforeRegionEnd(st.cursorLine, st.cursorCol))) {
    RefreshFindTarget(target);
    return;
  }
  // An occurrence outside the region must not stay marked, or FinishConfirm would move the cursor
  // to it.
  if (found) RemoveTargetBlock(target);
  st.cursorLine = g_walk.rememberedLine;
  st.cursorCol = g_walk.rememberedCol;
  st.displayStale = true;
  if (g_replace.replaced)
    ReportReplaced();
  else
    GetEditPrompts()->PaneMessage("No more occurrences");
  FinishConfirm();
}

// The common end of the walk for closing, cancelling, a last answer and a search without result.
void edfind_local::FinishConfirm() {
  if (!g_walk.active) return;
  if (!WalkTargetAlive()) {
    AbandonWalk();
    return;
  }
  sFindTarget& target = g_walk.target;
  cEditPaneState& st = *target.state;
  sEditBlock block;
  // An occurrence still waiting for its answer is unmarked unchanged, with the cursor at its
  // start.
  if (TargetBlock(target, &block)) {
    st.cursorLine = block.startLine;
    st.cursorCol = block.startCol;
    RemoveTargetBlock(target);
  }
  target.updateBits |= 0x02 | (g_replace.confirm ? 0 : 0x21);
  // The user's block returns only after a walk that was not cancelled; otherwise the cursor stays
  // where the walk left it.
  if (!g_replace.blockWasMarked || g_walk.cancelled)
    RefreshFindTarget(target);
  else
    RestoreAfterReplace(target);
  if (g_recorder) g_recorder->Resume();
  // The walk is marked as over and the slot released before the window is destroyed, so messages
  // sent during destruction find nothing to finish.
  HWND window = g_walk.window;
  g_walk.active = false;
  g_walk.window = nullptr;
  ClearModelessSlot(window);
  if (window) DestroyWindow(window);
}

void ConfirmYes() {
  if (!g_walk.active) return;
  if (!WalkTargetAlive()) {
    AbandonWalk();
    return;
  }
  sFindTarget& target = g_walk.target;
  cEditPaneState& st = *target.state;
  cEditUndoList& undo = target.buffer->Lines().Undo();
  // Edits made between two answers have their own groups; the walk's next records a new one.
  if (undo.Newest() && undo.Newest()->group != g_walk.group) g_walk.group = NextUndoGroup();
  // Set again for each answer, because other commands may have changed the current group while the
  // window waited.
  undo.SetGroup(g_walk.group);
  // With the box cleared, Yes means all the rest. The cursor goes back to the start of the marked
  // occurrence so that ReplaceAll finds this one first.
  if (!g_replace.confirm) {
    sEditBlock block;
    if (TargetBlock(target, &block)) {
      st.cursorLine = block.startLine;
      st.cursorCol = block.startCol;
      RemoveTargetBlock(target);
    }
    ReplaceAll(target);
    FinishConfirm();
    return;
  }
  sEditBlock block;
  bool marked = TargetBlock(target, &block);
  // Zero without a block, which makes StepAfterMatch move on one character.
  int length = marked ? static_cast<int>(block.endCol - block.startCol) : 0;
  uint16_t matchStart = marked ? block.startCol : st.cursorCol;
  bool lineEnd = false;
  if (FindSettings().patternSyntax) {
    sLineRec* l = target.buffer->Lines().LineAt(st.cursorLine);
    // Tested before the replacement changes the line, and true only when another line follows. On
    // the last line the step depends on the length alone.
    lineEnd = l && st.cursorCol >= l->used && l->next;
  }
  if (ReplaceOne(target)) target.buffer->NoteChange();
  // A backward search continues from where the occurrence began, so it does not run into the new
  // text.
  if (FindSettings().backward)
    st.cursorCol = matchStart;
  else
    StepAfterMatch(target, lineEnd, length);
  g_walk.rememberedLine = st.cursorLine;
  g_walk.rememberedCol = st.cursorCol;
  // Must stay last: it may end the walk, and then the target should no longer be used.
  FindNextToConfirm();
}

void ConfirmNo() {
  if (!g_walk.active) return;
  if (!WalkTargetAlive()) {
    AbandonWalk();
    return;
  }
  // Here the question was "Replace all?", so No ends the walk instead of skipping one occurrence.
  if (!g_replace.confirm) {
    FinishConfirm();
    return;
  }
  sFindTarget& target = g_walk.target;
  cEditPaneState& st = *target.state;
  // Saved before the cursor passes the skipped occurrence, so it returns here if that was the last
  // one.
  g_walk.rememberedLine = st.cursorLine;
  g_walk.rememberedCol = st.cursorCol;
  // The search resumes one character past the skipped occurrence; the skipped text is no longer
  // selected, so it cannot join the next occurrence's replacement.
  sEditBlock block;
  if (TargetBlock(target, &block)) {
    if (FindSettings().backward) {
      st.cursorLine = block.startLine;
      st.cursorCol = block.startCol;
    } else {
      st.cursorLine = block.endLine;
      st.cursorCol = block.endCol;
    }
    RemoveTargetBlock(target);
  }
  if (!FindSettings().backward) TargetCharRight(target);
  FindNextToConfirm();
}

void ConfirmCancel() {
  if (!g_walk.active) return;
  g_walk.cancelled = true;
  FinishConfirm();
}

// Unlike ConfirmCancel this leaves cancelled unset, so the user's marked block comes back.
void ConfirmClose() { FinishConfirm(); }

// ---- the dialogs ----

namespace edfind_local {

void PlaceConfirmWindow(HWND dlg, HWND pane) {
  RECT win{}, over{};
  GetWindowRect(dlg, &win);
  int w = win.right - win.left, h = win.bottom - win.top;
  int x = win.left, y = win.top;
  if (pane && GetWindowRect(pane, &over)) {
    // Centred across the pane: a pane from 100 to 900 and a window 300 wide give 100 + (800 - 300)
    // / 2 = 350.
    x = over.left + ((over.right - over.left) - w) / 2;
    y = over.top + GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU);
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The outer max wins when the window is larger than the screen, so its left and top edges stay
  // visible.
  x = std::max(0, std::min(x, sw - w));
  y = std::max(0, std::min(y, sh - h));
  y = std::max(y, 1);
  SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ConfirmProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // g_walk.window is not set yet during creation, so this message works with dlg.
      PlaceConfirmWindow(dlg, g_walk.target.pane ? g_walk.target.pane->Window() : nullptr);
      SetDlgItemTextA(dlg, kQuestion, ConfirmQuestion().c_str());
      CheckDlgButton(dlg, kConfirm, g_replace.confirm ? BST_CHECKED : BST_UNCHECKED);
      g_walk.cancelled = false;
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dlg, &ps);
      LONG units = GetDialogBaseUnits();
      // The position scales with the system font: base units of 8 by 16 put the icon at 44, 3.
      DrawIcon(dc, LOWORD(units) * 11 / 2, HIWORD(units) * 3 / 16, LoadIconA(nullptr, IDI_QUESTION));
      EndPaint(dlg, &ps);
      return TRUE;
    }
    case WM_ACTIVATEAPP:
      // Kept above other windows only while the application is active, so it does not cover other
      // programs after a switch.
      SetWindowPos(dlg, wp ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kYes: ConfirmYes(); return TRUE;
        case kNo: ConfirmNo(); return TRUE;
        case IDCANCEL: ConfirmCancel(); return TRUE;
        case kConfirm: ConfirmSetConfirm(IsDlgButtonChecked(dlg, kConfirm) == BST_CHECKED); return TRUE;
        default: return FALSE;
      }
    // Closing counts as finishing, not as cancelling, so a marked block is restored.
    case WM_CLOSE: ConfirmClose(); return TRUE;
    default: return FALSE;
  }
}

// Lives on the stack of the function that runs the dialog; this works because DialogBoxParamA
// returns only after the dialog has ended.
struct sDialogContext {
  const sFindTarget* target;
};

// The settings' pattern from combo box 501 (the text area zeroed first).
void StorePattern(HWND dlg) { SetFindPattern(ItemText(dlg, kPatternCombo).c_str()); }

void InitPatternControls(HWND dlg, const sFindTarget& target) {
  const sFindSettings& s = FindSettings();
  FillCombo(dlg, kPatternCombo, PatternHistory());
  SendDlgItemMessageA(dlg, kPatternCombo, CB_LIMITTEXT, 255, 0);
  // Text marked within one line is offered as the pattern; otherwise the first entry of the
  // history is.
  std::string text = OneLineSelection(target);
  if (text.empty()) text = PatternHistory().At(0);
  SetDlgItemTextA(dlg, kPatternCombo, text.c_str());
  CheckDlgButton(dlg, kIgnoreCase, s.exact ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dlg, kWholeWords, s.wholeWords ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, kPatternSyntax, s.patternSyntax ? BST_CHECKED : BST_UNCHECKED);
  // The range 0 to -1 selects the whole text, so typing replaces it.
  SendDlgItemMessageA(dlg, kPatternCombo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  SetFocus(GetDlgItem(dlg, kPatternCombo));
}

void StoreOptions(HWND dlg) {
  sFindSettings& s = FindSettings();
  // The box says "ignore" while the setting says "exact", so the value is inverted here and in
  // InitPatternControls.
  s.exact = IsDlgButtonChecked(dlg, kIgnoreCase) == BST_CHECKED ? 0 : 1;
  s.wholeWords = IsDlgButtonChecked(dlg, kWholeWords) == BST_CHECKED ? 1 : 0;
  s.patternSyntax = IsDlgButtonChecked(dlg, kPatternSyntax) == BST_CHECKED ? 1 : 0;
}

INT_PTR CALLBACK FindProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* context = reinterpret_cast<sDialogContext*>(lp);
      if (!context || !context->target->Valid()) AssertionFailed(nullptr, "srchdlg", 47);
      InitPatternControls(dlg, *context->target);
      // FALSE because InitPatternControls has already set the focus; TRUE would let the system
      // choose the control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        // Both buttons accept the dialog with IDOK and differ only in the direction they store.
        case IDOK:
        case kPrevious:
          StorePattern(dlg);
          FindSettings().backward = LOWORD(wp) == kPrevious ? 1 : 0;
          StoreOptions(dlg);
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

INT_PTR CALLBACK ReplaceProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored it, and earlier messages do arrive, so the uses below
  // check it.
  auto* context = reinterpret_cast<sDialogContext*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      context = reinterpret_cast<sDialogContext*>(lp);
      if (!context || !context->target->Valid()) AssertionFailed(nullptr, "repldlg", 50);
      InitPatternControls(dlg, *context->target);
      FillCombo(dlg, kReplacementCombo, ReplaceHistory());
      SendDlgItemMessageA(dlg, kReplacementCombo, CB_LIMITTEXT, 255, 0);
      SetDlgItemTextA(dlg, kReplacementCombo, ReplaceHistory().At(0).c_str());
      // While a recorder is active the box is cleared and disabled, so the replace runs without
      // the confirmation window.
      if (RecorderActive()) {
        CheckDlgButton(dlg, kConfirm, BST_UNCHECKED);
        SetDlgItemTextA(dlg, kConfirm, "Cannot Confirm");
        EnableWindow(GetDlgItem(dlg, kConfirm), FALSE);
      } else {
        CheckDlgButton(dlg, kConfirm, g_replace.confirm ? BST_CHECKED : BST_UNCHECKED);
      }
      bool marked = context && context->target->state->selectionShown;
      CheckDlgButton(dlg, kRestrict, g_replace.restrict ? BST_CHECKED : BST_UNCHECKED);
      // Restricting needs a marked block, so without one the box cannot be used.
      EnableWindow(GetDlgItem(dlg, kRestrict), marked ? TRUE : FALSE);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          StorePattern(dlg);
          g_replace.replacement = ItemText(dlg, kReplacementCombo).substr(0, 255);
          FindSettings().backward = 0;
          StoreOptions(dlg);
          HWND confirm = GetDlgItem(dlg, kConfirm);
          // A disabled box counts as off whatever it shows.
          g_replace.confirm = IsWindowEnabled(confirm) && IsDlgButtonChecked(dlg, kConfirm) == BST_CHECKED;
          if (context && context->target->state->selectionShown)
            g_replace.restrict = IsDlgButtonChecked(dlg, kRestrict) == BST_CHECKED;
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace edfind_local

bool RunFindDialog(HWND owner, const sFindTarget& target) {
  sDialogContext context{&target};
  // A dialog that cannot be created returns 0 or -1, which counts as cancelled here and in
  // RunReplaceDialog.
  return DialogBoxParamA(DialogModule(), MAKEINTRESOURCEA(kFindDialog), owner, &FindProc,
                         reinterpret_cast<LPARAM>(&context)) == IDOK;
}

bool RunReplaceDialog(HWND owner, const sFindTarget& target) {
  sDialogContext context{&target};
  return DialogBoxParamA(DialogModule(), MAKEINTRESOURCEA(kReplaceDialog), owner, &ReplaceProc,
                         reinterpret_cast<LPARAM>(&context)) == IDOK;
}
