// The pointer graph: the memory blocks reachable from the current data item captured as nodes
// (each with the fields read from it, pointer fields linked to the fields they point to), then
// laid out in levels on a grid: cycles broken by reversing arcs, levels by longest path from the
// root, placeholders on arcs that skip levels, per level the order of fewest crossings among the
// nearest-neighbour tours, lines rerouted through the placeholders, boxes and lines placed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphgrid.h"
#include "graphsource.h"
#include "magma.h"

namespace GraphBuild {

// Captures the structure at the source's current item and lays it out into the grid (which the
// caller makes the box's nested graphic). The source's level and current item are unchanged.
// False when nothing could be laid out (the box then keeps its plain form).
bool Build(DataGraphic::Source& source, GraphGrid::Box* box, GraphGrid::Grid& grid);

// What the levels stage gives, for the layout and its tests: the level of every vertex (by
// vertex value), each level's final order (level 1 first), the placeholders made ("$1", ...),
// and the candidates each level had.
struct LevelResult {
  std::map<uint32_t, int> levelOf;
  std::vector<std::vector<Magma::Element>> orders;
  std::vector<Magma::Element> placeholders;
  std::vector<int> candidates;
  // The arcs after cycle breaking (before the set-aside and reversed arcs are put back), as
  // (start, end) vertex values: the graph the levels were assigned on.
  std::vector<std::pair<uint32_t, uint32_t>> acyclicArcs;
};
// Levels and orders of the graph (changed: placeholders inserted) with the given root set.
LevelResult Levels(Magma::Element graph, Magma::Element roots);

// The stages on their own (the graph changed in place).
void BreakCycles(Magma::Element graph, Magma::Element roots, Magma::Element setAside, Magma::Element reversed);
std::map<uint32_t, int> AssignLevels(Magma::Element graph);
// The crossings of order a of a level above order b of the next.
int Crossings(Magma::Element graph, const std::vector<Magma::Element>& a, const std::vector<Magma::Element>& b);
// The distance of two vertices of one level from their closures (up and down sets).
int Distance(Magma::Element upA, Magma::Element downA, Magma::Element upB, Magma::Element downB);
// The candidate orders of a level: the shortest nearest-neighbour tours over the distances.
std::vector<std::vector<int>> Tours(const std::vector<std::vector<int>>& distance);

// The grid coordinates of the layout: cell units and field positions for n levels whose levels
// hold (blocks, fields) with the given fields per block.
struct Placement {
  int cellW = 0, cellH = 0;
  std::vector<std::vector<std::pair<int, int>>> fields;  // per level, per field in order: (x, y)
};
Placement AssignCoordinates(const std::vector<std::vector<int>>& fieldsPerBlock);

}  // namespace GraphBuild
