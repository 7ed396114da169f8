// The data source of dialog controls and the clipboard.
#include "paneler/transfer.h"

#include <pf/memory.h>
#include <pf/uiservices.h>

#include <cstring>

namespace paneler {

// Carries dialog controls between dialogs as a COM data object and through the clipboard. An
// object is in one of two states, told apart by its stream: with one it holds a list of controls
// as bytes, without one it is a request for a new control with a tool and a size. GetData and
// CopyDialogData hand out copies of the stream in global memory, and PasteDialogData builds a new
// object from such a copy.
const IID IID_RE_IDialogDragData = {0xC3DDE4E0, 0x1176, 0x101B, {0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02}};
// The same GUID as the interface ID above, as text. Programs that register the same name get the
// same format number, so a changed character would cut off the exchange with them.
const char kDialogClipboardFormat[] = "{C3DDE4E0-1176-101B-AFE9-04021C007002}";

namespace {

// The block is movable, as the clipboard requires, and belongs to the caller. Empty input still
// allocates one byte, because a movable block of size 0 is created discarded and has no memory to
// lock.
HGLOBAL CopyToGlobal(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// The medium is tested as a bit mask, so a caller that offers several media is accepted as long as
// global memory is among them.
bool OurFormat(const FORMATETC* f) {
  return f && f->cfFormat == DialogClipboardFormat() && (f->tymed & TYMED_HGLOBAL);
}

}  // namespace

UINT DialogClipboardFormat() {
  static const UINT format = RegisterClipboardFormatA(kDialogClipboardFormat);
  return format;
}

// TRUE makes the stream own its global memory, which goes away with the last reference to the
// stream.
CDialogDataSource::CDialogDataSource() { CreateStreamOnHGlobal(nullptr, TRUE, &stream_); }

// Creates no stream, and that is what marks the object as a request for a new control.
CDialogDataSource::CDialogDataSource(UINT tool, int width, int height, bool inPixels)
    : tool_(tool), size_{width, height}, inPixels_(inPixels) {}

CDialogDataSource::~CDialogDataSource() {
  if (stream_) stream_->Release();
}

HRESULT CDialogDataSource::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // IUnknown is answered with the IDataObject pointer each time, since COM compares objects by
  // that pointer. The casts matter because each interface base has its own address in the object.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
    *ppv = static_cast<IDataObject*>(this);
  } else if (IsEqualIID(riid, IID_RE_IDialogDragData)) {
    *ppv = static_cast<RE_IDialogDragData*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CDialogDataSource::Release() {
  // The count is copied first, as the member no longer exists after the delete.
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

// The length comes from the stream's Stat, because the global block behind it may be larger than
// what was written. The handle still belongs to the stream and must not be freed here.
std::vector<uint8_t> CDialogDataSource::Bytes() const {
  std::vector<uint8_t> bytes;
  HGLOBAL h = nullptr;
  if (!stream_ || FAILED(GetHGlobalFromStream(stream_, &h))) return bytes;
  STATSTG st{};
  if (FAILED(stream_->Stat(&st, STATFLAG_NONAME))) return bytes;
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
  bytes.assign(p, p + st.cbSize.QuadPart);
  GlobalUnlock(h);
  return bytes;
}

// Replaces the content: cut to 0, written from the start, then wound back so that the next reader
// begins at byte 0. The chain stops at the first failure, and a short write counts as one.
bool CDialogDataSource::SetBytes(const std::vector<uint8_t>& bytes) {
  if (!stream_) return false;
  ULARGE_INTEGER zero{};
  LARGE_INTEGER start{};
  ULONG written = 0;
  return SUCCEEDED(stream_->SetSize(zero)) && SUCCEEDED(stream_->Seek(start, STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(stream_->Write(bytes.data(), ULONG(bytes.size()), &written)) && written == bytes.size() &&
         SUCCEEDED(stream_->Seek(start, STREAM_SEEK_SET, nullptr));
}

HRESULT CDialogDataSource::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium) return E_POINTER;
  if (!stream_ || !OurFormat(format)) return DV_E_FORMATETC;
  HGLOBAL h = CopyToGlobal(Bytes());
  if (!h) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = h;
  // With no release object the receiver owns the block and frees it, which is why it gets a copy
  // and not the stream's own memory.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT CDialogDataSource::QueryGetData(FORMATETC* format) {
  return stream_ && OurFormat(format) ? S_OK : DV_E_FORMATETC;
}

HRESULT CDialogDataSource::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

// A request for a new control, or a direction other than DATADIR_GET, gets an enumerator with no
// formats rather than an error.
HRESULT CDialogDataSource::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  FORMATETC f{static_cast<CLIPFORMAT>(DialogClipboardFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  *out = pf::com::NewFormatEnumerator(&f, direction == DATADIR_GET && stream_ ? 1 : 0);
  return S_OK;
}

HRESULT CDialogDataSource::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CDialogDataSource::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CDialogDataSource::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// S_FALSE tells the caller to read the stream instead. Each output may be null when it is not
// wanted.
HRESULT CDialogDataSource::GetNewControl(UINT* tool, SIZE* size, BOOL* inPixels) {
  if (stream_) return S_FALSE;
  if (tool) *tool = tool_;
  if (size) *size = size_;
  if (inPixels) *inPixels = inPixels_;
  return S_OK;
}

bool ClipboardHasDialogData() { return IsClipboardFormatAvailable(DialogClipboardFormat()); }

// The clipboard keeps its block, so the bytes are copied before it is closed. The caller receives
// the object's one reference and must release it; null means no data or a failure.
CDialogDataSource* PasteDialogData() {
  if (!OpenClipboard(nullptr)) return nullptr;
  CDialogDataSource* source = nullptr;
  if (HGLOBAL h = GetClipboardData(DialogClipboardFormat())) {
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
    if (p) {
      std::vector<uint8_t> bytes(p, p + GlobalSize(h));
      GlobalUnlock(h);
      source = new CDialogDataSource();
      if (!source->SetBytes(bytes)) {
        source->Release();
        source = nullptr;
      }
    }
  }
  CloseClipboard();
  return source;
}

// The copy is made before the clipboard is opened, so running out of memory leaves the old content
// in place.
bool CopyDialogData(CDialogDataSource* source) {
  if (!source || !source->IsControlList()) return false;
  HGLOBAL h = CopyToGlobal(source->Bytes());
  if (!h) return false;
  if (!OpenClipboard(nullptr)) {
    GlobalFree(h);
    return false;
  }
  EmptyClipboard();
  bool ok = SetClipboardData(DialogClipboardFormat(), h) != nullptr;
  // After a successful call the system owns the block; only a refused one is still ours to free.
  if (!ok) GlobalFree(h);
  CloseClipboard();
  return ok;
}

}  // namespace paneler
