// The graphic data display's engine: the element store, the grid, the layered layout (its levels
// checked against networkx) and the data graphic builder over a data tree of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datagraphic.h"
#include "graphbuild.h"
#include "graphgrid.h"
#include "magma.h"

namespace {
using Magma::Element;

// ---- The element store ----

TEST(Magma, InterningAndUnsignedKeyOrder) {
  Magma::InitInterning();
  Element a = Magma::NewVertex("node"), b = Magma::NewVertex("node"), c = Magma::NewVertex("nodeXXXXXXXXlong");
  EXPECT_TRUE(Magma::EqualVertex(a, b));
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(Magma::VertexName(c), "nodeXXXXXXX");  // 11 characters kept
  Element set = Magma::NewSet(Magma::kVertex);
  Magma::Add(set, a);
  Magma::Add(set, b);
  EXPECT_EQ(Magma::Cardinality(set), 1);
  // arcs: a->c and c->a differ, a->c twice is one
  const Element ac = Magma::ConsArc(a, c), ca = Magma::ConsArc(c, a);
  EXPECT_NE(ac.value, ca.value);
  EXPECT_EQ(Magma::ConsArc(a, c).value, ac.value);
  EXPECT_EQ(Magma::InitVertex(ac).value, a.value);
  EXPECT_EQ(Magma::FinalVertex(ac).value, c.value);
  // integers are keyed as unsigned words: -1 comes after 5
  Element ints = Magma::NewSet(Magma::kInteger);
  Magma::Add(ints, Magma::NewInteger(-1));
  Magma::Add(ints, Magma::NewInteger(5));
  const std::vector<Element> members = Magma::Members(ints);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(Magma::GetInteger(members[0]), 5);
  EXPECT_EQ(Magma::GetInteger(members[1]), -1);
  EXPECT_FALSE(Magma::InSet(ints, Magma::NewInteger(7)));
  EXPECT_TRUE(Magma::InSet(ints, Magma::NewInteger(-1)));
  // the difference with itself is empty, the union with an empty set a copy
  Element empty = Magma::NewSet(Magma::kInteger);
  Element d = Magma::Difference(ints, ints), u = Magma::Union(ints, empty);
  EXPECT_TRUE(Magma::SetIsEmpty(d));
  EXPECT_TRUE(Magma::EqualMagma(u, ints));
  EXPECT_NE(u.value, ints.value);
  for (Element* e : {&set, &ints, &empty, &d, &u}) Magma::Dispose(*e);
  Magma::FreeInterning();
}

TEST(Magma, ArraysEnterTheDefaultOfAnIndexRead) {
  const size_t live = Magma::LiveObjects();
  Magma::InitInterning();
  Element a = Magma::NewArray1(Magma::kVertex, Magma::kInteger);
  const Element v = Magma::NewVertex("v"), w = Magma::NewVertex("w");
  Magma::StoreArray1(a, w, Magma::NewInteger(3));
  EXPECT_EQ(Magma::GetInteger(Magma::LoadArray1(a, v)), 0);  // never stored: the default, now entered
  Element keys = Magma::Indexes(a);
  EXPECT_EQ(Magma::Cardinality(keys), 2);
  Magma::StoreArray1(a, w, Magma::NewInteger(9));
  EXPECT_EQ(Magma::GetInteger(Magma::LoadArray1(a, w)), 9);
  // an array of sets: reading a missing line gives an empty set that stays
  Element sets = Magma::NewArray2(Magma::kInteger, Magma::kInteger, Magma::SetOf(Magma::kVertex));
  Element cell = Magma::LoadArray2(sets, Magma::NewInteger(1), Magma::NewInteger(2));
  Magma::Add(cell, v);
  EXPECT_EQ(Magma::Cardinality(Magma::LoadArray2(sets, Magma::NewInteger(1), Magma::NewInteger(2))), 1);
  Element columns = Magma::ColumnsOfLine(sets, Magma::NewInteger(1));
  EXPECT_EQ(Magma::Cardinality(columns), 1);
  for (Element* e : {&a, &keys, &sets, &columns}) Magma::Dispose(*e);
  Magma::FreeInterning();
  EXPECT_EQ(Magma::LiveObjects(), live);  // nested sets freed with their array
}

TEST(Magma, KindChecksReportTheirTexts) {
  Magma::InitInterning();
  const Element v = Magma::NewVertex("v"), i = Magma::NewInteger(1);
  Element list = Magma::NewList(Magma::kVertex), set = Magma::NewSet(Magma::kVertex), ints = Magma::NewSet(Magma::kInteger);
  Element a1 = Magma::NewArray1(Magma::kVertex, Magma::kInteger), a2 = Magma::NewArray2(Magma::kVertex, Magma::kInteger, Magma::kInteger);
  const struct {
    std::function<void()> call;
    const char* text;
  } rows[] = {
      {[&] { Magma::StoreArray1(a1, i, i); }, "StoreArray1Err : Index type is not the array index type"},
      {[&] { Magma::StoreArray2(a2, i, i, i); }, "StoreArray2Err : LineIndex type is not the array line index type"},
      {[&] { Magma::StoreArray2(a2, v, v, i); }, "StoreArray2Err : ColIndex type is not the array column index type"},
      {[&] { Magma::LoadArray2(a2, i, i); }, "LoadArray2Err : LineIndex type is not the array line index type"},
      {[&] { Magma::LoadArray2(a2, v, v); }, "LoadArray2Err : ColIndex type is not the array column index type"},
      {[&] { Element x = i; Magma::DisposeVertex(x); }, "DisposeVertexErr : Element is not of type Vertex"},
      {[&] { Magma::EqualVertex(v, i); }, "EqualVertexErr : Elements are not both of type Vertex"},
      {[&] { Magma::VertexName(i); }, "VertexNameErr : Element is not of type Vertex"},
      {[&] { Magma::ConsArc(v, i); }, "ConsArcErr : Elements are not both of type Vertex"},
      {[&] { Element x = v; Magma::DisposeArc(x); }, "DisposeArcErr : Element is not of type Arc"},
      {[&] { Magma::InitVertex(v); }, "InitVertexErr : Element is not of type Arc"},
      {[&] { Magma::FinalVertex(v); }, "FinalVertexErr : Element is not of type Arc"},
      {[&] { Element x = v; Magma::DisposeInteger(x); }, "DisposeIntegerErr : Element is not of type Integer"},
      {[&] { Magma::GetInteger(v); }, "GetIntegerErr : Element is not of type Integer"},
      {[&] { Element x = v; Magma::PutInteger(x, 1); }, "PutIntegerErr : Element is not of type Integer"},
      {[&] { Magma::Put(list, i); }, "PutErr : Element type is not the list element type"},
      {[&] { Magma::Get(list); }, "GetErr : List is empty"},
      {[&] { Magma::EqualMagma(list, ints); }, "EqualMagmaErr : Lists elements are not of the same type"},
      {[&] { Magma::Add(set, i); }, "AddErr : Element type is not the set element type"},
      {[&] { Magma::Sub(set, i); }, "SubErr : Element type is not the set element type"},
      {[&] { Magma::Union(set, ints); }, "UnionErr : Set elements are not of the same type"},
      {[&] { Magma::Intersect(set, ints); }, "IntersectErr : Set elements are not of the same type"},
      {[&] { Magma::Difference(set, ints); }, "DifferenceErr : Set elements are not of the same type"},
      {[&] { Magma::InSet(set, i); }, "InSetErr : Element type is not the set element type"},
  };
  for (const auto& r : rows) {
    Magma::ClearErrors();
    r.call();
    EXPECT_EQ(Magma::ErrorCount(), 1) << r.text;
    EXPECT_EQ(Magma::FirstError(), r.text);
  }
  Magma::ClearErrors();
  Magma::Put(list, v);
  Magma::Add(set, v);
  EXPECT_EQ(Magma::ErrorCount(), 0);
  for (Element* e : {&list, &set, &ints, &a1, &a2}) Magma::Dispose(*e);
  Magma::FreeInterning();
}

TEST(Magma, PathsAndCycles) {
  Magma::InitInterning();
  Element g = Magma::NewGraph();
  const Element a = Magma::NewVertex("a"), b = Magma::NewVertex("b"), c = Magma::NewVertex("c");
  for (const Element& v : {a, b, c}) Magma::Add(Magma::Vertices(g), v);
  Magma::Add(Magma::Arcs(g), Magma::ConsArc(a, b));
  Magma::Add(Magma::Arcs(g), Magma::ConsArc(b, c));
  EXPECT_TRUE(Magma::PathExists(g, a, c));
  EXPECT_FALSE(Magma::PathExists(g, c, a));
  EXPECT_FALSE(Magma::OnCycle(g, a));
  Magma::Add(Magma::Arcs(g), Magma::ConsArc(c, a));
  EXPECT_TRUE(Magma::OnCycle(g, b));
  Element preds = Magma::Predecessors(g, a);
  ASSERT_EQ(Magma::Cardinality(preds), 1);
  EXPECT_EQ(Magma::Members(preds)[0].value, c.value);
  Magma::Dispose(preds);
  Magma::Dispose(g);
  Magma::FreeInterning();
}

// ---- The grid ----

TEST(Grid, InsertLinesClippingAndCentring) {
  auto g = GraphGrid::Create();
  g->cellW = 2;
  g->cellH = 1;
  GraphGrid::Box* first = GraphGrid::NewBox(*g, "first", GraphGrid::NewText(*g));
  GraphGrid::Box* second = GraphGrid::NewBox(*g, "second", GraphGrid::NewText(*g));
  first->x = second->x = -100;
  first->y = second->y = 4;
  GraphGrid::InsertBox(*g, first);
  GraphGrid::InsertBox(*g, second);
  EXPECT_EQ(GraphGrid::BoxAt(*g, -100, 4), first);
  GraphGrid::Box* right = GraphGrid::NewBox(*g, "right", GraphGrid::NewText(*g));
  right->x = 100;
  right->y = 0;
  GraphGrid::InsertBox(*g, right);
  GraphGrid::AddLine(*g, first, right, 1, 2, 3, 4);
  GraphGrid::AddLine(*g, first, right, 9, 9, 9, 9);
  ASSERT_EQ(g->lines.size(), 1u);
  EXPECT_EQ(g->lines.begin()->second.x1, 1);
  GraphGrid::Centre(*g);  // boxes from x -100 to 100: every x moves by -1
  EXPECT_EQ(first->x, -101);
  EXPECT_EQ(right->x, 99);
  EXPECT_EQ(g->lines.begin()->second.x1, 0);
  EXPECT_EQ(GraphGrid::FirstX(*g) + GraphGrid::LastX(*g), -2);
  EXPECT_EQ(GraphGrid::BoxAt(*g, 99, GraphGrid::FirstY(*g)), right);

  // clipping: the same column goes vertically in direction 0 too; one position stays; an
  // invisible end has no offset
  const struct {
    int x1, y1, x2, y2;
    bool fromInvisible, toInvisible;
    int direction;
    int want[4];
  } rows[] = {
      {0, 0, 10, 0, false, false, 0, {2, 0, 8, 0}},
      {0, 0, 0, 10, false, false, 0, {0, 1, 0, 9}},
      {0, 0, 10, 10, false, false, 1, {0, 1, 10, 9}},
      {5, 5, 5, 5, false, false, 0, {5, 5, 5, 5}},
      {0, 0, 10, 0, true, false, 0, {0, 0, 8, 0}},
      {10, 3, 0, 3, false, true, 0, {8, 3, 0, 3}},
      {0, 0, 10, 0, false, false, 2, {0, 0, 10, 0}},
  };
  for (const auto& r : rows) {
    int x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
    GraphGrid::ClipLine(x1, y1, x2, y2, r.fromInvisible, r.toInvisible, 2, 1, r.direction);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>(r.want, r.want + 4))) << r.x1 << "," << r.y1;
  }
}

TEST(Grid, ExtentsAndJoinedBoxes) {
  auto g = GraphGrid::Create();
  g->cellW = 2;
  g->cellH = 1;
  GraphGrid::NoteX(*g, -330);
  GraphGrid::NoteY(*g, -170);
  EXPECT_EQ(g->maxX, -330);
  EXPECT_EQ(g->fMaxX, -330);
  EXPECT_EQ(g->minX, -340);
  EXPECT_EQ(g->minY, -170);
  EXPECT_EQ(g->fMinY, -170);
  EXPECT_EQ(g->maxY, -160);
  // boxes two cell units apart touch: the lower one's column flag, the left one's row flag (also
  // beside an invisible one, which itself never has them)
  const int at[][2] = {{0, 0}, {0, 2}, {4, 0}, {0, 6}};
  for (const auto& p : at) {
    GraphGrid::Box* b = GraphGrid::NewBox(*g, std::to_string(p[0]) + "," + std::to_string(p[1]), GraphGrid::NewText(*g));
    b->x = int16_t(p[0]);
    b->y = int16_t(p[1]);
    GraphGrid::InsertBox(*g, b);
  }
  GraphGrid::Box* hidden = GraphGrid::NewBox(*g, "hidden", GraphGrid::NewText(*g));
  hidden->x = 8;
  hidden->invisible = true;
  GraphGrid::InsertBox(*g, hidden);
  std::vector<std::string> seen;
  GraphGrid::ForEachBox(*g, false, [&](GraphGrid::Box& b, bool column, bool row) {
    seen.push_back(b.name + (column ? " c" : "") + (row ? " r" : ""));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0,0 c r", "0,2", "0,6", "4,0 r"}));
  int all = 0;
  GraphGrid::ForEachBox(*g, true, [&](GraphGrid::Box& b, bool column, bool row) {
    ++all;
    if (b.invisible) {
      EXPECT_FALSE(column || row);
    }
  });
  EXPECT_EQ(all, 5);
}

// ---- The layered layout ----

// A graph of the store from arcs between named vertices.
using ArcList = std::vector<std::pair<std::string, std::string>>;
struct TestGraph {
  Element g;
  std::map<std::string, Element> v;
  explicit TestGraph(const std::vector<std::pair<std::string, std::string>>& arcs, std::vector<std::string> extra = {}) {
    g = Magma::NewGraph();
    for (const auto& name : extra) vertex(name);
    for (const auto& [a, b] : arcs) Magma::Add(Magma::Arcs(g), Magma::ConsArc(vertex(a), vertex(b)));
  }
  Element vertex(const std::string& name) {
    auto it = v.find(name);
    if (it != v.end()) return it->second;
    const Element e = Magma::NewVertex(name);
    Magma::Add(Magma::Vertices(g), e);
    v[name] = e;
    return e;
  }
};

TEST(Layout, ALongArcGetsAPlaceholderPerLevelCrossed) {
  Magma::InitInterning();
  // a -> b -> c -> d, and a -> d from level 1 to level 4
  TestGraph t(ArcList{{"a", "b"}, {"b", "c"}, {"c", "d"}, {"a", "d"}});
  Element roots = Magma::NewSet(Magma::kVertex);
  Magma::Add(roots, t.v["a"]);
  const GraphBuild::LevelResult r = GraphBuild::Levels(t.g, roots);
  EXPECT_EQ(r.levelOf.at(t.v["a"].value), 1);
  EXPECT_EQ(r.levelOf.at(t.v["d"].value), 4);
  ASSERT_EQ(r.placeholders.size(), 2u);
  EXPECT_EQ(Magma::VertexName(r.placeholders[0]), "$1");
  EXPECT_EQ(Magma::VertexName(r.placeholders[1]), "$2");
  EXPECT_EQ(r.levelOf.at(r.placeholders[0].value), 3);
  EXPECT_EQ(r.levelOf.at(r.placeholders[1].value), 2);
  // the long arc is now the chain a -> $2 -> $1 -> d
  const Element arcs = Magma::Arcs(t.g);
  EXPECT_FALSE(Magma::InSet(arcs, Magma::ConsArc(t.v["a"], t.v["d"])));
  EXPECT_TRUE(Magma::InSet(arcs, Magma::ConsArc(t.v["a"], r.placeholders[1])));
  EXPECT_TRUE(Magma::InSet(arcs, Magma::ConsArc(r.placeholders[1], r.placeholders[0])));
  EXPECT_TRUE(Magma::InSet(arcs, Magma::ConsArc(r.placeholders[0], t.v["d"])));
  // every arc joins adjacent levels now
  for (const Element& a : Magma::Members(arcs))
    EXPECT_EQ(std::abs(r.levelOf.at(Magma::InitVertex(a).value) - r.levelOf.at(Magma::FinalVertex(a).value)), 1);
  // the orders hold each level's vertices: b and $2 share level 2
  ASSERT_EQ(r.orders.size(), 4u);
  EXPECT_EQ(r.orders[1].size(), 2u);
  Magma::Dispose(roots);
  Magma::Dispose(t.g);
  Magma::FreeInterning();
}

TEST(Layout, DistancesToursCrossingsAndCoordinates) {
  Magma::InitInterning();
  // the distance: min(|up Δ up'| + |down Δ down'|, 32) * 1000 / |all|
  Element u1 = Magma::NewSet(Magma::kVertex), u2 = Magma::NewSet(Magma::kVertex), d1 = Magma::NewSet(Magma::kVertex),
          d2 = Magma::NewSet(Magma::kVertex);
  Magma::Add(u1, Magma::NewVertex("p"));
  Magma::Add(u2, Magma::NewVertex("p"));
  Magma::Add(u2, Magma::NewVertex("q"));
  Magma::Add(d1, Magma::NewVertex("r"));
  EXPECT_EQ(GraphBuild::Distance(u1, d1, u2, d2), 2 * 1000 / 3);
  EXPECT_EQ(GraphBuild::Distance(u1, d1, u1, d1), 0);
  Element big1 = Magma::NewSet(Magma::kVertex), big2 = Magma::NewSet(Magma::kVertex);
  for (int i = 0; i < 40; ++i) Magma::Add(i % 2 ? big1 : big2, Magma::NewVertex("v" + std::to_string(i)));
  EXPECT_EQ(GraphBuild::Distance(big1, d2, big2, d2), 32 * 1000 / 40);  // capped at 32
  for (Element* e : {&u1, &u2, &d1, &d2, &big1, &big2}) Magma::Dispose(*e);

  // tours: from every vertex the nearest next; the shortest ones, in the order made
  const std::vector<std::vector<int>> d = {{32767, 1, 5}, {1, 32767, 2}, {5, 2, 32767}};
  const auto tours = GraphBuild::Tours(d);
  // lengths: from 0: 0,1,2 = 1+2+5; from 1: 1,0,2 = 1+5+2; from 2: 2,1,0 = 2+1+5 (all 8)
  EXPECT_EQ(tours, (std::vector<std::vector<int>>{{0, 1, 2}, {1, 0, 2}, {2, 1, 0}}));
  EXPECT_EQ(GraphBuild::Tours({{32767}}), (std::vector<std::vector<int>>{{0}}));

  // crossings: a1-b2 and a2-b1 cross once; either level turned round, none cross
  TestGraph t(ArcList{{"a1", "b2"}, {"a2", "b1"}, {"a1", "b1"}});
  EXPECT_EQ(GraphBuild::Crossings(t.g, {t.v["a1"], t.v["a2"]}, {t.v["b1"], t.v["b2"]}), 1);
  EXPECT_EQ(GraphBuild::Crossings(t.g, {t.v["a2"], t.v["a1"]}, {t.v["b1"], t.v["b2"]}), 0);
  EXPECT_EQ(GraphBuild::Crossings(t.g, {t.v["a1"], t.v["a2"]}, {t.v["b2"], t.v["b1"]}), 0);
  TestGraph x(ArcList{{"a1", "b3"}, {"a2", "b2"}, {"a3", "b1"}});  // three lines all crossing
  EXPECT_EQ(GraphBuild::Crossings(x.g, {x.v["a1"], x.v["a2"], x.v["a3"]}, {x.v["b1"], x.v["b2"], x.v["b3"]}), 3);
  Magma::Dispose(x.g);
  TestGraph u(ArcList{{"a1", "b1"}, {"a2", "b2"}});
  EXPECT_EQ(GraphBuild::Crossings(u.g, {u.v["a1"], u.v["a2"]}, {u.v["b1"], u.v["b2"]}), 0);
  EXPECT_EQ(GraphBuild::Crossings(u.g, {u.v["a1"], u.v["a2"]}, {u.v["b2"], u.v["b1"]}), 1);
  Magma::Dispose(t.g);
  Magma::Dispose(u.g);
  Magma::FreeInterning();

  // coordinates: a single block of one field sits at x 0; two levels of 1 and 2 blocks
  const GraphBuild::Placement one = GraphBuild::AssignCoordinates({{1}});
  ASSERT_EQ(one.fields.size(), 1u);
  EXPECT_EQ(one.fields[0][0].first, 0);
  EXPECT_EQ(one.cellW, 8191);
  EXPECT_EQ(one.cellH, 8191);
  EXPECT_EQ(one.fields[0][0].second, 16383 - 8191 - (32766 - 16382) / 2);
  const GraphBuild::Placement two = GraphBuild::AssignCoordinates({{2}, {1, 3}});
  EXPECT_EQ(two.cellW, 16383 / 4);
  EXPECT_EQ(two.cellH, 16383 / 8);
  const int h = 16383 / 8, fh = 2 * h;
  EXPECT_EQ(two.fields[0][0].first, -16383 + 32766 / 3);
  EXPECT_EQ(two.fields[1][0].first, -16383 + 2 * (32766 / 3));
  const int gap = (32766 - 4 * fh) / 3;
  EXPECT_EQ(two.fields[1][0].second, 16383 - h - gap);
  EXPECT_EQ(two.fields[1][1].second, 16383 - h - gap - fh - gap);
  EXPECT_EQ(two.fields[1][3].second, 16383 - h - gap - fh - gap - 2 * fh);
}

// Runs python3 with networkx on the arcs; the generations as sets of names, or an empty list
// when python3 or networkx is missing.
bool RunNetworkx(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& arcs,
                 const std::vector<std::string>& vertices, std::vector<std::set<std::string>>* out) {
  const std::string script = dir + "/levels.py", input = dir + "/arcs.txt", output = dir + "/levels.txt";
  std::ofstream(script) << "import sys, networkx as nx\n"
                           "g = nx.DiGraph()\n"
                           "for line in open(sys.argv[1]):\n"
                           "    p = line.split()\n"
                           "    if len(p) == 1: g.add_node(p[0])\n"
                           "    elif len(p) == 2: g.add_edge(p[0], p[1])\n"
                           "with open(sys.argv[2], 'w') as f:\n"
                           "    for gen in nx.topological_generations(g): f.write(' '.join(sorted(gen)) + '\\n')\n";
  {
    std::ofstream f(input);
    for (const auto& v : vertices) f << v << "\n";
    for (const auto& [a, b] : arcs) f << a << " " << b << "\n";
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const char* argv[] = {"python3", script.c_str(), input.c_str(), output.c_str(), nullptr};
    execvp("python3", const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::set<std::string> level;
    for (std::string w; words >> w;) level.insert(w);
    out->push_back(level);
  }
  return true;
}

bool NetworkxThere() {
  const pid_t pid = fork();
  if (pid == 0) {
    const char* argv[] = {"python3", "-c", "import networkx", nullptr};
    execvp("python3", const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Layout, LevelsAfterCycleBreakingAgreeWithNetworkx) {
  if (!NetworkxThere()) GTEST_SKIP() << "python3 with networkx is not installed";
  char tmpl[] = "graphlevelsXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> arcs;
    std::vector<std::string> alone;
  } rows[] = {
      {"chain", {{"r", "a"}, {"a", "b"}, {"b", "c"}}, {}},
      {"diamond", {{"r", "a"}, {"r", "b"}, {"a", "c"}, {"b", "c"}}, {}},
      {"long arc", {{"r", "a"}, {"a", "b"}, {"b", "c"}, {"r", "c"}}, {}},
      {"cycle", {{"r", "a"}, {"a", "b"}, {"b", "c"}, {"c", "a"}}, {}},
      {"back to the root", {{"r", "a"}, {"a", "b"}, {"b", "r"}}, {}},
      {"mutual", {{"r", "a"}, {"a", "r"}, {"a", "b"}, {"b", "a"}}, {}},
      {"two cycles", {{"r", "a"}, {"a", "b"}, {"b", "a"}, {"b", "c"}, {"c", "d"}, {"d", "b"}, {"r", "d"}}, {}},
      {"unreachable", {{"r", "a"}, {"x", "y"}, {"y", "x"}}, {"z"}},
  };
  for (const auto& row : rows) {
    Magma::InitInterning();
    TestGraph t(row.arcs, [&] {
      std::vector<std::string> names{"r"};
      for (const auto& n : row.alone) names.push_back(n);
      return names;
    }());
    Element roots = Magma::NewSet(Magma::kVertex), setAside = Magma::NewSet(Magma::kArc), reversed = Magma::NewSet(Magma::kArc);
    Magma::Add(roots, t.v["r"]);
    GraphBuild::BreakCycles(t.g, roots, setAside, reversed);
    std::vector<std::pair<std::string, std::string>> acyclic;
    for (const Element& a : Magma::Members(Magma::Arcs(t.g)))
      acyclic.push_back({Magma::VertexName(Magma::InitVertex(a)), Magma::VertexName(Magma::FinalVertex(a))});
    std::vector<std::string> names;
    for (const auto& [n, e] : t.v) names.push_back(n);
    const std::map<uint32_t, int> levels = GraphBuild::AssignLevels(t.g);
    std::vector<std::set<std::string>> ours;
    for (const auto& [n, e] : t.v) {
      const int l = levels.at(e.value);
      if (int(ours.size()) < l) ours.resize(size_t(l));
      ours[size_t(l - 1)].insert(n);
    }
    std::vector<std::set<std::string>> theirs;
    ASSERT_TRUE(RunNetworkx(dir, acyclic, names, &theirs)) << row.name;
    EXPECT_EQ(ours, theirs) << row.name;
    EXPECT_EQ(levels.at(t.v["r"].value), 1) << row.name;  // the root is a source
    for (Element* e : {&roots, &setAside, &reversed, &t.g}) Magma::Dispose(*e);
    Magma::FreeInterning();
  }
}

// ---- The data graphic builder over a data tree of the test's own ----

// A data tree: nodes with children (a pointer's children are its target's members); memory for
// the strings.
class FakeTree : public DataGraphic::Source {
 public:
  struct Node {
    DataGraphic::Item item;
    std::vector<int> children;
  };
  std::vector<Node> nodes;
  std::map<uint32_t, uint8_t> memory;
  std::set<uint32_t> unreadable;
  std::vector<std::pair<std::vector<int>, uint32_t>> levels;  // the levels entered and their current items

  int Add(const std::string& name, const std::string& type, uint8_t kind, uint32_t addr, std::vector<int> children = {},
          uint32_t target = 0) {
    Node n;
    n.item.name = name;
    n.item.type = type;
    n.item.kind = kind;
    n.item.addr = dbg::FlatAddr(addr);
    n.item.target = dbg::FlatAddr(target);
    n.item.value = std::to_string(addr);
    n.children = std::move(children);
    nodes.push_back(n);
    return int(nodes.size() - 1);
  }
  void Root(std::vector<int> items) { levels = {{std::move(items), 1}}; }

  uint32_t Count() override { return uint32_t(levels.back().first.size()); }
  uint32_t Current() override { return levels.back().second; }
  void Select(uint32_t n) override { levels.back().second = n; }
  bool GetItem(uint32_t n, DataGraphic::Item* out) override {
    if (n < 1 || n > Count()) return false;
    *out = nodes[size_t(levels.back().first[n - 1])].item;
    return true;
  }
  uint16_t Enter() override {
    const Node& n = nodes[size_t(levels.back().first[Current() - 1])];
    if (n.children.empty()) return 24;
    levels.push_back({n.children, 1});
    return 0;
  }
  uint16_t Leave() override {
    if (levels.size() <= 1) return 24;
    levels.pop_back();
    return 0;
  }
  bool Readable(const dbg::TargetAddrRec& a) override { return !unreadable.count(a.offset); }
  bool ReadChar(const dbg::TargetAddrRec& a, uint8_t* c) override {
    auto it = memory.find(a.offset);
    if (it == memory.end()) return false;
    *c = it->second;
    return true;
  }
};

// The boxes of a grid as "name@x,y" in the grid's order, and its nested grids' names.
std::vector<std::string> Boxes(const GraphGrid::Grid& g) {
  std::vector<std::string> out;
  GraphGrid::ForEachBox(g, false, [&](GraphGrid::Box& b, bool, bool) { out.push_back(b.name); });
  return out;
}

// Names of the boxes from top to bottom in one column.
std::vector<std::string> Column(const GraphGrid::Grid& g, int x) {
  std::vector<std::string> out;
  auto c = g.columns.find(int16_t(x));
  if (c == g.columns.end()) return out;
  for (auto it = c->second.rbegin(); it != c->second.rend(); ++it) out.push_back(it->second->name);
  return out;
}

int CountNamed(const GraphGrid::Grid& g, const std::string& name) {
  int n = 0;
  GraphGrid::ForEachBox(g, false, [&](GraphGrid::Box& b, bool, bool) { n += b.name == name; });
  return n;
}

TEST(DataGraphic, ArraysShowElevenThenDotsAndTheLast) {
  for (int count : {11, 12}) {
    FakeTree t;
    std::vector<int> elements;
    for (int i = 0; i < count; ++i) elements.push_back(t.Add("[" + std::to_string(i) + "]", "int", 2, 0x1000 + 4 * uint32_t(i)));
    const int array = t.Add("counts", "int [" + std::to_string(count) + "]", 22, 0x1000, elements);
    t.Root({array});
    GraphGrid::Grid* g = nullptr;
    EXPECT_EQ(DataGraphic::Create(t, &g).code, 0);
    ASSERT_NE(g, nullptr);
    const GraphGrid::Box* box = nullptr;
    GraphGrid::ForEachBox(*g, false, [&](GraphGrid::Box& b, bool, bool) {
      if (b.name == "counts") box = &b;
    });
    ASSERT_NE(box, nullptr);
    std::vector<std::string> want{"counts"};
    for (int i = 0; i < std::min(count, 11); ++i) want.push_back("[" + std::to_string(i) + "]");
    if (count == 12) {
      want.push_back("...");
      want.push_back("[11]");
    }
    EXPECT_EQ(Column(*g, box->x), want) << count;
    EXPECT_EQ(t.levels.size(), 1u);  // the tree is back at its level
  }
}

// A circular singly linked list of three nodes: the back link's box ends in "-->", every node
// drawn once.
TEST(DataGraphic, CircularListShowsEachElementOnce) {
  FakeTree t;
  const uint32_t a = 0x2000, b = 0x2010, c = 0x2020;
  // the members of each node: value, next (the next's members come through the pointer)
  std::vector<int> members[3];
  const uint32_t addr[3] = {a, b, c};
  int valueNode[3], nextNode[3];
  for (int i = 0; i < 3; ++i) valueNode[i] = t.Add("value", "int", 2, addr[i]);
  for (int i = 0; i < 3; ++i) nextNode[i] = t.Add("next", "struct Node *", 8, addr[i] + 4, {}, addr[(i + 1) % 3]);
  for (int i = 0; i < 3; ++i) t.nodes[size_t(nextNode[i])].children = {valueNode[(i + 1) % 3], nextNode[(i + 1) % 3]};
  const int list = t.Add("list", "struct Node *", 8, 0x3000, {valueNode[0], nextNode[0]}, a);
  for (int n : {list, nextNode[0], nextNode[1], nextNode[2]}) t.nodes[size_t(n)].item.pointsToStructure = true;
  t.Root({list});
  GraphGrid::Grid* g = nullptr;
  ASSERT_EQ(DataGraphic::Create(t, &g).code, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(CountNamed(*g, "list"), 1);
  EXPECT_EQ(CountNamed(*g, "value"), 3);
  EXPECT_EQ(CountNamed(*g, "next"), 2);
  EXPECT_EQ(CountNamed(*g, "next-->"), 1);
  // a chain to the right: each element a column of its link over its value, 10 apart
  std::vector<int> xs;
  for (const auto& [x, column] : g->columns) xs.push_back(x);
  ASSERT_EQ(xs.size(), 4u);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 10);
  EXPECT_EQ(Column(*g, xs[1]), (std::vector<std::string>{"next", "value"}));
  EXPECT_EQ(Column(*g, xs[3]), (std::vector<std::string>{"next-->", "value"}));
  // lines: the list to the first link, each link to the next; the back link leads nowhere
  EXPECT_EQ(g->lines.size(), 3u);
}

TEST(DataGraphic, CharacterArraysAreQuoted) {
  FakeTree t;
  const std::string twenty = "abcdefghijklmnopqrst";
  for (size_t i = 0; i < twenty.size(); ++i) t.memory[0x4000 + uint32_t(i)] = uint8_t(twenty[i]);
  for (size_t i = 0; i < 4; ++i) t.memory[0x5000 + uint32_t(i)] = uint8_t("abc"[i]);
  const struct {
    uint32_t addr;
    uint16_t length;
    bool invalid;
    const char* want;
  } rows[] = {
      {0x4000, 20, false, "\"abcdefghijklmn.."},
      {0x4000, 14, false, "\"abcdefghijklmn\""},
      {0x5000, 4, false, "\"abc\""},
      {0x4000, 20, true, "\".."},
  };
  for (const auto& r : rows) {
    DataGraphic::Item item;
    item.addr = dbg::FlatAddr(r.addr);
    item.charArray = true;
    item.length = r.length;
    item.invalid = r.invalid;
    EXPECT_EQ(DataGraphic::QuotedString(t, item), r.want) << r.want;
  }
  // in a graphic: the array's box carries the quote as its name, and no element boxes
  std::vector<int> chars;
  for (int i = 0; i < 20; ++i) chars.push_back(t.Add("[" + std::to_string(i) + "]", "char", 0, 0x4000 + uint32_t(i)));
  const int name = t.Add("name", "char [20]", 22, 0x4000, chars);
  t.nodes[size_t(name)].item.charArray = true;
  t.nodes[size_t(name)].item.length = 20;
  t.Root({name});
  GraphGrid::Grid* g = nullptr;
  ASSERT_EQ(DataGraphic::Create(t, &g).code, 0);
  EXPECT_EQ(Boxes(*g), (std::vector<std::string>{"\"abcdefghijklmn.."}));
}

// Records inside records with the options used up are nested graphics; the third level is not
// built.
TEST(DataGraphic, AThirdNestedGraphicIsNotBuilt) {
  FakeTree t;
  const int leaf = t.Add("leaf", "int", 2, 0x100);
  // each array's element is a record: elements lose an option, the record's fields the other, so
  // that the next record down is drawn nested
  int inner = t.Add("inner", "struct C", 21, 0x100, {leaf});
  for (int level = 0; level < 4; ++level) {
    const int a = t.Add("arr" + std::to_string(level), "struct C [1]", 22, 0x100, {inner});
    inner = t.Add("rec" + std::to_string(level), "struct C", 21, 0x100, {a});
  }
  t.Root({inner});
  GraphGrid::Grid* g = nullptr;
  ASSERT_EQ(DataGraphic::Create(t, &g).code, 0);
  int depth = 0;
  for (const GraphGrid::Grid* at = g; at;) {
    ++depth;
    const GraphGrid::Grid* next = nullptr;
    GraphGrid::ForEachBox(*at, false, [&](GraphGrid::Box& b, bool, bool) {
      if (b.nested && b.nestedGrid) {
        // marked with "|" at both ends of its text (an element's name is the array's text, a
        // blank and that text)
        EXPECT_EQ(b.text->text.front(), '|') << b.name;
        EXPECT_EQ(b.text->text.back(), '|') << b.name;
        EXPECT_EQ(b.name.back(), '|') << b.name;
        EXPECT_EQ(b.text->category, 5);
        next = b.nestedGrid.get();
      }
    });
    at = next;
  }
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(t.levels.size(), 1u);
}

TEST(DataGraphic, ExhaustedMemoryDropsTheGraphic) {
  FakeTree t;
  std::vector<int> elements;
  for (int i = 0; i < 12; ++i) elements.push_back(t.Add("[" + std::to_string(i) + "]", "int", 2, 0x1000 + 4 * uint32_t(i)));
  const int array = t.Add("counts", "int [12]", 22, 0x1000, elements);
  t.Root({array});
  DataGraphic::SetMemoryBudget(600);
  GraphGrid::Grid* g = nullptr;
  const DataGraphic::Outcome o = DataGraphic::Create(t, &g);
  DataGraphic::SetMemoryBudget(size_t(64) << 20);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.title, "Warning");
  EXPECT_EQ(o.text, "Not enough memory to create this graphic");
  EXPECT_EQ(g, nullptr);
  EXPECT_EQ(DataGraphic::Current(), nullptr);
  EXPECT_EQ(t.levels.size(), 1u);  // the levels entered were left
  // and the stack's end
  DataGraphic::SetDepthLimit(1);
  const DataGraphic::Outcome s = DataGraphic::Create(t, &g);
  DataGraphic::SetDepthLimit(2000);
  EXPECT_EQ(s.code, 2);
  EXPECT_EQ(s.text, "Not enough stack to create this graphic");
  EXPECT_EQ(t.levels.size(), 1u);
}

// A tree of records with two pointers to structures: drawn as a pointer graph in the root's box.
TEST(DataGraphic, TwoSidePointersMakeANestedPointerGraph) {
  FakeTree t;
  // root {left -> L {v}, right -> R {v, back -> root}}
  const uint32_t root = 0x6000, l = 0x6100, r = 0x6200;
  const int lv = t.Add("v", "int", 2, l);
  const int rv = t.Add("v", "int", 2, r);
  const int back = t.Add("back", "struct Root *", 8, r + 4, {}, root);
  const int left = t.Add("left", "struct L *", 8, root, {lv}, l);
  const int right = t.Add("right", "struct R *", 8, root + 4, {rv, back}, r);
  t.nodes[size_t(back)].children = {left, right};
  for (int p : {left, right, back}) t.nodes[size_t(p)].item.pointsToStructure = true;
  const int rec = t.Add("tree", "struct Root", 21, root, {left, right});
  t.Root({rec});
  GraphGrid::Grid* g = nullptr;
  ASSERT_EQ(DataGraphic::Create(t, &g).code, 0);
  ASSERT_EQ(Boxes(*g), (std::vector<std::string>{"|tree|"}));
  const GraphGrid::Box* box = GraphGrid::BoxAt(*g, GraphGrid::FirstX(*g), GraphGrid::FirstY(*g));
  ASSERT_TRUE(box && box->nestedGrid);
  const GraphGrid::Grid& inner = *box->nestedGrid;
  // three blocks: the root's fields on level 1, the two targets on level 2; back links to left
  std::vector<std::string> names = Boxes(inner);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"back", "left", "right", "v", "v"}));
  EXPECT_EQ(inner.columns.size(), 2u);
  EXPECT_EQ(inner.columns.begin()->first, -16383 + 32766 / 3);
  // lines: left -> L.v, right -> R.v, back -> the root block's first field
  EXPECT_EQ(inner.lines.size(), 3u);
  EXPECT_EQ(t.levels.size(), 1u);
}

// The lines of a grid as "from->to" by box names (an invisible box is "$").
std::multiset<std::string> Lines(const GraphGrid::Grid& g) {
  std::multiset<std::string> out;
  GraphGrid::ForEachLine(g, [&](const GraphGrid::Line& l) {
    out.insert((l.from->invisible ? "$" : l.from->name) + "->" + (l.to->invisible ? "$" : l.to->name));
  });
  return out;
}

// The pointer graph drawn in the box of a root record with side pointers (the grid's one box).
const GraphGrid::Grid* PointerGraph(FakeTree& t, int root) {
  t.Root({root});
  GraphGrid::Grid* g = nullptr;
  if (DataGraphic::Create(t, &g).code != 0 || !g) return nullptr;
  const GraphGrid::Grid* inner = nullptr;
  GraphGrid::ForEachBox(*g, false, [&](GraphGrid::Box& b, bool, bool) {
    if (b.nested && b.nestedGrid && b.text->category == 5) inner = b.nestedGrid.get();
  });
  return inner;
}

// Two fields that point into a block three levels further share one path through the
// placeholders; a pointer to a field of a captured block links to that field.
TEST(PointerGraph, LongLinksShareTheirPathThroughPlaceholders) {
  FakeTree t;
  const int z1 = t.Add("z1", "int", 2, 0x400), z2 = t.Add("z2", "int", 2, 0x404);
  const int b = t.Add("b", "int", 2, 0x300);
  const int toZ = t.Add("toZ", "struct Z *", 8, 0x304, {z1, z2}, 0x400);
  const int a = t.Add("a", "int", 2, 0x200);
  const int toB = t.Add("toB", "struct B *", 8, 0x204, {b, toZ}, 0x300);
  const int f1 = t.Add("f1", "struct A *", 8, 0x100, {a, toB}, 0x200);
  const int f2 = t.Add("f2", "struct Z *", 8, 0x104, {z1, z2}, 0x400);
  const int f3 = t.Add("f3", "struct Z *", 8, 0x108, {z1, z2}, 0x404);
  for (int p : {toZ, toB, f1, f2, f3}) t.nodes[size_t(p)].item.pointsToStructure = true;
  const int root = t.Add("r", "struct R", 21, 0x100, {f1, f2, f3});
  const GraphGrid::Grid* g = PointerGraph(t, root);
  ASSERT_NE(g, nullptr);
  // levels: r's fields, A, B with a placeholder, Z with a placeholder... four columns
  EXPECT_EQ(g->columns.size(), 4u);
  EXPECT_EQ(Lines(*g), (std::multiset<std::string>{"f1->a", "toB->b", "toZ->z1", "f2->$", "f3->$", "$->$", "$->z1"}));
  int invisible = 0;
  GraphGrid::ForEachBox(*g, true, [&](GraphGrid::Box& box, bool, bool) { invisible += box.invisible; });
  EXPECT_EQ(invisible, 2);
  EXPECT_EQ(CountNamed(*g, ""), 0);  // placeholders are not visited without asking
  EXPECT_EQ(t.levels.size(), 1u);
}

// The capture goes 6 levels deep: a chain of blocks ends in a plain pointer field; an array of
// more than 8 elements in a block is a nested tree-form graphic.
TEST(PointerGraph, CaptureDepthAndLargeArrays) {
  FakeTree t;
  // a -> A1 -> A2 -> ... -> A9 (each {v, next}), b -> B {w, arr[9]}
  const int count = 9;
  std::vector<int> v(count), next(count);
  for (int i = 0; i < count; ++i) v[size_t(i)] = t.Add("v", "int", 2, 0x1000 + 0x10 * uint32_t(i));
  for (int i = count - 1; i >= 0; --i) {
    std::vector<int> target;
    if (i + 1 < count) target = {v[size_t(i + 1)], next[size_t(i + 1)]};
    next[size_t(i)] = t.Add("next", "struct A *", 8, 0x1004 + 0x10 * uint32_t(i), target, i + 1 < count ? 0x1010 + 0x10 * uint32_t(i) : 0);
  }
  std::vector<int> elements;
  for (int i = 0; i < 9; ++i) elements.push_back(t.Add("[" + std::to_string(i) + "]", "int", 2, 0x2004 + 4 * uint32_t(i)));
  const int w = t.Add("w", "int", 2, 0x2000);
  const int arr = t.Add("arr", "int [9]", 22, 0x2004, elements);
  const int pa = t.Add("a", "struct A *", 8, 0x100, {v[0], next[0]}, 0x1000);
  const int pb = t.Add("b", "struct B *", 8, 0x104, {w, arr}, 0x2000);
  for (int p : next) t.nodes[size_t(p)].item.pointsToStructure = true;
  for (int p : {pa, pb}) t.nodes[size_t(p)].item.pointsToStructure = true;
  const int root = t.Add("r", "struct R", 21, 0x100, {pa, pb});
  const GraphGrid::Grid* g = PointerGraph(t, root);
  ASSERT_NE(g, nullptr);
  // r's block, A1 and B, A2 ... A5: six levels; A5's link stays a plain field
  EXPECT_EQ(g->columns.size(), 6u);
  EXPECT_EQ(CountNamed(*g, "next"), 5);
  EXPECT_EQ(CountNamed(*g, "v"), 5);
  std::multiset<std::string> lines = Lines(*g);
  EXPECT_EQ(lines.count("next->v"), 4u);
  // the array of 9: its box marked at both ends, the nine elements in its nested graphic
  const GraphGrid::Box* array = nullptr;
  GraphGrid::ForEachBox(*g, false, [&](GraphGrid::Box& box, bool, bool) {
    if (box.nested) array = &box;
  });
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->name, "|arr|");
  EXPECT_EQ(array->text->category, 5);
  ASSERT_TRUE(array->nestedGrid);
  EXPECT_EQ(Column(*array->nestedGrid, GraphGrid::FirstX(*array->nestedGrid)),
            (std::vector<std::string>{"arr", "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]"}));
}

// A pointer to a record of plain data, one pointer of its own type and one to another structure:
// a chain with a side pointer, the side structure drawn downward; a nil pointer shows "NIL".
TEST(DataGraphic, ChainWithASidePointer) {
  FakeTree t;
  const int w = t.Add("w", "int", 2, 0x500);
  const int v2 = t.Add("v", "int", 2, 0x300);
  const int side2 = t.Add("side", "struct O *", 8, 0x304, {}, 0);
  const int next2 = t.Add("next", "struct N *", 8, 0x308, {}, 0);
  const int v1 = t.Add("v", "int", 2, 0x200);
  const int side1 = t.Add("side", "struct O *", 8, 0x204, {w}, 0x500);
  const int next1 = t.Add("next", "struct N *", 8, 0x208, {v2, side2, next2}, 0x300);
  const int list = t.Add("list", "struct N *", 8, 0x100, {v1, side1, next1}, 0x200);
  for (int p : {side1, side2}) t.nodes[size_t(p)].item.pointsToStructure = true;
  for (int p : {next1, next2, list}) t.nodes[size_t(p)].item.pointsToStructure = true;
  t.Root({list});
  GraphGrid::Grid* g = nullptr;
  ASSERT_EQ(DataGraphic::Create(t, &g).code, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(CountNamed(*g, "v"), 2);
  EXPECT_EQ(CountNamed(*g, "next"), 2);
  EXPECT_EQ(CountNamed(*g, "side"), 2);
  int nested = 0, nils = 0;
  const GraphGrid::Box* sideBox = nullptr;
  const GraphGrid::Box* target = nullptr;
  GraphGrid::ForEachBox(*g, false, [&](GraphGrid::Box& b, bool, bool) {
    nested += b.nested;
    nils += b.text->valueText == "NIL";
    if (b.name == "side" && b.text->valueText != "NIL") sideBox = &b;
    if (b.name == "int") target = &b;  // the side pointer's one target, named by its type
  });
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(nils, 2);
  ASSERT_TRUE(sideBox && target);
  EXPECT_EQ(target->x, sideBox->x);  // the side structure grows downward
  EXPECT_EQ(target->y, sideBox->y - 8);
  // the second element lies right of the first, on the chain's row
  std::vector<const GraphGrid::Box*> links;
  GraphGrid::ForEachBox(*g, false, [&](GraphGrid::Box& b, bool, bool) {
    if (b.name == "next") links.push_back(&b);
  });
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]->y, links[1]->y);
  EXPECT_GT(links[1]->x, links[0]->x);
}

// A structure of more blocks than one pointer graph lays out keeps the item's plain box.
TEST(PointerGraph, ALargeStructureKeepsThePlainBox) {
  FakeTree t;
  uint32_t next = 0x10000;
  // a tree of blocks four wide, five deep: each block {p0..p3} of distinct addresses
  std::function<int(const std::string&, int)> make = [&](const std::string& name, int depth) {
    const uint32_t at = next;
    next += 0x10;
    std::vector<int> fields;
    for (int k = 0; k < 4; ++k) {
      if (depth == 0) fields.push_back(t.Add("v" + std::to_string(k), "int", 2, at + 4 * uint32_t(k)));
      else fields.push_back(make("p" + std::to_string(k), depth - 1));
    }
    const int p = t.Add(name, "struct T *", 8, 0, fields, at);
    t.nodes[size_t(p)].item.pointsToStructure = true;
    return p;
  };
  const int a = make("a", 4), b = make("b", 1);
  t.nodes[size_t(a)].item.addr = dbg::FlatAddr(0x100);
  t.nodes[size_t(b)].item.addr = dbg::FlatAddr(0x104);
  const int root = t.Add("r", "struct R", 21, 0x100, {a, b});
  t.Root({root});
  GraphGrid::Grid* g = nullptr;
  ASSERT_EQ(DataGraphic::Create(t, &g).code, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Boxes(*g), (std::vector<std::string>{"r"}));
  EXPECT_EQ(t.levels.size(), 1u);
}

}  // namespace
