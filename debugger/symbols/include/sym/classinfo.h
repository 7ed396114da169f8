// The classes of a symbol file: the walks over its typedef records and field lists (every class,
// structure and union, the base classes of one, its members one data node at a time), and the
// class information kept per symbol file (the classes sorted by name, their hierarchy by
// derivation levels, each class's members read once), with the names a member is shown by.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbg/addr.h"
#include "sym/symread.h"

namespace SymRead {

// A member's kind, access, method property and flags, from its leaf and attribute word.
struct MemberAttr {
  uint8_t memberKind = 1;  // 12 base, 13 virtual base, 14 indirect virtual base, 7 enumerate,
                           // 5 friend function, 3 data, 2 static data, 4 method, 8 nested type,
                           // 6 friend class, 1 any other leaf
  uint8_t access = 0;      // 0 none, 1 private, 2 protected, 3 public
  uint8_t methodProp = 0;  // methods: 1 plain, 4 virtual, 2 static, 3 friend, 5 introducing
                           // virtual, 6 pure virtual, 7 pure introducing virtual, 0 unknown
  uint8_t memberFlags = 0; // bit 0 compiler-generated, bit 1 not inheritable, bit 2 not constructible
};
void DecodeMemberAttr(uint16_t leaf, uint16_t attr, MemberAttr* out);

// One member as the member walk delivers it: the data node (entryKind 73; symPos the name's
// position; a data member's addr the zero address plus its offset, a static member's its own
// address, a method's invalid until ResolveMethod; methodType a method's type index) and the
// member's own fields.
struct MemberNode {
  DataNodeRec node;
  MemberAttr attr;
  dbg::TargetAddrRec vtableSlot;  // introducing virtual methods: the offset in the virtual table
  uint8_t isVirtual = 0;
  uint32_t offset = 0;  // a data member's offset; 0xFFFF for members without one
};

// An enclosing scope of a class declared inside a procedure or block: the record form (3 16-bit,
// 4 32-bit), where its code offset lies and its name.
struct ScopeEntry {
  uint8_t form = 0;
  uint16_t module = 0;  // the module of the symbol file whose symbols hold it
  uint32_t offsetPos = 0, namePos = 0;
};
// A class, structure or union declared by a typedef record: its type record's description, the
// type index and position, the typedef's name position, the module whose symbols declare it (0:
// the global symbols) and, for module classes, the scopes around it (innermost first).
struct ClassDesc {
  TypeDescRec type;
  uint16_t typeIndex = 0;
  uint32_t typePos = 0;
  uint32_t udtNamePos = 0;
  uint16_t module = 0;
  std::vector<ScopeEntry> scopes;
};
// Every class of the current symbol file: those of the global symbols (each (name, type index)
// pair once), then those of each module's symbols. False at the end, or without a symbol file,
// CodeView or global directory.
bool FirstClass(ClassDesc* out);
bool NextClass(ClassDesc* out);
void ClassNameTreeFree();

// A direct base of a class (plain or virtual, in field-list order; an indirect virtual base ends
// the list): its type index and record, its name's position in that record, its attributes, its
// offset (a virtual base: the virtual-base pointer's offset), its virtual-base table index and
// the pointer's type.
struct BaseClassNode {
  uint16_t typeIndex = 0;
  uint16_t vbptrType = 0;
  uint32_t typePos = 0;
  uint32_t namePos = 0;
  MemberAttr attr;
  uint8_t isVirtualBase = 0;
  uint32_t offset = 0;
  uint32_t vbOffset = 0;
  TypeDescRec vbptrDesc;
};
// False (and an empty list) when the class has no field list.
bool BaseClasses(const TypeDescRec& cls, std::vector<BaseClassNode>* out);

// The members of a class's field list, one node per call (each overload of a method its own
// node); false at the end, or when the class has no field list.
bool FirstMember(const TypeDescRec& cls, MemberNode* out);
bool NextMember(MemberNode* out);

// "{line N}" for a scope whose code has a source line, "{}" otherwise.
std::string ScopeLineText(const ScopeEntry& scope);

}  // namespace SymRead

namespace ClassInfo {

struct ClassNode;

// A direct base of a class in the hierarchy (and, from the base's side, a class derived from it).
struct BaseLink {
  ClassNode* node = nullptr;  // the base's node (a derived link: the derived class's)
  SymRead::MemberAttr attr;
  uint8_t virtualKind = 0;    // 0 plain, 1 virtual
  uint32_t offset = 0;        // a plain base's offset, a virtual base's pointer offset
  uint16_t tableIndex = 0;    // a virtual base's index in the virtual-base table
  SymRead::TypeDescRec vbptrDesc;
};

// The member lists of a class: [0] every member in field-list order (base classes and members
// without a type of their own left out), [1]..[7] those of member kind 1 to 7, in the same order.
struct MemberLists {
  std::vector<SymRead::MemberNode> all;
  std::vector<size_t> byKind[8];  // indexes into `all`
};

struct ClassNode {
  SymRead::TypeDescRec type;  // kind 65 class, 37 structure, 38 union
  uint32_t typePos = 0;
  uint16_t typeIndex = 0;
  std::vector<BaseLink> bases;    // field-list order
  std::vector<BaseLink> derived;  // the classes derived from it
  std::unique_ptr<MemberLists> members;  // read on first use
};

struct ClassEntry {
  uint32_t typePos = 0;
  uint16_t typeIndex = 0;
  std::string name;       // the printable name
  std::string qualifier;  // "module." and the enclosing scopes, each with "::"; may be empty
  ClassNode* node = nullptr;
};

// The class information of one symbol file.
struct Rec {
  uint16_t fileId = 0;
  std::string fileName;
  uint16_t classCount = 0;
  // The hierarchy by derivation levels: group 0 the classes without bases, group n those whose
  // bases all lie in the groups before.
  std::vector<std::vector<ClassNode*>> hierarchy;
  std::vector<std::vector<ClassEntry>> chunks;  // the classes sorted by name, 2000 to a chunk
  std::vector<std::unique_ptr<ClassNode>> nodes;
};
constexpr size_t kChunk = 2000;

// Puts a symbol file in front of the queue of files whose classes are read at the next drawing of
// a class view; ProcessQueue reads them (front first) and answers whether anything was read.
void QueueSymbolFile(uint16_t fileId, const std::string& name);
bool ProcessQueue();
bool QueuePending();
void ClearQueue();
// Reads the classes of a symbol file into a new record (replacing any of that file) and selects
// it; false (an empty record) without classes or when a base does not resolve. While classes and
// members are read a progress text stands over the main window's caption ("Retrieving
// class/structure information for FILE...", "Retrieving members of class NAME...").
bool Read(uint16_t fileId);
// Removes the record of the symbol reader's current file (of a file).
void DropCurrent();
void DropFile(uint16_t fileId);
void DropAll();
// Counts the records dropped or replaced: class nodes and member nodes held from before a change
// are gone.
uint32_t Generation();
void Select(uint16_t fileId);
// The selected record (nullptr when none; the symbol reader's current file's first after a reset).
const Rec* GetSelected();
// The record of the symbol reader's current file (nullptr when not read).
const Rec* GetForCurrentFile();
const ClassEntry* GetClassEntry(const Rec& rec, uint16_t n);  // 1..classCount
ClassNode* FindNodeByType(const Rec& rec, uint32_t typePos);
bool FindEntryByType(const Rec& rec, const ClassNode* node, std::string* name);
// The first class entry whose name matches the pattern ("?" one character, "*" the rest): a
// text "(scope)name" only entries with a qualifier, a plain name only those without; 0 when none.
uint16_t FindClassByName(const Rec& rec, const std::string& pattern);
ClassNode* FindNodeByName(const Rec& rec, const std::string& pattern);
// The member lists of a class, read on first use.
const MemberLists& GetMembers(ClassNode* node);
// The (file name, file id) of each record, for the class browser's file choice.
std::vector<std::pair<std::string, uint16_t>> ListClasses();

// "(scope)name", or the name alone without a scope; SplitQualified takes the form apart (any
// other text is the name with an empty scope).
std::string QualifiedName(const std::string& scope, const std::string& name);
void SplitQualified(const std::string& text, std::string* name, std::string* scope);
// The name of a member (a node of kind 73; "" otherwise): with its class when withClass or the
// views' "Show Class of Members" (SymRead::UndecorateNames) is on, "class::member" (Pascal
// "class.member"), or "member::class" under "Class After Member" (SymRead::UndecorateFull); static
// data members and methods whose name holds a colon alone; methods end in "()".
std::string MemberName(const SymRead::MemberNode& m, const std::string& className, bool withClass,
                       bool pascal = false);

// ---- The evaluator's view of a class: its base links and members as field-list entries ----

enum : uint8_t {
  kOther = 1, kStaticData = 2, kData = 3, kMethod = 4, kFriendFunction = 5, kFriendClass = 6,
  kEnumerate = 7, kNestedType = 8, kBase = 12, kVirtualBase = 13, kIndirectVirtualBase = 14,
};
struct Member {
  uint8_t memberKind = kOther;
  std::string name;   // the plain name; empty for base classes and table pointers
  uint16_t type = 0;  // its type index; methods: the overload's; base classes: the base class
  uint16_t attr = 0;  // the attribute word (access in bits 0-1, method property in bits 2-4)
  // data members: the offset; plain bases: the base's offset; virtual bases: the virtual-base
  // pointer's offset; enumerates: the value
  int64_t offset = 0;
  // virtual bases: the index in the virtual-base table; introducing virtual methods: the offset
  // of their entry in the virtual table
  uint32_t tableIndex = 0;
  bool IsVirtualMethod() const;
  bool IntroducesEntry() const;
  bool IsDestructor() const;
};
struct ClassRec {
  uint32_t pos = 0;
  uint8_t kind = 0;
  uint32_t size = 0;
  std::string name;  // as the type record names it ("Outer::Inner")
  std::vector<Member> members;  // field-list order, each overload of a method one member
};
// The class whose type record lies at pos in the current symbol file, with its members (kept per
// file and position once read); false when pos holds no class, structure or union.
bool GetClass(uint32_t pos, ClassRec* out);
// The members of a field list (a member pointer names its class by the class's field list).
std::vector<Member> FieldListMembers(uint32_t fieldListPos);
// "scope::name" (the name alone without a scope), and a member with its class so: methods end in
// "()", a name that already holds a colon stays as it is; base classes and table pointers "".
std::string ScopedName(const std::string& scope, const std::string& name);
std::string ScopedMemberName(const ClassRec& cls, const Member& m);

}  // namespace ClassInfo
