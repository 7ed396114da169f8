// Drag data objects: what a drag offers its drop target (see dragdata.h).
#include "dragdata.h"

#include <cstring>

// The block is length + 1 bytes, so 5 bytes of text take 6 and bytes[5] holds the closing zero.
// The text is copied by length and may hold zeros itself; with length 0, text is not read and may
// be null.
std::unique_ptr<sTextDragRecord> MakeTextDragRecord(const char* text, size_t length) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, length + 1);
  if (!memory) return nullptr;
  auto* bytes = static_cast<char*>(GlobalLock(memory));
  if (!bytes) {
    // Until the record takes the handle it belongs to this function, so a failed lock has to free
    // it here.
    GlobalFree(memory);
    return nullptr;
  }
  if (length) std::memcpy(bytes, text, length);
  bytes[length] = 0;
  GlobalUnlock(memory);
  auto record = std::make_unique<sTextDragRecord>();
  record->format = kDragFormatText;
  record->memory = memory;
  return record;
}

// A non-null result comes from QueryInterface and carries a reference that the caller must
// release.
iDragData* DragDataOf(iUnknown* data) {
  void* out = nullptr;
  if (!data || data->QueryInterface(kIidDragData, &out) != kQuillOk) return nullptr;
  return static_cast<iDragData*>(out);
}

bool DragFile(iDragData* data, cStr* path) {
  if (!data || !data->HasFormat(kDragFormatFile)) return false;
  std::unique_ptr<sDragRecord> record = data->GetData(kDragFormatFile);
  // The cast gives null for a missing record as well as for one of another type, so one test
  // covers both.
  auto* file = dynamic_cast<sFileDragRecord*>(record.get());
  if (!file || !file->file.GetPathPtr()) return false;
  *path = file->file.GetPathPtr();
  return true;
}

bool DragFileLine(iDragData* data, cStr* path, int32_t* line) {
  if (!data || !data->HasFormat(kDragFormatFileLine)) return false;
  std::unique_ptr<sDragRecord> record = data->GetData(kDragFormatFileLine);
  auto* place = dynamic_cast<sFileLineDragRecord*>(record.get());
  if (!place || !place->file.GetPathPtr()) return false;
  *path = place->file.GetPathPtr();
  *line = static_cast<int32_t>(place->line);
  return true;
}

iUnknown* DragObject(iDragData* data, int format) {
  if (!data || !data->HasFormat(format)) return nullptr;
  std::unique_ptr<sDragRecord> record = data->GetData(format);
  auto* object = dynamic_cast<sObjectDragRecord*>(record.get());
  if (!object || !object->object) return nullptr;
  iUnknown* out = object->object;
  // Taken out before the record is destroyed at the return, so whatever reference the record held
  // passes to the caller.
  object->object = nullptr;
  return out;
}

int32_t cDragDataObject::QueryInterface(uint16_t id, void** out) {
  if (id == kIidUnknown || id == kIidDragData) {
    AddRef();
    *out = static_cast<iDragData*>(this);
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

uint32_t cDragDataObject::Release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const uint32_t left = --m_refs;
  if (!left) delete this;
  return left;
}
