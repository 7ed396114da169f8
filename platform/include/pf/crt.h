// C runtime extras on Windows paths: file and directory functions, path splitting, case-insensitive compares, number texts.
//
// The platform's C runtime names with a leading underscore (_stat, _findfirst, _splitpath,
// _stricmp, _open...) are declared here and always available. The standard C names that also take
// paths (fopen, freopen, remove, rename) keep the host's meaning unless the includer defines
// PF_CRT_NAMES, which maps them to the layer's pf_* forms with macros (never inside the layer
// itself). The host headers they live in are included first, so that including <cstdio> before or
// after <windows.h> gives the same result, and std::fopen and friends name the mapped forms too.
// <direct.h> and <io.h> also map the old names chdir, getcwd, mkdir, rmdir, access, unlink,
// chmod and mktemp; they bring the host's <unistd.h> with them, <windows.h> does not, so a program
// may name functions of its own sync, write or close. The names open, close, read, write and
// lseek are never mapped (they are too common as member names); use the underscore forms.
//
// Text mode: files are always binary. "t" in a mode and _O_TEXT are accepted and change nothing;
// the system's own readers handle carriage returns themselves.
#pragma once

#include "pf/export.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if !defined(PF_TARGET_PROGRAM)
#include <sys/stat.h>
#include <sys/types.h>
#endif
#include <time.h>
#ifdef __cplusplus
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

#include "pf/types.h"

// Share flags of _sopen and _fsopen.
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#define SH_DENYRW _SH_DENYRW
#define SH_DENYWR _SH_DENYWR
#define SH_DENYRD _SH_DENYRD
#define SH_DENYNO _SH_DENYNO

// Open flags of _open, with the platform's values (not the host's O_*).
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_RANDOM 0x0010
#define _O_SEQUENTIAL 0x0020
#define _O_TEMPORARY 0x0040
#define _O_NOINHERIT 0x0080
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_SHORT_LIVED 0x1000
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _O_RAW _O_BINARY
#ifndef O_BINARY
#define O_BINARY _O_BINARY
#endif
#ifndef O_TEXT
#define O_TEXT _O_TEXT
#endif

// Mode bits of _stat, _chmod and _open (the same values as the host's).
#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFIFO 0x1000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

#define _MAX_PATH 260
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

typedef uint32_t _fsize_t;

struct _finddata_t {
  unsigned attrib;
  time_t time_create;  // -1 when the file system does not keep it
  time_t time_access;
  time_t time_write;
  _fsize_t size;
  char name[260];
};

// The platform's status record. The host's <sys/stat.h> makes st_atime, st_mtime and st_ctime
// macros for st_atim.tv_sec and so on; the record follows that shape so the usual member names
// work in either case.
struct _stat {
  unsigned int st_dev;
  unsigned short st_ino;
  unsigned short st_mode;
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  int32_t st_size;
#if defined(st_atime)
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
#else
  time_t st_atime;
  time_t st_mtime;
  time_t st_ctime;
#endif
};

struct _utimbuf {
  time_t actime;
  time_t modtime;
};

PF_BEGIN_C

// stdio on Windows paths. Streams are ordinary FILE objects; the file under them is a layer
// handle, so share modes apply. FIXME: fileno()/_fileno() of such a stream answers -1.
PFAPI FILE* pf_fopen(const char* path, const char* mode);
PFAPI FILE* pf_freopen(const char* path, const char* mode, FILE* stream);
PFAPI FILE* _fsopen(const char* path, const char* mode, int shflag);
// As pf_fopen, but a file the call creates can be read and written by its owner only, from the
// moment it exists (for private temporary files such as an undo log of the user's text).
PFAPI FILE* pf_fopen_private(const char* path, const char* mode);
// Where a user's private files go inside `folder` (a Windows path): 0 when the folder is the
// user's own (a real folder, not a link, owned by the calling user, that nobody else may write
// in); else its subfolder `name` (one plain name) is made for the user alone (mode 0700), or
// taken when it is one already, and the answer is 1; -1 with errno set when neither is fit.
PFAPI int pf_private_folder(const char* folder, const char* name);
// The host's name of a Windows path and the Windows name of a host path, for the parts of the
// system that keep host names of files beside the Windows names the rest of it uses. The name is
// mapped whether the file exists or not (existing components in their host case); `out` receives
// it with its terminator and the answer is its length, or 0 with errno set: EINVAL for a null or
// unmappable path, ERANGE when it does not fit in `size` characters.
PFAPI size_t pf_host_path(const char* path, char* out, size_t size);
PFAPI size_t pf_windows_path(const char* hostPath, char* out, size_t size);
PFAPI int pf_remove(const char* path);
PFAPI int pf_rename(const char* oldName, const char* newName);
PFAPI int _unlink(const char* path);

// Searches.
PFAPI intptr_t _findfirst(const char* spec, struct _finddata_t* data);
PFAPI int _findnext(intptr_t handle, struct _finddata_t* data);
PFAPI int _findclose(intptr_t handle);

// Status, access and times.
PFAPI int _stat(const char* path, struct _stat* out);
PFAPI int _fstat(int fd, struct _stat* out);
PFAPI int _access(const char* path, int mode);
PFAPI int _chmod(const char* path, int mode);
PFAPI int _utime(const char* path, struct _utimbuf* times);

// Low-level I/O on CRT descriptors (0, 1 and 2 are the process's standard descriptors).
PFAPI int _open(const char* path, int oflag, ...);
PFAPI int _sopen(const char* path, int oflag, int shflag, ...);
PFAPI int _creat(const char* path, int pmode);
PFAPI int _close(int fd);
PFAPI int _read(int fd, void* buffer, unsigned int count);
PFAPI int _write(int fd, const void* buffer, unsigned int count);
PFAPI long _lseek(int fd, long offset, int origin);
PFAPI long _tell(int fd);
PFAPI long _filelength(int fd);
PFAPI int _eof(int fd);
PFAPI int _commit(int fd);
PFAPI int _isatty(int fd);
PFAPI int _chsize(int fd, long size);
PFAPI intptr_t _get_osfhandle(int fd);
PFAPI int _open_osfhandle(intptr_t osfhandle, int flags);

// Folders and drives (drive 1 = A:).
PFAPI char* _getcwd(char* buffer, int size);
PFAPI char* _getdcwd(int drive, char* buffer, int size);
PFAPI int _chdir(const char* path);
PFAPI int _getdrive(void);
PFAPI int _chdrive(int drive);
PFAPI int _mkdir(const char* path);
PFAPI int _rmdir(const char* path);

// Path texts.
PFAPI void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
PFAPI void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
PFAPI char* _fullpath(char* absPath, const char* relPath, size_t maxLength);
PFAPI char* _mktemp(char* templ);

// Strings (case rules of Windows-1252).
PFAPI int _stricmp(const char* a, const char* b);
PFAPI int _strnicmp(const char* a, const char* b, size_t count);
PFAPI int _strcmpi(const char* a, const char* b);
PFAPI int _memicmp(const void* a, const void* b, size_t count);
PFAPI char* _strupr(char* s);
PFAPI char* _strlwr(char* s);
PFAPI char* _strrev(char* s);
PFAPI char* _strdup(const char* s);
PFAPI char* _itoa(int value, char* buffer, int radix);
PFAPI char* _ltoa(long value, char* buffer, int radix);
PFAPI char* _ultoa(unsigned long value, char* buffer, int radix);

PF_END_C

#ifndef PF_BUILDING_LAYER
#define stricmp _stricmp
#define strnicmp _strnicmp
#define strcmpi _strcmpi
#define memicmp _memicmp
#define strupr _strupr
#define strlwr _strlwr
#define strrev _strrev
#define itoa _itoa
#define ltoa _ltoa
#define ultoa _ultoa
#endif

#if defined(PF_CRT_NAMES) && !defined(PF_BUILDING_LAYER)
#ifdef __cplusplus
#include <algorithm>
namespace std {
using ::pf_fopen;
using ::pf_freopen;
using ::pf_remove;
using ::pf_rename;
// The algorithm std::remove keeps working under the mapped name.
template <class It, class T>
inline It pf_remove(It first, It last, const T& value) {
  return std::remove(first, last, value);
}
}  // namespace std
#endif
#define fopen pf_fopen
#define freopen pf_freopen
#define remove pf_remove
#define rename pf_rename
#endif
