// The platform's <tchar.h> for single-byte (ANSI) builds: every _t name is its char form.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pf/crt.h"

#ifndef _T
#define _T(x) x
#define _TEXT(x) x
#endif
typedef char _TCHAR;
typedef unsigned char _TUCHAR;
#define _tcslen strlen
#define _tcscpy strcpy
// Writes no terminating zero when the source has count or more characters, so the caller adds one.
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcscmp strcmp
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcsdup _strdup
#define _tcsupr _strupr
#define _tcslwr _strlwr
#define _ttoi atoi
#define _ttol atol
#define _itot _itoa
#define _stprintf sprintf
// Unlike _snprintf, this terminates the buffer whenever its size is not 0 and answers the full
// length needed: writing "abcdef" into 4 bytes stores "abc" and answers 6.
#define _sntprintf snprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _tfopen fopen
#define _tremove remove
#define _trename rename
#define _taccess _access
#define _tstat _stat
#define _tmkdir _mkdir
#define _trmdir _rmdir
#define _tgetcwd _getcwd
#define _tchdir _chdir
#define _tsplitpath _splitpath
#define _tmakepath _makepath
#define _tfullpath _fullpath
#define _tfindfirst _findfirst
#define _tfindnext _findnext
#define _tfinddata_t _finddata_t
#define _tcstol strtol
#define _tcstoul strtoul
// Takes an int in the range of unsigned char, or EOF. Cast a _TCHAR to _TUCHAR first, because
// accented letters are negative where char is signed.
#define _istspace isspace
#define _istdigit isdigit
#define _istalpha isalpha
#define _totupper toupper
#define _totlower tolower
