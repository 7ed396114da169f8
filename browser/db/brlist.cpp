// Entity lists over the database's records, one entity per row (see brlist.h).
#include "brlist.h"

#include <algorithm>
#include <cstring>

#include "brhier.h"
#include "storheap.h"

namespace brlist {

// Turns the dictionary's class, member and file records into list rows, wrapped in entities on
// demand, and carries out the project commands on files. Cursor lists step from position to
// position and end at 0, while the indexed lists look a row up in an array they own. The member
// queries scan the records directly and can be narrowed by a cEntryRestriction. The file set and
// the class lists reach the dictionary through the entity index they hold. An entity or list that
// nobody takes is released or deleted at once.
bool SameText(const cStr& a, const char* b) { return strcmp(a.GetText(), b ? b : "") == 0; }

// Whether the member is defined or declared in the file; a declaration inside a class body lies
// in the class's file.
bool InFile(const cBrSymbol* s, const cBrFileData* f) {
  if (s->file == f) return true;
  for (const cBrSymbolDecl* d : s->declarations) {
    const cBrFileData* df = d->file ? d->file : s->owner ? s->owner->file : nullptr;
    if (df == f) return true;
  }
  return false;
}

// Passes the element on to the caller, or releases it when there is no out pointer, so a caller
// that only asks whether a match exists leaks nothing.
int32_t Found(iUnknown** out, iUnknown* element) {
  if (out)
    *out = element;
  else if (element)
    element->Release();
  return element ? 1 : 0;
}

}  // namespace brlist

using brlist::SameText;

// ---------------------------------------------------------------------------------------------
// The member selection.

void cEntryRestriction::SetAll(uint8_t value) { memset(flags, value, sizeof flags); }

void cEntryRestriction::SetKind(int kind, uint8_t value) {
  if (kind >= 0 && kind < kKinds) flags[kind] = value;
}

void cEntryRestriction::SetFunctions(uint8_t value) {
  for (int k = 4; k <= 6; k++) flags[k] = value;
}

void cEntryRestriction::SetData(uint8_t value) { flags[2] = flags[3] = value; }

void cEntryRestriction::SetAccess(int access, uint8_t value) {
  if (access >= 0 && access <= 5) flags[kAccessBase + access] = value;
}

int cEntryRestriction::Mode() const {
  int found = 0, count = 0;
  for (int a = 1; a <= 3; a++)
    if (flags[kAccessBase + a]) {
      found = a;
      count++;
    }
  return count == 1 ? found : 0;
}

bool cEntryRestriction::Passes(const cBrSymbol* s) const {
  // The access code is the low four bits. A member of kind 4 with access 0x12 has code 2, so it
  // passes only if flags[4] and flags[13 + 2] are both set.
  int access = s->access & 0x0F;
  return s->kind < kKinds && flags[s->kind] && access <= 5 && flags[kAccessBase + access];
}

// ---------------------------------------------------------------------------------------------
// Member queries.

std::vector<cBrSymbol*> BrClassMembers(cBrType* t, const cEntryRestriction* filter) {
  std::vector<cBrSymbol*> out;
  for (cBrSymbol* s : t->GetMembers())
    if (!filter || filter->Passes(s)) out.push_back(s);
  return out;
}

std::vector<cBrSymbol*> BrFileMembers(cBrDictionary* d, cBrFileData* f, const cEntryRestriction* filter,
                                      cBrType* owner) {
  std::vector<cBrSymbol*> out;
  auto collect = [&](cBrType* t) {
    for (cBrSymbol* s : t->GetMembers())
      if (brlist::InFile(s, f) && (!filter || filter->Passes(s))) out.push_back(s);
  };
  // With an owner given, only that class is searched and the file's own list of class names is not
  // consulted.
  if (owner) {
    collect(owner);
    return out;
  }
  // The classes the file's parse touched, in the order of their names.
  for (const std::string& n : f->names)
    if (cBrType* t = d->FindType(n.c_str())) collect(t);
  return out;
}

std::vector<cBrFileData*> BrClassFiles(cBrType* t) {
  std::vector<cBrFileData*> out;
  auto add = [&](cBrFileData* f) {
    // The linear search keeps the files in the order they were first met, which a sorted set would
    // lose.
    if (f && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (cBrSymbol* s : t->GetMembers()) {
    // A declaration without a file of its own counts for the class's file. Declarations are added
    // before the member's own file, so their files come first in the result.
    for (cBrSymbolDecl* d : s->declarations) add(d->file ? d->file : t->file);
    add(s->file);
  }
  return out;
}

cBrSymbol* BrFindMember(cBrDictionary* d, const char* name, bool qualified) {
  if (!name || !*name) return nullptr;
  auto byName = [&](cBrType* t, const char* simple) -> cBrSymbol* {
    // Members with a negative nameOffset are passed over before their name is read. The first
    // match in member order wins, so overloads after it are not reported.
    for (cBrSymbol* s : t->GetMembers())
      if (s->nameOffset >= 0 && SameText(s->GetName(), simple)) return s;
    return nullptr;
  };
  if (qualified) {
    // The class is what stands before the last separator ("::", or "." in a Java name); none
    // is the global scope.
    const char* sep = nullptr;
    size_t sepLength = 0;
    for (const char* p = name; *p; p++) {
      // The last separator wins: in "A::B::f" it is at offset 4, which gives the class "A::B" and
      // the member "f". The extra step over the second colon keeps ":::" from counting as two
      // overlapping separators.
      if (p[0] == ':' && p[1] == ':') {
        sep = p;
        sepLength = 2;
        p++;
      } else if (p[0] == '.') {
        sep = p;
        sepLength = 1;
      }
    }
    if (!sep) return nullptr;
    cStr className(name, static_cast<int>(sep - name));
    // A name such as "::f" leaves the class part empty, and the global scope is then looked up as
    // "::".
    cBrType* t = d->FindType(className.IsEmpty() ? "::" : className.GetText());
    return t ? byName(t, sep + sepLength) : nullptr;
  }
  for (cBrType* t = d->FirstType(); t; t = cBrDictionary::NextType(t))
    if (cBrSymbol* s = byName(t, name)) return s;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Cursor lists.

cBrTypeList::~cBrTypeList() {
  if (m_owning) delete m_list;
}

iUnknown* cBrTypeList::MakeEntity(Pos p) { return BrNewTypeEntity(m_index, At(p)); }

cBrPackageList::Pos cBrPackageList::Next(Pos p) {
  const cBrType* current = reinterpret_cast<const cBrType*>(p);
  cStr package = BrPackageName(current);
  // Skips the rest of the current package's run. Only neighbours are compared, so a package whose
  // classes lay apart in the tree would get one row for each run.
  cBrType* t = cBrDictionary::NextType(current);
  while (t && strcmp(BrPackageName(t).GetText(), package.GetText()) == 0) t = cBrDictionary::NextType(t);
  return reinterpret_cast<Pos>(t);
}

iUnknown* cBrPackageList::MakeEntity(Pos p) {
  return (new cBrPackageEntity(m_index, reinterpret_cast<cBrType*>(p)))->AsElement();
}

int32_t cBrPackageList::FindByName(const char* name, iUnknown** out, int32_t) {
  if (out) *out = nullptr;
  for (Pos p = First(); p; p = Next(p))
    if (SameText(BrPackageName(reinterpret_cast<cBrType*>(p)), name)) return brlist::Found(out, MakeEntity(p));
  return 0;
}

cBrPackageClassList::Pos cBrPackageClassList::Next(Pos p) {
  const cBrType* current = reinterpret_cast<const cBrType*>(p);
  cBrType* t = cBrDictionary::NextType(current);
  // The first class of another package ends the rows, even if more classes follow it in the tree.
  if (!t || strcmp(BrPackageName(t).GetText(), BrPackageName(current).GetText()) != 0) return 0;
  return reinterpret_cast<Pos>(t);
}

int32_t cBrPackageClassList::FindByName(const char* name, iUnknown** out, int32_t) {
  if (out) *out = nullptr;
  for (Pos p = First(); p; p = Next(p))
    if (SameText(reinterpret_cast<cBrType*>(p)->name, name)) return brlist::Found(out, MakeEntity(p));
  return 0;
}

iUnknown* cBrBaseList::MakeEntity(Pos p) {
  // At gives null when the records' list has shrunk below the position, and the row then has no
  // entity.
  cBrBase* b = At(p);
  return b ? (new cBrBaseEntity(m_index, b))->AsElement() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Indexed lists.

long cBrFileList::Count() {
  if (!m_files) {
    BrAssert("File list has no array", "brlist");
    return 0;
  }
  return static_cast<long>(m_files->size());
}

iUnknown* cBrFileList::MakeEntity(long index) {
  return (new cBrFileEntity(m_index, (*m_files)[static_cast<size_t>(index)], m_owner))->AsElement();
}

int32_t cBrFileList::Find(const char* path, iProjectEntry** out) {
  if (out) *out = nullptr;
  // A null path counts as an unknown file and gives 1. Success is 0 here, the reverse of the
  // FindByName methods.
  cBrFileData* f = path ? m_index->Dictionary()->FindFile(path) : nullptr;
  if (!f) return 1;
  auto* e = new cBrFileEntity(m_index, f, m_owner);
  if (out) *out = e->Handed();
  else delete e;
  return 0;
}

iUnknown* cBrMemberList::MakeEntity(long index) {
  return (new cBrMemberEntity(m_index, (*m_members)[static_cast<size_t>(index)]))->AsElement();
}

int32_t cBrMemberList::FindByName(const char* name, iUnknown** out, int32_t qualified) {
  if (out) *out = nullptr;
  cBrSymbol* s = BrFindMember(m_index->Dictionary(), name, qualified != 0);
  return s ? brlist::Found(out, (new cBrMemberEntity(m_index, s))->AsElement()) : 0;
}

// ---------------------------------------------------------------------------------------------
// The project file set.

namespace brlist {

// Both codes have the top bit set and so are negative as int32_t, which keeps them apart from the
// 0 and 1 that other calls return.
constexpr int32_t kNotImpl = static_cast<int32_t>(0x80000001u);
constexpr int32_t kBusy = static_cast<int32_t>(0x80000008u);

cStr PathOf(const cFileSpec& spec) {
  cStr path;
  if (spec.IsRelative()) {
    // If a relative spec cannot be resolved to a full path, the path is used as the spec holds it.
    if (spec.GetFullPath(path)) return path;
  }
  spec.GetPath(path);
  return path;
}

int32_t HandFile(cBrEntityIndex* index, cBrFileData* f, iProjectEntry** out) {
  if (!out) return 0;
  *out = f ? (new cBrFileEntity(index, f, nullptr))->Handed() : nullptr;
  return f ? 1 : 0;
}

}  // namespace brlist

int32_t cBrFileSet::ParseAll(int32_t zero) {
  if (zero != 0) return brlist::kNotImpl;
  cBrDictionary* d = m_index->Dictionary();
  // The busy test comes before the parse, so a call made while the dictionary is at work is turned
  // away without changing anything.
  if (d->busy) return brlist::kBusy;
  return static_cast<int32_t>(d->ParseAll());
}

int32_t cBrFileSet::AddFile(const cFileSpec& file, iProjectEntry** out, int32_t imported) {
  cStr path = brlist::PathOf(file);
  if (out) *out = nullptr;
  // An empty path is refused before the dictionary is touched, with out already cleared.
  if (path.IsEmpty()) return static_cast<int32_t>(0x80000003u);
  // A known file keeps its mark when added as imported and becomes a project file otherwise.
  cBrFileData* f = m_index->Dictionary()->AddFile(path, imported ? 1 : 0);
  brlist::HandFile(m_index, f, out);
  return 0;
}

int32_t cBrFileSet::FindFile(const cFileSpec& file, iProjectEntry** out) {
  cStr path = brlist::PathOf(file);
  cBrFileData* f = path.IsEmpty() ? nullptr : m_index->Dictionary()->FindFile(path.GetText());
  if (out) *out = nullptr;
  if (!f) return 1;
  brlist::HandFile(m_index, f, out);
  return 0;
}

int32_t cBrFileSet::ForgetAll(int32_t zero) {
  if (zero != 0) return brlist::kNotImpl;
  cBrDictionary* d = m_index->Dictionary();
  // The links were derived from the class heads, so they are dropped before the classes are
  // cleared. This also resets the built mark, and the next EnsureBuilt reads the new heads. The
  // file records themselves are not removed here.
  if (d->hierarchy) d->hierarchy->Invalidate();
  d->ForEachType([](cBrType* t) { t->ClearForReparse(); });
  for (cBrFileData* f : d->Files()) d->ClearContents(f);
  return 0;
}

int32_t cBrFileSet::RemoveImplicitFiles(int32_t zero) {
  if (zero != 0) return brlist::kNotImpl;
  cBrDictionary* d = m_index->Dictionary();
  for (cBrFileData* f : d->Files()) {
    if (!f->implicit) continue;
    // The spec is made while the record is still in the dictionary, because FileDropped needs the
    // path after the removal.
    cFileSpec spec(cFileSpec::kFile, f->name.GetText());
    d->RemoveFile(f);
    m_index->FileDropped(spec);
  }
  return 0;
}

int32_t cBrFileSet::GetFiles(iEntityList** out) {
  // The list gets its own copy of the file array, which it deletes with itself. Files added to the
  // project later do not show up in a list already handed out.
  auto* files = new std::vector<cBrFileData*>(m_index->Dictionary()->Files());
  auto* list = new cBrFileList(m_index, files, nullptr);
  if (out)
    *out = list->Handed();
  else
    delete list;
  return 0;
}

// The answer is inverted: 0 when the dictionary reports a file out of date, 1 when it reports
// none.
int32_t cBrFileSet::AnyOutOfDate(int32_t clear) { return m_index->Dictionary()->AnyOutOfDate(clear != 0) ? 0 : 1; }

int32_t cBrFileSet::HasParseInfo() {
  cBrDictionary* d = m_index->Dictionary();
  // The check runs first because the loop reads each file's status. One file with a status other
  // than kBrFileNotParsed is enough for 1, and an empty project gives 0.
  d->CheckFiles();
  for (const cBrFileData* f : d->Files())
    if (f->status != kBrFileNotParsed) return 1;
  return 0;
}

int32_t cBrFileSet::NoFilesDropped() { return m_index->Dictionary()->filesRemoved ? 0 : 1; }

int32_t cBrFileSet::FoldDroppedMark() {
  cBrDictionary* d = m_index->Dictionary();
  // Clearing the mark makes NoFilesDropped answer 1 again. The dictionary is then marked as
  // modified.
  d->filesRemoved = false;
  d->SetModified();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The class list and the class creator.

int32_t cBrClassList::FindClass(const char* name, iBrowserEntity** out) {
  cBrType* t = name ? m_index->Dictionary()->FindType(name) : nullptr;
  // Without a match, out is left as it was, unlike in the FindByName methods, so callers must go
  // by the return value.
  if (!t) return 0;
  iBrowserEntity* e = BrNewTypeEntity(m_index, t);
  if (out)
    *out = e;
  else
    e->Release();
  return 1;
}

int32_t cBrClassList::FindMembers(const char* name, iEntityList** out) {
  // The array passes to the member list, which frees it. When no member has the name the caller
  // still gets a list, with no rows, and the result is 0 either way.
  auto* found = new std::vector<cBrSymbol*>;
  for (Pos p = First(); p; p = Next(p))
    for (cBrSymbol* s : reinterpret_cast<cBrType*>(p)->GetMembers())
      if (s->nameOffset >= 0 && SameText(s->GetName(), name)) found->push_back(s);
  auto* list = new cBrMemberList(m_index, found);
  if (out)
    *out = list->Handed();
  else
    delete list;
  return 0;
}

int32_t cBrClassCreator::NewClass(iBrowserEntity** out) {
  // Without an out pointer no class is made, since nothing would hold the new record.
  if (!out) return 0;
  // Outside the class tree until the class-creation command names it.
  auto* t = new cBrType(m_index->Dictionary());
  // The tree node points back to its own record, although the class has not been entered in the
  // tree yet.
  t->node.type = t;
  t->kind = 2;
  *out = BrNewTypeEntity(m_index, t);
  return 0;
}
