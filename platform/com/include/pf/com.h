// The layer's in-process component runtime: interfaces reached by slot, class objects, the task
// allocator, structured storage in the compound-file format (on disk and on global memory), data
// objects and drag and drop inside one process. See platform/com/README.md for what each name does
// here and where it differs from the platform.
//
// Interfaces are abstract structs of pure virtual methods without a destructor: an interface
// pointer points at an object whose first word is its table of methods, in the order declared
// here (the platform's slot order), so modules built apart agree on every slot.
#pragma once

#include <atomic>
#include <initializer_list>

#include <windows.h>

// OLECHAR is the layer's WCHAR, so interface text is wide even where the window calls beside it
// use the "A" forms.
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef GUID IID;
typedef GUID CLSID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;
typedef WORD CLIPFORMAT;
// A list of name pointers that ends with a null pointer; it carries no count.
typedef LPOLESTR* SNB;

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif
// C linkage keeps exported names undecorated, so modules can look them up by plain name. STDAPI
// fixes the result as HRESULT; STDAPI_ takes the result type.
#define STDAPI extern "C" PFAPI HRESULT
#define STDAPI_(type) extern "C" PFAPI type

// DoDragDrop copies its POINT into this field by field, so a drop target receives screen
// coordinates, not coordinates of its own window.
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

// ---- Result codes ----
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_ALREADYINITIALIZED ((HRESULT)0x800401F1L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8L)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
#define CO_E_OBJNOTREG ((HRESULT)0x800401FBL)
#define CO_E_IIDSTRING ((HRESULT)0x800401F4L)
// In an HRESULT the top bit marks failure, the next part the facility and the low 16 bits the
// code: 0x80040154 is a failure of facility 4 with code 0x0154.
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define REGDB_E_IIDNOTREG ((HRESULT)0x80040155L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define DV_E_LINDEX ((HRESULT)0x80040068L)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)
// The top bit is clear, so SUCCEEDED accepts this value; a caller that cares must compare with the
// constant itself.
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130L)
// Both ways a drag can end are success codes, so SUCCEEDED cannot tell a drop from a cancel.
// DoDragDrop compares a source's answer with DRAGDROP_S_DROP first and then ends the drag on
// anything else that is not S_OK.
#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
// Differs from DRAGDROP_S_DROP only in the top bit (0x80040100 against 0x00040100), so never
// compare just the low part.
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)
// Storage errors use facility 3. The low codes follow the system's file errors, for example 2 for
// file not found, 5 for access denied and 0x20 for a sharing violation.
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_PATHNOTFOUND ((HRESULT)0x80030003L)
#define STG_E_TOOMANYOPENFILES ((HRESULT)0x80030004L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDHANDLE ((HRESULT)0x80030006L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_NOMOREFILES ((HRESULT)0x80030012L)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_SHAREVIOLATION ((HRESULT)0x80030020L)
#define STG_E_LOCKVIOLATION ((HRESULT)0x80030021L)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_UNKNOWN ((HRESULT)0x800300FDL)
#define STG_E_UNIMPLEMENTEDFUNCTION ((HRESULT)0x800300FEL)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FFL)
#define STG_E_INUSE ((HRESULT)0x80030100L)
#define STG_E_NOTCURRENT ((HRESULT)0x80030101L)
#define STG_E_REVERTED ((HRESULT)0x80030102L)
#define STG_E_CANTSAVE ((HRESULT)0x80030103L)
#define STG_E_OLDFORMAT ((HRESULT)0x80030104L)
#define STG_E_OLDDLL ((HRESULT)0x80030105L)
#define STG_E_SHAREREQUIRED ((HRESULT)0x80030106L)
#define STG_E_NOTFILEBASEDSTORAGE ((HRESULT)0x80030107L)
#define STG_E_EXTANTMARSHALLINGS ((HRESULT)0x80030108L)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109L)
// A success code, unlike the STG_E_ values above it.
#define STG_S_CONVERTED ((HRESULT)0x00030200L)

// ---- Start ----
#define COINIT_APARTMENTTHREADED 0x2
// Zero, so it cannot be found with a bit test; look for COINIT_APARTMENTTHREADED being absent
// instead.
#define COINIT_MULTITHREADED 0x0
STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
STDAPI_(void) CoUninitialize(void);
// RegisterDragDrop answers CO_E_NOTINITIALIZED on a thread that is not initialized for OLE, so
// this comes before registering a drop target there.
STDAPI OleInitialize(LPVOID pvReserved);
STDAPI_(void) OleUninitialize(void);

// ---- GUIDs ----
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  // Compares all 16 bytes (4 + 2 + 2 + 8) by value and stops at the first difference, so two
  // copies of an identifier in different modules are still equal.
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a.Data4[0] == b.Data4[0] &&
         a.Data4[1] == b.Data4[1] && a.Data4[2] == b.Data4[2] && a.Data4[3] == b.Data4[3] &&
         a.Data4[4] == b.Data4[4] && a.Data4[5] == b.Data4[5] && a.Data4[6] == b.Data4[6] &&
         a.Data4[7] == b.Data4[7];
}
#define IsEqualIID(a, b) IsEqualGUID((a), (b))
#define IsEqualCLSID(a, b) IsEqualGUID((a), (b))
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

extern "C" PFAPI const IID IID_NULL;
extern "C" PFAPI const CLSID CLSID_NULL;
// The null interface and class identifiers share the GUID type, so one constant serves for both.
#define GUID_NULL IID_NULL
STDAPI CoCreateGuid(GUID* pguid);
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// cchMax counts characters, not bytes. The braced text is 32 digits, 4 hyphens and 2 braces, 38 in
// all, so a buffer needs 39 with the terminator.
STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);

// ---- Interfaces: objects ----
struct IUnknown {
  // These three methods are slots 0, 1 and 2 of every interface here, so the first method a direct
  // child adds is slot 3. Inserting or reordering a method shifts the later slots and breaks
  // modules built against the old order.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  // pUnkOuter is the controlling object when the new one is to be aggregated and null otherwise; a
  // class that does not support this answers CLASS_E_NOAGGREGATION.
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;

struct IMalloc : IUnknown {
  virtual void* STDMETHODCALLTYPE Alloc(SIZE_T cb) = 0;
  virtual void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) = 0;
  virtual void STDMETHODCALLTYPE Free(void* pv) = 0;
  virtual SIZE_T STDMETHODCALLTYPE GetSize(void* pv) = 0;
  virtual int STDMETHODCALLTYPE DidAlloc(void* pv) = 0;
  virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

extern "C" PFAPI const IID IID_IUnknown;
extern "C" PFAPI const IID IID_IClassFactory;
extern "C" PFAPI const IID IID_IMalloc;

// ---- Task allocator ----
#define MEMCTX_TASK 1
STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc);
// Memory that crosses an interface and is freed by the other side comes from this allocator, such
// as STATSTG::pwcsName; release it with CoTaskMemFree, not with delete or free.
STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
STDAPI_(void) CoTaskMemFree(LPVOID pv);

// ---- Class objects ----
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
// The single contexts are separate bits, so the sets are plain unions: INPROC is 0x3, SERVER is
// 0x15 and ALL is 0x17.
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
// Zero, so single use is the absence of the other flags rather than a bit to test.
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2
#define REGCLS_SUSPENDED 4
// The value written through lpdwRegister identifies this registration and is what
// CoRevokeClassObject takes, so the caller has to keep it.
STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister);
STDAPI CoRevokeClassObject(DWORD dwRegister);
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
STDAPI_(void) CoFreeUnusedLibraries(void);
// What an in-process server module exports.
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
// A module answers S_OK when it may be unloaded and S_FALSE while it is still in use.
typedef HRESULT (*LPFNCANUNLOADNOW)(void);

// ---- Helpers for objects ----
namespace pf::com {

// The part of an object that answers for one of its interfaces and delegates its references and
// queries to the object that owns it (a nested interface part, or an aggregated object's outer
// unknown). Owner is any IUnknown; the part holds no reference on it.
template <class Interface>
struct DelegatingPart : Interface {
  // With the default null owner the part is not usable yet: its three IUnknown methods call
  // through owner_ without a check, so SetOwner must come first.
  explicit DelegatingPart(IUnknown* owner = nullptr) : owner_(owner) {}
  void SetOwner(IUnknown* owner) { owner_ = owner; }
  IUnknown* Owner() const { return owner_; }
  // Sending queries to the owner gives every part the same identity: asking any of them for
  // IUnknown yields the owner's answer. The owner's own IUnknown methods must not lead back to
  // this part, or the calls would recurse without end.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

 private:
  // Not counted, because a part that lives inside its owner would otherwise keep it alive forever.
  // The owner must therefore outlive the part's last use.
  IUnknown* owner_;
};

// Hands out `p` for a query: adds the reference the caller now owns.
inline HRESULT Give(IUnknown* p, void** ppv) {
  *ppv = p;
  // The count goes up on the pointer handed out, so with a delegating part it is the owner's count
  // that rises. Neither argument is checked for null here; Answer checks ppv before calling.
  p->AddRef();
  return S_OK;
}

// The usual answer of an object to a query: itself for IUnknown and for each interface in `iids`
// (with the reference the caller now owns), else E_NOINTERFACE with a null out-pointer.
inline HRESULT Answer(IUnknown* self, REFIID riid, void** ppv, std::initializer_list<const IID*> iids) {
  // Without an out-pointer there is nowhere to store an answer, so no reference is added either.
  if (!ppv) return E_POINTER;
  if (IsEqualGUID(riid, IID_IUnknown)) return Give(self, ppv);
  // Every listed interface is answered with the same self pointer. That is right only when they
  // lie on one inheritance chain, as IStream and ISequentialStream do; an object with several
  // interface bases needs a different pointer for each and cannot list them together here.
  for (const IID* iid : iids)
    if (IsEqualGUID(riid, *iid)) return Give(self, ppv);
  *ppv = nullptr;
  // The out-pointer was cleared first, so a caller that ignores the result finds null and not a
  // stale pointer.
  return E_NOINTERFACE;
}

// An object of one interface that counts its own references (from 1 when made) and deletes itself
// at the last Release. The interface's slots stay first; the destructor is virtual from here on.
template <class Interface>
class RefCounted : public Interface {
 public:
  // Returns the new count from the atomic step itself; with other threads at work it may be out of
  // date at once, so use it for diagnosis only.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result is kept in a local because refs_ must not be read again: another thread may
    // change it, and after the delete it no longer exists. Just one caller can see the count reach
    // zero. From 2, two releases return 1 and 0, and the second destroys the object.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  // Construction and destruction are protected, so the class serves only as a base and holders of
  // a RefCounted pointer cannot delete around the count.
  RefCounted() = default;
  // Virtual so that the delete in Release runs the derived class's destructor; the interfaces
  // themselves declare none.
  virtual ~RefCounted() = default;

 private:
  // The one belongs to whoever created the object. A factory such as NewDefaultDropSource can
  // return the new object directly, and its caller owes one Release without any AddRef.
  std::atomic<ULONG> refs_{1};
};

}  // namespace pf::com

// ---- Structured storage ----
#define STGM_DIRECT 0x00000000L
#define STGM_TRANSACTED 0x00010000L
#define STGM_SIMPLE 0x08000000L
// The access modes form a small number, not separate bits: READWRITE is 2, not READ combined with
// WRITE. As READ is 0, it cannot be found with a bit test.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
// The sharing modes are values of one field under the mask 0x70. DENY_READ (0x30) contains the
// bits of both EXCLUSIVE (0x10) and DENY_WRITE (0x20), so mask first and compare the whole value.
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_PRIORITY 0x00040000L
#define STGM_DELETEONRELEASE 0x04000000L
#define STGM_NOSCRATCH 0x00100000L
#define STGM_CREATE 0x00001000L
#define STGM_CONVERT 0x00020000L
// Zero: failing on an existing element is what happens when STGM_CREATE and STGM_CONVERT are left
// out.
#define STGM_FAILIFTHERE 0x00000000L
#define STGM_NOSNAPSHOT 0x00200000L

// Consecutive numbers, not flags: STGTY_LOCKBYTES (3) equals STORAGE and STREAM combined, so
// compare with ==.
#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_LOCKBYTES 3
#define STGTY_PROPERTY 4
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STATFLAG_DEFAULT 0
// Spares the caller the name and the duty to free it.
#define STATFLAG_NONAME 1
#define STGMOVE_MOVE 0
#define STGMOVE_COPY 1
#define STGC_DEFAULT 0
#define STGC_OVERWRITE 1
#define STGC_ONLYIFCURRENT 2
#define LOCK_WRITE 1
#define LOCK_EXCLUSIVE 2
#define LOCK_ONLYONCE 4

// One description for storages, streams and byte arrays; the type field says which, and some other
// fields have meaning only for certain kinds.
typedef struct tagSTATSTG {
  LPOLESTR pwcsName;  // task memory, freed by the caller (null with STATFLAG_NONAME)
  DWORD type;
  ULARGE_INTEGER cbSize;
  // The order here is modified, created, accessed, while IStorage::SetElementTimes takes created,
  // accessed, modified. Passing the fields on in declaration order would mix up the times.
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;

struct ISequentialStream : IUnknown {
  // Reaching the end is not a failure: Read may succeed with fewer bytes than asked, or none. A
  // read loop has to stop on a zero count as well as on an error.
  virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
  // The move is signed and counts from dwOrigin: -10 with STREAM_SEEK_END on a stream of 100 bytes
  // gives position 90. With STREAM_SEEK_SET it is taken as an offset from the start.
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
  // Copies from the current position of this stream to the current position of pstm and advances
  // both.
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                           ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  // The clone works on the same bytes but has a seek position of its own, so moving one leaves the
  // other in place.
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};
typedef IStream* LPSTREAM;

struct IEnumSTATSTG : IUnknown {
  // S_OK means all celt entries were delivered and S_FALSE that fewer were. pceltFetched may be
  // null only when celt is 1. The caller frees the name in each delivered entry.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** ppenum) = 0;
};

struct IStorage : IUnknown {
  // The out-pointer carries a reference that the caller must release; the reserved arguments are
  // passed as zero.
  virtual HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                                 DWORD reserved2, IStream** ppstm) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode,
                                               DWORD reserved2, IStream** ppstm) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                                  DWORD reserved2, IStorage** ppstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                                SNB snbExclude, DWORD reserved, IStorage** ppstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                           IStorage* pstgDest) = 0;
  // grfFlags takes an STGMOVE value, and as STGMOVE_MOVE is zero, passing 0 removes the element
  // from its old place.
  virtual HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
                                                  const OLECHAR* pwcsNewName, DWORD grfFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                 IEnumSTATSTG** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* pwcsName) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
                                                    const FILETIME* patime, const FILETIME* pmtime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  // Only bits set in grfMask change: old bits 1010 with mask 0011 and new bits 0001 become 1001.
  virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
typedef IStorage* LPSTORAGE;

struct ILockBytes : IUnknown {
  // Each call names its own offset, so unlike a stream this interface has no current position to
  // keep or restore.
  virtual HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
typedef ILockBytes* LPLOCKBYTES;

extern "C" PFAPI const IID IID_ISequentialStream;
extern "C" PFAPI const IID IID_IStream;
extern "C" PFAPI const IID IID_IStorage;
extern "C" PFAPI const IID IID_ILockBytes;
extern "C" PFAPI const IID IID_IEnumSTATSTG;

STDAPI StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
STDAPI StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                      DWORD reserved, IStorage** ppstgOpen);
STDAPI StgIsStorageFile(const OLECHAR* pwcsName);
STDAPI StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
STDAPI StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                  DWORD reserved, IStorage** ppstgOpen);
STDAPI StgIsStorageILockBytes(ILockBytes* plkbyt);
// With fDeleteOnRelease TRUE the final release frees the memory, so the caller must not free
// hGlobal itself; with FALSE the handle stays the caller's.
STDAPI CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, ILockBytes** pplkbyt);
STDAPI GetHGlobalFromILockBytes(ILockBytes* plkbyt, HGLOBAL* phglobal);
STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal);
STDAPI ReadClassStg(IStorage* pStg, CLSID* pclsid);
STDAPI WriteClassStg(IStorage* pStg, REFCLSID rclsid);

// ---- Data objects ----
#define TYMED_HGLOBAL 1
// Each medium is its own bit, so a FORMATETC can offer several at once: TYMED_HGLOBAL with
// TYMED_ISTREAM is 5. An STGMEDIUM names just the one it holds.
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64
#define TYMED_NULL 0
#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8
#define DATADIR_GET 1
#define DATADIR_SET 2

typedef struct tagDVTARGETDEVICE DVTARGETDEVICE;
typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  // Copying the structure copies only this pointer, so both copies then refer to the same device
  // description.
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  // -1 stands for the whole of the data, which is the usual value.
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
  // Selects the valid member of the union below; reading another one would take a handle for a
  // pointer or the reverse.
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HANDLE hMetaFilePict;
    HENHMETAFILE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  // When not null, ReleaseStgMedium releases this object and leaves the freeing of the shared
  // storage to it; when null, the receiver owns the medium itself.
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

struct IEnumFORMATETC : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppenum) = 0;
};

// Declared by name only, which is enough because IDataObject uses just pointers to these types.
struct IAdviseSink;
struct IEnumSTATDATA;
struct IDataObject : IUnknown {
  // The object supplies the medium and the caller frees it with ReleaseStgMedium. In GetDataHere
  // the caller brings the medium and the object only fills it.
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  // With fRelease TRUE a successful call passes ownership of the medium to the object; otherwise
  // the caller still has to free it.
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                            DWORD* pdwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
typedef IDataObject* LPDATAOBJECT;

extern "C" PFAPI const IID IID_IEnumFORMATETC;
extern "C" PFAPI const IID IID_IDataObject;
STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pmedium);

namespace pf::com {
// A data object of the layer: holds media by format (SetData with fRelease TRUE takes the medium,
// FALSE copies it) and answers GetData with a copy; with no formats it answers DV_E_FORMATETC and
// offers an empty enumeration. The reference count starts at one.
PFAPI IDataObject* NewDataObject();
// An enumeration over a copy of `count` formats; the reference count starts at one.
PFAPI IEnumFORMATETC* NewFormatEnumerator(const FORMATETC* formats, ULONG count);
}  // namespace pf::com

// ---- Drag and drop ----
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
// The highest bit, combined with one of the effects above. DoDragDrop masks a target's answer with
// the allowed effects, so 0x80000001 against an allowed copy and move (3) comes out as plain copy.
#define DROPEFFECT_SCROLL 0x80000000
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#endif
// Outside the guard above because the platform's own key flags have no such name. Mouse messages
// use the same bit for the first extra button, so a key state built from their wParam cannot be
// read with this flag.
#define MK_ALT 0x0020

struct IDropSource : IUnknown {
  // Asked at the start of every round of the drag loop, before the target is looked up.
  // fEscapePressed is also TRUE when the loop has lost the mouse capture, so it does not prove
  // that a key was pressed.
  virtual HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) = 0;
  // Receives the effect already limited to what the source allows. Answering
  // DRAGDROP_S_USEDEFAULTCURSORS makes the loop set the cursor; with any other answer it leaves
  // the cursor alone.
  virtual HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD dwEffect) = 0;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : IUnknown {
  // On entry pdwEffect holds the allowed effects, on return the target's choice. If this fails the
  // window does not become current, so the next input over it calls DragEnter again and not
  // DragOver.
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  // Called when the drag moves off the window or is cancelled, and also in place of Drop when the
  // button is released while the current effect is none.
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  // Ends the visit without a DragLeave, so whatever DragEnter set up has to be cleaned up here
  // too.
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};
typedef IDropTarget* LPDROPTARGET;

extern "C" PFAPI const IID IID_IDropSource;
extern "C" PFAPI const IID IID_IDropTarget;
// Takes a reference on the target that lasts until RevokeDragDrop. A window holds one target at a
// time; a second call answers DRAGDROP_E_ALREADYREGISTERED and changes nothing.
STDAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget);
// Looks the handle up before asking whether it is still a window, so a registration can be removed
// even after its window was destroyed.
STDAPI RevokeDragDrop(HWND hwnd);
// DRAGDROP_S_DROP says only that the source ended the drag with a drop. With no willing target, or
// when Drop fails, the result is the same and *pdwEffect is DROPEFFECT_NONE, so check the effect
// before deleting moved data.
STDAPI DoDragDrop(LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect);

namespace pf::com {
// The usual drop source: Esc or the other button pressed too cancels, letting go of the button the
// drag was made with (left or right) drops.
// The reference count starts at one.
PFAPI IDropSource* NewDefaultDropSource();
// The effect a target usually chooses for the key state: copy with Ctrl held, else move, as far
// as `allowed` lets it.
PFAPI DWORD DefaultDropEffect(DWORD keys, DWORD allowed);
}  // namespace pf::com
