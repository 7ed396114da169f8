// The run-time classes of the named collections.
#include "appfw/collections.h"

// Supplies the run-time class data and the out-of-line constructors and destructors of the named
// array, list and map classes, which are thin shells over collection templates. Collections of
// byte, word and double-word numbers, strings or CObject pointers are made serializable with
// schema 0. Those holding raw void pointers are only dynamic, because an address read back in
// another run would mean nothing; CUIntArray is the one numeric array that is dynamic only.
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

#define COLLECTIONS_ARRAY_MEMBERS(name) \
  name::name() = default;               \
  name::~name() = default;
COLLECTIONS_ARRAY_MEMBERS(CByteArray)
COLLECTIONS_ARRAY_MEMBERS(CWordArray)
COLLECTIONS_ARRAY_MEMBERS(CDWordArray)
COLLECTIONS_ARRAY_MEMBERS(CUIntArray)
COLLECTIONS_ARRAY_MEMBERS(CPtrArray)
COLLECTIONS_ARRAY_MEMBERS(CObArray)
COLLECTIONS_ARRAY_MEMBERS(CStringArray)
CPtrList::CPtrList(int nBlockSize) : CList<void*, void*>(nBlockSize) {}
CPtrList::~CPtrList() = default;
// The elements are plain pointers, so destroying the list does not delete the objects; their owner
// still has to.
CObList::CObList(int nBlockSize) : CList<CObject*, CObject*>(nBlockSize) {}
CObList::~CObList() = default;
CStringList::CStringList(int nBlockSize) : CList<CString, const CString&>(nBlockSize) {}
CStringList::~CStringList() = default;
CMapWordToPtr::CMapWordToPtr(int nBlockSize) : CMap<WORD, WORD, void*, void*>(nBlockSize) {}
CMapWordToPtr::~CMapWordToPtr() = default;
CMapPtrToWord::CMapPtrToWord(int nBlockSize) : CMap<void*, void*, WORD, WORD>(nBlockSize) {}
CMapPtrToWord::~CMapPtrToWord() = default;
CMapPtrToPtr::CMapPtrToPtr(int nBlockSize) : CMap<void*, void*, void*, void*>(nBlockSize) {}
CMapPtrToPtr::~CMapPtrToPtr() = default;
CMapWordToOb::CMapWordToOb(int nBlockSize) : CMap<WORD, WORD, CObject*, CObject*>(nBlockSize) {}
CMapWordToOb::~CMapWordToOb() = default;
// Keys are kept as CString but passed as LPCTSTR, so a caller's key buffer need not outlive the
// call.
CMapStringToPtr::CMapStringToPtr(int nBlockSize) : CMap<CString, LPCTSTR, void*, void*>(nBlockSize) {}
CMapStringToPtr::~CMapStringToPtr() = default;
CMapStringToOb::CMapStringToOb(int nBlockSize) : CMap<CString, LPCTSTR, CObject*, CObject*>(nBlockSize) {}
CMapStringToOb::~CMapStringToOb() = default;
CMapStringToString::CMapStringToString(int nBlockSize) : CMap<CString, LPCTSTR, CString, LPCTSTR>(nBlockSize) {}
CMapStringToString::~CMapStringToString() = default;
