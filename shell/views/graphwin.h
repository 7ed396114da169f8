// The graphic data view (view kind 24, "Graphic Data"): a graph of the program's data drawn in a
// logical square of 0x7FFF by 0x7FFF units with y pointing up, every node a raised box with its
// label, every arc a line with an arrowhead; zooming by factors of two up to 32, scrolling,
// picking nodes and stepping into subgraphs. The graphs are the graphic data engine's
// (graphdata.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "graphdata.h"
#include "viewkinds.h"

namespace atrium {

// One graph shown (the root graph and each subgraph), 16-bit as the engine keeps it.
struct GraphFrame {
  const Graph* graph = nullptr;
  int current = 0;  // the current node
  int16_t posX = 0, posY = 0;
  int16_t cellW = 1, cellH = 1;
  int16_t shadowX = 0, shadowY = 0;
  int16_t boxW = 0, boxH = 0, halfW = 0, halfH = 0;
  int16_t zoomX = 1, zoomY = 1, zoomStepX = 2, zoomStepY = 2;
  int16_t originX = 0, originY = 0;
  int16_t extentX = 0, extentY = 0;  // the viewport extents of the whole square at the zoom
  int16_t maxLabel = 0;
  bool noLabels = false;
  int8_t fontSlot = 0;
};

namespace GraphWin {
constexpr int kKind = 24;
constexpr UINT kMsgGraphReady = 0x600, kMsgGraphBusy = 0x601;
enum : UINT {
  kShowPopup = 17700, kInformation = 17701, kSubgraph = 17702, kParent = 17703, kZoomPopup = 17800, kZoomIn = 17801,
  kZoomOut = 17802, kZoomReset = 17803, kClear = 17901
};
constexpr int kHelpContext = 57;
constexpr int kMaxZoom = 32;

// Building a frame for a graph (without the window).
GraphFrame BuildFrame(const Graph& g);
// Zoom in (each factor below 32 doubled), out (each from 2 up halved), reset (1, 1 and the position
// at the square's centre).
void ZoomIn(GraphFrame& f);
void ZoomOut(GraphFrame& f);
void ZoomReset(GraphFrame& f);
// The window origin that centres the point (16-bit arithmetic).
void CentreOn(GraphFrame& f, int x, int y);
// The label font slot of a box w by h device pixels (-1: no labels).
int LabelSlot(int w, int h);
// The arrowhead of an arc from (a, b) to (c, d): false when it is skipped, else the two barbs
// (offsets from (c, d)).
bool Arrowhead(int a, int b, int c, int d, int shadowX, POINT barbs[2]);
// The direction bucket of a slope t = |b - d| * 100 / |a - c| (1 to 9).
int Bucket(int t);
// The logical centre of a node.
POINT NodeCentre(const GraphFrame& f, const GraphNode& n);

// The module body: lists empty, no graph, cleared, no subgraphs, the drawing procedures installed.
void Init();
HWND Create(ViewPlacement* placement);
bool IsOwnCommand(UINT id);
// A finished graph from the engine: the frames built, the root current, 0x600 sent.
void SetGraph(HWND window, const Graph* graph);
void EnableCommands(bool on);
LRESULT CALLBACK KindProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// What the window holds, for its tests.
GraphFrame* Current();
GraphFrame* Root();
bool Cleared();
bool HasSubgraphs();
bool LastClickHit();
// The label font slot and the labels drawn by the last paint.
int LastFontSlot();
int LabelsDrawn();
// The graph colour slots 17 to 25 (node 19, arcs 18, labels by kind 21, 22, 17, 23, 20, 24, 25).
COLORREF SlotColour(int slot);
void SetSlotColour(int slot, COLORREF colour);
// The window colour of the view (its background).
COLORREF WindowColour();
void SetWindowColour(COLORREF colour);
// The view window (null when none is open).
HWND Window();
}  // namespace GraphWin

}  // namespace atrium
