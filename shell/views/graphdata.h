// The graphs of the graphic data engine as the graphic data view sees them: nodes on a grid with
// labels and optional subgraphs, arcs between them, the extents and the node box size, and the
// engine's walks that call the view's drawing procedures back. Until the engine is built these
// are stand-ins (graphdata_standin.cpp): graphs are given whole (a fixture list and a tree), the
// walks visit them in order, and dropping a graph is journalled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atrium {

struct GraphNode {
  int16_t x = 0, y = 0;
  std::string name, type, value, alt;
  int labelKind = 0;  // 0 to 6
  int subgraph = -1;  // index into the graph's subgraphs
  bool noRightFace = false, noBottomFace = false;  // the walk's face flags
};
struct GraphArc {
  int from = 0, to = 0;
  bool pointed = true;  // the target is pointed to: an arrowhead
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
// Fixture graphs: a linked list of `count` records across, and a small tree whose second node has
// a subgraph.
Graph ListFixture(int count);
Graph TreeFixture();
}  // namespace GraphData

}  // namespace atrium
