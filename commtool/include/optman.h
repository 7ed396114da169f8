// Option managers: settings are ordinary variables registered by id and kind; the system option
// manager keeps them in "quill.ini", the project option manager in a store stream, and changes
// made through a manager reach its subordinates.
#pragma once

#include <cstdint>

#include "apphost.h"
#include "avl.h"
#include "dlist.h"
#include "filepath.h"
#include "hashset.h"
#include "str.h"
#include "unknown.h"

// Leaves settings in their owners' variables: registering records a variable's address, kind and
// id in a tree entry, and later calls reach the variable by its id, so registration has to come
// first. cOptManBase holds the tree, a changed flag and the subordinate managers, and passes
// reference counting to an outer object. cSysOptMan adds the options file and sections created at
// run time, while cPrjOptMan is handed a store on Load and Save.
class cIStore;
class cOStore;

enum OptionKind : int32_t {
  kOptInt = 1,
  kOptFont = 2,
  kOptPoint = 3,
  kOptString = 4,
  kOptText = 5,
  kOptHex = 6,
  kOptPath = 7,
  kOptShort = 8,
};

// Option ids: the section in the high 16 bits (0 general, 1 to 0x7FFF fixed, 0x8000 up added at
// run time), the key in the low 16 bits.
inline uint32_t OptionId(uint16_t section, uint16_t key) { return (static_cast<uint32_t>(section) << 16) | key; }

struct iOptionManager : iUnknown {
  virtual int32_t SetOption(uint32_t optionId, const void* newValue) = 0;
  virtual int32_t SetOptionState(uint32_t optionId, int32_t state) = 0;
  virtual int32_t GetChanged() = 0;
  virtual void SetChanged(int32_t changed) = 0;
  virtual int32_t AddSubordinate(iOptionManager* manager) = 0;
  virtual void RegisterPathOption(uint32_t id, cFilePath* value) = 0;
  virtual void RegisterTextOption(uint32_t id, char* buffer, int32_t length) = 0;
  virtual void RegisterStringOption(uint32_t id, cStr* value) = 0;
  virtual void RegisterPointOption(uint32_t id, int32_t* value) = 0;
  virtual void RegisterFontOption(uint32_t id, cFontDesc* value) = 0;
  virtual void RegisterHexOption(uint32_t id, uint32_t* value) = 0;
  virtual void RegisterShortOption(uint32_t id, uint16_t* value) = 0;
  virtual void RegisterIntOption(uint32_t id, uint32_t* value) = 0;
  // The signed overloads spare callers a cast; cOptManBase registers them under the same kinds as
  // the unsigned ones.
  virtual void RegisterHexOption(uint32_t id, int32_t* value) = 0;
  virtual void RegisterShortOption(uint32_t id, int16_t* value) = 0;
  virtual void RegisterIntOption(uint32_t id, int32_t* value) = 0;
  virtual void* GetOption(uint32_t optionId, int32_t* kind, int32_t* state, int32_t* extra) = 0;
  virtual int32_t Load(uint32_t sectionClass, cIStore* store) = 0;
  virtual int32_t Save(cOStore* store) = 0;
  virtual int32_t LoadAddedSections() = 0;
  virtual int32_t AddSection(const char* name, uint16_t* sectionId) = 0;
  virtual int32_t GetAddedSectionNameOfOption(uint32_t optionId, cStr* name) = 0;
  virtual int32_t GetAddedSectionName(uint16_t sectionId, cStr* name) = 0;
  // The forms ending in OfOption take a full option id, the plain ones a 16-bit section id. Mixing
  // them up compiles: 0x80020005 passed to DeleteSection is cut to 5, its key, and the section
  // 0x8002 is lost.
  virtual void DeleteSectionOfOption(uint32_t optionId) = 0;
  virtual void DeleteSection(uint16_t sectionId) = 0;
  virtual void DeleteSectionByName(const char* name) = 0;
  virtual int32_t SectionExistsByName(const char* name) = 0;
  virtual int32_t SectionOfOptionExists(uint32_t optionId) = 0;
  virtual int32_t SectionExists(uint16_t sectionId) = 0;
  virtual void RemoveSection(uint16_t sectionId) = 0;
  virtual ~iOptionManager() {}
};

struct sOptionEntry {
  // Must stay the first member: cOptionTree casts node pointers straight to entries and back,
  // which works only while both share one address.
  sAvlNode node;
  uint32_t id;
  // The address of the registered variable, not a copy of its value, so the variable has to
  // outlive the entry. Its real type follows from kind alone, for example cStr for kOptString and
  // cFilePath for kOptPath.
  void* value;
  // Set to -1 by the registrations defined in the class; RegisterTextOption is the one that is
  // given a length.
  int32_t extra;
  int32_t kind;
  int32_t state;
};

class cOptionTree : public cAvlTree {
 public:
  ~cOptionTree();
  // The key is the address of a 32-bit id, as FindEntry passes it, and KeyOf has to answer the
  // same form.
  int Compare(const sAvlNode* node, const void* key) const override;
  const void* KeyOf(const sAvlNode* node) const override;
  // A null from Find stays null through the cast, so callers can test the result for an id that is
  // not registered.
  sOptionEntry* FindEntry(uint32_t id) const { return reinterpret_cast<sOptionEntry*>(Find(&id)); }
  sOptionEntry* First() const { return reinterpret_cast<sOptionEntry*>(GetFirst()); }
  // Follows the thread, not the tree links, so a loop from First visits the entries in key order
  // and ends at null.
  static sOptionEntry* Next(const sOptionEntry* e) { return reinterpret_cast<sOptionEntry*>(e->node.next); }
};

struct sManNode {
  // First for the same reason as the tree node in sOptionEntry: the list handles only the
  // sDListNode part.
  sDListNode links;
  iOptionManager* manager;
};

class cOptManBase : public iOptionManager {
 public:
  explicit cOptManBase(iUnknown* outer);
  ~cOptManBase() override;
  cOptManBase(const cOptManBase&) = delete;
  cOptManBase& operator=(const cOptManBase&) = delete;

  // All three calls go to the outer object, which must not be null. The manager has no count of
  // its own: a reference taken on it is one on the outer object, as suits a manager that is a
  // member of that object.
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t SetOption(uint32_t optionId, const void* newValue) override;
  int32_t SetOptionState(uint32_t optionId, int32_t state) override;
  int32_t GetChanged() override { return m_changed; }
  // Sets the flag of this manager alone; the subordinates keep theirs.
  void SetChanged(int32_t changed) override { m_changed = changed; }
  int32_t AddSubordinate(iOptionManager* manager) override;
  void RegisterPathOption(uint32_t id, cFilePath* value) override { Register(id, value, kOptPath, -1); }
  void RegisterTextOption(uint32_t id, char* buffer, int32_t length) override;
  void RegisterStringOption(uint32_t id, cStr* value) override { Register(id, value, kOptString, -1); }
  void RegisterPointOption(uint32_t id, int32_t* value) override { Register(id, value, kOptPoint, -1); }
  void RegisterFontOption(uint32_t id, cFontDesc* value) override { Register(id, value, kOptFont, -1); }
  void RegisterHexOption(uint32_t id, uint32_t* value) override { Register(id, value, kOptHex, -1); }
  void RegisterShortOption(uint32_t id, uint16_t* value) override { Register(id, value, kOptShort, -1); }
  void RegisterIntOption(uint32_t id, uint32_t* value) override { Register(id, value, kOptInt, -1); }
  void RegisterHexOption(uint32_t id, int32_t* value) override { Register(id, value, kOptHex, -1); }
  void RegisterShortOption(uint32_t id, int16_t* value) override { Register(id, value, kOptShort, -1); }
  void RegisterIntOption(uint32_t id, int32_t* value) override { Register(id, value, kOptInt, -1); }
  void* GetOption(uint32_t optionId, int32_t* kind, int32_t* state, int32_t* extra) override;
  int32_t LoadAddedSections() override { return 0; }
  // Default for managers without added sections, which cPrjOptMan inherits. It answers 1 and
  // leaves sectionId unwritten, so the caller must not read it afterwards; the two name queries
  // below leave their text untouched in the same way.
  int32_t AddSection(const char* name, uint16_t* sectionId) override { return 1; }
  int32_t GetAddedSectionNameOfOption(uint32_t optionId, cStr* name) override { return 1; }
  int32_t GetAddedSectionName(uint16_t sectionId, cStr* name) override { return 1; }
  void DeleteSectionOfOption(uint32_t optionId) override {}
  void DeleteSection(uint16_t sectionId) override {}
  void DeleteSectionByName(const char* name) override {}
  int32_t SectionExistsByName(const char* name) override { return 0; }
  int32_t SectionOfOptionExists(uint32_t optionId) override { return 0; }
  int32_t SectionExists(uint16_t sectionId) override { return 0; }
  void RemoveSection(uint16_t sectionId) override {}

  // The registered-option list's value copy by kind.
  static void CopyValue(sOptionEntry& entry, const void* source);
  // Takes a manager off the subordinate list (one that goes away before this one); 1 when it was
  // there.
  int32_t RemoveSubordinate(iOptionManager* manager);

 protected:
  void Register(uint32_t id, void* value, int32_t kind, int32_t extra);

  cOptionTree m_options;
  int32_t m_changed;
  cDList m_subordinates;
  sManNode* m_cursor;
  // Called without a null check by the three iUnknown methods, so it has to live as long as the
  // manager is in use.
  iUnknown* m_outer;
};

class cOptionIniReadEntry;

class cSysOptMan : public cOptManBase {
 public:
  cSysOptMan(iUnknown* outer, const char* iniFile);
  ~cSysOptMan() override;
  void SetIniFile(const char* path);
  const cStr& GetIniFile() const { return m_iniFile; }

  int32_t Load(uint32_t sectionClass, cIStore* store) override;
  int32_t Save(cOStore* store) override;
  // Section class 1 selects the added sections. The store is null because this manager has its
  // options file to read from.
  int32_t LoadAddedSections() override { return Load(1, nullptr); }
  int32_t AddSection(const char* name, uint16_t* sectionId) override;
  int32_t GetAddedSectionNameOfOption(uint32_t optionId, cStr* name) override;
  int32_t GetAddedSectionName(uint16_t sectionId, cStr* name) override;
  void DeleteSectionOfOption(uint32_t optionId) override;
  void DeleteSection(uint16_t sectionId) override;
  void DeleteSectionByName(const char* name) override;
  int32_t SectionExistsByName(const char* name) override;
  int32_t SectionOfOptionExists(uint32_t optionId) override;
  int32_t SectionExists(uint16_t sectionId) override;
  void RemoveSection(uint16_t sectionId) override;
  // Unregisters the options of an added section and forgets the section, leaving the options file
  // as it is (for an owner that drops its records without deleting their settings).
  void ForgetSection(uint16_t sectionId);

 private:
  struct sAddedSection {
    // Forms the high half of the option ids in this section: section 0x8002 with key 5 gives
    // 0x80020005.
    uint16_t id;
    cStr name;
  };
  struct ReadSet : cHashSet {
    // 101 is odd and has no factor 3, 5 or 7, so it already meets the set's rule for bucket
    // counts.
    ReadSet() : cHashSet(101) {}
    // Called here because the base destructor can no longer reach this override.
    ~ReadSet() override { DestroyElements(); }
    void DestroyElements() override;
    // Has to agree with Hash: two keys that count as equal must hash alike, or a lookup searches
    // the wrong bucket.
    bool IsEqual(const void* a, const void* b) const override;
    uint32_t Hash(const void* key) const override;
  };
  struct SectionSet : cHashSet {
    SectionSet() : cHashSet(101) {}
    ~SectionSet() override { DestroyElements(); }
    void DestroyElements() override;
    // Keys are compared as pointer values and never followed, so a section id can travel in the
    // pointer itself. Hash does the same: the key 0x8001 hashes to 32769.
    bool IsEqual(const void* a, const void* b) const override { return a == b; }
    const void* KeyOf(const void* e) const override;
    uint32_t Hash(const void* key) const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }
  };

  bool GetSectionName(uint32_t optionId, cStr& name);
  void ReadFile();
  void Parse();
  sAddedSection* FindSection(uint16_t id) const;

  ReadSet m_readEntries;
  char* m_writePos;
  cStr m_iniFile;
  uint16_t m_nextSectionId;
  SectionSet m_addedSections;
  // The whole file as read (and the text as written): no length limit.
  cStr m_text;
};

class cPrjOptMan : public cOptManBase {
 public:
  // Adds no state to the base and overrides just Load and Save, so the section calls keep the
  // base's defaults: AddSection answers 1 and SectionExists answers 0.
  explicit cPrjOptMan(iUnknown* outer) : cOptManBase(outer) {}
  int32_t Load(uint32_t sectionClass, cIStore* store) override;
  int32_t Save(cOStore* store) override;
};
