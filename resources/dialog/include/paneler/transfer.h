// Dialog controls on the clipboard and in drags: the data source that carries either a stream of
// controls (the clipboard and drag stream of the document) or a request for a new control of a
// palette tool, its private interface, and the clipboard format registered by the text of that
// interface's ID.
#pragma once

#include <pf/com.h>

#include <cstdint>
#include <vector>

namespace paneler {

// {C3DDE4E0-1176-101B-AFE9-04021C007002}
extern const IID IID_RE_IDialogDragData;
extern const char kDialogClipboardFormat[];

struct RE_IDialogDragData : IUnknown {
  // TRUE when the source carries a stream of controls.
  virtual BOOL STDMETHODCALLTYPE IsControlList() = 0;
  // S_OK with the tool, size and size-in-pixels flag of a new-control request; S_FALSE for a
  // stream of controls.
  virtual HRESULT STDMETHODCALLTYPE GetNewControl(UINT* tool, SIZE* size, BOOL* inPixels) = 0;
  // The stream (no reference added); null for a new-control request.
  virtual IStream* STDMETHODCALLTYPE GetStream() = 0;
};

class CDialogDataSource : public IDataObject, public RE_IDialogDragData {
 public:
  // A source of controls over an empty memory stream.
  CDialogDataSource();
  // A request for a new control of `tool`.
  CDialogDataSource(UINT tool, int width, int height, bool inPixels);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;

  BOOL STDMETHODCALLTYPE IsControlList() override { return stream_ != nullptr; }
  HRESULT STDMETHODCALLTYPE GetNewControl(UINT* tool, SIZE* size, BOOL* inPixels) override;
  IStream* STDMETHODCALLTYPE GetStream() override { return stream_; }

  // The stream's bytes, and replacing them.
  std::vector<uint8_t> Bytes() const;
  bool SetBytes(const std::vector<uint8_t>& bytes);

 private:
  virtual ~CDialogDataSource();
  ULONG refs_ = 1;
  IStream* stream_ = nullptr;
  UINT tool_ = UINT(-1);
  SIZE size_{};
  bool inPixels_ = false;
};

UINT DialogClipboardFormat();
bool ClipboardHasDialogData();
// A source holding the clipboard's dialog data (the caller releases it), or null.
CDialogDataSource* PasteDialogData();
// Puts the source's stream on the clipboard; false when it cannot.
bool CopyDialogData(CDialogDataSource* source);

}  // namespace paneler
