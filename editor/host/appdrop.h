// The application drop target of a browser document: files dropped with a copy are opened in
// the editor, objects dropped with a move are shown by the project commands; the drag source is
// always told nothing was moved.
#pragma once

#include "winman.h"

struct iDragData;
struct iProjectCommands;

// A drop target that takes nothing.
class cDropTargetBase : public iViewDropTarget {
 public:
  int32_t Drop(iUnknown*, POINT, uint32_t* effect) override {
    *effect = 0;
    return kQuillOk;
  }
  int32_t DragEnter(iUnknown*, POINT, uint32_t* effect) override {
    m_accepting = false;
    *effect = 0;
    return kQuillOk;
  }
  int32_t DragOver(POINT, uint32_t* effect) override {
    if (!m_accepting) *effect = 0;
    return kQuillOk;
  }
  int32_t DragLeave() override {
    m_accepting = false;
    return kQuillOk;
  }
  bool Accepting() const { return m_accepting; }

 protected:
  bool m_accepting = false;
};

class cAppDropTarget final : public cDropTargetBase {
 public:
  explicit cAppDropTarget(iUnknown* owner);
  ~cAppDropTarget();
  cAppDropTarget(const cAppDropTarget&) = delete;
  cAppDropTarget& operator=(const cAppDropTarget&) = delete;
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }
  int32_t Drop(iUnknown* data, POINT point, uint32_t* effect) override;
  int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) override;

 private:
  iUnknown* m_owner;
  iProjectCommands* m_project = nullptr;
  iUnknown* m_appCommands = nullptr;
  iBufferCommands* m_buffers = nullptr;
};
