// easel as a shared library: the DIB functions the editor libraries call by number.
#include <windows.h>

#include "easel/dib.h"
#include "easel/image.h"
#include "pf/module.h"

namespace {

BOOL WINAPI EaselEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) GE_MaskClipboardFormat();  // registered when the library is loaded
  return TRUE;
}
PF_DLL_ENTRY(EaselEntry)

}  // namespace

PF_EXPORTS_BEGIN
PF_EXPORT_ORDINAL_ONLY(1101, GE_WriteDib)
PF_EXPORT_ORDINAL_ONLY(1102, GE_FreeDib)
PF_EXPORT_ORDINAL_ONLY(1103, GE_ReadDib)
PF_EXPORT_ORDINAL_ONLY(1104, GE_GetDibSize)
PF_EXPORT_ORDINAL_ONLY(1106, GE_DrawDib)
PF_EXPORT_ORDINAL_ONLY(1107, GE_GetDibBits)
PF_EXPORT_ORDINAL_ONLY(1108, GE_ResizeDib)
PF_EXPORT_ORDINAL_ONLY(1109, GE_IsDibCompressed)
PF_EXPORT_ORDINAL_ONLY(1111, GE_DibToBitmap)
PF_EXPORT_ORDINAL_ONLY(1112, GE_BitmapToDib)
PF_EXPORT_ORDINAL_ONLY(1113, GE_GetDibPaletteSize)
PF_EXPORT_ORDINAL_ONLY(422, GE_CreateDib)
PF_EXPORTS_END
