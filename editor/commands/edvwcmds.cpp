// The source editor's edit commands: the Text verbs of the edit pane (see edvwcmds.h).
#include "edvwcmds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "apphost.h"
#include "args.h"
#include "dbgutil.h"
#include "edappcom.h"
#include "edbuffer.h"
#include "edbuflst.h"
#include "editprompt.h"
#include "edmarkers.h"
#include "edpane.h"
#include "editpv.h"
#include "editorcore_ifaces.h"
#include "msappreq.h"
#include "str.h"
#include "linesrv.h"
#include "pf/commdlg.h"
#include "edtoolvrb.h"
#include "filespec.h"
#include "plugview.h"
#include "quillids.h"
#include "winman.h"
#include "textverbs.h"

namespace edvwcmds_local {

// Runs the editor's text and edit-view commands on whichever pane is current at that moment. Table
// rows pair a command number with a function that carries it out and one that writes its
// availability into request->result: 2 for available, 1 for not. Run functions look the pane up
// again for themselves, and several write 1 into the same field when they fail or are cancelled.
// The option functions near the end translate between a buffer's option record and the fourteen
// BufferOptions values. The two public table functions join these rows with those of other modules
// once and then hand out the same pointer.
constexpr const char* kModule = "edvwcmds";

// The current pane when the view's commands may act on it: not orphaned, no position held for a
// reload, showing a buffer of some kind.
cEditPane* UsablePane() {
  cEditPane* pane = cEditPane::Current();
  // The tests run from left to right, so the pane is dereferenced only once it is known to exist.
  // A caller gets null for each refusal alike and cannot tell which test failed.
  if (!pane || pane->Orphaned() || pane->HoldsReloadPosition() || BufferKind(pane->Buffer()) == 0) return nullptr;
  return pane;
}

// The availability rule for commands that need no more than a usable pane; commands with further
// conditions have their own state function.
void UsableState(void*, cVerbRequest* request) { request->result = UsablePane() ? 2 : 1; }

// The pane's own operations.

template <void (cEditPane::*Op)(bool), bool Extend>
void Motion(void*, cVerbRequest*) {
  // The pane operation and the extend flag are template arguments, so each row gets a plain
  // function pointer with no stored data. Rows 2016 and 2062 both reach CursorLeft, the first with
  // false and the second with true.
  if (cEditPane* pane = UsablePane()) (pane->*Op)(Extend);
}

// The same adapter for pane operations that take no argument; without a usable pane the command
// does nothing and leaves the result alone.
template <void (cEditPane::*Op)()>
void Plain(void*, cVerbRequest*) {
  if (cEditPane* pane = UsablePane()) (pane->*Op)();
}

// This table has no end row, because BuildTextRows appends further rows and closes the joined list
// itself. A motion and its extending twin are two rows that differ only in the flag.
const sVerbHandler kPaneRows[] = {
    {2007, &Plain<&cEditPane::BackspaceKey>, &UsableState},
    {2008, &Motion<&cEditPane::BufferStart, false>, &UsableState},
    {2009, &Motion<&cEditPane::LineStart, false>, &UsableState},
    {2015, &Motion<&cEditPane::CursorDown, false>, &UsableState},
    {2016, &Motion<&cEditPane::CursorLeft, false>, &UsableState},
    {2017, &Motion<&cEditPane::CursorRight, false>, &UsableState},
    {2018, &Motion<&cEditPane::CursorUp, false>, &UsableState},
    {2022, &Plain<&cEditPane::DeleteKey>, &UsableState},
    {2039, &Motion<&cEditPane::LineEnd, false>, &UsableState},
    {2040, &Motion<&cEditPane::BufferEnd, false>, &UsableState},
    {2041, &Plain<&cEditPane::Enter>, &UsableState},
    {2058, &Motion<&cEditPane::PageUp, false>, &UsableState},
    {2059, &Motion<&cEditPane::PageDown, false>, &UsableState},
    {2062, &Motion<&cEditPane::CursorLeft, true>, &UsableState},
    {2063, &Motion<&cEditPane::CursorRight, true>, &UsableState},
    {2065, &Motion<&cEditPane::CursorUp, true>, &UsableState},
    {2066, &Motion<&cEditPane::CursorDown, true>, &UsableState},
    {2067, &Motion<&cEditPane::PageDown, true>, &UsableState},
    {2068, &Motion<&cEditPane::PageUp, true>, &UsableState},
    {2069, &Motion<&cEditPane::BufferStart, true>, &UsableState},
    {2070, &Motion<&cEditPane::LineStart, true>, &UsableState},
    {2071, &Motion<&cEditPane::BufferEnd, true>, &UsableState},
    {2072, &Motion<&cEditPane::LineEnd, true>, &UsableState},
    {2083, &Plain<&cEditPane::ToggleOverwrite>, &UsableState},
    {2093, &Motion<&cEditPane::WordRight, false>, &UsableState},
    {2092, &Motion<&cEditPane::WordLeft, false>, &UsableState},
    {2075, &Motion<&cEditPane::WordRight, true>, &UsableState},
    {2074, &Motion<&cEditPane::WordLeft, true>, &UsableState},
    {2073, &Plain<&cEditPane::SelectWord>, &UsableState},
    {2064, &Plain<&cEditPane::SelectLine>, &UsableState},
    {2061, &Plain<&cEditPane::SelectAll>, &UsableState},
    {2085, &Plain<&cEditPane::TopOfWindow>, &UsableState},
    {2010, &Plain<&cEditPane::BottomOfWindow>, &UsableState},
    {2082, &Plain<&cEditPane::ToTop>, &UsableState},
    {2081, &Plain<&cEditPane::ToCenter>, &UsableState},
    {2080, &Plain<&cEditPane::ToBottom>, &UsableState},
    {2091, &Plain<&cEditPane::WindowUp>, &UsableState},
    {2090, &Plain<&cEditPane::WindowDown>, &UsableState},
    {2086, &Plain<&cEditPane::Undo>, &UsableState},
};

// This table's rows, then those of textverbs, then the end row.
std::vector<sVerbHandler> BuildTextRows() {
  std::vector<sVerbHandler> rows(std::begin(kPaneRows), std::end(kPaneRows));
  // Only a pointer comes back here, so the walk stops at the row whose verbId is zero. That row is
  // not copied: in the middle of the list it would hide the rows added after it.
  for (const sVerbHandler* r = TextPaneVerbHandlers(); r->verbId; ++r) rows.push_back(*r);
  for (const sVerbHandler& r : SearchPaneVerbRows()) rows.push_back(r);
  for (const sVerbHandler& r : DebugPaneVerbRows()) rows.push_back(r);
  // EditorTextVerbHandlers returns the bare data pointer without a count, so this zero row is how
  // a reader finds the end.
  rows.push_back({0, nullptr, nullptr});
  return rows;
}

// Revert: a modified named file goes back to its text on disk after the question.
void RevertState(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  // The pane is tested first, so the buffer calls are not reached on null. These are the same
  // buffer conditions that OnRevert checks again before it asks its question.
  request->result =
      pane && BufferKind(pane->Buffer()) == 1 && pane->Buffer()->IsModified() && !pane->Buffer()->IsLocked() ? 2 : 1;
}

void OnRevert(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  if (!pane) return;
  cEditBuffer* buffer = pane->Buffer();
  // A locked buffer's text is being changed by the lock's holder: it is not thrown away under it.
  if (BufferKind(buffer) != 1 || !buffer->IsModified() || buffer->IsLocked()) {
    // The refusal beeps and returns without changing request->result, unlike a failed reload,
    // which sets it to 1.
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  std::string question = "Abandon changes to " + buffer->Path() + "?";
  // Any answer but Yes leaves the buffer as it is, and the result is not changed either.
  if (MessageBoxA(GetActiveWindow(), question.c_str(), "Editor", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!buffer->Reload()) {
    GetEditPrompts()->Message("Could not revert!", MB_ICONEXCLAMATION);
    request->result = 1;
    return;
  }
  // The reload concerns the buffer, which more than one pane may be showing, so each of its panes
  // is repainted and has its status fields refreshed, not just the current one.
  for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer)) {
    p->Invalidate(4, false, false, false);
    p->UpdateStatusFields(false);
  }
}

// BufferOptions: interactive through the Current Buffer Options dialog (which applies what it
// chose) with the fourteen values then attached for the recorder; direct from fourteen values.
void OnBufferOptions(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  if (!pane) {
    request->result = 1;
    return;
  }
  cEditBuffer* buffer = pane->Buffer();
  // A missing argument list and an empty one both mean that the user is to be asked.
  if (!request->args || request->args->GetCount() == 0) {
    cBufferOptionsDialog dialog(buffer);
    // A cancelled dialog reports 1 and attaches no values, so the request keeps its missing or
    // empty list.
    if (dialog.DoModal() != IDOK) {
      request->result = 1;
      return;
    }
    // The values are read back from the buffer after the dialog has applied them, so the attached
    // list describes the state the buffer really has.
    sBufferOptionValues values = GetBufferOptionValues(*buffer);
    // An empty list supplied by the caller is filled in place; a new one is made only when there
    // was none, and it stays with the request.
    if (!request->args) request->args = new cArgs;
    for (int32_t v : values.v) request->args->AddInt(v);
    return;
  }
  sBufferOptionValues values;
  bool complete = request->args->GetCount() == kBovCount;
  // The loop ends at the first argument that cannot be read as an integer. Nothing is applied
  // until all fourteen are read, so a short, long or mistyped list leaves the buffer unchanged.
  for (int i = 0; complete && i < kBovCount; ++i) {
    int v = 0;
    complete = request->args->GetInt(i, v) != 0;
    values.v[i] = v;
  }
  if (!complete) {
    AssertionFailed("BufferOptions takes fourteen integer arguments", kModule, 150);
    request->result = 1;
    return;
  }
  // With false the buffer keeps its own comment column, so the value at index 12 of a direct call
  // is read but not applied.
  ApplyBufferOptionValues(*buffer, values, false);
}

// InsertFile: the chosen file's buffer (found or loaded) spliced in at the cursor.
InsertFileDialog g_insertDialog;

// The default for InsertFile when no other dialog is installed. It writes to chosen only on
// success.
bool SystemInsertDialog(std::string* chosen) {
  char name[MAX_PATH] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  // The filter is a list of label and pattern pairs ended by an empty string; the literal's own
  // closing null supplies that second null.
  ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Insert File";
  // Only the folder has to exist for the dialog to accept a name, so OnInsertFile checks the file
  // itself afterwards.
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameA(&ofn)) return false;
  *chosen = name;
  return true;
}

// A read-only buffer makes the command unavailable because the insertion changes its text.
void InsertFileState(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  request->result = pane && !pane->Buffer()->IsReadOnly() ? 2 : 1;
}

void OnInsertFile(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  if (!pane) return;
  std::string chosen;
  // An empty std::function tests false, so the system dialog is used until SetInsertFileDialog
  // installs another.
  bool ok = g_insertDialog ? g_insertDialog(&chosen) : SystemInsertDialog(&chosen);
  if (!ok) {
    request->result = 1;
    return;
  }
  // A dialog that succeeds with an empty name ends the command quietly, whereas a cancelled one
  // reports 1.
  if (chosen.empty()) return;
  char full[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(chosen.c_str(), sizeof full, full, nullptr);
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so a
  // count at or above the array size means no usable path was written.
  if (!n || n >= sizeof full) return;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(full, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  // An empty file has nothing to insert. Leaving here, before the block is deleted below, keeps
  // the selected text from being lost for no gain.
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // A file that is already open is taken from its buffer, so its unsaved edits are inserted too.
  // Found or newly opened, it is held by one reference, which is released on each way out below.
  cEditBuffer* other = linesrv::FindBuffer(full);
  if (other)
    linesrv::AddRefBuffer(other);
  else
    other = linesrv::OpenBuffer(full);
  cEditBuffer* own = pane->Buffer();
  // Naming the pane's own file makes FindBuffer return the pane's own buffer, which is refused.
  // The reference taken above still has to be given back, but only if there is a buffer.
  if (!other || other == own) {
    SetCursor(old);
    MessageBeep(0);
    pane->ShowStatusMessage(other ? "Cannot insert a buffer into itself" : "File not found.");
    if (other) linesrv::ReleaseBuffer(other);
    return;
  }
  // The insertion treats a marked block as typing does: the block is replaced only when the
  // typingReplaces option is on, and otherwise it is just unmarked.
  if (pane->BlockMarked() && EditPaneOptions().typingReplaces) pane->DeleteBlock();
  pane->UnmarkBlock(true);
  std::string text;
  bool first = true;
  // Line breaks go between lines and not after the last one: the lines "a" and "b" become "a\nb".
  // The whole text is gathered before the pane is touched.
  for (sLineRec* line = other->Lines().First(); line; line = line->next) {
    if (!first) text += '\n';
    first = false;
    text += line->Text();
  }
  // The extra reference keeps the pane's buffer alive until the insertion and the repaint are
  // done.
  linesrv::AddRefBuffer(own);
  pane->InsertTextAtCursor(text);
  pane->Invalidate(4, false, false, false);
  linesrv::ReleaseBuffer(own);
  linesrv::ReleaseBuffer(other);
  SetCursor(old);
}

// Save, SaveAs and SaveAddAndParse: the source view's save of the pane's buffer.
void SaveState(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  // Save needs changes to write, no lock on the buffer and a member that accepts edits. SaveAs
  // uses the plain pane rule instead, so it is also offered for an unmodified buffer.
  request->result = pane && pane->Buffer()->IsModified() && !pane->Buffer()->IsLocked() &&
                            !pane->Buffer()->Member().RefusesEdits()
                        ? 2
                        : 1;
}

void OnSave(void*, cVerbRequest* request) {
  if (cEditPane* pane = UsablePane()) {
    // OnSave and OnSaveAs share SavePane and differ only in its second argument; a false return
    // becomes result 1.
    if (!EditPV::SavePane(pane, false)) request->result = 1;
  }
}

void OnSaveAs(void*, cVerbRequest* request) {
  if (cEditPane* pane = UsablePane()) {
    if (!EditPV::SavePane(pane, true)) request->result = 1;
  }
}

// The menu text says what the command will do: "Save and " for a buffer that must be saved first,
// then "Pa&rse" for a file the project holds, else "Add to P&roject".
void SaveAddAndParseState(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  // Availability and menu text are set separately: with a pane but no permission to add, the
  // command is unavailable yet still gets its text.
  request->result = pane && AddToProjectAllowed() ? 2 : 1;
  if (!pane) return;
  cEditBuffer* buffer = pane->Buffer();
  // A modified file the project holds gives "Save and Pa&rse"; an unmodified one it does not hold
  // gives "Add to P&roject". The path is looked at only for kind 1.
  std::string text = buffer->IsModified() || BufferKind(buffer) == 2 ? "Save and " : "";
  text += BufferKind(buffer) == 1 && ProjectHoldsFile(buffer->Path()) ? "Pa&rse" : "Add to P&roject";
  request->text = text.c_str();
}

// A modified buffer is saved and then joins the project; one that is not modified joins it as it
// stands on disk.
void OnSaveAddAndParse(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  if (!pane) return;
  cEditBuffer* buffer = pane->Buffer();
  // A buffer of kind 2 takes the saving path even when unmodified. The flag passed to SavePane
  // asks for the add and parse, so this branch does not call AddToProjectAndParse itself.
  if (buffer->IsModified() || BufferKind(buffer) == 2) {
    if (!EditPV::SavePane(pane, false, nullptr, kEditPVAddAndParse)) request->result = 1;
    return;
  }
  if (BufferKind(buffer) != 1 || !AddToProjectAndParse(buffer->Path())) request->result = 1;
}

// NewWindow: another text view on the view's file, asked of the application's window set; the
// pane it opens on the buffer starts at the cursor's line. Only file buffers have a source
// location to show: for an untitled text the command beeps (as an unavailable command does)
// rather than doing nothing.
void OnNewWindow(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  if (!pane) return;
  cEditBuffer* buffer = pane->Buffer();
  // A buffer of another kind and a missing window set both leave the pointer null, so the one test
  // below covers both.
  auto* set = BufferKind(buffer) == 1 ? static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet)) : nullptr;
  if (!set) {
    MessageBeep(0xFFFFFFFFu);
    request->result = 1;
    return;
  }
  const uint32_t line = pane->State().cursorLine;
  // ShowSource reports only a status and not the pane it made, so the panes on this buffer are
  // noted first and compared with the list afterwards.
  std::vector<cEditPane*> before;
  for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer)) before.push_back(p);
  cFileSpec spec(cFileSpec::kFile, buffer->Path().c_str());
  cShowSourceMsg msg;
  msg.createNew = 1;
  msg.file = &spec;
  const int32_t shown = set->ShowSource(&msg);
  // The window set is released before the status is examined, so the failure return needs no
  // release of its own.
  set->Release();
  if (shown != kQuillOk) {
    request->result = 1;
    return;
  }
  // Only panes absent from the earlier list are moved, which leaves the cursors of existing views
  // alone. If no pane was added, nothing moves.
  for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer))
    if (std::find(before.begin(), before.end(), p) == before.end()) p->MoveCursorTo(line, 0);
}

// Compile: the buffer's file compiled through the build side of the main program's project, while
// a project is open and nothing is being debugged.
bool CompileAllowed(cEditPane* pane) {
  // Accepts a null pane and answers false, so callers may pass the result of UsablePane straight
  // in.
  return pane && BufferKind(pane->Buffer()) == 1 && edmarkers::IsDebugSessionActive() == 0 && ProjectIsOpen();
}

void CompileState(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  // CompileAllowed must come before the path tests, because it is what rules out a null pane for
  // the pane->Buffer() calls that follow.
  request->result = HostHasProjectFacility() && CompileAllowed(pane) && ProjectHoldsFile(pane->Buffer()->Path()) &&
                            ProjectEntryCompilable(pane->Buffer()->Path())
                        ? 2
                        : 1;
}

void OnCompile(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  // A refusal here leaves the result as it was; only a missing build service or a failed build
  // sets it to 1.
  if (!CompileAllowed(pane)) return;
  auto* build = static_cast<iProjectServices*>(GetAppInterface(kIidProjectServices));
  if (!build) {
    request->result = 1;
    return;
  }
  if (build->BuildFile(pane->Buffer()->Path().c_str()) != kQuillOk) request->result = 1;
  build->Release();
}

// LoadFile ("s"): the named file opened into the view (its agent shows it); without a name the
// open dialog offers one, and the path it chose is handed to the recorder.
constexpr uint32_t kLoadFileAsked = 0x74F;
// The two values differ only in bit 0x8, which is set when the user is to be asked and clear when
// a name was given.
constexpr uint32_t kLoadFileNamed = 0x747;

void OnLoadFile(void*, cVerbRequest* request) {
  cEditPane* pane = UsablePane();
  if (!pane) return;
  const bool direct = request->args && request->args->GetCount() > 0;
  cStr given;
  // GetString runs only when there is exactly one argument, and a list that is too long or not
  // text is refused before anything is opened.
  if (direct && (request->args->GetCount() != 1 || !request->args->GetString(0, given))) {
    AssertionFailed("LoadFile takes one text argument", kModule, 330);
    request->result = 1;
    return;
  }
  // The dynamic_cast gives null when no object was returned or when it lacks the opening
  // interface, and both end the command with 1.
  auto* buffers = dynamic_cast<iBufferOpening*>(static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands)));
  if (!buffers) {
    request->result = 1;
    return;
  }
  iDllAllocator* alloc = GetAllocator();
  const std::string name = direct && given.GetText() ? given.GetText() : "";
  // The path is passed by address, and whatever pointer comes back is read and freed below, so it
  // has to come from this allocator. Without a name the block is one byte holding an empty string.
  char* path = static_cast<char*>(alloc->Alloc(name.size() + 1));
  if (!path) {
    buffers->Release();
    request->result = 1;
    return;
  }
  std::memcpy(path, name.c_str(), name.size() + 1);
  const int32_t opened = buffers->OpenInAgent(EditPV::Of(pane), &path, direct ? kLoadFileNamed : kLoadFileAsked, -1);
  buffers->Release();
  // Only a path the user chose is added to the arguments; a direct call already carries its name,
  // and a failed opening records nothing.
  if (opened == kQuillOk && !direct) {
    if (!request->args) request->args = new cArgs;
    request->args->AddString(path ? path : "");
  }
  // The path is freed whether or not the opening succeeded, and only after it has been read for
  // the arguments.
  if (path) alloc->Free(path);
  if (opened != kQuillOk) request->result = 1;
}

// The zero row ends the copying loop in EditViewVerbHandlers, so a new row must go above it.
const sVerbHandler kViewRows[] = {
    {1230, &OnRevert, &RevertState},
    {1231, &OnSave, &SaveState},
    {1232, &OnSaveAs, &UsableState},
    {1246, &OnSaveAddAndParse, &SaveAddAndParseState},
    {1247, &OnNewWindow, &UsableState},
    {1233, &OnBufferOptions, &UsableState},
    {1241, &OnInsertFile, &InsertFileState},
    {1249, &OnCompile, &CompileState},
    {1251, &OnLoadFile, &UsableState},
    {0, nullptr, nullptr},
};

// A value of 2 keeps the current setting and any other nonzero value turns it on: 2 with current 1
// gives true, 2 with current 0 gives false, and 0 gives false whatever the current setting.
bool FlagValue(int32_t v, int32_t current) { return v == 2 ? current != 0 : v != 0; }

}  // namespace edvwcmds_local

// Flags come out as 0 or 1 and not as 2, so applying the result elsewhere sets each flag instead
// of keeping the target's own. Tab width and read-only come from the buffer itself, the rest from
// its option record.
sBufferOptionValues GetBufferOptionValues(const cEditBuffer& buffer) {
  const sFileTypeOptions& o = buffer.Options();
  sBufferOptionValues r;
  r.v[kBovTabWidth] = static_cast<int32_t>(buffer.TabSize());
  r.v[kBovRightMargin] = o.rightMargin;
  r.v[kBovWordWrap] = o.wordWrap ? 1 : 0;
  r.v[kBovAutoIndent] = o.autoIndent ? 1 : 0;
  r.v[kBovExpandTabs] = o.expandTabs ? 1 : 0;
  r.v[kBovReadOnly] = buffer.Has(kBufReadOnly) ? 1 : 0;
  r.v[kBovKept] = o.kept ? 1 : 0;
  // The slot keeps the later values at their argument positions; ApplyBufferOptionValues does not
  // read it.
  r.v[kBovReserved] = 0;
  r.v[kBovLanguage] = o.language;
  r.v[kBovCheckDelimiters] = o.checkDelim ? 1 : 0;
  r.v[kBovIndentAfterBrace] = o.indentAfterBrace ? 1 : 0;
  r.v[kBovCommentAlign] = o.commentAlign ? 1 : 0;
  r.v[kBovCommentColumn] = o.commentColumn;
  r.v[kBovCustomKeywords] = o.enableCustomKeys ? 1 : 0;
  return r;
}

void ApplyBufferOptionValues(cEditBuffer& buffer, const sBufferOptionValues& values, bool applyColumn) {
  using edvwcmds_local::FlagValue;
  const int32_t* v = values.v;
  // The changes are made on a copy, so the buffer's record takes them all together at
  // ImportRecord.
  sFileTypeOptions o = buffer.Options();
  // Out-of-range numbers are pulled to the nearest limit and not refused: a tab width of 0 becomes
  // 1 and 40 becomes 16.
  o.tabSize = std::clamp(v[kBovTabWidth], 1, 16);
  o.rightMargin = std::clamp(v[kBovRightMargin], 1, 512);
  o.wordWrap = FlagValue(v[kBovWordWrap], o.wordWrap);
  o.autoIndent = FlagValue(v[kBovAutoIndent], o.autoIndent);
  o.expandTabs = FlagValue(v[kBovExpandTabs], o.expandTabs);
  o.kept = FlagValue(v[kBovKept], o.kept);
  if (v[kBovLanguage] >= kLanguageNone && v[kBovLanguage] <= kLanguageMfc) o.language = v[kBovLanguage];
  o.checkDelim = FlagValue(v[kBovCheckDelimiters], o.checkDelim);
  o.indentAfterBrace = FlagValue(v[kBovIndentAfterBrace], o.indentAfterBrace);
  o.commentAlign = FlagValue(v[kBovCommentAlign], o.commentAlign);
  if (applyColumn && v[kBovCommentColumn] >= 0) o.commentColumn = v[kBovCommentColumn];
  o.enableCustomKeys = FlagValue(v[kBovCustomKeywords], o.enableCustomKeys);
  bool readOnly = FlagValue(v[kBovReadOnly], buffer.Has(kBufReadOnly));
  // Only a real change marks the state as set by hand; applying the value the buffer already has
  // leaves that mark alone.
  if (readOnly != buffer.Has(kBufReadOnly)) {
    buffer.SetFlag(kBufReadOnly, readOnly);
    buffer.SetFlag(kBufReadOnlySetByHand, true);
  }
  // The record must carry the same read-only state as the buffer flag before it is imported, or
  // the two would disagree.
  o.readOnly = readOnly ? 1 : 0;
  buffer.ImportRecord(o);
  for (cEditPane* p = cEditPane::FirstPaneOf(&buffer); p; p = cEditPane::NextPaneOf(p, &buffer)) {
    p->Invalidate(4, false, false, false);
    p->UpdateStatusFields(false);
  }
}

// Passing an empty function brings back the system dialog, since OnInsertFile tests for one.
void SetInsertFileDialog(InsertFileDialog dialog) { edvwcmds_local::g_insertDialog = std::move(dialog); }

const sVerbHandler* EditorTextVerbHandlers() {
  // Built on the first call and not changed afterwards, so the returned pointer stays valid while
  // the program runs.
  static const std::vector<sVerbHandler> rows = edvwcmds_local::BuildTextRows();
  return rows.data();
}

const sVerbHandler* EditViewVerbHandlers() {
  static const std::vector<sVerbHandler> rows = [] {
    std::vector<sVerbHandler> all;
    // The local end row is left out here and a new one is added after the search rows, as in
    // BuildTextRows.
    for (const sVerbHandler* r = edvwcmds_local::kViewRows; r->verbId; ++r) all.push_back(*r);
    for (const sVerbHandler& r : SearchViewVerbRows()) all.push_back(r);
    all.push_back({0, nullptr, nullptr});
    return all;
  }();
  return rows.data();
}
