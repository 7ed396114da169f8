// Data objects: the layer's own data object and format enumerator, and ReleaseStgMedium.
#include <atomic>
#include <cstring>
#include <vector>

#include "lockbytes.h"
#include "pf/com.h"

namespace pf::com {
namespace {

// Works on its own copy of the formats, so data set on the object after the enumerator was made
// does not show up in it. FORMATETC is copied member by member, so a ptd pointer would be shared.
class FormatEnum final : public pf::com::RefCounted<IEnumFORMATETC> {
 public:
  explicit FormatEnum(std::vector<FORMATETC> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IEnumFORMATETC});
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* out, ULONG* fetched) override {
    // The count may be left out only when at most one item is asked for, because S_OK or S_FALSE
    // then already tells whether it came.
    if (!out || (celt > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < celt && at_ < items_.size()) out[n++] = items_[at_++];
    if (fetched) *fetched = n;
    // With two items left, Next(4) stores both, sets fetched to 2 and returns S_FALSE.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    // at_ does not pass the size, so this cannot wrap. With one item left, Skip(3) moves by one
    // and returns S_FALSE.
    size_t left = items_.size() - at_;
    at_ += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    auto* e = new FormatEnum(items_);
    // The clone goes on from the current position, and the two then move independently.
    e->at_ = at_;
    *out = e;
    return S_OK;
  }

 private:
  std::vector<FORMATETC> items_;
  size_t at_ = 0;
};

HGLOBAL CopyGlobal(HGLOBAL h) {
  SIZE_T n = GlobalSize(h);
  // A movable block of size zero would be created discarded, with no memory to lock, so an empty
  // source gets one byte.
  HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
  if (!c) return nullptr;
  const void* from = GlobalLock(h);
  void* to = GlobalLock(c);
  if (from && to && n) std::memcpy(to, from, n);
  GlobalUnlock(c);
  GlobalUnlock(h);
  return c;
}

// A copy of a medium the caller owns: global memory is copied; a stream or storage is handed out
// as another reference to the same object.
HRESULT CopyMedium(const STGMEDIUM& from, STGMEDIUM* to) {
  // Clearing also sets pUnkForRelease to null, so the copy is later freed by its own kind and not
  // through the source's owner.
  std::memset(to, 0, sizeof *to);
  to->tymed = from.tymed;
  switch (from.tymed) {
    case TYMED_HGLOBAL:
      to->hGlobal = CopyGlobal(from.hGlobal);
      return to->hGlobal ? S_OK : E_OUTOFMEMORY;
    case TYMED_ISTREAM:
      to->pstm = from.pstm;
      // Both holders share one stream and therefore one seek position.
      if (to->pstm) to->pstm->AddRef();
      return S_OK;
    case TYMED_ISTORAGE:
      to->pstg = from.pstg;
      if (to->pstg) to->pstg->AddRef();
      return S_OK;
    case TYMED_NULL:
      return S_OK;
    // A value combining several kinds lands here too. Resetting tymed lets the caller pass the
    // failed result to ReleaseStgMedium with nothing freed.
    default:
      to->tymed = TYMED_NULL;
      return DV_E_TYMED;
  }
}

// Holds at most one item per clipboard format, aspect and lindex, and owns the medium in each.
// SetData keeps that rule, and the other methods look items up through Find.
class DataObject final : public pf::com::RefCounted<IDataObject> {
 public:
  ~DataObject() {
    for (auto& e : items_) ReleaseStgMedium(&e.medium);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IDataObject});
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* fmt, STGMEDIUM* medium) override {
    if (!fmt || !medium) return E_INVALIDARG;
    // Cleared before the lookup, so a refusal leaves an empty medium. On success the caller owns
    // the result and ends it with ReleaseStgMedium.
    std::memset(medium, 0, sizeof *medium);
    Item* it = Find(*fmt);
    if (!it) return DV_E_FORMATETC;
    return CopyMedium(it->medium, medium);
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* fmt, STGMEDIUM* medium) override {
    if (!fmt || !medium) return E_INVALIDARG;
    Item* it = Find(*fmt);
    if (!it) return DV_E_FORMATETC;
    // The caller brings the storage here, so its kind must be the stored one; unlike GetData,
    // nothing is allocated.
    if (medium->tymed != it->medium.tymed) return DV_E_TYMED;
    if (medium->tymed == TYMED_ISTREAM) {
      IStream* from = it->medium.pstm;
      LARGE_INTEGER zero = {};
      // CopyTo starts at the current position, which another holder of this stream may have moved.
      from->Seek(zero, STREAM_SEEK_SET, nullptr);
      ULARGE_INTEGER all;
      // The largest count means up to the end of the stream.
      all.QuadPart = ~0ull;
      return from->CopyTo(medium->pstm, all, nullptr, nullptr);
    }
    if (medium->tymed == TYMED_ISTORAGE) return it->medium.pstg->CopyTo(0, nullptr, nullptr, medium->pstg);
    if (medium->tymed == TYMED_HGLOBAL) {
      SIZE_T n = GlobalSize(it->medium.hGlobal);
      // A larger block is accepted; the first n bytes are filled and the rest keeps its contents.
      if (GlobalSize(medium->hGlobal) < n) return STG_E_MEDIUMFULL;
      std::memcpy(GlobalLock(medium->hGlobal), GlobalLock(it->medium.hGlobal), n);
      GlobalUnlock(it->medium.hGlobal);
      GlobalUnlock(medium->hGlobal);
      return S_OK;
    }
    return DV_E_TYMED;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* fmt) override {
    if (!fmt) return E_INVALIDARG;
    return Find(*fmt) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
    if (!in || !out) return E_INVALIDARG;
    *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  // With release set, the object takes over the medium as it is, with its pUnkForRelease, and the
  // caller must not free it. Otherwise it keeps a copy, and a failed copy returns before anything
  // stored has changed.
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* fmt, STGMEDIUM* medium, BOOL release) override {
    if (!fmt || !medium) return E_INVALIDARG;
    STGMEDIUM kept;
    if (release) {
      kept = *medium;
    } else {
      HRESULT hr = CopyMedium(*medium, &kept);
      if (FAILED(hr)) return hr;
    }
    FORMATETC f = *fmt;
    f.ptd = nullptr;
    // The format may name several kinds, but the item records the one really held. Given
    // TYMED_HGLOBAL | TYMED_ISTREAM with global memory, it stores TYMED_HGLOBAL, and a later
    // request for a stream alone is refused.
    f.tymed = kept.tymed;
    for (auto& e : items_)
      if (e.format.cfFormat == f.cfFormat && e.format.dwAspect == f.dwAspect && e.format.lindex == f.lindex) {
        // tymed is not part of the match, so a stream can replace global memory for the same
        // format. The item keeps its place in the enumeration order.
        ReleaseStgMedium(&e.medium);
        e.format = f;
        e.medium = kept;
        return S_OK;
      }
    items_.push_back({f, kept});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (auto& e : items_) formats.push_back(e.format);
    *out = new FormatEnum(std::move(formats));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  struct Item {
    FORMATETC format;
    STGMEDIUM medium;
  };
  // The request's tymed is a mask, and one common bit is enough. A lindex of -1 takes the first
  // matching item, while any other value must be equal. The pointer goes into items_, so it holds
  // only until the next push_back.
  Item* Find(const FORMATETC& f) {
    for (auto& e : items_)
      if (e.format.cfFormat == f.cfFormat && (e.format.tymed & f.tymed) && e.format.dwAspect == f.dwAspect &&
          (f.lindex == -1 || f.lindex == e.format.lindex))
        return &e;
    return nullptr;
  }
  std::vector<Item> items_;
};

}  // namespace

IDataObject* NewDataObject() { return new DataObject; }

// Copies the array, so the caller may free it afterwards. A null pointer with count 0 gives an
// empty enumerator.
IEnumFORMATETC* NewFormatEnumerator(const FORMATETC* formats, ULONG count) {
  return new FormatEnum(std::vector<FORMATETC>(formats, formats + count));
}

}  // namespace pf::com

STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM m) {
  if (!m) return;
  if (m->pUnkForRelease) {
    // The object that gave the medium frees it.
    m->pUnkForRelease->Release();
  } else {
    switch (m->tymed) {
      case TYMED_HGLOBAL:
        if (m->hGlobal) GlobalFree(m->hGlobal);
        break;
      case TYMED_ISTREAM:
        if (m->pstm) m->pstm->Release();
        break;
      case TYMED_ISTORAGE:
        if (m->pstg) m->pstg->Release();
        break;
      case TYMED_FILE:
        // The name only: the file stays where it is.
        CoTaskMemFree(m->lpszFileName);
        break;
      case TYMED_GDI:
        if (m->hBitmap) DeleteObject(m->hBitmap);
        break;
      default:
        break;
    }
  }
  // Clearing the medium makes a second call on it do nothing.
  std::memset(m, 0, sizeof *m);
  m->tymed = TYMED_NULL;
}
