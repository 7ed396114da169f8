// cSysOptMan: the editor's settings in "quill.ini", read whole with its own parser (sections and
// keys match case-sensitively, the first occurrence wins) and rewritten whole from the options.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbgutil.h"
#include "fnamutil.h"
#include "optman.h"
#include "pool.h"

// Moves option values between registered variables and an ini file. Load reads the file into
// m_text, Parse cuts that text in place into section, key and value entries, and each option then
// looks up its own entry by names taken from string resources. Save goes the other way, building
// the whole text from the option tree before it opens the file. The upper half of an option id is
// its section and the lower half its key; sections added at run time have their own ids and names.
// The functions that delete or probe sections work on the file directly.
static const char kSrcSoptman[] = "soptman.cpp";

class cOptionIniReadEntry {
 public:
  const char* section;
  const char* key;
  const char* value;
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
};

namespace {
cFixedPool& EntryPool() {
  // Created on first use and never destroyed, so entries can still be freed while the program
  // shuts down.
  static cFixedPool* pool = new cFixedPool("cSysOptMan::cOptionIniReadEntry", sizeof(cOptionIniReadEntry), 256);
  return *pool;
}
// The cast matters for characters above 127, which may be negative as char and are not valid
// arguments for isalnum.
bool IsAlnum(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }
bool LineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }
}  // namespace

void* cOptionIniReadEntry::operator new(size_t size) {
  void* p = EntryPool().Alloc(size);
  // The pool reports failure with null, but an operator new of this form must throw instead.
  if (!p) throw std::bad_alloc();
  return p;
}
void cOptionIniReadEntry::operator delete(void* p, size_t size) { EntryPool().Free(p, size); }

// Deletes the entries but not their strings, which point into m_text or a caller's buffer.
// RemoveAll then drops the pointers left in the set.
void cSysOptMan::ReadSet::DestroyElements() {
  sHashSetCursor cur;
  for (void* e = First(cur); e; e = Next(cur)) delete static_cast<cOptionIniReadEntry*>(e);
  RemoveAll();
}

bool cSysOptMan::ReadSet::IsEqual(const void* a, const void* b) const {
  const cOptionIniReadEntry* x = static_cast<const cOptionIniReadEntry*>(a);
  const cOptionIniReadEntry* y = static_cast<const cOptionIniReadEntry*>(b);
  // The value takes no part, so a probe with only section and key finds the stored entry. Hash
  // uses the same two fields and must stay in step.
  return strcmp(x->section, y->section) == 0 && strcmp(x->key, y->key) == 0;
}

uint32_t cSysOptMan::ReadSet::Hash(const void* key) const {
  const cOptionIniReadEntry* e = static_cast<const cOptionIniReadEntry*>(key);
  return StringHash(e->section) + StringHash(e->key);
}

void cSysOptMan::SectionSet::DestroyElements() {
  sHashSetCursor cur;
  for (void* e = First(cur); e; e = Next(cur)) delete static_cast<sAddedSection*>(e);
  RemoveAll();
}

const void* cSysOptMan::SectionSet::KeyOf(const void* e) const {
  // The id itself serves as the key, carried in a pointer and never dereferenced; FindSection
  // builds its key the same way.
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<const sAddedSection*>(e)->id));
}

// Added sections are numbered from 0x8000, so the top bit of an option id tells them from the
// built-in ones.
cSysOptMan::cSysOptMan(iUnknown* outer, const char* iniFile)
    : cOptManBase(outer), m_writePos(nullptr), m_nextSectionId(0x8000) {
  SetIniFile(iniFile);
}

cSysOptMan::~cSysOptMan() {}

void cSysOptMan::SetIniFile(const char* path) {
  if (path)
    m_iniFile = path;
  else
    m_iniFile.Empty();
}

cSysOptMan::sAddedSection* cSysOptMan::FindSection(uint16_t id) const {
  return static_cast<sAddedSection*>(m_addedSections.Find(reinterpret_cast<const void*>(static_cast<uintptr_t>(id))));
}

// Section 0 has a fixed name, those below 0x8000 use string 7000 plus the number, and the rest are
// looked up among the added sections. Id 0x000B0009 is in section 11 and gets string 7011. An
// empty name counts as failure.
bool cSysOptMan::GetSectionName(uint32_t optionId, cStr& name) {
  uint16_t section = static_cast<uint16_t>(optionId >> 16);
  name.Empty();
  if (section == 0) {
    name = "General Options";
  } else if (section < 0x8000) {
    if (!name.LoadString(7000u + section)) AssertionFailed("Missing section name", kSrcSoptman, 128);
  } else if (GetAddedSectionName(section, &name) != 0) {
    AssertionFailed("Unknown added section", kSrcSoptman, 126);
  }
  return !name.IsEmpty();
}

// The whole file is read: settings beyond any fixed size are not lost.
void cSysOptMan::ReadFile() {
  m_text.Empty();
  FILE* f = fopen(m_iniFile, "rb");
  // A missing file leaves the text empty; Parse then finds nothing and the options keep their
  // values.
  if (!f) return;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) m_text.Append(static_cast<int>(n), buf);
  fclose(f);
}

void cSysOptMan::Parse() {
  if (m_text.IsEmpty()) return;
  // The entries will point into this buffer, so m_text must not change until they are destroyed.
  char* text = m_text.GetBuffer(m_text.GetLength());
  char* p = text;
  // Finds the next header from p: '[' at a line start followed by a letter or digit, the name
  // up to a ']' on the same line.
  auto nextHeader = [&](char* from, const char** name) -> char* {
    for (char* q = from; *q; ++q) {
      // The starting point counts as a line start because the caller has already skipped blanks;
      // this lets an indented header through.
      if (*q != '[' || !(q == from || q == text || q[-1] == '\n') || !IsAlnum(q[1])) continue;
      char* close = q + 1;
      while (!LineEnd(*close) && *close != ']') ++close;
      // A bracket left open on its line is no header, and the search goes on behind it.
      if (*close != ']') continue;
      *close = 0;
      *name = q + 1;
      char* rest = close + 1;
      while (*rest && *rest != '\n') ++rest;
      return *rest ? rest + 1 : rest;
    }
    return nullptr;
  };
  const char* section = nullptr;
  // Parsing starts after the first header, so keys above it are ignored.
  p = nextHeader(p, &section);
  while (p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    if (*p == '[') {
      // If this bracket opens no valid header, everything up to the next valid one is skipped.
      p = nextHeader(p, &section);
      continue;
    }
    // Lines that start with another character, such as a ";" comment, are passed over.
    if (!IsAlnum(*p)) {
      while (*p && *p != '\n') ++p;
      continue;
    }
    char* key = p;
    while (IsAlnum(*p)) ++p;
    // The end is only remembered for now: in "Tab=4" it is the "=" itself, which the test below
    // still has to see. Text between the key and "=" is dropped, so "Undo Level=5" yields the key
    // "Undo".
    char* keyEnd = p;
    while (!LineEnd(*p) && *p != '=') ++p;
    if (*p != '=') {
      while (*p && *p != '\n') ++p;
      continue;
    }
    ++p;
    *keyEnd = 0;
    while (*p == ' ' || *p == '\t') ++p;
    // Nothing after "=" is an empty value: a text the user cleared (Save writes it so).
    char* value = p;
    while (!LineEnd(*p)) ++p;
    // The terminator overwrites the line end. At the end of the text p stays on the zero, which
    // stops the loop.
    if (*p) *p++ = 0;
    cOptionIniReadEntry* e = new cOptionIniReadEntry;
    e->section = section;
    e->key = key;
    e->value = value;
    if (m_readEntries.Insert(e) != e) delete e;  // the first occurrence is the one found
  }
}

int32_t cSysOptMan::Load(uint32_t sectionClass, cIStore*) {
  if (m_iniFile.IsEmpty()) return 0;
  ReadFile();
  Parse();
  cStr sectionName;
  int32_t lastSection = -1;
  bool sectionOk = false;
  for (sOptionEntry* e = m_options.First(); e; e = cOptionTree::Next(e)) {
    bool added = (e->id & 0x80000000u) != 0;
    // One call handles either the built-in options, with sectionClass 0, or those of added
    // sections.
    if (added != (sectionClass != 0) || !e->value) continue;
    cStr key;
    if (!key.LoadString(7100u + (e->id & 0xFFFF))) {
      // A string that exists but cannot be loaded as a name leaves the option out quietly; only a
      // missing resource is reported. Key 9 uses string 7109.
      if (!FindStringResource(7100u + (e->id & 0xFFFF))) AssertionFailed("Missing key name", kSrcSoptman, 596);
      continue;
    }
    int32_t section = static_cast<int32_t>(e->id >> 16);
    // The name is fetched again only when the section changes. The initial -1 matches no section,
    // as the shifted id is between 0 and 0xFFFF.
    if (section != lastSection) {
      lastSection = section;
      sectionOk = GetSectionName(e->id, sectionName);
    }
    if (!sectionOk) continue;
    cOptionIniReadEntry probe;
    probe.section = sectionName;
    probe.key = key;
    probe.value = nullptr;
    const cOptionIniReadEntry* found = static_cast<const cOptionIniReadEntry*>(m_readEntries.Find(&probe));
    if (!found) continue;
    // An empty value is a text's own value; a number, font or path keeps what it was.
    if (!found->value[0] && e->kind != kOptText && e->kind != kOptString) continue;
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "%s", found->value);
    switch (e->kind) {
      // Base 0 accepts the "0x" form that Save writes for hex options. Reading 64 bits keeps
      // 0xFF000000 whole, where a 32-bit long would stop at 0x7FFFFFFF.
      case kOptInt:
      case kOptHex:
        *static_cast<int32_t*>(e->value) = static_cast<int32_t>(strtoll(buffer, nullptr, 0));
        break;
      case kOptShort:
        *static_cast<int16_t*>(e->value) = static_cast<int16_t>(strtol(buffer, nullptr, 0));
        break;
      case kOptPoint: {
        char* end;
        int32_t* v = static_cast<int32_t*>(e->value);
        v[0] = static_cast<int32_t>(strtol(buffer, &end, 0));
        // Continues where the first number ended, so "10 20" gives 10 and 20; a missing second
        // number gives 0.
        v[1] = static_cast<int32_t>(strtol(end, nullptr, 0));
        break;
      }
      case kOptFont: {
        cFontDesc font;
        char* end;
        long kind = strtol(buffer, &end, 0);
        font.SetKind(static_cast<int32_t>(kind));
        // Only kind 8 carries details: size, style, a number that is read and dropped, then the
        // face name, which may contain spaces. A size outside 1 to 254 leaves the new font's own
        // size.
        if (kind == 8) {
          long size = strtol(end, &end, 0);
          long style = strtol(end, &end, 0);
          strtol(end, &end, 0);
          while (*end == ' ' || *end == '\t') ++end;
          if (size >= 1 && size <= 254) font.SetSize(static_cast<int32_t>(size));
          font.SetStyle(static_cast<int32_t>(style));
          font.SetFace(end);
        }
        *static_cast<cFontDesc*>(e->value) = font;
        break;
      }
      case kOptString:
        *static_cast<cStr*>(e->value) = buffer;
        break;
      case kOptText:
        CopyValue(*e, buffer);
        break;
      case kOptPath:
        static_cast<cFilePath*>(e->value)->Set(buffer);
        break;
      default:
        break;
    }
    SetOptionState(e->id, 1);
  }
  // Entries must go before the next Load replaces the text they point into; left in the set, they
  // would also win over the newly read ones.
  m_readEntries.DestroyElements();
  return 1;
}

int32_t cSysOptMan::Save(cOStore*) {
  if (m_iniFile.IsEmpty()) return 0;
  cStr text;
  cStr sectionName;
  int32_t lastSection = -1;
  bool sectionOk = false;
  for (sOptionEntry* e = m_options.First(); e; e = cOptionTree::Next(e)) {
    if (!e->value) continue;
    cStr key;
    if (!key.LoadString(7100u + (e->id & 0xFFFF))) {
      // This check comes before the section test, so an option without a key name does not use up
      // its section's header.
      if (!FindStringResource(7100u + (e->id & 0xFFFF))) AssertionFailed("Missing key name", kSrcSoptman, 793);
      continue;
    }
    int32_t section = static_cast<int32_t>(e->id >> 16);
    bool newSection = false;
    if (section != lastSection) {
      lastSection = section;
      sectionOk = GetSectionName(e->id, sectionName);
      newSection = sectionOk;
    }
    if (!sectionOk) continue;
    cStr value(1024);
    switch (e->kind) {
      case kOptInt: value.Format("%d", *static_cast<int32_t*>(e->value)); break;
      // Eight digits with leading zeros: 255 is written as 0x000000ff.
      case kOptHex: value.Format("0x%08lx", static_cast<unsigned long>(*static_cast<uint32_t*>(e->value))); break;
      case kOptShort: value.Format("%d", *static_cast<int16_t*>(e->value)); break;
      case kOptPoint: value.Format("%d %d", static_cast<int32_t*>(e->value)[0], static_cast<int32_t*>(e->value)[1]); break;
      case kOptFont: {
        const cFontDesc* f = static_cast<const cFontDesc*>(e->value);
        if (f->GetKind() == 8) {
          cStr face;
          f->GetFace(face);
          // The order must match the one Load expects, including the unused 0 before the face, as
          // in "8 10 1 0 Courier New".
          value.Format("%d %d %d %d %s", 8, f->GetSize(), f->GetStyle(), 0, face.GetText());
        } else {
          value.Format("%d", f->GetKind());
        }
        break;
      }
      case kOptString: value = *static_cast<cStr*>(e->value); break;
      case kOptText: value = static_cast<const char*>(e->value); break;
      case kOptPath: {
        char* full = nullptr;
        // The full path is stored so that its meaning does not depend on the directory current at
        // the next Load.
        GetFullPath(&full, static_cast<cFilePath*>(e->value)->GetText());
        value = full ? full : "";
        MemFree(full);
        break;
      }
      default: break;
    }
    if (newSection) {
      text += "\r\n[";
      text += sectionName;
      text += "]\r\n";
    }
    text += key;
    text += " = ";
    text += value;
    text += "\r\n";
  }
  // The whole text is written; a file that cannot be written is reported as a failure.
  FILE* f = fopen(m_iniFile, "wb");
  if (!f) return 0;
  bool ok = fwrite(text.GetText(), 1, static_cast<size_t>(text.GetLength()), f) == static_cast<size_t>(text.GetLength());
  // Buffered data may fail to reach the disk only at closing, so this result counts as well.
  if (fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}

// Returns 0 on success and 1 for a null name, in which case the id handed back is 0.
int32_t cSysOptMan::AddSection(const char* name, uint16_t* sectionId) {
  if (sectionId) *sectionId = 0;
  if (!name) return 1;
  sAddedSection* s = new sAddedSection;
  s->id = m_nextSectionId++;
  s->name = name;
  m_addedSections.Insert(s);
  if (sectionId) *sectionId = s->id;
  return 0;
}

int32_t cSysOptMan::GetAddedSectionName(uint16_t sectionId, cStr* name) {
  sAddedSection* s = FindSection(sectionId);
  if (!s) return 1;
  *name = s->name;
  return 0;
}

int32_t cSysOptMan::GetAddedSectionNameOfOption(uint32_t optionId, cStr* name) {
  return GetAddedSectionName(static_cast<uint16_t>(optionId >> 16), name);
}

void cSysOptMan::DeleteSectionByName(const char* name) {
  // A null key makes the call delete the whole section from the file. Options in memory stay, so a
  // later Save writes the section again while they are registered.
  if (name && !m_iniFile.IsEmpty()) WritePrivateProfileStringA(name, nullptr, nullptr, m_iniFile);
}

void cSysOptMan::DeleteSection(uint16_t sectionId) {
  if (sAddedSection* s = FindSection(sectionId)) DeleteSectionByName(s->name);
}

void cSysOptMan::DeleteSectionOfOption(uint32_t optionId) { DeleteSection(static_cast<uint16_t>(optionId >> 16)); }

int32_t cSysOptMan::SectionExistsByName(const char* name) {
  if (!name) return 0;
  char buf[256];
  // With a null key the call lists the section's key names, so a section without keys counts as
  // absent.
  return GetPrivateProfileStringA(name, nullptr, nullptr, buf, 255, m_iniFile) != 0;
}

int32_t cSysOptMan::SectionExists(uint16_t sectionId) {
  sAddedSection* s = FindSection(sectionId);
  return s ? SectionExistsByName(s->name) : 0;
}

int32_t cSysOptMan::SectionOfOptionExists(uint32_t optionId) { return SectionExists(static_cast<uint16_t>(optionId >> 16)); }

void cSysOptMan::RemoveSection(uint16_t sectionId) {
  sAddedSection* s = FindSection(sectionId);
  if (!s) return;
  // The file comes first, because ForgetSection deletes the record that holds the name.
  DeleteSectionByName(s->name);
  ForgetSection(sectionId);
}

void cSysOptMan::ForgetSection(uint16_t sectionId) {
  sAddedSection* s = FindSection(sectionId);
  if (!s) return;
  sOptionEntry* e = m_options.First();
  while (e) {
    // The successor is taken before the entry is freed, since the tree node lies inside it. The
    // variable behind e->value is not freed.
    sOptionEntry* next = cOptionTree::Next(e);
    if ((e->id >> 16) == sectionId) {
      m_options.Remove(&e->node);
      MemFree(e);
    }
    e = next;
  }
  // Removed from the set before deletion, because the set reads the id out of the record.
  m_addedSections.Remove(s);
  delete s;
}
