#include "brmodel.h"

#include <cstring>
#include <strings.h>

cBrSymbol::~cBrSymbol() {
  for (cBrSymbolDecl* d : declarations) delete d;
}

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

cBrSymbol* cBrType::FindMember(const char* text) const {
  auto it = m_byText.find(text);
  return it == m_byText.end() ? nullptr : it->second;
}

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
  membersChanged = true;
  return s;
}

void cBrType::ClearForReparse() {
  // The stored members are replaced by the new parse: they need not be read.
  if (!membersLoaded) membersLoaded = true;
  for (cBrSymbol* s : m_members) delete s;
  m_members.clear();
  m_byText.clear();
  for (cBrBase* b : bases) delete b;
  for (cBrBase* b : interfaces) delete b;
  bases.clear();
  interfaces.clear();
  for (int32_t& s : sections) s = -1;
  membersChanged = true;
}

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

cStr cBrFileData::ResolveJavaName(const cStr& n) const {
  if (n.FindChar('.') >= 0) return n;
  for (const cStr& imp : imports) {
    int dot = imp.FindCharRev('.');
    if (dot < 0) continue;
    const char* last = imp.GetText() + dot + 1;
    if (strcmp(last, n.GetText()) == 0) return imp;
  }
  // A name that may come from a whole-package import stays as written until the file set can
  // tell which package holds it.
  for (const cStr& imp : imports)
    if (imp.GetLength() >= 2 && strcmp(imp.GetText() + imp.GetLength() - 2, ".*") == 0) return n;
  if (!packageName.IsEmpty()) return packageName + "." + n;
  return n;
}

cBrDictionary::~cBrDictionary() {
  for (auto& t : m_types) delete t.second;
  for (cBrFileData* f : m_files) delete f;
}

cBrType* cBrDictionary::FindType(const char* name) const {
  auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : it->second;
}

cBrType* cBrDictionary::FindOrCreateType(const cStr& name, int kind) {
  if (cBrType* t = FindType(name.GetText())) return t;
  auto* t = new cBrType(this);
  t->name = name;
  t->kind = kind;
  m_types.emplace(name.GetText(), t);
  return t;
}

cBrFileData* cBrDictionary::AddFile(const cStr& name) {
  auto it = m_byName.find(name.GetText());
  if (it != m_byName.end()) return it->second;
  auto* f = new cBrFileData;
  f->name = name;
  f->id = ++m_lastId;
  m_byName.emplace(name.GetText(), f);
  m_byId.emplace(f->id, f);
  m_files.push_back(f);
  return f;
}
