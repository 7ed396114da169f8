// The edit pane's drag data: records rendered on demand.
#include "edpdrag.h"

#include <cstring>
#include <unordered_map>

#include "apphost.h"
#include "dragdata.h"
#include "winman.h"

#include "dbgutil.h"
#include "edblock.h"
#include "editprompt.h"
#include "edbufspec.h"
#include "edmarkers.h"
#include "edpane.h"
#include "resblock.h"

cPaneDragData::cPaneDragData(cEditPane* pane) : m_pane(pane) {
  if (!pane) AssertionFailed(nullptr, "edpdrag", __LINE__);
}

std::unique_ptr<sDragRecord> cPaneDragData::Render(uint32_t format) {
  if (!CanRender(format) || !m_pane || !m_pane->Buffer()) return nullptr;
  if (format == kDragFile) {
    auto r = std::make_unique<sFileDragRecord>();
    r->file = edbufspec::SpecOf(*m_pane->Buffer());
    r->format = format;
    m_rendered = 1;
    m_taken = format;
    return r;
  }
  if (format == kDragFileLine) {
    auto r = std::make_unique<sFileLineDragRecord>();
    r->file = edbufspec::SpecOf(*m_pane->Buffer());
    r->line = m_pane->State().cursorLine + 1;
    r->format = format;
    m_rendered = 1;
    m_taken = format;
    return r;
  }
  return nullptr;
}

bool cPaneDragData::GetTakenFormat(uint32_t* format) const {
  if (!m_rendered) return false;
  *format = m_taken;
  return true;
}

bool cTextDragData::CanRender(uint32_t format) const {
  bool block = m_pane && m_pane->BlockMarked();
  if (format == kDragText) return block;
  return !block && (format == kDragFile || format == kDragFileLine);
}

std::unique_ptr<sDragRecord> cTextDragData::Render(uint32_t format) {
  if (format != kDragText) return cPaneDragData::Render(format);
  if (!CanRender(format)) return nullptr;
  sEditBlock block;
  if (!m_pane->GetBlock(&block)) return nullptr;
  std::string text = edblock::GetBlockText(*m_pane->Buffer(), block);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  void* bytes = memory ? GlobalLock(memory) : nullptr;
  if (!bytes) {
    if (memory) GlobalFree(memory);
    GetEditPrompts()->PaneMessage("Not enough memory for copy");
    return nullptr;
  }
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  auto r = std::make_unique<sTextDragRecord>();
  r->memory = memory;
  r->format = format;
  m_rendered = 1;
  m_taken = format;
  return r;
}

bool cMarkerDragData::CanRender(uint32_t format) const {
  return format == kDragMarginMarker && edmarkers::MarkerDragSource() == m_pane && edmarkers::MarkerDragLine() != -1;
}

std::unique_ptr<sDragRecord> cMarkerDragData::Render(uint32_t format) {
  if (!CanRender(format)) return nullptr;
  auto r = std::make_unique<sMarginMarkerRecord>();
  r->format = format;
  r->file = edbufspec::SpecOf(*m_pane->Buffer());
  r->line = static_cast<uint32_t>(edmarkers::MarkerDragLine());
  int kind = edmarkers::MarkerDragKind();
  if (kind == 0) AssertionFailed(nullptr, "edpdrag", __LINE__);
  r->breakpoint = kind == edmarkers::kMarkerBreakpoint ? 1 : 0;
  if (kind == edmarkers::kMarkerExecution)
    r->executionKind = static_cast<uint32_t>(edmarkers::ExecutionKindOf(m_pane, r->line));
  if (kind == edmarkers::kMarkerBreakpoint)
    r->breakpointKind = static_cast<uint32_t>(edmarkers::BreakpointKindOf(m_pane, r->line));
  m_rendered = 1;
  m_taken = format;
  return r;
}

// ---- drags through the window manager's loop ----

namespace edpdrag {

namespace {

// The id under which a pane's data object answers itself, so that a pane's drop target knows
// text dragged from a pane.
constexpr uint16_t kIidPaneDataObject = 0x4550;

iPlugInWindows* g_windows = nullptr;
cEditPane* g_source = nullptr;

// The window manager: the one a test set, else the application's with a reference added.
iPlugInWindows* TakeWindows() {
  if (g_windows) {
    g_windows->AddRef();
    return g_windows;
  }
  return static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
}

// What the drag loop and its drop targets get: the pane's drag data, and for the windows that
// take files and source positions (the document, the debugger's windows) the same data as files
// and places. It lives on the stack of the press for the drag loop's call.
class cPaneDataObject final : public iDragData {
 public:
  cPaneDataObject(cPaneDragData* data, uint32_t allowed) : m_data(data), m_allowed(allowed) {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidPaneDataObject) {
      *out = this;
      return kQuillOk;
    }
    if (id == kIidUnknown || id == kIidDragData) {
      AddRef();
      *out = static_cast<iDragData*>(this);
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  BOOL HasFormat(int format) override {
    return (format == kDragFile || format == kDragFileLine) && m_data->CanRender(static_cast<uint32_t>(format));
  }
  std::unique_ptr<sDragRecord> GetData(int format) override {
    if (!HasFormat(format)) return nullptr;
    return m_data->Render(static_cast<uint32_t>(format));
  }
  cPaneDragData* Data() const { return m_data; }
  // The effect the drop gets: the one asked for when it is allowed, else the allowed one.
  uint32_t Effect(uint32_t asked) const {
    if (asked & m_allowed) return asked & m_allowed;
    return m_allowed & kEffectMove ? kEffectMove : m_allowed & kEffectCopy;
  }

 private:
  cPaneDragData* m_data;
  uint32_t m_allowed;
  uint32_t m_refs = 1;
};

cPaneDataObject* PaneDataOf(iUnknown* data) {
  void* out = nullptr;
  if (!data || data->QueryInterface(kIidPaneDataObject, &out) != kQuillOk) return nullptr;
  return static_cast<cPaneDataObject*>(out);
}

// A pane's window as a drop target: text dragged from a pane.
class cPaneDropTarget final : public iViewDropTarget {
 public:
  cPaneDropTarget(cEditPane* pane, HWND window) : m_pane(pane), m_window(window) {}
  // The window registered for the pane (the pane may have lost its handle by the time it goes).
  HWND Window() const { return m_window; }
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) override {
    m_object = PaneDataOf(data);
    m_accepting = m_object && g_source && m_object->Data()->CanRender(kDragText) && m_pane->CanAcceptDrop();
    // Other data is the view's to judge.
    m_foreign = !m_object && m_pane->View() && m_pane->View()->AcceptsForeignDrop(data);
    return DragOver(point, effect);
  }
  int32_t DragOver(POINT, uint32_t* effect) override {
    *effect = m_accepting ? m_object->Effect(*effect) : m_foreign ? (*effect & (kEffectCopy | kEffectMove)) : kEffectNone;
    return kQuillOk;
  }
  int32_t DragLeave() override {
    m_accepting = false;
    m_foreign = false;
    m_object = nullptr;
    return kQuillOk;
  }
  int32_t Drop(iUnknown* data, POINT point, uint32_t* effect) override {
    cPaneDataObject* object = PaneDataOf(data);
    m_accepting = false;
    m_foreign = false;
    m_object = nullptr;
    if (!object && m_pane->View() && m_pane->View()->TakeForeignDrop(data, point, *effect)) return kQuillOk;
    if (!object || !object->Data()->CanRender(kDragText)) {
      *effect = kEffectNone;
      return kQuillOk;
    }
    *effect = object->Effect(*effect);
    if (!m_pane->DropText(object->Data(), point, effect)) *effect = kEffectNone;
    return kQuillOk;
  }

 private:
  cEditPane* m_pane;
  HWND m_window;
  cPaneDataObject* m_object = nullptr;
  bool m_accepting = false;
  bool m_foreign = false;
};

std::unordered_map<cEditPane*, std::unique_ptr<cPaneDropTarget>>& Targets() {
  static std::unordered_map<cEditPane*, std::unique_ptr<cPaneDropTarget>> targets;
  return targets;
}

}  // namespace

cPaneDropSource::cPaneDropSource(int moveCursor, int copyCursor)
    : m_move(moveCursor), m_copy(copyCursor ? copyCursor : moveCursor) {}

int32_t cPaneDropSource::QueryInterface(uint16_t, void** out) {
  *out = nullptr;
  return kQuillNotAvailable;
}

int32_t cPaneDropSource::GiveFeedback(uint32_t effect) {
  HCURSOR cursor = effect == kEffectCopy   ? Load(m_copy)
                   : effect == kEffectMove ? Load(m_move)
                                           : NoDropCursor();
  SetCursor(cursor);
  return kQuillOk;
}

HCURSOR cPaneDropSource::Load(int id) {
  HCURSOR c = LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(id));
  return c ? c : LoadCursorA(nullptr, IDC_ARROW);
}

void SetWindowManager(iPlugInWindows* windows) { g_windows = windows; }

void RegisterPane(cEditPane* pane) {
  if (!pane || !pane->Window() || Targets().count(pane)) return;
  iPlugInWindows* windows = TakeWindows();
  if (!windows) return;
  auto target = std::make_unique<cPaneDropTarget>(pane, pane->Window());
  if (windows->RegisterWindow(pane->Window(), target.get()) == kQuillOk) Targets()[pane] = std::move(target);
  windows->Release();
}

void UnregisterPane(cEditPane* pane) {
  auto it = Targets().find(pane);
  if (it == Targets().end()) return;
  if (iPlugInWindows* windows = TakeWindows()) {
    windows->UnregisterWindow(it->second->Window());
    windows->Release();
  }
  Targets().erase(it);
}

cEditPane* DragSourcePane() { return g_source; }

int RunDrag(cEditPane* pane, cPaneDragData* data, int moveCursor, int copyCursor, uint32_t allowed, uint32_t* taken) {
  *taken = 0;
  iPlugInWindows* windows = TakeWindows();
  if (!windows) return cEditPane::kTextDragNotStarted;
  if (!windows->GetMainWindow()) {
    // No window to hold the mouse for the drag (the application's frame is not there yet).
    windows->Release();
    return cEditPane::kTextDragNotStarted;
  }
  cPaneDataObject object(data, allowed);
  cPaneDropSource source(moveCursor, copyCursor);
  g_source = pane;
  uint32_t effect = allowed;
  const int32_t answer = windows->DoDragDrop(&object, &source, &effect, nullptr);
  g_source = nullptr;
  windows->Release();
  if (answer == 1) return cEditPane::kTextDragNotStarted;
  uint32_t format = 0;
  if (data->GetTakenFormat(&format)) *taken = format;
  if (answer != kQuillOk || effect == kEffectNone) return cEditPane::kTextDragCancelled;
  return effect == kEffectCopy ? cEditPane::kTextDragCopied : cEditPane::kTextDragMoved;
}

}  // namespace edpdrag
