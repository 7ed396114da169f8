/*
 * Implements a source view as a plain child window wrapped around one editor pane, and registers
 * the two descriptors that create it. Messages that name a place in a source reach GoToLocation,
 * which opens the file's buffer, puts the closing question about the text it would replace, swaps
 * the buffer into the pane and moves the caret. Editor commands arrive as verb requests and are
 * passed on to the text and buffer verb sets. The view owns the untitled buffer it starts with,
 * while the pane lives exactly as long as the view's window, so CreateNormal has to run before
 * there is anything to show.
 */
#include "editpv_standin.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "appagents.h"
#include "apphost.h"
#include "edbuffer.h"
#include "edvwcmds.h"
#include "errorman.h"
#include "filespec.h"
#include "linesrv.h"
#include "pvaccy.h"
#include "relay.h"
#include "verbtset.h"

namespace editpv_standin_local {

constexpr char kViewClass[] = "Pilvo Source View";
constexpr uint16_t kFindAgainCommand = 57640;

cPlugViewDescOf g_textDesc("Text", 6011, 12, 6011, "Text", 216, []() -> PlugView* { return new EditPV; });
cPlugViewDescOf g_sourceDesc("Source", 6012, 12, 0, "Text", 242, []() -> PlugView* { return new EditPV; });

// The editor's text verbs (204) and buffer verbs (205), in that order.
cVerbSet* EditorVerbSet(bool buffer) {
  // A set is recognised by the address of its handler table, so the answer does not depend on the
  // order in which the sets were registered. It is null while the wanted set is not in the list,
  // and callers have to allow for that.
  const sVerbHandler* table = buffer ? EditViewVerbHandlers() : EditorTextVerbHandlers();
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (set->GetHandlerTable() == table) return set;
  return nullptr;
}

bool KnowsVerb(cVerbSet* set, const cVerbRequest* request) {
  // A command id takes precedence; the verb id is looked up only when the command id is 0. A
  // missing set knows nothing.
  if (!set) return false;
  return request->commandId ? set->FindByCommand(request->commandId) != nullptr
                            : set->FindByVerb(request->verbId) != nullptr;
}

// The number of an untitled spec ("UNTITLED-N"), 0 when it names none.
int UntitledNumber(const cFileSpec& spec) {
  // The digits after the last dash count: "UNTITLED-3" gives 3. A null path, a path without a
  // dash, or a dash followed by no number gives 0.
  const char* path = spec.GetPathPtr();
  const char* dash = path ? strrchr(path, '-') : nullptr;
  return dash ? atoi(dash + 1) : 0;
}

}  // namespace editpv_standin_local

// Deliberately empty: a reference to it makes the linker keep this object file, and with it the
// two static descriptors above, which nothing else needs to name.
void LinkEditPVStandin() {}

// The null pair ends the table, so new entries go above it. Item and symbol messages share one
// handler, which tells them apart by their class record.
const sAgentMapEntry EditPV::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&EditPV::OnVerbRequest)},
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToLocation)},
    {&cShowItemMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToCarriedLocation)},
    {&cShowSymbolMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToCarriedLocation)},
    {&cShowMessageMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToEntryLocation)},
    {&cOpenFileCommandMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnOpenFileCommand)},
    {&cShowObjectTextMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnShowObjectText)},
    {&cQueryCloseMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnQueryClose)},
    {&cShowSourceMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnShowSource)},
    {nullptr, nullptr},
};
const sAgentMessageMap EditPV::map = {&PlugView::map, EditPV::entries};

EditPV::EditPV() = default;

// The order matters: DestroyWindow runs WM_DESTROY synchronously, which deletes the pane while the
// untitled buffer it may show still exists. Only then is that buffer deleted. If the window went
// earlier, WM_NCDESTROY has already set m_own to null.
EditPV::~EditPV() {
  // The view's window goes with the view (taking the pane); the frame may have taken it already.
  if (m_own && IsWindow(m_own)) DestroyWindow(m_own);
  delete m_owned;
}

LRESULT CALLBACK EditPV::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for messages sent during CreateWindowExA, because CreateNormal stores the pointer only
  // afterwards, and null again after WM_NCDESTROY. Hence the test of self in each case.
  auto* self = reinterpret_cast<EditPV*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_SIZE:
      if (self && self->m_pane) MoveWindow(self->m_pane->Window(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (self && self->m_pane) SetFocus(self->m_pane->Window());
      return 0;
    case WM_DESTROY:
      // The pane goes while its window is still there.
      if (self && self->m_pane) {
        cEditPane* pane = self->m_pane;
        // Cleared before the delete, so that code reached while the pane is being torn down finds
        // no pane instead of a half-destroyed one.
        self->m_pane = nullptr;
        delete pane;
      }
      break;
    case WM_NCDESTROY:
      if (self) {
        // This is the last message the window gets, so the links in both directions are cut here;
        // the destructor then won't destroy the window a second time.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->m_own = nullptr;
        // A floating view's frame detaches the view itself.
        if (self->GetFirstWindow() == hwnd || self->GetWindow() == hwnd) self->DetachWindow();
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Answers 0 on success and 1 when the window cannot be made. The window class is registered by the
// first view and reused by later ones. The 10 by 10 size is provisional: WM_SIZE fits the pane to
// whatever size the window is given.
int EditPV::CreateNormal(HWND parent) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, editpv_standin_local::kViewClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = editpv_standin_local::kViewClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
  }
  m_own = CreateWindowExA(0, editpv_standin_local::kViewClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                          nullptr, nullptr, nullptr);
  if (!m_own) return 1;
  SetWindowLongPtrA(m_own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_owned = new cEditBuffer;
  m_owned->EmptyContents();
  m_pane = new cEditPane(this, m_owned, m_own);
  ShowWindow(m_pane->Window(), SW_SHOW);
  AttachWindow(m_own);
  // A view inside a pane shows with its pane; a floating one is shown by its frame.
  if (Record().floating == 0) ShowWindow(m_own, SW_SHOWNA);
  UpdateTitle();
  m_pane->UpdateStatusFields(false);
  return 0;
}

void EditPV::SetStatusAccessory(cStatusAccessory* accessory) {
  if (accessory) {
    // Fallback widths, each replaced only when its sample text could be measured. The seventh
    // entry has no sample and stays 0.
    int32_t widths[7] = {23, 23, 23, 23, 40, 30, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ font = accessory->GetFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const char* samples[6] = {"Mmm", "Mmm", "Mmm", "Mmm", "Line 09876", "Col 098"};
    for (int i = 0; i < 6; ++i) {
      SIZE size{};
      if (GetTextExtentPoint32A(dc, samples[i], static_cast<int>(strlen(samples[i])), &size) && size.cx > 0)
        widths[i] = size.cx;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    accessory->SetFields(widths);
  }
  PlugView::SetStatusAccessory(accessory);
}

// The pane names the index first and the base class takes the text first, so the arguments change
// places here.
void EditPV::SetStatusField(int index, const std::string& text) { PlugView::SetStatusField(text.c_str(), index); }

void EditPV::SetStatusText(const std::string& text) { PlugView::SetStatusText(text.c_str()); }

void EditPV::UpdateTitle() {
  if (m_pane) SetTitle(m_pane->Title().c_str());
}

bool EditPV::HoldsDisposableBuffer() const {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  // Without a buffer there is nothing to lose. A buffer with a path is never disposable, even
  // unmodified; an untitled one is when it is unmodified, or when it was edited but holds at most
  // one line without text.
  if (!b) return true;
  const bool empty = b->Lines().Count() <= 1 && (!b->Lines().First() || b->Lines().First()->Text().empty());
  return b->Path().empty() && (!b->IsModified() || empty);
}

void EditPV::ShowBuffer(cEditBuffer* buffer) {
  if (!m_pane || m_pane->Buffer() == buffer) return;
  // The pane takes the new buffer before the untitled one is deleted, so it never points at a
  // freed buffer. Once gone, the untitled buffer is not made again.
  m_pane->SetBuffer(buffer);
  if (m_owned && m_owned != buffer) {
    delete m_owned;
    m_owned = nullptr;
  }
  UpdateTitle();
}

// Answers false when there is no pane, the file cannot be opened or the user keeps the current
// text; the caret then stays put. A location without a file just moves the caret in the buffer
// already shown.
bool EditPV::GoToLocation(const cSrcLocation& location) {
  if (!m_pane) return false;
  const cFileSpec& spec = location.GetFile();
  if (location.HasFile() && spec.GetKind() == cFileSpec::kFile) {
    // The buffer commands find and open the file; the server keeps it open until the pane has it.
    auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
    iUnknown* server = nullptr;
    const int32_t status = buffers ? buffers->OpenBuffer(spec, 0x34F, &server) : kQuillFailed;
    if (buffers) buffers->Release();
    cEditBuffer* buffer = status == kQuillOk ? linesrv::FindBuffer(spec.GetPathPtr()) : nullptr;
    // The closing question comes up only when another buffer would replace the current one; a jump
    // within the same file never asks.
    if (buffer && buffer != m_pane->Buffer()) {
      cQueryCloseMsg ask;
      OnQueryClose(&ask);
      if (!ask.mayClose) buffer = nullptr;
      else ShowBuffer(buffer);
    }
    if (server) server->Release();
    if (!buffer) return false;
  } else if (location.HasFile() && spec.GetKind() == cFileSpec::kUntitled && m_pane->Buffer() == m_owned) {
    if (const int n = editpv_standin_local::UntitledNumber(spec)) m_owned->SetUntitledNumber(n);
    m_pane->UpdateTitle(true);
    UpdateTitle();
  }
  const long line = location.GetLine();
  if (location.GetMode() != cSrcLocation::kModeNone && line >= 1) {
    const uint32_t count = m_pane->Buffer()->Lines().Count();
    const uint32_t at = static_cast<uint32_t>(line - 1);
    m_pane->MoveCursorTo(count && at >= count ? count - 1 : at, 0);
  }
  return true;
}

int EditPV::OnVerbRequest(cAgentMessage* msg) {
  auto* request = static_cast<cVerbRequest*>(msg);
  cVerbSet* text = editpv_standin_local::EditorVerbSet(false);
  cVerbSet* buffer = editpv_standin_local::EditorVerbSet(true);
  // With the focus in the pane the request is really carried out, the text verbs getting it before
  // the buffer verbs. Without it, only kind 3 is answered, by reporting that one of the sets knows
  // the verb, and nothing is dispatched.
  if (m_pane && GetFocus() == m_pane->Window()) {
    if (request->kind == 1 || request->kind == 2) {
      SetStatusText("");
      m_pane->MakeCurrent();
    }
    if (text && text->Dispatch(request)) return 1;
    return buffer ? buffer->Dispatch(request) : 0;
  }
  if (request->kind != 3) return 0;
  if (!editpv_standin_local::KnowsVerb(text, request) && !editpv_standin_local::KnowsVerb(buffer, request)) return 0;
  request->result = 1;
  return 1;
}

int EditPV::OnGoToLocation(cAgentMessage* msg) {
  if (const cSrcLocation* location = static_cast<cGotoLocationMsg*>(msg)->location) GoToLocation(*location);
  return 1;
}

int EditPV::OnGoToCarriedLocation(cAgentMessage* msg) {
  // The item and symbol commands carry their object alike.
  iLocatedObject* object = msg->GetClass() == &cShowItemMsg::classRecord
                               ? static_cast<cShowItemMsg*>(msg)->object.Get()
                               : static_cast<cShowSymbolMsg*>(msg)->object.Get();
  cSrcLocation location;
  if (object && object->GetSrcLocation(&location)) GoToLocation(location);
  return 0;
}

int EditPV::OnGoToEntryLocation(cAgentMessage* msg) {
  const sMessageEntry* entry = static_cast<cShowMessageMsg*>(msg)->entry;
  if (!entry) return 0;
  if (!entry->text.IsEmpty()) SetStatusText(static_cast<const char*>(entry->text));
  GoToLocation(entry->location);
  return 0;
}

int EditPV::OnOpenFileCommand(cAgentMessage* msg) {
  const cFileSpec* file = static_cast<cOpenFileCommandMsg*>(msg)->file;
  if (!file) return 0;
  cSrcLocation location;
  location.SetFile(*file);
  if (GoToLocation(location) && m_pane) {
    // The search starts from the caret, so the caret goes to the top of the file first.
    m_pane->MoveCursorTo(0, 0);
    // The last search runs again in the file.
    cVerbRequest findAgain;
    findAgain.kind = 1;
    findAgain.commandId = editpv_standin_local::kFindAgainCommand;
    findAgain.origin = this;
    OnVerbRequest(&findAgain);
  }
  return 0;
}

int EditPV::OnShowObjectText(cAgentMessage* msg) {
  // Asked before the object is even looked at, so a cancel leaves both text and caret alone.
  cQueryCloseMsg ask;
  OnQueryClose(&ask);
  if (!ask.mayClose) return 0;
  iLocatedObject* object = static_cast<cShowObjectTextMsg*>(msg)->object.Get();
  cSrcLocation location;
  if (object && object->GetSrcLocation(&location)) GoToLocation(location);
  return 0;
}

int EditPV::OnQueryClose(cAgentMessage* msg) {
  auto* ask = static_cast<cQueryCloseMsg*>(msg);
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  // No question when nothing would be lost: no buffer, no changes, another pane still showing the
  // buffer, or untitled text that is disposable. mayClose is only ever cleared here, so it keeps
  // the value the caller's message came with.
  if (!b || !b->IsModified() || cEditPane::PaneCountOf(b) > 1 || (b->Path().empty() && HoldsDisposableBuffer())) return 0;
  const std::string question = "File " + b->DisplayName() + " has changed. Save changes?";
  switch (MessageBoxA(GetWindow(), question.c_str(), "Source", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // A save that fails counts as a refusal, so the unsaved text is not dropped.
      if (m_pane->Save()) return 0;
      ask->mayClose = 0;
      return 1;
    case IDNO:
      return 0;
    default:
      ask->mayClose = 0;
      return 1;
  }
}

int EditPV::OnShowSource(cAgentMessage* msg) {
  auto* show = static_cast<cShowSourceMsg*>(msg);
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  const cFileSpec* file = show->file;
  // Paths are compared without regard to case, as Windows file names are.
  const bool holdsFile = b && file && file->GetKind() == cFileSpec::kFile && !b->Path().empty() &&
                         lstrcmpiA(b->Path().c_str(), file->GetPathPtr()) == 0;
  if (!holdsFile) {
    // A view showing something else takes the request only if its buffer can go without a
    // question; otherwise it answers 0 and keeps its text.
    if (!file || file->GetKind() != cFileSpec::kFile || !HoldsDisposableBuffer()) return 0;
    cSrcLocation location;
    location.SetFile(*file);
    if (!GoToLocation(location)) return 0;
  }
  return OnShowView(msg);
}
