// The graphs of the graphic data engine as the graphic data view sees them: nodes on a grid with
// labels and optional subgraphs, arcs between them, the extents and the node box size, and the
// engine's walks that call the view's drawing procedures back. The graphs come from the data
// graphic builder's grids (debugger/views/graph): the data view's Graphic Data Structure command
// builds one, it is turned into a Graph here and the graphic window shows it; clearing the window
// drops it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GraphGrid {
struct Grid;
}

namespace atrium {

struct GraphNode {
  int16_t x = 0, y = 0;
  std::string name, type, value, alt;
  int labelKind = 0;  // 0 to 6
  int subgraph = -1;  // index into the graph's subgraphs
  bool noRightFace = false, noBottomFace = false;  // the walk's face flags
};
struct GraphArc {
  int from = 0, to = 0;  // node indexes (-1: an invisible placeholder the line passes through)
  bool pointed = true;  // the target is pointed to: an arrowhead
  // the line's ends in grid units when they are given (clipped to the boxes' edges)
  bool hasEnds = false;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Graph {
  std::vector<GraphNode> nodes;
  std::vector<GraphArc> arcs;
  std::vector<Graph> subgraphs;
  int16_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  int16_t w = 1, h = 1;  // half-width and half-height of a node box in grid units
};

namespace GraphData {
// The four procedures the view installs for the walks.
struct Procs {
  void (*drawNode)(const Graph& g, int index, bool rightFace, bool bottomFace) = nullptr;
  void (*drawArc)(const Graph& g, const GraphArc& arc) = nullptr;
  bool (*hitNode)(const Graph& g, int index) = nullptr;
  void (*collectSubgraph)(const Graph& g, int index) = nullptr;
};
void Install(const Procs& procs);
// The nodes whose grid point lies in [x0, x1] by [y0, y1], then (DrawArcs) every arc.
void DrawNodes(const Graph& g, int x0, int y0, int x1, int y1);
void DrawArcs(const Graph& g);
// The first node the hit procedure accepts (-1: none).
int HitNode(const Graph& g);
void CollectSubgraphs(const Graph& g);
// The engine drops its graph (the view cleared it).
void DropGraph();
int DropCount();
// Sets a graph's extents from its nodes.
void SetExtents(Graph& g);
// A builder's grid as the view's graph: the visible boxes as nodes (their texts by category),
// the lines with their ends, nested grids as subgraphs. A pointer graph's large grid units are
// scaled down to boxes 2 by 1 units, as the tree form has them.
Graph FromGrid(const GraphGrid::Grid& grid);
// Shows a builder's grid in the graphic window (opened when it is not), or (null) clears it.
void Show(const GraphGrid::Grid* grid);
}  // namespace GraphData

}  // namespace atrium
