// Drag data: what a drag offers its drop target. The drag's source makes a drag data object
// (cDragData) that tells which formats it can give and gives one on request, as a new message
// (a sDragRecord) the receiver owns. Drop targets see the drag through iDragData, the data
// object that the window manager's drag loop carries.
//
// Formats: 0 an entity's name, 2 a file, 3 a file and line, 4 a text block (a global memory
// block with the text and its terminating zero), 5 a member (the member entity).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "filespec.h"
#include "quillids.h"
#include "str.h"

enum : uint16_t { kIidDragData = 64 };
enum : int {
  kDragFormatName = 0,
  kDragFormatFile = 2,
  kDragFormatFileLine = 3,
  kDragFormatText = 4,
  kDragFormatMember = 5,
};

// The message a format answers with. The word is the format's own (the text block's memory).
struct sDragRecord {
  virtual ~sDragRecord() = default;
  uint32_t format = 0;
};
struct sNameDragRecord : sDragRecord {
  cStr name;
};
struct sFileDragRecord : sDragRecord {
  cFileSpec file;
};
struct sFileLineDragRecord : sFileDragRecord {
  uint32_t line = 0;  // from 1
};
// Owns a global memory block with the text, zero-terminated.
struct sTextDragRecord : sDragRecord {
  sTextDragRecord() = default;
  sTextDragRecord(const sTextDragRecord&) = delete;
  sTextDragRecord& operator=(const sTextDragRecord&) = delete;
  ~sTextDragRecord() override {
    if (memory) GlobalFree(memory);
  }
  HGLOBAL memory = nullptr;
};
// Holds a reference on the object it carries.
struct sObjectDragRecord : sDragRecord {
  sObjectDragRecord() = default;
  sObjectDragRecord(const sObjectDragRecord&) = delete;
  sObjectDragRecord& operator=(const sObjectDragRecord&) = delete;
  ~sObjectDragRecord() override {
    if (object) object->Release();
  }
  iUnknown* object = nullptr;
};

// A text block record holding `text` and its terminating zero; null when no memory is left.
std::unique_ptr<sTextDragRecord> MakeTextDragRecord(const char* text, size_t length);

// The drag data base: gives nothing.
class cDragData {
 public:
  virtual ~cDragData() = default;
  // A new message of the format, or null.
  virtual std::unique_ptr<sDragRecord> GetData(int) { return nullptr; }
  virtual bool CanProvide(int) const { return false; }
};

// The data object the drag loop carries to its drop targets.
struct iDragData : iUnknown {
  virtual BOOL HasFormat(int format) = 0;
  // A new message of the format (the caller's from then on), or null.
  virtual std::unique_ptr<sDragRecord> GetData(int format) = 0;
};

// The data object of `data` with a reference added, or null.
iDragData* DragDataOf(iUnknown* data);
// The file of format 2 (possibly an empty name); false when the data gives none.
bool DragFile(iDragData* data, cStr* path);
// The file and line of format 3 (possibly an empty name); false when the data gives none.
bool DragFileLine(iDragData* data, cStr* path, int32_t* line);
// The object of a format with a reference added, or null.
iUnknown* DragObject(iDragData* data, int format);

// A counted data object over a drag data object it owns.
class cDragDataObject final : public iDragData {
 public:
  explicit cDragDataObject(std::unique_ptr<cDragData> data) : m_data(std::move(data)) {}
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  BOOL HasFormat(int format) override { return m_data && m_data->CanProvide(format); }
  std::unique_ptr<sDragRecord> GetData(int format) override {
    return m_data ? m_data->GetData(format) : nullptr;
  }
  cDragData* Data() const { return m_data.get(); }

 private:
  ~cDragDataObject() = default;
  std::unique_ptr<cDragData> m_data;
  uint32_t m_refs = 1;
};
