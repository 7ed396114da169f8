// The graphic data engine's graphs and walks for the graphic data view (graphdata.h).
#include "graphdata.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "datagraphic.h"
#include "datawin.h"
#include "graphgrid.h"
#include "graphwin.h"
#include "wnclass.h"
#include "workspace_views.h"

namespace atrium::GraphData {
namespace {
// Converts the builder's grids to Graph values for the graphic window and walks graphs through the
// view's procedures. Install keeps those procedures and registers Show with the data window. Show
// converts a grid with FromGrid, keeps the result in g_gdShown and gives the window its address. A
// walk whose procedure is null does nothing, and HitNode then answers -1.
Procs g_gdProcs;
int g_gdDrops = 0;
// The window receives this object's address, so the graph must outlast the call to Show.
Graph g_gdShown;  // the graph the window holds

constexpr UINT kGdGotoGraphic = 209;

// Halves round away from zero: 5 over a unit of 2 gives 3, and -5 gives -3. A unit below 1 counts
// as 1.
int16_t GdScale(int v, int unit) { return int16_t(std::lround(double(v) / std::max(unit, 1))); }

}  // namespace

void Install(const Procs& procs) {
  g_gdProcs = procs;
  DataWin::SetGraphicHost({[](const GraphGrid::Grid* grid) { Show(grid); },
                           [](const std::string& title, const std::string& text) {
                             MessageBoxA(WnClass::MainWindow(), text.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
                           }});
  // the data view's Memory brings the memory view forward
  DataWin::SetGotoView([](unsigned id) { WorkspaceViews::GotoView(id); });
}

void DrawNodes(const Graph& g, int x0, int y0, int x1, int y1) {
  if (!g_gdProcs.drawNode) return;
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    const GraphNode& n = g.nodes[i];
    // The bounds are inclusive and test the node's point alone, so a box that merely reaches into
    // the range is not drawn.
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

void DropGraph() {
  ++g_gdDrops;
  g_gdShown = Graph{};
  DataGraphic::Release();
}
int DropCount() { return g_gdDrops; }

// Starting from the first node rather than 0 keeps the extents right when all nodes lie on one
// side of the origin. Box sizes are not included, and an empty graph keeps the extents it had.
void SetExtents(Graph& g) {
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

Graph FromGrid(const GraphGrid::Grid& grid) {
  Graph out;
  // grid units per view unit: the boxes become 2 by 1 (the tree form's own size)
  const int sx = grid.cellW > 2 ? grid.cellW / 2 : 1, sy = grid.cellH > 1 ? grid.cellH : 1;
  // With cellW 40 and cellH 10, sx is 20 and sy is 10, so the box becomes 2 by 1 and a box at x 60
  // lands at 3.
  out.w = int16_t(std::max(1, grid.cellW / sx));
  out.h = int16_t(std::max(1, grid.cellH / sy));
  // Lines name their ends by box address, so this map turns them into node indexes once all boxes
  // are numbered.
  std::map<const GraphGrid::Box*, int> index;
  std::vector<std::pair<int, int>> joinedAbove;  // (node, x) of boxes touching the box above
  GraphGrid::ForEachBox(grid, false, [&](GraphGrid::Box& b, bool columnJoined, bool rowJoined) {
    GraphNode n;
    n.x = GdScale(b.x, sx);
    n.y = GdScale(b.y, sy);
    n.name = b.name;
    const GraphGrid::BoxText* t = b.text;
    // A box without text gets kind 6 and an empty alt.
    n.labelKind = t ? t->category : 6;
    if (t) {
      n.type = t->typeText;
      n.value = t->valueText;
      if (n.labelKind == 6) n.alt = t->valueText;
    }
    n.noRightFace = rowJoined;
    if (b.nested && b.nestedGrid) {
      // The index is taken before the push, so it is the slot the nested graph will fill. Each
      // nested grid is scaled by its own cell size.
      n.subgraph = int(out.subgraphs.size());
      out.subgraphs.push_back(FromGrid(*b.nestedGrid));
    }
    index[&b] = int(out.nodes.size());
    if (columnJoined) joinedAbove.push_back({int(out.nodes.size()), 0});
    out.nodes.push_back(n);
  });
  // a box with a box right above it: that box's bottom face would lie on it
  for (const auto& [i, unused] : joinedAbove) {
    // Centres of touching boxes are two half-heights apart. With h 1, a joined box at y 0 removes
    // the bottom face of a node at the same x and y 2. This waits until all nodes exist, whatever
    // order the boxes came in.
    const GraphNode& n = out.nodes[size_t(i)];
    for (GraphNode& m : out.nodes)
      if (m.x == n.x && m.y == n.y + 2 * out.h) m.noBottomFace = true;
  }
  GraphGrid::ForEachLine(grid, [&](const GraphGrid::Line& l) {
    GraphArc a;
    auto from = index.find(l.from), to = index.find(l.to);
    // An end whose box the walk above did not visit becomes -1.
    a.from = from == index.end() ? -1 : from->second;
    a.to = to == index.end() ? -1 : to->second;
    a.pointed = l.to && !l.to->invisible;
    a.hasEnds = true;
    a.x1 = GdScale(l.x1, sx);
    a.y1 = GdScale(l.y1, sy);
    a.x2 = GdScale(l.x2, sx);
    a.y2 = GdScale(l.y2, sy);
    out.arcs.push_back(a);
  });
  SetExtents(out);
  return out;
}

void Show(const GraphGrid::Grid* grid) {
  if (!grid) {
    g_gdShown = Graph{};
    if (GraphWin::Window()) GraphWin::SetGraph(GraphWin::Window(), nullptr);
    return;
  }
  g_gdShown = FromGrid(*grid);
  WorkspaceViews::GotoView(kGdGotoGraphic);  // opens the window or brings it to the front
  // The window is looked up again after GotoView, since it may not have existed before.
  if (GraphWin::Window()) GraphWin::SetGraph(GraphWin::Window(), &g_gdShown);
}

}  // namespace atrium::GraphData
