// Browser entities, the counted objects the views and class editing work through (see brentity.h).
#include "brentity.h"

#include <cstring>

#include "brhier.h"
#include "brlist.h"
#include "storheap.h"

namespace brentity {

// A type chain of pointers, arrays and functions is followed this deep at most.
constexpr int kMaxTypeDepth = 64;

cFileSpec FileSpecOf(const cBrFileData* f) { return cFileSpec(cFileSpec::kFile, f->name.GetText()); }

// The start of the first member definition recorded for the file, 0x7FFFFFFF when none.
int32_t FirstMemberStart(cBrDictionary* d, cBrFileData* f) {
  // Offsets start at the largest int32, so any recorded start replaces it. With starts -1, 120 and
  // 40 in this file, the -1 is skipped as unrecorded and the answer is 40.
  int32_t first = 0x7FFFFFFF;
  for (const std::string& n : f->names) {
    cBrType* t = d->FindType(n.c_str());
    // The file keeps class names, not pointers, so a name may have no type in the dictionary and
    // is passed over.
    if (!t) continue;
    // GetMembers loads a stored class's members on first use, so this search can read from the
    // database. The file test matters because one class's members may be defined in several files.
    for (const cBrSymbol* s : t->GetMembers())
      if (s->file == f && s->extent.start >= 0 && s->extent.start < first) first = s->extent.start;
  }
  return first;
}

// What stands in front of a member's name when it is qualified: its class's name (none for the
// global scope) and the separator ("." in a Java class).
cStr Qualifier(const cBrType* owner) {
  // A null owner counts as the global scope and as not Java, so a free function f comes out as
  // "::f", while Scale in class Box gets "Box::".
  cStr prefix = owner && !owner->IsGlobalScope() ? owner->name : cStr();
  return prefix + (owner && owner->IsJava() ? "." : "::");
}

// Passes on the one reference that value already carries: the caller must release it, and when
// there is no out pointer it is released here. The result is 1 only if an object was really handed
// out.
template <class T>
int32_t HandOut(T** out, T* value) {
  if (!out) {
    if (value) value->Release();
    return 0;
  }
  *out = value;
  return value ? 1 : 0;
}

// The answer of a class that is not class-like to a list request.
int32_t NoList(iEntityList** out) {
  if (out) *out = nullptr;
  return 0;
}

// Unlike HandOut, this expects a writer that carries no reference for the caller, so it adds one
// before returning 1.
int32_t HandWriter(cCountedObject** out, cCountedObject* writer) {
  if (!out) {
    // A writer made for the request and not taken goes again.
    if (writer) {
      // The AddRef/Release pair destroys a writer nobody else holds, while one that is still
      // referenced elsewhere keeps its count.
      writer->AddRef();
      writer->Release();
    }
    return 0;
  }
  *out = writer;
  if (!writer) return 0;
  writer->AddRef();
  return 1;
}

// Builds a C declarator from the inside out: each pointer, array or function level wraps the text
// so far, and the named type at the end goes in front. For a pointer to a function returning int
// with declarator "p", the text grows from "*p" to "(*p)()" to "int (*p)()". Only the last level
// writes to out.
int32_t Format(iBrowserEntity* type, const char* declarator, cStr* out, int depth) {
  cStr d(declarator ? declarator : "");
  if (!type || !out) return 0;
  cStr text;
  switch (type->GetClassKind()) {
    case 0:
      *out = cStr("unknown ") + d;
      return 1;
    case 1:
    case 2:
    // A named type ends the chain. The space is added even for an empty declarator, so a bare int
    // gives "int " with a trailing blank.
    case 4: {
      cStr name;
      type->GetName(&name);
      *out = name + " " + d;
      return 1;
    }
    case 5:
      text = cStr("*") + d;
      break;
    case 6:
      // In C the suffixes [] and () bind tighter than *, so a leading star needs parentheses: "*p"
      // becomes "(*p)[]", a pointer to an array, while plain "p" becomes "p[]".
      text = d.GetLength() > 0 && d[0] == '*' ? cStr("(") + d + ")[]" : d + "[]";
      break;
    case 7:
      text = d.GetLength() > 0 && d[0] == '*' ? cStr("(") + d + ")()" : d + "()";
      break;
    default:
      // Any other kind fails the whole request, also from deep in the chain, and out keeps its old
      // value.
      return 0;
  }
  iBrowserEntity* next = nullptr;
  type->GetReferencedType(&next);
  // A chain with no further type, or one that reaches the depth limit, still succeeds with the
  // declarator built so far and no type name in front. The limit also ends chains that refer back
  // to themselves.
  if (!next || depth >= kMaxTypeDepth) {
    if (next) next->Release();
    *out = text;
    return 1;
  }
  int32_t r = Format(next, text.GetText(), out, depth + 1);
  next->Release();
  return r;
}

}  // namespace brentity

using brentity::FileSpecOf;
using brentity::HandOut;
using brentity::HandWriter;
using brentity::NoList;

// The package belongs to the file, not the class, so a class without a defining file has an empty
// package name.
cStr BrPackageName(const cBrType* t) { return t && t->file ? t->file->packageName : cStr(); }

cStr BrQualifiedName(const cBrSymbol* s) { return brentity::Qualifier(s->owner) + s->GetName(); }

cStr BrQualifiedText(const cBrSymbol* s) {
  // The text is cut at the name and the qualifier put between the halves: "int Scale(int by)" with
  // offset 4 in class Box becomes "int Box::Scale(int by)". An offset outside the text returns it
  // unqualified.
  int at = s->nameOffset;
  if (at < 0 || at > s->text.GetLength()) return s->text;
  return cStr(s->text.GetText(), at) + brentity::Qualifier(s->owner) + (s->text.GetText() + at);
}

// The caller owns the reference on the returned entity. A null type gives a null entity, which
// lets callers pass a failed lookup straight in.
iBrowserEntity* BrNewTypeEntity(cBrEntityIndex* index, cBrType* type) {
  return type ? (new cBrTypeEntity(index, type))->Handed() : nullptr;
}

iBrowserEntity* BrNewMemberEntity(cBrEntityIndex* index, cBrSymbol* member) {
  return member ? (new cBrMemberEntity(index, member))->Handed() : nullptr;
}

int32_t FormatDeclarator(iBrowserEntity* type, const char* declarator, cStr* out) {
  return brentity::Format(type, declarator, out, 0);
}

bool EntityNamesEqual(iBrowserEntity* a, iBrowserEntity* b) {
  cStr na, nb;
  a->GetName(&na);
  b->GetName(&nb);
  return strcmp(na.GetText(), nb.GetText()) == 0;
}

// Compares the qualified texts, so for members the class and the parameters count too, and
// overloads that EntityNamesEqual takes for the same are told apart. Neither entity may be null.
bool EntityFullNamesEqual(iBrowserEntity* a, iBrowserEntity* b) {
  cStr na, nb;
  a->GetText(&na, 1);
  b->GetText(&nb, 1);
  return strcmp(na.GetText(), nb.GetText()) == 0;
}

// ---------------------------------------------------------------------------------------------
// Classes.

int32_t cBrTypeEntity::GetDefinitionFileLocation(cSrcLocation* out) {
  cBrFileData* f = m_type->file;
  if (!f || !out) return 0;
  // A C/C++ class's bodies go to its implementation file: the first file other than its header
  // that holds a member's definition (a header's bodies after its guard would be defined again
  // by every file that includes it). A Java class, or one with no such file, keeps its own.
  if (!m_type->IsJava())
    for (const cBrSymbol* s : m_type->GetMembers())
      if (s->file && s->file != f) {
        f = s->file;
        break;
      }
  out->SetFile(FileSpecOf(f));
  // The start is searched over all classes the file names, so it can belong to a member of another
  // class than this one.
  out->SetExtentLine(brentity::FirstMemberStart(m_index->Dictionary(), f));
  return 1;
}

int32_t cBrTypeEntity::GetDeclarationLocation(cSrcLocation* out) {
  cBrFileData* f = m_type->file;
  if (!f || !out) return 0;
  out->SetFile(FileSpecOf(f));
  // A negative start means no position is known; the location then names the file alone and the
  // call still succeeds.
  if (m_type->classExtent.start >= 0) out->SetExtentLine(m_type->classExtent.start);
  return 1;
}

int32_t cBrTypeEntity::GetName(cStr* out) {
  if (out) *out = m_type->name;
  return 1;
}

int32_t cBrTypeEntity::FormatDeclarator(const char* declarator, cStr* out) {
  return ::FormatDeclarator(this, declarator, out);
}

int32_t cBrTypeEntity::GetBaseClasses(iEntityList** out) {
  // The base links are read only after the hierarchy had a chance to build them. A dictionary
  // without a hierarchy uses the links as they stand.
  if (cBrHierarchy* h = m_index->Dictionary()->hierarchy) h->EnsureBuilt();
  return HandOut<iEntityList>(out, (new cBrTypeList(m_index, &m_type->baseLinks, false))->Handed());
}

int32_t cBrTypeEntity::HasBaseClasses() {
  if (cBrHierarchy* h = m_index->Dictionary()->hierarchy) h->EnsureBuilt();
  return m_type->baseLinks.empty() ? 0 : 1;
}

int32_t cBrTypeEntity::GetMembers(const cEntryRestriction& filter, iEntityList** out) {
  if (!BrIsClassLike(m_type)) return NoList(out);
  auto* members = new std::vector<cBrSymbol*>(BrClassMembers(m_type, &filter));
  return HandOut<iEntityList>(out, (new cBrMemberList(m_index, members))->Handed());
}

int32_t cBrTypeEntity::GetMemberFiles(iEntityList** out) {
  auto* files = new std::vector<cBrFileData*>(BrClassFiles(m_type));
  HandOut<iEntityList>(out, (new cBrFileList(m_index, files, m_type))->Handed());
  // The answer is 0 even when a list was handed out, so a caller has to look at out and not at the
  // result.
  return 0;
}

// Lists the base connections as the class declares them, by name, whereas GetBaseClasses lists the
// types they are linked to.
int32_t cBrTypeEntity::GetBases(iEntityList** out) {
  if (!BrIsClassLike(m_type)) return NoList(out);
  return HandOut<iEntityList>(out, (new cBrBaseList(m_index, &m_type->bases))->Handed());
}

int32_t cBrTypeEntity::GetInterfaces(iEntityList** out) {
  if (!BrIsClassLike(m_type)) return NoList(out);
  return HandOut<iEntityList>(out, (new cBrBaseList(m_index, &m_type->interfaces))->Handed());
}

int32_t cBrTypeEntity::GetReferencedType(iBrowserEntity** out) {
  if (out) *out = nullptr;
  // A class is the end of a type chain, so it refers to no further type.
  return 0;
}

int32_t cBrTypeEntity::GetWriter(cCountedObject** out) { return HandWriter(out, m_index->GetTypeWriter(m_type)); }

int32_t cBrTypeEntity::GetPackageName(cStr* out) {
  if (out) *out = BrPackageName(m_type);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Members.

int32_t cBrMemberEntity::GetDeclarationLocation(cSrcLocation* out) {
  if (!out) return 0;
  const cBrSymbol* s = m_member;
  // A member with a file of its own is located there. Otherwise the place comes from its first
  // declaration, in the owning class's file if that is known and else in the declaration's file.
  if (s->file) {
    out->SetFile(FileSpecOf(s->file));
    if (s->extent.start >= 0) out->SetExtentLine(s->extent.start);
    return 1;
  }
  const cBrType* owner = s->owner;
  const cBrSymbolDecl* first = s->declarations.empty() ? nullptr : s->declarations.front();
  cBrFileData* f = owner && owner->file ? owner->file : first ? first->file : nullptr;
  if (!f) return 0;
  out->SetFile(FileSpecOf(f));
  if (first && first->extent.start >= 0) {
    int32_t line = first->extent.start;
    // Declaration positions count from the start of their class, so a declaration at 30 in a class
    // starting at 200 lies at 230 in the file.
    if (owner && owner->classExtent.start >= 0) line += owner->classExtent.start;
    out->SetExtentLine(line);
  }
  return 1;
}

int32_t cBrMemberEntity::GetPlainName(cStr* out, int32_t qualified) {
  if (!out) return 0;
  *out = qualified ? BrQualifiedName(m_member) : m_member->GetName();
  // An empty name is still stored in out, but reported as 0.
  return out->IsEmpty() ? 0 : 1;
}

int32_t cBrMemberEntity::GetText(cStr* out, int32_t qualified) {
  if (!out) return 0;
  *out = qualified ? BrQualifiedText(m_member) : m_member->text;
  return out->IsEmpty() ? 0 : 1;
}

int32_t cBrMemberEntity::GetSourceIndex(cBrEntityIndex** out) {
  // The index is lent without an added reference, and the result is 0 even though out is set.
  if (out) *out = m_index;
  return 0;
}

int32_t cBrMemberEntity::FindDeclarationText(int32_t force) {
  return m_index->OpenDeclarationBuffer(m_member, force);
}

int32_t cBrMemberEntity::FindDefinitionText(int32_t force) { return m_index->OpenDefinitionBuffer(m_member, force); }

int32_t cBrMemberEntity::AnyFileChanged() {
  cBrDictionary* d = m_index->Dictionary();
  bool changed = false;
  auto check = [&](cBrFileData* f) {
    if (!f) return;
    // The stamp check may change the status, so it has to come before the comparison. A file that
    // was never parsed does not count as changed.
    d->CheckStamp(f);
    if (f->status == kBrFileOutOfDate) changed = true;
  };
  check(m_member->file);
  if (m_member->owner) check(m_member->owner->file);
  for (cBrSymbolDecl* decl : m_member->declarations) check(decl->file);
  return changed ? 1 : 0;
}

int32_t cBrMemberEntity::MarkLines(int32_t flag) {
  // When the class and the member's definition share one file, that file is locked twice and
  // likewise unlocked twice, which keeps the calls paired.
  cBrFileData* files[2] = {m_member->owner ? m_member->owner->file : nullptr, m_member->file};
  for (cBrFileData* f : files) {
    if (!f) continue;
    if (flag)
      m_index->LockFile(FileSpecOf(f), flag);
    else
      m_index->UnlockFile(FileSpecOf(f));
  }
  return 0;
}

int32_t cBrMemberEntity::GetDeclarationSpec(cFileSpec* out) {
  if (!out) return 0;
  cStr name;
  // The qualified text makes the buffer name unique per overload, for example "int Box::Scale(int
  // by), Declaration".
  GetText(&name, 1);
  *out = cFileSpec(cFileSpec::kNamed, (name + ", Declaration").GetText());
  return 1;
}

int32_t cBrMemberEntity::GetDefinitionSpec(cFileSpec* out) {
  if (!out) return 0;
  cStr name;
  GetText(&name, 1);
  *out = cFileSpec(cFileSpec::kNamed, (name + ", Definition").GetText());
  return 1;
}

int32_t cBrMemberEntity::GetClass(iBrowserEntity** out) {
  return HandOut(out, BrNewTypeEntity(m_index, m_member->owner));
}

int32_t cBrMemberEntity::GetWriter(cCountedObject** out) {
  return HandWriter(out, m_index->GetSymbolWriter(m_member));
}

// The model keeps 0 for "none"; the entities answer the writers' codes, where none is 1.
int32_t cBrMemberEntity::GetStorage() {
  // Only the low four bits hold the code: 3 stays 3, while 0 and 0x10 both answer 1.
  int code = m_member->storage & 0x0F;
  return code ? code : 1;
}

int32_t cBrMemberEntity::GetInline() {
  int code = m_member->inlineCode & 0x0F;
  return code ? code : 1;
}

// ---------------------------------------------------------------------------------------------
// Base connections.

int32_t cBrBaseEntity::GetPlainName(cStr* out, int32_t) {
  if (out) *out = m_base->name;
  return m_base->name.IsEmpty() ? 0 : 1;
}

int32_t cBrBaseEntity::GetText(cStr* out, int32_t) { return GetPlainName(out, 0); }

int32_t cBrBaseEntity::GetSourceIndex(cBrEntityIndex** out) {
  if (out) *out = m_index;
  return 0;
}

int32_t cBrBaseEntity::GetClass(iBrowserEntity** out) {
  // The base is looked up by name at each call, so a base class unknown to the dictionary gives a
  // null entity and 0.
  return HandOut(out, BrNewTypeEntity(m_index, m_index->Dictionary()->FindType(m_base->name.GetText())));
}

int32_t cBrBaseEntity::GetWriter(cCountedObject** out) { return HandWriter(out, m_index->GetBaseWriter(m_base)); }

// ---------------------------------------------------------------------------------------------
// Packages.

int32_t cBrPackageEntity::GetName(cStr* out) {
  if (out) *out = BrPackageName(m_first);
  return 1;
}

int32_t cBrPackageEntity::GetClasses(iEntityList** out) {
  return HandOut<iEntityList>(out, (new cBrPackageClassList(m_index, m_first))->Handed());
}

// ---------------------------------------------------------------------------------------------
// Files.

int32_t cBrFileEntity::GetFileSpec(cFileSpec* out) {
  // The file is null once Remove has run on this entity, hence the test here and in the methods
  // below.
  if (!m_file || !out) return 0;
  *out = FileSpecOf(m_file);
  return 1;
}

int32_t cBrFileEntity::GetPackageName(cStr* out) {
  if (!m_file || !out) return 0;
  *out = m_file->packageName;
  return 1;
}

int32_t cBrFileEntity::GetState(int32_t* out, int32_t kind) {
  if (kind != 0 || !m_file) return kBrEntityNotImpl;
  // Current answers 0, out of date 2 and every other status 1. The function result 0 means success
  // here, unlike in the name queries.
  if (out) *out = m_file->status == kBrFileCurrent ? 0 : m_file->status == kBrFileOutOfDate ? 2 : 1;
  return 0;
}

int32_t cBrFileEntity::SetState(int32_t kind, int32_t force) {
  if (kind != 0 || !m_file) return kBrEntityNotImpl;
  // Forcing makes the next Parse read the file again; otherwise it is declared current without
  // being parsed. The dictionary is marked modified because an unmodified one is not written by
  // Save.
  m_file->status = force ? kBrFileNotParsed : kBrFileCurrent;
  m_index->Dictionary()->SetModified();
  return 0;
}

int32_t cBrFileEntity::Parse(int32_t kind) {
  if (kind != 0 || !m_file) return kBrEntityNotImpl;
  cBrDictionary* d = m_index->Dictionary();
  // The nesting count stays raised for the stamp check and the parse, and is lowered before the
  // busy state is cleared. The stamp check comes first because it can turn a current file into one
  // that needs parsing.
  d->parseNesting++;
  d->CheckStamp(m_file);
  if (m_file->status != kBrFileCurrent) d->ParseFile(m_file, false);
  d->parseNesting--;
  d->SetBusy(false);
  return 0;
}

int32_t cBrFileEntity::Unparse(int32_t kind) {
  if (kind != 0 || !m_file) return kBrEntityNotImpl;
  // Only the contents go; the file entry stays, so this entity can parse it again.
  m_index->Dictionary()->ClearContents(m_file);
  return 0;
}

int32_t cBrFileEntity::Remove() {
  if (!m_file) {
    BrAssert("File entry holds no file", "brentity");
    return static_cast<int32_t>(0x80000008u);
  }
  m_index->Dictionary()->RemoveFile(m_file);
  // The entity may outlive the removed file, so it drops its pointer; a second Remove then takes
  // the assert branch above.
  m_file = nullptr;
  return 0;
}

int32_t cBrFileEntity::GetMembers(const cEntryRestriction& filter, iEntityList** out) {
  if (!m_file) return BrEntityNotImplementedClear(out);
  auto* members = new std::vector<cBrSymbol*>(BrFileMembers(m_index->Dictionary(), m_file, &filter, m_owner));
  return HandOut<iEntityList>(out, (new cBrMemberList(m_index, members))->Handed());
}

int32_t cBrFileEntity::FindClass(const char* name, iBrowserEntity** out) {
  cBrType* t = name ? m_index->Dictionary()->FindType(name) : nullptr;
  // Clearing out first leaves it null when the class is not found. The codes run opposite to
  // HandOut's: 1 is not found and 0 is found.
  if (out) *out = nullptr;
  if (!t) return 1;
  HandOut(out, BrNewTypeEntity(m_index, t));
  return 0;
}
