// The drag data of an edit pane: what a drag from a pane offers the drop target (a file, a place
// in a file, the marked block's text, a margin marker) and renders only when the target asks, and
// which format the target took.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "dragdata.h"
#include "filespec.h"
#include "winman.h"

class cEditPane;

// Formats of the drag protocol.
constexpr uint32_t kDragFile = 2;
constexpr uint32_t kDragFileLine = 3;
constexpr uint32_t kDragText = 4;
constexpr uint32_t kDragMarginMarker = 7;

struct sMarginMarkerRecord : sDragRecord {
  cFileSpec file;
  uint32_t line = 0;  // from 0
  uint32_t breakpoint = 0;
  uint32_t executionKind = 0;
  uint32_t breakpointKind = 0;
};

class cPaneDragData {
 public:
  explicit cPaneDragData(cEditPane* pane);
  virtual ~cPaneDragData() = default;
  // A new record of the format (the caller's from then on), or null when refused.
  virtual std::unique_ptr<sDragRecord> Render(uint32_t format);
  virtual bool CanRender(uint32_t format) const { return format == kDragFile || format == kDragFileLine; }
  // When something was rendered: the format taken.
  bool GetTakenFormat(uint32_t* format) const;

 protected:
  cEditPane* m_pane;
  uint32_t m_taken = 0xCDCD;
  uint32_t m_rendered = 0;
};

// A marked block's text (while a block is marked), or the file and its cursor line (while none is).
class cTextDragData final : public cPaneDragData {
 public:
  using cPaneDragData::cPaneDragData;
  std::unique_ptr<sDragRecord> Render(uint32_t format) override;
  bool CanRender(uint32_t format) const override;
};

// A margin marker, while a marker drag from a pane runs.
class cMarkerDragData final : public cPaneDragData {
 public:
  using cPaneDragData::cPaneDragData;
  std::unique_ptr<sDragRecord> Render(uint32_t format) override;
  bool CanRender(uint32_t format) const override;
};

// Drags out of a pane in the running program: the window manager's drag loop (interface 44)
// carries the pane's drag data to the window under the mouse, and every pane's window is a drop
// target of that loop (text dragged from a pane drops into it).
namespace edpdrag {

// Drop effects of the drag protocol.
constexpr uint32_t kEffectNone = 0;
constexpr uint32_t kEffectCopy = 1;
constexpr uint32_t kEffectMove = 2;

// Editor cursors of a drag: text moved, text copied, a debug drag (file and line).
constexpr int kCursorTextMove = 740;
constexpr int kCursorTextCopy = 741;
constexpr int kCursorDebugDrag = 743;

// A drag's source: shows the editor library's cursor of the effect the drop would have (the
// arrow when the library holds none), the no-drop cursor for none.
class cPaneDropSource final : public iDropSource {
 public:
  // The cursors of a move and of a copy (0: the move's).
  cPaneDropSource(int moveCursor, int copyCursor);
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t GiveFeedback(uint32_t effect) override;
  // The editor library's cursor of that id, the arrow when it holds none.
  static HCURSOR Load(int id);

 private:
  int m_move;
  int m_copy;
};

// The window manager the drags go through: the application's (null: the application's
// interface 44, looked up at each drag); a test may set its own.
void SetWindowManager(iPlugInWindows* windows);

// The pane's window takes drops (registered with the window manager while the pane lives).
void RegisterPane(cEditPane* pane);
void UnregisterPane(cEditPane* pane);

// The pane whose drag of text or file and line runs (null: none), and whether one runs.
cEditPane* DragSourcePane();

// Runs a drag of the data from the pane: the cursors shown for a move and for a copy (0: the
// other one), the effects allowed. Answers cEditPane::eTextDrag: not started (the mouse was
// released before it moved far enough; no window manager), cancelled (dropped nowhere, refused,
// Escape), moved or copied (the effect the drop target gave back, the data's taken format in
// *taken, 0 when none).
int RunDrag(cEditPane* pane, cPaneDragData* data, int moveCursor, int copyCursor, uint32_t allowed, uint32_t* taken);

}  // namespace edpdrag
