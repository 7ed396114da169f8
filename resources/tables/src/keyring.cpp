// The accelerator editor's entries: initialisation, termination, the editor descriptor, and by
// number the entry's property-object methods and the table's methods for the menu editor.
#include <pf/com.h>
#include <pf/module.h>

#include <algorithm>
#include <cstring>

#include "tables/accel.h"

namespace {

using namespace tables;

// {E70E5300-44B6-101B-AFE9-04021C007002}, in its binary order.
const uint8_t kClsid[16] = {0x00, 0x53, 0x0E, 0xE7, 0xB6, 0x44, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
const uint32_t kToolBar[9] = {57643, 57644, 0, 57635, 57634, 57637, 0, 50000, 50001};

RE_IEditorDocument* CreateDocument(RE_IResourceItemSite* site, RE_IPropertyWindow* window) {
  return new CAccelDoc(site, window);
}

char* TaskString(const std::string& text) {
  char* out = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The entry's property-object methods.
const ResourceId* PropertyGetID(const CAccelItem* item) { return &item->id; }
char* PropertyGetCaption(const CAccelItem* item) { return TaskString(item->doc->PropertyCaption()); }
int PropertyGetIDKind(const CAccelItem*) { return 2; }
int PropertyGetFlags(const CAccelItem*) { return 1; }
HRESULT PropertySetID(CAccelItem* item, const ResourceId* id) {
  if (!id) return E_POINTER;
  item->doc->SetIDObject(item, *id);
  return S_OK;
}

// The table's methods for the menu editor: a command's key text (task memory) and its removal.
HRESULT AccelGetKeyText(CAccelDoc* doc, unsigned command, char** text) {
  std::string key;
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!doc->GetKeyText(static_cast<uint16_t>(command), key)) return S_FALSE;
  *text = TaskString(key);
  return *text ? S_OK : E_OUTOFMEMORY;
}
HRESULT AccelRemoveKey(CAccelDoc* doc, unsigned command) {
  doc->RemoveKey(static_cast<uint16_t>(command));
  return S_OK;
}

int EditorDllInitialize() { return 0; }
int EditorDllTerminate() { return 0; }

}  // namespace

void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::copy(std::begin(kClsid), std::end(kClsid), info->clsid);
  info->templateId = 3204;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 3200;
  info->toolBarCommands = kToolBar;
  info->toolBarCount = 9;
  info->menuId = 3201;
  info->inPlaceMenuId = 3201;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillEditorInfo)
PF_EXPORT_ORDINAL_ONLY(104, PropertyGetID)
PF_EXPORT_ORDINAL_ONLY(106, PropertyGetCaption)
PF_EXPORT_ORDINAL_ONLY(107, PropertyGetIDKind)
PF_EXPORT_ORDINAL_ONLY(108, PropertyGetFlags)
PF_EXPORT_ORDINAL_ONLY(109, PropertySetID)
PF_EXPORT_ORDINAL_ONLY(115, AccelGetKeyText)
PF_EXPORT_ORDINAL_ONLY(117, AccelRemoveKey)
PF_EXPORTS_END
