// The typed element store the graphic data display does its graph work on: scalar elements
// (vertices, arcs, booleans, characters, integers), graphs, lists, stacks and sets of elements,
// and one- and two-dimensional arrays indexed by elements. Every operation checks the kinds of its
// operands; a mismatch is reported with a fixed text ("PutErr : ...") and the operation gives no
// element. Vertex names and arcs are interned for one run (InitInterning to FreeInterning) and
// keyed by their creation order; containers are referred to by handles, never by address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Magma {

enum Kind : uint8_t { kVertex = 0, kArc = 1, kBoolean = 2, kChar = 3, kInteger = 4, kGraph = 5, kList = 6, kStack = 11, kSet = 16 };
// No element (what a failed operation gives).
constexpr uint8_t kNone = 0xFF;

// An element: its kind and a 32-bit value word (an integer, a boolean or a character as a
// number, the creation number of an interned vertex or arc, or the handle of a graph or
// container).
struct Element {
  uint8_t kind = kNone;
  uint32_t value = 0;
};

inline uint8_t ListOf(uint8_t k) { return uint8_t(kList + k); }
inline uint8_t StackOf(uint8_t k) { return uint8_t(kStack + k); }
inline uint8_t SetOf(uint8_t k) { return uint8_t(kSet + k); }

// Value-key order: the value words compared as unsigned 32-bit numbers.
bool IndexLess(const Element& a, const Element& b);
bool IndexGreater(const Element& a, const Element& b);

// The kind mismatches reported since the last ClearErrors (the first one's text, and how many).
const std::string& FirstError();
int ErrorCount();
void ClearErrors();

// Interning and scalars.
void InitInterning();
void FreeInterning();
Element NewVertex(const char* name, size_t length);
Element NewVertex(const std::string& name);
std::string VertexName(const Element& v);
bool EqualVertex(const Element& a, const Element& b);
void DisposeVertex(Element& v);
Element ConsArc(const Element& a, const Element& b);
Element InitVertex(const Element& arc);
Element FinalVertex(const Element& arc);
void DisposeArc(Element& arc);
Element NewBoolean(bool flag);
Element NewChar(int c);
Element NewInteger(int value);
int16_t GetInteger(const Element& e);
void PutInteger(Element& e, int value);
void DisposeInteger(Element& e);

// Containers: lists keep insertion order, stacks take from the front too, sets keep their members
// in ascending value-key order without duplicates.
Element NewList(uint8_t elementKind);
Element NewStack(uint8_t elementKind);
Element NewSet(uint8_t elementKind);
Element CopyList(const Element& l);
Element CopyStack(const Element& s);
Element CopySet(const Element& s);
void DisposeList(Element& l);
void DisposeStack(Element& s);
void DisposeSet(Element& s);
void Put(const Element& list, const Element& e);
void Get(const Element& list);  // removes the first entry (read it with First before)
Element First(const Element& list);
Element Last(const Element& list);
bool ListIsEmpty(const Element& list);
uint16_t ListLength(const Element& list);
bool EqualMagma(const Element& a, const Element& b);
void Add(const Element& set, const Element& e);
void Sub(const Element& set, const Element& e);
Element Union(const Element& a, const Element& b);
Element Intersect(const Element& a, const Element& b);
Element Difference(const Element& a, const Element& b);
bool InSet(const Element& set, const Element& e);
bool SetIsEmpty(const Element& set);
uint16_t Cardinality(const Element& set);
// The members of a list, stack or set in their order (the walks' view of a container).
std::vector<Element> Members(const Element& container);

// Graphs: a set of arcs and a set of vertices.
Element NewGraph();
Element CopyGraph(const Element& g);
void DisposeGraph(Element& g);
Element Arcs(const Element& g);      // the graph's own arc set (not a copy)
Element Vertices(const Element& g);  // the graph's own vertex set (not a copy)
Element Predecessors(const Element& g, const Element& v);
Element Successors(const Element& g, const Element& v);
bool PathExists(const Element& g, const Element& from, const Element& to);
bool OnCycle(const Element& g, const Element& v);

// Arrays of one and two dimensions; reading an index never stored enters the default element.
Element NewArray1(uint8_t indexKind, uint8_t elementKind);
void StoreArray1(const Element& a, const Element& index, const Element& e);
Element LoadArray1(const Element& a, const Element& index);
Element Indexes(const Element& a);
void DisposeArray1(Element& a);
Element NewArray2(uint8_t lineKind, uint8_t columnKind, uint8_t elementKind);
void StoreArray2(const Element& a, const Element& line, const Element& column, const Element& e);
Element LoadArray2(const Element& a, const Element& line, const Element& column);
Element LineIndexes(const Element& a);
Element ColumnIndexes(const Element& a);
Element ColumnsOfLine(const Element& a, const Element& line);
void DisposeArray2(Element& a);

// Copies and disposes by kind (graphs and containers deeply).
Element Copy(const Element& e);
void Dispose(Element& e);
// Containers, graphs and arrays alive (their handles not disposed), for the tests.
size_t LiveObjects();

}  // namespace Magma
