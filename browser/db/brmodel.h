// The browser model: classes (`cBrType`), their bases (`cBrBase`), members (`cBrSymbol`) and the
// places members are declared (`cBrSymbolDecl`), with the source files they come from and the
// dictionary that holds every class by name.
// The dictionary here keeps its classes in memory only; the block-store file, lazy member
// streams and the file set with its time stamps are not built yet.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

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

struct cBrBase {
  sExtent clause;
  sExtent own;
  cStr name;
  cBrType* owner = nullptr;
  bool isInterface = false;
  uint8_t virtualCode = 1;
  uint8_t access = 0;
};

struct cBrSymbolDecl {
  cBrFileData* file = nullptr;
  cBrSymbol* owner = nullptr;
  sExtent extent;
};

class cBrSymbol {
 public:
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

class cBrType {
 public:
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

 private:
  cBrBase* FindOrAdd(std::vector<cBrBase*>& list, const cStr& name, bool iface);
  cBrDictionary* m_dict;
  std::vector<cBrSymbol*> m_members;
  std::unordered_map<std::string, cBrSymbol*> m_byText;
};

class cBrFileData {
 public:
  uint32_t id = 0;
  cStr name;
  cStr packageName;
  std::vector<cStr> imports;
  std::vector<cStr> includes;
  cBrPPMacroList macros;
  // Resolves a Java class name through the package and the imports.
  cStr ResolveJavaName(const cStr& name) const;
};

class cBrDictionary {
 public:
  cBrDictionary() : macros(1) {}
  ~cBrDictionary();
  cBrType* FindType(const char* name) const;
  cBrType* FindOrCreateType(const cStr& name, int kind);
  cBrFileData* AddFile(const cStr& name);
  template <class F>
  void ForEachType(F f) const {
    for (const auto& t : m_types) f(t.second);
  }
  const std::vector<cBrFileData*>& Files() const { return m_files; }
  cBrFileData* FileById(uint32_t id) const;

  // The open database file the member streams live in (none while closed), and how many member
  // streams were read from it.
  class cStoreHeap* store = nullptr;
  int memberStreamsRead = 0;

  cBrPPSymbolTable macros;

 private:
  std::map<std::string, cBrType*> m_types;
  std::vector<cBrFileData*> m_files;
  std::unordered_map<uint32_t, cBrFileData*> m_byId;
  std::unordered_map<std::string, cBrFileData*> m_byName;
  uint32_t m_lastId = 0;
};

// Store records of members, as the member streams hold them.
bool BrWriteSymbol(cOStore& out, const cBrSymbol& s);
bool BrReadSymbol(cIStore& in, cBrSymbol* s, const cBrDictionary& dict);
