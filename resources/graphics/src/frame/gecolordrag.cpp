// Colours dragged between windows: the data source carrying one colour through its own interface,
// and the palette bar's drop target, which takes a dropped colour as the foreground.
#include "frame/geframe.h"

extern "C" const IID IID_GE_IColorData = {0x2f957100, 0x6e36, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

// ---- the source ----

BEGIN_INTERFACE_MAP(GE_CColorDataSource, COleDataSource)
  INTERFACE_PART(GE_CColorDataSource, IID_GE_IColorData, ColorData)
END_INTERFACE_MAP()

IMPLEMENT_INTERFACE_PART_UNKNOWN(GE_CColorDataSource, ColorData)

COLORREF GE_CColorDataSource::XColorData::GetColor() {
  METHOD_PROLOGUE(GE_CColorDataSource, ColorData)
  return pThis->m_crColor;
}

// ---- the palette bar's drop target ----

// The colour a drag carries, when its object answers GE_IColorData.
static bool GE_DraggedColor(COleDataObject* data, COLORREF* color) {
  IDataObject* object = data ? data->GetIDataObject(FALSE) : nullptr;
  GE_IColorData* colorData = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_GE_IColorData, reinterpret_cast<void**>(&colorData))) || !colorData)
    return false;
  if (color) *color = colorData->GetColor();
  colorData->Release();
  return true;
}

DROPEFFECT GE_CColorDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return OnDragOver(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT GE_CColorDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint) {
  if (!GE_DraggedColor(pDataObject, nullptr)) return DROPEFFECT_NONE;
  m_pBar->Highlight(TRUE);
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void GE_CColorDropTarget::OnDragLeave(CWnd*) { m_pBar->Highlight(FALSE); }

BOOL GE_CColorDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT, CPoint) {
  m_pBar->Highlight(FALSE);
  COLORREF color = 0;
  if (!GE_DraggedColor(pDataObject, &color)) return FALSE;
  m_pBar->ColorDropped(color);
  return TRUE;
}
