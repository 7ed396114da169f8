// Module-definition files: the reader into the current option set and the kept lines, and the
// writer that regenerates the file from them.
#pragma once

#include <windows.h>

#include <string>

struct DEFENTRY {
  char text[256];  // at most 255 characters
  DEFENTRY* next;
};

PF_BEGIN_C
PFAPI int PARSEDEFFILE(const char* path);
PFAPI int importDefFile(const char* path);
PFAPI void FREEDEFIMPLIST(void);
PFAPI void FREEDEFEXPLIST(void);
PFAPI DEFENTRY* ADDINTMODULE(void);
PFAPI DEFENTRY* ADDEXTMODULE(void);
PFAPI DEFENTRY* GETINTMODULELIST(void);
PFAPI DEFENTRY* GETEXTMODULELIST(void);
PFAPI DEFENTRY* GETCURRINTMODULE(void);
PFAPI DEFENTRY* GETCURREXTMODULE(void);
PFAPI int getDefFileError(void);
PFAPI void setDefFileError(int error);
PFAPI int DEFFILEFOUND(void);
PFAPI void SETDEFFILEFOUND(int found);
// Whether rebuilding every file is recommended (options changed that invalidate the objects).
PFAPI int GETREBUILDRECOMMENDED(void);
PFAPI void SETREBUILDRECOMMENDED(int flag);
PF_END_C

namespace roster {
// Regenerates the DEF file at the path; false when nothing was written (error state, Java, no
// path, read-only file, or a write failure).
PFAPI bool WriteModuleDefinitionFile(const char* path);
PFAPI DEFENTRY* DefSegments();
PFAPI DEFENTRY* DefSections();
PFAPI DEFENTRY* DefComments();
// Frees the kept lines of the DEF file read last (comments, segments, sections); the import and
// export lists have their own exports.
PFAPI void FreeDefKeptLines();
PFAPI unsigned long DefTimeStamp();
// The error view: with a hook set, entries go there instead of to the editor bridge.
using ErrorViewHook = void (*)(const char* prefix, const char* file, int line, const char* text, int kind);
PFAPI void SetErrorViewHook(ErrorViewHook hook);
PFAPI void AddErrorEntryToView(const char* prefix, const char* file, int line, const char* text);
PFAPI void AddErrorToView(int kind, const char* file, int line, const char* text);
}  // namespace roster
