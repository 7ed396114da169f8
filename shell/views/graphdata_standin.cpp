// Stands in for the graphic data engine's graphs and walks (see graphdata.h) until the engine is
// built.
#include "graphdata.h"

#include <algorithm>

namespace atrium::GraphData {
namespace {
// Walks graphs through the procedures kept by Install and builds two fixed graphs to walk. A walk
// whose procedure is null does nothing, and HitNode then answers -1. No graph is held here, so
// DropGraph only counts its calls.
Procs g_gdProcs;
int g_gdDrops = 0;

void GdExtents(Graph& g) {
  if (g.nodes.empty()) return;
  g.minX = g.maxX = g.nodes[0].x;
  g.minY = g.maxY = g.nodes[0].y;
  for (const GraphNode& n : g.nodes) {
    g.minX = std::min(g.minX, n.x);
    g.maxX = std::max(g.maxX, n.x);
    g.minY = std::min(g.minY, n.y);
    g.maxY = std::max(g.maxY, n.y);
  }
}
}  // namespace

void Install(const Procs& procs) { g_gdProcs = procs; }

void DrawNodes(const Graph& g, int x0, int y0, int x1, int y1) {
  if (!g_gdProcs.drawNode) return;
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    const GraphNode& n = g.nodes[i];
    // The limits are inclusive and apply to the node's point, not to its box.
    if (n.x < x0 || n.x > x1 || n.y < y0 || n.y > y1) continue;
    g_gdProcs.drawNode(g, static_cast<int>(i), !n.noRightFace, !n.noBottomFace);
  }
}

void DrawArcs(const Graph& g) {
  if (!g_gdProcs.drawArc) return;
  for (const GraphArc& a : g.arcs) g_gdProcs.drawArc(g, a);
}

int HitNode(const Graph& g) {
  if (!g_gdProcs.hitNode) return -1;
  for (size_t i = 0; i < g.nodes.size(); ++i)
    if (g_gdProcs.hitNode(g, static_cast<int>(i))) return static_cast<int>(i);
  return -1;
}

void CollectSubgraphs(const Graph& g) {
  if (!g_gdProcs.collectSubgraph) return;
  for (size_t i = 0; i < g.nodes.size(); ++i)
    if (g.nodes[i].subgraph >= 0) g_gdProcs.collectSubgraph(g, static_cast<int>(i));
}

void DropGraph() { ++g_gdDrops; }
int DropCount() { return g_gdDrops; }

Graph ListFixture(int count) {
  Graph g;
  g.w = 2;
  g.h = 1;
  for (int i = 0; i < count; ++i) {
    GraphNode n;
    // Nodes stand 6 units apart, centred on 0: a count of 3 gives x -6, 0 and 6. With a half-width
    // of 2, that leaves a gap of 2 between boxes.
    n.x = static_cast<int16_t>(-3 * (count - 1) + 6 * i);
    n.y = 0;
    n.name = "node[" + std::to_string(i) + "]";
    n.type = "struct Node";
    n.value = std::to_string(10 * (i + 1));
    n.labelKind = 0;
    g.nodes.push_back(n);
    // Each node after the first is linked from the one before it, so 3 nodes give arcs 0 to 1 and
    // 1 to 2.
    if (i) g.arcs.push_back(GraphArc{i - 1, i, true});
  }
  GdExtents(g);
  return g;
}

Graph TreeFixture() {
  Graph g;
  g.w = 2;
  g.h = 1;
  const struct {
    int x, y, kind;
    const char* name;
    const char* value;
  } rows[] = {{0, 6, 1, "root", "0x0040A000"}, {-8, 0, 5, "left", ""}, {8, 0, 2, "right", "42"},
              {8, -6, 4, "bad", ""}, {-8, -6, 6, "alt", ""}};
  for (const auto& r : rows) {
    GraphNode n;
    n.x = static_cast<int16_t>(r.x);
    n.y = static_cast<int16_t>(r.y);
    n.labelKind = r.kind;
    n.name = r.name;
    n.value = r.value;
    n.type = "struct Tree";
    if (r.kind == 6) n.alt = "alternative text of the node";
    g.nodes.push_back(n);
  }
  // This index refers to the one list pushed to subgraphs below.
  g.nodes[1].subgraph = 0;
  // Arc ends are positions in rows, so reordering the rows changes the links. The last arc has no
  // arrowhead.
  g.arcs = {{0, 1, true}, {0, 2, true}, {2, 3, true}, {1, 4, false}};
  g.subgraphs.push_back(ListFixture(3));
  // The extents become -8 to 8 across and -6 to 6 down; the subgraph keeps its own.
  GdExtents(g);
  return g;
}
}  // namespace atrium::GraphData
