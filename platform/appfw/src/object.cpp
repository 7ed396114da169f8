// CObject and the list of run-time classes by name.
#include "appfw/object.h"

#include <string.h>

#include <mutex>

namespace {
// Keeps the run-time descriptions of classes in one linked list and answers type questions from
// them. An AFX_CLASSINIT object puts its class into the list when built and takes it out when
// destroyed, and FromName searches the list, all under one lock. Type tests go another way:
// IsKindOf takes the object's CRuntimeClass and follows the base pointers, without the lock.
std::mutex g_objectClassLock;
CRuntimeClass* g_objectFirstClass = nullptr;
}  // namespace

// Schema 0xFFFF is what IsSerializable reads as "no". The null base pointer ends the walk in
// IsDerivedFrom.
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static AFX_CLASSINIT _afx_init_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass) {
  std::lock_guard<std::mutex> lock(g_objectClassLock);
  // New classes go to the front, so of two with the same name FromName finds the later one.
  pNewClass->m_pNextClass = g_objectFirstClass;
  g_objectFirstClass = pNewClass;
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
  // A module that goes away takes its classes out of the list.
  std::lock_guard<std::mutex> lock(g_objectClassLock);
  for (CRuntimeClass** pp = &g_objectFirstClass; *pp != nullptr; pp = &(*pp)->m_pNextClass) {
    if (*pp == m_pClass) {
      *pp = m_pClass->m_pNextClass;
      break;
    }
  }
}

CObject* CRuntimeClass::CreateObject() {
  if (m_pfnCreateObject == nullptr) {
    return nullptr;
  }
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
    // Compares addresses and not names; a class counts as derived from itself.
    if (p == pBaseClass) {
      return TRUE;
    }
  }
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_objectClassLock);
  for (CRuntimeClass* p = g_objectFirstClass; p != nullptr; p = p->m_pNextClass) {
    if (strcmp(p->m_lpszClassName, lpszClassName) == 0) {
      return p;
    }
  }
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  // The lock is free again once FromName returns, so the new object's constructor may use the
  // list.
  CRuntimeClass* p = FromName(lpszClassName);
  return p == nullptr ? nullptr : p->CreateObject();
}

CObject::CObject() = default;

CObject::~CObject() = default;

CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext&) const {}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
  if (pObject != nullptr && pObject->IsKindOf(pClass)) {
    return pObject;
  }
  return nullptr;
}

BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT nBytes, BOOL bReadWrite) {
  if (lp == nullptr) {
    return FALSE;
  }
  if (nBytes == 0) {
    return TRUE;
  }
  if (IsBadReadPtr(lp, nBytes)) {
    return FALSE;
  }
  return !bReadWrite || !IsBadWritePtr(const_cast<void*>(lp), nBytes);
}

BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength) {
  if (lpsz == nullptr) {
    return FALSE;
  }
  // A negative length means no limit: the check then runs to the terminator.
  return !IsBadStringPtrA(lpsz, nLength < 0 ? (UINT_PTR)-1 : (UINT_PTR)nLength);
}
