// Network connections, shares and universal thunks over the layer's drive and connection tables.
//
//  - `WNetAddConnection2A` connects a letter to a `\\server\share` the connection table knows (see
//    pfi/paths.h: "\\SERVER\SHARE=/folder" in the drive table); the letter then answers
//    DRIVE_REMOTE. Passwords are never read or kept: the layer's connections have none.
//  - `NetShareGetInfo` answers from the share table of this computer (PF_NET_SHARES, a list such as
//    "SRC=C:\src;DOC=D:\doc|remark"; default none), at level 2 (wide strings) or 50 (narrow, fixed
//    name). Share passwords are always empty.
//  - The enumeration lists the connected letters (RESOURCE_CONNECTED) or the shares of this computer
//    (RESOURCE_GLOBALNET under "\\COMPUTERNAME").
//  - `UTRegister` finds a universal thunk only for a 16-bit library whose dispatcher a program (a
//    test) registered with `PfRegisterThunkDispatcher`; there is no 16-bit world.
#pragma once

#include <windows.h>

#define RESOURCE_CONNECTED 0x00000001
#define RESOURCE_GLOBALNET 0x00000002
#define RESOURCE_REMEMBERED 0x00000003
#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCEUSAGE_CONNECTABLE 0x00000001
#define RESOURCEUSAGE_CONTAINER 0x00000002
#define RESOURCEDISPLAYTYPE_GENERIC 0x00000000
#define RESOURCEDISPLAYTYPE_SHARE 0x00000003
#define CONNECT_UPDATE_PROFILE 0x00000001

#ifndef ERROR_BAD_NET_NAME
#define ERROR_BAD_NET_NAME 67L
#endif
#ifndef ERROR_UNEXP_NET_ERR
#define ERROR_UNEXP_NET_ERR 59L
#endif
#ifndef ERROR_ALREADY_ASSIGNED
#define ERROR_ALREADY_ASSIGNED 85L
#endif
#ifndef ERROR_INVALID_PASSWORD
#define ERROR_INVALID_PASSWORD 86L
#endif
#ifndef ERROR_BAD_DEVICE
#define ERROR_BAD_DEVICE 1200L
#endif
#ifndef ERROR_NOT_CONNECTED
#define ERROR_NOT_CONNECTED 2250L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#define NERR_Success 0
#define NERR_NetNameNotFound 2310
#define NERR_BufTooSmall 2123

#define STYPE_DISKTREE 0

typedef struct _NETRESOURCEA {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPSTR lpLocalName;
  LPSTR lpRemoteName;
  LPSTR lpComment;
  LPSTR lpProvider;
} NETRESOURCEA, *LPNETRESOURCEA;

typedef struct _SHARE_INFO_2 {
  WCHAR* shi2_netname;
  DWORD shi2_type;
  WCHAR* shi2_remark;
  DWORD shi2_permissions;
  DWORD shi2_max_uses;
  DWORD shi2_current_uses;
  WCHAR* shi2_path;
  WCHAR* shi2_passwd;
} SHARE_INFO_2, *PSHARE_INFO_2;

#define LM20_NNLEN 12
#define SHPWLEN 8
typedef struct _share_info_50 {
  char shi50_netname[LM20_NNLEN + 1];
  unsigned char shi50_type;
  unsigned short shi50_flags;
  char* shi50_remark;
  char* shi50_path;
  char shi50_rw_password[SHPWLEN + 1];
  char shi50_ro_password[SHPWLEN + 1];
} share_info_50;

typedef DWORD(WINAPI* UT32PROC)(LPVOID lpBuff, DWORD dwUserDefined, LPVOID* lpTranslationList);

PF_BEGIN_C

PFAPI DWORD WINAPI WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword, LPCSTR lpUserName,
                                       DWORD dwFlags);
PFAPI DWORD WINAPI WNetCancelConnection2A(LPCSTR lpName, DWORD dwFlags, BOOL fForce);
PFAPI DWORD WINAPI WNetGetConnectionA(LPCSTR lpLocalName, LPSTR lpRemoteName, LPDWORD lpnLength);
PFAPI DWORD WINAPI WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEA lpNetResource,
                                 LPHANDLE lphEnum);
PFAPI DWORD WINAPI WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize);
PFAPI DWORD WINAPI WNetCloseEnum(HANDLE hEnum);

// Level 2 (SHARE_INFO_2, in a block freed with NetApiBufferFree) of a share of this computer;
// `servername` null or this computer's name.
PFAPI DWORD WINAPI NetShareGetInfo(WCHAR* servername, WCHAR* netname, DWORD level, LPBYTE* bufptr);
PFAPI DWORD WINAPI NetApiBufferFree(LPVOID buffer);
// Level 50 (share_info_50 and its strings, in the caller's buffer); `server` null or this computer.
PFAPI DWORD WINAPI NetShareGetInfo50(const char* server, const char* netname, short level, char* buffer,
                                     unsigned short size, unsigned short* totalAvail);

PFAPI BOOL WINAPI UTRegister(HANDLE hModule, LPCSTR lpsz16BitDLL, LPCSTR lpszInitName, LPCSTR lpszProcName,
                             UT32PROC* ppfn32Thunk, FARPROC pfnUT32Callback, LPVOID lpBuff);
PFAPI VOID WINAPI UTUnRegister(HANDLE hModule);

// The layer's own: makes `dispatcher` the thunk of the 16-bit library `dll16` (its file name,
// compared without case and folder) for procedure `procName`; null removes it.
PFAPI void WINAPI PfRegisterThunkDispatcher(LPCSTR dll16, LPCSTR procName, UT32PROC dispatcher);
// The layer's own: a 16-bit side cannot hold the program's addresses, so a thunk caller pins each
// address it passes and sends the 32-bit token in its place; the dispatcher reads the address back
// with PfThunkAddress while the call lasts, and the caller unpins it afterwards. Token 0 is null.
PFAPI DWORD WINAPI PfThunkPin(const void* address);
PFAPI void WINAPI PfThunkUnpin(DWORD token);
PFAPI void* WINAPI PfThunkAddress(DWORD token);
// The layer's own: makes connecting `uncName` fail with `error` (0 removes it), so that callers'
// handling of refused connections can be exercised.
PFAPI void WINAPI PfSetConnectionRefusal(LPCSTR uncName, DWORD error);

PF_END_C

#define WNetAddConnection2 WNetAddConnection2A
#define WNetCancelConnection2 WNetCancelConnection2A
#define WNetGetConnection WNetGetConnectionA
#define WNetOpenEnum WNetOpenEnumA
#define WNetEnumResource WNetEnumResourceA
#define NETRESOURCE NETRESOURCEA
#define LPNETRESOURCE LPNETRESOURCEA
