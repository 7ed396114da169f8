// Interface maps: the component interfaces of a command target.
//
// A class that answers component interfaces declares DECLARE_INTERFACE_MAP() and one nested part
// per interface between BEGIN_INTERFACE_PART(local, IInterface) and END_INTERFACE_PART(local); the
// part is a member m_x<local> of class X<local> whose methods the class implements, starting each
// with METHOD_PROLOGUE(class, local) to reach the object as pThis. The map itself lists the parts
// by identifier:
//
//   BEGIN_INTERFACE_MAP(CMyItem, CCmdTarget)
//     INTERFACE_PART(CMyItem, IID_IMySite, MySite)
//   END_INTERFACE_MAP()
//
// A query walks the class's map, then its base's. Every part hands its references and queries to
// the object (ExternalAddRef, ExternalRelease, ExternalQueryInterface): the object has one count
// and one unknown whatever part is asked. INTERFACE_AGGREGATE(class, member) names an IUnknown*
// member holding an aggregated object's inner unknown: identifiers no part answers are asked of it.
#pragma once

#include <cstddef>

#include <pf/com.h>

struct AFX_INTERFACEMAP_ENTRY {
  const void* piid;  // the interface's IID; NULL for an aggregate's entry (and the end)
  size_t nOffset;    // the part's offset in the object (for an aggregate: of its IUnknown* member)
};

struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP* (PASCAL* pfnGetBaseMap)();
  const AFX_INTERFACEMAP_ENTRY* pEntry;  // ends with {NULL, (size_t)-1}
};

#define DECLARE_INTERFACE_MAP()                                   \
 protected:                                                       \
  static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();    \
  const AFX_INTERFACEMAP* GetInterfaceMap() const override;       \
                                                                  \
 public:

// The offsets of nested parts are taken with offsetof on classes that are not standard-layout;
// the compiler supports that for classes without virtual bases, which command targets are.
#define AFX_PRIVATE_OFFSET_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define AFX_PRIVATE_OFFSET_END _Pragma("GCC diagnostic pop")

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                             \
  const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
  const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() {                          \
    typedef theClass ThisClass;                                                            \
    typedef theBase TheBaseClass;                                                          \
    AFX_PRIVATE_OFFSET_BEGIN                                                               \
    static const AFX_INTERFACEMAP_ENTRY entries[] = {

#define INTERFACE_PART(theClass, iid, localClass) {&(iid), offsetof(theClass, m_x##localClass)},

#define INTERFACE_AGGREGATE(theClass, theAggr) {nullptr, offsetof(theClass, theAggr)},

#define END_INTERFACE_MAP()                                                              \
  {nullptr, (size_t)-1}};                                                                \
    AFX_PRIVATE_OFFSET_END                                                               \
    static const AFX_INTERFACEMAP map = {&TheBaseClass::GetThisInterfaceMap, &entries[0]}; \
    (void)sizeof(ThisClass);                                                             \
    return &map;                                                                         \
  }

// A nested part: class X<localClass> derived from the interface, its IUnknown methods declared.
// The interface's own methods are declared between the two macros (STDMETHOD forms or plainly).
#define BEGIN_INTERFACE_PART(localClass, baseClass)                                   \
  class X##localClass : public baseClass {                                           \
   public:                                                                           \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObj) override;    \
    ULONG STDMETHODCALLTYPE AddRef() override;                                       \
    ULONG STDMETHODCALLTYPE Release() override;

#define END_INTERFACE_PART(localClass) \
  }                                    \
  m_x##localClass;                     \
  friend class X##localClass;

// Inside a method of a nested part: pThis is the object the part belongs to.
#define METHOD_PROLOGUE(theClass, localClass)                                                        \
  AFX_PRIVATE_OFFSET_BEGIN                                                                           \
  theClass* pThis = reinterpret_cast<theClass*>(reinterpret_cast<BYTE*>(this) - offsetof(theClass, m_x##localClass)); \
  AFX_PRIVATE_OFFSET_END                                                                             \
  (void)pThis;
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_PROLOGUE_EX_(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

// The usual IUnknown methods of a nested part: everything handed to the object.
#define IMPLEMENT_INTERFACE_PART_UNKNOWN(theClass, localClass)                                   \
  ULONG STDMETHODCALLTYPE theClass::X##localClass::AddRef() {                                    \
    METHOD_PROLOGUE(theClass, localClass)                                                        \
    return pThis->ExternalAddRef();                                                              \
  }                                                                                              \
  ULONG STDMETHODCALLTYPE theClass::X##localClass::Release() {                                   \
    METHOD_PROLOGUE(theClass, localClass)                                                        \
    return pThis->ExternalRelease();                                                             \
  }                                                                                              \
  HRESULT STDMETHODCALLTYPE theClass::X##localClass::QueryInterface(REFIID iid, void** ppvObj) { \
    METHOD_PROLOGUE(theClass, localClass)                                                        \
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);                                 \
  }
