// The hex editor's entries: initialisation, termination and the editor descriptor.
#include <pf/module.h>

#include <algorithm>

#include "tables/hex.h"

namespace {

using namespace tables;

// {64DA71A0-4242-101B-AFE9-04021C007002}, in its binary order.
const uint8_t kClsid[16] = {0xA0, 0x71, 0xDA, 0x64, 0x42, 0x42, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
const uint32_t kToolBar[3] = {57643, 57644, 0};

RE_IEditorDocument* CreateDocument(RE_IResourceItemSite* site, RE_IPropertyWindow* window) {
  return new CHexEditorDoc(site, window);
}

int EditorDllInitialize() { return 0; }
int EditorDllTerminate() { return 0; }

}  // namespace

void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::copy(std::begin(kClsid), std::end(kClsid), info->clsid);
  info->templateId = 3000;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 3004;
  info->toolBarCommands = kToolBar;
  info->toolBarCount = 3;
  info->menuId = 3003;
  info->inPlaceMenuId = 3003;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillEditorInfo)
PF_EXPORTS_END
