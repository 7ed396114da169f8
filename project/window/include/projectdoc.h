// The project window's document `CProjectmDoc`: the item tree with its groups and name maps, the
// current project's group, the one shared iteration cursor of the project model and the file
// list's selection, with the look-ups the project model and the window use. Views are observers
// told of each change. Built into `roster`.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#pragma pack(push, 1)
// One project member; the layout crosses into other libraries through the member functions.
struct FILENODE {
  char* name;     // full path (a .LIB keeps the name as given); owned by the node
  char* target;   // target or package text, or null; owned by the node
  uint32_t flags;
  int32_t moduleId;
  int32_t moduleState;
  uint32_t timeStamp;
  int16_t makeStep;
  char version[18];
  int32_t kind;
};
#pragma pack(pop)

enum FileNodeFlag : uint32_t {
  kNodeMark = 1,
  kNodeParserDep = 2,
  kNodeCompilerDep = 4,
  kNodePchObject = 8,
  kNodeStored = 16,
  kNodeParsed = 32,
  kNodeSymbols = 64,
};

class CPrjGroupItem;

class PFAPI CPrjItem {
 public:
  virtual ~CPrjItem();
  virtual bool IsGroupItem() const { return false; }
  virtual void AttachToParent(CPrjGroupItem* parent, bool atFront);
  virtual const char* GetName() const = 0;
  virtual int GetImageIndex(bool) const { return 0; }
  void Unlink();

  CPrjItem* next = nullptr;
  CPrjItem* prev = nullptr;
  CPrjGroupItem* parent = nullptr;
  int depth = 0;
};

class PFAPI CPrjGroupItem : public CPrjItem {
 public:
  ~CPrjGroupItem() override;
  bool IsGroupItem() const override { return true; }
  virtual void SetExpanded(bool flag) { expanded = flag; }
  CPrjItem* firstChild = nullptr;
  CPrjItem* lastChild = nullptr;  // appending stays constant-time in large projects
  bool expanded = false;
};

class CPrjFileItem;

class PFAPI CPrjNamedItem : public CPrjGroupItem {
 public:
  explicit CPrjNamedItem(const char* name) : name_(name ? name : "") {}
  ~CPrjNamedItem() override;
  void AttachToParent(CPrjGroupItem* parent, bool atFront) override;
  const char* GetName() const override { return name_.c_str(); }
  int GetImageIndex(bool selected) const override { return selected || (groupChildren > 0 && expanded) ? 3 : 1; }

  int groupChildren = 0;
  // File items below this group, by full path in upper case.
  std::unordered_map<std::string, CPrjFileItem*> nameMap;

 private:
  std::string name_;
};

class PFAPI CPrjFileItem : public CPrjItem {
 public:
  // A member from a file name (already qualified by the caller), or a copy of a node.
  explicit CPrjFileItem(const char* fullName);
  explicit CPrjFileItem(const FILENODE& from);
  ~CPrjFileItem() override;
  const char* GetName() const override { return node.name; }
  // Pointer-aligned, so that the node's name and target pointers sit on natural boundaries.
  alignas(8) FILENODE node{};
  std::string secondName;
  int origin = 0;
  void* parserFile = nullptr;  // the parser's record of the file, null until looked up
  std::string imageName;       // the executable or DLL of the debugged module, when it is one
};

// The upper-case key of a name map.
PFAPI std::string PrjMapKey(const char* name);

class PFAPI CProjectmDoc {
 public:
  CProjectmDoc();
  ~CProjectmDoc();
  // Replaces the tree by an empty root named "Root".
  bool OnNewDocument();
  const char* GetTitle() const { return title_.c_str(); }

  CPrjNamedItem* root = nullptr;
  CPrjGroupItem* currentGroup = nullptr;
  CPrjItem* cursor = nullptr;
  // Redrawing of the project view, and its refresh flag (cleared while the parser refreshes).
  bool redraw = true;
  bool refresh = true;

  // Adds a file item as the last child of a named group (and its name map).
  void AddFileItem(CPrjNamedItem* group, CPrjFileItem* item);
  // Unlinks and deletes a file item, removing it from its group's map.
  void DeleteFileItem(CPrjFileItem* item);
  CPrjNamedItem* CurrentNamedGroup() const { return static_cast<CPrjNamedItem*>(currentGroup); }
  // A member of the current project by name: a .LIB name as given, any other name made absolute
  // against the project directory; case-blind. A found member gets its mark flag.
  CPrjFileItem* FindFileItem(const char* name);
  // The same below `depth` levels of sub-projects, each named (qualified as above) by `paths`.
  CPrjFileItem* FindFileItemIn(const char* name, int depth, const char* const* paths);
  // True when the current project has a member that is not a group.
  bool HasFileItems() const;
  // The key of a name in the name maps (qualified as FindFileItem does, upper case).
  static std::string LookupKey(const char* name);

  // The file list's selection (in list order) and its own cursor.
  std::vector<CPrjFileItem*> selection;
  std::size_t selectionCursor = 0;

  // Views: told after every change of the tree.
  std::vector<std::function<void(const char* what)>> observers;
  void Notify(const char* what);
  // A view that comes and goes: told like the observers until removed by its number.
  int AddView(std::function<void(const char* what)> view);
  void RemoveView(int id);

 private:
  std::string title_;
  std::vector<std::pair<int, std::function<void(const char*)>>> views_;
  int nextView_ = 1;
};

namespace roster {
// The project window's document, or null while there is no project window.
PFAPI CProjectmDoc* ProjectDocument();
PFAPI CProjectmDoc* CreateProjectDocument();
PFAPI void DestroyProjectDocument();
// Watchers of the document whichever it is: told every change of the current document (as its
// views are), "created" when a document is made and "gone" just before it is destroyed. Answers
// a number for RemoveDocumentWatcher.
PFAPI int AddDocumentWatcher(std::function<void(const char* what)> watcher);
PFAPI void RemoveDocumentWatcher(int id);
}  // namespace roster
