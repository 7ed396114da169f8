// The browser model: classes (`cBrType`), their bases (`cBrBase`), members (`cBrSymbol`) and the
// places members are declared (`cBrSymbolDecl`), with the source files they come from and the
// dictionary that holds every class by name.
// The dictionary keeps its classes in a balanced tree by name and its files in a tree by path;
// it saves both into the two top-level streams of its block-store file and reads each class's
// members from that class's own stream on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "avl.h"
#include "parser/brtoken.h"
#include "store.h"
#include "str.h"

class cBrType;
class cBrSymbol;
class cBrFileData;
class cBrDictionary;

// Access codes of members and bases.
enum eBrAccess { kBrAccessNone = 0, kBrAccessPublic = 1, kBrAccessProtected = 2,
                 kBrAccessPrivate = 3, kBrAccessPackage = 4, kBrAccessPrivateProtected = 5 };

// The model's objects come from named fixed-size pools, one block an object.
#define BR_POOLED                          \
  static void* operator new(size_t size);  \
  static void operator delete(void* block, size_t size)

struct cBrBase {
  BR_POOLED;
  sExtent clause;
  sExtent own;
  cStr name;
  cBrType* owner = nullptr;
  bool isInterface = false;
  uint8_t virtualCode = 1;
  uint8_t access = 0;
};

struct cBrSymbolDecl {
  BR_POOLED;
  cBrFileData* file = nullptr;
  cBrSymbol* owner = nullptr;
  sExtent extent;
};

class cBrSymbol {
 public:
  BR_POOLED;
  ~cBrSymbol();
  cStr GetName() const;
  cBrSymbolDecl* AddDeclaration();

  sExtent extent;
  cStr text;
  std::vector<cBrSymbolDecl*> declarations;
  cBrType* owner = nullptr;
  cBrFileData* file = nullptr;
  int16_t nameOffset = -1;
  int16_t nameLength = 0;
  uint8_t kind = 0;
  uint8_t storage = 0;
  uint8_t access = 0;
  uint8_t inlineCode = 0;
  uint8_t errorMark = 0;
};

// The node of a class in the dictionary's class tree.
struct sBrTypeNode : sAvlNode {
  sBrTypeNode() : sAvlNode{nullptr, nullptr, nullptr, nullptr, 0} {}
  cBrType* type = nullptr;
};

class cBrType {
 public:
  BR_POOLED;
  explicit cBrType(cBrDictionary* dict) : m_dict(dict) {
    for (int32_t& s : sections) s = -1;
  }
  ~cBrType();
  cBrSymbol* AddMember(const cStr& text, int nameOffset, int nameLength);
  cBrSymbol* FindMember(const char* text) const;
  cBrBase* FindOrAddBase(const cStr& name) { return FindOrAdd(bases, name, false); }
  cBrBase* FindOrAddInterface(const cStr& name) { return FindOrAdd(interfaces, name, true); }
  void ClearForReparse();
  bool IsGlobalScope() const { return strcmp(name.GetText(), "::") == 0; }
  bool IsJava() const;
  const std::vector<cBrSymbol*>& Members() const { return m_members; }
  // The members, read from the class's member stream first when they are not loaded yet.
  const std::vector<cBrSymbol*>& GetMembers();
  bool SaveMembers();
  bool LoadMembers();
  // Frees the stored stream of members never loaded; they count as loaded (none).
  bool ForgetStoredMembers();
  // Takes out what one file's parse gave the class: the file's member definitions and
  // declarations and, when the class is defined in that file, the class's own body.
  void ClearFileContents(cBrFileData* f);
  // Whether nothing refers to the class any more (no file, no members, no bases).
  bool IsUnused() const;
  // Moves the class's relative positions after an edit given relative to the class extent's
  // start; with `recordUndo` a fixup record goes to the dictionary's undo log.
  bool AdjustOffsets(const sExtent& edit, int32_t delta, bool recordUndo);
  void ReplaceMemberText(cBrSymbol* s, const cStr& text);
  void RemoveMember(cBrSymbol* s);
  // The loaded members whose name is `name` (a member renamed since may still be among them:
  // callers compare names).
  const std::vector<cBrSymbol*>& MembersNamed(const std::string& name);

  int kind = 2;
  sExtent nameExtent;
  int32_t sections[6];
  sExtent classExtent;
  std::vector<cBrBase*> bases;
  std::vector<cBrBase*> interfaces;
  // Links built by the hierarchy: the classes derived from this one and its base classes.
  std::vector<cBrType*> derivedLinks;
  std::vector<cBrType*> baseLinks;
  cStr name;
  cBrFileData* file = nullptr;
  bool membersChanged = false;
  bool membersLoaded = true;
  uint32_t memberStream = 0xFFFFFFFFu;
  sBrTypeNode node;

 private:
  cBrBase* FindOrAdd(std::vector<cBrBase*>& list, const cStr& name, bool iface);
  cBrDictionary* m_dict;
  std::vector<cBrSymbol*> m_members;
  std::unordered_map<std::string, cBrSymbol*> m_byText;
  // The members by name, built on first use and dropped whenever a member goes or is renamed.
  void ForgetNames() {
    m_byName.clear();
    m_namesBuilt = false;
  }
  std::unordered_map<std::string, std::vector<cBrSymbol*>> m_byName;
  bool m_namesBuilt = false;
};

struct sBrFileNode : sAvlNode {
  sBrFileNode() : sAvlNode{nullptr, nullptr, nullptr, nullptr, 0} {}
  cBrFileData* file = nullptr;
};

// Parse status of a file: no contents, parsed but changed on disk since, parsed and current.
enum eBrFileStatus { kBrFileNotParsed = 0, kBrFileOutOfDate = 1, kBrFileCurrent = 2 };

class cBrFileData {
 public:
  sBrFileNode node;
  uint32_t id = 0;
  // 1 when the file joined the set because it was included; 0 for a file of the project.
  int implicit = 0;
  int status = kBrFileNotParsed;
  // DOS date (high half) and time (low half) of the parsed version, 0 for a missing file.
  uint32_t stamp = 0;
  // The classes the file's parse defined or added members and declarations to.
  std::set<std::string> names;
  cStr name;
  cStr packageName;
  std::vector<cStr> imports;
  std::vector<cStr> includes;
  cBrPPMacroList macros;
  cBrDictionary* dict = nullptr;
  // Resolves a Java class name through the package, java.lang and the imports; a class found
  // on disk joins the file set, to be parsed by the bulk parse.
  cStr ResolveJavaName(const cStr& name) const;
};

// Receives the dictionary's progress messages (the editor's message list in the environment).
class cBrMessageSink {
 public:
  virtual ~cBrMessageSink() = default;
  virtual void AddEntry(const char* text) = 0;
};

// Receives the dictionary's changes (the source index's change recorder in the environment).
class cBrChangeSink {
 public:
  virtual ~cBrChangeSink() = default;
  virtual void ContentsChanged() = 0;
  virtual void HierarchyChanged() = 0;
  virtual void TypeChanged(cBrType* type) = 0;
  virtual void MembersChanged(cBrType* type) = 0;
  virtual void Modified() = 0;
  virtual void BusyChanged(bool busy) = 0;
};

class cBrDictionary {
 public:
  cBrDictionary();
  ~cBrDictionary();
  cBrDictionary(const cBrDictionary&) = delete;
  cBrDictionary& operator=(const cBrDictionary&) = delete;

  cBrType* FindType(const char* name) const;
  cBrType* FindOrCreateType(const cStr& name, int kind);
  // Takes the class out of the tree, frees its stored member stream and destroys it.
  void DestroyType(cBrType* t);
  // Renames a class, keeping the tree ordered; an empty name takes it out of the tree.
  void RenameType(cBrType* t, const cStr& name);
  // Moves one file's absolute positions after an edit of its text, then the classes' relative
  // ones; with `recordUndo` a fixup record goes to the undo log. `replaced` is a class whose whole
  // text the edit wrote: its relative positions already follow the new text.
  bool AdjustFileOffsets(cBrFileData* f, const sExtent& edit, int32_t delta, bool recordUndo,
                         const cBrType* replaced = nullptr);
  // The predefined macros: items "NAME" (defined as 1) or "NAME=VALUE", kept in the macro table;
  // a later item of the same name replaces the earlier one. `Clear` keeps them.
  bool AddPredefined(const char* item);
  void ClearPredefined();
  const cBrPPMacroList& Predefined() const { return m_predefined; }
  int targetKind = 0;
  // The class hierarchy over the class tree, invalidated whenever classes come or go.
  class cBrHierarchy* hierarchy = nullptr;
  // The source writers' undo log (none until the owner gives one).
  class cBrUndoLog* undoLog = nullptr;
  // Finds or adds the file of that name (the name is kept as given) as a project file or an
  // included one; an included file added again as a project file becomes one.
  cBrFileData* AddFile(const cStr& name, int implicitFlag = 0);
  cBrFileData* FindFile(const char* name) const;
  void RemoveFile(cBrFileData* f);
  // Classes in tree order: names without a "." first, each group in byte order.
  template <class F>
  void ForEachType(F f) const {
    for (sAvlNode* n = m_typeTree.GetFirst(); n;) {
      sAvlNode* next = n->next;
      f(static_cast<sBrTypeNode*>(n)->type);
      n = next;
    }
  }
  // Walking the classes in tree order: the first class, and the class after one (none at the end).
  cBrType* FirstType() const {
    sAvlNode* n = m_typeTree.GetFirst();
    return n ? static_cast<sBrTypeNode*>(n)->type : nullptr;
  }
  static cBrType* NextType(const cBrType* t);
  // Files in path order.
  std::vector<cBrFileData*> Files() const;
  cBrFileData* FileById(uint32_t id) const;

  // The database file: open (modes 0 and 2 create, 1 read-write, 3 read-only), close, read
  // everything but the members, write what changed.
  bool Open(const char* path, int mode);
  bool Close();
  bool IsOpen() const;
  // Reads the two top-level streams; with `checkDisk` every file is then checked against the
  // disk (out-of-date files lose their contents, vanished included files are dropped).
  bool Load(bool checkDisk = true);
  // Writes what changed. A refused save leaves the file as it was and the database modified;
  // SaveFull() then says whether the file had no room left for it.
  bool Save();
  bool SaveFull() const { return m_saveFull; }
  // Makes `path` (created afresh) the database file: every class's members are read from the
  // file open now first, the block numbers of that file are dropped and the file is closed as it
  // stands, so the next save writes everything into the new one. False, with nothing changed,
  // when the members cannot be read or the new file cannot be made.
  bool MoveToFile(const char* path);
  void Clear();
  bool IsModified() const { return m_modified; }
  void SetModified() { m_modified = true; }
  const cStr& Directory() const { return m_directory; }
  // The name of a file as the user sees it: relative to the database directory when inside it.
  cStr DisplayName(const cBrFileData* f) const;

  // The file set: parses one file, checks every file against the disk, clears out-of-date
  // files, parses every file that needs it.
  bool ParseFile(cBrFileData* f, bool systemMode);
  void ClearContents(cBrFileData* f);
  uint32_t DiskStamp(const cBrFileData* f) const;
  void CheckStamp(cBrFileData* f);
  void CheckFiles();
  bool AnyOutOfDate(bool clear);
  uint32_t ParseAll();
  // An include met while parsing a file of the set: found beside the including file (quoted
  // names) and parsed as an implicit file. False when it is not found.
  bool AddIncludedFile(int kind, const char* name, cBrFileData* from);
  // True when the class exists or its source (the name's dots as directories, ".java") is found
  // beside the database or along the Java source path; a found file joins the set unparsed.
  bool ResolveJavaClass(const cStr& qualifiedName);
  std::vector<std::string> javaSourcePath;
  // The include search path (angle-bracket names, and quoted names not found beside the file
  // that includes them) and the system include directories, whose files are parsed in the
  // reduced mode. Relative entries count from the database's directory, or else from the
  // including file's.
  std::vector<std::string> includePath;
  std::vector<std::string> systemIncludePath;
  // The Java system directories: a class found there is not added to the file set.
  std::vector<std::string> javaSystemPath;
  bool filesRemoved = false;
  bool busy = false;
  int parseNesting = 0;
  // Non-zero while a source writer puts the model's own change into a file's buffer: the
  // buffer's change does not put the file's parse out of date (the writer keeps it).
  int writerSplicing = 0;
  cBrMessageSink* messages = nullptr;
  cBrChangeSink* sink = nullptr;
  // The application's cancel flag for the bulk parse (none: a parse runs to its end).
  cBrParseHost* parseHost = nullptr;
  // Marks the database changed and tells the change sink that files or parse results changed.
  void ContentsChanged();
  void SetBusy(bool flag);

  // The open database file the member streams live in (none while closed), and how many member
  // streams were read from it.
  class cStoreHeap* store = nullptr;
  int memberStreamsRead = 0;
  // Streams replaced by the save in progress: freed once every new stream is written.
  std::vector<uint32_t> pendingFree;

  cBrPPSymbolTable macros;

 private:
  struct cTypeTree : cAvlTree {
    int Compare(const sAvlNode* node, const void* key) const override;
    const void* KeyOf(const sAvlNode* node) const override;
  };
  struct cFileTree : cAvlTree {
    int Compare(const sAvlNode* node, const void* key) const override;
    const void* KeyOf(const sAvlNode* node) const override;
  };
  bool LoadFileList(uint32_t root);
  bool LoadContents(uint32_t root);
  bool SaveFileList(uint32_t* root);
  bool SaveContents(uint32_t* root);
  cStr RelativeName(const cStr& path) const;
  cStr AbsoluteName(const cStr& name) const;
  void DeleteAll();

  // A macro destroyed elsewhere (a file's #define of the same name) leaves this list by itself.
  cBrPPMacroList m_predefined;
  cTypeTree m_typeTree;
  cFileTree m_fileTree;
  std::unordered_map<uint32_t, cBrFileData*> m_byId;
  uint32_t m_lastId = 0;
  bool m_modified = false;
  bool m_saveFull = false;
  cStr m_directory;
  cStr m_path;
  cBrFileData* m_parsing = nullptr;
  // Included files met deeper than the nesting limit, parsed (with their system flag) once the
  // outermost parse is done; `m_parsingDeferred` while they are.
  std::vector<std::pair<uint32_t, bool>> m_deferred;
  bool m_parsingDeferred = false;
  // Whether `store` was opened (and so is freed) by the dictionary.
  bool m_ownsStore = false;
};

// The build target the predefined macros follow: memory model, target kind, processor code and
// the IEEE, ANSI, unsigned-char, inline-8087 and multithread-DLL flags.
// The full Windows name the database keeps for a file: absolute (from the current folder),
// backslashes, no "." or ".."; the name as given when the layer cannot make one.
std::string BrFullFileName(const char* name);

struct sParseTarget {
  uint32_t model = 0;
  uint32_t kind = 0;
  uint32_t processor = 0;
  uint32_t ieee = 0;
  uint32_t ansi = 0;
  uint32_t unsignedChar = 0;
  uint32_t inline8087 = 0;
  uint32_t multithreadDll = 0;
};
// Rebuilds the dictionary's predefined macros for the target and the ";"-separated defines.
uint32_t BrSetParseTarget(cBrDictionary& dict, const sParseTarget& target, const char* defines);

// Store records of members, as the member streams hold them.
bool BrWriteSymbol(cOStore& out, const cBrSymbol& s);
bool BrReadSymbol(cIStore& in, cBrSymbol* s, const cBrDictionary& dict);
// The "SYMBOL" record after its text (the undo records store the text apart).
bool BrWriteSymbolTail(cOStore& out, const cBrSymbol& s);
bool BrReadSymbolTail(cIStore& in, cBrSymbol* s, const cBrDictionary& dict);
// The class body of the "TYPE" record: kind, class and name extents, the six access offsets,
// the file (flag and id) and the name it is shown by.
bool BrWriteClassBody(cOStore& out, const cBrDictionary& dict, const cBrType& t);
bool BrReadClassBody(cIStore& in, cBrDictionary& dict, cBrType* t);
bool BrWriteExtent(cOStore& out, const sExtent& e);
bool BrReadExtent(cIStore& in, sExtent* e);
// An extent after an edit {start, length} of `delta` characters: one after the edit moves, one
// around it grows, others (and no extent) stay.
void BrAdjustExtent(sExtent* e, const sExtent& edit, int32_t delta);
