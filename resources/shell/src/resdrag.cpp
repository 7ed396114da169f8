// Whole resources dragged between browser views (and within one): the data source holding a
// resource's transfer stream behind the shell's resource-data interface, the watch after a press
// that decides whether a drag starts, and the view's drop target.
#include <cstdlib>

#include "multidoc.h"
#include "shell_res.h"

namespace atelier {

namespace {

// {654b6c20-0dae-101b-afe9-04021c007002}: how a drop target in this process reaches the stream of
// a dragged resource (the data object offers no clipboard format of its own).
const IID IID_RE_IResourceData = {0x654b6c20, 0x0dae, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

struct RE_IResourceData : IUnknown {
  // The transfer stream (no added reference).
  virtual IStream* STDMETHODCALLTYPE GetStream() = 0;
};

// A resource's transfer stream, written when the source is made and rewound; none when the
// resource could not be written.
class CResourceDataSource : public COleDataSource {
 public:
  CResourceDataSource(CMultiDocument* doc, CResourceItem* item) {
    if (CreateStreamOnHGlobal(nullptr, TRUE, &m_stream) != S_OK) {
      m_stream = nullptr;
      return;
    }
    if (!doc->WriteTransferStream(item, m_stream)) {
      m_stream->Release();
      m_stream = nullptr;
      return;
    }
    LARGE_INTEGER start{};
    m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  ~CResourceDataSource() override {
    if (m_stream) m_stream->Release();
  }
  BOOL HasStream() const { return m_stream != nullptr; }

 protected:
  IStream* m_stream = nullptr;
  LPUNKNOWN GetInterfaceHook(const void* iid) override {
    if (IsEqualIID(*static_cast<const IID*>(iid), IID_RE_IResourceData)) return &m_xResourceData;
    return COleDataSource::GetInterfaceHook(iid);
  }

  BEGIN_INTERFACE_PART(ResourceData, RE_IResourceData)
    IStream* STDMETHODCALLTYPE GetStream() override;
  END_INTERFACE_PART(ResourceData)
};

IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceDataSource, ResourceData)

IStream* CResourceDataSource::XResourceData::GetStream() {
  METHOD_PROLOGUE(CResourceDataSource, ResourceData)
  return pThis->m_stream;
}

// The stream of a dragged resource (a new reference, rewound), or null when the data is not one.
IStream* DraggedStream(COleDataObject* data) {
  IDataObject* object = data ? data->GetIDataObject(FALSE) : nullptr;
  RE_IResourceData* resource = nullptr;
  if (!object || object->QueryInterface(IID_RE_IResourceData, reinterpret_cast<void**>(&resource)) != S_OK || !resource)
    return nullptr;
  IStream* stream = resource->GetStream();
  if (stream) {
    stream->AddRef();
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  resource->Release();
  return stream;
}

}  // namespace

BOOL CBrowserView::DragStarts(CPoint press, CPoint at) {
  return std::abs(at.x - press.x) > 3 && std::abs(at.y - press.y) > 3;
}

BOOL CBrowserView::WatchForDrag(CPoint press) {
  SetCapture();
  BOOL drag = FALSE;
  MSG msg;
  while (::GetCapture() == m_hWnd) {
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == m_hWnd) {
      const CPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
      if (DragStarts(press, at)) {
        drag = TRUE;
        break;
      }
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  return drag;
}

void CBrowserView::BeginDrag() {
  auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument());
  CResourceItem* item = m_pSelected;
  if (!doc || !item) return;
  auto* source = new CResourceDataSource(doc, item);
  if (!source->HasStream()) {
    source->InternalRelease();
    AfxMessageBox(IDS_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_bDragStarted = TRUE;
  const DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  // Moved into another document: it leaves this one (a move onto this view cleared the flag).
  if (effect == DROPEFFECT_MOVE && m_bDragStarted && doc->CanModify())
    doc->DeleteResource(item, IDS_ACTION_DRAG_DELETE);
  m_bDragStarted = FALSE;
  source->InternalRelease();
}

DROPEFFECT CBrowserView::DragOverEffect(COleDataObject* data, DWORD keys) {
  auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument());
  if (!doc || !doc->CanModify()) return DROPEFFECT_NONE;
  IStream* stream = DraggedStream(data);
  if (!stream) return DROPEFFECT_NONE;
  stream->Release();
  return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CBrowserView::ShowDropFrame(BOOL show) {
  if (!m_hWnd) return;
  CRect r;
  GetClientRect(&r);
  r.DeflateRect(2, 2);
  CClientDC dc(this);
  const COLORREF c = show ? RGB(0, 0, 0) : RGB(192, 192, 192);
  dc.FillSolidRect(r.left, r.top, r.Width(), 2, c);
  dc.FillSolidRect(r.left, r.bottom - 2, r.Width(), 2, c);
  dc.FillSolidRect(r.left, r.top, 2, r.Height(), c);
  dc.FillSolidRect(r.right - 2, r.top, 2, r.Height(), c);
}

BOOL CBrowserView::DropResource(COleDataObject* data, DROPEFFECT effect) {
  ShowDropFrame(FALSE);
  Invalidate();
  // A move onto the view it started from is taken and changes nothing.
  if (effect == DROPEFFECT_MOVE && m_bDragStarted) {
    m_bDragStarted = FALSE;
    return TRUE;
  }
  m_bDragStarted = FALSE;
  auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument());
  if (!doc) return FALSE;
  if (!doc->CanModify()) {
    AfxMessageBox(IDS_READ_ONLY_CREATE, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  IStream* stream = DraggedStream(data);
  if (!stream) return FALSE;
  CResourceItem* item = doc->CreateFromTransferStream(stream, IDS_ACTION_DRAG_CREATE);
  stream->Release();
  if (!item) {
    AfxMessageBox(IDS_PASTE_FAILED, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  SelectItem(item);
  return TRUE;
}

DROPEFFECT CBrowserView::CDropTarget::OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint) {
  const DROPEFFECT e = view->DragOverEffect(data, keys);
  if (e != DROPEFFECT_NONE) view->ShowDropFrame(TRUE);
  return e;
}

DROPEFFECT CBrowserView::CDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint) {
  return view->DragOverEffect(data, keys);
}

void CBrowserView::CDropTarget::OnDragLeave(CWnd*) { view->ShowDropFrame(FALSE); }

BOOL CBrowserView::CDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) {
  return view->DropResource(data, effect);
}

}  // namespace atelier
