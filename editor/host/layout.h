// The layout of the class-hierarchy graph: one box per entity, one line per relation from the
// middle of the parent box's right side to the middle of the child box's left side; the graph
// grows from left to right, siblings stack downwards, a parent with several children sits at the
// middle of its first and last child, an entity reached along several paths has one box (its
// first relation is the primary edge, later ones are cross lines). The layout only places
// graphics; the hierarchy view draws them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "str.h"
#include "unknown.h"

// What the layout asks of a browser entity and of an entity list.
struct iLayoutList;
struct iLayoutEntity : iUnknown {
  virtual void GetName(cStr* out) = 0;
  virtual int32_t GetKind() = 0;  // kind 8 is drawn with the second font
  // The related entities to draw to its right; false when it has none.
  virtual BOOL GetHierarchySource(iLayoutList** out) = 0;
};
struct iLayoutList : iUnknown {
  virtual uint32_t GetCount() = 0;
  // false when the entity cannot be given.
  virtual BOOL GetAt(uint32_t index, iLayoutEntity** out) = 0;
};

// The drawing layer's graphics, as far as the layout positions them.
struct sLayoutBox {
  RECT rect{};
};
struct sLayoutLine {
  POINT start{}, end{};
  RECT bounds{};
};

class cLayoutEdge;
class cGraphLayout;

class cLayoutNode {
 public:
  cLayoutNode(iLayoutEntity* entity, HFONT* fonts, bool root);
  ~cLayoutNode();
  cLayoutNode(const cLayoutNode&) = delete;
  cLayoutNode& operator=(const cLayoutNode&) = delete;

  bool GetLabel(cStr& out) const;
  HFONT GetFont() const;
  bool GetLeftAnchor(POINT& p) const;
  bool GetRightAnchor(POINT& p) const;
  const RECT& Box() const { return m_box.rect; }
  const RECT& Subtree() const { return m_subtree; }
  bool IsRoot() const { return m_root; }
  iLayoutEntity* Entity() const { return m_entity; }
  const std::vector<cLayoutEdge*>& ParentEdges() const { return m_parents; }
  const std::vector<cLayoutEdge*>& ChildEdges() const { return m_children; }

 private:
  friend class cLayoutEdge;
  friend class cGraphLayout;
  iLayoutEntity* m_entity;
  std::vector<cLayoutEdge*> m_parents;
  std::vector<cLayoutEdge*> m_children;
  bool m_root;
  RECT m_subtree{};
  int m_columnWidth = 0;
  int m_primaryChildren = 0;
  sLayoutBox m_box;
  HFONT* m_fonts;
};

class cLayoutEdge {
 public:
  cLayoutEdge(cLayoutNode* parent, cLayoutNode* child);
  void UpdateLine();
  bool GetParentName(cStr& out) const;
  bool GetChildName(cStr& out) const;
  cLayoutNode* Parent() const { return m_parent; }
  cLayoutNode* Child() const { return m_child; }
  bool IsPrimary() const { return m_primary; }
  const sLayoutLine& Line() const { return m_line; }

 private:
  friend class cGraphLayout;
  cLayoutNode* m_parent;
  cLayoutNode* m_child;
  bool m_primary;
  sLayoutLine m_line;
};

class cGraphLayout {
 public:
  // Measures a label in a font: false when it cannot be measured.
  using tMeasure = std::function<bool(const char* label, HFONT font, SIZE* out)>;

  cGraphLayout();
  ~cGraphLayout();
  cGraphLayout(const cGraphLayout&) = delete;
  cGraphLayout& operator=(const cGraphLayout&) = delete;

  void SetWindow(HWND window) { m_window = window; }
  void SetGap(POINT gap) { m_gap = gap; }
  // Replaces the measuring of labels on the graph window (tests, benchmarks).
  void SetMeasure(tMeasure measure) { m_measure = std::move(measure); }
  bool Run(iLayoutList* rootSource, HFONT* fonts);
  void Clear();

  // The box layer (every node but the root) and the edge layer (every edge whose parent is not
  // the root), in the order they were added.
  const std::vector<cLayoutNode*>& Boxes() const { return m_boxes; }
  const std::vector<cLayoutEdge*>& Edges() const { return m_edges; }
  cLayoutNode* Find(iLayoutEntity* entity) const;
  const cLayoutNode* Root() const { return m_root; }

 private:
  bool Measure(const cLayoutNode* node, SIZE* out) const;
  cLayoutNode* NewNode(iLayoutEntity* entity, HFONT* fonts);
  cLayoutEdge* AddEdge(cLayoutNode* parent, cLayoutNode* child);
  void SizeNew(cLayoutNode* node, cLayoutNode* parent);
  bool LayoutChildren(cLayoutNode* node, iLayoutList* source, HFONT* fonts);
  bool LayoutSubtree(cLayoutNode* node, HFONT* fonts);
  void Resize(cLayoutNode* node, cLayoutNode* parent);
  void Place(cLayoutNode* node);
  bool Adjust(cLayoutNode* node);
  void Relayout(cLayoutNode* node);
  void RelayoutChildren(cLayoutNode* node);

  std::vector<cLayoutEdge*> m_edges;
  std::vector<cLayoutNode*> m_boxes;
  HWND m_window = nullptr;
  std::unordered_map<std::string, cLayoutNode*> m_index;
  POINT m_gap{30, 10};
  cLayoutNode* m_root = nullptr;
  tMeasure m_measure;
};
