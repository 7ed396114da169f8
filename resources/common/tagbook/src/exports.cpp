// The library's export table: the ID manager's entry points under their ordinals.
#include <pf/module.h>

#include "tagbook/tagbook.h"

PF_EXPORTS_BEGIN
PF_EXPORT(1001, "RE_CreateSourceFileList", RE_CreateSourceFileList)
PF_EXPORT(1002, "RE_CreateSourceFile", RE_CreateSourceFile)
PF_EXPORT(1004, "RE_ReadIDInfo", RE_ReadIDInfo)
PF_EXPORT(1005, "RE_WriteIDInfo", RE_WriteIDInfo)
PF_EXPORT(1006, "RE_InitIDInfo", RE_InitIDInfo)
PF_EXPORT(1007, "RE_FreeIDInfo", RE_FreeIDInfo)
PF_EXPORT(1008, "RE_CreateResourceIDDictionary", RE_CreateResourceIDDictionary)
PF_EXPORT(1009, "RE_CreateResourceIDGroup", RE_CreateResourceIDGroup)
PF_EXPORTS_END
