// CObject and run-time class information: class names, base classes, dynamic creation by name and
// serialisation with schema numbers.
#pragma once

#include "appfw/config.h"

class CObject;
class CArchive;
class CDumpContext;

// A schema number ORed with this flag lets one class read every older schema of its objects
// (the object's Serialize asks the archive for the number with GetObjectSchema).
#define VERSIONABLE_SCHEMA (0x80000000)

struct APPFW_API CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                     // 0xFFFF: the class is not serialisable
  CObject* (*m_pfnCreateObject)();    // NULL: the class cannot be created dynamically
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;        // the list of every class a module registered

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // Classes by name: every class that was implemented with one of the IMPLEMENT_ macros.
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
  static CObject* CreateObject(LPCSTR lpszClassName);

  // Writing and reading the class tag of an archive: its schema, name length and name.
  void Store(CArchive& ar) const;
  static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Links a class into the list of classes by name for the lifetime of the module that holds it.
struct APPFW_API AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
  ~AFX_CLASSINIT();
  CRuntimeClass* m_pClass;
};

class APPFW_API CObject {
public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();

  BOOL IsSerializable() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  static CRuntimeClass classCObject;

protected:
  CObject();

private:
  // Objects are not copied unless a class says how.
  CObject(const CObject&) = delete;
  void operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)   \
public:                               \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                 \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), (UINT)(wSchema), \
                                                 pfnNew, RUNTIME_CLASS(base_class_name), nullptr}; \
  static AFX_CLASSINIT _afx_init_##class_name(RUNTIME_CLASS(class_name));                        \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                  \
  CObject* class_name::CreateObject() { return new class_name; }         \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// A serialisable class: its objects are written with their class tag and schema number, and
// read back as new objects of the class. Needs appfw/archive.h where it is used.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                              \
  CObject* class_name::CreateObject() { return new class_name; }                           \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
  __attribute__((unused)) CArchive& operator>>(CArchive& ar, class_name*& pOb) {           \
    pOb = (class_name*)ar.ReadObject(RUNTIME_CLASS(class_name));                           \
    return ar;                                                                             \
  }

// Cast with a run-time check: NULL when the object is not of the class.
#define DYNAMIC_DOWNCAST(class_name, object) ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
APPFW_API CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);

// Whether a pointer may be read or written for the given number of bytes (the platform's checks).
APPFW_API BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT nBytes, BOOL bReadWrite = TRUE);
APPFW_API BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength = -1);
