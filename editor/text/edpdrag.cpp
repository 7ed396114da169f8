// The edit pane's drag data: records rendered on demand.
#include "edpdrag.h"

#include <cstring>

#include "dbgutil.h"
#include "edblock.h"
#include "editprompt.h"
#include "edlmarks.h"
#include "edmarkers.h"
#include "edpane.h"

cPaneDragData::cPaneDragData(cEditPane* pane) : m_pane(pane) {
  if (!pane) AssertionFailed(nullptr, "edpdrag", __LINE__);
}

std::unique_ptr<sDragRecord> cPaneDragData::Render(uint32_t format) {
  if (!CanRender(format) || !m_pane || !m_pane->Buffer()) return nullptr;
  if (format == kDragFile) {
    auto r = std::make_unique<sFileDragRecord>();
    r->file = edlmarks::SpecOf(*m_pane->Buffer());
    r->format = format;
    m_rendered = 1;
    m_taken = format;
    return r;
  }
  if (format == kDragFileLine) {
    auto r = std::make_unique<sFileLineDragRecord>();
    r->file = edlmarks::SpecOf(*m_pane->Buffer());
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
  r->file = edlmarks::SpecOf(*m_pane->Buffer());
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
