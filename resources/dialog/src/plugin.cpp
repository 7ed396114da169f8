// The plug-in's entries: initialisation, termination and the editor descriptor.
#include <pf/module.h>

#include <cstring>

#include "paneler/document.h"
#include "paneler/transfer.h"

namespace {

using namespace paneler;

// {FCBB4C60-D398-101A-AFE9-04021C009402}, in its binary order.
const uint8_t kClsid[16] = {0x60, 0x4C, 0xBB, 0xFC, 0x98, 0xD3, 0x1A, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x94, 0x02};

const uint32_t kToolBar[26] = {57643, 57644, 0,     57635, 57634, 57637, 0,     32788, 0,
                               32777, 32778, 32779, 32780, 0,     32783, 32784, 0,     32781,
                               32782, 0,     32785, 32786, 32787, 0,     32775, 32776};

const uint32_t kPalette[21] = {13001, 13002, 13003, 13004, 13005, 13006, 13007, 13008, 13009, 13010, 13011,
                               13012, 13013, 13014, 13015, 13016, 13017, 13018, 13019, 13020, 13021};

RE_IEditorDocument* CreateDocument(RE_IResourceItemSite* site, RE_IPropertyWindow* window) {
  return new CDialogDoc(site, window);
}

// The element's property-object methods, by number.
const ResourceId* PropertyGetID(const CDialogItem* item) { return item->GetID(); }
char* PropertyGetCaption(const CDialogItem* item) {
  std::string caption = item->GetPropertyCaption();
  char* text = static_cast<char*>(CoTaskMemAlloc(caption.size() + 1));
  if (text) std::memcpy(text, caption.c_str(), caption.size() + 1);
  return text;
}
int PropertyGetIDKind(const CDialogItem* item) { return item->GetIDKind(); }
int PropertyGetFlags(const CDialogItem* item) { return item->GetPropertyFlags(); }
HRESULT PropertySetID(CDialogItem* item, const ResourceId* id) {
  item->SetIDObject(id ? std::optional<ResourceId>(*id) : std::nullopt);
  return S_OK;
}

// The methods of the drag-data interface, by number, for callers in other modules.
HRESULT DragQueryInterface(RE_IDialogDragData* self, REFIID riid, void** ppv) { return self->QueryInterface(riid, ppv); }
ULONG DragAddRef(RE_IDialogDragData* self) { return self->AddRef(); }
ULONG DragRelease(RE_IDialogDragData* self) { return self->Release(); }
BOOL DragIsControlList(RE_IDialogDragData* self) { return self->IsControlList(); }
HRESULT DragGetNewControl(RE_IDialogDragData* self, UINT* tool, SIZE* size, BOOL* inPixels) {
  return self->GetNewControl(tool, size, inPixels);
}
IStream* DragGetStream(RE_IDialogDragData* self) { return self->GetStream(); }

int EditorDllInitialize() { return 0; }
int EditorDllTerminate() { return 0; }

}  // namespace

// The editor descriptor.
void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  std::copy(std::begin(kClsid), std::end(kClsid), info->clsid);
  info->templateId = 323;
  info->createDocument = CreateDocument;
  info->viewClass = nullptr;
  info->toolBarBitmap = 305;
  info->toolBarCommands = kToolBar;
  info->toolBarCount = 26;
  info->paletteBitmap = 306;
  info->paletteCommands = kPalette;
  info->paletteCount = 21;
  info->paletteColumns = 2;
  info->menuId = 302;
  info->inPlaceMenuId = 302;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillEditorInfo)
PF_EXPORT_ORDINAL_ONLY(1004, PropertyGetID)
PF_EXPORT_ORDINAL_ONLY(1006, PropertyGetCaption)
PF_EXPORT_ORDINAL_ONLY(1007, PropertyGetIDKind)
PF_EXPORT_ORDINAL_ONLY(1008, PropertyGetFlags)
PF_EXPORT_ORDINAL_ONLY(1009, PropertySetID)
PF_EXPORT_ORDINAL_ONLY(1012, DragQueryInterface)
PF_EXPORT_ORDINAL_ONLY(1013, DragAddRef)
PF_EXPORT_ORDINAL_ONLY(1014, DragRelease)
PF_EXPORT_ORDINAL_ONLY(1015, DragIsControlList)
PF_EXPORT_ORDINAL_ONLY(1016, DragGetNewControl)
PF_EXPORT_ORDINAL_ONLY(1017, DragGetStream)
PF_EXPORTS_END
