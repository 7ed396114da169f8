// STAND-IN: the class information of a fixed program (see classlines_standin.h).
#include "classlines_standin.h"

#include <algorithm>
#include <cstring>

namespace ClassLines {
namespace {

struct ClMember {
  const char* name;
  int kind;  // 2 data, 4 method
  const char* file;  // source file of a method (null: none)
  int line;
  bool code;  // a method has a code address
};
struct ClBase {
  const char* name;
  bool isVirtual;
};
struct ClClass {
  int module;
  const char* name;
  std::vector<ClBase> bases;
  std::vector<ClMember> members;
};

// The list is built on the first call and lives until the program ends, so the class and member
// pointers kept in tree nodes stay valid.
const std::vector<ClClass>& ClFixture() {
  static const std::vector<ClClass> classes = {
      {0, "Shape", {}, {{"Shape::name", 2, nullptr, 0, false}, {"Shape::area()", 4, "C:\\DEMO\\SHAPE.CPP", 12, true}}},
      {0,
       "Circle",
       {{"Shape", false}},
       {{"Circle::radius", 2, nullptr, 0, false},
        {"Circle::area()", 4, "C:\\DEMO\\CIRCLE.CPP", 8, true},
        {"Circle::draw()", 4, nullptr, 0, true}}},
      {0, "Square", {{"Shape", false}}, {{"Square::side", 2, nullptr, 0, false}, {"Square::area()", 4, nullptr, 0, false}}},
      {0, "Window", {}, {{"Window::handle", 2, nullptr, 0, false}}},
      {0, "Canvas", {{"Window", true}, {"Shape", false}}, {{"Canvas::paint()", 4, "C:\\DEMO\\CANVAS.CPP", 20, true}}},
      {0, "Empty", {}, {}},
      {1, "Brush", {}, {{"Brush::colour", 2, nullptr, 0, false}}},
      {1, "Pen", {{"Brush", false}}, {{"Pen::width", 2, nullptr, 0, false}}},
  };
  return classes;
}

const char* const kClModules[] = {"C:\\DEMO\\DEMO.EXE", "C:\\DEMO\\SHAPES.DLL"};

// A node of the shown tree: a class (open or closed), a member or a text line.
struct ClNode {
  int level = 0;
  int lineType = 0;  // 0 class, 1 member, 2 text
  int memberKind = 0;
  int nodeType = kNodeNone;
  bool open = false;
  std::string text;
  const ClClass* cls = nullptr;
  const ClMember* member = nullptr;
  std::vector<ClNode> children;
};

// `lines` holds raw pointers into `root` and its nested `children`. Whatever changes the tree must
// call ClRelist or clear `lines` before a line is looked up again.
struct ClState {
  bool loaded = false, changed = true;
  int module = 0;
  bool hasTree = false;
  ClNode root;
  std::vector<const ClNode*> lines;  // the visible lines, top first
  std::string itemType;
};
ClState g_cl;

// The search covers the current module alone, so a name from the other module is not found. The
// comparison is exact, including case.
const ClClass* ClFind(const std::string& name) {
  for (const ClClass& c : ClFixture())
    if (c.module == g_cl.module && name == c.name) return &c;
  return nullptr;
}

ClNode ClClassNode(const ClClass* c, int level, bool isVirtual) {
  ClNode n;
  n.level = level;
  n.lineType = 0;
  // The kind describes how the class was reached, not the class itself: under Canvas, Window gets
  // 13 as a virtual base and Shape gets 6.
  n.memberKind = isVirtual ? 13 : 6;
  n.nodeType = kNodeClass;
  n.text = c->name;
  n.cls = c;
  return n;
}

// An opened class shows its bases, then a "public:" heading and its members ("(no members)").
void ClOpen(ClNode& n) {
  n.open = true;
  n.children.clear();
  // Bases are added closed, so one call opens a single level. A base that ClFind cannot find is
  // left out without an error.
  for (const ClBase& b : n.cls->bases)
    if (const ClClass* base = ClFind(b.name)) n.children.push_back(ClClassNode(base, n.level + 1, b.isVirtual));
  // The heading is added even without members, so an opened class has at least one child. Opening
  // Canvas gives Window, Shape, "public:" and "Canvas::paint()".
  ClNode heading;
  heading.level = n.level + 1;
  heading.lineType = 2;
  heading.nodeType = kNodeText;
  heading.text = n.cls->members.empty() ? "(no members)" : "public:";
  n.children.push_back(heading);
  for (const ClMember& m : n.cls->members) {
    ClNode line;
    line.level = n.level + 1;
    line.lineType = 1;
    line.memberKind = m.kind;
    line.nodeType = m.kind == 4 ? kNodeMethod : kNodeData;
    line.text = m.name;
    line.member = &m;
    n.children.push_back(line);
  }
}

// Parent first, then its children in order; a closed node hides everything below it. The resulting
// position in `lines` is the line number less one.
void ClFlatten(const ClNode& n) {
  g_cl.lines.push_back(&n);
  if (n.open)
    for (const ClNode& c : n.children) ClFlatten(c);
}

void ClRelist() {
  g_cl.lines.clear();
  if (g_cl.hasTree) ClFlatten(g_cl.root);
}

// Lines count from 1, so 0 and numbers past the end give null. The cast is valid because the nodes
// belong to `g_cl.root`, which is not a const object.
ClNode* ClMutable(int line) {
  if (line < 1 || line > static_cast<int>(g_cl.lines.size())) return nullptr;
  return const_cast<ClNode*>(g_cl.lines[line - 1]);
}

}  // namespace

// Only the loaded flag survives. The fresh state has `changed` set, so the next TakeChanged
// reports true.
void Init() {
  const bool loaded = g_cl.loaded;
  g_cl = ClState{};
  g_cl.loaded = loaded;
}

void SetProgramLoaded(bool loaded) { g_cl.loaded = loaded; }
bool Live() { return g_cl.loaded; }
void ResetView() { g_cl.changed = true; }
// Reading clears the flag: a second call returns false until ResetView, UseModule or Init sets it
// again.
bool TakeChanged() {
  const bool was = g_cl.changed;
  g_cl.changed = false;
  return was;
}

std::vector<std::string> ClassNames() {
  std::vector<std::string> names;
  if (!g_cl.loaded) return names;
  for (const ClClass& c : ClFixture())
    if (c.module == g_cl.module) names.push_back(c.name);
  return names;
}

// The line list must go together with the root, since its pointers lead into the old tree.
void Rebuild() {
  g_cl.hasTree = false;
  g_cl.root = ClNode{};
  g_cl.lines.clear();
}

void BuildHierarchy(const char* className) {
  Rebuild();
  const ClClass* c = className && g_cl.loaded ? ClFind(className) : nullptr;
  if (!c) return;
  g_cl.root = ClClassNode(c, 1, false);
  ClOpen(g_cl.root);
  g_cl.hasTree = true;
  ClRelist();
}

// Closing destroys the nested nodes, so bases opened earlier are closed when the class is opened
// again. Until ClRelist runs, `lines` may still point at destroyed nodes.
void Toggle(int line) {
  ClNode* n = ClMutable(line);
  if (!n || n->nodeType != kNodeClass) return;
  if (n->open) {
    n->open = false;
    n->children.clear();
  } else {
    ClOpen(*n);
  }
  ClRelist();
}

int LineCount() { return static_cast<int>(g_cl.lines.size()); }

// Each level counts as four columns: "Circle::area()" has 14 characters and at level 2 counts as
// 14 + 8 = 22.
int LongestLine() {
  int longest = 0;
  for (const ClNode* n : g_cl.lines) longest = std::max(longest, static_cast<int>(n->text.size()) + 4 * n->level);
  return longest;
}

std::string LineText(int line) {
  const ClNode* n = ClMutable(line);
  if (!n) return "";
  std::string t;
  // The offset of 32 keeps small values out of the control characters. An open Circle at level 1
  // starts with bytes 33, 32, 33, 32 and 38, then its name.
  t += static_cast<char>(32 + n->level);
  t += static_cast<char>(32 + n->lineType);
  if (n->lineType == 2) return t + " " + n->text;
  t += static_cast<char>(32 + (n->open ? 1 : 0));
  t += ' ';
  t += static_cast<char>(32 + n->memberKind);
  return t + n->text;
}

int LineNodeType(int line) {
  const ClNode* n = ClMutable(line);
  return n ? n->nodeType : kNodeNone;
}
int LineMemberKind(int line) {
  const ClNode* n = ClMutable(line);
  return n ? n->memberKind : 0;
}
std::string ShownClass() { return g_cl.hasTree ? g_cl.root.text : std::string(); }

// The order of the tests decides the answer: Square::area() has neither code nor file and gives
// 85, while Circle::draw() has code but no file and gives 84. The outputs are written only on
// success, and either may be null.
int MethodSource(int line, std::string* file, int* sourceLine) {
  const ClNode* n = ClMutable(line);
  if (!n || n->nodeType != kNodeMethod || !n->member) return 83;
  if (!n->member->code) return 85;
  if (!n->member->file) return 84;
  if (file) *file = n->member->file;
  if (sourceLine) *sourceLine = n->member->line;
  return 0;
}

void SetCurrentItemType(const std::string& type) { g_cl.itemType = type; }
bool CurrentItemClass(std::string* name) {
  const ClClass* c = ClFind(g_cl.itemType);
  if (!c) return false;
  if (name) *name = c->name;
  return true;
}

std::vector<std::string> DebugModules() {
  if (!g_cl.loaded) return {};
  return {kClModules[0], kClModules[1]};
}
// An index other than 0 or 1 keeps the module, but the tree is still dropped and a change
// reported.
void UseModule(int index) {
  if (index >= 0 && index < 2) g_cl.module = index;
  Rebuild();
  g_cl.changed = true;
}
int CurrentModule() { return g_cl.module; }

namespace {
// These pointers lie outside ClState, so Init leaves them set. While one is null, its Show
// function does nothing.
void (*g_clShowData)() = nullptr;
void (*g_clShowSource)() = nullptr;
}  // namespace
void SetShowProcs(void (*showData)(), void (*showSource)()) {
  g_clShowData = showData;
  g_clShowSource = showSource;
}
void ShowDataView() {
  if (g_clShowData) g_clShowData();
}
void ShowSourceView() {
  if (g_clShowSource) g_clShowSource();
}

// Codes 83 to 85 are the failures of MethodSource, so its result can be passed here directly; 0
// gives an empty text.
std::string Message(int n) {
  switch (n) {
    case 83: return "Not a method";
    case 84: return "No source for this method";
    case 85: return "Method has no code";
    case 86: return "The type of this item is not a class";
    default: return "";
  }
}

}  // namespace ClassLines
