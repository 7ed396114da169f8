// The browser's entity interfaces and list bases: the interfaces through which the views, the
// class-editing commands and the class wizard see a class, member, base connection, package or
// file of the browser database, the list interface whose rows they are, and the two list bases (a
// cached cursor over First and Next, and an indexed array) that the database's lists derive from.
// The database's entities and lists (browser/db/brentity.h) implement them.
//
// Each interface names its operations in slot order after the three counted-object operations
// (slot 3 is the destructor, kept out of the table); "slot n" in the comments is that order. One
// entity interface serves classes, members and base connections: where two kinds of entity give a
// slot different meanings the slot has one operation per meaning, and the kind that does not use
// an operation answers the shared default.
#pragma once

#include <cstdint>

#include "countptr.h"
#include "filespec.h"
#include "srcloc.h"
#include "str.h"

class cEntryRestriction;
class cBrEntityIndex;

// The shared defaults of the entity and list slots.
enum : int32_t {
  kBrEntityNotImpl = static_cast<int32_t>(0x80000001u),
};
inline int32_t BrEntityAnswerZero() { return 0; }
inline int32_t BrEntityNotImplemented() { return kBrEntityNotImpl; }
template <class T>
int32_t BrEntityNotImplementedClear(T** out) {
  if (out) *out = nullptr;
  return kBrEntityNotImpl;
}

struct iEntityList;

// A class, member or base connection.
struct iBrowserEntity : iUnknown {
  // 4: class: its definition-side file (for a C/C++ class the file recorded with it, for a Java
  // class its own file), 1 when given; member: the attribute mark (the high half of its second
  // attribute byte).
  virtual int32_t GetDefinitionFileLocation(cSrcLocation*) { return BrEntityAnswerZero(); }
  // 5: class: its header and the line of its declaration; member: its definition, or its first
  // declaration; 1 when given, 0 when there is none.
  virtual int32_t GetDeclarationLocation(cSrcLocation*) { return BrEntityAnswerZero(); }
  // 6: the name.
  virtual int32_t GetName(cStr*) { return BrEntityAnswerZero(); }
  // 7: a C declaration of `declarator` with the entity as its type.
  virtual int32_t FormatDeclarator(const char*, cStr*) { return BrEntityAnswerZero(); }
  // 8: the plain name, with `qualified` set prefixed by its class.
  virtual int32_t GetPlainName(cStr*, int32_t /*qualified*/) { return BrEntityAnswerZero(); }
  // 9: the display text (a member's whole text), with `qualified` set including its class.
  virtual int32_t GetText(cStr*, int32_t /*qualified*/) { return BrEntityAnswerZero(); }
  // 10: the source index the entity belongs to.
  virtual int32_t GetSourceIndex(cBrEntityIndex** out) { return BrEntityNotImplementedClear(out); }
  // 11: class: its kind (2, 3 classes, 8 a Java interface); member: opens its declaration buffer,
  // non-negative when the declaration text was found.
  virtual int32_t GetClassKind() { return BrEntityAnswerZero(); }
  virtual int32_t FindDeclarationText(int32_t /*force*/) { return BrEntityAnswerZero(); }
  // 12: class: its resolved base classes; member: opens its definition buffer.
  virtual int32_t GetBaseClasses(iEntityList** out) { return BrEntityNotImplementedClear(out); }
  virtual int32_t FindDefinitionText(int32_t /*force*/) { return BrEntityAnswerZero(); }
  // 13: class: its members that pass the filter; member: whether a file it depends on changed.
  virtual int32_t GetMembers(const cEntryRestriction&, iEntityList** out) { return BrEntityNotImplementedClear(out); }
  virtual int32_t AnyFileChanged() { return BrEntityAnswerZero(); }
  // 14: class: the files of its members; member: marks (flag set) or unmarks the lines of its files.
  virtual int32_t GetMemberFiles(iEntityList** out) { return BrEntityNotImplementedClear(out); }
  virtual int32_t MarkLines(int32_t /*flag*/) { return BrEntityAnswerZero(); }
  // 15: class: its base connections; member: the name of its declaration buffer.
  virtual int32_t GetBases(iEntityList** out) { return BrEntityNotImplementedClear(out); }
  virtual int32_t GetDeclarationSpec(cFileSpec*) { return BrEntityAnswerZero(); }
  // 16: class: its implemented-interface connections; member: the name of its definition buffer.
  virtual int32_t GetInterfaces(iEntityList** out) { return BrEntityNotImplementedClear(out); }
  virtual int32_t GetDefinitionSpec(cFileSpec*) { return BrEntityAnswerZero(); }
  // 17: class: whether it has base classes.
  virtual int32_t HasBaseClasses() { return BrEntityAnswerZero(); }
  // 18: class: the type it refers to; member and base connection: their class.
  virtual int32_t GetReferencedType(iBrowserEntity** out) { return BrEntityNotImplementedClear(out); }
  virtual int32_t GetClass(iBrowserEntity** out) { return BrEntityNotImplementedClear(out); }
  // 19: the entity's source writer (a counted object, a reference added), 1 when given.
  virtual int32_t GetWriter(cCountedObject** out) { return BrEntityNotImplementedClear(out); }
  // 20: class: 0 for the global scope, else 1; member: its kind code; base connection: 1.
  virtual int32_t GetKind() { return BrEntityAnswerZero(); }
  // 21: member: storage code; class: 0 for a Java class; base connection: virtual code.
  virtual int32_t GetStorage() { return BrEntityAnswerZero(); }
  // 22: class: its package name; member and base connection: access code.
  virtual int32_t GetPackageName(cStr*) { return BrEntityAnswerZero(); }
  virtual int32_t GetAccess() { return BrEntityAnswerZero(); }
  // 23: class: whether it is class-like (kinds 2, 3, 8); member: inline state.
  virtual int32_t IsClassLike() { return BrEntityAnswerZero(); }
  virtual int32_t GetInline() { return BrEntityAnswerZero(); }
  // 24: member and base connection: 0 for Java, else non-zero.
  virtual int32_t IsCpp() { return BrEntityAnswerZero(); }
};

// One Java package (the default package has an empty name).
struct iPackageEntity : iUnknown {
  virtual int32_t GetName(cStr*) { return BrEntityAnswerZero(); }                            // 4
  virtual int32_t GetClasses(iEntityList** out) { return BrEntityNotImplementedClear(out); }  // 5
};

// One source file of the database.
struct iProjectEntry : iUnknown {
  virtual int32_t GetFileSpec(cFileSpec*) { return BrEntityAnswerZero(); }     // 4
  virtual int32_t GetPackageName(cStr*) { return BrEntityAnswerZero(); }       // 5
  virtual int32_t IsProjectFile() { return BrEntityAnswerZero(); }             // 6
  // 7: (out state, kind 0): 0 parsed, 1 never parsed, 2 out of date.
  virtual int32_t GetState(int32_t*, int32_t) { return BrEntityNotImplemented(); }
  virtual int32_t SetState(int32_t /*kind*/, int32_t /*force*/) { return BrEntityNotImplemented(); }  // 8
  virtual int32_t Parse(int32_t) { return BrEntityNotImplemented(); }          // 9
  virtual int32_t Unparse(int32_t) { return BrEntityNotImplemented(); }        // 10
  virtual int32_t Remove() { return BrEntityNotImplemented(); }                // 11
  virtual int32_t GetMembers(const cEntryRestriction&, iEntityList** out) {    // 12
    return BrEntityNotImplementedClear(out);
  }
  virtual int32_t FindClass(const char*, iBrowserEntity** out) {               // 13
    return BrEntityNotImplementedClear(out);
  }
};

// Rows of a browser list. Elements are handed out with a reference added, as the interface of
// their kind (`iBrowserEntity`, `iPackageEntity` or `iProjectEntry`) seen as its `iUnknown`.
struct iEntityList : iUnknown {
  virtual long GetCount() = 0;                                                  // 4
  virtual int32_t IsEmpty() = 0;                                                // 5
  // 6: non-zero when an element was handed out; 0 past the end.
  virtual int32_t GetAt(long index, iUnknown** out) = 0;
  // 7: (name, out element, flag): non-zero when an element of that name is there.
  virtual int32_t FindByName(const char*, iUnknown** out, int32_t) { return BrEntityNotImplementedClear(out); }
};

// A counted object that answers one interface: the counting is `cCountedObject`'s.
template <class I>
class tBrCounted : public cCountedObject, public I {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override { return cCountedObject::QueryInterface(id, out); }
  uint32_t AddRef() override { return cCountedObject::AddRef(); }
  uint32_t Release() override { return cCountedObject::Release(); }
  // The object as its interface, with a reference added (for handing out).
  I* Handed() {
    AddRef();
    return this;
  }
};

// Cursor lists enumerate by position: the list supplies First, Next and MakeEntity, and this base
// keeps a cursor {complete flag, count, index, position} so that walking a list forward costs one
// step per row. A position of 0 is the end.
template <class I = iEntityList>
class tBrCursorList : public tBrCounted<I> {
 public:
  using Pos = uintptr_t;
  long GetCount() override {
    if (!m_complete) {
      Pos p = m_index >= 0 ? m_pos : First();
      long i = m_index >= 0 ? m_index : 0;
      for (; p; p = Next(p)) i++;
      m_count = i;
      m_complete = true;
    }
    return m_count;
  }
  int32_t IsEmpty() override { return GetCount() == 0; }
  int32_t GetAt(long index, iUnknown** out) override {
    if (out) *out = nullptr;
    Pos p = ItemAt(index);
    if (!p) return 0;
    if (out) *out = MakeEntity(p);
    return out && *out ? 1 : 0;
  }
  // The position of the row at `index`, or 0 past the end.
  Pos ItemAt(long index) {
    if (index < 0 || (m_complete && index >= m_count)) return 0;
    long i = 0;
    Pos p = 0;
    if (m_index >= 0 && index >= m_index) {
      i = m_index;
      p = m_pos;
    } else {
      p = First();
    }
    while (p && i < index) {
      p = Next(p);
      i++;
    }
    if (!p) {
      m_count = i;
      m_complete = true;
      return 0;
    }
    m_index = i;
    m_pos = p;
    return p;
  }

 protected:
  virtual Pos First() = 0;
  virtual Pos Next(Pos p) = 0;
  // A new element for the row, with one reference for the caller.
  virtual iUnknown* MakeEntity(Pos p) = 0;

 private:
  bool m_complete = false;
  long m_count = 0;
  long m_index = -1;
  Pos m_pos = 0;
};

// Indexed lists keep an array and answer from it.
template <class I = iEntityList>
class tBrIndexedList : public tBrCounted<I> {
 public:
  long GetCount() override { return Count(); }
  int32_t IsEmpty() override { return Count() == 0; }
  int32_t GetAt(long index, iUnknown** out) override {
    if (out) *out = nullptr;
    if (index < 0 || index >= Count() || !out) return 0;
    *out = MakeEntity(index);
    return *out ? 1 : 0;
  }

 protected:
  virtual long Count() = 0;
  virtual iUnknown* MakeEntity(long index) = 0;
};
