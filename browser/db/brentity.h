// Browser entities: the small counted objects through which the views, the class-editing
// commands and the class wizard see the database's classes, packages, files, members and base
// connections. Each holds the source index and one model record; a new one is made for every
// request, so two entities of one record are distinct objects.
#pragma once

#include <cstdint>

#include "brentities.h"
#include "brmodel.h"

class cBrDelta;

// What the entities and lists use of the source index: the dictionary, the change notifier, the
// source writers and the application's services they tell. The writer and application
// operations answer nothing here: the source writers' index (cBrWriterIndex) answers the
// writers, the source index of the editor the application's services.
class cBrEntityIndex {
 public:
  cBrEntityIndex(cBrDictionary* dict, cBrDelta* notifier) : m_dict(dict), m_notifier(notifier) {}
  virtual ~cBrEntityIndex() = default;
  cBrDictionary* Dictionary() const { return m_dict; }
  // The change notifier (none: changes are not announced).
  cBrDelta* Notifier() const { return m_notifier; }

  // The cached writer of a record, made on first use; null without the source writers. The
  // cache keeps no reference: the caller adds the one it keeps.
  virtual cCountedObject* GetTypeWriter(cBrType*) { return nullptr; }
  virtual cCountedObject* GetSymbolWriter(cBrSymbol*) { return nullptr; }
  virtual cCountedObject* GetBaseWriter(cBrBase*) { return nullptr; }
  // Fills (or refills) a member's declaration buffer through its class's writer, and its
  // definition buffer through its own writer; non-negative on success.
  virtual int32_t OpenDeclarationBuffer(cBrSymbol*, int32_t /*force*/) { return kBrEntityNotImpl; }
  virtual int32_t OpenDefinitionBuffer(cBrSymbol*, int32_t /*force*/) { return kBrEntityNotImpl; }
  // The application's file-lock table (interface 43): lock (slot 3) and unlock (slot 4).
  virtual void LockFile(const cFileSpec&, int32_t /*mode*/) {}
  virtual void UnlockFile(const cFileSpec&) {}
  // The application's project services (interface 46): a file the browser added was dropped
  // (slot 4).
  virtual void FileDropped(const cFileSpec&) {}

 private:
  cBrDictionary* m_dict;
  cBrDelta* m_notifier;
};

// The common part of the class, member and base-connection entities.
class cBrEntity : public tBrCounted<iBrowserEntity> {
 public:
  explicit cBrEntity(cBrEntityIndex* index) : m_index(index) {}
  cBrEntityIndex* Index() const { return m_index; }
  // The entity as the list element it is handed out as.
  iUnknown* AsElement() { return static_cast<iBrowserEntity*>(Handed()); }

 protected:
  cBrEntityIndex* m_index;
};

class cBrTypeEntity : public cBrEntity {
 public:
  cBrTypeEntity(cBrEntityIndex* index, cBrType* type) : cBrEntity(index), m_type(type) {}
  cBrType* Type() const { return m_type; }
  int32_t GetDefinitionFileLocation(cSrcLocation* out) override;
  int32_t GetDeclarationLocation(cSrcLocation* out) override;
  int32_t GetName(cStr* out) override;
  int32_t FormatDeclarator(const char* declarator, cStr* out) override;
  int32_t GetClassKind() override { return m_type->kind; }
  int32_t GetBaseClasses(iEntityList** out) override;
  int32_t GetMembers(const cEntryRestriction& filter, iEntityList** out) override;
  int32_t GetMemberFiles(iEntityList** out) override;
  int32_t GetBases(iEntityList** out) override;
  int32_t GetInterfaces(iEntityList** out) override;
  int32_t HasBaseClasses() override;
  int32_t GetReferencedType(iBrowserEntity** out) override;
  int32_t GetWriter(cCountedObject** out) override;
  int32_t GetKind() override { return m_type->IsGlobalScope() ? 0 : 1; }
  int32_t GetStorage() override { return m_type->IsJava() ? 0 : 1; }
  int32_t GetPackageName(cStr* out) override;
  int32_t IsClassLike() override { return BrIsClassLike(m_type) ? 1 : 0; }
  static bool BrIsClassLike(const cBrType* t) { return t->kind == 2 || t->kind == 3 || t->kind == 8; }

 private:
  cBrType* m_type;
};

class cBrMemberEntity : public cBrEntity {
 public:
  cBrMemberEntity(cBrEntityIndex* index, cBrSymbol* member) : cBrEntity(index), m_member(member) {}
  cBrSymbol* Member() const { return m_member; }
  int32_t GetDefinitionFileLocation(cSrcLocation*) override { return m_member->errorMark & 0x0F; }
  int32_t GetDeclarationLocation(cSrcLocation* out) override;
  int32_t GetPlainName(cStr* out, int32_t qualified) override;
  int32_t GetText(cStr* out, int32_t qualified) override;
  int32_t GetSourceIndex(cBrEntityIndex** out) override;
  int32_t FindDeclarationText(int32_t force) override;
  int32_t FindDefinitionText(int32_t force) override;
  int32_t AnyFileChanged() override;
  int32_t MarkLines(int32_t flag) override;
  int32_t GetDeclarationSpec(cFileSpec* out) override;
  int32_t GetDefinitionSpec(cFileSpec* out) override;
  int32_t GetClass(iBrowserEntity** out) override;
  int32_t GetWriter(cCountedObject** out) override;
  int32_t GetKind() override { return m_member->kind; }
  int32_t GetStorage() override;
  int32_t GetAccess() override { return m_member->access; }
  int32_t GetInline() override;
  int32_t IsCpp() override { return m_member->owner && m_member->owner->IsJava() ? 0 : 1; }

 private:
  cBrSymbol* m_member;
};

class cBrBaseEntity : public cBrEntity {
 public:
  cBrBaseEntity(cBrEntityIndex* index, cBrBase* base) : cBrEntity(index), m_base(base) {}
  cBrBase* Base() const { return m_base; }
  int32_t GetPlainName(cStr* out, int32_t) override;
  int32_t GetText(cStr* out, int32_t) override;
  int32_t GetSourceIndex(cBrEntityIndex** out) override;
  int32_t GetClass(iBrowserEntity** out) override;
  int32_t GetWriter(cCountedObject** out) override;
  int32_t GetKind() override { return 1; }
  int32_t GetStorage() override { return m_base->virtualCode; }
  int32_t GetAccess() override { return m_base->access; }
  int32_t IsCpp() override { return m_base->owner && m_base->owner->IsJava() ? 0 : 1; }

 private:
  cBrBase* m_base;
};

// One package, made from its first class in tree order.
class cBrPackageEntity : public tBrCounted<iPackageEntity> {
 public:
  cBrPackageEntity(cBrEntityIndex* index, cBrType* first) : m_index(index), m_first(first) {}
  int32_t GetName(cStr* out) override;
  int32_t GetClasses(iEntityList** out) override;
  iUnknown* AsElement() { return static_cast<iPackageEntity*>(Handed()); }

 private:
  cBrEntityIndex* m_index;
  cBrType* m_first;
};

// One file; `owner` is the list's extra value: the class whose members the file's member query
// keeps (none: every member of the file).
class cBrFileEntity : public tBrCounted<iProjectEntry> {
 public:
  cBrFileEntity(cBrEntityIndex* index, cBrFileData* file, cBrType* owner)
      : m_index(index), m_file(file), m_owner(owner) {}
  cBrFileData* File() const { return m_file; }
  int32_t GetFileSpec(cFileSpec* out) override;
  int32_t GetPackageName(cStr* out) override;
  int32_t IsProjectFile() override { return m_file && m_file->implicit == 0 ? 1 : 0; }
  int32_t GetState(int32_t* out, int32_t kind) override;
  int32_t SetState(int32_t kind, int32_t force) override;
  int32_t Parse(int32_t kind) override;
  int32_t Unparse(int32_t kind) override;
  int32_t Remove() override;
  int32_t GetMembers(const cEntryRestriction& filter, iEntityList** out) override;
  int32_t FindClass(const char* name, iBrowserEntity** out) override;
  iUnknown* AsElement() { return static_cast<iProjectEntry*>(Handed()); }

 private:
  cBrEntityIndex* m_index;
  cBrFileData* m_file;
  cBrType* m_owner;
};

// New entities with one reference for the caller.
iBrowserEntity* BrNewTypeEntity(cBrEntityIndex* index, cBrType* type);
iBrowserEntity* BrNewMemberEntity(cBrEntityIndex* index, cBrSymbol* member);

// The package name of a class: its file's (empty without a file).
cStr BrPackageName(const cBrType* t);
// A member's name qualified by its class ("Shape::Area", "p.A.f", "::Helper" in the global
// scope), and its text with the same qualification at the name ("int Shape::Area(int scale)").
cStr BrQualifiedName(const cBrSymbol* s);
cStr BrQualifiedText(const cBrSymbol* s);

// A C declaration of `declarator` with `type` as its type, by the type's kind.
int32_t FormatDeclarator(iBrowserEntity* type, const char* declarator, cStr* out);
// Whether two entities have equal names (their GetName), or equal qualified texts.
bool EntityNamesEqual(iBrowserEntity* a, iBrowserEntity* b);
bool EntityFullNamesEqual(iBrowserEntity* a, iBrowserEntity* b);
