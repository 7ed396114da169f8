// The menu editor's entries: initialisation, termination, the editor descriptor and the
// standard-menu templates of the module.
#include <pf/module.h>
#include <pf/resource.h>

#include <algorithm>

#include "tables/menu.h"

namespace {

using namespace tables;

// {6DF47E20-1BC3-101B-AFE9-04021C007002}, in its binary order.
const uint8_t kClsid[16] = {0x20, 0x7E, 0xF4, 0x6D, 0xC3, 0x1B, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
const uint32_t kToolBar[10] = {57643, 57644, 0, 57635, 57634, 57637, 0, 43002, 43003, 43004};
const uint32_t kPalette[1] = {43005};

bool LoadTemplate(unsigned id, std::vector<uint8_t>& bytes) {
  HMODULE self = pf::ThisModule();
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), "BARWRIGHT");
  if (!found) return false;
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(self, found)));
  if (!data) return false;
  bytes.assign(data, data + SizeofResource(self, found));
  return true;
}

RE_IEditorDocument* CreateDocument(RE_IResourceItemSite* site, RE_IPropertyWindow* window) {
  return new CMenuEditorDoc(site, window, LoadTemplate);
}

int EditorDllInitialize() { return 0; }
int EditorDllTerminate() { return 0; }

}  // namespace

void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::copy(std::begin(kClsid), std::end(kClsid), info->clsid);
  info->templateId = 2000;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 2005;
  info->toolBarCommands = kToolBar;
  info->toolBarCount = 10;
  info->paletteBitmap = 2006;
  info->paletteCommands = kPalette;
  info->paletteCount = 1;
  info->paletteColumns = 1;
  info->menuId = 2002;
  info->inPlaceMenuId = 2002;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillEditorInfo)
PF_EXPORTS_END
