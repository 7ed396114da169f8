#include "appdrop.h"

#include "apphost.h"
#include "dragdata_standin.h"
#include "projcmds_standin.h"
#include "quilltrace.h"

namespace {

iDragData* AppDropDataOf(iUnknown* data) {
  void* out = nullptr;
  if (!data || data->QueryInterface(kIidDragDataStandin, &out) != kQuillOk) return nullptr;
  return static_cast<iDragData*>(out);
}

}  // namespace

cAppDropTarget::cAppDropTarget(iUnknown* owner) : m_owner(owner) {
  void* out = nullptr;
  if (owner->QueryInterface(kIidBrowserParse, &out) == kQuillOk) m_project = static_cast<iProjectCommands*>(out);
  m_appCommands = static_cast<iUnknown*>(GetAppInterface(kIidAppCommands));
  m_buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
}

cAppDropTarget::~cAppDropTarget() {
  QuillTrace("destroy document drop target");
  if (m_buffers) m_buffers->Release();
  if (m_appCommands) m_appCommands->Release();
  if (m_project) m_project->Release();
}

int32_t cAppDropTarget::DragEnter(iUnknown* data, POINT, uint32_t* effect) {
  iDragData* d = AppDropDataOf(data);
  m_accepting = d && (d->HasFormat(kDragFormatFile) || d->HasFormat(kDragFormatObject) ||
                      (d->HasFormat(kDragFormatLocated) && d->HasSourceLocation()));
  if (d) d->Release();
  if (!m_accepting) *effect = 0;
  return kQuillOk;
}

int32_t cAppDropTarget::Drop(iUnknown* data, POINT point, uint32_t* effect) {
  iDragData* d = AppDropDataOf(data);
  if (d && *effect == 1) {
    cStr path;
    if (d->HasFormat(kDragFormatFile) && m_buffers) {
      if (d->GetFilePath(&path)) m_buffers->OpenFile(path.GetText(), 0x74F, -1, nullptr);
    } else if (d->HasFormat(kDragFormatLocated)) {
      if (iUnknown* object = d->GetObject(kDragFormatLocated)) {
        if (m_project) m_project->TakeDroppedObject(24, object, point);
        object->Release();
      }
    }
  } else if (d && *effect == 2) {
    const int format = d->HasFormat(kDragFormatObject) ? kDragFormatObject
                       : d->HasFormat(kDragFormatLocated) ? kDragFormatLocated : -1;
    if (format >= 0) {
      if (iUnknown* object = d->GetObject(format)) {
        if (m_project) m_project->TakeDroppedObject(format == kDragFormatObject ? 21 : 22, object, point);
        object->Release();
      }
    }
  }
  if (d) d->Release();
  // The drag source never removes what it dragged.
  *effect = 0;
  m_accepting = false;
  return kQuillOk;
}
