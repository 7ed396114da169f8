// The element store (magma.h).
#include "magma.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace Magma {
namespace {
constexpr uint8_t kMgArray1 = 0xF0, kMgArray2 = 0xF1;
// Longer names are cut to this length, so names that agree in their first 11 characters give the
// same vertex.
constexpr size_t kMgNameLength = 11;

// A container (list, stack or set) or the two sets of a graph or an array's entries, in the
// pool by handle (handle 0 is never given).
struct MgObject {
  // False for slot 0 and for freed slots, which MgGet then refuses. A freed handle is handed out
  // again, so an element kept after its object is disposed may later reach a different object.
  bool live = false;
  uint8_t kind = 0;          // the container's kind, kGraph, kMgArray1 or kMgArray2
  uint8_t elementKind = 0;   // containers and arrays
  uint8_t indexKind = 0, columnKind = 0;  // arrays
  // Lists keep the order of Put. The set functions need ascending values without repeats, since
  // they search by halves and merge in step.
  std::vector<Element> items;  // containers; graphs: arcs set then vertex set handles
  // one dimension: index -> element in ascending index order; two: (line, column) -> element
  std::vector<std::pair<Element, Element>> cells1;
  // Sorted by line and then by column, as MgCell2Less compares them.
  std::vector<std::pair<std::pair<Element, Element>, Element>> cells2;
};

struct MgState {
  // One default entry fills slot 0, so the first handle given is 1.
  std::vector<MgObject> pool{1};
  std::vector<uint32_t> freeHandles;
  // interned names by creation number (0 the null vertex), arcs likewise (0 the null arc)
  std::vector<std::string> names;
  // The reverse of names: MgIntern extends both together, and a name's number is its position
  // there.
  std::map<std::string, uint32_t> nameIndex;
  std::vector<std::pair<uint32_t, uint32_t>> arcs;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> arcIndex;
  // Holds the earliest message since ClearErrors; later errors only raise the count.
  std::string firstError;
  int errors = 0;
};
MgState mg;

Element MgNone() { return Element{}; }

void MgReport(const char* text) {
  if (mg.errors++ == 0) mg.firstError = text;
}

// Takes the last freed slot, or else grows the pool. Growth can move every MgObject, so a pointer
// from MgGet must be fetched again after any call that may allocate, such as Copy, NewSet or
// MgDefault.
uint32_t MgAlloc(uint8_t kind, uint8_t elementKind) {
  uint32_t h;
  if (!mg.freeHandles.empty()) {
    h = mg.freeHandles.back();
    mg.freeHandles.pop_back();
  } else {
    h = uint32_t(mg.pool.size());
    mg.pool.emplace_back();
  }
  MgObject& o = mg.pool[h];
  // A reused slot must not show the items, cells or index kinds of its former object.
  o = MgObject{};
  o.live = true;
  o.kind = kind;
  o.elementKind = elementKind;
  return h;
}

// Looks at the value alone, not at the element's kind; callers that need a certain kind test the
// object's own, as MgSetOf and MgArray do.
MgObject* MgGet(const Element& e) {
  if (e.value == 0 || e.value >= mg.pool.size() || !mg.pool[e.value].live) return nullptr;
  return &mg.pool[e.value];
}

bool MgIsContainer(uint8_t kind) { return kind >= kList && kind <= kSet + 4; }
uint8_t MgElementKindOf(uint8_t containerKind) {
  // Tests the highest base first, which relies on kList, kStack and kSet lying in ascending order.
  // A kind of kSet + 2 gives element kind 2.
  return uint8_t(containerKind >= kSet ? containerKind - kSet : containerKind >= kStack ? containerKind - kStack : containerKind - kList);
}

void MgFree(uint32_t h) {
  if (h == 0 || h >= mg.pool.size() || !mg.pool[h].live) return;
  // The object is moved out and its slot released before its members are disposed. Dispose comes
  // back into this method for nested objects, and one that led back to this handle would find it
  // no longer live and stop.
  MgObject o = std::move(mg.pool[h]);
  mg.pool[h] = MgObject{};
  mg.freeHandles.push_back(h);
  for (Element& e : o.items) Dispose(e);
  for (auto& [i, e] : o.cells1) {
    Dispose(i);
    Dispose(e);
  }
  for (auto& [k, e] : o.cells2) {
    Dispose(k.first);
    Dispose(k.second);
    Dispose(e);
  }
}

// Supplies the value for array cells that were never stored. Vertices and arcs get number 0;
// graphs and containers allocate, so the pool may move during this call.
Element MgDefault(uint8_t kind) {
  switch (kind) {
    case kVertex: return Element{kVertex, 0};
    case kArc: return Element{kArc, 0};
    case kBoolean: return NewBoolean(false);
    case kChar: return NewChar(' ');
    case kInteger: return NewInteger(0);
    case kGraph: return NewGraph();
    default:
      if (MgIsContainer(kind)) return Element{kind, MgAlloc(kind, MgElementKindOf(kind))};
      return MgNone();
  }
}

// The position of the first member whose key is not below e's.
size_t MgLowerBound(const std::vector<Element>& items, const Element& e) {
  // Only values are compared, so callers check the element kind beforehand.
  return size_t(std::lower_bound(items.begin(), items.end(), e, IndexLess) - items.begin());
}

MgObject* MgSetOf(const Element& s) {
  MgObject* o = MgGet(s);
  return o && o->kind >= kSet && o->kind <= kSet + 4 ? o : nullptr;
}

// The set the merge of a and b makes (0 union, 1 intersection, 2 difference).
Element MgMerge(const Element& a, const Element& b, int op, const char* error) {
  MgObject* x = MgSetOf(a);
  MgObject* y = MgSetOf(b);
  // Both operands must be live sets of one element kind; otherwise the caller's message is
  // reported and no set is made.
  if (!x || !y || x->elementKind != y->elementKind) {
    MgReport(error);
    return MgNone();
  }
  // Copied because MgAlloc and Copy below may grow the pool and leave x and y dangling.
  const std::vector<Element> left = x->items, right = y->items;
  const uint8_t kind = x->kind;
  Element out{kind, MgAlloc(kind, MgElementKindOf(kind))};
  std::vector<Element> merged;
  size_t i = 0, j = 0;
  while (i < left.size() || j < right.size()) {
    // Walks both sorted lists in step. For {1, 3} and {3, 5}, 1 is met on the left only, 3 on both
    // sides and 5 on the right only: union gives {1, 3, 5}, intersection {3} and difference {1}.
    if (j == right.size() || (i < left.size() && IndexLess(left[i], right[j]))) {
      if (op != 1) merged.push_back(Copy(left[i]));
      ++i;
    } else if (i == left.size() || IndexLess(right[j], left[i])) {
      if (op == 0) merged.push_back(Copy(right[j]));
      ++j;
    } else {
      if (op != 2) merged.push_back(Copy(left[i]));
      ++i;
      ++j;
    }
  }
  // The new set is reached by its handle only now, after the last copy that could move the pool.
  mg.pool[out.value].items = std::move(merged);
  return out;
}

// Gives equal names one number, so vertices can be compared by number alone. The number is the
// next free position in names, which requires position 0 to be filled already; NewVertex sees to
// that.
uint32_t MgIntern(const std::string& name) {
  auto it = mg.nameIndex.find(name);
  if (it != mg.nameIndex.end()) return it->second;
  const uint32_t n = uint32_t(mg.names.size());
  mg.names.push_back(name);
  mg.nameIndex.emplace(name, n);
  return n;
}

MgObject* MgArray(const Element& a, uint8_t kind) {
  MgObject* o = MgGet(a);
  return o && o->kind == kind ? o : nullptr;
}
}  // namespace

// The comparison is unsigned. Vertices and arcs therefore sort by creation number, and the integer
// -1, held as 0xFFFFFFFF, comes after 1.
bool IndexLess(const Element& a, const Element& b) { return a.value < b.value; }
bool IndexGreater(const Element& a, const Element& b) { return a.value > b.value; }

const std::string& FirstError() { return mg.firstError; }
int ErrorCount() { return mg.errors; }
void ClearErrors() {
  mg.errors = 0;
  mg.firstError.clear();
}

// Restarts both tables with entry 0 reserved. Vertex and arc elements made before this call keep
// their old numbers, which may then stand for other names or pairs.
void InitInterning() {
  mg.names.assign(1, std::string());
  mg.nameIndex.clear();
  mg.nameIndex.emplace(std::string(), 0);
  mg.arcs.assign(1, {0, 0});
  mg.arcIndex.clear();
  mg.arcIndex.emplace(std::pair<uint32_t, uint32_t>{0, 0}, 0);
}

// Leaves the tables wholly empty, without entry 0; NewVertex and ConsArc take that as the sign to
// call InitInterning.
void FreeInterning() {
  mg.names.clear();
  mg.nameIndex.clear();
  mg.arcs.clear();
  mg.arcIndex.clear();
}

Element NewVertex(const char* name, size_t length) {
  if (mg.names.empty()) InitInterning();
  // Reads up to 11 bytes whatever they hold, so the buffer must have min(length, 11) readable
  // bytes even when a NUL comes sooner; the text is cut at the NUL afterwards.
  std::string text(name, std::min(length, kMgNameLength));
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return Element{kVertex, MgIntern(text)};
}
Element NewVertex(const std::string& name) { return NewVertex(name.data(), name.size()); }

std::string VertexName(const Element& v) {
  if (v.kind != kVertex) {
    MgReport("VertexNameErr : Element is not of type Vertex");
    return {};
  }
  // A number past the table, as one kept over FreeInterning may be, gives an empty name without an
  // error.
  return v.value < mg.names.size() ? mg.names[v.value] : std::string();
}

bool EqualVertex(const Element& a, const Element& b) {
  if (a.kind != kVertex || b.kind != kVertex) {
    MgReport("EqualVertexErr : Elements are not both of type Vertex");
    return false;
  }
  return a.value == b.value;
}

// Clears only the caller's element; the name stays interned for other vertices. An element of the
// wrong kind is reported and cleared as well.
void DisposeVertex(Element& v) {
  if (v.kind != kVertex) MgReport("DisposeVertexErr : Element is not of type Vertex");
  v = MgNone();
}

Element ConsArc(const Element& a, const Element& b) {
  if (a.kind != kVertex || b.kind != kVertex) {
    MgReport("ConsArcErr : Elements are not both of type Vertex");
    return MgNone();
  }
  // Entry 0 must exist first, or the first real arc would get the null arc's number.
  if (mg.arcs.empty()) InitInterning();
  // The pair is ordered, so the arc from a to b and the arc from b to a get different numbers.
  const std::pair<uint32_t, uint32_t> key{a.value, b.value};
  auto it = mg.arcIndex.find(key);
  if (it != mg.arcIndex.end()) return Element{kArc, it->second};
  const uint32_t n = uint32_t(mg.arcs.size());
  mg.arcs.push_back(key);
  mg.arcIndex.emplace(key, n);
  return Element{kArc, n};
}

Element InitVertex(const Element& arc) {
  if (arc.kind != kArc) {
    MgReport("InitVertexErr : Element is not of type Arc");
    return MgNone();
  }
  // An arc number outside the table yields the null vertex, with no error reported.
  return Element{kVertex, arc.value < mg.arcs.size() ? mg.arcs[arc.value].first : 0};
}

Element FinalVertex(const Element& arc) {
  if (arc.kind != kArc) {
    MgReport("FinalVertexErr : Element is not of type Arc");
    return MgNone();
  }
  return Element{kVertex, arc.value < mg.arcs.size() ? mg.arcs[arc.value].second : 0};
}

void DisposeArc(Element& arc) {
  if (arc.kind != kArc) MgReport("DisposeArcErr : Element is not of type Arc");
  arc = MgNone();
}

Element NewBoolean(bool flag) { return Element{kBoolean, flag ? 1u : 0u}; }
Element NewChar(int c) { return Element{kChar, uint32_t(c & 0xFF)}; }
// Cut to 16 bits and then sign-extended: 40000 becomes -25536, held as 0xFFFF9C40. PutInteger
// stores the same form, so equal integers always have equal values, and GetInteger takes the low
// half back.
Element NewInteger(int value) { return Element{kInteger, uint32_t(int32_t(int16_t(value)))}; }

int16_t GetInteger(const Element& e) {
  if (e.kind != kInteger) {
    MgReport("GetIntegerErr : Element is not of type Integer");
    return 0;
  }
  return int16_t(e.value & 0xFFFF);
}

void PutInteger(Element& e, int value) {
  if (e.kind != kInteger) {
    MgReport("PutIntegerErr : Element is not of type Integer");
    return;
  }
  e.value = uint32_t(int32_t(int16_t(value)));
}

void DisposeInteger(Element& e) {
  if (e.kind != kInteger) MgReport("DisposeIntegerErr : Element is not of type Integer");
  e = MgNone();
}

// The element and the pool entry both carry the container kind, while the entry also records the
// element kind that Put checks. The caller owns the new object until it is disposed.
Element NewList(uint8_t k) { return Element{ListOf(k), MgAlloc(ListOf(k), k)}; }
Element NewStack(uint8_t k) { return Element{StackOf(k), MgAlloc(StackOf(k), k)}; }
Element NewSet(uint8_t k) { return Element{SetOf(k), MgAlloc(SetOf(k), k)}; }
Element CopyList(const Element& l) { return Copy(l); }
Element CopyStack(const Element& s) { return Copy(s); }
Element CopySet(const Element& s) { return Copy(s); }
void DisposeList(Element& l) { Dispose(l); }
void DisposeStack(Element& s) { Dispose(s); }
void DisposeSet(Element& s) { Dispose(s); }

void Put(const Element& list, const Element& e) {
  MgObject* o = MgGet(list);
  if (!o || !MgIsContainer(o->kind) || o->elementKind != e.kind) {
    MgReport("PutErr : Element type is not the list element type");
    return;
  }
  // The list gets its own copy and the caller keeps e. The list is then looked up again by handle,
  // since copying a container may have moved the pool and left o dangling.
  Element copy = Copy(e);
  mg.pool[list.value].items.push_back(copy);
}

// Removes the first element and disposes it without returning it. A container obtained through
// First is therefore gone after this call; copy it beforehand if it is still needed.
void Get(const Element& list) {
  MgObject* o = MgGet(list);
  if (!o || o->items.empty()) {
    MgReport("GetErr : List is empty");
    return;
  }
  Element first = o->items.front();
  o->items.erase(o->items.begin());
  Dispose(first);
}

// Returns the stored element itself, which the list still owns, so the caller must not dispose it.
Element First(const Element& list) {
  MgObject* o = MgGet(list);
  return o && !o->items.empty() ? o->items.front() : MgNone();
}

// Unlike First this returns a copy, which the caller has to dispose when it is a container or
// graph.
Element Last(const Element& list) {
  MgObject* o = MgGet(list);
  return o && !o->items.empty() ? Copy(o->items.back()) : MgNone();
}

bool ListIsEmpty(const Element& list) {
  MgObject* o = MgGet(list);
  return !o || o->items.empty();
}

uint16_t ListLength(const Element& list) {
  MgObject* o = MgGet(list);
  return o ? uint16_t(o->items.size()) : 0;
}

// Compares members by position and value. Nested containers are compared by handle, so two lists
// holding separate copies of the same inner list are unequal.
bool EqualMagma(const Element& a, const Element& b) {
  MgObject* x = MgGet(a);
  MgObject* y = MgGet(b);
  if (!x || !y || x->elementKind != y->elementKind) {
    MgReport("EqualMagmaErr : Lists elements are not of the same type");
    return false;
  }
  if (x->items.size() != y->items.size()) return false;
  for (size_t i = 0; i < x->items.size(); ++i)
    if (x->items[i].value != y->items[i].value) return false;
  return true;
}

void Add(const Element& set, const Element& e) {
  MgObject* o = MgSetOf(set);
  if (!o || o->elementKind != e.kind) {
    MgReport("AddErr : Element type is not the set element type");
    return;
  }
  const size_t at = MgLowerBound(o->items, e);
  // Adding a member already present changes nothing and is no error.
  if (at < o->items.size() && o->items[at].value == e.value) return;
  Element copy = Copy(e);
  // Fetched anew because Copy may have moved the pool. The position found earlier still holds, as
  // copying does not alter this set.
  std::vector<Element>& items = mg.pool[set.value].items;
  items.insert(items.begin() + std::ptrdiff_t(at), copy);
}

void Sub(const Element& set, const Element& e) {
  MgObject* o = MgSetOf(set);
  if (!o || o->elementKind != e.kind) {
    MgReport("SubErr : Element type is not the set element type");
    return;
  }
  const size_t at = MgLowerBound(o->items, e);
  // Removing a member that is absent is silently accepted; only a wrong kind is reported.
  if (at >= o->items.size() || o->items[at].value != e.value) return;
  Element gone = o->items[at];
  o->items.erase(o->items.begin() + std::ptrdiff_t(at));
  Dispose(gone);
}

Element Union(const Element& a, const Element& b) { return MgMerge(a, b, 0, "UnionErr : Set elements are not of the same type"); }
Element Intersect(const Element& a, const Element& b) {
  return MgMerge(a, b, 1, "IntersectErr : Set elements are not of the same type");
}
Element Difference(const Element& a, const Element& b) {
  return MgMerge(a, b, 2, "DifferenceErr : Set elements are not of the same type");
}

bool InSet(const Element& set, const Element& e) {
  MgObject* o = MgSetOf(set);
  if (!o || o->elementKind != e.kind) {
    MgReport("InSetErr : Element type is not the set element type");
    return false;
  }
  // Values outside the first and last member are turned away before the search; the empty test
  // must come first, since front and back need a member.
  if (o->items.empty() || IndexLess(e, o->items.front()) || IndexGreater(e, o->items.back())) return false;
  const size_t at = MgLowerBound(o->items, e);
  return at < o->items.size() && o->items[at].value == e.value;
}

bool SetIsEmpty(const Element& set) { return ListIsEmpty(set); }
uint16_t Cardinality(const Element& set) { return ListLength(set); }

// The vector is a copy, so the caller may allocate while walking it, but its elements still belong
// to the container and must not be disposed. Graphs and arrays give an empty result.
std::vector<Element> Members(const Element& container) {
  MgObject* o = MgGet(container);
  return o && MgIsContainer(o->kind) ? o->items : std::vector<Element>();
}

Element NewGraph() {
  const uint32_t h = MgAlloc(kGraph, 0);
  // Each NewSet may grow the pool, so the graph is kept as a handle and its entry filled only
  // afterwards. Arcs and Vertices rely on this order of the two sets.
  const Element arcs = NewSet(kArc), vertices = NewSet(kVertex);
  mg.pool[h].items = {arcs, vertices};
  return Element{kGraph, h};
}
Element CopyGraph(const Element& g) { return Copy(g); }
void DisposeGraph(Element& g) { Dispose(g); }

// Hands out the graph's own set: an Add to it changes the graph, and disposing it would leave the
// graph with a dead handle.
Element Arcs(const Element& g) {
  MgObject* o = MgGet(g);
  return o && o->kind == kGraph ? o->items[0] : MgNone();
}
Element Vertices(const Element& g) {
  MgObject* o = MgGet(g);
  return o && o->kind == kGraph ? o->items[1] : MgNone();
}

// Builds a new set, owned by the caller, by going through all arcs of the graph.
Element Predecessors(const Element& g, const Element& v) {
  Element out = NewSet(kVertex);
  for (const Element& a : Members(Arcs(g)))
    if (FinalVertex(a).value == v.value) Add(out, InitVertex(a));
  return out;
}

Element Successors(const Element& g, const Element& v) {
  Element out = NewSet(kVertex);
  for (const Element& a : Members(Arcs(g)))
    if (InitVertex(a).value == v.value) Add(out, FinalVertex(a));
  return out;
}

bool PathExists(const Element& g, const Element& from, const Element& to) {
  // Breadth-first from the first vertex over successors, the first vertex not marked at the
  // start: true as soon as a successor is the second vertex. The successors of every vertex are
  // gathered once, in the order Successors gives them.
  std::map<uint32_t, std::vector<uint32_t>> next;
  for (const Element& a : Members(Arcs(g))) {
    if (a.value >= mg.arcs.size()) continue;
    next[mg.arcs[a.value].first].push_back(mg.arcs[a.value].second);
  }
  for (auto& [v, list] : next) std::sort(list.begin(), list.end());
  std::vector<uint32_t> queue{from.value};
  std::set<uint32_t> visited;
  // The queue grows inside the loop, so it is walked by index; an iterator would break when the
  // vector moves.
  for (size_t at = 0; at < queue.size(); ++at) {
    auto it = next.find(queue[at]);
    if (it == next.end()) continue;
    for (uint32_t w : it->second) {
      // Tested before the visited mark, so a path needs at least one arc even when both ends are
      // equal. With arcs 1 to 2 and 2 to 1, the search from 1 reaches 2 and then finds 1.
      if (w == to.value) return true;
      // A vertex is queued only when first marked, which ends the search on cyclic graphs.
      if (visited.insert(w).second) queue.push_back(w);
    }
  }
  return false;
}

// Works because the search does not count the start as reached; a vertex without an arc path back
// to itself gives false.
bool OnCycle(const Element& g, const Element& v) { return PathExists(g, v, v); }

Element NewArray1(uint8_t indexKind, uint8_t elementKind) {
  const uint32_t h = MgAlloc(kMgArray1, elementKind);
  mg.pool[h].indexKind = indexKind;
  return Element{kMgArray1, h};
}

void StoreArray1(const Element& a, const Element& index, const Element& e) {
  MgObject* o = MgArray(a, kMgArray1);
  if (!o || o->indexKind != index.kind) {
    MgReport("StoreArray1Err : Index type is not the array index type");
    return;
  }
  auto& cells = o->cells1;
  auto it = std::lower_bound(cells.begin(), cells.end(), index,
                             [](const std::pair<Element, Element>& c, const Element& k) { return IndexLess(c.first, k); });
  Element copy = Copy(e);
  o = MgArray(a, kMgArray1);  // the copy may have grown the pool
  auto& again = o->cells1;
  it = std::lower_bound(again.begin(), again.end(), index,
                        [](const std::pair<Element, Element>& c, const Element& k) { return IndexLess(c.first, k); });
  if (it != again.end() && it->first.value == index.value) {
    // The new copy exists before the old value is disposed, so an element loaded from this very
    // cell can be stored back into it.
    Element old = it->second;
    it->second = copy;
    Dispose(old);
    return;
  }
  again.insert(it, {index, copy});
}

// Reading a cell that was never stored creates a default, keeps it in the array and returns it, so
// Indexes lists that index from then on. The result belongs to the array; the caller must not
// dispose it.
Element LoadArray1(const Element& a, const Element& index) {
  MgObject* o = MgArray(a, kMgArray1);
  if (!o) return MgNone();
  auto find = [&]() {
    auto& cells = MgArray(a, kMgArray1)->cells1;
    return std::lower_bound(cells.begin(), cells.end(), index,
                            [](const std::pair<Element, Element>& c, const Element& k) { return IndexLess(c.first, k); });
  };
  auto it = find();
  if (it != o->cells1.end() && it->first.value == index.value) return it->second;
  const Element made = MgDefault(o->elementKind);
  // MgDefault may have moved the pool, so the position is searched again before inserting.
  it = find();
  MgArray(a, kMgArray1)->cells1.insert(it, {index, made});
  return made;
}

Element Indexes(const Element& a) {
  MgObject* o = MgArray(a, kMgArray1);
  if (!o) return MgNone();
  const uint8_t kind = o->indexKind;
  // Copied before NewSet, which may move the pool and the array with it.
  const std::vector<std::pair<Element, Element>> cells = o->cells1;
  Element out = NewSet(kind);
  for (const auto& c : cells) Add(out, c.first);
  return out;
}

void DisposeArray1(Element& a) { Dispose(a); }

Element NewArray2(uint8_t lineKind, uint8_t columnKind, uint8_t elementKind) {
  const uint32_t h = MgAlloc(kMgArray2, elementKind);
  mg.pool[h].indexKind = lineKind;
  mg.pool[h].columnKind = columnKind;
  return Element{kMgArray2, h};
}

namespace {
using MgCell2 = std::pair<std::pair<Element, Element>, Element>;
// The line decides first and the column only on equal lines: (1, 9) comes before (2, 0).
bool MgCell2Less(const MgCell2& c, const std::pair<Element, Element>& k) {
  if (c.first.first.value != k.first.value) return c.first.first.value < k.first.value;
  return c.first.second.value < k.second.value;
}
}  // namespace

void StoreArray2(const Element& a, const Element& line, const Element& column, const Element& e) {
  MgObject* o = MgArray(a, kMgArray2);
  if (!o || o->indexKind != line.kind) {
    MgReport("StoreArray2Err : LineIndex type is not the array line index type");
    return;
  }
  if (o->columnKind != column.kind) {
    MgReport("StoreArray2Err : ColIndex type is not the array column index type");
    return;
  }
  // Copied before the cells are looked up, so the reference taken next stays valid through the
  // insertion.
  Element copy = Copy(e);
  auto& cells = MgArray(a, kMgArray2)->cells2;
  const std::pair<Element, Element> key{line, column};
  auto it = std::lower_bound(cells.begin(), cells.end(), key, MgCell2Less);
  if (it != cells.end() && it->first.first.value == line.value && it->first.second.value == column.value) {
    Element old = it->second;
    it->second = copy;
    Dispose(old);
    return;
  }
  cells.insert(it, {key, copy});
}

Element LoadArray2(const Element& a, const Element& line, const Element& column) {
  MgObject* o = MgArray(a, kMgArray2);
  if (!o || o->indexKind != line.kind) {
    MgReport("LoadArray2Err : LineIndex type is not the array line index type");
    return MgNone();
  }
  if (o->columnKind != column.kind) {
    MgReport("LoadArray2Err : ColIndex type is not the array column index type");
    return MgNone();
  }
  const std::pair<Element, Element> key{line, column};
  {
    // This reference is used only up to the search; MgDefault may move the pool, so the cells are
    // fetched again for the insertion.
    auto& cells = o->cells2;
    auto it = std::lower_bound(cells.begin(), cells.end(), key, MgCell2Less);
    if (it != cells.end() && it->first.first.value == line.value && it->first.second.value == column.value) return it->second;
  }
  // As in LoadArray1, a missing cell is filled with a default that the array owns, so a load can
  // add to LineIndexes and ColumnIndexes.
  const Element made = MgDefault(o->elementKind);
  auto& cells = MgArray(a, kMgArray2)->cells2;
  cells.insert(std::lower_bound(cells.begin(), cells.end(), key, MgCell2Less), {key, made});
  return made;
}

Element LineIndexes(const Element& a) {
  MgObject* o = MgArray(a, kMgArray2);
  if (!o) return MgNone();
  const auto cells = o->cells2;
  Element out = NewSet(o->indexKind);
  // A line with several columns occurs once per cell here, and Add drops the repeats.
  for (const auto& c : cells) Add(out, c.first.first);
  return out;
}

Element ColumnIndexes(const Element& a) {
  MgObject* o = MgArray(a, kMgArray2);
  if (!o) return MgNone();
  const auto cells = o->cells2;
  Element out = NewSet(o->columnKind);
  for (const auto& c : cells) Add(out, c.first.second);
  return out;
}

Element ColumnsOfLine(const Element& a, const Element& line) {
  MgObject* o = MgArray(a, kMgArray2);
  if (!o) return MgNone();
  const auto cells = o->cells2;
  // Starts empty, so a line without cells yields an empty set and not an error.
  Element out = NewSet(o->columnKind);
  for (const auto& c : cells)
    if (c.first.first.value == line.value) Add(out, c.first.second);
  return out;
}

void DisposeArray2(Element& a) { Dispose(a); }

Element Copy(const Element& e) {
  // Simple values hold no pool object and are returned as they are, which relies on their kinds
  // being no greater than kInteger.
  if (e.kind <= kInteger || e.kind == kNone) return e;
  MgObject* o = MgGet(e);
  if (!o) return MgNone();
  const MgObject source = *o;  // the pool may grow while the copy is made
  // The new slot is taken first but filled last, through its handle, because copying the members
  // may move the pool. The copy is deep: a copied graph gets its own arc and vertex sets.
  const uint32_t h = MgAlloc(source.kind, source.elementKind);
  std::vector<Element> items;
  for (const Element& m : source.items) items.push_back(Copy(m));
  std::vector<std::pair<Element, Element>> cells1;
  for (const auto& [i, v] : source.cells1) cells1.push_back({Copy(i), Copy(v)});
  std::vector<MgCell2> cells2;
  for (const auto& [k, v] : source.cells2) cells2.push_back({{Copy(k.first), Copy(k.second)}, Copy(v)});
  MgObject& made = mg.pool[h];
  made.indexKind = source.indexKind;
  made.columnKind = source.columnKind;
  made.items = std::move(items);
  made.cells1 = std::move(cells1);
  made.cells2 = std::move(cells2);
  return Element{e.kind, h};
}

// Frees the object with all it holds and clears the caller's element. Other elements with the same
// handle are not cleared and must not be used any more.
void Dispose(Element& e) {
  if (e.kind > kInteger && e.kind != kNone) MgFree(e.value);
  e = MgNone();
}

// Nested objects count too: a new graph adds three, itself and its two sets.
size_t LiveObjects() {
  size_t n = 0;
  for (const MgObject& o : mg.pool) n += o.live ? 1 : 0;
  return n;
}

}  // namespace Magma
