// The application requests of the hosted mode from the main program (see msappreq.h).
#include "msappreq.h"

#include <strings.h>

#include <cstring>

#include "apphost.h"
#include "browapp.h"
#include "dbgutil.h"
#include "errorman.h"
#include "filespec.h"
#include "atrium/hostrec.h"
#include "hostview.h"
#include "openpath.h"
#include "plugview.h"
#include "plugwin.h"
#include "quilltrace.h"
#include "srcpos.h"
#include "winman.h"

namespace msappreq_local {

constexpr uint32_t kOpenForDebugger = 0x34F;
constexpr char kReqModule[] = "msappreq";

// Debug notification codes with a meaning of their own.
constexpr uint16_t kNoteRefreshLinks = 3;
constexpr uint16_t kNoteJavaSession = 4;
constexpr uint16_t kNoteSessionEnds = 2;
constexpr uint16_t kNoteFirstMode = 0;

// Splits the packed module number into its two halves: 0x00020005 gives module 5 and second 2.
sDebugModuleKey ReqKey(uint32_t module) {
  sDebugModuleKey key;
  key.module = static_cast<uint16_t>(module & 0xFFFF);
  key.second = static_cast<uint16_t>(module >> 16);
  return key;
}

// Cuts after the last backslash, slash or colon, so "C:\src\a.java" and "C:a.java" both give
// "a.java". A null path gives an empty name, as does one ending in a separator.
std::string ReqBaseName(const char* path) {
  std::string p(path ? path : "");
  const size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

// A position that lives on the stack of one call: the references the source windows take and
// give back never delete it.
class cReqStackPosition final : public cDebugSourcePosition {
 public:
  using cDebugSourcePosition::cDebugSourcePosition;
  // The count stops at 0, because one more decrement would wrap the unsigned value.
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
};

}  // namespace msappreq_local

// The pointers are kept without taking references and the destructor releases none, so everything
// passed in must outlive this object. A missing editor is reported but construction goes on, which
// is why the methods test m_editor again before using it.
cAppRequests::cAppRequests(iUnknown* outer, iEditorRequests* editor, iBufferCommands* buffers,
                           const atrium::sHostRecord* record, cPlugInWinMgr* windows)
    : m_outer(outer), m_editor(editor), m_buffers(buffers), m_record(record), m_windows(windows) {
  QuillTrace("create application requests (4)");
  if (!m_editor) AssertionFailed("No editor requests", msappreq_local::kReqModule, __LINE__);
}

cAppRequests::~cAppRequests() { QuillTrace("destroy application requests"); }

// The main program asks for the window of one of its debugger views of the editor's (while the
// editor asked it to make the view, or on its own), with the view's placement record.
int32_t cAppRequests::CreateView(void* windowDescription, HWND* window) {
  using namespace msappreq_local;
  // Cleared before any check, so every failing return leaves the caller with a null window.
  if (window) *window = nullptr;
  auto* info = static_cast<sHostViewInfo*>(windowDescription);
  if (!m_windows || !info) return kQuillFailed;
  // The record must be pending before the placement is asked for and before a window is opened.
  // The opening is expected to take it, which is checked after the switch.
  m_windows->SetPendingInfo(info);
  if (const RECT* placement = m_windows->PendingPlacement()) {
    // A placement replaces the caller's own numbers, turning edges into origin and size: 10, 20,
    // 310, 220 becomes x 10, y 20, width 300, height 200. The result is written back into the
    // caller's record in 16-bit fields.
    info->x = static_cast<int16_t>(placement->left);
    info->y = static_cast<int16_t>(placement->top);
    info->width = static_cast<int16_t>(placement->right - placement->left);
    info->height = static_cast<int16_t>(placement->bottom - placement->top);
  }
  const RECT rect{info->x, info->y, info->x + info->width, info->y + info->height};
  // Forgets the view of an earlier request; otherwise a failed opening below could answer with
  // that old window.
  m_windows->ClearCreatedView();
  switch (info->hostKind) {
    case kHostKindSource: {
      // The extra zero byte ends the name even when it fills the whole field of the record.
      char name[sizeof info->name + 1] = {};
      std::memcpy(name, info->name, sizeof info->name);
      m_windows->OpenHostedSource(name, &rect);
      break;
    }
    case kHostKindPlugIn1: m_windows->OpenHostedKind7(&rect); break;
    case kHostKindPlugIn2: m_windows->OpenHostedKind8(&rect); break;
    case kHostKindErrors: m_windows->OpenHostedMessages(&rect); break;
    default: AssertionFailed("Invalid window type", kReqModule, 310); break;
  }
  // The record belongs to the caller, so a pointer left pending could outlive it and be applied to
  // the next window. It is dropped here even after a failed opening.
  if (m_windows->PendingInfo()) {
    AssertionFailed("Window information not cleared", kReqModule, 320);
    m_windows->SetPendingInfo(nullptr);
  }
  PlugView* view = m_windows->CreatedView();
  if (!view) return kQuillFailed;
  if (window) *window = view->GetWindow();
  return kQuillOk;
}

int32_t cAppRequests::ClearMessages() {
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  if (!messages) return kQuillNotAvailable;
  messages->Clear();
  messages->Release();
  return kQuillOk;
}

int32_t cAppRequests::AddMessage(int kind, const char* file, int line, const char* text) {
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  if (!messages) return kQuillNotAvailable;
  sMessageEntry entry;
  entry.kind = kind;
  entry.text = text ? text : "";
  if (file && *file) {
    entry.location.SetFile(cFileSpec(cFileSpec::kFile, file));
    if (line > 0) entry.location.SetLine(line);
  }
  messages->AddMessage(entry, 1);
  messages->Release();
  return kQuillOk;
}

// Code 3 only has the out-of-date source links made again. Every other code sets the debug state
// (4 a Java session, 2 none, any other a native one), has the file-open path follow it (0 without
// a session, 1 for code 0, else 2) and the source windows repaint their margin markers.
int32_t cAppRequests::DebugNotification(uint16_t code) {
  using namespace msappreq_local;
  QuillTrace("application requests: debug notification %u", static_cast<unsigned>(code));
  if (code == kNoteRefreshLinks) {
    if (m_editor) m_editor->RefreshSourceLinks();
    return kQuillOk;
  }
  const int32_t state = code == kNoteJavaSession ? 1 : code == kNoteSessionEnds ? 0 : 2;
  if (m_editor) m_editor->SetDebugState(state);
  if (auto* path = static_cast<iFileOpenPath*>(GetAppInterface(kIidFileOpenPath))) {
    // Code 0 gives state 2 and project value 1, code 4 gives state 1 and value 2, and code 2 gives
    // 0 for both.
    path->SetProject(state != 0 ? (code == kNoteFirstMode ? 1 : 2) : 0);
    path->Release();
  }
  // The answer of the visit does not matter here; the walk reaches every window whatever it
  // returns.
  ForEachSourceWindow([](iSourcePositionWindow* window) {
    window->RepaintMarkers();
    return false;
  });
  return kQuillOk;
}

int32_t cAppRequests::OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) {
  if (!m_editor) {
    if (out) *out = nullptr;
    return kQuillNotAvailable;
  }
  return m_editor->OpenLineServer(path, reserved, out);
}

iUnknown* cAppRequests::WindowContext(HWND window, uint16_t id) {
  iWindowContext* context = m_windows ? m_windows->FindContext(window) : nullptr;
  void* out = nullptr;
  // Nothing is released here, so a reference given by the query passes to the caller.
  if (!context || context->QueryInterface(id, &out) != kQuillOk) return nullptr;
  return static_cast<iUnknown*>(out);
}

int32_t cAppRequests::GetCurrentFileName(char* buffer, int size) {
  if (!m_editor) {
    // The size test keeps the terminator from being written into a buffer with no room.
    if (buffer && size > 0) *buffer = 0;
    return kQuillNotAvailable;
  }
  return m_editor->GetCurrentFileName(buffer, size);
}

// 0 when every file was saved (or needed nothing).
int32_t cAppRequests::SaveFiles(BOOL ask) { return m_editor ? m_editor->SaveAllFiles(ask) : kQuillNotAvailable; }

int32_t cAppRequests::EnableFrame(BOOL enable) {
  cBrowserApp* app = TheBrowserApp();
  if (HWND main = app ? app->MainWindow() : nullptr) EnableWindow(main, enable);
  return kQuillOk;
}

// The hosted view a window belongs to: up through the parents to the first pop-up or top-level
// window, when that is a window the main program keeps a view record of.
int32_t cAppRequests::OwnedWindow(HWND window, HWND* owner) {
  if (owner) *owner = nullptr;
  if (!window) return kQuillNo;
  // The pop-up style is tested before climbing because GetParent answers a pop-up's owner, and the
  // walk would otherwise leave the hosted view for the window that owns it.
  HWND w = window;
  while (!(GetWindowLongA(w, GWL_STYLE) & WS_POPUP) && GetParent(w)) w = GetParent(w);
  if (!m_windows || !m_windows->HostWindowRecordOf(w)) return kQuillNo;
  if (owner) *owner = w;
  return kQuillOk;
}

template <class Visit>
bool cAppRequests::ForEachSourceWindow(Visit visit) {
  // An answer of true from the visit is only remembered and does not end the walk. Each window is
  // released right after its visit, so a visitor must not keep the bare pointer; the enumerator
  // and the set follow in that order.
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  if (!set) return false;
  bool any = false;
  if (iUnknown* walk = set->Enumerate(kIidSourcePositionWindow)) {
    auto* windows = static_cast<cWindowEnumerator*>(walk);
    for (iUnknown* w = windows->First(); w; w = windows->Next()) {
      if (visit(static_cast<iSourcePositionWindow*>(w))) any = true;
      w->Release();
    }
    walk->Release();
  }
  set->Release();
  return any;
}

// Every window is offered the position, but permission to come forward ends with the first
// acceptance. If the first of three declines and the second accepts, the third is called with 0.
bool cAppRequests::OfferPosition(cDebugSourcePosition* position, uint16_t line, bool mayShow) {
  bool accepted = false;
  ForEachSourceWindow([&](iSourcePositionWindow* window) {
    if (window->ShowPosition(position, line, mayShow && !accepted ? 1 : 0)) accepted = true;
    return accepted;
  });
  return accepted;
}

// Offers the position to the open windows first, and only when none takes it and mayOpen is set
// does it open the file and offer again. Without mayOpen the answer is success even if no window
// took the position.
int32_t cAppRequests::ShowExecPosition(uint32_t module, uint16_t line, BOOL mayOpen) {
  using namespace msappreq_local;
  cReqStackPosition position(m_record, ReqKey(module));
  if (OfferPosition(&position, line, mayOpen != 0) || !mayOpen) return kQuillOk;
  cFileSpec file;
  position.GetFile(&file);
  const char* path = file.GetPathPtr() ? file.GetPathPtr() : "";
  // A stop in this file succeeds quietly when no window shows it: nothing is opened and no message
  // is added.
  if (strcasecmp(ReqBaseName(path).c_str(), "appletviewer.java") == 0) return kQuillOk;
  // Only the latest path that failed to open is remembered, and it is compared without regard to
  // case. After failures in A and then B, a stop in A tries the opening again.
  if (*path && !m_lastMissing.empty() && strcasecmp(path, m_lastMissing.c_str()) == 0) {
    AddMessage(1, path, line, "Source File not found");
    return kQuillOk;
  }
  iBufferCommands* buffers = m_buffers;
  // Buffer commands fetched here carry a reference for this call only, released after the opening;
  // the member pointer is borrowed and must not be released.
  if (!buffers) buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  const int32_t opened = buffers && *path ? buffers->OpenFile(path, kOpenForDebugger, -1, nullptr) : kQuillFailed;
  if (buffers && buffers != m_buffers) buffers->Release();
  // An empty path or missing buffer commands also count as a failed opening. An empty path then
  // empties the remembered name, which the test above never matches.
  if (opened != kQuillOk) {
    // The opening told the user already; a later stop in the same file only adds a message.
    m_lastMissing = path;
    return kQuillFailed;
  }
  // Opening the file is not enough: the call fails if still no source window accepts the position.
  return OfferPosition(&position, line, true) ? kQuillOk : kQuillFailed;
}

int32_t cAppRequests::GetSourceLink(uint32_t module, iUnknown** link) {
  // Made on the heap, unlike the position in ShowExecPosition, because it outlives the call. The
  // reference added here is the caller's to release.
  auto* position = new cDebugSourcePosition(m_record, msappreq_local::ReqKey(module));
  position->AddRef();
  *link = position;
  return kQuillOk;
}

// ---- project services ----

cProjectServices::cProjectServices(iUnknown* outer, const atrium::sHostRecord* record)
    : tQuillComponent("project services", kIidProjectServices), m_outer(outer), m_record(record ? record : BridgeHostRecord()) {}

// Success is answered even when the host record offers no such function. The argument is narrowed
// to an int for the main program.
int32_t cProjectServices::AddFileToProject(const char* path, intptr_t argument) {
  cFileSpec spec(cFileSpec::kFile, path ? path : "");
  spec.MakeAbsolute();
  if (m_record && m_record->pfnAddFileToProject)
    reinterpret_cast<int (*)(const char*, int)>(m_record->pfnAddFileToProject)(spec.GetPathPtr() ? spec.GetPathPtr() : "",
                                                                              static_cast<int>(argument));
  return kQuillOk;
}

// The entry is passed on exactly as given, without the full-path step of AddFileToProject.
int32_t cProjectServices::RemoveProjectEntry(const char* entry) {
  if (m_record && m_record->pfnRemoveProjectEntry)
    reinterpret_cast<int (*)(const char*)>(m_record->pfnRemoveProjectEntry)(entry);
  return kQuillOk;
}

int32_t cProjectServices::BuildFile(const char* path) {
  constexpr UINT kBuildFileMessage = 0x811;
  // The record holds a pointer to the window handle, read anew on each call, so a change of main
  // window is followed.
  HWND main = m_record && m_record->phwndMain ? *m_record->phwndMain : nullptr;
  // SendMessageA returns only after the message is handled, so the path need stay valid only for
  // this call.
  if (main) SendMessageA(main, kBuildFileMessage, 0, reinterpret_cast<LPARAM>(path));
  return kQuillOk;
}

int32_t cProjectServices::GetProjectOptionWord() {
  if (!m_record || !m_record->pfnGetProjectOptionWord) return 1;
  return static_cast<int32_t>(m_record->pfnGetProjectOptionWord(0, 0, 0, 0, 0));
}
