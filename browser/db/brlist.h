// Entity lists: counted lists over the database's records that hand out one entity per row
// (classes of a list or of the class tree, packages, a package's classes, base connections, files
// and members), the member selection record the views fill, the member queries behind it, and the
// project file set through which the project commands add, find, parse and remove files.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "brentity.h"

// The member selection: one flag per member kind code (0 to 12) and one per access code (0 to 5,
// at byte 13 + code). Data members are kinds 2 and 3, functions kinds 4 to 6.
class cEntryRestriction {
 public:
  enum { kKinds = 13, kAccessBase = 13, kSize = 19 };
  cEntryRestriction() { SetAll(0); }
  void SetAll(uint8_t value);
  void SetKind(int kind, uint8_t value = 1);
  void SetFunctions(uint8_t value = 1);
  void SetData(uint8_t value = 1);
  void SetAccess(int access, uint8_t value = 1);
  // 1, 2 or 3 when exactly one of the public, protected and private flags is set, else 0.
  int Mode() const;
  bool Passes(const cBrSymbol* s) const;
  uint8_t flags[kSize];
};

// Member queries: a class's members that pass the filter (all without one), in member order; a
// file's members (defined or declared in it), optionally only one class's; the distinct files of a
// class's members; a member looked up in the whole database by plain or qualified name.
std::vector<cBrSymbol*> BrClassMembers(cBrType* t, const cEntryRestriction* filter);
std::vector<cBrSymbol*> BrFileMembers(cBrDictionary* d, cBrFileData* f, const cEntryRestriction* filter,
                                      cBrType* owner);
std::vector<cBrFileData*> BrClassFiles(cBrType* t);
cBrSymbol* BrFindMember(cBrDictionary* d, const char* name, bool qualified);

// A cursor list over a list of records, in list order (position: the index plus 1). The records'
// list may shrink under the cursor (a class's hierarchy links are rebuilt): the rows then end.
template <class T>
class tBrRecordList : public tBrCursorList<> {
 protected:
  tBrRecordList(cBrEntityIndex* index, const std::vector<T*>* list) : m_index(index), m_list(list) {}
  Pos First() override { return m_list && !m_list->empty() ? 1 : 0; }
  Pos Next(Pos p) override { return m_list && p < m_list->size() ? p + 1 : 0; }
  T* At(Pos p) const { return m_list && p >= 1 && p <= m_list->size() ? (*m_list)[p - 1] : nullptr; }
  // The first record whose name is `name`, as an element; 0 when there is none.
  int32_t FindNamed(const char* name, iUnknown** out) {
    if (out) *out = nullptr;
    for (Pos p = First(); p; p = Next(p))
      if (strcmp(At(p)->name.GetText(), name ? name : "") == 0) {
        iUnknown* e = MakeEntity(p);
        if (out)
          *out = e;
        else if (e)
          e->Release();
        return e ? 1 : 0;
      }
    return 0;
  }
  cBrEntityIndex* m_index;
  const std::vector<T*>* m_list;
};

// Classes of a list of class records; an owning list frees the list.
class cBrTypeList : public tBrRecordList<cBrType> {
 public:
  cBrTypeList(cBrEntityIndex* index, const std::vector<cBrType*>* list, bool owning)
      : tBrRecordList(index, list), m_owning(owning) {}
  ~cBrTypeList() override;
  int32_t FindByName(const char* name, iUnknown** out, int32_t) override { return FindNamed(name, out); }

 protected:
  iUnknown* MakeEntity(Pos p) override;

 private:
  bool m_owning;
};

// A cursor list over the class tree in tree order (the position: the class record), from the
// tree's first class as it is when the rows are walked, or from a given class (none: no rows).
// Each row is the class's entity unless the list makes another.
template <class I = iEntityList>
class tBrTypeTreeList : public tBrCursorList<I> {
 public:
  using Pos = typename tBrCursorList<I>::Pos;

 protected:
  explicit tBrTypeTreeList(cBrEntityIndex* index) : m_index(index), m_whole(true) {}
  tBrTypeTreeList(cBrEntityIndex* index, cBrType* first) : m_index(index), m_first(first) {}
  static cBrType* TypeAt(Pos p) { return reinterpret_cast<cBrType*>(p); }
  Pos First() override { return reinterpret_cast<Pos>(m_whole ? m_index->Dictionary()->FirstType() : m_first); }
  Pos Next(Pos p) override { return reinterpret_cast<Pos>(cBrDictionary::NextType(TypeAt(p))); }
  iUnknown* MakeEntity(Pos p) override { return BrNewTypeEntity(m_index, TypeAt(p)); }

  cBrEntityIndex* m_index;

 private:
  cBrType* m_first = nullptr;
  bool m_whole = false;
};

// One row per package: the first class of each run of classes with one package name.
class cBrPackageList : public tBrTypeTreeList<> {
 public:
  explicit cBrPackageList(cBrEntityIndex* index) : tBrTypeTreeList(index) {}
  int32_t FindByName(const char* name, iUnknown** out, int32_t) override;

 protected:
  Pos Next(Pos p) override;
  iUnknown* MakeEntity(Pos p) override;
};

// The classes of one package, from its first class on while the package name stays the same.
class cBrPackageClassList : public tBrTypeTreeList<> {
 public:
  cBrPackageClassList(cBrEntityIndex* index, cBrType* first) : tBrTypeTreeList(index, first) {}
  int32_t FindByName(const char* name, iUnknown** out, int32_t) override;

 protected:
  Pos Next(Pos p) override;
};

// A class's base (extends) or implements connections.
class cBrBaseList : public tBrRecordList<cBrBase> {
 public:
  cBrBaseList(cBrEntityIndex* index, const std::vector<cBrBase*>* list) : tBrRecordList(index, list) {}
  int32_t FindByName(const char* name, iUnknown** out, int32_t) override { return FindNamed(name, out); }

 protected:
  iUnknown* MakeEntity(Pos p) override;
};

// Files of an array (owned); each entity carries the list's extra value (see cBrFileEntity).
class cBrFileList : public tBrIndexedList<> {
 public:
  cBrFileList(cBrEntityIndex* index, std::vector<cBrFileData*>* files, cBrType* owner)
      : m_index(index), m_files(files), m_owner(owner) {}
  ~cBrFileList() override { delete m_files; }
  // (path, out): 0 and the file's entity when the dictionary knows the path, else 1.
  int32_t Find(const char* path, iProjectEntry** out);

 protected:
  long Count() override;
  iUnknown* MakeEntity(long index) override;

 private:
  cBrEntityIndex* m_index;
  std::vector<cBrFileData*>* m_files;
  cBrType* m_owner;
};

// Members of an array (owned).
class cBrMemberList : public tBrIndexedList<> {
 public:
  cBrMemberList(cBrEntityIndex* index, std::vector<cBrSymbol*>* members) : m_index(index), m_members(members) {}
  ~cBrMemberList() override { delete m_members; }
  // Looks the name up in the whole database, not only in the list.
  int32_t FindByName(const char* name, iUnknown** out, int32_t qualified) override;

 protected:
  long Count() override { return m_members ? static_cast<long>(m_members->size()) : 0; }
  iUnknown* MakeEntity(long index) override;

 private:
  cBrEntityIndex* m_index;
  std::vector<cBrSymbol*>* m_members;
};

// The project file set (the source index's file list).
struct iSrcFileList : iUnknown {
  virtual int32_t ParseAll(int32_t zero) = 0;                                                   // 4
  virtual int32_t AddFile(const cFileSpec& file, iProjectEntry** out, int32_t imported) = 0;   // 5
  virtual int32_t FindFile(const cFileSpec& file, iProjectEntry** out) = 0;                     // 6
  virtual int32_t ForgetAll(int32_t zero) = 0;                                                  // 7
  virtual int32_t RemoveImplicitFiles(int32_t zero) = 0;                                        // 8
  virtual int32_t GetFiles(iEntityList** out) = 0;                                              // 9
  virtual int32_t AnyOutOfDate(int32_t clear) = 0;                                              // 10
  virtual int32_t HasParseInfo() = 0;                                                           // 11
  virtual int32_t NoFilesDropped() = 0;                                                         // 12
  virtual int32_t FoldDroppedMark() = 0;                                                        // 13
};

class cBrFileSet : public tBrCounted<iSrcFileList> {
 public:
  explicit cBrFileSet(cBrEntityIndex* index) : m_index(index) {}
  int32_t ParseAll(int32_t zero) override;
  int32_t AddFile(const cFileSpec& file, iProjectEntry** out, int32_t imported) override;
  int32_t FindFile(const cFileSpec& file, iProjectEntry** out) override;
  int32_t ForgetAll(int32_t zero) override;
  int32_t RemoveImplicitFiles(int32_t zero) override;
  int32_t GetFiles(iEntityList** out) override;
  int32_t AnyOutOfDate(int32_t clear) override;
  int32_t HasParseInfo() override;
  int32_t NoFilesDropped() override;
  int32_t FoldDroppedMark() override;

 private:
  cBrEntityIndex* m_index;
};

// The class list of the source index: every class in tree order, found by name, and the members
// of a name across all classes.
struct iClassList : iEntityList {
  // (name, out entity): 1 and the class's entity when a class has the name, else 0.
  virtual int32_t FindClass(const char* name, iBrowserEntity** out) = 0;        // 7
  // (name, out list): the members of every class whose bare name is `name`; 0.
  virtual int32_t FindMembers(const char* name, iEntityList** out) = 0;         // 8
};

class cBrClassList : public tBrTypeTreeList<iClassList> {
 public:
  explicit cBrClassList(cBrEntityIndex* index) : tBrTypeTreeList(index) {}
  int32_t FindClass(const char* name, iBrowserEntity** out) override;
  int32_t FindMembers(const char* name, iEntityList** out) override;
};

// Makes new, unnamed classes for the class-creation commands, which name them and write them
// into a header through the class writer (naming enters the class in the dictionary).
struct iClassCreator : iUnknown {
  virtual int32_t NewClass(iBrowserEntity** out) { return BrEntityNotImplementedClear(out); }  // 4
};

class cBrClassCreator : public tBrCounted<iClassCreator> {
 public:
  explicit cBrClassCreator(cBrEntityIndex* index) : m_index(index) {}
  int32_t NewClass(iBrowserEntity** out) override;

 private:
  cBrEntityIndex* m_index;
};
