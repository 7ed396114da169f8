// The per-thread list of handle maps and the idle-time cleanup of their temporaries.
#include "appfw/handlemap.h"

namespace {
thread_local CHandleMapBase* t_handleMapFirst = nullptr;
}

CHandleMapBase::CHandleMapBase() : m_pNextMap(t_handleMapFirst) { t_handleMapFirst = this; }

CHandleMapBase::~CHandleMapBase() {
  for (CHandleMapBase** pp = &t_handleMapFirst; *pp != nullptr; pp = &(*pp)->m_pNextMap) {
    if (*pp == this) {
      *pp = m_pNextMap;
      break;
    }
  }
}

void AFXAPI AfxDeleteTempObjects() {
  for (CHandleMapBase* p = t_handleMapFirst; p != nullptr; p = p->m_pNextMap) {
    p->DeleteTemp();
  }
}
