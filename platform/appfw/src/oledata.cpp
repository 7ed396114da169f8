// Data transfer: the data source a program fills, the receiving side's data object, and a
// window's drop target.
#include "appfw/oledoc.h"

#include <cstring>

// Moves data between programs by clipboard and drag and drop. A source stores its formats in a
// cache object and exposes it through a nested IDataObject that forwards to whatever cache is
// current. The receiving side wraps an IDataObject pointer and asks it for handles, media or
// files, with a flag that says whether the wrapper owes a Release. A drop target registers itself
// for one window, keeps the dragged object in such a wrapper from DragEnter until DragLeave or
// Drop, and turns the COM calls into overridable handlers.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

// ---- COleDataSource ---------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
  INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
END_INTERFACE_MAP()

COleDataSource::COleDataSource() : m_lpCache(pf::com::NewDataObject()) {}

COleDataSource::~COleDataSource() {
  if (m_lpCache) m_lpCache->Release();
}

void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  FORMATETC fmt = lpFormatEtc ? *lpFormatEtc : FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, lpStgMedium->tymed};
  // The separate argument wins over a format inside the caller's structure, so the entry is stored
  // under cfFormat.
  fmt.cfFormat = cfFormat;
  // TRUE hands the medium to the cache: after success the caller must neither free nor change it.
  if (FAILED(m_lpCache->SetData(&fmt, lpStgMedium, TRUE))) AfxThrowOleException(E_OUTOFMEMORY);
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = hGlobal;
  medium.pUnkForRelease = nullptr;
  CacheData(cfFormat, &medium, lpFormatEtc);
}

void COleDataSource::Empty() {
  if (m_lpCache) m_lpCache->Release();
  // The nested IDataObject reads m_lpCache on each call, so pointers already given out see the
  // new, empty cache.
  m_lpCache = pf::com::NewDataObject();
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, LPDROPSOURCE pDropSource) {
  // Either branch leaves one reference held here, the default source's own or one added to the
  // caller's, so a single Release below fits both.
  LPDROPSOURCE source = pDropSource;
  if (!source)
    source = pf::com::NewDefaultDropSource();
  else
    source->AddRef();
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = ::DoDragDrop(&m_xDataObject, source, dwEffects, &effect);
  source->Release();
  // A cancelled or failed drag reports no effect, whatever the target last wrote into the
  // variable.
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

IMPLEMENT_INTERFACE_PART_UNKNOWN(COleDataSource, DataObject)

HRESULT COleDataSource::XDataObject::GetData(FORMATETC* f, STGMEDIUM* m) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->m_lpCache->GetData(f, m);
}
HRESULT COleDataSource::XDataObject::GetDataHere(FORMATETC* f, STGMEDIUM* m) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->m_lpCache->GetDataHere(f, m);
}
HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* f) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->m_lpCache->QueryGetData(f);
}
HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->m_lpCache->GetCanonicalFormatEtc(in, out);
}
HRESULT COleDataSource::XDataObject::SetData(FORMATETC* f, STGMEDIUM* m, BOOL fRelease) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->m_lpCache->SetData(f, m, fRelease);
}
HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** e) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->m_lpCache->EnumFormatEtc(dir, e);
}
HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA** e) {
  // The out pointer is cleared even on refusal, so a caller can't release an uninitialized value.
  if (e) *e = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// ---- COleDataObject ---------------------------------------------------------------------------

COleDataObject::COleDataObject() = default;
COleDataObject::~COleDataObject() { Release(); }

// Takes over the caller's reference when bAutoRelease is TRUE, without adding one. With FALSE the
// object is only borrowed and must outlive the attachment.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

// No Release happens here: a reference that this wrapper owned passes to the caller.
LPDATAOBJECT COleDataObject::Detach() {
  LPDATAOBJECT d = m_lpDataObject;
  m_lpDataObject = nullptr;
  return d;
}

void COleDataObject::Release() {
  if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
  m_lpDataObject = nullptr;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef) {
  if (m_lpDataObject && bAddRef) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

namespace {
FORMATETC OleDataFormat(CLIPFORMAT cf, LPFORMATETC given, DWORD tymed) {
  FORMATETC f = given ? *given : FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
  // A given structure supplies aspect, index and media, but its clipboard format is replaced by
  // cf.
  f.cfFormat = cf;
  return f;
}
}  // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = OleDataFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_FILE);
  // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE is also a success code.
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject || !lpStgMedium) return FALSE;
  FORMATETC f = OleDataFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_FILE);
  return SUCCEEDED(m_lpDataObject->GetData(&f, lpStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return nullptr;
  FORMATETC f = OleDataFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
  // Forced even when the caller's structure names other media, since only a memory handle can be
  // returned.
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM m{};
  if (FAILED(m_lpDataObject->GetData(&f, &m)) || m.tymed != TYMED_HGLOBAL) {
    if (m.tymed) ::ReleaseStgMedium(&m);
    return nullptr;
  }
  // With no pUnkForRelease the receiver must free the medium, and that duty passes on with the
  // handle.
  if (!m.pUnkForRelease) return m.hGlobal;  // the copy is the caller's
  // Owned by someone else: a copy of our own.
  SIZE_T size = ::GlobalSize(m.hGlobal);
  // Stays null when memory runs out; the medium is still released and the caller gets null.
  HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy) {
    void* to = ::GlobalLock(copy);
    const void* from = ::GlobalLock(m.hGlobal);
    if (to && from) std::memcpy(to, from, size);
    ::GlobalUnlock(m.hGlobal);
    ::GlobalUnlock(copy);
  }
  ::ReleaseStgMedium(&m);
  return copy;
}

// Returns a new file object that the caller must delete, or null when the data can't be had as a
// stream or memory block.
CFile* COleDataObject::GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return nullptr;
  FORMATETC f = OleDataFormat(cfFormat, lpFormatEtc, TYMED_ISTREAM | TYMED_HGLOBAL);
  STGMEDIUM m{};
  if (FAILED(m_lpDataObject->GetData(&f, &m))) return nullptr;
  if (m.tymed == TYMED_ISTREAM) {
    // ReleaseStgMedium gives up the medium's reference, so the file needs one of its own.
    m.pstm->AddRef();
    auto* file = new COleStreamFile(m.pstm);
    ::ReleaseStgMedium(&m);
    return file;
  }
  if (m.tymed == TYMED_HGLOBAL) {
    // GlobalSize may exceed the size first asked for, so the file can end with a few padding
    // bytes.
    SIZE_T size = ::GlobalSize(m.hGlobal);
    auto* file = new CMemFile;
    if (const void* from = ::GlobalLock(m.hGlobal)) {
      file->Write(from, (UINT)size);
      ::GlobalUnlock(m.hGlobal);
    }
    // Writing left the position at the end; a reader would otherwise get nothing.
    file->SeekToBegin();
    ::ReleaseStgMedium(&m);
    return file;
  }
  ::ReleaseStgMedium(&m);
  return nullptr;
}

// ---- COleDropTarget ---------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
  INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

COleDropTarget::COleDropTarget() = default;
COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd) {
  // One target serves one window at a time: a second Register fails until Revoke clears m_hWnd.
  if (!pWnd || !pWnd->m_hWnd || m_hWnd) return FALSE;
  if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget))) return FALSE;
  m_hWnd = pWnd->m_hWnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (!m_hWnd) return;
  ::RevokeDragDrop(m_hWnd);
  m_hWnd = nullptr;
  m_dataObject.Release();
}

// The default handlers refuse everything, so a derived class must override them to accept data.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

// OLE passes screen coordinates; handlers receive client coordinates of the registered window.
CPoint COleDropTarget::ClientPoint(POINTL pt) const {
  POINT p{pt.x, pt.y};
  if (m_hWnd) ::ScreenToClient(m_hWnd, &p);
  return CPoint(p.x, p.y);
}

IMPLEMENT_INTERFACE_PART_UNKNOWN(COleDropTarget, DropTarget)

HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_INVALIDARG;
  // Attach with TRUE will release the object later, so a reference is taken first to balance it.
  if (pDataObj) pDataObj->AddRef();
  pThis->m_dataObject.Attach(pDataObj, TRUE);
  CWnd* wnd = CWnd::FromHandle(pThis->m_hWnd);
  DROPEFFECT e = pThis->OnDragEnter(wnd, &pThis->m_dataObject, grfKeyState, pThis->ClientPoint(pt));
  // Only effects that the source allows survive. A handler answering copy or move (1 | 2 = 3) to a
  // source that allows copy (1) yields 1.
  pThis->m_dwLastEffect = e & *pdwEffect;
  *pdwEffect = pThis->m_dwLastEffect;
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_INVALIDARG;
  CWnd* wnd = CWnd::FromHandle(pThis->m_hWnd);
  // DragOver brings no data object, so the handler gets the one kept since DragEnter.
  DROPEFFECT e = pThis->OnDragOver(wnd, &pThis->m_dataObject, grfKeyState, pThis->ClientPoint(pt));
  pThis->m_dwLastEffect = e & *pdwEffect;
  *pdwEffect = pThis->m_dwLastEffect;
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragLeave() {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  pThis->OnDragLeave(CWnd::FromHandle(pThis->m_hWnd));
  pThis->m_dataObject.Release();
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_INVALIDARG;
  if (pDataObj) pDataObj->AddRef();
  pThis->m_dataObject.Attach(pDataObj, TRUE);
  CWnd* wnd = CWnd::FromHandle(pThis->m_hWnd);
  CPoint point = pThis->ClientPoint(pt);
  // The last answer of DragOver, asked once more at the drop point.
  DROPEFFECT e = pThis->OnDragOver(wnd, &pThis->m_dataObject, grfKeyState, point) & *pdwEffect;
  // The handler runs only with an allowed effect, and its refusal turns the result into none.
  if (e != DROPEFFECT_NONE && !pThis->OnDrop(wnd, &pThis->m_dataObject, e, point)) e = DROPEFFECT_NONE;
  // A drop that came to nothing ends like a departure, so handlers can remove their drag feedback
  // in OnDragLeave.
  if (e == DROPEFFECT_NONE) pThis->OnDragLeave(wnd);
  *pdwEffect = e;
  // Released after the handlers, which read the data through this wrapper.
  pThis->m_dataObject.Release();
  return S_OK;
}
