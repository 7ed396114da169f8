// The string table editor's entries: initialisation, termination and the editor descriptor.
#include <pf/module.h>

#include <algorithm>

#include "tables/strings.h"

namespace {

using namespace tables;

// {A00B5AE0-3A6E-101B-AFE9-04021C007002}, in its binary order.
const uint8_t kClsid[16] = {0xE0, 0x5A, 0x0B, 0xA0, 0x6E, 0x3A, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
const uint32_t kToolBar[10] = {57643, 57644, 0, 57635, 57634, 57637, 0, 47000, 47001, 47002};

RE_IEditorDocument* CreateDocument(RE_IResourceItemSite* site, RE_IPropertyWindow* window) {
  return new CStringDoc(site, window);
}

int EditorDllInitialize() { return 0; }
int EditorDllTerminate() { return 0; }

}  // namespace

void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::copy(std::begin(kClsid), std::end(kClsid), info->clsid);
  info->templateId = 2600;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 2602;
  info->toolBarCommands = kToolBar;
  info->toolBarCount = 10;
  info->menuId = 2603;
  info->inPlaceMenuId = 2603;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillEditorInfo)
PF_EXPORTS_END
