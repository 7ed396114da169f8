// The data view (datawin.h).
#include "datawin.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "bptwin.h"
#include "classlines.h"
#include "dbg/session.h"
#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "datagraphic.h"
#include "memwin.h"
#include "dbgtext.h"
#include "sym/calllist.h"
#include "sym/classoutline.h"
#include "sym/datatree.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "sym/typeinfo.h"
#include "sym/valuefmt.h"
#include "treesource.h"
#include "viewhost.h"

namespace DataWin {
namespace {
constexpr uint16_t kNoProgram = 8;
constexpr uint16_t kEmptyLine = 19;  // the placeholder of no text: what stays after the program's end
constexpr uint16_t kLineWidth = 256;
// The view's reasons by the tree's codes, and the notes and errors of its commands.
constexpr uint16_t kNoCallChain = 21, kNoLocalData = 20, kNoGlobalData = 6;
constexpr int kInspectorKind = 19;
constexpr uint32_t kJavaWindow = 513;  // elements of an array fetched at a time, at most
constexpr size_t kStringShown = 79;  // characters of Examine String Pointer
constexpr uint16_t kNoteNotStructured = 13, kNoteTopLevel = 15, kErrorAddrInvalid = 48, kNoteNotInteger = 82;
constexpr uint16_t kNoteNotElement = 16, kErrorTypeNotFound = 21, kErrorNoTransfer = 22, kErrorIndexRange = 32,
                   kErrorIncompatible = 50, kNoteNotFound = 63, kNoteNotPointer = 81, kErrorInline = 85;
constexpr unsigned kGotoMemory = 212;
constexpr int kPromptTypeName = 6, kPromptFindName = 32, kPromptIndex = 35;
// A node's place in the tree: the title of its level and its line.
using DwKey = std::pair<std::string, uint16_t>;

// The native form: the tree of the innermost call's data (its path of current lines is replayed
// after a stop), the nodes shown in hex by level title and number, and the lines last shown (a
// stop that changes none of them repaints nothing).
struct DwNative {
  DataTree::Tree tree;
  std::map<DwKey, bool> hex;
  std::map<DwKey, TypeInfo::TypeRef> original;  // the nodes shown as another type: their own type
  std::map<DwKey, TypeInfo::TypeRef> transfer;  // ... and the type they are shown as
  std::set<DwKey> asArray;  // the pointers shown as arrays of their targets
  std::vector<std::string> shown;
  bool built = false;
  bool global = false;  // the root holds the module's global data instead of the call's locals
  uint16_t globalModule = 0;  // that module when a find chose it, else the one the program stands in
};

// The finds: the name looked for and how many of its lines the find in the current scope has
// passed, the next module the find in all modules looks at, and the kind of the last find (0
// none, 1 current scope, 2 all modules).
struct DwFindState {
  std::string text;
  uint16_t passed = 0;
  uint16_t module = 1;
  int last = 0;
};

struct DwState {
  GraphicHost graphic;
  JavaSource source;
  JavaData data;
  JavaWatchSource watchSource;
  JavaData watches;  // the watch window's list as last built (the level entered)
  // The watch window's levels entered: the line entered on each and the name it showed.
  std::vector<uint16_t> watchPath;
  std::vector<std::string> watchNames;
  // The data view's Java levels entered (the same form), the method they were entered in, and
  // whether the next rebuild keeps the current line (a level was left).
  std::vector<uint16_t> dataPath;
  std::vector<std::string> dataNames;
  std::string dataScope;
  bool keepLine = false;
  bool empty = false;
  DwNative native;
  DwNative inspector;  // the inspector view's tree: the items sent to it
  uint16_t call = 1;   // the call whose data the view shows (1 the innermost)
  AskHost ask;
  std::function<void(unsigned id)> gotoView;
  DwFindState find;
  bool methods = false;  // records list their member functions
  std::function<bool(dbg::TargetAddrRec code)> methodSource;
  bool ended = false;  // the debugged program ended (no other has been loaded since)
};
DwState dw;
// Forgets what the view kept of the program (its call, its globals' module, its tree, the find).
void DwForgetProgram();
// The native state of the view being painted, rebuilt or commanded.
DwNative* dn = &dw.native;
DwNative& DwFor(const ViewRec& v) { return v.kind == kInspectorKind ? dw.inspector : dw.native; }

bool DwJava() { return dw.source.active && dw.source.data && dw.source.active(); }
bool DwJavaWatches() { return dw.watchSource.active && dw.watchSource.watches && dw.watchSource.active(); }

// The names of the Java levels entered, each after a '.' ("<item>" for one without a name).
std::string DwJavaNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "." + (name.empty() ? std::string("<item>") : name);
  return text;
}


void DwPut(ViewRec& v, const std::string& text, size_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, static_cast<uint16_t>(width));
}

std::string DwPadText(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text + std::string(width - text.size(), ' ');
}

// The value text of a node, without the blanks the number texts lead with.
std::string DwValueText(const DataTree::Node& node) {
  if (node.pending) return "(frame not set up yet)";
  if (node.rec.addrUnknown) return "(address not known)";
  if (node.asArray) return "";
  ValueFmt::ValueRec v;
  ValueFmt::GetNodeValue(node.rec, 1, &v);
  std::string text;
  ValueFmt::FormatValue(v, 80, &text);
  const size_t lead = text.find_first_not_of(' ');
  return lead == std::string::npos ? "" : text.substr(lead);
}

// Line n of the current level: the name padded to 20, a blank, the value padded to 20, two
// blanks and the type padded to 30.
std::string DwNativeLine(uint16_t n) {
  DataTree::Node node;
  if (!dn->built || !dn->tree.GetNode(n, &node)) return {};
  std::string type;
  ValueFmt::TypeText(node.rec, &type);
  if (node.asArray) type += " [" + std::to_string(node.elemCount) + "]";  // a pointer shown as an array
  std::string name = node.name;
  if (name.empty() && node.kind == 36) name = "*(" + dn->tree.PathText() + ")";
  return DwPadText(name, 20) + " " + DwPadText(DwValueText(node), 20) + "  " + DwPadText(type, 30);
}

// The title of the current level: the procedure at the root, else the node entered (an array
// element's level: the array's).
std::string DwNativeTitle() {
  const DataTree::Tree& t = dn->tree;
  if (!dn->built || t.Depth() == 0) return {};
  const DataTree::Level& top = t.Top();
  std::string title = top.kind >= 39 && top.kind <= 41 && t.Depth() > 1 ? t.Levels()[t.Depth() - 2].title : top.title;
  if (title.size() > 80) title.resize(80);
  return title;
}

void DwHeader(ViewRec& v) {
  dn = &DwFor(v);
  if (v.kind == kInspectorKind && DwJavaWatches()) {
    // the watch list's level has no name; a member level shows the names entered, by '.'
    const std::string names = DwJavaNames(dw.watchNames);
    const std::string title = names.empty() ? names : names.substr(1);
    DwPut(v, title, title.size());
    return;
  }
  if (!DwJava() || v.kind == kInspectorKind) {
    const std::string title = DwNativeTitle();
    DwPut(v, title, title.size());
    return;
  }
  const std::string title = (dw.data.title.empty() ? "<method>" : dw.data.title) + DwJavaNames(dw.dataNames);
  DwPut(v, title, title.size());
}

// The lines of a Java list: an array's elements, else its items.
size_t DwJavaLines(const JavaData& list) { return list.array ? list.length : list.items.size(); }

// The item of line n of a Java list (an array's: of its elements fetched); null when none.
const JavaItem* DwJavaItem(const JavaData& list, uint32_t n) {
  const uint32_t first = list.array ? list.first : 0;
  if (n < 1 || n - 1 < first || n - 1 - first >= list.items.size()) return nullptr;
  return &list.items[n - 1 - first];
}

// The elements of an array's level for the lines v shows: from the first shown line less half
// the window's height, to the last shown line and half the height more, 513 at most.
JavaRange DwJavaShown(const ViewRec& v) {
  const uint32_t height = v.lastLine >= v.firstLine ? v.lastLine - v.firstLine + 1u : 16u;
  const uint32_t top = v.firstLine ? v.firstLine - 1u : 0u;
  JavaRange r;
  r.first = top > height / 2 ? top - height / 2 : 0;
  r.last = std::min(top + height - 1 + height / 2, r.first + kJavaWindow - 1);
  return r;
}

// An array's level whose elements fetched do not hold line v.drawLine is fetched again around
// the lines shown (the line itself at least).
void DwJavaCover(ViewRec& v, JavaData& list, const std::vector<uint16_t>& path, const JavaMembers& members) {
  const uint32_t n = v.drawLine;
  if (!list.array || n < 1 || n > list.length || DwJavaItem(list, n) || !members) return;
  JavaRange r = DwJavaShown(v);
  if (n - 1 < r.first || n - 1 > r.last) r = {n - 1, std::min(n - 1 + kJavaWindow - 1, list.length - 1)};
  JavaData level;
  if (members(path, r, &level) != 0 || !level.array) return;
  list.items = std::move(level.items);
  list.first = level.first;
  list.length = level.length;
}

// Line n of a Java list: the name padded to 20, a blank, the type padded to 20, a blank and the
// value (noValue when it has none); an item out of scope says so; an empty list shows emptyText
// on its first line.
void DwJavaLine(ViewRec& v, const JavaData& list, bool empty, const char* emptyText, const char* noValue) {
  if (empty) {
    if (v.drawLine == 1) DwPut(v, emptyText, std::char_traits<char>::length(emptyText));
    return;
  }
  const JavaItem* shown = DwJavaItem(list, v.drawLine);
  if (!shown) return;
  const JavaItem& item = *shown;
  DwPut(v, item.name, 20);
  ViewOut::PutChar(v.output, ' ');
  if (!item.inScope) {
    DwPut(v, "(not in scope)", 14);
    return;
  }
  DwPut(v, item.type.empty() ? "(unknown type)" : item.type, 20);
  ViewOut::PutChar(v.output, ' ');
  const std::string value = item.value.empty() ? noValue : item.value;
  DwPut(v, value, value.size());
}

void DwWatchBody(ViewRec& v) {
  DwJavaCover(v, dw.watches, dw.watchPath, dw.watchSource.members);
  DwJavaLine(v, dw.watches, DwJavaLines(dw.watches) == 0,
             dw.watchPath.empty() ? "(no watches)" : "(no data in this scope)",
             "(no value)");
}

void DwBody(ViewRec& v) {
  dn = &DwFor(v);
  if (v.kind == kInspectorKind && DwJavaWatches()) return DwWatchBody(v);
  if (!DwJava() || v.kind == kInspectorKind) {
    const std::string line = DwNativeLine(v.drawLine);
    DwPut(v, line, line.size());
    return;
  }
  DwJavaCover(v, dw.data, dw.dataPath, dw.source.members);
  DwJavaLine(v, dw.data, dw.empty, "(no data in this scope)", "");
}
// Builds the root level of the selected call's data (the call list built at the stop).
uint16_t DwBuildRoot() {
  uint16_t first = CallList::kEmpty;
  CallList::FirstIndex(&first);
  const bool outer = first <= CallList::kEntries && dw.call > 1 && dw.call <= CallList::kEntries - first + 1;
  if (outer) first = uint16_t(first + dw.call - 1);
  DataTree::CallScope scope;
  if (const uint16_t code = DataTree::CallEntryScope(first, &scope)) return code == DataTree::kNoCallChain ? kNoCallChain : kNoLocalData;
  if (dn->global) {
    // the global data of the module the program stands in
    if (dn->tree.BuildGlobal(dn->globalModule ? dn->globalModule : scope.module) != 0 || dn->tree.Top().count == 0) return kNoGlobalData;
    return 0;
  }
  DataTree::Frame frame;
  frame.frame = scope.frame;
  RegSetRec live;
  // The thread's registers are the innermost call's: an outer call's data is read from its frame.
  if (const RegSetRec* r = outer ? nullptr : DbgViews::StopRegisters(&live)) {
    const uint32_t values[8] = {r->eax, r->ecx, r->edx, r->ebx, r->esp, r->ebp, r->esi, r->edi};
    frame.SetThreadRegs(values);
    uint16_t firstByte = 0;
    Kernel::ReadByte(scope.proc.start, &firstByte);
    uint32_t ignored = 0;
    frame.notSetUp = DataTree::PrologueFrame(scope.proc.start.offset, uint8_t(firstByte), r->eip, r->esp, &ignored);
  }
  return dn->tree.BuildLocal(scope.module, scope.proc.symbol, scope.title, frame);
}

// The node of line n of the current level itself (an array level's one node stands for every
// element but those shown as arrays, which have their own); null without one.
DataTree::Node* DwNodeRef(DataTree::Tree& t, uint16_t n) {
  DataTree::Level& top = t.Top();
  if (n == 0 || n > top.count || top.nodes.empty()) return nullptr;
  const uint8_t kind = top.nodes.front().kind;
  if (kind >= 39 && kind <= 41) {
    const auto own = top.elementsAsArrays.find(n);
    return own != top.elementsAsArrays.end() ? &own->second : &top.nodes.front();
  }
  return n <= top.nodes.size() ? &top.nodes[n - 1] : nullptr;
}

// The nodes of the current level shown in hex or as another type before the rebuild are shown so
// again.
void DwApplyHex() {
  DataTree::Tree& t = dn->tree;
  const std::string& title = t.Top().title;
  for (const auto& [key, type] : dn->transfer) {
    DataTree::Node* node = key.first == title ? DwNodeRef(t, key.second) : nullptr;
    if (node && !node->hex) node->rec.type = type;
  }
  for (const auto& [key, on] : dn->hex) {
    DataTree::Node node;
    if (on && key.first == title && t.GetNode(key.second, &node) && !node.hex) t.ToggleHex(key.second);
  }
  // a pointer that no longer points to readable memory is shown as itself, and kept remembered
  for (const DwKey& key : dn->asArray) {
    DataTree::Node node;
    if (key.first == title && t.GetNode(key.second, &node) && !node.asArray) t.PointerAsArray(key.second);
  }
}

// Enters the current levels again along the remembered path; stops at the first node that can
// no longer be entered.
void DwReplay(const std::vector<uint16_t>& path) {
  DataTree::Tree& t = dn->tree;
  DwApplyHex();
  for (uint16_t n : path) {
    if (n > t.Top().count || t.Expand(n) != 0) break;
    DwApplyHex();
  }
}

// The current lines from the root to the current level's parent.
std::vector<uint16_t> DwPath() {
  std::vector<uint16_t> path;
  const DataTree::Tree& t = dn->tree;
  for (size_t i = 0; i + 1 < t.Depth(); ++i) path.push_back(t.Levels()[i].selected);
  return path;
}

// The texts of the current level's lines.
std::vector<std::string> DwLines() {
  std::vector<std::string> lines;
  if (!dn->built) return lines;
  const uint32_t count = std::min<uint32_t>(dn->tree.Top().count, 32767);
  for (uint32_t n = 1; n <= count && n <= 512; ++n) lines.push_back(DwNativeLine(uint16_t(n)));
  return lines;
}

// The native view after a change of level: its lines counted, the current line shown.
void DwShowLevel(ViewRec& view, uint16_t current) {
  const uint32_t count = dn->tree.Top().count;
  view.lineCount = uint16_t(std::min<uint32_t>(count, 32767));
  view.currentLine = current && current <= view.lineCount ? current : 1;
  dn->shown = DwLines();
  ViewMgr::MarkDirty(&view, 0);
  ViewMgr::EnsureVisible(view);
  // the other views of the kind show the same tree: the same level, the same line
  for (ViewRec* other : ViewKinds::Views(view.kind)) {
    if (other == &view || ViewMgr::IsFrozen(other) || (other->kind == 5 && DwJava())) continue;
    other->lineCount = view.lineCount;
    other->currentLine = view.currentLine;
    ViewMgr::MarkDirty(other, 0);
  }
}

void DwNativeRebuild(ViewRec& view) {
  DwNative& n = *dn;
  std::vector<uint16_t> path;
  uint16_t current = view.currentLine;
  std::string scope;  // the root the path was taken in: its title and module
  uint16_t scopeModule = 0;
  if (n.built && n.tree.Depth() > 0) {
    path = DwPath();
    scope = n.tree.Levels().front().title;
    scopeModule = n.tree.module;
  }
  n.built = false;
  n.tree.Clear();
  if (!dbg::ProgramLoaded) {
    DwForgetProgram();
    n.hex.clear();
    n.original.clear();
    n.transfer.clear();
    n.asArray.clear();
    n.shown.clear();
    // Once the program has ended nothing of its data stays: the view is an empty line.
    ViewMgr::Freeze(&view, dw.ended ? kEmptyLine : kNoProgram);
    return;
  }
  dw.ended = false;
  const uint16_t code = DwBuildRoot();
  if (code != 0) {
    n.shown.clear();
    ViewMgr::Freeze(&view, code);
    return;
  }
  n.built = true;
  ViewMgr::Thaw(&view);
  // the path is entered again only in the procedure (or module) it was taken in
  if (n.tree.Depth() > 0 && !scope.empty() && (n.tree.Levels().front().title != scope || n.tree.module != scopeModule)) {
    path.clear();
    current = 1;
  }
  DwReplay(path);
  if (n.tree.Depth() != path.size() + 1) current = 1;
  const std::vector<std::string> before = n.shown;
  const uint32_t count = n.tree.Top().count;
  view.lineCount = uint16_t(std::min<uint32_t>(count, 32767));
  if (current < 1 || current > view.lineCount) current = 1;
  view.currentLine = current;
  n.shown = DwLines();
  // the same lines with the same values: nothing to repaint
  if (!before.empty() && n.shown == before) view.dirty = 0;
  else ViewMgr::MarkDirty(&view, 0);
}

// The inspector after a stop: the items stay (their addresses as they were sent); the levels
// entered are built again from the root, so pointers and parts are read anew.
// The Java watch window: the watches evaluated at the stop; frozen while no program stands.
void DwWatchRebuild(ViewRec& view) {
  JavaData list = dw.watchSource.watches();
  if (!list.stopped) {
    dw.watches = {};
    // After the program's end the levels entered go with it: the next program's watches are
    // listed from the top.
    if (list.ended) {
      dw.watchPath.clear();
      dw.watchNames.clear();
      view.currentLine = 1;
    }
    ViewMgr::Freeze(&view, list.ended ? kEmptyLine : kNoProgram);
    return;
  }
  // the levels entered, as far as they can still be entered at this stop
  while (!dw.watchPath.empty()) {
    JavaData level;
    if (dw.watchSource.members && dw.watchSource.members(dw.watchPath, DwJavaShown(view), &level) == 0) {
      level.stopped = true;
      list = std::move(level);
      break;
    }
    view.currentLine = dw.watchPath.back();
    dw.watchPath.pop_back();
    dw.watchNames.pop_back();
  }
  const size_t before = DwJavaLines(dw.watches);
  dw.watches = std::move(list);
  ViewMgr::Thaw(&view);
  const uint16_t count = uint16_t(std::min<size_t>(std::max<size_t>(DwJavaLines(dw.watches), 1), 32767));
  if (before != DwJavaLines(dw.watches) && view.currentLine > count) view.currentLine = count;
  if (view.currentLine < 1) view.currentLine = 1;
  view.lineCount = count;
  view.dirty = 1;
}

void DwInspectorRebuild(ViewRec& view) {
  if (DwJavaWatches()) return DwWatchRebuild(view);
  dn = &dw.inspector;
  DwNative& n = dw.inspector;
  if (!dbg::ProgramLoaded) {
    n.tree.Clear();
    n.built = false;
    n.shown.clear();
    ViewMgr::Freeze(&view, kNoProgram);
    return;
  }
  if (n.tree.Depth() == 0) {
    n.built = false;
    view.lineCount = 0;
    ViewMgr::Thaw(&view);
    return;
  }
  const std::vector<uint16_t> path = DwPath();
  uint16_t current = view.currentLine;
  while (n.tree.Depth() > 1) n.tree.Up();
  n.built = true;
  ViewMgr::Thaw(&view);
  DwReplay(path);
  if (n.tree.Depth() != path.size() + 1) current = 1;
  const std::vector<std::string> before = n.shown;
  view.lineCount = uint16_t(std::min<uint32_t>(n.tree.Top().count, 32767));
  view.currentLine = current >= 1 && current <= view.lineCount ? current : 1;
  n.shown = DwLines();
  if (!before.empty() && n.shown == before) view.dirty = 0;
  else ViewMgr::MarkDirty(&view, 0);
}

// The current view when it is a native data view or the inspector with a tree; dn its state.
ViewRec* DwCurrentDataView() {
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || (v->kind != 5 && v->kind != kInspectorKind) || (v->kind == 5 && DwJava())) return nullptr;
  dn = &DwFor(*v);
  return dn->built && !ViewMgr::IsFrozen(v) ? v : nullptr;
}

// The current view when it is a data view in its Java form showing a list.
ViewRec* DwCurrentJavaData() {
  ViewRec* v = ViewKinds::CurrentView();
  return v && v->kind == 5 && DwJava() && !ViewMgr::IsFrozen(v) ? v : nullptr;
}

constexpr size_t kJavaLevels = 128;

// Enters the current line of the Java list v shows: the path of levels and their names grow by
// the line and its item's name, and v's first line becomes current; false when the item has no
// members to list (with the note; a null reference only beeps) or the levels are at their most.
bool DwJavaEnter(ViewRec& v, const JavaData& list, std::vector<uint16_t>& path, std::vector<std::string>& names,
                 const JavaMembers& members) {
  const JavaItem* current = DwJavaItem(list, v.currentLine);
  if (!current || path.size() >= kJavaLevels) return false;
  const JavaItem& item = *current;
  if (item.inScope && item.reference && !item.members) {
    MessageBeep(static_cast<UINT>(-1));
    return false;
  }
  std::vector<uint16_t> next = path;
  next.push_back(v.currentLine);
  JavaData level;
  if (!item.inScope || !item.members || !members || members(next, JavaRange{0, 0}, &level) != 0) {
    ViewMgr::RequestUpdate(false, kNoteNotStructured);
    return false;
  }
  path = std::move(next);
  names.push_back(item.name);
  v.currentLine = 1;
  return true;
}

// Leaves the Java level v shows (every level: back to the list itself); the current line becomes
// the one the level left was entered from. False on the list itself (with the note when asked).
bool DwJavaLeave(ViewRec& v, std::vector<uint16_t>& path, std::vector<std::string>& names, bool all, bool note) {
  if (path.empty()) {
    if (note) ViewMgr::RequestUpdate(false, kNoteTopLevel);
    return false;
  }
  const size_t keep = all ? 0 : path.size() - 1;
  v.currentLine = path[keep];
  path.resize(keep);
  names.resize(keep);
  return true;
}

// The data view's Java level at a stop, from the frame's list: the levels entered are entered
// again in the method they were entered in, each at its line while that line still shows the
// item of the same name, as far as they can be; the first that cannot be entered leaves its line
// current in the level above.
void DwJavaDataLevel(ViewRec& view, JavaData& data) {
  if (data.title != dw.dataScope) {
    dw.dataPath.clear();
    dw.dataNames.clear();
    dw.dataScope = data.title;
  }
  std::vector<uint16_t> prefix;
  for (size_t k = 0; k < dw.dataPath.size(); ++k) {
    const uint16_t n = dw.dataPath[k];
    prefix.push_back(n);
    JavaData level;
    const JavaItem* item = DwJavaItem(data, n);
    const bool same = item && item->name == dw.dataNames[k] && item->members;
    // a level passed through is asked for the element the next step enters, the last for the
    // elements of the lines shown
    const JavaRange range = k + 1 < dw.dataPath.size() ? JavaRange{dw.dataPath[k + 1] - 1u, dw.dataPath[k + 1] - 1u}
                                                         : DwJavaShown(view);
    if (!same || !dw.source.members || dw.source.members(prefix, range, &level) != 0) {
      view.currentLine = n;
      dw.keepLine = true;
      dw.dataPath.resize(k);
      dw.dataNames.resize(k);
      break;
    }
    level.stopped = true;
    level.title = data.title;
    data = std::move(level);
  }
}

// The expression a node of the current level stands for: the path of the level and the node's
// own step ("flags.mid", "squares[3]", "*(greeting)"); a root node by its name.
std::string DwNodeExpression(const DataTree::Tree& t, const DataTree::Node& node) {
  if (t.Depth() <= 1) return node.name;
  const std::string path = t.PathText();
  if (node.kind == 36) return "*(" + path + ")";
  if (node.kind == 67) return "&" + path;
  if (node.kind >= 39 && node.kind <= 41) return path + node.name;
  return path + "." + node.title;
}
}  // namespace

void Child() {
  if (ViewRec* j = DwCurrentJavaData()) {
    if (!dw.empty && DwJavaEnter(*j, dw.data, dw.dataPath, dw.dataNames, dw.source.members))
      ViewMgr::RefreshKinds(1u << 5);
    return;
  }
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Tree& t = dn->tree;
  const uint16_t n = v->currentLine;
  const uint16_t code = t.CanEnter(n) ? t.Expand(n) : DataTree::kNotStructured;
  if (code == DataTree::kAddrInvalid) {
    ViewMgr::RequestUpdate(true, kErrorAddrInvalid);
    return;
  }
  if (code != 0) {
    ViewMgr::RequestUpdate(false, kNoteNotStructured);
    return;
  }
  DwApplyHex();
  DwShowLevel(*v, 1);
}

// Parent, and Variable Level (then up to the nearest level that lists variables: the root or a
// nested block's level).
void DwLeaveLevel(bool toVariables) {
  if (ViewRec* j = DwCurrentJavaData()) {
    if (DwJavaLeave(*j, dw.dataPath, dw.dataNames, toVariables, true)) {
      dw.keepLine = true;
      ViewMgr::RefreshKinds(1u << 5);
    }
    return;
  }
  ViewRec* v = DwCurrentDataView();
  if (!v) return;
  DataTree::Tree& t = dn->tree;
  if (t.Depth() <= 1) {
    ViewMgr::RequestUpdate(false, kNoteTopLevel);
    return;
  }
  t.Up();
  while (toVariables && t.Depth() > 1 && t.Top().kind != 45) t.Up();
  DwShowLevel(*v, t.Top().selected);
}

void Parent() { DwLeaveLevel(false); }

void ToggleHex() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Tree& t = dn->tree;
  const uint16_t n = v->currentLine;
  if (t.ToggleHex(n) != 0) {
    ViewMgr::RequestUpdate(false, kNoteNotInteger);
    return;
  }
  DataTree::Node node;
  t.GetNode(n, &node);
  dn->hex[{t.Top().title, n}] = node.hex;
  DwShowLevel(*v, n);
}

std::string PathText() { return dw.native.built ? dw.native.tree.PathText() : std::string(); }

// Next and previous element: along the nearest array level ("This data is not an array
// element", "End of this array", "Beginning of this array").
void DwStepElement(int step) {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  uint16_t line = v->currentLine;
  const uint16_t code = dn->tree.StepElement(step, v->currentLine, &line);
  if (code != 0) {
    ViewMgr::RequestUpdate(false, code);
    return;
  }
  DwApplyHex();
  DwShowLevel(*v, line);
}
void NextElement() { DwStepElement(1); }
void PreviousElement() { DwStepElement(-1); }

void ExamineString() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Node node;
  if (!dn->tree.GetNode(v->currentLine, &node)) return;
  ValueFmt::ValueRec value;
  ValueFmt::GetNodeValue(node.rec, 1, &value);
  const bool pointer = value.valueClass == 8 || value.valueClass == 7;
  if (!pointer) {
    ViewMgr::RequestUpdate(true, kNoteNotStructured);
    return;
  }
  if (value.invalid || value.target.offset == 0 || Kernel::CheckDataAccess(value.target, 1) != 0) {
    ViewMgr::RequestUpdate(true, kErrorAddrInvalid);
    return;
  }
  std::string text;
  ValueFmt::ReadTargetString(value.target, &text);
  if (text.size() > kStringShown) text.resize(kStringShown);
  text = "\"" + text + "\"";
  DbgText::SetCustomMessage(int(text.size()), text.c_str());
  ViewMgr::RequestShowText(false, uint16_t(text.size() - 1), text.c_str());
}

// The watch window when it is the current view and shows a list.
ViewRec* DwCurrentWatchView() {
  ViewRec* v = ViewKinds::CurrentView();
  return v && v->kind == kInspectorKind && DwJavaWatches() && !ViewMgr::IsFrozen(v) ? v : nullptr;
}

void WatchChild() {
  ViewRec* v = DwCurrentWatchView();
  if (v && DwJavaEnter(*v, dw.watches, dw.watchPath, dw.watchNames, dw.watchSource.members))
    ViewMgr::RefreshKinds(1u << kInspectorKind);
}

void WatchParent() {
  ViewRec* v = DwCurrentWatchView();
  if (v && DwJavaLeave(*v, dw.watchPath, dw.watchNames, false, true)) ViewMgr::RefreshKinds(1u << kInspectorKind);
}

void WatchTop() {
  ViewRec* v = DwCurrentWatchView();
  if (v && DwJavaLeave(*v, dw.watchPath, dw.watchNames, true, false)) ViewMgr::RefreshKinds(1u << kInspectorKind);
}

void DeleteInspected() {
  if (DwJavaWatches()) {
    // Clear Watch: the current watch of the list, only while the list itself is shown.
    ViewRec* v = ViewKinds::CurrentView();
    if (!v || v->kind != kInspectorKind || !dw.watchPath.empty() || dw.watches.items.empty() || !dw.watchSource.remove)
      return;
    dw.watchSource.remove(v->currentLine);
    ViewMgr::RefreshKinds(1u << kInspectorKind);
    return;
  }
  ViewRec* v = DwCurrentDataView();
  if (!v || v->kind != kInspectorKind || v->lineCount == 0) return;
  if (!dw.inspector.tree.RemoveInspectorNode(v->currentLine)) return;
  if (dw.inspector.tree.Top().count == 0) {
    dw.inspector.tree.Clear();
    dw.inspector.built = false;
  }
  dw.inspector.shown.clear();
  ViewMgr::RefreshKinds(1u << kInspectorKind);
}

void SelectCall(uint16_t n) {
  if (n < 1) n = 1;
  if (dw.call == n && !dw.native.global) return;
  dw.call = n;
  if (dw.native.global) {
    dw.native.global = false;
    dw.native.globalModule = 0;
    dw.native.tree.Clear();
  }
  dw.native.built = false;
  dw.native.shown.clear();
}

void SelectGlobals(uint16_t module) {
  DwNative& n = dw.native;
  n.global = true;
  n.globalModule = module;
  n.tree.Clear();
  n.built = false;
  n.shown.clear();
  for (ViewRec* v : ViewKinds::Views(5)) v->currentLine = 1;
}

void ProgramEnded() {
  DwForgetProgram();
  dw.ended = true;
}

void Init() {
  DwForgetProgram();
  dw.ended = false;
}

namespace {
void DwForgetProgram() {
  dw.call = 1;
  dw.native.global = false;
  dw.native.globalModule = 0;
  dw.native.tree.Clear();
  dw.native.built = false;
  dw.native.shown.clear();
  dw.find = {};
}
}  // namespace

void ToggleGlobal() {
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 5 || DwJava() || !dbg::ProgramLoaded) return;
  dn = &dw.native;
  dw.native.global = !dw.native.global;
  dw.native.globalModule = 0;
  dw.native.tree.Clear();
  dw.native.built = false;
  dw.native.shown.clear();
  v->currentLine = 1;
  ViewMgr::RefreshKinds(1u << 5);
}

void Inspect() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->kind != 5 || v->lineCount == 0) return;
  DataTree::Node node;
  if (!dw.native.tree.GetNode(v->currentLine, &node)) return;
  node.name = node.title = DwNodeExpression(dw.native.tree, node);
  node.hex = false;
  dw.inspector.tree.AddInspectorNode(node);
  dw.inspector.built = true;
  ViewMgr::RefreshKinds(1u << kInspectorKind);
}

bool CurrentNode(DataTree::Node* out, uint16_t* line) {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0 || !dn->tree.GetNode(v->currentLine, out)) return false;
  *line = v->currentLine;
  return true;
}

void Reread() { ViewMgr::RefreshKinds(1u << 5 | 1u << kInspectorKind); }

void SetupInspector(ViewRec& view) {
  Setup(view);
  view.redraw = DwInspectorRebuild;
}

void SetJavaWatchSource(JavaWatchSource source) {
  dw.watchSource = std::move(source);
  dw.watches = {};
  dw.watchPath.clear();
  dw.watchNames.clear();
}

void SetGraphicHost(GraphicHost host) { dw.graphic = std::move(host); }

void Graphic() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  dn = &DwFor(*v);
  DataTree::Tree& t = dn->tree;
  DataTree::Node node;
  if (!t.GetNode(v->currentLine, &node)) return;
  ValueFmt::ValueRec value;
  if (!node.pending && !node.rec.addrUnknown) ValueFmt::GetNodeValue(node.rec, 1, &value);
  if (node.pending || node.rec.addrUnknown || value.invalid) {
    ViewMgr::RequestUpdate(true, kErrorAddrInvalid);
    return;
  }
  // the builder starts at the current line and leaves the tree as it found it
  const uint16_t selected = t.Top().selected;
  const size_t depth = t.Depth();
  t.Top().selected = v->currentLine;
  DataGraphic::TreeSource source(t);
  GraphGrid::Grid* grid = nullptr;
  const DataGraphic::Outcome outcome = DataGraphic::Create(source, &grid);
  while (t.Depth() > depth) t.Up();
  t.Top().selected = selected;
  if (outcome.code != 0 && dw.graphic.warn) dw.graphic.warn(outcome.title, outcome.text);
  if (dw.graphic.show) dw.graphic.show(grid);
}

void SetJavaSource(JavaSource source) {
  dw.source = std::move(source);
  dw.data = {};
  dw.dataPath.clear();
  dw.dataNames.clear();
  dw.dataScope.clear();
  dw.keepLine = false;
  dw.empty = false;
}

void ResetJavaLevels() {
  dw.dataPath.clear();
  dw.dataNames.clear();
  dw.dataScope.clear();
  dw.keepLine = false;
  for (ViewRec* v : ViewKinds::Views(5)) v->currentLine = 1;
}

std::string CurrentItemClass() {
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || (v->kind != 5 && v->kind != kInspectorKind))
    v = ViewKinds::Views(5).empty() ? nullptr : ViewKinds::Views(5).front();
  if (!v || (v->kind == 5 && DwJava())) return "";
  const DwNative& n = DwFor(*v);
  DataTree::Node node;
  if (!n.built || !n.tree.GetNode(v->currentLine, &node)) return "";
  return ViewData::CurrentClassName(node.rec);
}

void Setup(ViewRec& view) {
  ClassLines::SetItemSource(CurrentItemClass);
  DbgViews::ListLayout(view, kLineWidth);
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = DwHeader;
  view.outputs.slot[ViewOutputTable::Marker] = [](ViewRec& v) {
    // native: "/" before a line shown in another type than its own (hex)
    dn = &DwFor(v);
    DataTree::Node node;
    const bool changed = (!DwJava() || v.kind == kInspectorKind) && dn->built && dn->tree.GetNode(v.drawLine, &node) &&
                         (node.hex || node.asArray || dn->transfer.count({dn->tree.Top().title, v.drawLine}));
    ViewOut::PutChar(v.output, changed ? '/' : ' ');
  };
  view.outputs.slot[ViewOutputTable::Body] = DwBody;
}

void Rebuild(ViewRec& view) {
  dn = &dw.native;
  dw.empty = false;
  if (!DwJava()) {
    dw.data = {};
    dw.dataPath.clear();
    dw.dataNames.clear();
    DwNativeRebuild(view);
    return;
  }
  JavaData data = dw.source.data();
  if (!data.stopped) {
    dw.data = {};
    if (data.ended) ResetJavaLevels();
    ViewMgr::Freeze(&view, data.ended ? kEmptyLine : kNoProgram);
    return;
  }
  DwJavaDataLevel(view, data);
  const size_t before = DwJavaLines(dw.data);
  dw.data = std::move(data);
  ViewMgr::Thaw(&view);
  dw.empty = DwJavaLines(dw.data) == 0;
  const uint16_t count = uint16_t(std::min<size_t>(dw.empty ? 1 : DwJavaLines(dw.data), 32767));
  // a level left keeps the line it was entered from
  if (dw.keepLine ? view.currentLine < 1 || view.currentLine > count
                  : count != view.lineCount || before != DwJavaLines(dw.data))
    view.currentLine = 1;
  dw.keepLine = false;
  view.lineCount = count;
  view.dirty = 1;
}
}  // namespace DataWin

namespace DataWin {
namespace {
// The levels below the nearest array level entered again for element `line` of it, along the
// same lines; the view shows the new element's level.
void DwEnterElement(ViewRec& v, size_t up, uint16_t line) {
  DataTree::Tree& t = dn->tree;
  const uint16_t current = v.currentLine;
  const size_t depth = t.Depth();
  if (up == 0) {
    DwShowLevel(v, line);
    return;
  }
  std::vector<uint16_t> below;
  for (size_t i = t.Depth() - up; i + 1 < t.Depth(); ++i) below.push_back(t.Levels()[i].selected);
  for (size_t i = 0; i < up; ++i) t.Up();
  if (t.Expand(line) != 0) {
    ViewMgr::RequestUpdate(true, kErrorAddrInvalid);
    DwShowLevel(v, line);
    return;
  }
  DwApplyHex();
  for (uint16_t n : below) {
    if (n > t.Top().count || t.Expand(n) != 0) break;
    DwApplyHex();
  }
  DwShowLevel(v, t.Depth() == depth && current <= t.Top().count ? current : 1);
}


// The line of the current level whose node is named `name` (its display name or its own), after
// `passed` such lines; 0 when none is left.
uint16_t DwFindLine(const DataTree::Tree& t, const std::string& name, uint16_t passed) {
  if (t.Depth() == 0) return 0;
  const DataTree::Level& top = t.Top();
  if (!top.nodes.empty() && top.nodes.front().kind >= 39 && top.nodes.front().kind <= 41) return 0;
  uint16_t seen = 0;
  for (size_t i = 0; i < top.nodes.size() && i < 32767; ++i) {
    const DataTree::Node& node = top.nodes[i];
    if (node.name != name && node.title != name) continue;
    if (seen++ == passed) return uint16_t(i + 1);
  }
  return 0;
}

void DwFindHere(ViewRec& v) {
  dw.find.last = 1;
  const uint16_t line = DwFindLine(dn->tree, dw.find.text, dw.find.passed);
  if (line == 0) {
    dw.find.passed = 0;
    ViewMgr::RequestUpdate(false, kNoteNotFound);
    return;
  }
  ++dw.find.passed;
  DwShowLevel(v, line);
}

// The next module, from the one the last find stopped after, with a global of the name: the
// data view's root becomes its global data at that line.
void DwFindModules(ViewRec& v) {
  dw.find.last = 2;
  const uint16_t last = ModTable::LastModule();
  // the probes select each module's symbols; the module shown is selected again after them
  const uint16_t shownModule = ModTable::CurrentModule();
  auto reselect = [shownModule] {
    if (shownModule == 0) return;
    SymRead::SelectModuleSymbols(shownModule);
    ModTable::SetCurrentModule(shownModule);
  };
  for (uint16_t m = std::max<uint16_t>(dw.find.module, 1); m != 0 && m <= last; ++m) {
    DataTree::Tree probe;
    if (probe.BuildGlobal(m) != 0) continue;
    const uint16_t line = DwFindLine(probe, dw.find.text, 0);
    if (line == 0) continue;
    reselect();
    dw.find.module = uint16_t(m + 1);
    SelectGlobals(m);
    v.currentLine = line;
    ViewMgr::RefreshKinds(1u << 5);
    return;
  }
  reselect();
  dw.find.module = 1;
  ViewMgr::RequestUpdate(false, kNoteNotFound);
}

// Asks the name to find (the last one offered); a new name starts the finds afresh.
bool DwAskFindName() {
  std::string text;
  if (!dw.ask.ask || !dw.ask.ask(kPromptFindName, dw.find.text, &text) || text.empty()) return false;
  if (text.size() > 80) text.resize(80);
  if (text != dw.find.text) {
    dw.find.text = text;
    dw.find.passed = 0;
    dw.find.module = 1;
  }
  return true;
}
}  // namespace

namespace {
// The basic kind a type name of the module's language names, as the views name the kinds ("int"
// is the 32-bit integer of a 32-bit module); 1 when none.
int DwBasicKind(const std::string& name) {
  for (int k = 3; k <= 35; ++k) {
    char text[64] = {};
    TypeInfo::NameOfKind(k, int(sizeof text) - 2, text);
    if (name == text) return k;
  }
  return TypeInfo::KindOfName(int(name.size()) - 1, name.c_str());
}
}  // namespace

void SetAskHost(AskHost host) { dw.ask = std::move(host); }

void SpecificIndex() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Tree& t = dn->tree;
  size_t up = 0;
  if (!t.ArrayDepth(&up)) {
    ViewMgr::RequestUpdate(false, kNoteNotElement);
    return;
  }
  const DataTree::Level& array = t.Levels()[t.Depth() - 1 - up];
  const uint16_t at = up == 0 ? v->currentLine : array.selected;
  if (!dw.ask.ask || !dw.ask.evaluate) return;
  std::string offered;
  TypeInfo::FormatScalar(at, array.indexType, 31, &offered);
  const size_t lead = offered.find_first_not_of(' ');
  offered = lead == std::string::npos ? std::string() : offered.substr(lead);
  std::string text;
  if (!dw.ask.ask(kPromptIndex, offered, &text) || text.empty()) return;
  int64_t value = 0;
  unsigned size = 0;
  if (!dw.ask.evaluate(text, &value, &size)) return;
  // Integers of any width are taken by their value; an array indexed by characters or an
  // enumeration takes no wider index than its own.
  const uint8_t indexKind = array.indexType.kind;
  const bool narrowIndex = indexKind == 3 || indexKind == 4 || indexKind == 20 || indexKind == 32;
  if (size == 0 || (narrowIndex && size > std::max(TypeInfo::SizeOf(array.indexType), 1u))) {
    ViewMgr::RequestUpdate(true, kErrorIncompatible);
    return;
  }
  const int64_t line = value - array.indexType.low + 1;
  if (line < 1 || line > int64_t(array.count)) {
    ViewMgr::RequestUpdate(true, kErrorIndexRange);
    return;
  }
  if (line == at) return;
  DwEnterElement(*v, up, uint16_t(line));
}

void TypeTransfer() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Tree& t = dn->tree;
  DataTree::Node* node = DwNodeRef(t, v->currentLine);
  if (!node) return;
  ValueFmt::ValueRec value;
  if (!node->pending && !node->rec.addrUnknown) ValueFmt::GetNodeValue(node->rec, v->currentLine, &value);
  if (value.valueClass == 11 || value.valueClass == 12 || value.valueClass == 24) {
    ViewMgr::RequestUpdate(true, kErrorNoTransfer);
    return;
  }
  std::string name;
  if (!dw.ask.ask || !dw.ask.ask(kPromptTypeName, "", &name)) return;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) return;
  TypeInfo::TypeRef type;
  const int basic = DwBasicKind(name);
  if (basic > 1) {
    type.kind = uint8_t(basic);
    TypeInfo::SetBounds(type);
  } else if (!SymRead::FindUserType(name.size(), name.c_str(), &type) || type.kind == 0) {
    ViewMgr::RequestUpdate(true, kErrorTypeNotFound);
    return;
  }
  const DwKey key{t.Top().title, v->currentLine};
  if (node->hex) {
    node->rec.type.kind = node->savedKind;
    node->hex = false;
    dn->hex.erase(key);
  }
  if (!dn->original.count(key)) dn->original[key] = node->rec.type;
  dn->transfer[key] = type;
  node->rec.type = type;
  DwShowLevel(*v, v->currentLine);
}

void OriginalType() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Tree& t = dn->tree;
  DataTree::Node* node = DwNodeRef(t, v->currentLine);
  const DwKey key{t.Top().title, v->currentLine};
  if (node && node->asArray) {
    t.PointerAsArray(v->currentLine);
    dn->asArray.erase(key);
    DwShowLevel(*v, v->currentLine);
    return;
  }
  const auto it = dn->original.find(key);
  if (!node || it == dn->original.end()) return;
  node->rec.type = it->second;
  node->hex = false;
  dn->original.erase(it);
  dn->transfer.erase(key);
  dn->hex.erase(key);
  DwShowLevel(*v, v->currentLine);
}

void PointerAsArray() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return;
  DataTree::Tree& t = dn->tree;
  const DwKey key{t.Top().title, v->currentLine};
  switch (t.PointerAsArray(v->currentLine)) {
    case 0: break;
    case DataTree::kInRegister: {
      const std::string text = "Variable must not be in a register";
      DbgText::SetCustomMessage(int(text.size()), text.c_str());
      ViewMgr::RequestShowText(true, uint16_t(text.size() - 1), text.c_str());
      return;
    }
    case DataTree::kAddrInvalid: ViewMgr::RequestUpdate(true, kErrorAddrInvalid); return;
    default: ViewMgr::RequestUpdate(false, kNoteNotPointer); return;
  }
  DataTree::Node node;
  if (t.GetNode(v->currentLine, &node) && node.asArray) dn->asArray.insert(key);
  else dn->asArray.erase(key);
  DwShowLevel(*v, v->currentLine);
}

void ToggleMethods() {
  dw.methods = !dw.methods;
  dw.native.tree.hideMethods = !dw.methods;
  dw.inspector.tree.hideMethods = !dw.methods;
  // the levels entered are built again along the same path, now with or without the methods
  ViewMgr::RefreshKinds(1u << 5 | 1u << kInspectorKind);
}
bool MethodsShown() { return dw.methods; }

void VariableLevel() { DwLeaveLevel(true); }

namespace {
// A register variable's register, as "register EAX" (CodeView numbers: the byte registers, the
// word registers, the 32-bit registers).
std::string DwRegisterText(const DataTree::Node& node) {
  static const char* const kNames[] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH", "AX", "CX", "DX", "BX",
                                       "SP", "BP", "SI", "DI", "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
  const uint16_t r = node.rec.reg;
  return "register " + (r >= 1 && r <= 24 ? std::string(kNames[r - 1]) : std::to_string(r));
}

void DwNote(const std::string& text) {
  DbgText::SetCustomMessage(int(text.size()), text.c_str());
  ViewMgr::RequestShowText(false, uint16_t(text.size() - 1), text.c_str());
}

// The current line's node when it has an address in memory; else false with the register shown
// or the failure reported (an inline method: error 85 when methods are refused, else the note
// "Method is inlined").
bool DwNodeInMemory(ViewRec& v, DataTree::Node* node, bool methodsRefused) {
  if (!dn->tree.GetNode(v.currentLine, node)) return false;
  if (node->rec.inRegister) {
    DwNote(DwRegisterText(*node));
    return false;
  }
  ValueFmt::ValueRec value;
  if (!node->pending && !node->rec.addrUnknown) ValueFmt::GetNodeValue(node->rec, v.currentLine, &value);
  const bool none = node->pending || node->rec.addrUnknown || value.invalid ||
                    (node->rec.addr.segment == 0 && node->rec.addr.offset == 0);
  if (none && value.valueClass == 35) {  // a method without code of its own
    if (methodsRefused) ViewMgr::RequestUpdate(true, kErrorInline);
    else DwNote("Method is inlined");
    return false;
  }
  if (none) {
    ViewMgr::RequestUpdate(true, kErrorAddrInvalid);
    return false;
  }
  return true;
}
}  // namespace

void ShowAddress() {
  ViewRec* v = DwCurrentDataView();
  DataTree::Node node;
  if (!v || v->lineCount == 0 || !DwNodeInMemory(*v, &node, false)) return;
  char t[40] = {};
  NumFormat::AddrToText(true, node.rec.addr, int(sizeof t) - 2, t);
  std::string text = t;
  const size_t lead = text.find_first_not_of(' ');
  DwNote(lead == std::string::npos ? std::string() : text.substr(lead));
}

void ShowMemory() {
  ViewRec* v = DwCurrentDataView();
  DataTree::Node node;
  if (!v || v->lineCount == 0 || !DwNodeInMemory(*v, &node, true)) return;
  MemWin::SetAddress(node.rec.addr);
  ViewMgr::RefreshKinds(1u << 7);
  if (dw.gotoView) dw.gotoView(kGotoMemory);
}

void ToggleCharPtrs() {
  ValueFmt::CharPtrsAsStrings = !ValueFmt::CharPtrsAsStrings;
  ViewMgr::RefreshKinds(1u << 5 | 1u << kInspectorKind);
}

void SetGotoView(std::function<void(unsigned id)> go) { dw.gotoView = std::move(go); }

namespace {
// The code address of the current line's method: false after "Not a method" (not a procedure
// value) or "Cannot perform command on inline method" (a method without code of its own).
bool DwMethodCode(dbg::TargetAddrRec* code) {
  constexpr uint16_t kErrorNotMethod = 83;
  ViewRec* v = DwCurrentDataView();
  if (!v || v->lineCount == 0) return false;
  dn = &DwFor(*v);
  DataTree::Node node;
  if (!dn->tree.GetNode(v->currentLine, &node)) return false;
  ValueFmt::ValueRec value;
  if (!node.pending && !node.rec.addrUnknown) ValueFmt::GetNodeValue(node.rec, v->currentLine, &value);
  if (value.valueClass != 35) {
    ViewMgr::RequestUpdate(true, kErrorNotMethod);
    return false;
  }
  // a method whose code was not found (its address unknown or zero) is inline
  if (node.pending || node.rec.addrUnknown || value.invalid || node.rec.addr.offset == 0xFFFFFFFFu ||
      (node.rec.addr.segment == 0 && node.rec.addr.offset == 0)) {
    ViewMgr::RequestUpdate(true, kErrorInline);
    return false;
  }
  *code = node.rec.addr;
  return true;
}

// The views that show breakpoints show them anew.
void DwBreakpointsChanged() {
  ViewMgr::MarkKindDirty(6, 10);
  ViewMgr::RefreshKinds(1u << 3 | 1u << 4 | 1u << 8 | 1u << 10 | 1u << 14);
}
}  // namespace

void SourceOfMethod() {
  constexpr uint16_t kErrorNoMethodSource = 84;
  dbg::TargetAddrRec code;
  if (!DwMethodCode(&code)) return;
  if (!dw.methodSource || !dw.methodSource(code)) ViewMgr::RequestUpdate(true, kErrorNoMethodSource);
}

void MethodBreakpoint() {
  dbg::TargetAddrRec code;
  if (!dbg::ProgramLoaded || !DwMethodCode(&code)) return;
  if (BptWin::Details(code.offset)) DwBreakpointsChanged();
}

void ToggleMethodBreakpoint() {
  dbg::TargetAddrRec code;
  if (!dbg::ProgramLoaded || !DwMethodCode(&code)) return;
  if (!Breakpoints::Remove(code.offset)) {
    uint32_t index = 0;
    uint16_t proc = ModTable::kNoProc;
    ModTable::FindProc(code, &index, &proc);
    Breakpoints::BreakRec r;
    r.module = uint16_t(index & 0xFFFF);
    r.address = code.offset;
    if (!Breakpoints::SetCode(r)) return;
  }
  DwBreakpointsChanged();
}

void SetMethodSourceHost(std::function<bool(dbg::TargetAddrRec code)> open) { dw.methodSource = std::move(open); }

void FindInScope() {
  ViewRec* v = DwCurrentDataView();
  if (!v || !DwAskFindName()) return;
  DwFindHere(*v);
}

void FindInModules() {
  ViewRec* v = DwCurrentDataView();
  if (!v || v->kind != 5 || !DwAskFindName()) return;
  DwFindModules(*v);
}

void FindNext() {
  ViewRec* v = DwCurrentDataView();
  if (!v) return;
  if (dw.find.last == 2 && v->kind == 5) return DwFindModules(*v);
  if (dw.find.last == 1) return DwFindHere(*v);
  FindInScope();
}
}  // namespace DataWin
