// The project window's document (projectdoc.h).
#include "projectdoc.h"

#include <algorithm>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "roster_paths.h"

namespace projectdoc {
// Holds the project as a tree of linked items and tells listeners when it changes. Groups own
// their children, so deleting a group deletes everything below it. Each group also maps
// upper-cased names to its file items, and adding, finding and deleting files all go through that
// map. Changes end in Notify, which reaches the document's own observers and views, then the
// global watchers if this is the shared document. That document lives in g_doc between
// CreateProjectDocument and DestroyProjectDocument.
CProjectmDoc* g_doc = nullptr;

// The copy comes from malloc, so it must be released with free, as ~CPrjFileItem does. Null stays
// null.
char* Dup(const char* s) {
  if (!s) return nullptr;
  std::size_t n = std::strlen(s);
  char* d = static_cast<char*>(std::malloc(n + 1));
  if (d) std::memcpy(d, s, n + 1);
  return d;
}
}  // namespace projectdoc

std::string PrjMapKey(const char* name) {
  std::string k = name ? name : "";
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

CPrjItem::~CPrjItem() { Unlink(); }

// The parent's end pointers are moved before prev and next are cleared, since they take their new
// values from them. An item without a parent passes through unchanged, so a second call does no
// harm.
void CPrjItem::Unlink() {
  if (parent && parent->firstChild == this) parent->firstChild = next;
  if (parent && parent->lastChild == this) parent->lastChild = prev;
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  prev = next = nullptr;
  parent = nullptr;
}

// The item must not be in a list yet, because old links are not undone here. An empty group takes
// the else branch even when atFront is false, and the item becomes both first and last child.
void CPrjItem::AttachToParent(CPrjGroupItem* p, bool atFront) {
  parent = p;
  depth = p ? p->depth + 1 : 0;
  if (!p) return;
  if (!atFront && p->lastChild) {
    p->lastChild->next = this;
    prev = p->lastChild;
    p->lastChild = this;
  } else {
    next = p->firstChild;
    if (next) next->prev = this;
    p->firstChild = this;
    if (!p->lastChild) p->lastChild = this;
  }
}

CPrjGroupItem::~CPrjGroupItem() {
  while (firstChild) delete firstChild;  // each child unlinks itself
}

// Children go while this object is still a CPrjNamedItem, because a child group's destructor
// writes to its parent's groupChildren. The base destructor would be too late for that. This
// item's own parent link is still set here, as Unlink runs only in ~CPrjItem.
CPrjNamedItem::~CPrjNamedItem() {
  while (firstChild) delete firstChild;
  if (parent && parent->IsGroupItem()) {
    // Named groups hang only below named groups.
    auto* p = static_cast<CPrjNamedItem*>(parent);
    if (p->groupChildren > 0) --p->groupChildren;
  }
}

void CPrjNamedItem::AttachToParent(CPrjGroupItem* p, bool atFront) {
  CPrjItem::AttachToParent(p, atFront);
  if (p) ++static_cast<CPrjNamedItem*>(p)->groupChildren;
}

CPrjFileItem::CPrjFileItem(const char* fullName) {
  node.name = projectdoc::Dup(fullName ? fullName : "");
  node.flags = kNodeMark;
  node.moduleId = -1;
}

// The strings are copied, so the item never shares memory with the source node. Only the listed
// flags are carried over, and the module id and state start afresh.
CPrjFileItem::CPrjFileItem(const FILENODE& from) {
  node.name = projectdoc::Dup(from.name ? from.name : "");
  node.target = projectdoc::Dup(from.target);
  std::memcpy(node.version, from.version, sizeof node.version);
  node.version[sizeof node.version - 1] = '\0';
  node.flags = from.flags & (kNodeMark | kNodeParserDep | kNodeCompilerDep | kNodePchObject | kNodeStored);
  node.timeStamp = from.timeStamp;
  node.makeStep = from.makeStep;
  node.kind = from.kind;
  node.moduleId = -1;
  node.moduleState = 0;
}

CPrjFileItem::~CPrjFileItem() {
  std::free(node.name);
  std::free(node.target);
}

CProjectmDoc::CProjectmDoc() { OnNewDocument(); }
CProjectmDoc::~CProjectmDoc() { delete root; }

bool CProjectmDoc::OnNewDocument() {
  delete root;
  root = new CPrjNamedItem("Root");
  currentGroup = root;
  // The cursor and selection may point into the tree just deleted, so they are reset before
  // listeners hear "new".
  cursor = nullptr;
  selection.clear();
  selectionCursor = 0;
  title_ = "Project";
  Notify("new");
  return true;
}

void CProjectmDoc::AddFileItem(CPrjNamedItem* group, CPrjFileItem* item) {
  if (!group || !item) return;
  item->AttachToParent(group, false);
  // A second item with the same key takes over the map entry, while the earlier one stays in the
  // child list.
  group->nameMap[PrjMapKey(item->node.name)] = item;
  Notify("add");
}

void CProjectmDoc::DeleteFileItem(CPrjFileItem* item) {
  if (!item) return;
  if (auto* g = static_cast<CPrjNamedItem*>(item->parent)) {
    auto it = g->nameMap.find(PrjMapKey(item->node.name));
    // The entry is erased only if it points to this item. With two items of the same name,
    // deleting the earlier one leaves the later one findable.
    if (it != g->nameMap.end() && it->second == item) g->nameMap.erase(it);
  }
  if (cursor == item) cursor = nullptr;
  // After an erase, i-- makes the next pass look at the same index, which now holds the following
  // element. At index 0 the unsigned value wraps and ++i brings it back to 0.
  for (std::size_t i = 0; i < selection.size(); ++i)
    if (selection[i] == item) selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(i--));
  delete item;
  Notify("remove");
}

// A name ending in .LIB, in either case, is used as given, so "user32.lib" gives "USER32.LIB".
// Other names go through QUALIFYFILENAME before they are upper-cased.
std::string CProjectmDoc::LookupKey(const char* name) {
  if (!name) return {};
  std::size_t n = std::strlen(name);
  if (n >= 4 && lstrcmpiA(name + n - 4, ".LIB") == 0) return PrjMapKey(std::string(name).substr(0, 258).c_str());
  char full[MAX_PATH] = "";
  QUALIFYFILENAME(name, full);
  return PrjMapKey(full);
}

namespace projectdoc {
// A successful search also sets kNodeMark on the item found, so this is not a pure query.
CPrjFileItem* FindIn(CPrjNamedItem* group, const char* name) {
  if (!group || !name) return nullptr;
  auto it = group->nameMap.find(CProjectmDoc::LookupKey(name));
  if (it == group->nameMap.end()) return nullptr;
  it->second->node.flags |= kNodeMark;
  return it->second;
}
}  // namespace projectdoc

CPrjFileItem* CProjectmDoc::FindFileItem(const char* name) { return projectdoc::FindIn(CurrentNamedGroup(), name); }

// Each path names a group one level further down, and depth 0 searches the current group itself. A
// level that is not found leaves group null, which ends the loop and makes FindIn return null.
CPrjFileItem* CProjectmDoc::FindFileItemIn(const char* name, int depth, const char* const* paths) {
  CPrjNamedItem* group = CurrentNamedGroup();
  for (int level = 0; group && level < depth; ++level) {
    if (!paths || !paths[level]) return nullptr;
    std::string want = LookupKey(paths[level]);
    CPrjNamedItem* found = nullptr;
    for (CPrjItem* i = group->firstChild; i && !found; i = i->next)
      if (i->IsGroupItem() && PrjMapKey(i->GetName()) == want) found = static_cast<CPrjNamedItem*>(i);
    group = found;
  }
  return projectdoc::FindIn(group, name);
}

bool CProjectmDoc::HasFileItems() const {
  if (!currentGroup) return false;
  for (CPrjItem* i = currentGroup->firstChild; i; i = i->next)
    if (!i->IsGroupItem()) return true;
  return false;
}

namespace projectdoc {
// The watchers outlive every other static of the program: a project window still open when the
// process ends leaves the list as its statics go, whichever goes first.
using WatcherList = std::vector<std::pair<int, std::function<void(const char*)>>>;
WatcherList& Watchers() {
  static WatcherList* list = new WatcherList;
  return *list;
}
int g_nextWatcher = 1;
void TellWatchers(const char* what) {
  // A watcher may remove itself while it is told.
  auto copy = Watchers();
  for (auto& w : copy) w.second(what);
}
}  // namespace projectdoc

void CProjectmDoc::Notify(const char* what) {
  for (auto& o : observers)
    if (o) o(what);
  for (std::size_t i = 0; i < views_.size(); ++i) views_[i].second(what);
  // While the constructor runs, g_doc is not set yet, so watchers miss its "new" and get "created"
  // from CreateProjectDocument instead.
  if (roster::ProjectDocument() == this) projectdoc::TellWatchers(what);
}

int CProjectmDoc::AddView(std::function<void(const char* what)> view) {
  views_.emplace_back(nextView_, std::move(view));
  return nextView_++;
}

void CProjectmDoc::RemoveView(int id) {
  for (std::size_t i = 0; i < views_.size(); ++i)
    if (views_[i].first == id) {
      views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

namespace roster {
CProjectmDoc* ProjectDocument() { return projectdoc::g_doc; }
CProjectmDoc* CreateProjectDocument() {
  if (!projectdoc::g_doc) {
    projectdoc::g_doc = new CProjectmDoc();
    projectdoc::TellWatchers("created");
  }
  return projectdoc::g_doc;
}
void DestroyProjectDocument() {
  // Its views let go of its members first.
  if (projectdoc::g_doc) projectdoc::g_doc->Notify("gone");
  delete projectdoc::g_doc;
  projectdoc::g_doc = nullptr;
}
int AddDocumentWatcher(std::function<void(const char* what)> watcher) {
  projectdoc::Watchers().emplace_back(projectdoc::g_nextWatcher, std::move(watcher));
  return projectdoc::g_nextWatcher++;
}
void RemoveDocumentWatcher(int id) {
  auto& w = projectdoc::Watchers();
  w.erase(std::remove_if(w.begin(), w.end(), [&](const auto& e) { return e.first == id; }), w.end());
}
}  // namespace roster
