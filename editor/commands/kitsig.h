// The kit's reading of type signatures ("ss", "/i", "&i&i", "/[TEST2OBJECT]", "&[s:TESTSTRUCT]",
// "ii,ii"): each entry as a kit type number (the kit's variant numbers, 15 its structures) with the
// by-reference flag, whole signatures as parameter lists, the packed type arrays declared for
// object members and functions, the argument slots of script calls; and structure types with the
// offsets and sizes of their members.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kKitTypeInt16 = 2, kKitTypeInt32 = 3, kKitTypeString = 8, kKitTypeObjectRef = 9;
constexpr uint32_t kKitTypeBoolean = 11, kKitTypeAppObject = 13, kKitTypeStruct = 15;
constexpr uint32_t kKitByReference = 0x400;

// The bytes a value of the kit type takes in a layout (the low four bits decide). Strings and
// object references are held by address here, so they take a pointer's size.
uint32_t KitStorageSize(uint32_t type);

struct sKitParam {
  std::string name;  // the bracketed type name of an object or structure entry
  int32_t isReturn = 0;
  uint32_t type = 0;
  bool IsByReference() const { return (type & kKitByReference) != 0; }
  void SetByReference(bool on) { type = on ? (type | kKitByReference) : (type & ~kKitByReference); }
  // Keeps the by-reference flag.
  void Set(uint32_t kitType, const char* typeName) {
    type = (type & kKitByReference) | kitType;
    name = typeName ? typeName : "";
  }
  uint32_t GetType() const { return type; }
};
using tKitParamList = std::vector<std::unique_ptr<sKitParam>>;

// A packed type array: a u16 per entry (flags included) and, behind the u16 of an object or
// structure entry, the pointer-sized address of its type name. The names the addresses point
// at live in the array itself, so it stays valid however long it is kept.
struct sKitTypeArray {
  std::vector<uint8_t> bytes;
  std::vector<std::unique_ptr<std::string>> names;
};

class cKitSignature {
 public:
  explicit cKitSignature(const char* text) : m_text(text) {}
  // One entry at `index`; null with *next advanced past a "," (a separator) or with *next 0 (an
  // error, or no text).
  std::unique_ptr<sKitParam> ParseParam(int index, int* next);
  // Every entry; false on an error (the list is then empty).
  bool ParseAll(tKitParamList* out);
  // Null (false) for a signature holding only its return value or an error; the return value is
  // never part of the array.
  bool TypeArray(const tKitParamList* list, sKitTypeArray* out);
  // The records of a call's arguments by slot: mode 0 plain, 1 a value-returning call (slot 0 the
  // return value or empty), 2 one on an object ({return value, empty} or {empty, empty}); an empty
  // slot is null.
  bool ArgumentSlots(tKitParamList* slots, int mode);
  int Entries() const { return m_entries; }
  int SeparatorIndex() const { return m_separator; }

 private:
  uint32_t BaseType(int index, int* next) const;
  int m_entries = 0;
  int m_separator = 0;
  const char* m_text;
};

struct sScriptStructMember {
  std::string name;
  bool hasName = false;
  std::string typeText;
  uint32_t size = 0;
  uint32_t unit = 0;
  uint32_t offset = 0;
  uint32_t sharedIndex = 0;
  int32_t shared = 0;
};

// A structure type the macros use: its members laid out with the structure's packing.
class cScriptStructDef {
 public:
  cScriptStructDef(std::string name, uint32_t packing);
  bool AddMember(const char* memberName, const char* typeText);
  const std::string& Name() const { return m_name; }
  const std::vector<sScriptStructMember>& Members() const { return m_members; }
  bool IsComplex() const { return m_complex; }
  uint32_t MemberBytes() const { return m_memberBytes; }
  uint32_t Size() const { return m_size; }
  uint32_t Packing() const { return m_packing; }

 private:
  uint32_t Align(uint32_t unit);

  std::vector<sScriptStructMember> m_members;
  std::string m_name;
  bool m_complex = false;
  uint32_t m_memberBytes = 0;
  uint32_t m_size = 0;
  uint32_t m_packing = 2;
  // The layout so far: offset, index in the shared unit, the kind of that unit, the last unit and
  // the largest alignment.
  uint32_t m_offset = 0;
  uint32_t m_sharedIndex = 0;
  int m_sharedKind = 0;
  uint32_t m_lastUnit = 0;
  uint32_t m_largestAlign = 0;
};

// The structure types by name (exact comparison), owned by the macro manager.
class cScriptStructSet {
 public:
  // A new definition under the name (null for no name); an existing one of that name is replaced.
  cScriptStructDef* CreateStructDef(const char* name, uint32_t packing);
  cScriptStructDef* FindStructDef(const char* name) const;

 private:
  std::map<std::string, std::unique_ptr<cScriptStructDef>> m_defs;
};
