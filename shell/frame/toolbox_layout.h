// Toolbox records and geometry: the stored placement of a toolbox (72 bytes in the configuration
// file, written field by field), button sizes and bitmap names, the layout of buttons inside a
// toolbox and of toolboxes inside the four docks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace atrium::Toolbox {

enum DockSide : int32_t { DockTop = 0, DockBottom = 1, DockLeft = 2, DockRight = 3, DockNone = 4 };
constexpr int kMaxToolboxes = 8;
constexpr int kMaxButtons = 20;

// The settings of one toolbox; the members keep the file's order and offsets.
struct ToolboxPlacement {
  int16_t left, top, width, height;
  BYTE invisible;
  BYTE reserved9;
  BYTE reserved10[10];
  BYTE reserved20;
  BYTE reserved21;
  int16_t dockable;
  int32_t dock;
  int16_t captionHeight, sideMargin, buttonHeight, buttonWidth;
  int32_t buttonSize;
  int16_t labelHeight, floatingWidth, floatingHeight, floatingLeft, floatingTop;
  BYTE buttonVisible[kMaxButtons];
  BYTE sameInEveryWorkspace;
  BYTE padding;
};
static_assert(sizeof(ToolboxPlacement) == 72);
constexpr size_t kPlacementBytes = 72;
// Little-endian, byte for byte.
void WritePlacement(const ToolboxPlacement& p, BYTE out[kPlacementBytes]);
ToolboxPlacement ReadPlacement(const BYTE in[kPlacementBytes]);

struct ButtonSize {
  int height, width, labelHeight;
};
// Sizes 0 small, 1 medium, 2 large, for bitmap or text toolboxes.
ButtonSize SizeOf(int size, bool text);
// The resource name of a button bitmap: size letter, state letter ('u', 'd', 'm'), base name.
std::string BitmapName(int size, char state, const std::string& base);
// Rescales the placement's width and height for a new button size.
void ChangeButtonSize(ToolboxPlacement& p, int newSize, bool text);

// ---- Button layout ----
struct ButtonSpec {
  bool visible = true;
  bool groupBreak = false;
};
struct LayoutInput {
  int caption = 0, margin = 0;
  int buttonHeight = 16, buttonWidth = 16;
  int labelHeight = 0;  // text toolboxes
  bool sizingLeft = false, sizingTop = false;  // the edges being dragged
  std::vector<ButtonSpec> buttons;
};
struct LayoutResult {
  RECT rect{};
  std::vector<POINT> positions;  // top-left corner of each visible button (others 0, 0)
};
LayoutResult LayoutButtons(const LayoutInput& in, RECT rect);
// forWidth: lay out for the rectangle's width; otherwise the narrowest layout that keeps the
// rectangle's height.
LayoutResult FitRect(const LayoutInput& in, bool forWidth, RECT rect);

// ---- Docks ----
struct Dock {
  bool extentValid = false;
  RECT extent{};
  int count = 0;
  int ids[kMaxToolboxes] = {};
  RECT slots[kMaxToolboxes] = {};
};

// The four docks over a main window and work area. Toolboxes are named by an id of the caller's.
class DockSet {
 public:
  void Init(const RECT& mainWindow, const RECT& workArea);
  const Dock& dock(int side) const { return docks_[side]; }
  // The default 1-pixel extent of a dock.
  RECT DefaultExtent(int side) const;
  // The dock whose extent meets the rectangle (the current one first), or DockNone.
  int FindDockAt(const RECT& r, int current) const;
  // The docked size across the dock for a toolbox's button size.
  static int DockedDepth(int side, const ButtonSize& b, bool text);
  // Attaches a toolbox whose rectangle already has the docked shape. False when the dock is full.
  // The rectangle (updated to its slot) is answered in `placed`.
  bool Attach(int side, int id, RECT rect, RECT* placed = nullptr);
  void Detach(int id);
  int DockOf(int id) const;
  bool SlotOf(int id, RECT* out) const;
  // Re-lays out a dock: rows re-stacked from the inner edge, overlaps pulled back, wraps; the
  // bottom and right docks keep their outer edge.
  void LayoutDock(int side);
  void AdjustSideDocks();
  void MainWindowMoved(const RECT& mainWindow, const RECT& workArea);
  // The screen area the docks leave free.
  RECT FreeClientRect() const;
  // Moved toolboxes since the last call (id list).
  std::vector<int> TakeMoved();

 private:
  void InsertInDock(int side, int id, const RECT& r);
  Dock docks_[4];
  RECT main_{}, work_{};
  std::vector<int> moved_;
};

}  // namespace atrium::Toolbox
