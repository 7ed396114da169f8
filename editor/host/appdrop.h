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

// A window's drop target that scrolls the window while a drag rests in an edge band of its client
// area (11 pixels wide): one line 200 ms after the band is entered, then every 50 ms. The derived
// class sets the window and turns the scrolling on, and accepts its formats on enter and drop.
class cScrollingDropTarget : public iViewDropTarget {
 public:
  int32_t DragEnter(iUnknown*, POINT, uint32_t* effect) override;
  int32_t DragOver(POINT point, uint32_t* effect) override;
  int32_t DragLeave() override;
  int32_t Drop(iUnknown*, POINT, uint32_t* effect) override;
  // 1 while the point is in an edge band (scrolling when it has rested there long enough), else 0.
  virtual int32_t CheckAutoScroll(POINT screenPoint);  // 7

  // The edge band the drag is in: 0 none, 1 left, 2 right, 3 top, 4 bottom.
  int32_t Zone() const { return m_zone; }

 protected:
  bool m_accepting = false;
  bool m_autoScroll = false;
  int32_t m_zone = 0;
  HWND m_window = nullptr;
  uint32_t m_zoneStart = 0;
  uint32_t m_delay = 200;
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
