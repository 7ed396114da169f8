// The browser model: classes, their bases, members and their pools (see brmodel.h).
#include "brmodel.h"

#include <windows.h>
#include "brhier.h"
#include "pool.h"

#include <cstring>
#include <strings.h>

namespace brmodel {

// Pools are made on first use and live to the end of the run.
cFixedPool& Pool(int which) {
  // The order here is the contract: index 0 to 3 must match the numbers the operators below pass,
  // and the index is not range-checked. The first call for any type constructs all four pools.
  static cFixedPool types("cBrType", sizeof(cBrType), 100);
  static cFixedPool bases("cBrBase", sizeof(cBrBase), 100);
  static cFixedPool symbols("cBrSymbol", sizeof(cBrSymbol), 100);
  static cFixedPool decls("cBrSymbolDecl", sizeof(cBrSymbolDecl), 100);
  cFixedPool* all[] = {&types, &bases, &symbols, &decls};
  return *all[which];
}

}  // namespace brmodel

void* cBrType::operator new(size_t size) { return brmodel::Pool(0).Alloc(size); }
void cBrType::operator delete(void* block, size_t size) { brmodel::Pool(0).Free(block, size); }
void* cBrBase::operator new(size_t size) { return brmodel::Pool(1).Alloc(size); }
void cBrBase::operator delete(void* block, size_t size) { brmodel::Pool(1).Free(block, size); }
void* cBrSymbol::operator new(size_t size) { return brmodel::Pool(2).Alloc(size); }
void cBrSymbol::operator delete(void* block, size_t size) { brmodel::Pool(2).Free(block, size); }
void* cBrSymbolDecl::operator new(size_t size) { return brmodel::Pool(3).Alloc(size); }
void cBrSymbolDecl::operator delete(void* block, size_t size) { brmodel::Pool(3).Free(block, size); }

// A member owns its declarations, so they go with it. It does not take itself out of its class's
// lists; whoever deletes it does that.
cBrSymbol::~cBrSymbol() {
  for (cBrSymbolDecl* d : declarations) delete d;
}

namespace brmodel_local {

// Builds the key of the by-name index. A std::string must not be made from a null pointer, so a
// name without text becomes the empty key.
std::string NameKey(const cBrSymbol* s) {
  const cStr name = s->GetName();
  return name.GetText() ? std::string(name.GetText()) : std::string();
}

}  // namespace brmodel_local

// Cuts the name out of the member's text. A negative offset, or one past the end, gives an empty
// name, and a length that runs over is clipped: with the text "int foo" (7 characters), offset 4
// and length 5, n becomes 3 and the name is "foo".
cStr cBrSymbol::GetName() const {
  if (nameOffset < 0 || nameOffset > text.GetLength()) return cStr();
  int n = nameLength;
  if (nameOffset + n > text.GetLength()) n = text.GetLength() - nameOffset;
  return cStr(text.GetText() + nameOffset, n);
}

cBrSymbolDecl* cBrSymbol::AddDeclaration() {
  auto* d = new cBrSymbolDecl;
  d->owner = this;
  declarations.push_back(d);
  return d;
}

// Frees what the class owns: members, bases and interfaces. The classes in derivedLinks and
// baseLinks belong to the dictionary and are left alone.
cBrType::~cBrType() {
  for (cBrSymbol* s : m_members) delete s;
  for (cBrBase* b : bases) delete b;
  for (cBrBase* b : interfaces) delete b;
}

bool cBrType::IsJava() const {
  if (!file) return false;
  int n = file->name.GetLength();
  return n >= 5 && strcasecmp(file->name.GetText() + n - 5, ".java") == 0;
}

// Looks up by the member's whole text, not by its name; members that share a name are found
// through MembersNamed.
cBrSymbol* cBrType::FindMember(const char* text) const {
  auto it = m_byText.find(text);
  return it == m_byText.end() ? nullptr : it->second;
}

// Returns the member with exactly this text, or makes one. For an existing member the given name
// position is ignored, and a new one starts with no declarations and no file, which the caller
// fills in.
cBrSymbol* cBrType::AddMember(const cStr& text, int nameOffset, int nameLength) {
  if (!membersLoaded) LoadMembers();
  if (cBrSymbol* s = FindMember(text.GetText())) return s;
  auto* s = new cBrSymbol;
  s->text = text;
  // Name positions are kept in 16 bits: beyond that a member has no name position.
  if (nameOffset < 0 || nameOffset > 32767 || nameLength > 32767) {
    s->nameOffset = -1;
    s->nameLength = 0;
  } else {
    s->nameOffset = static_cast<int16_t>(nameOffset);
    s->nameLength = static_cast<int16_t>(nameLength);
  }
  s->owner = this;
  m_members.push_back(s);
  m_byText.emplace(text.GetText(), s);
  // Only an index that is already built needs the new member; otherwise MembersNamed picks it up
  // from m_members when it builds one. The name position must be set before this, as the key is
  // cut out with it.
  if (m_namesBuilt) m_byName[brmodel_local::NameKey(s)].push_back(s);
  membersChanged = true;
  return s;
}

const std::vector<cBrSymbol*>& cBrType::MembersNamed(const std::string& name) {
  if (!membersLoaded) LoadMembers();
  if (!m_namesBuilt) {
    m_namesBuilt = true;
    for (cBrSymbol* s : m_members) m_byName[brmodel_local::NameKey(s)].push_back(s);
  }
  // A shared empty list lets the method return a reference even when nothing matches. A reference
  // to a real entry lasts only until ForgetNames clears the index.
  static const std::vector<cBrSymbol*> none;
  auto it = m_byName.find(name);
  return it == m_byName.end() ? none : it->second;
}

void cBrType::ClearForReparse() {
  // Members defined in other files stay: only what the class body declared goes.
  if (!membersLoaded) LoadMembers();
  // The name index holds plain pointers to members, so it is dropped before any of them is
  // deleted.
  ForgetNames();
  std::vector<cBrSymbol*> kept;
  for (cBrSymbol* s : m_members) {
    // The index moves on only when nothing was erased, since an erase shifts the next declaration
    // into place i. A declaration with no file is one from the class body.
    for (size_t i = 0; i < s->declarations.size();) {
      if (s->declarations[i]->file == nullptr) {
        delete s->declarations[i];
        s->declarations.erase(s->declarations.begin() + static_cast<long>(i));
      } else {
        i++;
      }
    }
    // A member whose body declaration is gone still survives if it is defined in a file or
    // declared in another one. The map entry is erased first because its key is read from the
    // member.
    if (s->declarations.empty() && !s->file) {
      m_byText.erase(s->text.GetText());
      delete s;
    } else {
      kept.push_back(s);
    }
  }
  m_members.swap(kept);
  for (cBrBase* b : bases) delete b;
  for (cBrBase* b : interfaces) delete b;
  bases.clear();
  interfaces.clear();
  for (int32_t& s : sections) s = -1;
  membersChanged = true;
}

void cBrType::ClearFileContents(cBrFileData* f) {
  if (!membersLoaded) LoadMembers();
  // When the class is defined in this file, its body goes first, with its bases and section
  // offsets. The loop below then handles what remains: declarations and definitions that name the
  // file itself.
  if (file == f) {
    ClearForReparse();
    file = nullptr;
    classExtent = sExtent();
    nameExtent = sExtent();
  }
  ForgetNames();
  std::vector<cBrSymbol*> kept;
  for (cBrSymbol* s : m_members) {
    for (size_t i = 0; i < s->declarations.size();) {
      if (s->declarations[i]->file == f) {
        delete s->declarations[i];
        s->declarations.erase(s->declarations.begin() + static_cast<long>(i));
      } else {
        i++;
      }
    }
    if (s->file == f) {
      s->file = nullptr;
      s->extent = sExtent();
    }
    if (s->declarations.empty() && !s->file) {
      m_byText.erase(s->text.GetText());
      delete s;
    } else {
      kept.push_back(s);
    }
  }
  if (kept.size() != m_members.size()) membersChanged = true;
  m_members.swap(kept);
}

// Members still waiting in the stored stream make the empty list meaningless, so a class that is
// not loaded never counts as unused.
bool cBrType::IsUnused() const {
  return !file && membersLoaded && m_members.empty() && bases.empty() && interfaces.empty();
}

// Names are compared with case, and a duplicate returns the existing entry unchanged, so a list
// holds one entry a name.
cBrBase* cBrType::FindOrAdd(std::vector<cBrBase*>& list, const cStr& n, bool iface) {
  for (cBrBase* b : list)
    if (strcmp(b->name.GetText(), n.GetText()) == 0) return b;
  auto* b = new cBrBase;
  b->name = n;
  b->owner = this;
  b->isInterface = iface;
  list.push_back(b);
  return b;
}

// Tries the file's own package, then java.lang, then the imports in order. A name with a dot is
// taken as already qualified, and when nothing matches the own-package name is returned.
cStr cBrFileData::ResolveJavaName(const cStr& n) const {
  if (n.FindChar('.') >= 0) return n;
  cStr own = packageName.IsEmpty() ? n : packageName + "." + n;
  if (!dict) return own;
  if (dict->ResolveJavaClass(own)) return own;
  cStr lang = cStr("java.lang.") + n;
  if (dict->ResolveJavaClass(lang)) return lang;
  for (const cStr& imp : imports) {
    int len = imp.GetLength();
    if (len > 0 && imp[len - 1] == '*') {
      // Dropping only the star keeps the dot: "java.util.*" has 11 characters, the first 10 give
      // "java.util.", and with "List" that makes "java.util.List".
      cStr candidate = cStr(imp.GetText(), len - 1) + n;
      if (dict->ResolveJavaClass(candidate)) return candidate;
      continue;
    }
    int dot = imp.FindCharRev('.');
    const char* last = dot < 0 ? imp.GetText() : imp.GetText() + dot + 1;
    // An import that names the class outright is accepted on its last part alone, without looking
    // the class up.
    if (strcmp(last, n.GetText()) == 0) return imp;
  }
  return own;
}

int cBrDictionary::cTypeTree::Compare(const sAvlNode* node, const void* key) const {
  // Java qualified names (with a ".") come after every other name.
  const char* a = static_cast<const sBrTypeNode*>(node)->type->name.GetText();
  const char* b = static_cast<const char*>(key);
  bool da = strchr(a, '.') != nullptr, db = strchr(b, '.') != nullptr;
  // The dot decides before the text does: "a.B" sorts after "zed", although plain byte order would
  // put it first.
  if (da != db) return da ? 1 : -1;
  return strcmp(a, b);
}

const void* cBrDictionary::cTypeTree::KeyOf(const sAvlNode* node) const {
  return static_cast<const sBrTypeNode*>(node)->type->name.GetText();
}

// Paths are compared without regard to case, as Windows file names are, so two spellings of one
// path find the same node.
int cBrDictionary::cFileTree::Compare(const sAvlNode* node, const void* key) const {
  const char* a = static_cast<const sBrFileNode*>(node)->file->name.GetText();
  int c = strcasecmp(a, static_cast<const char*>(key));
  return c;
}

const void* cBrDictionary::cFileTree::KeyOf(const sAvlNode* node) const {
  return static_cast<const sBrFileNode*>(node)->file->name.GetText();
}

cBrDictionary::cBrDictionary() : macros(1) { hierarchy = new cBrHierarchy(this); }

cBrDictionary::~cBrDictionary() {
  // The hierarchy goes before the classes it was built over, and the null pointer makes DeleteAll
  // skip its Invalidate call.
  delete hierarchy;
  hierarchy = nullptr;
  DeleteAll();
  Close();
}

void cBrDictionary::DeleteAll() {
  if (hierarchy) hierarchy->Invalidate();
  for (sAvlNode* n = m_typeTree.GetFirst(); n;) {
    // The node is part of the class being deleted, so the next pointer is read first and the node
    // leaves the tree while its name can still be compared.
    sAvlNode* next = n->next;
    cBrType* t = static_cast<sBrTypeNode*>(n)->type;
    m_typeTree.Remove(n);
    delete t;
    n = next;
  }
  for (sAvlNode* n = m_fileTree.GetFirst(); n;) {
    sAvlNode* next = n->next;
    cBrFileData* f = static_cast<sBrFileNode*>(n)->file;
    m_fileTree.Remove(n);
    delete f;
    n = next;
  }
  m_byId.clear();
}

cBrType* cBrDictionary::FindType(const char* name) const {
  sAvlNode* n = m_typeTree.Find(name);
  return n ? static_cast<sBrTypeNode*>(n)->type : nullptr;
}

cBrType* cBrDictionary::FindOrCreateType(const cStr& name, int kind) {
  // While a file is being parsed, each class asked for is noted in its names, whether it is found
  // or created.
  if (m_parsing) m_parsing->names.insert(name.GetText());
  if (cBrType* t = FindType(name.GetText())) return t;
  auto* t = new cBrType(this);
  t->name = name;
  t->kind = kind;
  // The tree orders nodes through type->name, so both the name and this back pointer must be set
  // before Insert.
  t->node.type = t;
  m_typeTree.Insert(&t->node);
  return t;
}

void cBrDictionary::DestroyType(cBrType* t) {
  // A class whose name an undo took back is out of the name tree already (RenameType).
  if (!t->name.IsEmpty()) m_typeTree.Remove(&t->node);
  // The stored stream is only queued here, not freed at once; 0xFFFFFFFF means the class has none.
  if (t->memberStream != 0xFFFFFFFFu) pendingFree.push_back(t->memberStream);
  // Hierarchy links of other classes may point at it: they are rebuilt from the names.
  if (hierarchy) hierarchy->Invalidate();
  delete t;
  m_modified = true;
}

std::string BrFullFileName(const char* name) {
  if (!name || !*name) return std::string();
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small; both
  // cases fall back to the name as given.
  return n && n < sizeof full ? std::string(full, n) : std::string(name);
}

cBrFileData* cBrDictionary::FindFile(const char* name) const {
  const std::string full = BrFullFileName(name);
  sAvlNode* n = m_fileTree.Find(full.c_str());
  return n ? static_cast<sBrFileNode*>(n)->file : nullptr;
}

cBrFileData* cBrDictionary::AddFile(const cStr& given, int implicitFlag) {
  const cStr name(BrFullFileName(given.GetText()).c_str());
  if (cBrFileData* f = FindFile(name.GetText())) {
    // A project file stays one when it is later met as an include; only the change from included
    // to project is made.
    if (implicitFlag == 0 && f->implicit) {
      f->implicit = 0;
      m_modified = true;
    }
    return f;
  }
  auto* f = new cBrFileData;
  f->name = name;
  f->id = ++m_lastId;
  f->implicit = implicitFlag;
  f->dict = this;
  f->node.file = f;
  m_fileTree.Insert(&f->node);
  m_byId.emplace(f->id, f);
  ContentsChanged();
  return f;
}

void cBrDictionary::RemoveFile(cBrFileData* f) {
  ClearContents(f);
  // Announced while the file is still there: the views let go of what they show of it when a
  // change begins.
  ContentsChanged();
  m_fileTree.Remove(&f->node);
  // The id is read from the file, so both lookups are cleared before it is deleted.
  m_byId.erase(f->id);
  delete f;
}

void cBrDictionary::ContentsChanged() {
  m_modified = true;
  if (sink) sink->ContentsChanged();
}

void cBrDictionary::SetBusy(bool flag) {
  // The sink hears only real changes of state, so repeated calls with the same flag are silent.
  if (busy == flag) return;
  busy = flag;
  if (sink) sink->BusyChanged(flag);
}

cBrType* cBrDictionary::NextType(const cBrType* t) {
  sAvlNode* n = t ? t->node.next : nullptr;
  return n ? static_cast<sBrTypeNode*>(n)->type : nullptr;
}

// Returns a copy of the list, so the caller can add or remove files while going through it;
// pointers to removed files in it are no longer valid.
std::vector<cBrFileData*> cBrDictionary::Files() const {
  std::vector<cBrFileData*> out;
  for (sAvlNode* n = m_fileTree.GetFirst(); n; n = n->next) out.push_back(static_cast<sBrFileNode*>(n)->file);
  return out;
}
