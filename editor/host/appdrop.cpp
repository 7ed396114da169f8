// The application drop target of a browser document (see appdrop.h).
#include "appdrop.h"

#include "dbgutil.h"

#include "apphost.h"
#include "dragdata.h"
#include "projcmds.h"
#include "quilltrace.h"

// Handles drags over a document and over windows that scroll at their edges. cAppDropTarget
// collects its interfaces when built, accepts a drag by its formats on enter, and on drop passes a
// file to the buffer commands or an object to the project commands. cScrollingDropTarget refuses
// drags until a derived class accepts them; DragOver then calls CheckAutoScroll, which keeps the
// zone and its timing between calls.
cAppDropTarget::cAppDropTarget(iUnknown* owner) : m_owner(owner) {
  void* out = nullptr;
  if (owner->QueryInterface(kIidBrowserParse, &out) == kQuillOk) m_project = static_cast<iProjectCommands*>(out);
  m_appCommands = static_cast<iUnknown*>(GetAppInterface(kIidAppCommands));
  m_buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
}

// The owner is not released, since no reference was taken on it; it must outlive this target.
cAppDropTarget::~cAppDropTarget() {
  QuillTrace("destroy document drop target");
  if (m_buffers) m_buffers->Release();
  if (m_appCommands) m_appCommands->Release();
  if (m_project) m_project->Release();
}

int32_t cAppDropTarget::DragEnter(iUnknown* data, POINT, uint32_t* effect) {
  iDragData* d = DragDataOf(data);
  m_accepting = d && (d->HasFormat(kDragFormatFile) || d->HasFormat(kDragFormatMember));
  if (d) d->Release();
  if (!m_accepting) *effect = 0;
  return kQuillOk;
}

int32_t cAppDropTarget::Drop(iUnknown* data, POINT point, uint32_t* effect) {
  iDragData* d = DragDataOf(data);
  if (d && *effect == 1) {
    cStr path;
    // A file is tried first; the member object is looked at only if there is no file format or no
    // buffer commands.
    if (d->HasFormat(kDragFormatFile) && m_buffers) {
      if (DragFile(d, &path)) m_buffers->OpenFile(path.GetText(), 0x74F, -1, nullptr);
    } else if (iUnknown* member = DragObject(d, kDragFormatMember)) {
      if (m_project) m_project->TakeDroppedObject(24, member, point);
      // The reference from DragObject is given back even when no project commands took the object.
      member->Release();
    }
  } else if (d && *effect == 2) {
    if (iUnknown* member = DragObject(d, kDragFormatMember)) {
      if (m_project) m_project->TakeDroppedObject(22, member, point);
      member->Release();
    }
  }
  if (d) d->Release();
  // The drag source never removes what it dragged.
  *effect = 0;
  m_accepting = false;
  return kQuillOk;
}

// ---- the scrolling drop target ----

int32_t cScrollingDropTarget::DragEnter(iUnknown*, POINT, uint32_t* effect) {
  m_accepting = false;
  *effect = 0;
  m_zone = 0;
  return kQuillOk;
}

int32_t cScrollingDropTarget::DragOver(POINT point, uint32_t* effect) {
  if (!m_accepting)
    *effect = 0;
  else if (m_autoScroll)
    CheckAutoScroll(point);
  return kQuillOk;
}

int32_t cScrollingDropTarget::DragLeave() {
  m_zone = 0;
  m_accepting = false;
  return kQuillOk;
}

int32_t cScrollingDropTarget::Drop(iUnknown*, POINT, uint32_t* effect) {
  *effect = 0;
  return kQuillOk;
}

int32_t cScrollingDropTarget::CheckAutoScroll(POINT screenPoint) {
  constexpr int kBand = 11;
  if (!m_autoScroll) {
    AssertionFailed("Auto-scroll is not enabled", "dragdrop", 60);
    m_zone = 0;
    return 0;
  }
  RECT client{};
  GetClientRect(m_window, &client);
  // In a 200 by 100 client area the inner part spans x 11 to 188 and y 11 to 88, so (5, 50) gives
  // zone 1 and the corner (5, 5) gives zone 3.
  const RECT inner{client.left + kBand, client.top + kBand, client.right - kBand, client.bottom - kBand};
  POINT p = screenPoint;
  ScreenToClient(m_window, &p);
  int32_t zone = 0;
  const bool inClient = p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
  const bool inInner = p.x >= inner.left && p.x < inner.right && p.y >= inner.top && p.y < inner.bottom;
  if (inClient && !inInner) {
    if (p.x < inner.left) zone = 1;
    if (p.x >= inner.right) zone = 2;
    // A corner takes the vertical zone.
    if (p.y < inner.top) zone = 3;
    if (p.y >= inner.bottom) zone = 4;
    if (!zone) AssertionFailed("No scroll zone", "dragdrop", 80);
  }
  if (!zone) {
    m_zone = 0;
    return 0;
  }
  const uint32_t now = GetTickCount();
  // Entering a band or changing bands only starts the clock; scrolling needs a later call more
  // than 200 ms on.
  if (zone != m_zone) {
    m_zoneStart = now;
    m_delay = 200;
  } else if (now - m_zoneStart > m_delay) {
    const UINT message = zone <= 2 ? WM_HSCROLL : WM_VSCROLL;
    // SB_LINEUP and SB_LINEDOWN have the same values as SB_LINELEFT and SB_LINERIGHT, so they
    // serve both directions.
    const WPARAM code = zone == 1 || zone == 3 ? SB_LINEUP : SB_LINEDOWN;
    SendMessageA(m_window, message, code, 0);
    // The clock is read again so that the time spent scrolling does not count towards the next 50
    // ms.
    m_zoneStart = GetTickCount();
    m_delay = 50;
  }
  m_zone = zone;
  return 1;
}
