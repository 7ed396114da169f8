// The project API's path services, file kinds and names (besides the common path functions of
// fnamutil.h, which this library exports as well).
#pragma once

#include <windows.h>

PF_BEGIN_C
PFAPI const char* QuoteIfBlank(const char* path);
PFAPI int ScanPackage(const char* fileName, char* buffer, int size);
PFAPI int PackageRootDirectory(const char* filePath, const char* packageName, char* root);
PFAPI int ISASOURCEFILE(const char* name);
PFAPI int ISACOMPILERINPUTFILE(const char* name);
PFAPI int ISAHEADERFILE(const char* name);
PFAPI int ISACOMPILEROUTPUTFILE(const char* name);
PFAPI int ISBINRESOURCEITEM(const char* name);
PFAPI int ISSRCRESOURCEITEM(const char* name);
PFAPI int ISANEDITABLEFILE(const char* name);
PFAPI const char* RESKIND(const char* name);
PFAPI void REPLACEEXT(char* name, const char* ext);
PFAPI char* RemoveFileExtension(char* name);
PFAPI const char* STARTOF(const char* path);
PFAPI const char* BASEOF(const char* path);
PFAPI int QUALIFYFILENAME(const char* name, char* buffer);
PFAPI char* RELATIVEBASE(char* path);
PFAPI int FINDFILE(const char* name, char* buffer);
PFAPI DWORD GETTIMESTAMP(const char* path);
PFAPI int FileReallyExists(const char* path);
PFAPI int SetFileLengthToZero(const char* path);
PFAPI const char* GETOUTPUTDIRECTORY(void);
PFAPI const char* GETPRECOMPHEADERDIRECTORY(void);
PFAPI const char* GetTargetDirectory(void);
PFAPI void GETEXENAME(char* out);
PFAPI void GETEXEORCOMNAME(char* out);
PFAPI int ISDLLPROJECT(void);
PFAPI int ISWIN32PROJECT(void);
PFAPI int ISWINPROJECT(void);
PFAPI int ISDOSPROJECT(void);
PFAPI void SETRELEASEBUILD(int release);
PFAPI void SWITCHPROJECTSET(void);
PF_END_C

namespace roster {
// The project state the names come from: the project file's full path, or null when closed.
PFAPI void SetProjectFile(const char* prjPath);
// Only the directory the project's names are relative to (the dependency file's writer moves it).
PFAPI void SetProjectDirectory(const char* dir);
PFAPI int SecondRuntimePutEnv(const char* assignment);
PFAPI bool SecondRuntimeLoaded();
}  // namespace roster
