// The plug-in's export table: the entries the shell calls, the element's property-object methods
// and the drag-data interface's methods by number, and the descriptor of the model's host
// interface by name for the test host.
#include <pf/module.h>

#include <cstring>

#include "paneler/descriptor.h"
#include "paneler/document.h"
#include "paneler/transfer.h"

// The framework's entry code (resources/common/editorentry).
int RE_EditorDllInitialize();
int RE_EditorDllTerminate();

namespace {

using namespace paneler;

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

// The descriptor as the test host reads it: the model's document behind a factory.
void FillHostEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  std::copy(std::begin(kEditorClsid), std::end(kEditorClsid), info->clsid);
  info->templateId = kDocumentTemplate;
  info->createDocument = CreateDocument;
  info->viewClass = nullptr;
  info->toolBarBitmap = kToolBarBitmap;
  info->toolBarCommands = kToolBarCommands;
  info->toolBarCount = 26;
  info->paletteBitmap = kPaletteBitmap;
  info->paletteCommands = kPaletteCommands;
  info->paletteCount = 21;
  info->paletteColumns = kPaletteColumns;
  info->menuId = kMenu;
  info->inPlaceMenuId = kMenu;
}

}  // namespace

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", RE_EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", RE_EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillHostEditorInfo)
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
