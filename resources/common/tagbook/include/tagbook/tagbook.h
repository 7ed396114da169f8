// The resource editor's symbolic ID manager: resource IDs (symbols, string names, numbers), the
// symbol table of one resource file with its per-range counters, the header files symbols come
// from, and the plain record IDs travel in between modules. Every interface is an abstract struct
// in the platform's slot order, so the shell and the editors, built apart, call it by slot.
#pragma once

#include <pf/com.h>

// ---- Kinds and ranges ----
#define RE_IDKIND_SYMBOL 0  // a name standing for a number
#define RE_IDKIND_STRING 1  // a resource named by text
#define RE_IDKIND_NUMBER 2  // a bare number

#define RE_RANGE_RESOURCE 1
#define RE_RANGE_COMMAND 2
#define RE_RANGE_CONTROL 4
#define RE_RANGE_SYMED 8  // free symbols, "User" to the user

// Messages of the library's string table that ParseText answers with.
#define IDS_RE_BADSYMBOLNAME 2801
#define IDS_RE_BADIDVALUE 2802
#define IDS_RE_NOSTRINGID 2803
#define IDS_RE_NOSYMBOLS 2804

// ---- The record IDs travel in ----
struct RE_IDINFO {
  ULONG kind;   // RE_IDKIND_*
  char* name;   // task memory, or NULL; the receiver of a filled record owns it
  LONG value;   // -1: no value
};
static_assert(sizeof(ULONG) == 4 && sizeof(LONG) == 4, "the record's integers are 32 bits wide");

// Size of the record's stream form: kind, a 64-byte name field, value.
constexpr ULONG RE_IDINFO_RECORD_SIZE = 72;
constexpr ULONG RE_IDINFO_NAME_FIELD = 64;

struct RE_IResourceID;
struct RE_IResourceIDDictionary;
struct RE_IResourceIDGroup;
struct RE_IPropertyObject;
struct RE_ISourceFileList;

typedef void* RE_POSITION;

// ---- Header files symbols come from ----
struct RE_ISourceFile : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFileName(char** name) = 0;  // task memory
  virtual BOOL STDMETHODCALLTYPE IsReadOnly() = 0;
  virtual BOOL STDMETHODCALLTYPE GetUserFlag() = 0;
  virtual void STDMETHODCALLTYPE SetFileName(const char* name) = 0;
  virtual BOOL STDMETHODCALLTYPE SetReadOnly(BOOL readOnly) = 0;
  virtual BOOL STDMETHODCALLTYPE SetUserFlag(BOOL flag) = 0;
};

struct RE_ISourceFileList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Add(RE_ISourceFile* file) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(RE_ISourceFile* file) = 0;
  virtual HRESULT STDMETHODCALLTYPE ChooseFile(RE_ISourceFile** file, UINT messageId) = 0;
  virtual BOOL STDMETHODCALLTYPE IsEmpty() = 0;
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseAll() = 0;
  virtual RE_POSITION STDMETHODCALLTYPE GetHeadPosition() = 0;
  virtual RE_ISourceFile* STDMETHODCALLTYPE GetNext(RE_POSITION* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE IndexOf(RE_ISourceFile* file, int* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAt(RE_ISourceFile** file, int index) = 0;
};

// ---- What the objects that use IDs offer (editors' items, documents) ----
struct RE_IPropertyObject : IUnknown {
  virtual RE_IResourceID* STDMETHODCALLTYPE GetResourceID() = 0;
  virtual RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaption(char** caption) = 0;  // task memory
  virtual int STDMETHODCALLTYPE GetRange() = 0;
  virtual HRESULT STDMETHODCALLTYPE AllowsStringID() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReturnFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
};

// Objects whose IDs must differ from one another (the controls of one dialog).
struct RE_IResourceIDGroup : IUnknown {
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  virtual BOOL STDMETHODCALLTYPE ContainsText(const char* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(RE_IPropertyObject* member) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(RE_IPropertyObject* member) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResolveDuplicates() = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE FindByName(const char* name) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE FindByValue(int value) = 0;
  virtual RE_POSITION STDMETHODCALLTYPE GetHeadPosition() = 0;
  virtual RE_IPropertyObject* STDMETHODCALLTYPE GetNext(RE_POSITION* position) = 0;
};

// ---- One ID ----
struct RE_IResourceID : IUnknown {
  virtual BOOL STDMETHODCALLTYPE IsUsed() = 0;
  virtual RE_IResourceIDDictionary* STDMETHODCALLTYPE GetDictionary() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(char** name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayText(char** text) = 0;
  virtual LONG STDMETHODCALLTYPE GetValue() = 0;
  virtual BOOL STDMETHODCALLTYPE GetAutoRelease() = 0;
  virtual ULONG STDMETHODCALLTYPE GetKind() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(LONG value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetName(const char* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAutoRelease(BOOL autoRelease) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteNameOrOrdinal(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteText(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteDefine(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteIDInfo(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDInfo(RE_IDINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddUser(RE_IPropertyObject* user) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveUser(RE_IPropertyObject* user) = 0;
  virtual int STDMETHODCALLTYPE GetUserCount() = 0;
  virtual RE_POSITION STDMETHODCALLTYPE GetFirstUserPosition() = 0;
  virtual RE_IPropertyObject* STDMETHODCALLTYPE GetNextUser(RE_POSITION* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsEqualToInfo(const RE_IDINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsReadOnly() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetReadOnly(BOOL readOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPredefined() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPredefined(BOOL predefined) = 0;
  virtual RE_ISourceFile* STDMETHODCALLTYPE GetSourceFile() = 0;
  virtual void STDMETHODCALLTYPE SetSourceFile(RE_ISourceFile* file) = 0;
  virtual int STDMETHODCALLTYPE GetSourcePosition(int* start, int* end) = 0;
  virtual void STDMETHODCALLTYPE SetSourcePosition(int start, int end) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDirty(BOOL dirty) = 0;
  virtual HRESULT STDMETHODCALLTYPE FormatValue(char* buffer, int length) = 0;
};

// Told of every ID that leaves a dictionary.
struct RE_IResourceIDNotify : IUnknown {
  virtual void STDMETHODCALLTYPE OnRemoveID(RE_IResourceID* id) = 0;
};

struct RE_IResourceIDIterator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Next(RE_IResourceID** id) = 0;
};

// ---- The symbol table of one resource file ----
struct RE_IResourceIDDictionary : IUnknown {
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  virtual BOOL STDMETHODCALLTYPE IsSymbolNameUsed(const char* name) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE FindByName(const char* name) = 0;
  virtual BOOL STDMETHODCALLTYPE IsValidName(const char* name) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE CreateForResource(const char* baseName, int range, RE_IResourceIDGroup* group) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE CreateUnique(const char* name, LONG value, ULONG kind, int range,
                                                         RE_IResourceIDGroup* group) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE CreateUniqueFromInfo(const RE_IDINFO* info, int range, RE_IResourceIDGroup* group) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE CreateUniqueFromID(RE_IResourceID* id, int range, RE_IResourceIDGroup* group) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE FindOrAddInfo(const RE_IDINFO* info) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE FindOrAdd(ULONG kind, const char* name, LONG value) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE FindOrAddPredefined(ULONG kind, const char* name, LONG value) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE ParseText(const char* text, UINT* error, RE_IPropertyObject* object, int mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE ReadIDInfo(IStream* stream) = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE ReadNameOrOrdinal(IStream* stream) = 0;
  virtual RE_POSITION STDMETHODCALLTYPE GetHeadPosition() = 0;
  virtual RE_IResourceID* STDMETHODCALLTYPE GetNext(RE_POSITION* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE Browse(RE_IResourceID* initial) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenumberAll() = 0;
  virtual HRESULT STDMETHODCALLTYPE NewSymbol(char** name, int* value) = 0;
  virtual RE_ISourceFile* STDMETHODCALLTYPE GetSourceFile() = 0;
  virtual void STDMETHODCALLTYPE SetSourceFile(RE_ISourceFile* file) = 0;
  virtual void STDMETHODCALLTYPE SetSourceFileList(RE_ISourceFileList* list) = 0;
  virtual void STDMETHODCALLTYPE LoadPredefined(void* reserved) = 0;
  virtual void STDMETHODCALLTYPE SetAdviseSink(RE_IResourceIDNotify* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsModified() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetModified(BOOL modified) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateIterator(int sortMode, BOOL includeReadOnly, RE_IResourceIDIterator** iterator) = 0;
  virtual BOOL STDMETHODCALLTYPE IsStringNameUsedBy(const char* prefix, const char* caption) = 0;
};

// A list of records of four integers (the shell's use).
struct RE_IRecordList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Add(int a, int b, int c, int d) = 0;
  // Position 1-based; d moves by as much as c does.
  virtual HRESULT STDMETHODCALLTYPE MoveStart(int position, int newC) = 0;
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  virtual BOOL STDMETHODCALLTYPE IsNotEmpty() = 0;
  // The record at *position (1-based); the position advances, or becomes 0 after the last record
  // with OLE_E_ENUM_NOMORE.
  virtual HRESULT STDMETHODCALLTYPE GetNext(int* position, int* a, int* b, int* c, int* d) = 0;
};
#ifndef OLE_E_ENUM_NOMORE
#define OLE_E_ENUM_NOMORE ((HRESULT)0x80040002L)
#endif

extern "C" PFAPI const IID IID_RE_IRecordList;
extern "C" PFAPI const IID IID_RE_IResourceID;
extern "C" PFAPI const IID IID_RE_IResourceIDDictionary;
extern "C" PFAPI const IID IID_RE_IResourceIDIterator;
extern "C" PFAPI const IID IID_RE_IResourceIDNotify;
extern "C" PFAPI const IID IID_RE_ISourceFile;
extern "C" PFAPI const IID IID_RE_ISourceFileList;
extern "C" PFAPI const IID IID_RE_IResourceIDGroup;
extern "C" PFAPI const IID IID_RE_IPropertyObject;

// ---- Exports (also by ordinal) ----
STDAPI RE_CreateSourceFileList(RE_ISourceFileList** list);
STDAPI RE_CreateSourceFile(RE_ISourceFileList* list, const char* name, BOOL readOnly, BOOL userFlag, RE_ISourceFile** file);
STDAPI RE_ReadIDInfo(IStream* stream, RE_IDINFO* info);
STDAPI RE_WriteIDInfo(IStream* stream, const RE_IDINFO* info);
STDAPI RE_InitIDInfo(RE_IDINFO* info);
STDAPI RE_FreeIDInfo(RE_IDINFO* info);
STDAPI RE_CreateResourceIDDictionary(BOOL symbolsSupported, RE_IResourceIDDictionary** dictionary);
STDAPI RE_CreateResourceIDGroup(RE_IResourceIDGroup** group);
STDAPI RE_CreateRecordList(RE_IRecordList** list);
// The next ID of a packed list of NUL-terminated names: a name gives FindOrAdd(0, name, value),
// an empty one (or a NULL cursor, not advanced) FindOrAdd(2, NULL, value); the cursor moves past
// the name and the count goes down by one.
STDAPI_(RE_IResourceID*) RE_TakeIDFromList(char** cursor, int* count, RE_IResourceIDDictionary* dictionary, LONG value);
// Puts the library's resources into the class library's resource chain; answers 0.
STDAPI_(int) RE_InitIDManager();
