// The pointer graph: capture and layered layout (graphbuild.h).
#include "graphbuild.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>

#include "datagraphic.h"

namespace GraphBuild {
namespace {
using Magma::Element;

// Depth starts at 1 for the graph's own item. An item met at depth 7 is still recorded as a field,
// but it is not opened; a pointer there can still link to a block captured before.
constexpr int kGbMaxDepth = 6;
constexpr uint32_t kGbNestedArray = 8;  // arrays of more elements are drawn apart
// Caps the summed set differences in Distance, which keeps its result at or below 32 * 1000 =
// 32000, under the 32767 used as filler in the distance tables.
constexpr int kGbDistanceCap = 32;
// The blocks one pointer graph lays out at most: the stages are quadratic and cubic in the
// blocks of a level and every set operation is linear, so a structure larger than this keeps the
// item's plain box rather than holding the debugger up.
constexpr size_t kGbMaxBlocks = 200;

struct PtrNode;
// One cell of a block. A link leads to a field and not to a block, so a pointer into the middle of
// a structure ends at the cell that covers its address.
struct PtrField {
  DataGraphic::Item item;
  bool placeholder = false;
  GraphGrid::Box* box = nullptr;
  // Set only for an array drawn apart; GbMakeFieldBox moves the grid into the field's box and
  // leaves this empty.
  std::unique_ptr<GraphGrid::Grid> nested;
  PtrField* link = nullptr;
  PtrNode* owner = nullptr;
};

// A block of neighbouring fields, drawn as one stack and standing for one vertex of the layout
// graph. Fields are held by pointer in a list, so links to them stay valid while other fields are
// added or erased.
struct PtrNode {
  dbg::TargetAddrRec start, end;
  std::list<std::unique_ptr<PtrField>> fields;
  Element vertex;
  // One more than the block's index in the capture's list. GbLayout names the vertex after it and
  // finds the block again as blocks[id - 1], so the list must not be reordered or shortened.
  uint32_t id = 0;
  PtrNode* nextInLevel = nullptr;
  PtrNode* left = nullptr;
  PtrNode* right = nullptr;
};

// The capture under way: its blocks in creation order, the root of their search tree by start
// address, and the box counter. A capture inside another's (through a nested tree-form graphic)
// has its own.
struct GbCapture {
  std::vector<std::unique_ptr<PtrNode>> blocks;
  PtrNode* root = nullptr;
  int boxCounter = 0;
  // Once set it stays set: no further block is opened, and Build gives up before any layout
  // starts.
  bool tooLarge = false;
};
GbCapture* g_gbCap = nullptr;

// Orders addresses by segment first and offset second: segment 1, offset 0x10 becomes 0x100000010.
uint64_t GbKey(const dbg::TargetAddrRec& a) { return uint64_t(a.segment) << 32 | a.offset; }
bool GbPointer(uint8_t kind) { return kind == 8 || kind == 34; }
bool GbExpandable(uint8_t kind) {
  return kind == 8 || kind == 12 || kind == 21 || kind == 22 || kind == 23 || kind == 33 || kind == 34;
}

// Enters a block into the search tree: a start equal to a block's goes left, unless the end is
// greater, when the new block takes that block's place with it as its left child.
void GbInsertBlock(PtrNode* b) {
  // Holds the address of the link being followed, so that replacing the root and replacing a child
  // are the same assignment.
  PtrNode** at = &g_gbCap->root;
  while (*at) {
    PtrNode* n = *at;
    if (GbKey(b->start) == GbKey(n->start)) {
      if (GbKey(b->end) > GbKey(n->end)) {
        // The old block keeps its left subtree and gives its right one to the new block. Both
        // starts are equal, so everything in that right subtree still sorts after the new parent.
        b->left = n;
        b->right = n->right;
        n->right = nullptr;
        *at = b;
        return;
      }
      at = &n->left;
    } else {
      at = GbKey(b->start) < GbKey(n->start) ? &n->left : &n->right;
    }
  }
  *at = b;
}

PtrNode* GbNewBlock(const dbg::TargetAddrRec& start, const dbg::TargetAddrRec& end) {
  DataGraphic::Charge(sizeof(PtrNode));
  auto b = std::make_unique<PtrNode>();
  b->start = start;
  b->end = end;
  // Taken before the push, so the first block gets number 1.
  b->id = uint32_t(g_gbCap->blocks.size() + 1);
  g_gbCap->blocks.push_back(std::move(b));
  return g_gbCap->blocks.back().get();
}

// The field that holds the target: in the block with the greatest start not above it whose end
// is not below it, the first field whose successor starts above it, or the last.
PtrField* GbContaining(const dbg::TargetAddrRec& target) {
  const uint64_t t = GbKey(target);
  PtrNode* best = nullptr;
  for (PtrNode* n = g_gbCap->root; n;) {
    if (GbKey(n->start) <= t) {
      if (GbKey(n->end) >= t && (!best || GbKey(n->start) > GbKey(best->start))) best = n;
      n = n->right;
    } else {
      n = n->left;
    }
  }
  if (!best || best->fields.empty()) return nullptr;
  for (auto it = best->fields.begin(); it != best->fields.end(); ++it) {
    auto next = std::next(it);
    // With fields at 0x100, 0x104 and 0x108, a target of 0x106 gives the field at 0x104, because
    // the next one is the first to start above it.
    if (next == best->fields.end() || GbKey((*next)->item.addr) > t) return it->get();
  }
  return best->fields.back().get();
}

// Adds item n of the source's current level to the block, then links it, opens a new block for its
// target, draws it apart, or replaces it by its members. It recurses depth first, and each path
// that moves the source's selection puts it back before returning.
void GbCaptureItem(DataGraphic::Source& s, uint32_t n, PtrNode* block, int depth) {
  DataGraphic::Item item;
  if (!s.GetItem(n, &item)) return;
  DataGraphic::Charge(sizeof(PtrField) + item.name.size() + item.type.size());
  // The field goes in before its target is looked up, so a pointer to itself or back into its own
  // block already finds something to link to.
  block->fields.push_back(std::make_unique<PtrField>());
  PtrField* f = block->fields.back().get();
  f->item = item;
  f->owner = block;
  const bool pointer = GbPointer(item.kind);
  if (pointer) {
    // Null, invalid and unreadable pointers stay visible as plain fields without a link.
    if (item.invalid || item.target.offset == 0 || item.target.tag == dbg::AddrInvalid || !s.Readable(item.target))
      return;
    // Looking for a captured block before opening a new one is what ends the recursion on circular
    // lists, and it lets several pointers share one drawn target.
    if (PtrField* t = GbContaining(item.target)) {
      f->link = t;
      return;
    }
  }
  if (!GbExpandable(item.kind) || depth > kGbMaxDepth || item.charArray) return;
  const uint32_t current = s.Current();
  s.Select(n);
  if (DataGraphic::EnterLevel(s) != 0) {
    s.Select(current);
    return;
  }
  const uint32_t count = s.Count();
  if (pointer) {
    // Items without a valid address are trimmed from both ends, since the first and last items
    // left give the block its address range. With a count of 0, first is 1 and last is 0, so no
    // block is made.
    uint32_t first = 1, last = count;
    DataGraphic::Item probe;
    while (first <= last && s.GetItem(first, &probe) && probe.addr.tag == dbg::AddrInvalid) ++first;
    while (last >= first && s.GetItem(last, &probe) && probe.addr.tag == dbg::AddrInvalid) --last;
    // The root block counts too: with 200 blocks present, the next target to be opened marks the
    // capture as too large.
    if (first <= last && g_gbCap->blocks.size() >= kGbMaxBlocks) g_gbCap->tooLarge = true;
    if (first <= last && !g_gbCap->tooLarge) {
      DataGraphic::Item a, b;
      s.GetItem(first, &a);
      s.GetItem(last, &b);
      PtrNode* target = GbNewBlock(a.addr, b.addr);
      // The block must be in the tree before its items are captured, otherwise a pointer from
      // inside it back to it would open the same target again.
      GbInsertBlock(target);
      for (uint32_t i = first; i <= last; ++i) GbCaptureItem(s, i, target, depth + 1);
      // Read only after the items are captured: a record in first place has been erased by then
      // and replaced by its members, so a link taken earlier would dangle.
      if (!target->fields.empty()) f->link = target->fields.front().get();
    }
  } else if (item.kind == 22 && count > kGbNestedArray) {
    // The level is left and the array selected again, so that the nested build starts from the
    // array item itself and not from its elements. An array of exactly 8 elements does not come
    // here; its elements join the block.
    DataGraphic::LeaveLevel(s);
    s.Select(n);
    f->nested = DataGraphic::Build(s);
    s.Select(current);
    return;
  } else {
    // the members take the record's (or small array's) place in the block
    for (auto it = block->fields.begin(); it != block->fields.end(); ++it)
      if (it->get() == f) {
        // The field was the last one added, so members appended after it land in its place. It
        // goes before any member is captured, so no link can refer to it; f must not be used from
        // here on.
        block->fields.erase(it);
        break;
      }
    for (uint32_t i = 1; i <= count; ++i) GbCaptureItem(s, i, block, depth + 1);
  }
  DataGraphic::LeaveLevel(s);
  s.Select(current);
}

// ---- The layout ----

std::string GbHex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

int GbCard(Element set) { return Magma::Cardinality(set); }

// |a Δ b|
int GbSymDiff(Element a, Element b) {
  // The size of the union less that of the intersection: {1,2,3} and {2,3,4} give 4 - 2 = 2.
  Element u = Magma::Union(a, b), i = Magma::Intersect(a, b);
  const int n = GbCard(u) - GbCard(i);
  Magma::Dispose(u);
  Magma::Dispose(i);
  return n;
}


// Reverses u->v unless it was reversed before or starts at a root; an arc whose reverse is there
// already is set aside instead, so that putting the arcs back loses neither.
void GbReverse(Element g, Element roots, Element setAside, Element reversed, Element arc) {
  const Element arcs = Magma::Arcs(g);
  // The reversed set holds arcs in their turned direction, so this test recognises an arc that was
  // already turned and keeps later passes from flipping it back and forth.
  if (!Magma::InSet(arcs, arc) || Magma::InSet(reversed, arc)) return;
  const Element u = Magma::InitVertex(arc), v = Magma::FinalVertex(arc);
  if (Magma::InSet(roots, u)) return;
  const Element back = Magma::ConsArc(v, u);
  Magma::Sub(arcs, arc);
  if (Magma::InSet(arcs, back)) {
    Magma::Add(setAside, arc);
    return;
  }
  Magma::Add(arcs, back);
  Magma::Add(reversed, back);
}

bool GbHasCycle(Element g) {
  for (const Element& v : Magma::Members(Magma::Vertices(g)))
    if (Magma::OnCycle(g, v)) return true;
  return false;
}

// The arcs a depth-first search (from the roots, then every vertex in set order) finds going
// back to a vertex on its path.
std::vector<Element> GbBackArcs(Element g, Element roots) {
  // A vertex on the path is an ancestor of the current one, so an arc to it closes a cycle; an arc
  // to a finished vertex does not. For A->B->C->A searched from A, only C->A is returned.
  std::map<uint32_t, int> colour;  // 0 new, 1 on the path, 2 done
  std::vector<Element> back;
  std::vector<Element> starts = Magma::Members(roots);
  for (const Element& v : Magma::Members(Magma::Vertices(g))) starts.push_back(v);
  for (const Element& s : starts) {
    if (colour[s.value] != 0) continue;
    std::vector<std::pair<Element, std::vector<Element>>> stack;
    auto push = [&](Element v) {
      colour[v.value] = 1;
      Element succ = Magma::Successors(g, v);
      std::vector<Element> list = Magma::Members(succ);
      Magma::Dispose(succ);
      // Successors are taken from the end of the list, so reversing it makes the search visit them
      // in set order.
      std::reverse(list.begin(), list.end());
      stack.push_back({v, list});
    };
    push(s);
    while (!stack.empty()) {
      auto& [v, pending] = stack.back();
      if (pending.empty()) {
        colour[v.value] = 2;
        stack.pop_back();
        continue;
      }
      const Element w = pending.back();
      pending.pop_back();
      // The push below can reallocate the stack and invalidate v and pending, so neither reference
      // may be used after it.
      const Element from = v;
      if (colour[w.value] == 1) back.push_back(Magma::ConsArc(from, w));
      else if (colour[w.value] == 0) push(w);
    }
  }
  return back;
}

// The placeholder counter of the layout under way.
int g_gbDummies = 0;

// Candidate 2 of level 3 is named "z3.2". Levels reads the choice back out of these names, so this
// must stay in step with GbParseCandidate.
std::string GbCandidateName(int level, int candidate) {
  return "z" + std::to_string(level) + "." + std::to_string(candidate);
}

bool GbParseCandidate(const std::string& name, int* level, int* candidate) {
  if (name.size() < 4 || name[0] != 'z') return false;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  char* end = nullptr;
  const long l = std::strtol(name.c_str() + 1, &end, 10);
  // The level number must run right up to the dot: "z3.2" gives 3 and 2, while "z3x.2" stops at
  // the x and is refused. The outputs are left untouched on refusal.
  if (end != name.c_str() + dot) return false;
  const long c = std::strtol(name.c_str() + dot + 1, &end, 10);
  if (*end != '\0' || l < 1 || c < 1) return false;
  *level = int(l);
  *candidate = int(c);
  return true;
}

// Carries a failure out of Levels, whose result has no room for one. GbLayout clears it first and
// checks it last.
bool g_gbFailed = false;
std::string g_gbFailure;
}  // namespace

// Takes the cycles out of g in place and keeps what is needed to undo it: setAside gets removed
// arcs in their original direction, reversed gets turned arcs in their new direction. Pairs of
// opposite arcs go first, then arcs into roots, then longer cycles.
void BreakCycles(Element g, Element roots, Element setAside, Element reversed) {
  const Element arcs = Magma::Arcs(g);
  for (const Element& a : Magma::Members(arcs)) {
    // The loop runs over the members as they were at the start, so an arc may have been removed
    // since as the opposite of an earlier one. Of A->B and B->A the one met first stays.
    if (!Magma::InSet(arcs, a)) continue;
    const Element back = Magma::ConsArc(Magma::FinalVertex(a), Magma::InitVertex(a));
    if (back.value != a.value && Magma::InSet(arcs, back)) {
      Magma::Sub(arcs, back);
      Magma::Add(setAside, back);
    }
  }
  if (!Magma::SetIsEmpty(roots))
    for (const Element& a : Magma::Members(arcs))
      if (Magma::InSet(roots, Magma::FinalVertex(a))) GbReverse(g, roots, setAside, reversed, a);
  // Passes over the vertices on cycles, reversing the arcs into them; at most one pass per vertex.
  const size_t passes = Magma::Cardinality(Magma::Vertices(g));
  bool cyclic = true;
  for (size_t pass = 0; pass < passes && cyclic; ++pass) {
    cyclic = false;
    for (const Element& v : Magma::Members(Magma::Vertices(g))) {
      if (!Magma::OnCycle(g, v)) continue;
      cyclic = true;
      // Reversing changes the predecessors of v, so they are collected before the first arc is
      // turned.
      Element preds = Magma::Predecessors(g, v);
      for (const Element& u : Magma::Members(preds)) GbReverse(g, roots, setAside, reversed, Magma::ConsArc(u, v));
      Magma::Dispose(preds);
    }
  }
  // The last allowed pass may itself have broken the last cycle, so the graph is tested again
  // before the search below is used.
  if (!cyclic || !GbHasCycle(g)) return;
  // Cycles the passes cannot break (arcs reversed before, or out of roots): the arcs a depth-first
  // search finds going back are turned round, or set aside where they were turned already.
  for (const Element& a : GbBackArcs(g, roots)) {
    if (!Magma::InSet(arcs, a)) continue;
    const Element u = Magma::InitVertex(a), v = Magma::FinalVertex(a);
    const Element back = Magma::ConsArc(v, u);
    Magma::Sub(arcs, a);
    // This arc was turned before, so its original direction is the one to set aside. It must also
    // leave the reversed set, or restoring would handle it twice.
    if (Magma::InSet(reversed, a)) {
      Magma::Sub(reversed, a);
      Magma::Add(setAside, back);
    } else if (Magma::InSet(arcs, back) || u.value == v.value) {
      Magma::Add(setAside, a);
    } else {
      Magma::Add(arcs, back);
      Magma::Add(reversed, back);
    }
  }
}

// Peels off the vertices that have no predecessor among those left, one level at a time from 1. On
// an acyclic graph a vertex lands one below its lowest predecessor: with A->B, B->C and A->C the
// levels are 1, 2 and 3.
std::map<uint32_t, int> AssignLevels(Element g) {
  std::map<uint32_t, int> level;
  Element w = Magma::CopySet(Magma::Vertices(g));
  int l = 1;
  while (!Magma::SetIsEmpty(w)) {
    std::vector<Element> front;
    for (const Element& v : Magma::Members(w)) {
      Element preds = Magma::Predecessors(g, v);
      Element inside = Magma::Intersect(preds, w);
      if (Magma::SetIsEmpty(inside)) front.push_back(v);
      Magma::Dispose(preds);
      Magma::Dispose(inside);
    }
    if (front.empty()) front = Magma::Members(w);  // a cycle left: the rest forms one level
    // Removal waits until the whole front is known; taking vertices out during the scan would let
    // their successors slip into the same level.
    for (const Element& v : front) {
      level[v.value] = l;
      Magma::Sub(w, v);
    }
    ++l;
  }
  Magma::Dispose(w);
  return level;
}

// How differently two vertices are connected, in thousandths of all the vertices involved. Up sets
// {1,2} and {2,3} with empty down sets differ in 2 of 3, which gives 666; equal connections give
// 0.
int Distance(Element upA, Element downA, Element upB, Element downB) {
  const int d = std::min(GbSymDiff(upA, upB) + GbSymDiff(downA, downB), kGbDistanceCap);
  Element u1 = Magma::Union(upA, upB), u2 = Magma::Union(downA, downB);
  Element all = Magma::Union(u1, u2);
  // Two vertices without any connections have an empty union, and the minimum of 1 keeps the
  // division valid.
  const int n = std::max(1, GbCard(all));
  Magma::Dispose(u1);
  Magma::Dispose(u2);
  Magma::Dispose(all);
  return d * 1000 / n;
}

// Builds a greedy tour from each start, going to the nearest unused index, and returns those with
// the least closed length. With distances 100, 300 and 500 among three members, each closed tour
// measures 900, so all three are returned. No members give no tours, and one member gives the tour
// {0}.
std::vector<std::vector<int>> Tours(const std::vector<std::vector<int>>& distance) {
  const size_t n = distance.size();
  std::vector<std::vector<int>> best;
  long bestLength = -1;
  for (size_t start = 0; start < n; ++start) {
    std::vector<int> tour{int(start)};
    std::vector<bool> used(n, false);
    used[start] = true;
    long length = 0;
    while (tour.size() < n) {
      const int last = tour.back();
      int next = -1;
      for (size_t j = 0; j < n; ++j)
        if (!used[j] && (next < 0 || distance[size_t(last)][j] < distance[size_t(last)][size_t(next)])) next = int(j);
      length += distance[size_t(last)][size_t(next)];
      used[size_t(next)] = true;
      tour.push_back(next);
    }
    // The way back to the start counts too. A single member is left out, as its distance to itself
    // is only filler.
    if (n > 1) length += distance[size_t(tour.back())][size_t(tour.front())];
    if (bestLength < 0 || length < bestLength) {
      best.clear();
      bestLength = length;
    }
    if (length == bestLength) best.push_back(tour);
  }
  return best;
}

namespace {
// The pairs (start, end) of vertex values of the arcs of g, both ways, as a sorted list.
std::vector<std::pair<uint32_t, uint32_t>> GbArcPairs(Element g) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const Element& a : Magma::Members(Magma::Arcs(g))) {
    const uint32_t u = Magma::InitVertex(a).value, v = Magma::FinalVertex(a).value;
    // Both directions are stored because a pointer may lead up or down the levels, while a
    // crossing depends only on which two vertices a line joins.
    pairs.push_back({u, v});
    pairs.push_back({v, u});
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// The crossings of two orders over the arcs between them: the pairs of lines (i1, j) and (i2, k)
// with i1 < i2 and k < j, counted with a tree of sums over the positions in b.
int GbCrossings(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, const std::vector<Element>& a,
                const std::vector<Element>& b) {
  std::map<uint32_t, size_t> inB;
  for (size_t j = 0; j < b.size(); ++j) inB[b[j].value] = j;
  std::vector<std::pair<size_t, size_t>> lines;  // (i, j) with M(i, j) = 1
  for (size_t i = 0; i < a.size(); ++i) {
    // The pairs are sorted and 0 is the least second value, so this lands on the first partner of
    // a[i].
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair<uint32_t, uint32_t>{a[i].value, 0});
    for (; it != pairs.end() && it->first == a[i].value; ++it) {
      auto j = inB.find(it->second);
      if (j != inB.end()) lines.push_back({i, j->second});
    }
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::vector<long> tree(b.size() + 1, 0);  // counts of the lines of earlier i by their j
  auto add = [&](size_t j) {
    // Adding the lowest set bit moves to the next tree slot that covers this position; upTo strips
    // the same bit to walk back. Slots count from 1, hence j + 1.
    for (size_t x = j + 1; x < tree.size(); x += x & (~x + 1)) ++tree[x];
  };
  auto upTo = [&](size_t j) {  // lines with a position <= j
    long n = 0;
    for (size_t x = j + 1; x > 0; x -= x & (~x + 1)) n += tree[x];
    return n;
  };
  long count = 0, before = 0;
  for (size_t start = 0; start < lines.size();) {
    size_t end = start;
    while (end < lines.size() && lines[end].first == lines[start].first) ++end;
    // Lines from one vertex are all counted before any is added, so they do not cross each other,
    // and upTo includes equal positions, so lines meeting at one end do not either. With A-D and
    // B-C over the orders A,B and C,D, the second line finds 1 - 0 = 1 crossing.
    for (size_t e = start; e < end; ++e) count += before - upTo(lines[e].second);  // earlier lines with j > k
    for (size_t e = start; e < end; ++e) add(lines[e].second);
    before += long(end - start);
    start = end;
  }
  return int(std::min<long>(count, 32767));
}
}  // namespace

int Crossings(Element g, const std::vector<Element>& a, const std::vector<Element>& b) {
  return GbCrossings(GbArcPairs(g), a, b);
}

// Gives each vertex a level and each level an order. The graph is made acyclic only to find the
// levels; its arcs are then restored, long ones are split by placeholders, and one order per level
// is picked for few crossings. On return g still contains the placeholders and split arcs, which
// GbLayout reads.
LevelResult Levels(Element g, Element roots) {
  LevelResult r;
  g_gbDummies = 0;
  const Element arcs = Magma::Arcs(g), vertices = Magma::Vertices(g);
  Element setAside = Magma::NewSet(Magma::kArc), reversed = Magma::NewSet(Magma::kArc);
  BreakCycles(g, roots, setAside, reversed);
  // Recorded here because the next steps put the original arcs back into the same set.
  for (const Element& a : Magma::Members(arcs))
    r.acyclicArcs.push_back({Magma::InitVertex(a).value, Magma::FinalVertex(a).value});
  r.levelOf = AssignLevels(g);
  int levels = 0;
  for (const auto& [v, l] : r.levelOf) levels = std::max(levels, l);
  std::vector<Element> sets(size_t(levels) + 2);
  for (Element& s : sets) s = Magma::NewSet(Magma::kVertex);
  for (const Element& v : Magma::Members(vertices)) Magma::Add(sets[size_t(r.levelOf[v.value])], v);
  for (const Element& a : Magma::Members(setAside)) Magma::Add(arcs, a);
  for (const Element& a : Magma::Members(reversed)) {
    // The set holds the turned direction, so that arc is taken out and its opposite, the original,
    // put in. Some arcs now lead from a lower level to a higher one.
    Magma::Sub(arcs, a);
    Magma::Add(arcs, Magma::ConsArc(Magma::FinalVertex(a), Magma::InitVertex(a)));
  }
  Magma::Dispose(setAside);
  Magma::Dispose(reversed);

  // Placeholders on arcs that skip levels, made as the lower levels are processed in turn.
  auto placeholder = [&](int level) {
    const Element p = Magma::NewVertex("$" + std::to_string(++g_gbDummies));
    r.levelOf[p.value] = level;
    Magma::Add(sets[size_t(level)], p);
    Magma::Add(vertices, p);
    r.placeholders.push_back(p);
    return p;
  };
  // Going from the bottom up splits a long arc one level at a time, since a new placeholder is
  // itself visited in the next round. An arc from level 1 to level 4 gets a placeholder on level
  // 3, then one on level 2.
  for (int l = levels; l >= 1; --l) {
    for (const Element& v : Magma::Members(sets[size_t(l)])) {
      Element preds = Magma::Predecessors(g, v);
      for (const Element& w : Magma::Members(preds))
        if (r.levelOf[w.value] < l - 1) {
          const Element p = placeholder(l - 1);
          Magma::Sub(arcs, Magma::ConsArc(w, v));
          Magma::Add(arcs, Magma::ConsArc(w, p));
          Magma::Add(arcs, Magma::ConsArc(p, v));
        }
      Magma::Dispose(preds);
      // Restored arcs can lead upward, so outgoing arcs are split as well, and both halves keep
      // the original direction.
      Element succs = Magma::Successors(g, v);
      for (const Element& w : Magma::Members(succs))
        if (r.levelOf[w.value] < l - 1) {
          const Element p = placeholder(l - 1);
          Magma::Sub(arcs, Magma::ConsArc(v, w));
          Magma::Add(arcs, Magma::ConsArc(v, p));
          Magma::Add(arcs, Magma::ConsArc(p, w));
        }
      Magma::Dispose(succs);
    }
  }

  // Neighbour closures: up(v) over the levels above, down(v) over the levels below.
  std::map<uint32_t, Element> up, down;
  // Collects the neighbours of v on one level whichever way the arcs point. The caller owns the
  // set returned and must dispose of it.
  auto neighbours = [&](const Element& v, int level) {
    Element out = Magma::NewSet(Magma::kVertex);
    if (level < 1 || level > levels) return out;
    Element p = Magma::Predecessors(g, v), s = Magma::Successors(g, v);
    for (const Element& w : Magma::Members(p))
      if (r.levelOf[w.value] == level) Magma::Add(out, w);
    for (const Element& w : Magma::Members(s))
      if (r.levelOf[w.value] == level) Magma::Add(out, w);
    Magma::Dispose(p);
    Magma::Dispose(s);
    return out;
  };
  // Runs from the top down because the set of v is merged from the finished sets one level above.
  // In a chain A, B, C on levels 1 to 3, C gets {A, B}. The loop after it mirrors this from the
  // bottom.
  for (int l = 1; l <= levels; ++l)
    for (const Element& v : Magma::Members(sets[size_t(l)])) {
      Element set = Magma::NewSet(Magma::kVertex);
      if (l > 1) {
        Element n = neighbours(v, l - 1);
        for (const Element& u : Magma::Members(n)) {
          Magma::Add(set, u);
          for (const Element& x : Magma::Members(up[u.value])) Magma::Add(set, x);
        }
        Magma::Dispose(n);
      }
      up[v.value] = set;
    }
  for (int l = levels; l >= 1; --l)
    for (const Element& v : Magma::Members(sets[size_t(l)])) {
      Element set = Magma::NewSet(Magma::kVertex);
      if (l < levels) {
        Element n = neighbours(v, l + 1);
        for (const Element& w : Magma::Members(n)) {
          Magma::Add(set, w);
          for (const Element& x : Magma::Members(down[w.value])) Magma::Add(set, x);
        }
        Magma::Dispose(n);
      }
      down[v.value] = set;
    }

  // Candidate orders per level: the shortest nearest-neighbour tours.
  std::vector<std::vector<std::vector<Element>>> candidates(size_t(levels) + 1);
  for (int l = 1; l <= levels; ++l) {
    const std::vector<Element> members = Magma::Members(sets[size_t(l)]);
    std::vector<std::vector<int>> d(members.size(), std::vector<int>(members.size(), 32767));
    for (size_t i = 0; i < members.size(); ++i)
      for (size_t j = 0; j < members.size(); ++j)
        if (i != j)
          d[i][j] = Distance(up[members[i].value], down[members[i].value], up[members[j].value], down[members[j].value]);
    for (const std::vector<int>& tour : Tours(d)) {
      std::vector<Element> order;
      for (int k : tour) order.push_back(members[size_t(k)]);
      candidates[size_t(l)].push_back(order);
    }
    if (candidates[size_t(l)].empty()) candidates[size_t(l)].push_back({});
    r.candidates.push_back(int(candidates[size_t(l)].size()));
  }
  for (auto& [v, s] : up) Magma::Dispose(s);
  for (auto& [v, s] : down) Magma::Dispose(s);

  // One candidate per level: the shortest path from "s" to "t" through one candidate per level,
  // the arcs weighted by the crossings of the two orders they join.
  Element h = Magma::NewGraph();
  Element weight = Magma::NewArray1(Magma::kArc, Magma::kInteger);
  Element dist = Magma::NewArray1(Magma::kVertex, Magma::kInteger);
  Element pred = Magma::NewArray1(Magma::kVertex, Magma::kVertex);
  const Element s = Magma::NewVertex("s");
  Magma::Add(Magma::Vertices(h), s);
  // Layer 0 holds only s, layer l the candidates of level l, and the last layer only t, so layer
  // and level numbers agree.
  std::vector<std::vector<Element>> layer{{s}};
  for (int l = 1; l <= levels; ++l) {
    std::vector<Element> row;
    for (size_t c = 0; c < candidates[size_t(l)].size(); ++c) {
      const Element z = Magma::NewVertex(GbCandidateName(l, int(c + 1)));
      Magma::Add(Magma::Vertices(h), z);
      row.push_back(z);
    }
    layer.push_back(row);
  }
  const Element t = Magma::NewVertex("t");
  // Gathered once for all the comparisons, and only now, because the placeholders have changed the
  // arcs.
  const std::vector<std::pair<uint32_t, uint32_t>> pairs = GbArcPairs(g);
  Magma::Add(Magma::Vertices(h), t);
  layer.push_back({t});
  for (size_t l = 0; l + 1 < layer.size(); ++l)
    for (size_t i = 0; i < layer[l].size(); ++i)
      for (size_t j = 0; j < layer[l + 1].size(); ++j) {
        const Element a = Magma::ConsArc(layer[l][i], layer[l + 1][j]);
        Magma::Add(Magma::Arcs(h), a);
        int w = 0;
        // Arcs leaving s or entering t join no two real orders and keep the weight 0.
        if (l >= 1 && l + 1 <= size_t(levels)) w = GbCrossings(pairs, candidates[l][i], candidates[l + 1][j]);
        Magma::StoreArray1(weight, a, Magma::NewInteger(w));
      }
  Magma::StoreArray1(dist, s, Magma::NewInteger(0));
  // Working layer by layer means the distances of all predecessors are final when they are read.
  // If z1.1 and z1.2 reach z2.1 with 3 and 1 crossings, z2.1 gets distance 1 and predecessor z1.2.
  for (size_t l = 1; l < layer.size(); ++l)
    for (const Element& x : layer[l]) {
      Element preds = Magma::Predecessors(h, x);
      int best = -1;
      Element from;
      for (const Element& p : Magma::Members(preds)) {
        const int sum = std::min(32767, Magma::GetInteger(Magma::LoadArray1(dist, p)) +
                                            Magma::GetInteger(Magma::LoadArray1(weight, Magma::ConsArc(p, x))));
        if (best < 0 || sum < best) {
          best = sum;
          from = p;
        }
        // No sum can be below 0, so the first path without crossings settles it.
        if (sum == 0) break;
      }
      Magma::Dispose(preds);
      Magma::StoreArray1(dist, x, Magma::NewInteger(std::max(best, 0)));
      if (from.kind == Magma::kVertex) Magma::StoreArray1(pred, x, from);
    }
  std::vector<int> chosen(size_t(levels) + 1, 1);
  Element at = Magma::LoadArray1(pred, t);
  // Walks back from t and ends at s, at a vertex without a predecessor, or after more steps than
  // there are levels. A level not reached keeps candidate 1.
  for (int guard = 0; at.value != s.value && at.value != 0 && guard <= levels; ++guard) {
    int level = 0, candidate = 0;
    if (!GbParseCandidate(Magma::VertexName(at), &level, &candidate) || level > levels ||
        candidate > int(candidates[size_t(level)].size())) {
      g_gbFailed = true;
      g_gbFailure = "OptimizeErr : converting error";
      break;
    }
    chosen[size_t(level)] = candidate;
    at = Magma::LoadArray1(pred, at);
  }
  for (int l = 1; l <= levels; ++l) r.orders.push_back(candidates[size_t(l)][size_t(chosen[size_t(l)] - 1)]);
  Magma::Dispose(weight);
  Magma::Dispose(dist);
  Magma::Dispose(pred);
  Magma::Dispose(h);
  for (Element& set : sets) Magma::Dispose(set);
  return r;
}

// Spreads the levels from left to right and stacks each level's fields downward, within -16383 to
// 16383. For levels {3} and {2,2}, cellH is 16383 / 8 = 2047, the columns stand at x = -5461 and
// 5461, and the fields of the first at y = 4094, 0 and -4094.
Placement AssignCoordinates(const std::vector<std::vector<int>>& fieldsPerBlock) {
  Placement p;
  const int n = int(fieldsPerBlock.size());
  int most = 1;
  for (const auto& level : fieldsPerBlock) {
    int f = 0;
    for (int k : level) f += k;
    most = std::max(most, f);
  }
  p.cellW = 16383 / (2 * std::max(n, 1));
  p.cellH = 16383 / (2 * most);
  const int fieldHeight = 2 * p.cellH;
  for (int i = 1; i <= n; ++i) {
    const auto& level = fieldsPerBlock[size_t(i - 1)];
    const int x = -16383 + i * (32766 / (n + 1));
    int f = 0;
    for (int k : level) f += k;
    const int b = int(level.size());
    // The height left over is shared equally above, between and below the blocks, hence one gap
    // more than there are blocks.
    const int gap = (32766 - f * fieldHeight) / (b + 1);
    int y = 16383 - p.cellH;
    std::vector<std::pair<int, int>> at;
    for (int k : level) {
      y -= gap;
      for (int j = 0; j < k; ++j) {
        at.push_back({x, y});
        // The step down is taken only while it leaves y above -16383; beyond that, further fields
        // of the block stay at the same height.
        if (!(y <= fieldHeight - 16383)) y -= fieldHeight;
      }
    }
    p.fields.push_back(at);
  }
  return p;
}

namespace {
// The field's box (and texts) in the grid: a placeholder's is empty and invisible.
void GbMakeFieldBox(DataGraphic::Source& s, GraphGrid::Grid& grid, PtrField& f) {
  if (f.placeholder) {
    f.box = GraphGrid::NewBox(grid, "", GraphGrid::NewText(grid));
    f.box->invisible = true;
  } else {
    f.box = DataGraphic::MakeBox(s, grid, f.item, false);
    if (f.item.charArray) f.box->name = DataGraphic::QuotedString(s, f.item).substr(0, 31);
    if (f.nested) {
      f.box->nested = true;
      f.box->text->category = 5;
      f.box->text->text = "|" + f.box->text->text + "|";
      // At most 30 characters, counting the leading bar, are kept before the closing bar, so the
      // name stays within the 31 allowed for strings above.
      f.box->name = ("|" + f.box->name).substr(0, 30) + "|";
      f.box->nestedGrid = std::move(f.nested);
    }
  }
  // A running number stands in for the position until GbLayout writes the real coordinates.
  f.box->x = int16_t(++g_gbCap->boxCounter);
  f.box->y = 0;
  DataGraphic::Charge(sizeof(GraphGrid::Box) + sizeof(GraphGrid::BoxText));
}

// Turns the finished capture into boxes and lines: blocks become vertices, links between blocks
// become arcs, Levels orders them, and links that skip levels are led through placeholder blocks
// before coordinates are assigned.
bool GbLayout(DataGraphic::Source& s, GraphGrid::Grid& grid) {
  GbCapture& cap = *g_gbCap;
  Magma::InitInterning();
  // The result depends on the error count at the end, so errors left from earlier work must not be
  // counted.
  Magma::ClearErrors();
  g_gbFailed = false;
  Element g = Magma::NewGraph();
  Element roots = Magma::NewSet(Magma::kVertex);
  // the store's graph and names go with the layout, also when a build ends it early
  struct Release {
    Element& g;
    Element& roots;
    ~Release() {
      // The set and the graph are released while the store is still there; freeing the interning
      // has to come last.
      Magma::Dispose(roots);
      Magma::Dispose(g);
      Magma::FreeInterning();
    }
  } release{g, roots};
  std::map<uint32_t, PtrNode*> byVertex;
  for (auto& b : cap.blocks) {
    b->vertex = Magma::NewVertex(GbHex(b->id));
    // Only captured blocks are entered here, which is how the rerouting below tells them from
    // placeholders.
    byVertex[b->vertex.value] = b.get();
    Magma::Add(Magma::Vertices(g), b->vertex);
    for (auto& f : b->fields) GbMakeFieldBox(s, grid, *f);
  }
  // Links within one block make no arc, and several pointers between the same two blocks share
  // one.
  for (auto& b : cap.blocks)
    for (auto& f : b->fields)
      if (f->link && f->link->owner != b.get()) Magma::Add(Magma::Arcs(g), Magma::ConsArc(b->vertex, f->link->owner->vertex));
  // The first block is the one Build made for the item shown, so the drawing starts from it.
  Magma::Add(roots, cap.blocks.front()->vertex);
  const LevelResult r = Levels(g, roots);

  // The levels' blocks in their order; placeholders become blocks of one invisible field.
  std::vector<std::vector<PtrNode*>> levels;
  std::map<uint32_t, PtrNode*> placeholderBlock;
  for (const auto& order : r.orders) {
    std::vector<PtrNode*> row;
    for (const Element& v : order) {
      PtrNode* b = nullptr;
      const std::string name = Magma::VertexName(v);
      if (!name.empty() && name[0] == '$') {
        // Appending here leaves the numbers of the captured blocks valid. The block stays out of
        // the search tree, as no address belongs to it.
        b = GbNewBlock(dbg::TargetAddrRec{}, dbg::TargetAddrRec{});
        b->vertex = v;
        auto f = std::make_unique<PtrField>();
        f->placeholder = true;
        f->owner = b;
        b->fields.push_back(std::move(f));
        GbMakeFieldBox(s, grid, *b->fields.front());
        placeholderBlock[v.value] = b;
      } else {
        // a block's vertex is named by its number in hexadecimal
        const unsigned long id = std::strtoul(name.c_str(), nullptr, 16);
        b = id >= 1 && id <= cap.blocks.size() ? cap.blocks[id - 1].get() : nullptr;
      }
      if (!b) continue;
      if (!row.empty()) row.back()->nextInLevel = b;
      row.push_back(b);
    }
    levels.push_back(row);
  }

  // Links rerouted through the placeholders: each chain from a real block through placeholders
  // to a real block carries the pointer lines of the source block into the target block.
  const Element arcs = Magma::Arcs(g);
  auto real = [&](const Element& v) { return byVertex.count(v.value) ? byVertex[v.value] : nullptr; };
  for (const Element& p : r.placeholders) {
    PtrNode* source = nullptr;
    for (const Element& a : Magma::Members(arcs))
      if (Magma::FinalVertex(a).value == p.value && (source = real(Magma::InitVertex(a)))) break;
    // A placeholder entered from another placeholder is skipped: it belongs to a chain that is
    // followed from its first member.
    if (!source) continue;
    std::vector<PtrNode*> chain{placeholderBlock[p.value]};
    PtrNode* target = nullptr;
    Element at = p;
    for (size_t guard = 0; guard <= r.placeholders.size() && !target; ++guard) {
      Element next;
      for (const Element& a : Magma::Members(arcs))
        if (Magma::InitVertex(a).value == at.value) {
          next = Magma::FinalVertex(a);
          break;
        }
      if (next.kind != Magma::kVertex) break;
      if ((target = real(next))) break;
      if (!placeholderBlock.count(next.value)) break;
      chain.push_back(placeholderBlock[next.value]);
      at = next;
    }
    if (!target || !chain.front()) continue;
    bool first = true;
    for (auto& f : source->fields) {
      // Fields already sent through another chain now link to a placeholder block, so they no
      // longer match the target.
      if (!f->link || f->link->owner != target) continue;
      PtrField* head = chain.front()->fields.front().get();
      // The first matching field ties the chain together and its old link becomes the chain's end:
      // field, p1, p2, old target. Further fields pointing into the same block only join at the
      // head.
      if (first) {
        PtrField* old = f->link;
        for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->fields.front()->link = chain[i + 1]->fields.front().get();
        chain.back()->fields.front()->link = old;
        first = false;
      }
      f->link = head;
    }
  }

  // Coordinates, then the boxes and the clipped lines.
  std::vector<std::vector<int>> counts;
  for (const auto& row : levels) {
    std::vector<int> k;
    for (PtrNode* b : row) k.push_back(int(b->fields.size()));
    counts.push_back(k);
  }
  const Placement place = AssignCoordinates(counts);
  grid.cellW = int16_t(place.cellW);
  grid.cellH = int16_t(place.cellH);
  for (size_t l = 0; l < levels.size(); ++l) {
    // Counts through all fields of the level in the order used for the counts above; the
    // coordinates are one flat list per level, so the two loops must agree.
    size_t k = 0;
    for (PtrNode* b : levels[l])
      for (auto& f : b->fields) {
        f->box->x = int16_t(place.fields[l][k].first);
        f->box->y = int16_t(place.fields[l][k].second);
        ++k;
      }
  }
  // Boxes enter the grid only after their final coordinates have replaced the running numbers.
  for (auto& b : cap.blocks)
    for (auto& f : b->fields) GraphGrid::InsertBox(grid, f->box);
  for (auto& b : cap.blocks)
    for (auto& f : b->fields) {
      if (!f->link || !f->link->box) continue;
      int x1 = f->box->x, y1 = f->box->y, x2 = f->link->box->x, y2 = f->link->box->y;
      GraphGrid::ClipLine(x1, y1, x2, y2, f->box->invisible, f->link->box->invisible, grid.cellW, grid.cellH, 0);
      GraphGrid::AddLine(grid, f->box, f->link->box, x1, y1, x2, y2);
    }
  // By this point the grid has been filled, even when the result is false.
  return !g_gbFailed && Magma::ErrorCount() == 0;
}
}  // namespace

// Captures everything reachable from the selected item and lays it out. It returns false without
// adding boxes to the grid if the item cannot be read, yields no fields or leads to too many
// blocks.
bool Build(DataGraphic::Source& source, GraphGrid::Box* box, GraphGrid::Grid& grid) {
  (void)box;
  GbCapture capture;
  GbCapture* saved = g_gbCap;
  g_gbCap = &capture;
  // Puts the outer capture back on every way out. It is declared after the capture, so it runs
  // before the capture is destroyed and the global does not point to a dead object.
  struct Restore {
    GbCapture* saved;
    ~Restore() { g_gbCap = saved; }
  } restore{saved};
  const uint32_t current = source.Current();
  DataGraphic::Item item;
  if (!source.GetItem(current, &item)) return false;
  // Start and end are both the item's own address, so a pointer back to exactly that address links
  // to the root block.
  PtrNode* root = GbNewBlock(item.addr, item.addr);
  GbInsertBlock(root);
  GbCaptureItem(source, current, root, 1);
  source.Select(current);
  if (root->fields.empty() || capture.tooLarge) return false;
  return GbLayout(source, grid);
}

}  // namespace GraphBuild
