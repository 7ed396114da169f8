// The library's export table: the utilities under their ordinals.
#include <pf/module.h>

#include "sundries/util.h"

PF_EXPORTS_BEGIN
PF_EXPORT(201, "RU_ReplaceFileName", RU_ReplaceFileName)
PF_EXPORT(202, "RU_ReplaceExtension", RU_ReplaceExtension)
PF_EXPORT(203, "RU_GetFileName", RU_GetFileName)
PF_EXPORT(204, "RU_GetDirectory", RU_GetDirectory)
PF_EXPORT(205, "RU_AddDefaultExtension", RU_AddDefaultExtension)
PF_EXPORT(206, "RU_MakeFullPath", RU_MakeFullPath)
PF_EXPORT(207, "RU_CheckPath", RU_CheckPath)
PF_EXPORT(208, "RU_EscapeBackslashes", RU_EscapeBackslashes)
PF_EXPORT(304, "RU_WriteCountedString", RU_WriteCountedString)
PF_EXPORT(305, "RU_ReadCountedString", RU_ReadCountedString)
PF_EXPORT(306, "RU_ReadByteCountedString", RU_ReadByteCountedString)
PF_EXPORT(309, "RU_WriteText16", RU_WriteText16)
PF_EXPORT(310, "RU_ReadText16", RU_ReadText16)
PF_EXPORT(313, "RU_WriteText8", RU_WriteText8)
PF_EXPORT(314, "RU_ReadText8", RU_ReadText8)
PF_EXPORT(317, "RU_WriteText", RU_WriteText)
PF_EXPORT(318, "RU_ReadText", RU_ReadText)
PF_EXPORT(321, "RU_WriteWideChars", RU_WriteWideChars)
PF_EXPORT(322, "RU_ReadWideChars", RU_ReadWideChars)
PF_EXPORT(323, "RU_GetCurrentDir", RU_GetCurrentDir)
PF_EXPORT(324, "RU_SetCurrentDir", RU_SetCurrentDir)
PF_EXPORT(1300, "RU_EscapeRCString", RU_EscapeRCString)
PF_EXPORT(1301, "RU_UnescapeRCString", RU_UnescapeRCString)
PF_EXPORT(1302, "RU_EscapeHighChars", RU_EscapeHighChars)
PF_EXPORTS_END
