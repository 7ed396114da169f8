// The ID manager's objects: one ID, the dictionary, its iterator, header files and their list.
#pragma once

#include <appfw/cmdtarget.h>
#include <appfw/collections.h>
#include <appfw/interfacemap.h>
#include <appfw/string.h>

#include <string>
#include <vector>

#include "tagbook/tagbook.h"

namespace tagbook {

// Declared ahead because an ID points to its dictionary while the dictionary's methods take and
// return IDs.
class CResourceIDDictionary;

// Task-memory copy of a text (an empty text for NULL).
char* TaskCopy(const char* text);
// Stream helpers: whole writes and reads, FALSE on a short transfer.
BOOL WriteBytes(IStream* stream, const void* bytes, ULONG count);
BOOL ReadBytes(IStream* stream, void* bytes, ULONG count);
// Names compared without regard to ASCII letter case.
bool SameNameNoCase(const char* a, const char* b);
// The value in signed decimal.
std::string DecimalText(LONG value);
// A little-endian 32-bit number from the stream; false on a short read.
bool ReadU32(IStream* stream, ULONG* value);
// Stores an interface in a slot that holds one reference: the new one is referenced first.
template <class T>
void Hold(T*& slot, T* p) {
  // The order matters when p is already in the slot: with one reference left the count goes 1, 2,
  // 1. Releasing first would take it to 0 and destroy the object before it is stored again. A NULL
  // p just empties the slot.
  if (p != nullptr) p->AddRef();
  if (slot != nullptr) slot->Release();
  slot = p;
}

// One ID as a COM object: the state sits in this outer class, and the nested ID part exposes it as
// RE_IResourceID. Code inside the library turns an interface pointer back into the object with
// From and then reads the fields directly, as the group's searches do.
class CResourceID : public CCmdTarget {
 public:
  CResourceID(ULONG kind, const char* name, LONG value);
  ~CResourceID() override;

  // IDs come from a pool of blocks of 64 objects.
  static void* operator new(size_t size);
  // Has to stay paired with the operator new above, since both work on the pool. The destructor is
  // virtual, so a delete through a CCmdTarget pointer ends here too.
  static void operator delete(void* p);
  static long LiveCount();
  // Counts blocks, not IDs: 64 live IDs can fit in one block, while a 65th needs a second.
  static long PoolBlockCount();

  // Gives the address of the embedded interface part without adding a reference; a caller that
  // keeps the pointer has to call AddRef itself.
  RE_IResourceID* Interface() { return &m_xID; }
  // The way back from Interface(). The group hands it whatever GetResourceID returned and tests
  // the result for NULL before use.
  static CResourceID* From(RE_IResourceID* id);

  BOOL m_bReadOnly = FALSE;
  BOOL m_bPredefined = FALSE;
  RE_ISourceFile* m_pSourceFile = nullptr;
  int m_nSourceStart = 0x7FFFFFFF;
  int m_nSourceEnd = 0x7FFFFFFF;
  CResourceIDDictionary* m_pOwner = nullptr;
  // May be NULL, so read it through Name() wherever a string is required.
  char* m_pszName = nullptr;
  BOOL m_bAutoRelease = TRUE;
  LONG m_nValue = -1;
  // Says whether the name counts: the group's FindByName tests for RE_IDKIND_SYMBOL before it
  // compares names, while its FindByValue accepts both kinds.
  ULONG m_nKind = RE_IDKIND_NUMBER;
  CPtrList m_users{10};
  BOOL m_bDirty = TRUE;

  // Does not return NULL, so the result can go straight into a comparison. It points at the ID's
  // own name and not at a copy, so do not hold it across a change of name.
  const char* Name() const { return m_pszName != nullptr ? m_pszName : ""; }
  void MarkDirty(BOOL dirty);
  void SetValueNow(LONG value);
  void SetNameNow(const char* name);
  void SetSourceFileNow(RE_ISourceFile* file);
  bool EqualTo(const RE_IDINFO& info) const;

  // Declares a nested class XID and its member m_xID. The methods run with this pointing at that
  // member, so each has to recover the outer CResourceID with METHOD_PROLOGUE before it touches
  // the fields.
  BEGIN_INTERFACE_PART(ID, RE_IResourceID)
    BOOL STDMETHODCALLTYPE IsUsed() override;
    RE_IResourceIDDictionary* STDMETHODCALLTYPE GetDictionary() override;
    HRESULT STDMETHODCALLTYPE GetName(char** name) override;
    // The text is handed over as task memory; the caller frees it with CoTaskMemFree, as the
    // group's ContainsText does.
    HRESULT STDMETHODCALLTYPE GetDisplayText(char** text) override;
    LONG STDMETHODCALLTYPE GetValue() override;
    BOOL STDMETHODCALLTYPE GetAutoRelease() override;
    ULONG STDMETHODCALLTYPE GetKind() override;
    HRESULT STDMETHODCALLTYPE SetValue(LONG value) override;
    HRESULT STDMETHODCALLTYPE SetName(const char* name) override;
    HRESULT STDMETHODCALLTYPE SetAutoRelease(BOOL autoRelease) override;
    HRESULT STDMETHODCALLTYPE WriteNameOrOrdinal(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE WriteText(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE WriteDefine(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE WriteIDInfo(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE GetIDInfo(RE_IDINFO* info) override;
    HRESULT STDMETHODCALLTYPE AddUser(RE_IPropertyObject* user) override;
    HRESULT STDMETHODCALLTYPE RemoveUser(RE_IPropertyObject* user) override;
    int STDMETHODCALLTYPE GetUserCount() override;
    RE_POSITION STDMETHODCALLTYPE GetFirstUserPosition() override;
    RE_IPropertyObject* STDMETHODCALLTYPE GetNextUser(RE_POSITION* position) override;
    HRESULT STDMETHODCALLTYPE IsEqualToInfo(const RE_IDINFO* info) override;
    // An HRESULT and not a BOOL like IsUsed. S_OK is 0, so compare the result with S_OK; a bare
    // truth test would read a yes as false. The same holds for IsPredefined and IsDirty.
    HRESULT STDMETHODCALLTYPE IsReadOnly() override;
    HRESULT STDMETHODCALLTYPE SetReadOnly(BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE IsPredefined() override;
    HRESULT STDMETHODCALLTYPE SetPredefined(BOOL predefined) override;
    RE_ISourceFile* STDMETHODCALLTYPE GetSourceFile() override;
    void STDMETHODCALLTYPE SetSourceFile(RE_ISourceFile* file) override;
    int STDMETHODCALLTYPE GetSourcePosition(int* start, int* end) override;
    void STDMETHODCALLTYPE SetSourcePosition(int start, int end) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE SetDirty(BOOL dirty) override;
    HRESULT STDMETHODCALLTYPE FormatValue(char* buffer, int length) override;
  END_INTERFACE_PART(ID)

  DECLARE_INTERFACE_MAP()
};

// The text of the #define line of a symbol (no line end).
std::string DefineLine(const char* name, LONG value);

// Keeps the IDs in a list with lookup maps for names and values beside it, so a change to an ID's
// name or value has to reach the maps as well as the ID.
class CResourceIDDictionary : public CCmdTarget {
 public:
  explicit CResourceIDDictionary(BOOL symbolsSupported);
  ~CResourceIDDictionary() override;

  RE_IResourceIDDictionary* Interface() { return &m_xDictionary; }

  RE_ISourceFile* m_pSourceFile = nullptr;
  RE_ISourceFileList* m_pSourceFileList = nullptr;
  // The empty braces set all four slots to NULL. The array has the same length as m_counters.
  RE_IResourceID* m_counterSymbols[4] = {};
  RE_IResourceIDNotify* m_pSink = nullptr;
  CMapStringToPtr m_names{10};
  CMapPtrToPtr m_values{10};
  int m_nSymbols = 0;
  int m_nIDs = 0;
  CPtrList m_ids{10};
  // The starting numbers of the counters. If the array grows, give the new entry its own start
  // value here, because a missing initializer means 0.
  LONG m_counters[4] = {100, 32000, 3000, 2000};
  BOOL m_bSymbols = TRUE;
  BOOL m_bModified = FALSE;
  RE_ISourceFileList* m_pPrivateList = nullptr;
  RE_ISourceFile* m_pPredefinedFile = nullptr;

  // Entering and leaving (every creation path ends in Add; the ID's destructor calls Remove).
  void Add(CResourceID* id);
  // Runs while the ID is being destroyed, so the object may be unlinked here but must not be kept
  // or given a reference meant to last.
  void Remove(CResourceID* id);
  // The new name comes as an argument beside the ID, so the old one can still be read from the ID
  // when this is called before the change. ValueChanging has the same shape for values.
  void NameChanging(CResourceID* id, const char* newName);
  void ValueChanging(CResourceID* id, LONG newValue);
  void DropFromValueList(CResourceID* id);

  CResourceID* Find(const char* name) const;
  CResourceID* FirstNumber(LONG value) const;
  bool AnyHasValue(LONG value) const;
  CResourceID* NewID(ULONG kind, const char* name, LONG value, RE_ISourceFile* file);
  CResourceID* Merge(CResourceID* fresh);
  void RefreshCounters();
  LONG NextValue(int range);
  // Returns a reference, so a caller can advance or reset the stored counter in place.
  LONG& Counter(int range);

  CResourceID* FindOrAddNow(ULONG kind, const char* name, LONG value, RE_ISourceFile* file);
  CResourceID* CreateForResourceNow(const char* baseName, int range, RE_IResourceIDGroup* group);
  // Here value comes before kind, while NewID and FindOrAddNow take kind first. Both are integers
  // that convert silently, so swapped arguments would still compile.
  CResourceID* CreateUniqueNow(const char* name, LONG value, ULONG kind, RE_IResourceIDGroup* group);
  CResourceID* ParseTextNow(const char* text, UINT* error, RE_IPropertyObject* object, int mode);
  HRESULT SaveNow(IStream* stream);
  HRESULT LoadNow(IStream* stream);
  CResourceID* ReadRecord(IStream* stream);
  void LoadPredefinedNow();
  void Destroy();

  BEGIN_INTERFACE_PART(Dictionary, RE_IResourceIDDictionary)
    int STDMETHODCALLTYPE GetCount() override;
    BOOL STDMETHODCALLTYPE IsSymbolNameUsed(const char* name) override;
    RE_IResourceID* STDMETHODCALLTYPE FindByName(const char* name) override;
    BOOL STDMETHODCALLTYPE IsValidName(const char* name) override;
    RE_IResourceID* STDMETHODCALLTYPE CreateForResource(const char* baseName, int range, RE_IResourceIDGroup* group) override;
    RE_IResourceID* STDMETHODCALLTYPE CreateUnique(const char* name, LONG value, ULONG kind, int range,
                                                   RE_IResourceIDGroup* group) override;
    RE_IResourceID* STDMETHODCALLTYPE CreateUniqueFromInfo(const RE_IDINFO* info, int range, RE_IResourceIDGroup* group) override;
    RE_IResourceID* STDMETHODCALLTYPE CreateUniqueFromID(RE_IResourceID* id, int range, RE_IResourceIDGroup* group) override;
    RE_IResourceID* STDMETHODCALLTYPE FindOrAddInfo(const RE_IDINFO* info) override;
    RE_IResourceID* STDMETHODCALLTYPE FindOrAdd(ULONG kind, const char* name, LONG value) override;
    RE_IResourceID* STDMETHODCALLTYPE FindOrAddPredefined(ULONG kind, const char* name, LONG value) override;
    RE_IResourceID* STDMETHODCALLTYPE ParseText(const char* text, UINT* error, RE_IPropertyObject* object, int mode) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    RE_IResourceID* STDMETHODCALLTYPE ReadIDInfo(IStream* stream) override;
    RE_IResourceID* STDMETHODCALLTYPE ReadNameOrOrdinal(IStream* stream) override;
    RE_POSITION STDMETHODCALLTYPE GetHeadPosition() override;
    // Walks like the group's GetNext: start from GetHeadPosition and pass the address of the
    // position, which the call updates.
    RE_IResourceID* STDMETHODCALLTYPE GetNext(RE_POSITION* position) override;
    HRESULT STDMETHODCALLTYPE Browse(RE_IResourceID* initial) override;
    HRESULT STDMETHODCALLTYPE RenumberAll() override;
    HRESULT STDMETHODCALLTYPE NewSymbol(char** name, int* value) override;
    RE_ISourceFile* STDMETHODCALLTYPE GetSourceFile() override;
    void STDMETHODCALLTYPE SetSourceFile(RE_ISourceFile* file) override;
    void STDMETHODCALLTYPE SetSourceFileList(RE_ISourceFileList* list) override;
    void STDMETHODCALLTYPE LoadPredefined(void* reserved) override;
    void STDMETHODCALLTYPE SetAdviseSink(RE_IResourceIDNotify* sink) override;
    // Like IsDirty on an ID, this answers with an HRESULT, so compare it with S_OK.
    HRESULT STDMETHODCALLTYPE IsModified() override;
    HRESULT STDMETHODCALLTYPE SetModified(BOOL modified) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(int sortMode, BOOL includeReadOnly, RE_IResourceIDIterator** iterator) override;
    BOOL STDMETHODCALLTYPE IsStringNameUsedBy(const char* prefix, const char* caption) override;
  END_INTERFACE_PART(Dictionary)

  DECLARE_INTERFACE_MAP()
};

// ---- The dialogs (browser.cpp) ----
// The captions of a symbol's users by range, for the Renumber question.
struct RenumberCaptions {
  // The strings are copies, so the question does not depend on the symbol's users once the lists
  // are filled.
  std::vector<std::string> resources, controls, commands;
};
// The range the symbol is renumbered into (RE_RANGE_*), 0 when the user cancelled.
int AskRenumberRange(const char* name, const RenumberCaptions& captions);
// Takes interface pointers and not the classes above, so the dialog code works through the
// published methods or goes back with From.
HRESULT RunBrowser(RE_IResourceIDDictionary* dictionary, RE_IResourceID* initial);
// The file chosen last; no reference added.
RE_ISourceFile* RunChooseFile(RE_ISourceFileList* list, UINT messageID);
// S_OK when at least one duplicate was resolved.
HRESULT RunResolveDuplicates(RE_IResourceIDGroup* group);

}  // namespace tagbook
