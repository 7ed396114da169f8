// The buffer commands by index: the handlers of the buffer verb set (see edappcom.h).
#include "edappcom.h"

#include <cstdio>
#include <vector>

#include "args.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "edbuffer.h"
#include "edbufcmd.h"
#include "edbufmenu.h"
#include "edfiledlg.h"
#include "edmarkers.h"
#include "edtoolvrb.h"
#include "edbuflst.h"
#include "editprompt.h"
#include "edpane.h"
#include "edstate.h"
#include "linesrv.h"
#include "projcmds.h"
#include "quilltrace.h"
#include "verbexec.h"

namespace edappcom_local {

constexpr const char* kModule = "edappcom";

// The default buffer commands (see the header).
class cDefaultOps final : public iBufferCommandOps {};
cDefaultOps g_defaultOps;
iBufferCommandOps* g_ops = nullptr;

bool InMask(const cEditBuffer* buffer, uint32_t mask) {
  int kind = BufferKind(buffer);
  return kind >= 1 && kind <= 3 && (mask & (1u << (kind - 1))) != 0;
}

// "Args must be supplied for command" when the request has none; a wrong count is an internal
// error too, after which the handler goes on with what it can read.
bool NeedArgs(cVerbRequest* request, int count, long line) {
  if (!request->args || request->args->GetCount() == 0) {
    AssertionFailed("Args must be supplied for command", kModule, line);
    return false;
  }
  if (request->args->GetCount() != count) AssertionFailed("Wrong number of args for command", kModule, line);
  return true;
}

// The integer argument, or `otherwise` (after an internal error) when it cannot be read.
int IntArg(cVerbRequest* request, int index, int otherwise, long line) {
  int value = 0;
  if (!request->args || !request->args->GetInt(index, value)) {
    AssertionFailed("Bad argument for command", kModule, line);
    return otherwise;
  }
  return value;
}

bool HasArgs(const cVerbRequest* request) { return request->args && request->args->GetCount() > 0; }

// The buffer at the index of the first argument, or the box that none is there.
cEditBuffer* IndexedBuffer(cVerbRequest* request, long line) {
  int index = IntArg(request, 0, -1, line);
  cEditBuffer* buffer = BufferAtIndex(index, kBufMaskAll);
  if (!buffer) {
    char text[64];
    std::snprintf(text, sizeof text, "No buffer exists at index %d", index);
    MessageBoxA(GetActiveWindow(), text, "Editor", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  }
  return buffer;
}

void OnSaveAll(void*, cVerbRequest* request) {
  uint32_t mask = kBufMaskAll, flags = kSaveInteractive | kSaveDontAsk;
  if (HasArgs(request)) {
    NeedArgs(request, 3, 120);
    mask = static_cast<uint32_t>(IntArg(request, 0, kBufMaskAll, 121));
    bool interactive = IntArg(request, 1, 1, 122) != 0, ask = IntArg(request, 2, 0, 123) != 0;
    flags = (interactive ? kSaveInteractive : kSaveQuiet) + (ask ? kSaveAsk : kSaveDontAsk);
  }
  if (GetBufferCommandOps()->SaveAll(mask, flags) != 0) request->result = 1;
}

void OnSwitchToIndex(void*, cVerbRequest* request) {
  if (!NeedArgs(request, 1, 140)) return;
  cEditBuffer* buffer = IndexedBuffer(request, 141);
  if (buffer && GetBufferCommandOps()->ShowBuffer(buffer) == 0) request->result = 1;
}

void OnCloseAll(void*, cVerbRequest* request) {
  uint32_t mask = kBufMaskFiles, flags = kCloseAsk | kCloseDiscard;
  if (HasArgs(request)) {
    NeedArgs(request, 3, 160);
    mask = static_cast<uint32_t>(IntArg(request, 0, kBufMaskFiles, 161));
    bool ask = IntArg(request, 1, 1, 162) != 0, keep = IntArg(request, 2, 0, 163) != 0;
    flags = (ask ? kCloseAsk : kCloseQuiet) + (keep ? kCloseKeep : kCloseDiscard);
  }
  if (GetBufferCommandOps()->CloseAll(mask, flags) != 0) request->result = 1;
}

void OnBufferList(void*, cVerbRequest*) { GetBufferCommandOps()->ListBuffers(); }

void OnIndexSave(void*, cVerbRequest* request) {
  if (!NeedArgs(request, 2, 190)) return;
  cEditBuffer* buffer = IndexedBuffer(request, 191);
  if (!buffer) return;
  bool interactive = IntArg(request, 1, 1, 192) != 0;
  uint32_t flags = (interactive ? kSaveInteractive : kSaveQuiet) + kSaveDontAsk;
  if (GetBufferCommandOps()->SaveBufferAsked(buffer, nullptr, flags) == 0) request->result = 1;
}

void OnIndexClose(void*, cVerbRequest* request) {
  if (!NeedArgs(request, 3, 210)) return;
  cEditBuffer* buffer = IndexedBuffer(request, 211);
  if (!buffer) return;
  bool ask = IntArg(request, 1, 1, 212) != 0, keep = IntArg(request, 2, 0, 213) != 0;
  uint32_t flags = (ask ? kCloseAsk : kCloseQuiet) + (keep ? kCloseKeep : kCloseDiscard);
  if (GetBufferCommandOps()->CloseBufferAsked(buffer, flags) == 0) request->result = 1;
}

void OnIndexSaveAs(void*, cVerbRequest* request) {
  if (!NeedArgs(request, 1, 230)) return;
  cEditBuffer* buffer = IndexedBuffer(request, 231);
  if (buffer && GetBufferCommandOps()->SaveBufferAs(buffer, nullptr, nullptr, nullptr) == 0) request->result = 1;
}

void OnToggleBackup(void*, cVerbRequest*) {
  int32_t onSave = 0, method = 0;
  std::string directory;
  EditorState().GetBackup(&onSave, &method, &directory);
  EditorState().SetBackup(onSave ? 0 : 1, method, directory);
}

// File history entry n: opened and shown; an empty entry does nothing.
template <int N>
void OnOpenRecent(void*, cVerbRequest* request) {
  if (N >= static_cast<int>(edbufcmd::FileHistory().size())) return;
  if (GetBufferCommandOps()->OpenRecent(N) == 0) request->result = 1;
}

// The n-th edit pane (in creation order) that shows a buffer of some kind: its frame shown and
// the pane focused; with fewer panes nothing happens.
template <int N>
void OnGotoBufferPane(void*, cVerbRequest*) {
  const std::vector<cEditPane*> panes = edbufmenu::BufferPanes();
  if (N <= static_cast<int>(panes.size())) ActivatePane(panes[N - 1]);
}

const sVerbHandler kRows[] = {
    {128, &OnSaveAll, nullptr},
    {129, &OnSwitchToIndex, nullptr},
    {130, &OnCloseAll, nullptr},
    {131, &OnBufferList, nullptr},
    {132, &OnIndexSave, nullptr},
    {133, &OnIndexClose, nullptr},
    {134, &OnIndexSaveAs, nullptr},
    {138, &OnToggleBackup, nullptr},
    {2106, &OnOpenRecent<0>, nullptr},
    {2107, &OnOpenRecent<1>, nullptr},
    {2108, &OnOpenRecent<2>, nullptr},
    {2109, &OnOpenRecent<3>, nullptr},
    {2111, &OnGotoBufferPane<1>, nullptr},
    {2112, &OnGotoBufferPane<2>, nullptr},
    {2113, &OnGotoBufferPane<3>, nullptr},
    {2114, &OnGotoBufferPane<4>, nullptr},
    {2115, &OnGotoBufferPane<5>, nullptr},
    {2116, &OnGotoBufferPane<6>, nullptr},
    {2117, &OnGotoBufferPane<7>, nullptr},
    {2118, &OnGotoBufferPane<8>, nullptr},
    {2119, &OnGotoBufferPane<9>, nullptr},
    {0, nullptr, nullptr},
};

SaveAsDialog g_saveAsDialog;

std::string FullName(const std::string& name) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

// Another live buffer has the file name (compared without regard to case).
bool OtherBufferNamed(const cEditBuffer* buffer, const std::string& full) {
  bool found = false;
  cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
    if (b != buffer && !b->Has(kBufDestroyed) && !b->Path().empty() && _stricmp(b->Path().c_str(), full.c_str()) == 0)
      found = true;
  });
  return found;
}

// The editor's file dialog in save mode: the file history, the edition's filters, path-must-exist,
// overwrite-prompt and hide-read-only.
bool EditorSaveDialog(const std::string& preset, bool offerAdd, int32_t* addToProject, std::string* chosen) {
  std::vector<std::string> history = edbufcmd::FileHistory();
  cFileTypeDialog dialog(false, &history, 0, edfiledlg::DefaultFileFilter(), nullptr, 0);
  dialog.SetParentWindow(GetActiveWindow());
  dialog.SetFlags(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
  if (offerAdd) dialog.AddCheckBox(0, "&Add to Project", addToProject);
  std::string path;
  if (!dialog.RunSave(&path, preset)) return false;
  *chosen = path;
  return true;
}

// The buffer set as last seen by the change tick, and the tick.
std::vector<cEditBuffer*> g_seen;
uint32_t g_tick = 0;

// Whether the application's project (the browser document's project commands) is open: it has a
// name.
bool ProjectIsOpen() {
  iUnknown* found = AppProjectCommands();
  if (!found) return false;
  cStr name;
  static_cast<iProjectCommands*>(found)->GetFileName(&name);
  found->Release();
  return name.GetText() && *name.GetText();
}

// While a save waits for the user (the Save As dialog asking for a name, a question, the message
// of a write that failed), the windows that show the buffer are disabled as the box's own parent
// is: closing one of them then would take the buffer and its panes away under the waiting save.
// The parent (the active window) is left to the box, which gives it back its activation when it
// ends; a window disabled already stays as it is.
class cBufferWindowsHeld {
 public:
  cBufferWindowsHeld(cEditBuffer* buffer, HWND dialogParent) {
    for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer)) {
      HWND frame = p->Window() ? GetAncestor(p->Window(), GA_ROOT) : nullptr;
      if (!frame || frame == dialogParent || !IsWindowEnabled(frame)) continue;
      bool known = false;
      for (HWND h : m_disabled) known = known || h == frame;
      if (known) continue;
      EnableWindow(frame, FALSE);
      m_disabled.push_back(frame);
    }
  }
  ~cBufferWindowsHeld() {
    for (HWND h : m_disabled)
      if (IsWindow(h)) EnableWindow(h, TRUE);
  }
  cBufferWindowsHeld(const cBufferWindowsHeld&) = delete;
  cBufferWindowsHeld& operator=(const cBufferWindowsHeld&) = delete;

 private:
  std::vector<HWND> m_disabled;
};

}  // namespace edappcom_local

iUnknown* AppProjectCommands() {
  auto* commands = static_cast<iAppCommands*>(GetAppInterface(kIidAppCommands));
  if (!commands) return nullptr;
  iUnknown* found = nullptr;
  commands->GetProjectCommands(&found);
  commands->Release();
  return found;
}

bool ProjectIsOpen() { return edappcom_local::ProjectIsOpen(); }

bool HostHasProjectFacility() {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  const bool hosted = host && host->IsHosted();
  if (host) host->Release();
  return hosted;
}

bool AddToProjectAllowed() {
  if (edmarkers::IsDebugSessionActive() != 0) return false;
  return !HostHasProjectFacility() || edappcom_local::ProjectIsOpen();
}

int BufferKind(const cEditBuffer* buffer) {
  if (!buffer || buffer->Has(kBufDestroyed)) return 0;
  if (buffer->Member().IsMember()) return 3;
  return buffer->Path().empty() ? 2 : 1;
}

std::vector<cEditBuffer*> BuffersOf(uint32_t mask) {
  std::vector<cEditBuffer*> out;
  cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
    if (edappcom_local::InMask(b, mask)) out.push_back(b);
  });
  return out;
}

cEditBuffer* BufferAtIndex(int32_t index, uint32_t mask) {
  if (index < 0) return nullptr;
  std::vector<cEditBuffer*> all = BuffersOf(mask);
  return static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : nullptr;
}

int32_t IndexOfBuffer(const cEditBuffer* buffer, uint32_t mask) {
  if (!buffer || !edappcom_local::InMask(buffer, mask)) return -1;
  std::vector<cEditBuffer*> all = BuffersOf(mask);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == buffer) return static_cast<int32_t>(i);
  return -1;
}

void ActivatePane(cEditPane* pane) {
  HWND frame = GetAncestor(pane->Window(), GA_ROOT);
  if (frame && frame != pane->Window()) {
    if (IsIconic(frame))
      ShowWindow(frame, SW_RESTORE);
    else if (!IsWindowVisible(frame))
      ShowWindow(frame, SW_SHOW);
  }
  SetFocus(pane->Window());
  pane->MakeCurrent();
}

// The default operations.

int32_t iBufferCommandOps::SaveAll(uint32_t mask, uint32_t flags) {
  QuillTrace("buffer commands: SaveAll(%u, 0x%x)", mask, flags);
  // Class members first on their own, then the others; the walk stops at the first refusal.
  for (uint32_t part : {mask & kBufMaskMembers, mask & kBufMaskFiles}) {
    if (!part) continue;
    for (cEditBuffer* b : BuffersOf(part))
      if (SaveBufferAsked(b, nullptr, flags) == 0) return 1;
  }
  return 0;
}

int32_t iBufferCommandOps::CloseAll(uint32_t mask, uint32_t flags) {
  QuillTrace("buffer commands: CloseAll(%u, 0x%x)", mask, flags);
  for (cEditBuffer* b : BuffersOf(mask & kBufMaskFiles))
    if (CloseBufferAsked(b, flags) == 0) return 1;
  return 0;
}

int32_t iBufferCommandOps::ShowBuffer(cEditBuffer* buffer) {
  QuillTrace("buffer commands: ShowBuffer(\"%s\")", buffer->DisplayName().c_str());
  if (cEditPane* pane = cEditPane::FirstPaneOf(buffer)) {
    ActivatePane(pane);
    return 1;
  }
  // A file's buffer that no window shows any more (a persistent one) gets a new source view on
  // the text it holds: the open finds the loaded buffer (flags 0) rather than reading the file.
  if (BufferKind(buffer) != 1 || buffer->Path().empty()) return 0;
  auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  if (!buffers) return 0;
  const int32_t opened = buffers->OpenFile(buffer->Path().c_str(), 0, -1, nullptr);
  buffers->Release();
  return opened == kQuillOk ? 1 : 0;
}

int32_t iBufferCommandOps::SaveBufferAsked(cEditBuffer* buffer, const char*, uint32_t flags) {
  QuillTrace("buffer commands: SaveBufferAsked(\"%s\", 0x%x)", buffer->DisplayName().c_str(), flags);
  if (!buffer->IsModified()) return 1;
  // The question, the Save As dialog and a failed write's message all wait for the user.
  const edappcom_local::cBufferWindowsHeld held(buffer, GetActiveWindow());
  if (flags & kSaveAsk) {
    std::string text = buffer->DisplayName() + " has been changed. Save changes?";
    int answer = MessageBoxA(GetActiveWindow(), text.c_str(), "Editor", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return 0;
    if (answer == IDNO) return 1;
  }
  // Untitled buffers need a name, which only the save-as dialog gives.
  if (BufferKind(buffer) == 2) return (flags & (kSaveInteractive | kSaveAsk)) ? SaveBufferAs(buffer, nullptr, nullptr, nullptr) : 1;
  if (!buffer->SaveBuffer()) return 0;
  // The buffer's panes show it saved ("Mod" goes), whichever command saved it.
  for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer)) p->UpdateStatusFields(false);
  return 1;
}

int32_t iBufferCommandOps::CloseBufferAsked(cEditBuffer* buffer, uint32_t flags) {
  QuillTrace("buffer commands: CloseBufferAsked(\"%s\", 0x%x)", buffer->DisplayName().c_str(), flags);
  if (BufferKind(buffer) == 3) {
    AssertionFailed("Close of a class member buffer", edappcom_local::kModule, 310);
    return 0;
  }
  if ((flags & kCloseAsk) && buffer->IsModified()) {
    // A locked buffer cannot be thrown away: it is saved or kept.
    const std::string text = buffer->DisplayName() + " has been changed. \nSave changes before closing?";
    const int answer = MessageBoxA(GetActiveWindow(), text.c_str(), "Editor",
                                   (buffer->IsLocked() ? MB_OKCANCEL : MB_YESNOCANCEL) | MB_ICONQUESTION);
    if (answer == IDCANCEL) return 0;
    // A save that fails keeps the buffer and its panes: closing would lose the changes.
    if ((answer == IDYES || answer == IDOK) && SaveBufferAsked(buffer, nullptr, kSaveInteractive) == 0) return 0;
  }
  // A buffer shared by file is held over the closing of its panes; an untitled one belongs to its
  // view and goes with it.
  const bool shared = !buffer->Path().empty() && linesrv::FindBuffer(buffer->Path()) == buffer;
  if (shared) {
    linesrv::AddRefBuffer(buffer);
    if ((flags & kCloseDiscard) && linesrv::IsHeld(buffer)) linesrv::Unhold(buffer);
  }
  cEditPane::ClosePanesOf(buffer);
  if (shared) linesrv::ReleaseBuffer(buffer);
  return 1;
}

int32_t iBufferCommandOps::SaveBufferAs(cEditBuffer* buffer, int32_t* addToProject, const char* requested,
                                        std::string* result) {
  using namespace edappcom_local;
  QuillTrace("buffer commands: SaveBufferAs(\"%s\", %d, \"%s\")", buffer->DisplayName().c_str(),
             addToProject ? *addToProject : 0, requested ? requested : "");
  const bool interactive = !(requested && !result);
  if (BufferKind(buffer) == 3 || BufferKind(buffer) == 0) return 0;
  if (buffer->Has(kBufNotEditable)) {
    // A binary file's dump is not its text: writing it under another name would lose the file.
    if (interactive)
      MessageBoxA(GetActiveWindow(), (buffer->DisplayName() + " is not editable.\nCannot save under another name").c_str(),
                  "Editor", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  if (buffer->IsLocked() || linesrv::IsFileLocked(buffer->Path())) {
    if (interactive)
      MessageBoxA(GetActiveWindow(), (buffer->DisplayName() + " is presently locked.\nCannot save under another name").c_str(),
                  "Editor", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  std::string chosen;
  if (!interactive) {
    chosen = FullName(requested);
  } else {
    const std::string preset = requested ? requested : buffer->Path();
    const bool offerAdd = addToProject && AddToProjectAllowed();
    const cBufferWindowsHeld held(buffer, GetActiveWindow());
    for (;;) {
      std::string picked;
      bool ok = g_saveAsDialog ? g_saveAsDialog(preset, offerAdd, addToProject, &picked)
                               : EditorSaveDialog(preset, offerAdd, addToProject, &picked);
      if (!ok || picked.empty()) return 0;
      chosen = FullName(picked);
      if (chosen.empty()) return 0;
      if (linesrv::IsFileLocked(chosen)) {
        MessageBoxA(GetActiveWindow(), (picked + " is presently locked.\nPlease select another name or cancel.").c_str(),
                    "Editor", MB_OK | MB_ICONINFORMATION);
        continue;
      }
      if (!OtherBufferNamed(buffer, chosen)) break;
      MessageBoxA(GetActiveWindow(), (picked + " cannot be used as it\nis a name used by another buffer").c_str(),
                  "Editor", MB_OK | MB_ICONINFORMATION);
    }
  }
  if (chosen.empty()) return 0;
  const std::string oldPath = buffer->Path();
  const bool wasModified = buffer->IsModified(), wasReadOnly = buffer->Has(kBufReadOnly);
  const bool renamed = _stricmp(chosen.c_str(), oldPath.c_str()) != 0;
  if (renamed) {
    if (OtherBufferNamed(buffer, chosen)) {
      AssertionFailed("Save As onto the name of another buffer", kModule, 290);
      return 0;
    }
    if (!linesrv::RenameBuffer(buffer, chosen)) return 0;
    buffer->SetModified(true);
  }
  buffer->SetFlag(kBufReadOnly, false);
  int32_t saved = SaveBufferAsked(buffer, nullptr, kSaveInteractive | kSaveDontAsk);
  if (!saved && renamed) {
    // A refused Save As leaves the buffer as it was, under its old name.
    if (oldPath.empty())
      buffer->SetPath(oldPath);
    else
      linesrv::RenameBuffer(buffer, oldPath);
    buffer->SetModified(wasModified);
  }
  if (!saved) buffer->SetFlag(kBufReadOnly, wasReadOnly);
  // An untitled text saved under a name becomes its file's shared buffer, held by its panes as a
  // loaded file is, so that a later open of the file (another window on it, File / Open, the
  // recent files) shows this text instead of loading the file a second time.
  if (saved && renamed && oldPath.empty() && cEditPane::FirstPaneOf(buffer) && linesrv::ShareBuffer(buffer))
    for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer)) p->TakeSharedReference();
  for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer)) {
    p->UpdateTitle(false);
    p->RefreshAfterSave();
  }
  if (saved && result) *result = buffer->Path();
  return saved;
}

void SetSaveAsDialog(SaveAsDialog dialog) { edappcom_local::g_saveAsDialog = std::move(dialog); }

void iBufferCommandOps::ListBuffers() { RunBufferListCommand(); }

int32_t iBufferCommandOps::OpenRecent(int n) {
  std::vector<std::string> history = edbufcmd::FileHistory();
  if (n < 0 || static_cast<size_t>(n) >= history.size()) return 0;
  std::string path = history[static_cast<size_t>(n)];
  QuillTrace("buffer commands: OpenAndShow(\"%s\", 0x347, -1)", path.c_str());
  // The editor's buffer commands open the file and show it in a source view: the window that
  // shows it already, or a new one when every window on it was closed.
  if (auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands))) {
    const int32_t opened = buffers->OpenFile(path.c_str(), 0x347, -1, nullptr);
    buffers->Release();
    if (opened != kQuillOk) return 0;
    edbufcmd::RememberFile(path);  // the entry moves to the front
    return 1;
  }
  cEditBuffer* buffer = nullptr;
  std::string full;
  if (edbufcmd::OpenBuffer(path, 0x347, &buffer, &full) != edbufcmd::kOpenOk) return 0;
  edbufcmd::RememberFile(full);  // the entry moves to the front
  ShowBuffer(buffer);
  // Open without a reference of its own, as a shown buffer is, until a view takes one.
  linesrv::ReleaseKeepOpen(buffer);
  return 1;
}

iBufferCommandOps* GetBufferCommandOps() {
  return edappcom_local::g_ops ? edappcom_local::g_ops : &edappcom_local::g_defaultOps;
}

iBufferCommandOps* SetBufferCommandOps(iBufferCommandOps* ops) {
  iBufferCommandOps* old = edappcom_local::g_ops;
  edappcom_local::g_ops = ops;
  return old;
}

// The by-index add-on.

int cBufferIndexCommands::Run(uint16_t verbId, const std::vector<int>& values) {
  iExecutor* executor = m_executor ? m_executor : TheVerbExecutor();
  if (!executor) return 0;
  cArgs args;
  for (int v : values) args.AddInt(v);
  return executor->ExecuteVerb(verbId, values.empty() ? nullptr : &args) == 2 ? 1 : 0;
}

int cBufferIndexCommands::RunOpenText() { return Run(102, {}); }
int cBufferIndexCommands::RunSwitchToBuffer(cEditBuffer* buffer) { return Run(129, {IndexOfBuffer(buffer, kBufMaskAll)}); }
int cBufferIndexCommands::RunSaveAll(uint32_t mask, uint32_t flags) {
  return Run(128, {static_cast<int>(mask), (flags & kSaveInteractive) ? 1 : 0, (flags & kSaveAsk) ? 1 : 0});
}
int cBufferIndexCommands::RunCloseAll(uint32_t mask, uint32_t flags) {
  return Run(130, {static_cast<int>(mask), (flags & kCloseAsk) ? 1 : 0, (flags & kCloseDiscard) ? 0 : 1});
}
int cBufferIndexCommands::RunIndexSave(cEditBuffer* buffer, uint32_t flags) {
  return Run(132, {IndexOfBuffer(buffer, kBufMaskAll), (flags & kSaveInteractive) ? 1 : 0});
}
int cBufferIndexCommands::RunIndexClose(cEditBuffer* buffer, uint32_t flags) {
  return Run(133, {IndexOfBuffer(buffer, kBufMaskAll), (flags & kCloseAsk) ? 1 : 0, (flags & kCloseDiscard) ? 0 : 1});
}

int32_t cBufferIndexCommands::RunIndexSaveAs(cEditBuffer* buffer, const char* requested, std::string* result) {
  iExecutor* executor = m_executor ? m_executor : TheVerbExecutor();
  if (executor) {
    cArgs args;
    args.AddInt(IndexOfBuffer(buffer, kBufMaskAll));
    executor->RecordVerb(134, &args);
  }
  return GetBufferCommandOps()->SaveBufferAs(buffer, nullptr, requested, result);
}

uint32_t cBufferIndexCommands::GetChangeTick() {
  using namespace edappcom_local;
  std::vector<cEditBuffer*> now = BuffersOf(kBufMaskAll);
  if (now != g_seen) {
    g_seen = now;
    uint32_t tick = GetTickCount();
    g_tick = tick == g_tick ? tick + 1 : tick;
  }
  return g_tick;
}

cBufferIndexCommands& BufferIndexCommands() {
  static cBufferIndexCommands commands;
  return commands;
}

const sVerbHandler* BufferVerbHandlers() {
  static const std::vector<sVerbHandler> rows = [] {
    std::vector<sVerbHandler> all;
    for (const sVerbHandler* r = edappcom_local::kRows; r->verbId; ++r) all.push_back(*r);
    for (const sVerbHandler& r : SearchBufferVerbRows()) all.push_back(r);
    all.push_back({0, nullptr, nullptr});
    return all;
  }();
  return rows.data();
}
