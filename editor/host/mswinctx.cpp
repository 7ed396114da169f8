// Window contexts of the hosted views and their placement records (see mswinctx.h).
#include "mswinctx.h"

#include "atrium/hostrec.h"
#include "dbgutil.h"
#include "dragdata.h"
#include "plugview.h"
#include "plugwin.h"
#include "srcpos.h"

namespace {

// Ties the editor's hosted windows to the main program's records. A hosted context registers its
// window with the manager when it is built, then copies hiding, showing, moving and zooming into
// the shared placement record until closing gives that record up. The drop target works in a fixed
// order: Accepts looks up and keeps the record of the window under the drag, DragEnter judges the
// data against it, and Drop turns the record's kind byte into a debugger command at the dropped
// line.
constexpr char kCtxModule[] = "mswinctx";

// A null entry of the host record counts as a call that answered 0, so callers test the record but
// not each function in it.
intptr_t CtxCall(atrium::HostProc proc, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
  return proc ? proc(a, b, c, d, 0) : 0;
}

// A position that lives on the stack of one call.
class cCtxStackPosition final : public cDebugSourcePosition {
 public:
  using cDebugSourcePosition::cDebugSourcePosition;
  // Counts down without deleting, because the object is a local of Drop and ends with its scope.
  // The test keeps a surplus Release at 0 instead of wrapping round.
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
};

// The editor commands a source position runs on the main program's debugger windows.
constexpr uint32_t kCmdEvaluate = 4503, kCmdMemory = 4502, kCmdAssembly = 4500, kCmdProcedure = 4501,
                   kCmdToggleBreakpoint = 4496;

}  // namespace

// ---- the frame stub ----

class cHostedWindowContext::cFrameStub final : public iHostFrameStub {
 public:
  // Without a view, GetViewInterface leaves part null, so m_viewPart is null whatever the result
  // compares to and the destructor has nothing to release.
  explicit cFrameStub(cHostedWindowContext* outer) : m_outer(outer) {
    void* part = nullptr;
    if (m_outer->GetViewInterface(kIidHostViewPart, &part) == kQuillOk) m_viewPart = static_cast<iUnknown*>(part);
  }
  ~cFrameStub() {
    if (m_viewPart) m_viewPart->Release();
  }
  // The stub has no count of its own: references taken through it count on the context, which
  // deletes the stub in its destructor. Whoever holds the stub thus keeps the context, and m_outer
  // stays valid.
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t Stub3(intptr_t) override { return 1; }
  int32_t Stub4(intptr_t) override { return kQuillNotAvailable; }

 private:
  cHostedWindowContext* m_outer;
  iUnknown* m_viewPart = nullptr;
};

// ---- hosted window contexts ----

cHostedWindowContext::cHostedWindowContext(uint32_t kind, HWND window, PlugView* view, cPlugInWinMgr* manager,
                                           sHostRecordHandle* record)
    : m_kind(kind), m_window(window), m_view(view), m_manager(manager), m_record(record) {
  // One reference of its own while it registers and makes its stub.
  AddRef();
  if (m_manager) m_manager->RegisterContext(m_window, this);
  m_stub = new cFrameStub(this);
  // Lowered by hand because Release would reach 0 and delete the object inside its own
  // constructor. The creator has to take its own reference; none is handed over here.
  --m_refs;
}

// OnClosing clears m_record after unregistering, so a record still set marks a context that was
// not closed that way. Comparing with FindContext spares another context that has since been
// registered for the same window.
cHostedWindowContext::~cHostedWindowContext() {
  delete m_stub;
  // A context that was never closed leaves the manager's map with its window.
  if (m_record && m_manager && m_manager->FindContext(m_window) == this) m_manager->UnregisterContext(m_window);
}

int32_t cHostedWindowContext::QueryInterface(uint16_t id, void** out) {
  if (id == kIidHostFrameStub) {
    // m_stub is still null while the stub's constructor queries the view, so a view that asks back
    // for interface 5 at that moment gets kQuillFailed.
    if (!m_stub) {
      AssertionFailed("No frame stub", kCtxModule, 110);
      *out = nullptr;
      return kQuillFailed;
    }
    *out = static_cast<iHostFrameStub*>(m_stub);
    AddRef();
    return kQuillOk;
  }
  if (id == kIidWindowContext || id == kIidUnknown) {
    *out = static_cast<iWindowContext*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

uint32_t cHostedWindowContext::Release() {
  // The count is kept in a local because the members are gone once Destroy has run.
  const uint32_t left = m_refs ? --m_refs : 0;
  if (left == 0) Destroy();
  return left;
}

int32_t cHostedWindowContext::GetViewInterface(uint16_t id, void** out) {
  *out = nullptr;
  return m_view ? m_view->QueryInterface(id, out) : 0;
}

// Null when the handle, its record or the view info is missing, and after OnClosing has dropped
// the record; callers then skip the update.
sHostViewInfo* cHostedWindowContext::Info() const {
  return m_record && m_record->record ? m_record->record->viewInfo : nullptr;
}

int32_t cHostedWindowContext::OnMinimizing(intptr_t) {
  ::ShowWindow(m_window, SW_HIDE);
  if (sHostViewInfo* info = Info()) info->invisible = 1;
  return 1;
}

int32_t cHostedWindowContext::OnMoveSize(intptr_t) {
  sHostViewInfo* info = Info();
  if (!info) return 0;
  info->zoomed = ::IsZoomed(m_window) ? 1 : 0;
  // A zoomed window changes the flag alone, so the record keeps the last normal rectangle to go
  // back to. A window from (100, 50) to (500, 350) is stored as x 100, y 50, width 400, height
  // 300.
  if (!info->zoomed) {
    RECT r{};
    ::GetWindowRect(m_window, &r);
    info->x = static_cast<int16_t>(r.left);
    info->y = static_cast<int16_t>(r.top);
    info->width = static_cast<int16_t>(r.right - r.left);
    info->height = static_cast<int16_t>(r.bottom - r.top);
  }
  return 0;
}

int32_t cHostedWindowContext::PlaceWindow(RECT* rect) {
  // Both left and top must be unset for the main program to be asked; a rectangle with either one
  // set is left as it is and 1 is returned.
  if (!rect || rect->left != kHostUnsetPosition || rect->top != kHostUnsetPosition) return 1;
  const atrium::sHostRecord* host = m_manager ? m_manager->HostRecord() : nullptr;
  if (!host || !host->pfnGetDefaultWindowRect) return 1;
  int x = 0, y = 0, w = 0, h = 0;
  // The main program writes through the four pointers, passed as integers. An answer of 10, 20,
  // 300, 200 becomes the rectangle (10, 20, 310, 220), since RECT wants edges and not sizes.
  host->pfnGetDefaultWindowRect(reinterpret_cast<intptr_t>(&x), reinterpret_cast<intptr_t>(&y),
                                reinterpret_cast<intptr_t>(&w), reinterpret_cast<intptr_t>(&h), 0);
  *rect = RECT{x, y, x + w, y + h};
  return 0;
}

int32_t cHostedWindowContext::OnVisibility(intptr_t shown) {
  if (sHostViewInfo* info = Info()) info->invisible = shown ? 0 : 1;
  return 0;
}

int32_t cHostedWindowContext::OnActivation(intptr_t) {
  const atrium::sHostRecord* host = m_manager ? m_manager->HostRecord() : nullptr;
  // Requires the record, so a context that has been closed no longer reports activation.
  if (m_record && host) CtxCall(host->pfnActivateWindowView, reinterpret_cast<intptr_t>(m_window));
  return 0;
}

// The message view stays (hidden) for the next time the main program shows it; the other views
// leave the main program's window table, once.
int32_t cHostedWindowContext::OnClosing(intptr_t) {
  ::ShowWindow(m_window, SW_HIDE);
  if (m_kind == kViewErrors) {
    if (sHostViewInfo* info = Info()) info->invisible = 1;
    // Returns before unregistering, so the message view keeps its record and its place in the
    // manager's map.
    return 1;
  }
  if (!m_record) return 0;
  if (m_manager) m_manager->UnregisterContext(m_window);
  if (!m_record->kind) AssertionFailed("No host view kind", kCtxModule, 120);
  const atrium::sHostRecord* host = m_manager ? m_manager->HostRecord() : nullptr;
  if (host && m_record->kind)
    CtxCall(host->pfnRemoveDebugView, *m_record->kind, reinterpret_cast<intptr_t>(m_window));
  // Cleared last, since the kind byte is read through it just above. From here a second close
  // returns early and the destructor does not unregister again.
  m_record = nullptr;
  return 0;
}

// ---- the debugger windows' drop target ----

int32_t cDebugWindowDropTarget::QueryInterface(uint16_t id, void** out) {
  if (id == kIidDropTarget || id == kIidUnknown) {
    *out = static_cast<iViewDropTarget*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

bool cDebugWindowDropTarget::Accepts(HWND window) {
  // Assigned for refused windows too, so the record of an earlier window cannot decide a later
  // drag.
  m_record = m_manager ? m_manager->HostWindowRecordOf(window) : nullptr;
  return m_record != nullptr;
}

uint8_t cDebugWindowDropTarget::RememberedKind() const {
  // The main program's window record: its second word points at the view-kind byte.
  if (!m_record) return 0;
  const auto* handle = static_cast<const sHostRecordHandle*>(m_record);
  return handle->kind ? *handle->kind : 0;
}

uint32_t cDebugWindowDropTarget::CommandForHostKind(uint8_t kind) {
  switch (kind) {
    // The data window evaluates the drop (also without a document).
    case kHostKindData: return kCmdEvaluate;
    case kHostKindMemory: return kCmdMemory;
    case kHostKindAssembly: return kCmdAssembly;
    case kHostKindProcedure: return kCmdProcedure;
    case kHostKindBreakpoints: return kCmdToggleBreakpoint;
    default: return 0;
  }
}

bool cDebugWindowDropTarget::Takes(iUnknown* data) {
  iDragData* drag = DragDataOf(data);
  if (!drag) return false;
  cStr file;
  int32_t line = 0;
  const bool position = DragFileLine(drag, &file, &line) && file.GetLength() > 0;
  // The reference from DragDataOf is given back on the way out; file and line are locals and
  // outlive it.
  drag->Release();
  return position && CommandForHostKind(RememberedKind()) != 0;
}

int32_t cDebugWindowDropTarget::DragEnter(iUnknown* data, POINT point, uint32_t* effect) {
  // Set before DragOver, so the base class runs with the verdict on this drag and not on the
  // previous one.
  m_accepting = Takes(data);
  return DragOver(point, effect);
}

int32_t cDebugWindowDropTarget::DragOver(POINT point, uint32_t* effect) {
  return cDropTargetBase::DragOver(point, effect);
}

int32_t cDebugWindowDropTarget::Drop(iUnknown* data, POINT, uint32_t* effect) {
  *effect = 0;
  m_accepting = false;
  iDragData* drag = DragDataOf(data);
  if (!drag) return kQuillOk;
  cStr file;
  int32_t line = 0;
  // Read from the data again, because Takes keeps nothing but its yes or no.
  const bool position = DragFileLine(drag, &file, &line);
  drag->Release();
  if (!position) return kQuillOk;
  if (const uint32_t command = CommandForHostKind(RememberedKind())) {
    // Lives until the end of this block, so DoCommand must be finished with it when it returns. A
    // file that SetFile refuses runs no command.
    cCtxStackPosition where(m_manager ? m_manager->HostRecord() : nullptr);
    if (where.SetFile(cFileSpec(cFileSpec::kFile, file.GetText())) == kQuillOk) where.DoCommand(command, line, nullptr, 1);
  }
  *effect = 2;
  return kQuillOk;
}
