// Component interfaces of command targets: the interface-map walk, the object's one reference
// count and its inner unknown for aggregation.
#include "appfw/cmdtarget.h"

const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap() {
  static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, (size_t)-1}};
  static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

BOOL CCmdTarget::OnCreateAggregates() { return TRUE; }

LPUNKNOWN CCmdTarget::GetInterfaceHook(const void*) { return nullptr; }

void CCmdTarget::EnableAggregation() { m_bAggregation = TRUE; }

LPUNKNOWN CCmdTarget::SetOuterUnknown(LPUNKNOWN pOuter) {
  if (!m_bAggregation) return nullptr;
  m_pOuterUnknown = pOuter;
  return &m_xInnerUnknown;
}

void CCmdTarget::OnFinalRelease() { delete this; }

LPUNKNOWN CCmdTarget::GetInterface(const void* iid) {
  const IID& wanted = *static_cast<const IID*>(iid);
  if (LPUNKNOWN hooked = GetInterfaceHook(iid)) return hooked;
  BYTE* self = reinterpret_cast<BYTE*>(this);
  const bool unknown = IsEqualGUID(wanted, IID_IUnknown);
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e->nOffset != (size_t)-1; ++e) {
      if (!e->piid) continue;  // an aggregate: asked after the parts
      if (unknown || IsEqualGUID(wanted, *static_cast<const IID*>(e->piid)))
        return reinterpret_cast<LPUNKNOWN>(self + e->nOffset);
    }
  }
  if (unknown) return &m_xInnerUnknown;  // an object without parts is known by its inner unknown
  return nullptr;
}

LPUNKNOWN CCmdTarget::QueryAggregates(const void* iid) {
  const IID& wanted = *static_cast<const IID*>(iid);
  BYTE* self = reinterpret_cast<BYTE*>(this);
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e->nOffset != (size_t)-1; ++e) {
      if (e->piid) continue;
      LPUNKNOWN inner = *reinterpret_cast<LPUNKNOWN*>(self + e->nOffset);
      void* got = nullptr;
      if (inner && inner->QueryInterface(wanted, &got) == S_OK && got) return static_cast<LPUNKNOWN>(got);
    }
  }
  return nullptr;
}

DWORD CCmdTarget::InternalAddRef() { return (DWORD)++m_dwRef; }

DWORD CCmdTarget::InternalRelease() {
  if (m_dwRef == 0) return 0;  // released too often: leave the object alone
  long left = --m_dwRef;
  if (left == 0) {
    m_dwRef = 1;  // a query or reference taken while it goes does not release it again
    OnFinalRelease();
    return 0;
  }
  return (DWORD)left;
}

DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (!ppvObj) return (DWORD)E_POINTER;
  *ppvObj = nullptr;
  if (!m_bAggregatesMade) {
    m_bAggregatesMade = TRUE;
    if (!OnCreateAggregates()) return (DWORD)E_NOINTERFACE;
  }
  // The reference goes through the part handed out: an aggregated object's parts count on the
  // outer object, so a query through the inner unknown leaves the object's own count alone.
  if (LPUNKNOWN part = GetInterface(iid)) {
    *ppvObj = part;
    part->AddRef();
    return (DWORD)S_OK;
  }
  // An aggregate's answer already carries its reference (counted on this object through the
  // aggregate's controlling unknown, which is this object's).
  if (LPUNKNOWN aggr = QueryAggregates(iid)) {
    *ppvObj = aggr;
    return (DWORD)S_OK;
  }
  return (DWORD)E_NOINTERFACE;
}

DWORD CCmdTarget::ExternalAddRef() {
  if (m_pOuterUnknown) return m_pOuterUnknown->AddRef();
  return InternalAddRef();
}

DWORD CCmdTarget::ExternalRelease() {
  if (m_pOuterUnknown) return m_pOuterUnknown->Release();
  return InternalRelease();
}

DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (m_pOuterUnknown) return (DWORD)m_pOuterUnknown->QueryInterface(*static_cast<const IID*>(iid), ppvObj);
  return InternalQueryInterface(iid, ppvObj);
}

LPUNKNOWN CCmdTarget::GetControllingUnknown() {
  if (m_pOuterUnknown) return m_pOuterUnknown;
  return GetInterface(&IID_IUnknown);
}

// The inner unknown: the object's own count and parts, whoever controls it.
static CCmdTarget* InterfaceMapOwnerOfInner(IUnknown* inner, size_t offset) {
  return reinterpret_cast<CCmdTarget*>(reinterpret_cast<BYTE*>(inner) - offset);
}

HRESULT STDMETHODCALLTYPE CCmdTarget::XInnerUnknown::QueryInterface(REFIID iid, void** ppvObj) {
  AFX_PRIVATE_OFFSET_BEGIN
  CCmdTarget* owner = InterfaceMapOwnerOfInner(this, offsetof(CCmdTarget, m_xInnerUnknown));
  AFX_PRIVATE_OFFSET_END
  if (!ppvObj) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *ppvObj = this;
    owner->InternalAddRef();
    return S_OK;
  }
  return (HRESULT)owner->InternalQueryInterface(&iid, ppvObj);
}

ULONG STDMETHODCALLTYPE CCmdTarget::XInnerUnknown::AddRef() {
  AFX_PRIVATE_OFFSET_BEGIN
  CCmdTarget* owner = InterfaceMapOwnerOfInner(this, offsetof(CCmdTarget, m_xInnerUnknown));
  AFX_PRIVATE_OFFSET_END
  return owner->InternalAddRef();
}

ULONG STDMETHODCALLTYPE CCmdTarget::XInnerUnknown::Release() {
  AFX_PRIVATE_OFFSET_BEGIN
  CCmdTarget* owner = InterfaceMapOwnerOfInner(this, offsetof(CCmdTarget, m_xInnerUnknown));
  AFX_PRIVATE_OFFSET_END
  return owner->InternalRelease();
}
