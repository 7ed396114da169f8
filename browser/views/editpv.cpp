// The source view: one editor buffer shown in one edit pane (see editpv.h).
#include "editpv.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <cctype>
#include <map>

#include "appagents.h"
#include "apphost.h"
#include "edbuffer.h"
#include "edvwcmds.h"
#include "edappcom.h"
#include "edmarkers.h"
#include "panetext.h"
#include "projcmds.h"
#include "verbexec.h"
#include "brcmd.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "dragdata.h"
#include "edpdrag.h"
#include "errorman.h"
#include "srcindex.h"
#include "srcpos.h"
#include "filespec.h"
#include "linesrv.h"
#include "pvaccy.h"
#include "quilltrace.h"
#include "relay.h"
#include "verbtset.h"

namespace editpv_local {

constexpr char kViewClass[] = "Pilvo Source View";
constexpr uint16_t kFindAgainCommand = 57640;
constexpr uint32_t kContextMenu = 207;
constexpr uint32_t kHostedCppToolbar = 6015;
constexpr uint32_t kHostedJavaToolbar = 6016;

// These three hooks are empty until their setters at the end of the file are called; the functions
// that use them have a fallback for that case.
ProjectAddAndParse g_addAndParse;
ProjectHoldsFileFn g_holds;
ProjectEntryCompilableFn g_compilable;
// The debugger-lock words (by pane) other than 0.
std::map<const cEditPane*, int32_t> g_lockWords;

cPlugViewDescOf g_textDesc("Text", 6011, 12, 6011, "Text", 216, []() -> PlugView* { return new EditPV; });
cPlugViewDescOf g_sourceDesc("Source", 6012, 12, 0, "Text", 242, []() -> PlugView* { return new EditPV; });

// The views in order of creation: the constructor appends and the destructor removes. A view
// listed here can still have a null m_pane, before CreateNormal has run or after its window was
// destroyed, so each walk tests for that.
std::vector<EditPV*>& Views() {
  static std::vector<EditPV*> views;
  return views;
}

// The editor's text verbs (204) and buffer verbs (205), in that order.
cVerbSet* EditorVerbSet(bool buffer) {
  // The set is recognised by the address of its handler table. When no registered set uses that
  // table the result is null, which the callers have to allow for.
  const sVerbHandler* table = buffer ? EditViewVerbHandlers() : EditorTextVerbHandlers();
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (set->GetHandlerTable() == table) return set;
  return nullptr;
}

bool KnowsVerb(cVerbSet* set, const cVerbRequest* request) {
  if (!set) return false;
  // A command id of 0 means the request names its verb by verb id instead.
  return request->commandId ? set->FindByCommand(request->commandId) != nullptr
                            : set->FindByVerb(request->verbId) != nullptr;
}

// The number of an untitled spec ("UNTITLED-N"), 0 when it names none.
int UntitledNumber(const cFileSpec& spec) {
  // The digits after the last dash count: "UNTITLED-3" gives 3. A null path, a path without a dash
  // or one with no digits after it gives 0, which ShowLocation takes as no number to set.
  const char* path = spec.GetPathPtr();
  const char* dash = path ? strrchr(path, '-') : nullptr;
  return dash ? atoi(dash + 1) : 0;
}

}  // namespace editpv_local

void LinkEditPV() {}

QUILL_DEFINE_MSG_CLASS(cQueryWordMsg)
QUILL_DEFINE_MSG_CLASS(cLoadFileMsg)

const sAgentMapEntry EditPV::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&EditPV::OnVerbRequest)},
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToLocation)},
    {&cShowItemMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToCarriedLocation)},
    {&cShowSymbolMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnGoToCarriedLocation)},
    {&cShowMessageMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnShowMessage)},
    {&cOpenFileCommandMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnOpenFileCommand)},
    {&cShowObjectTextMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnShowObjectText)},
    {&cQueryCloseMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnQueryClose)},
    {&cShowSourceMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnShowSource)},
    {&cLoadFileMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnLoadFile)},
    {&cQueryWordMsg::classRecord, static_cast<tAgentHandler>(&EditPV::OnQueryWord)},
    {nullptr, nullptr},
};
const sAgentMessageMap EditPV::map = {&PlugView::map, EditPV::entries};

EditPV::EditPV() {
  // From here on the static functions can find this view, although it has no pane until
  // CreateNormal.
  editpv_local::Views().push_back(this);
  // The context menu of the text ("FlashMenu").
  SetMenuId(editpv_local::kContextMenu);
}

int32_t EditPV::QueryInterface(uint16_t id, void** out) {
  if (id == kIidSourcePositionWindow) {
    *out = static_cast<iSourcePositionWindow*>(&m_exec);
    // The position window is a member of the view and lives exactly as long, so the reference is
    // counted on the view itself.
    AddRef();
    return kQuillOk;
  }
  return PlugView::QueryInterface(id, out);
}

// Destroying a window can delete its view and so change the list being walked. The handles are
// therefore collected first, and each is tested again before use because closing one window may
// have taken another with it.
void EditPV::CloseAll() {
  std::vector<HWND> windows;
  // The newest first.
  const auto& views = editpv_local::Views();
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if ((*it)->GetWindow()) windows.push_back((*it)->GetWindow());
  for (HWND w : windows)
    if (IsWindow(w)) DestroyWindow(w);
}

bool EditPV::TakesContextMenuKey(const MSG& msg) {
  // Windows reports F10 as a system key, so both key messages are accepted.
  if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || msg.wParam != VK_F10) return false;
  // The high bit of GetKeyState says that the key is down. Only Shift+F10 without Ctrl or Alt
  // counts.
  if (!(GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
    return false;
  for (EditPV* v : editpv_local::Views())
    if (v->m_pane && v->m_pane->Window() && v->m_pane->Window() == msg.hwnd) return true;
  return false;
}

POINT EditPV::KeyboardMenuPoint() const {
  POINT at{0, 0};
  HWND pane = m_pane ? m_pane->Window() : nullptr;
  if (!pane) return at;
  RECT client{};
  GetClientRect(pane, &client);
  const int col = m_pane->CursorColumn() - m_pane->LeftColumn();
  const int row = static_cast<int>(m_pane->State().cursorLine) - static_cast<int>(m_pane->TopLine());
  const LONG right = std::max<LONG>(0, client.right - 1), bottom = std::max<LONG>(0, client.bottom - 1);
  at.x = std::clamp<LONG>(col * cEditPane::CharWidth() + cEditPane::LeftMargin(), 0, right);
  at.y = std::clamp<LONG>((row + 1) * cEditPane::LineHeight(), 0, bottom);
  ClientToScreen(pane, &at);
  return at;
}

// The test for a null pane matters: views without a pane hold null in m_pane and would otherwise
// match it.
EditPV* EditPV::Of(const cEditPane* pane) {
  for (EditPV* v : editpv_local::Views())
    if (pane && v->m_pane == pane) return v;
  return nullptr;
}

// DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so WindowProc deletes the
// pane and the view's own text and clears m_pane, m_owned and m_own while this destructor runs.
// The delete that follows then gets null and does nothing; it matters when that path was not
// taken.
EditPV::~EditPV() {
  auto& views = editpv_local::Views();
  views.erase(std::find(views.begin(), views.end(), this));
  // The view's window goes with the view (taking the pane); the frame may have taken it already.
  if (m_own && IsWindow(m_own)) DestroyWindow(m_own);
  delete OwnedBuffer();
  // Gives back the reference that OnFirstConnect obtained.
  if (m_container) m_container->Release();
}

LRESULT CALLBACK EditPV::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The pointer is stored only after CreateWindowExA has returned, and is cleared in WM_NCDESTROY.
  // Messages sent during creation therefore find null here and fall through to the default
  // handling.
  auto* self = reinterpret_cast<EditPV*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && self->m_pane && msg == DumpMessage()) {
    // wParam is the greatest number of lines to write, 0 for the whole text.
    DumpPane(self->m_pane, static_cast<uint32_t>(wp));
    return 1;
  }
  // lParam points to the caller's buffer and wParam is its size in bytes. The answer is fields 0,
  // 1, 3, 4 and 5 in brackets, then a tab and the status message; field 2 is left out. lstrcpynA
  // cuts the answer to fit and ends it with a zero.
  if (self && msg == FieldsMessage() && lp && wp) {
    std::string shown;
    for (int i : {0, 1, 3, 4, 5}) shown += "[" + self->m_fields[i] + "]";
    shown += "\t" + self->m_message;
    lstrcpynA(reinterpret_cast<char*>(lp), shown.c_str(), static_cast<int>(wp));
    return 1;
  }
  switch (msg) {
    case WM_CONTEXTMENU:
      if (self && self->m_pane) {
        // The casts to short keep the sign: a point on a monitor left of or above the primary one
        // has negative coordinates, and the keyboard's -1, -1 would otherwise read as 65535,
        // 65535.
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        // From the keyboard (-1, -1): the menu opens below the cursor's character, kept inside
        // the pane when the cursor is scrolled out of sight.
        if (at.x == -1 && at.y == -1) at = self->KeyboardMenuPoint();
        self->TrackContextMenu(at, nullptr);
      }
      return 0;
    case WM_SIZE:
      // The pane fills the whole view window, so it takes the new client size as it is.
      if (self && self->m_pane) MoveWindow(self->m_pane->Window(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (self && self->m_pane) SetFocus(self->m_pane->Window());
      return 0;
    case WM_DESTROY:
      // The pane goes while its window is still there, and with it the view's untitled text.
      if (self && self->m_pane) {
        // The own text is fetched first but deleted last, after the pane that may be showing it.
        // m_pane is cleared before the pane is deleted, so that messages arriving meanwhile find
        // no pane instead of a half-destroyed one.
        cEditBuffer* owned = self->OwnedBuffer();
        cEditPane* pane = self->m_pane;
        self->m_pane = nullptr;
        QuillTrace("source view: close \"%s\"", pane->Title().c_str());
        // Kept for the comparison below, which uses only the address. It is not dereferenced here
        // after the pane has gone.
        cEditBuffer* shown = pane->Buffer();
        delete pane;
        // The views left on the buffer renumber.
        for (EditPV* v : editpv_local::Views())
          if (v->m_pane && v->m_pane->Buffer() == shown) {
            // One view is enough, as UpdateTitle renews the titles by buffer and not by view.
            v->UpdateTitle();
            break;
          }
        delete owned;
        self->m_owned = nullptr;
      }
      break;
    case WM_NCDESTROY:
      if (self) {
        // WM_NCDESTROY is the last message a window gets. Clearing the pointer and m_own here
        // keeps the destructor from destroying the window a second time.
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

// Returns 0 on success and 1 when the window could not be made; in that case no buffer or pane
// exists either.
int EditPV::CreateNormal(HWND parent) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, editpv_local::kViewClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = editpv_local::kViewClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
  }
  // The 10 by 10 size is only a start; WM_SIZE passes later sizes on to the pane.
  m_own = CreateWindowExA(0, editpv_local::kViewClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                          nullptr, nullptr, nullptr);
  if (!m_own) return 1;
  SetWindowLongPtrA(m_own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A new view begins with an empty text of its own, so the pane has a buffer from the start. The
  // view owns that text until another buffer replaces it or the line server takes it over; see
  // OwnedBuffer.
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
    // These widths stand in where measuring fails. Otherwise the first six come from sample texts
    // measured in the accessory's own font; the seventh stays 0.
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
    // The earlier font has to be selected back before the device context is released.
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    accessory->SetFields(widths);
  }
  PlugView::SetStatusAccessory(accessory);
}

void EditPV::SetStatusField(int index, const std::string& text) {
  // A copy is kept for the fields message in WindowProc. An index outside 0 to 5 is passed to the
  // base class without being kept.
  if (index >= 0 && index < 6) m_fields[index] = text;
  PlugView::SetStatusField(text.c_str(), index);
}

void EditPV::SetStatusText(const std::string& text) {
  m_message = text;
  PlugView::SetStatusText(text.c_str());
}

void EditPV::SetActive(bool active) {
  // A floating view's frame gives it its keys when the frame is activated.
  if (Record().floating != 0) return;
  // In a pane of a frame the frame stays the command target (it passes the verbs on to the views
  // inside); while the text has the focus the keys are the editor's, then the frame's again. When
  // the focus left for another window, that window's activation has put its own keys in place.
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  auto* keys = static_cast<iKeyStates*>(GetAppInterface(kIidKeyStates));
  // When the view is deactivated, the view that now has the focus decides: its keys are set only
  // if it is this view or one whose window contains this one. With no such view the key set is
  // left alone.
  const PlugView* shown = active ? this : dynamic_cast<PlugView*>(executor ? executor->GetFocusAgent() : nullptr);
  const bool ours = shown == this || (shown && m_own && IsChild(shown->GetWindow(), m_own));
  if (keys && ours) {
    PlugViewDesc* desc = shown->GetDescriptor();
    keys->SetLocalKeySet(desc ? static_cast<const char*>(desc->KeyContext()) : nullptr);
  }
  if (keys) keys->Release();
  if (executor) executor->Release();
}

void EditPV::BeforeActivation() {
  // A file made writable on disk meanwhile (checked out, say) loses its read-only state.
  if (m_pane) m_pane->RefreshReadOnly();
}

// Returns 1 only for a text with a path whose file has changed on disk. An untitled text has no
// file to compare and gives 0.
int EditPV::WantsDeferredActivation() {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  return b && !b->Path().empty() && b->IsChangedOnDisk() ? 1 : 0;
}

int EditPV::QueryActivate() {
  // Once at a time: the question's own box activates and deactivates windows.
  static bool asking = false;
  // The flag is static and so shared by all views: while one question is open, activating another
  // source view does not raise a second.
  if (m_pane && !asking) {
    asking = true;
    m_pane->CheckChangedOnDisk();
    asking = false;
  }

  // Activation goes ahead whatever was answered about the changed file.
  return 1;
}

void EditPV::UpdateTitle() {
  // Every pane on the same buffer gets its title renewed, not only this one.
  if (m_pane) cEditPane::UpdatePaneTitles(m_pane->Buffer());
}

void EditPV::SetPaneTitle(const std::string& title) { SetTitle(title.c_str()); }

// Tells whether the text can be replaced without loss. A text with a path never qualifies. An
// untitled one does when it is unmodified or has at most one line and that line is empty, so
// typing a letter and deleting it again still leaves it disposable.
bool EditPV::HoldsDisposableBuffer() const {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  if (!b) return true;
  const bool empty = b->Lines().Count() <= 1 && (!b->Lines().First() || b->Lines().First()->Text().empty());
  return b->Path().empty() && (!b->IsModified() || empty);
}

// The pane must move to the new buffer before the view's own text is deleted, or it would be left
// pointing at freed memory. Showing the buffer already on screen does nothing, not even renewing
// the title.
void EditPV::ShowBuffer(cEditBuffer* buffer) {
  if (!m_pane || m_pane->Buffer() == buffer) return;
  cEditBuffer* owned = OwnedBuffer();
  m_pane->SetBuffer(buffer);
  if (owned && owned != buffer) {
    delete owned;
    m_owned = nullptr;
  }
  UpdateTitle();
  QuillTrace("source view: open \"%s\"", m_pane->Title().c_str());
}

// Once the view's text has been saved under a name and the line server finds this same buffer by
// that path, it is no longer the view's to delete, and m_owned is cleared. Code that deletes the
// text must therefore get it here and not read m_owned directly.
cEditBuffer* EditPV::OwnedBuffer() {
  if (m_owned && !m_owned->Path().empty() && linesrv::FindBuffer(m_owned->Path()) == m_owned) m_owned = nullptr;
  return m_owned;
}

// Shows the location's file if it names one and then moves to its line. A location without a file
// applies to the text already shown. False means that there is no pane, that the file could not be
// found open, or that the user chose to keep the present text.
bool EditPV::ShowLocation(const cSrcLocation& location) {
  if (!m_pane) return false;
  const cFileSpec& spec = location.GetFile();
  bool changed = false;
  if (location.HasFile() && spec.GetKind() == cFileSpec::kFile) {
    // The buffer commands find and open the file; the server keeps it open until the pane has it.
    auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
    iUnknown* server = nullptr;
    // Without the buffer commands only a buffer open already can be shown.
    const int32_t status = buffers ? buffers->OpenBuffer(spec, 0x34F, &server) : kQuillOk;
    if (buffers) buffers->Release();
    // OpenBuffer's out value is only a reference that keeps the file open; the buffer itself is
    // looked up by path in the line server.
    cEditBuffer* buffer = status == kQuillOk ? linesrv::FindBuffer(spec.GetPathPtr()) : nullptr;
    bool shown = buffer != nullptr;
    if (buffer && buffer != m_pane->Buffer()) {
      m_pane->UnmarkBlock(true);
      // The text shown here alone with changes is asked about before it goes.
      cQueryCloseMsg ask;
      // Asks only if the present text has unsaved changes and no other pane shows it. Cancel, or a
      // save that did not go through, clears mayClose, and the view stays as it was.
      OnQueryClose(&ask);
      if (!ask.mayClose)
        shown = false;
      else
        changed = OpenFileInView(cFileSpec(cFileSpec::kFile, buffer->Path().c_str()));
    }
    // Released before the test below, so that the refused case gives the reference back too.
    if (server) server->Release();
    if (!shown) return false;
  } else if (location.HasFile() && spec.GetKind() == cFileSpec::kUntitled && m_pane->Buffer() == m_owned) {
    // The view's own text takes the number of the untitled spec only when it is shown for it.
    if (const int n = editpv_local::UntitledNumber(spec)) m_owned->SetUntitledNumber(n);
    m_pane->UpdateTitle(true);
    UpdateTitle();
    QuillTrace("source view: open \"%s\"", m_pane->Title().c_str());
  }
  const long line = location.GetLine();
  if (location.GetMode() != cSrcLocation::kModeNone && line >= 1) {
    const uint32_t count = m_pane->Buffer()->Lines().Count();
    const uint32_t at = static_cast<uint32_t>(line - 1);
    // The same text: only the caret moves (the pane repaints the lines it left and reached).
    if (changed)
      m_pane->MoveCursorTo(count && at >= count ? count - 1 : at, 0);
    else
      m_pane->MoveCaretInView(at, 0);
  }
  if (changed) RepaintText();
  return true;
}

// False covers three cases: the spec is no file, the file is already shown, or it could not be
// opened. Only the last one shows a message, so false alone does not mean failure.
bool EditPV::OpenFileInView(const cFileSpec& spec) {
  if (!m_pane || spec.GetKind() != cFileSpec::kFile || !spec.GetPathPtr()) return false;
  cEditBuffer* shown = m_pane->Buffer();
  // Paths are compared without regard to case, as Windows treats file names.
  if (shown && !shown->Path().empty() && lstrcmpiA(shown->Path().c_str(), spec.GetPathPtr()) == 0) return false;
  // An open buffer of the file, else the file opened now (the pane takes its own reference).
  if (cEditBuffer* open = linesrv::FindBuffer(spec.GetPathPtr())) {
    ShowBuffer(open);
    return true;
  }
  cEditBuffer* opened = linesrv::OpenBuffer(spec.GetPathPtr());
  if (!opened) {
    const std::string text = std::string(spec.GetPathPtr()) + " could not be opened";
    BrModalMessageBox(GetWindow(), text, "Source", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  ShowBuffer(opened);
  // The order matters: the reference from OpenBuffer may go only after ShowBuffer has let the pane
  // take its own.
  linesrv::ReleaseBuffer(opened);
  return true;
}

bool EditPV::GetSrcLocation(cSrcLocation* out) const {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  if (!out || !b || b->Path().empty() || b->Member().IsMember()) return false;
  out->SetFile(cFileSpec(cFileSpec::kFile, b->Path().c_str()));
  out->SetLine(static_cast<long>(m_pane->State().cursorLine) + 1);
  return true;
}

bool EditPV::ReopenFile() {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  if (!b || b->Path().empty()) return false;
  return cEditPane::ReloadBuffer(b);
}

// While the pane has the focus, requests go to the text verbs first and to the buffer verbs if
// those did not take them. Without the focus only kind 3 is answered, and it merely reports that
// one of the sets knows the verb; nothing is run.
int EditPV::OnVerbRequest(cAgentMessage* msg) {
  auto* request = static_cast<cVerbRequest*>(msg);
  cVerbSet* text = editpv_local::EditorVerbSet(false);
  cVerbSet* buffer = editpv_local::EditorVerbSet(true);
  if (m_pane && GetFocus() == m_pane->Window()) {
    if (request->kind == 1 || request->kind == 2) {
      // A message left from an earlier command is cleared and this pane made the current one
      // before a verb of these kinds is dispatched.
      SetStatusText("");
      m_pane->MakeCurrent();
    }
    if (text && text->Dispatch(request)) return 1;
    return buffer ? buffer->Dispatch(request) : 0;
  }
  if (request->kind != 3) return 0;
  if (!editpv_local::KnowsVerb(text, request) && !editpv_local::KnowsVerb(buffer, request)) return 0;
  request->result = 1;
  return 1;
}

int EditPV::OnGoToLocation(cAgentMessage* msg) {
  if (const cSrcLocation* location = static_cast<cGotoLocationMsg*>(msg)->location) ShowLocation(*location);
  return 1;
}

// Whatever is not a cShowItemMsg is cast to cShowSymbolMsg, so the message table may route only
// these two classes here.
int EditPV::OnGoToCarriedLocation(cAgentMessage* msg) {
  // The item and symbol commands carry their object alike.
  iLocatedObject* object = msg->GetClass() == &cShowItemMsg::classRecord
                               ? static_cast<cShowItemMsg*>(msg)->object.Get()
                               : static_cast<cShowSymbolMsg*>(msg)->object.Get();
  cSrcLocation location;
  if (object && object->GetSrcLocation(&location)) ShowLocation(location);
  return 0;
}

int EditPV::OnShowMessage(cAgentMessage* msg) {
  const sMessageEntry* entry = static_cast<cShowMessageMsg*>(msg)->entry;
  if (!entry) return 0;
  // An entry without text leaves the present status message standing.
  if (!entry->text.IsEmpty()) SetStatusText(static_cast<const char*>(entry->text));
  if (m_pane) m_pane->UnmarkBlock(true);
  ShowLocation(entry->location);
  if (m_pane) m_pane->Invalidate(2, false, false, false);
  return 0;
}

int EditPV::OnOpenFileCommand(cAgentMessage* msg) {
  if (const cFileSpec* file = static_cast<cOpenFileCommandMsg*>(msg)->file) LoadFile(*file);
  return 0;
}

int EditPV::OnLoadFile(cAgentMessage* msg) {
  if (const cFileSpec* file = static_cast<cLoadFileMsg*>(msg)->file) LoadFile(*file);
  return 0;
}

// Goes to the start of the file even if it was already shown, since ShowLocation gets no line
// here. Nothing further happens when the file could not be shown.
void EditPV::LoadFile(const cFileSpec& file) {
  cSrcLocation location;
  location.SetFile(file);
  if (!ShowLocation(location) || !m_pane) return;
  m_pane->UnmarkBlock(true);
  m_pane->MoveCursorTo(0, 0);
  // The last search runs again in the file.
  cVerbRequest findAgain;
  findAgain.kind = 1;
  findAgain.commandId = editpv_local::kFindAgainCommand;
  findAgain.origin = this;
  // Sent straight to this view's own handler, which passes it to the editor verbs only while the
  // pane has the focus; otherwise the search is not repeated.
  OnVerbRequest(&findAgain);
  RepaintText();
}

int EditPV::OnShowObjectText(cAgentMessage* msg) {
  cQueryCloseMsg ask;
  OnQueryClose(&ask);
  if (!ask.mayClose) return 0;
  iLocatedObject* object = static_cast<cShowObjectTextMsg*>(msg)->object.Get();
  cSrcLocation location;
  if (object && object->GetSrcLocation(&location)) ShowLocation(location);
  return 0;
}

int EditPV::OnQueryClose(cAgentMessage* msg) {
  bool asked = false;
  return AskToClose(static_cast<cQueryCloseMsg*>(msg), &asked);
}

// Returns 1 and clears mayClose only when closing is refused. asked tells the caller whether the
// question was put at all. allClosing makes the question appear even if other panes show the same
// text, because those are about to go as well.
int EditPV::AskToClose(cQueryCloseMsg* ask, bool* asked, bool allClosing) {
  *asked = false;
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  // No question for an unmodified text, for one that another pane still shows (unless all are
  // closing), or for an untitled one with nothing worth keeping.
  if (!b || !b->IsModified() || (!allClosing && cEditPane::PaneCountOf(b) > 1) ||
      (b->Path().empty() && HoldsDisposableBuffer()))
    return 0;
  *asked = true;
  const std::string question = "File " + b->DisplayName() + " has changed. Save changes?";
  switch (BrModalMessageBox(GetWindow(), question, "Source", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // The view's save: an untitled text asks for its name.
      if (Save(false)) return 0;
      ask->mayClose = 0;
      return 1;
    case IDNO:
      // The buffer stays modified after No; QueryCloseAll recognises a declined text by that.
      return 0;
    // Besides Cancel this takes any other result of the box, so an unclear answer keeps the text.
    default:
      ask->mayClose = 0;
      return 1;
  }
}

// Returns false at the first refusal and leaves the remaining views unasked. declined receives the
// buffers whose changes the user chose not to save.
bool EditPV::QueryCloseAll(std::vector<cEditBuffer*>* declined) {
  // The oldest view first; a view that goes meanwhile (its frame closed) is passed over. A text
  // shown in several windows is asked about once, at its first window.
  const std::vector<EditPV*> views = editpv_local::Views();
  std::vector<cEditBuffer*> seen;
  for (EditPV* v : views) {
    const auto& live = editpv_local::Views();
    // The live list is searched before v is dereferenced, as the pointer in the copy may belong to
    // a deleted view.
    if (std::find(live.begin(), live.end(), v) == live.end()) continue;
    cEditBuffer* b = v->m_pane ? v->m_pane->Buffer() : nullptr;
    if (b && std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
    if (b) seen.push_back(b);
    cQueryCloseMsg ask;
    bool asked = false;
    v->AskToClose(&ask, &asked, true);
    if (!ask.mayClose) return false;
    // A text that was asked about and saved is no longer modified, so asked together with still
    // modified means that the answer was No.
    if (asked && b && b->IsModified()) declined->push_back(b);
  }
  return true;
}

int EditPV::OnShowSource(cAgentMessage* msg) {
  auto* show = static_cast<cShowSourceMsg*>(msg);
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  const cFileSpec* file = show->file;
  const bool holdsFile = b && file && file->GetKind() == cFileSpec::kFile && !b->Path().empty() &&
                         lstrcmpiA(b->Path().c_str(), file->GetPathPtr()) == 0;
  // A view not yet holding the file takes it only if its present text is disposable. Otherwise it
  // returns 0 and leaves its text alone.
  if (!holdsFile) {
    if (!file || file->GetKind() != cFileSpec::kFile || !HoldsDisposableBuffer()) return 0;
    cSrcLocation location;
    location.SetFile(*file);
    if (!ShowLocation(location)) return 0;
  }
  return OnShowView(msg);
}

bool EditPV::AcceptsForeignDrop(iUnknown* data) {
  // A view connected to a container takes no such drops, and neither does any view while the drag
  // started in an editor pane.
  if (m_container || edpdrag::DragSourcePane()) return false;
  iDragData* d = DragDataOf(data);
  if (!d) return false;
  const bool files = d->HasFormat(kDragFormatFile) || d->HasFormat(kDragFormatFileLine);
  d->Release();
  return files;
}

bool EditPV::TakeForeignDrop(iUnknown* data, POINT, uint32_t effect) {
  // The data is examined again here, so the result does not depend on an earlier
  // AcceptsForeignDrop call.
  if ((effect != 1 && effect != 2) || !AcceptsForeignDrop(data)) return false;
  iDragData* d = DragDataOf(data);
  if (!d) return false;
  cSrcLocation location;
  cStr path;
  int32_t line = 0;
  bool found = false;
  // The format with a line is tried first, since the plain file format would lose the position. A
  // line of 0 or less is not set, and the file is then shown without moving to a line.
  if (DragFileLine(d, &path, &line) && !path.IsEmpty()) {
    location.SetFile(cFileSpec(cFileSpec::kFile, static_cast<const char*>(path)));
    if (line > 0) location.SetLine(line);
    found = true;
  } else if (DragFile(d, &path) && !path.IsEmpty()) {
    location.SetFile(cFileSpec(cFileSpec::kFile, static_cast<const char*>(path)));
    found = true;
  }
  // The path has already been copied into the location, so the drag data is not needed while the
  // file is shown.
  d->Release();
  return found && ShowLocation(location);
}

int EditPV::OnQueryWord(cAgentMessage* msg) {
  auto* query = static_cast<cQueryWordMsg*>(msg);
  // Works in two passes: without execute the view only offers itself with priority 1, and with
  // execute it fills in the word. An empty word is reported as no success.
  if (!query->execute) {
    query->Offer(this, 1);
    return 0;
  }
  query->text = m_pane ? m_pane->GetWordAtCursor() : std::string();
  query->success = query->text.empty() ? 0 : 1;
  return 1;
}

void EditPV::OnFirstConnect() {
  // The frame's document, when the view sits in a browser frame.
  if (!m_container) m_container = RequestSubject();
}

iProjectCommands* EditPV::ContainerProject() const {
  void* out = nullptr;
  if (!m_container || m_container->QueryInterface(kIidBrowserParse, &out) != kQuillOk) return nullptr;
  // The void pointer was filled for iBrowserParse and must be cast back to that type first;
  // casting it directly to iProjectCommands could give a wrong address. The caller releases the
  // result.
  return static_cast<iProjectCommands*>(static_cast<iBrowserParse*>(out));
}

// Returns 1 when the container may close, including when it has no project, and 0 when
// CheckParseInfo gives anything but 0.
int EditPV::QueryContainerClose(int* out) {
  if (out) *out = 0;
  iProjectCommands* project = ContainerProject();
  if (!project) return 1;
  const int32_t pending = project->CheckParseInfo(0);
  project->Release();
  return pending == 0 ? 1 : 0;
}

uint32_t EditPV::GetToolbarId() {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  const bool hosted = host && host->IsHosted();
  if (host) host->Release();
  if (!hosted) return PlugView::GetToolbarId();
  // The debugger's tool bar of the kind of the current project's source index: Java answers 0
  // to the index's target-kind question.
  uint32_t id = editpv_local::kHostedCppToolbar;
  iUnknown* found = nullptr;
  if (AppGetProjectCommands(&found) == kQuillOk && found) {
    void* index = nullptr;
    if (found->QueryInterface(kIidSourceIndex, &index) == kQuillOk && index) {
      if (!static_cast<iSourceIndex*>(index)->IsNotTargetKind7()) id = editpv_local::kHostedJavaToolbar;
      static_cast<iSourceIndex*>(index)->Release();
    }
    found->Release();
  }
  return id;
}

void EditPV::RepaintLine(uint32_t line) {
  if (!m_pane || !m_pane->Window() || line == 0) return;
  const int row = static_cast<int>(line - 1) - static_cast<int>(m_pane->TopLine());
  if (row < 0 || row > m_pane->VisibleRows()) return;
  RECT r{};
  GetClientRect(m_pane->Window(), &r);
  const int lh = cEditPane::LineHeight();
  RECT band{r.left, row * lh, r.right, (row + 1) * lh};
  InvalidateRect(m_pane->Window(), &band, FALSE);
}

// Returns 1 if this view shows the file and has marked the line, else 0. A view with another file
// drops its own mark, so the mark does not stay behind when execution moves elsewhere.
int32_t EditPV::SetExecPosition(const cFileSpec& file, uint32_t line, int activate) {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  const bool holds = b && file.GetPathPtr() && !b->Path().empty() && lstrcmpiA(b->Path().c_str(), file.GetPathPtr()) == 0;
  if (!holds) {
    // Kept because RepaintLine needs the old line after the member has been cleared.
    const uint32_t old = m_execLine;
    m_execLine = 0;
    RepaintLine(old);
    return 0;
  }
  if (line == 0) {
    AssertionFailed("The execution line is 0", __FILE__, __LINE__);
    return 0;
  }
  // The line execution has left must be repainted too, or its mark would stay on screen.
  if (m_execLine != line) RepaintLine(m_execLine);
  edmarkers::ShowExecutionLine(m_pane, line);
  m_execLine = line;
  RepaintLine(line);
  if (activate) {
    HWND top = GetAncestor(m_pane->Window(), GA_ROOT);
    if (top) {
      SetForegroundWindow(top);
      BringWindowToTop(top);
    }
    // A hidden pane cannot usefully take the focus, so the view is shown instead.
    if (IsWindowVisible(m_pane->Window()))
      SetFocus(m_pane->Window());
    else
      Show(1);
  }
  m_pane->Update(kRepCursorIntoView);
  return 1;
}

int32_t EditPV::cExecPosition::ShowPosition(cDebugSourcePosition* position, int32_t line, int32_t show) {
  cFileSpec file;
  if (!position || position->GetFile(&file) != kQuillOk || line <= 0) return m_view->SetExecPosition(cFileSpec(), 0, 0);
  return m_view->SetExecPosition(file, static_cast<uint32_t>(line), show);
}

void EditPV::RepaintText() {
  if (m_pane && m_pane->Window()) InvalidateRect(m_pane->Window(), nullptr, FALSE);
}

void EditPV::RefreshToolbar() {
  // The frame reloads the tool bar of the view it activates.
  if (IsVisible()) OnActivateView(1);
}

// ---- the save and what the editor's commands ask ----

bool EditPV::SavePane(cEditPane* pane, bool saveAs, const char* target, uint32_t flags) {
  if (!pane || !pane->Buffer()) return false;
  cEditBuffer* buffer = pane->Buffer();
  const int kind = BufferKind(buffer);
  // A plain save of an unmodified buffer of kind 1 or 3 ends here with false, so false can also
  // mean that there was nothing to save.
  if (!saveAs && !buffer->IsModified() && (kind == 1 || kind == 3)) {
    pane->ShowStatusMessage("Buffer not modified");
    return false;
  }
  pane->ShowStatusMessage("Saving " + buffer->DisplayName());
  iBufferCommandOps* ops = GetBufferCommandOps();
  // Passed to SaveBufferAs by address, so that call can change the choice; the other two ways of
  // saving leave it as the flags gave it.
  int32_t addToProject = (flags & kEditPVAddAndParse) ? 1 : 0;
  int32_t saved;
  // Tested before saveAs, so a buffer of kind 3 is saved in the same way even when a new name was
  // asked for, and target is not used for it.
  if (kind == 3) {
    saved = ops->SaveBufferAsked(buffer, nullptr, kSaveInteractive | kSaveDontAsk);
  } else if (saveAs || kind == 2) {
    // An untitled buffer is saved by giving it a name, modified or not.
    std::string name;
    saved = ops->SaveBufferAs(buffer, &addToProject, nullptr, &name);
  } else {
    saved = ops->SaveBufferAsked(buffer, target, kSaveInteractive | kSaveDontAsk);
  }
  // Done before the result is looked at, so the pane is refreshed after a failed save as well.
  pane->RefreshAfterSave();
  if (!saved) {
    pane->ShowStatusMessage("");
    return false;
  }
  // The kind is read again because saving under a name can have changed it since the start.
  if (addToProject && BufferKind(buffer) == 1) AddToProjectAndParse(buffer->Path());
  pane->ShowStatusMessage("Saved " + buffer->DisplayName());
  return true;
}

// Only a word above 0 gives false. A pane without an entry counts as 0 and gives true, as does a
// negative word.
bool EditPV::IsDebugLocked(const cEditPane* pane) {
  auto found = editpv_local::g_lockWords.find(pane);
  return found == editpv_local::g_lockWords.end() || found->second <= 0;
}

void EditPV::SetDebugLockWord(const cEditPane* pane, int32_t word) {
  // Storing 0 removes the entry, which keeps the map to nonzero words; IsDebugLocked treats a
  // missing entry and 0 alike.
  if (word == 0)
    editpv_local::g_lockWords.erase(pane);
  else
    editpv_local::g_lockWords[pane] = word;
}

void SetProjectAddAndParse(ProjectAddAndParse fn) { editpv_local::g_addAndParse = std::move(fn); }

bool AddToProjectAndParse(const std::string& path) {
  // Without a hook the request is only traced and reported as done.
  if (editpv_local::g_addAndParse) return editpv_local::g_addAndParse(path);
  QuillTrace("project: add and parse \"%s\"", path.c_str());
  return true;
}

void SetProjectHoldsFile(ProjectHoldsFileFn fn) { editpv_local::g_holds = std::move(fn); }

bool ProjectHoldsFile(const std::string& path) { return editpv_local::g_holds ? editpv_local::g_holds(path) : false; }

void SetProjectEntryCompilable(ProjectEntryCompilableFn fn) { editpv_local::g_compilable = std::move(fn); }

// The compiler's inputs by extension: ".CPP", ".CXX", ".CC", ".CP", ".C", ".ASM", ".JAVA".
bool ProjectEntryCompilable(const std::string& path) {
  // An installed hook decides alone; the extension list below is then not consulted.
  if (editpv_local::g_compilable) return editpv_local::g_compilable(path);
  const size_t dot = path.find_last_of('.');
  // A separator after the last dot means that the dot belongs to a folder: "C:\src.old\readme" has
  // no extension and is refused.
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // plain char can hold for letters beyond ASCII. "main.cpp" gives "CPP".
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const char* known : {"CPP", "CXX", "CC", "CP", "C", "ASM", "JAVA"})
    if (ext == known) return true;
  return false;
}

// ---- the test host's view of the text ----

UINT EditPV::DumpMessage() {
  // Windows gives the same number to every program that registers this string, so another process
  // can send the message. The static keeps it after the first call.
  static const UINT message = RegisterWindowMessageA("QuillSourceViewDump");
  return message;
}

UINT EditPV::FieldsMessage() {
  static const UINT message = RegisterWindowMessageA("QuillSourceViewFields");
  return message;
}

// Writes one header line and then the text, up to most lines or all of them when most is 0. The
// cursor line and top line are raised by 1 to count from 1 like the listed lines.
void EditPV::DumpPane(cEditPane* pane, uint32_t most) {
  cEditBuffer* b = pane->Buffer();
  const cEditPaneState& s = pane->State();
  QuillTrace("source view: \"%s\" mode %d flags 0x%x%s, tab size %u, language %d, %u lines, cursor %u:%d column %d top %u",
             b->DisplayName().c_str(), b->LineEndMode(), b->Flags(), b->IsModified() ? " (modified)" : "", b->TabSize(),
             static_cast<int>(b->Options().language), b->Lines().Count(), s.cursorLine + 1, static_cast<int>(s.cursorCol),
             pane->CursorColumn(), pane->TopLine() + 1);
  uint32_t n = 1;
  for (sLineRec* l = b->Lines().First(); l && (!most || n <= most); l = l->next, ++n) {
    // A line of exactly 100 bytes is still written whole; one of 250 bytes appears as its first 20
    // bytes followed by the count 250. Both forms go through Escaped.
    const std::string text = l->Text();
    // Long lines show their start and their length.
    if (text.size() > 100)
      QuillTrace("source view: %u|%s...| %zu bytes", n, panetext::Escaped(text.substr(0, 20)).c_str(), text.size());
    else
      QuillTrace("source view: %u|%s|", n, panetext::Escaped(text).c_str());
  }
}
