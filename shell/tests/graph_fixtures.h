// Graphs of fixed shape for the graphic data view's tests: a linked list of `count` records
// across, and a small tree whose second node has a subgraph.
#pragma once

#include <string>

#include "graphdata.h"

namespace atrium::GraphFixtures {

inline Graph ListFixture(int count) {
  Graph g;
  g.w = 2;
  g.h = 1;
  for (int i = 0; i < count; ++i) {
    GraphNode n;
    n.x = static_cast<int16_t>(-3 * (count - 1) + 6 * i);
    n.y = 0;
    n.name = "node[" + std::to_string(i) + "]";
    n.type = "struct Node";
    n.value = std::to_string(10 * (i + 1));
    n.labelKind = 0;
    g.nodes.push_back(n);
    if (i) g.arcs.push_back(GraphArc{i - 1, i, true});
  }
  GraphData::SetExtents(g);
  return g;
}

inline Graph TreeFixture() {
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
  g.nodes[1].subgraph = 0;
  g.arcs = {{0, 1, true}, {0, 2, true}, {2, 3, true}, {1, 4, false}};
  g.subgraphs.push_back(ListFixture(3));
  GraphData::SetExtents(g);
  return g;
}

}  // namespace atrium::GraphFixtures
