/*
 * Runs a source-text view: a child window around one edit pane, which starts on an untitled buffer
 * the view owns and can later show a file's buffer instead. Messages arrive through the agent map;
 * those that name a place are turned into a cSrcLocation for GoToLocation, which asks OnQueryClose
 * before ShowBuffer replaces the text. The views share one list, used to number titles, find a
 * pane's view and close all windows. CreateNormal has to succeed before there is a pane. Window
 * and view may go in either order, because WindowProc clears the pointers as the window is
 * destroyed.
 */
#include "textview_standin.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "appagents.h"
#include "apphost.h"
#include "edbuffer.h"
#include "edvwcmds.h"
#include "errorman.h"
#include "filespec.h"
#include "linesrv.h"
#include "pvaccy.h"
#include "quilltrace.h"
#include "relay.h"
#include "srcview_standin.h"
#include "verbtset.h"

namespace textview_standin_local {

constexpr char kViewClass[] = "Pilvo Source View";
constexpr uint16_t kFindAgainCommand = 57640;

cPlugViewDescOf g_textDesc("Text", 6011, 12, 6011, "Text", 216, []() -> PlugView* { return new cTextViewStandin; });
cPlugViewDescOf g_sourceDesc("Source", 6012, 12, 0, "Text", 242, []() -> PlugView* { return new cTextViewStandin; });

// Built on first use, so the list exists whenever a view is constructed. It keeps creation order,
// on which the title numbers and the newest-first closing in CloseAll depend.
std::vector<cTextViewStandin*>& Views() {
  static std::vector<cTextViewStandin*> views;
  return views;
}

// The editor's text verbs (204) and buffer verbs (205), in that order.
cVerbSet* EditorVerbSet(bool buffer) {
  // A set is recognised by the address of its handler table; the result is null while no set with
  // that table is in the chain, so callers check it.
  const sVerbHandler* table = buffer ? EditViewVerbHandlers() : EditorTextVerbHandlers();
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (set->GetHandlerTable() == table) return set;
  return nullptr;
}

// A nonzero command id decides alone; the verb id is looked up only when the command id is 0.
bool KnowsVerb(cVerbSet* set, const cVerbRequest* request) {
  if (!set) return false;
  return request->commandId ? set->FindByCommand(request->commandId) != nullptr
                            : set->FindByVerb(request->verbId) != nullptr;
}

// The number of an untitled spec ("UNTITLED-N"), 0 when it names none.
int UntitledNumber(const cFileSpec& spec) {
  // Counts from the last dash: "UNTITLED-3" gives 3. No path, no dash or no digits after it gives
  // 0, which GoToLocation takes as "leave the number alone".
  const char* path = spec.GetPathPtr();
  const char* dash = path ? strrchr(path, '-') : nullptr;
  return dash ? atoi(dash + 1) : 0;
}

}  // namespace textview_standin_local

void LinkTextViewStandin() {}

const sAgentMapEntry cTextViewStandin::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnVerbRequest)},
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnGoToLocation)},
    {&cShowItemMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnGoToCarriedLocation)},
    {&cShowSymbolMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnGoToCarriedLocation)},
    {&cShowMessageMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnGoToEntryLocation)},
    {&cOpenFileCommandMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnOpenFileCommand)},
    {&cShowObjectTextMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnShowObjectText)},
    {&cQueryCloseMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnQueryClose)},
    {&cShowSourceMsg::classRecord, static_cast<tAgentHandler>(&cTextViewStandin::OnShowSource)},
    {nullptr, nullptr},
};
const sAgentMessageMap cTextViewStandin::map = {&PlugView::map, cTextViewStandin::entries};

cTextViewStandin::cTextViewStandin() { textview_standin_local::Views().push_back(this); }

void cTextViewStandin::CloseAll() {
  // The handles are copied first because destroying a window can delete its view, which erases
  // itself from the list being walked. IsWindow is asked again for each, as an earlier destruction
  // may have taken a later window along.
  std::vector<HWND> windows;
  // The newest first.
  const auto& views = textview_standin_local::Views();
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if ((*it)->GetWindow()) windows.push_back((*it)->GetWindow());
  for (HWND w : windows)
    if (IsWindow(w)) DestroyWindow(w);
}

cTextViewStandin* cTextViewStandin::ViewOf(const cEditPane* pane) {
  // Views without a pane hold null, so a null argument must not be compared or it would match one
  // of them.
  for (cTextViewStandin* v : textview_standin_local::Views())
    if (pane && v->m_pane == pane) return v;
  return nullptr;
}

cTextViewStandin::~cTextViewStandin() {
  auto& views = textview_standin_local::Views();
  // The view leaves the list before its window is destroyed, so the renumbering in WM_DESTROY no
  // longer meets it. The constructor put it there, so the search finds it.
  views.erase(std::find(views.begin(), views.end(), this));
  // The view's window goes with the view (taking the pane); the frame may have taken it already.
  if (m_own && IsWindow(m_own)) DestroyWindow(m_own);
  // Already null when WM_DESTROY has freed the buffer together with the pane.
  delete m_owned;
}

LRESULT CALLBACK cTextViewStandin::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until CreateNormal stores the view, so messages sent while the window is being created
  // get default handling, as do those after WM_NCDESTROY.
  auto* self = reinterpret_cast<cTextViewStandin*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && self->m_pane && msg == srcview_standin::DumpMessage()) {
    srcview_standin::DumpPane(self->m_pane, static_cast<uint32_t>(wp));
    return 1;
  }
  if (self && msg == srcview_standin::FieldsMessage() && lp && wp) {
    // Here lp is the caller's character buffer and wp its size. The text is five bracketed fields
    // (index 2 is left out), a tab and the status message; lstrcpynA cuts it to fit, terminating
    // null included.
    std::string shown;
    for (int i : {0, 1, 3, 4, 5}) shown += "[" + self->m_fields[i] + "]";
    shown += "\t" + self->m_message;
    lstrcpynA(reinterpret_cast<char*>(lp), shown.c_str(), static_cast<int>(wp));
    return 1;
  }
  switch (msg) {
    case WM_SIZE:
      if (self && self->m_pane) MoveWindow(self->m_pane->Window(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (self && self->m_pane) SetFocus(self->m_pane->Window());
      return 0;
    case WM_DESTROY:
      // The pane goes while its window is still there, and with it the view's untitled text.
      if (self && self->m_pane) {
        // Cleared before the delete, so that anything running meanwhile finds a view without a
        // pane instead of one half destroyed.
        cEditPane* pane = self->m_pane;
        self->m_pane = nullptr;
        QuillTrace("source view: close \"%s\"", pane->Title().c_str());
        // Remembered because the pane is gone by the time the other views are compared with it;
        // the pointer is only compared, not followed.
        cEditBuffer* shown = pane->Buffer();
        delete pane;
        // The views left on the buffer renumber.
        for (cTextViewStandin* v : textview_standin_local::Views())
          if (v->m_pane && v->m_pane->Buffer() == shown) {
            // One call retitles all views on the buffer, so the first one found is enough.
            v->UpdateTitle();
            break;
          }
        // Freed after the pane, which may have been showing this buffer until now.
        delete self->m_owned;
        self->m_owned = nullptr;
      }
      break;
    case WM_NCDESTROY:
      if (self) {
        // Cuts both links: later messages no longer reach the view, and its destructor will not
        // destroy this window again.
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

int cTextViewStandin::CreateNormal(HWND parent) {
  WNDCLASSA wc{};
  // The window class is registered by the first view; later ones find it and skip this.
  if (!GetClassInfoA(nullptr, textview_standin_local::kViewClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = textview_standin_local::kViewClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
  }
  m_own = CreateWindowExA(0, textview_standin_local::kViewClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                          nullptr, nullptr, nullptr);
  // 1 reports failure and 0 success; nothing but the window has been tried yet, so there is
  // nothing to undo.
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

void cTextViewStandin::SetStatusAccessory(cStatusAccessory* accessory) {
  if (accessory) {
    // Fallback widths, each replaced when its sample can be measured. The seventh has no sample
    // and stays 0.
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

void cTextViewStandin::SetStatusField(int index, const std::string& text) {
  // The copy serves the fields message in WindowProc. An index outside 0 to 5 is not kept but is
  // still passed on to PlugView.
  if (index >= 0 && index < 6) m_fields[index] = text;
  PlugView::SetStatusField(text.c_str(), index);
}

void cTextViewStandin::SetStatusText(const std::string& text) {
  m_message = text;
  PlugView::SetStatusText(text.c_str());
}

int cTextViewStandin::WantsDeferredActivation() {
  // An untitled buffer has no path and so no file to compare with; it does not defer.
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  return b && !b->Path().empty() && b->IsChangedOnDisk() ? 1 : 0;
}

int cTextViewStandin::QueryActivate() {
  // Once at a time: the question's own box activates and deactivates windows.
  static bool asking = false;
  if (m_pane && !asking) {
    asking = true;
    m_pane->CheckChangedOnDisk();
    asking = false;
  }
  return 1;
}

void cTextViewStandin::UpdateTitle() {
  if (!m_pane) return;
  cEditBuffer* buffer = m_pane->Buffer();
  // While several views show a buffer, each view's title ends with its number (": N").
  std::vector<cTextViewStandin*> showing;
  for (cTextViewStandin* v : textview_standin_local::Views())
    if (v->m_pane && v->m_pane->Buffer() == buffer) showing.push_back(v);
  // With two views on a buffer titled "A.CPP" they become "A.CPP: 1" and "A.CPP: 2". When one
  // closes, the next pass finds a single view and the suffix disappears.
  for (size_t i = 0; i < showing.size(); ++i) {
    std::string title = showing[i]->m_pane->Title();
    if (showing.size() > 1) title += ": " + std::to_string(i + 1);
    showing[i]->SetTitle(title.c_str());
  }
}

bool cTextViewStandin::HoldsDisposableBuffer() const {
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  if (!b) return true;
  // No lines at all, or one line without text, counts as empty. A buffer with a path is not
  // disposable, even unmodified or empty.
  const bool empty = b->Lines().Count() <= 1 && (!b->Lines().First() || b->Lines().First()->Text().empty());
  return b->Path().empty() && (!b->IsModified() || empty);
}

void cTextViewStandin::ShowBuffer(cEditBuffer* buffer) {
  if (!m_pane || m_pane->Buffer() == buffer) return;
  // The pane has to move to the new buffer before the owned one is deleted below, since until then
  // it shows that one.
  m_pane->SetBuffer(buffer);
  if (m_owned && m_owned != buffer) {
    delete m_owned;
    m_owned = nullptr;
  }
  UpdateTitle();
  QuillTrace("source view: open \"%s\"", m_pane->Title().c_str());
}

bool cTextViewStandin::GoToLocation(const cSrcLocation& location) {
  if (!m_pane) return false;
  const cFileSpec& spec = location.GetFile();
  // There are three cases: a file is opened and shown, an untitled spec renumbers the view's own
  // buffer if the pane still shows it, and anything else keeps the current text. Each then goes on
  // to the line, unless the file could not be shown.
  if (location.HasFile() && spec.GetKind() == cFileSpec::kFile) {
    // The buffer commands find and open the file; the server keeps it open until the pane has it.
    auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
    iUnknown* server = nullptr;
    const int32_t status = buffers ? buffers->OpenBuffer(spec, 0x34F, &server) : kQuillFailed;
    if (buffers) buffers->Release();
    cEditBuffer* buffer = status == kQuillOk ? linesrv::FindBuffer(spec.GetPathPtr()) : nullptr;
    if (buffer && buffer != m_pane->Buffer()) {
      // Asked only when the buffer would change; a jump within the shown file goes straight to the
      // line. A cancelled question or a failed save sets mayClose to 0, and the jump is given up
      // with the caret unmoved.
      cQueryCloseMsg ask;
      OnQueryClose(&ask);
      if (!ask.mayClose) buffer = nullptr;
      else ShowBuffer(buffer);
    }
    if (server) server->Release();
    if (!buffer) return false;
  } else if (location.HasFile() && spec.GetKind() == cFileSpec::kUntitled && m_pane->Buffer() == m_owned) {
    if (const int n = textview_standin_local::UntitledNumber(spec)) m_owned->SetUntitledNumber(n);
    m_pane->UpdateTitle(true);
    UpdateTitle();
    QuillTrace("source view: open \"%s\"", m_pane->Title().c_str());
  }
  const long line = location.GetLine();
  if (location.GetMode() != cSrcLocation::kModeNone && line >= 1) {
    const uint32_t count = m_pane->Buffer()->Lines().Count();
    const uint32_t at = static_cast<uint32_t>(line - 1);
    m_pane->MoveCursorTo(count && at >= count ? count - 1 : at, 0);
  }
  return true;
}

int cTextViewStandin::OnVerbRequest(cAgentMessage* msg) {
  auto* request = static_cast<cVerbRequest*>(msg);
  cVerbSet* text = textview_standin_local::EditorVerbSet(false);
  cVerbSet* buffer = textview_standin_local::EditorVerbSet(true);
  // With the focus in the pane the request is really dispatched, text verbs before buffer verbs.
  // Without it only kind 3 is answered, with result 1 if either set knows the verb, and nothing is
  // run.
  if (m_pane && GetFocus() == m_pane->Window()) {
    if (request->kind == 1 || request->kind == 2) {
      SetStatusText("");
      m_pane->MakeCurrent();
    }
    if (text && text->Dispatch(request)) return 1;
    return buffer ? buffer->Dispatch(request) : 0;
  }
  if (request->kind != 3) return 0;
  if (!textview_standin_local::KnowsVerb(text, request) && !textview_standin_local::KnowsVerb(buffer, request)) return 0;
  request->result = 1;
  return 1;
}

int cTextViewStandin::OnGoToLocation(cAgentMessage* msg) {
  if (const cSrcLocation* location = static_cast<cGotoLocationMsg*>(msg)->location) GoToLocation(*location);
  return 1;
}

int cTextViewStandin::OnGoToCarriedLocation(cAgentMessage* msg) {
  // The item and symbol commands carry their object alike.
  iLocatedObject* object = msg->GetClass() == &cShowItemMsg::classRecord
                               ? static_cast<cShowItemMsg*>(msg)->object.Get()
                               : static_cast<cShowSymbolMsg*>(msg)->object.Get();
  cSrcLocation location;
  if (object && object->GetSrcLocation(&location)) GoToLocation(location);
  return 0;
}

int cTextViewStandin::OnGoToEntryLocation(cAgentMessage* msg) {
  const sMessageEntry* entry = static_cast<cShowMessageMsg*>(msg)->entry;
  if (!entry) return 0;
  // An entry without text leaves the previous status message standing.
  if (!entry->text.IsEmpty()) SetStatusText(static_cast<const char*>(entry->text));
  GoToLocation(entry->location);
  return 0;
}

int cTextViewStandin::OnOpenFileCommand(cAgentMessage* msg) {
  const cFileSpec* file = static_cast<cOpenFileCommandMsg*>(msg)->file;
  if (!file) return 0;
  cSrcLocation location;
  location.SetFile(*file);
  if (GoToLocation(location) && m_pane) {
    // The location carries no line, so a file already shown would keep its old caret; the search
    // is to start from the top.
    m_pane->MoveCursorTo(0, 0);
    // The last search runs again in the file.
    cVerbRequest findAgain;
    findAgain.kind = 1;
    findAgain.commandId = textview_standin_local::kFindAgainCommand;
    findAgain.origin = this;
    // Called directly, so the focus rule there still applies: this kind is dispatched only while
    // the pane has the focus.
    OnVerbRequest(&findAgain);
  }
  return 0;
}

int cTextViewStandin::OnShowObjectText(cAgentMessage* msg) {
  cQueryCloseMsg ask;
  OnQueryClose(&ask);
  if (!ask.mayClose) return 0;
  iLocatedObject* object = static_cast<cShowObjectTextMsg*>(msg)->object.Get();
  cSrcLocation location;
  if (object && object->GetSrcLocation(&location)) GoToLocation(location);
  return 0;
}

int cTextViewStandin::OnQueryClose(cAgentMessage* msg) {
  auto* ask = static_cast<cQueryCloseMsg*>(msg);
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  // No question is needed when nothing would be lost: no changes, another pane still on the
  // buffer, or an untitled buffer that is empty. A file whose text was all deleted still asks.
  if (!b || !b->IsModified() || cEditPane::PaneCountOf(b) > 1 || (b->Path().empty() && HoldsDisposableBuffer())) return 0;
  const std::string question = "File " + b->DisplayName() + " has changed. Save changes?";
  switch (MessageBoxA(GetWindow(), question.c_str(), "Source", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      if (m_pane->Save()) return 0;
      ask->mayClose = 0;
      return 1;
    case IDNO:
      return 0;
    // Cancel lands here, and so does a box that could not be shown (result 0): both keep the text.
    default:
      ask->mayClose = 0;
      return 1;
  }
}

int cTextViewStandin::OnShowSource(cAgentMessage* msg) {
  auto* show = static_cast<cShowSourceMsg*>(msg);
  cEditBuffer* b = m_pane ? m_pane->Buffer() : nullptr;
  const cFileSpec* file = show->file;
  // Paths are compared without regard to case, as Windows file names are.
  const bool holdsFile = b && file && file->GetKind() == cFileSpec::kFile && !b->Path().empty() &&
                         lstrcmpiA(b->Path().c_str(), file->GetPathPtr()) == 0;
  if (!holdsFile) {
    // A view on other text takes the file only if its buffer can go without asking; otherwise it
    // returns 0 and stays as it is.
    if (!file || file->GetKind() != cFileSpec::kFile || !HoldsDisposableBuffer()) return 0;
    cSrcLocation location;
    location.SetFile(*file);
    if (!GoToLocation(location)) return 0;
  }
  return OnShowView(msg);
}
