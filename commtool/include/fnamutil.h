// Path utilities: folding "." and ".." steps, full paths, joining, relative forms against an
// anchor, shortening for display. Exported under these names by the library that carries them.
#pragma once

#include "commtool.h"

class cStr;

// The case mode of CondensePathStr.
enum eCondenseCase { kCondenseKeep = 0, kCondenseLower = 1, kCondenseUpper = 2 };

extern "C" {
COMMTOOL_API int ReduceDots(char* path);
COMMTOOL_API int IsFullPath(const char* path);
COMMTOOL_API int IsRelativePath(const char* path);
COMMTOOL_API int IsDriveRelativePath(const char* path);
COMMTOOL_API int IsRootPath(const char* path);
COMMTOOL_API int IsValidFileSpec(const char* path);
COMMTOOL_API int IsValidFilePath(const char* path);
COMMTOOL_API int GetFullPath(char** result, const char* name);
COMMTOOL_API int AddFileSpec(char** result, const char* name, const char* directory);
COMMTOOL_API int AddFilename(char** result, const char* name, const char* directory);
COMMTOOL_API const char* SkipDriveSpec(const char* path);
COMMTOOL_API int ComputeAnchoredPath(char** result, const char* path, const char* anchor);
COMMTOOL_API char* CondensePathStr(const char* source, char* destination, int width, int caseMode, int driveOnly);
COMMTOOL_API const char* Quote(const char* text);
COMMTOOL_API void freeMe(void* block);
}

// The same shortening on a cStr, in place.
COMMTOOL_API cStr& CondensePathStr(cStr& path, int width, int caseMode, int driveOnly);
COMMTOOL_API void EnsureTrailingBackslash(cStr& path);
