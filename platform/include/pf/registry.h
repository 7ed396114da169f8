// The registry: predefined roots, keys and values, persisted per user.
// Key names compare without regard to case and keep the case they were created with; subkeys
// enumerate in that case-blind order, values in the order they were first set.
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes and HKEY_CURRENT_USER is
// HKEY_USERS\.DEFAULT; HKEY_CURRENT_CONFIG is
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current.
#pragma once

#include "pf/types.h"

// Registry calls hand back their outcome directly as an LSTATUS, with 0 for success, and deliver
// keys, types and sizes through pointer arguments. A caller starts from a predefined root, opens
// or creates a subkey to receive a handle in phkResult, reads, writes or enumerates through that
// handle, and ends with RegCloseKey. The roots are plain constants, so they serve as the first
// hKey without any earlier open.
typedef LONG LSTATUS;

// Predefined keys: 32-bit values, zero-extended into the handle type.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)(DWORD)0x80000000)
// The cast through DWORD decides the handle's upper half: in a 64-bit build this is
// 0x0000000080000001, whereas a cast through a signed 32-bit type would give 0xFFFFFFFF80000001
// and compare unequal.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)(DWORD)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)(DWORD)0x80000002)
#define HKEY_USERS ((HKEY)(ULONG_PTR)(DWORD)0x80000003)
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)(DWORD)0x80000004)
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)(DWORD)0x80000005)
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)(DWORD)0x80000006)

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
// Same number as REG_DWORD, so one switch cannot have a case for both names.
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
// Several zero-terminated strings closed by an extra zero: "a" and "bc" take 2 + 3 + 1 = 6 bytes.
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Key creation options and answers.
#define REG_OPTION_RESERVED 0x00000000L
// Being 0, this is the absence of REG_OPTION_VOLATILE and cannot be tested with a bit mask.
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L
// RegCreateKeyExA reports this or the next value through lpdwDisposition; they are answers, not
// option bits, although the numbers overlap.
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// Access rights of key handles.
#ifndef STANDARD_RIGHTS_READ
#define STANDARD_RIGHTS_READ 0x00020000L
#define STANDARD_RIGHTS_WRITE 0x00020000L
#define STANDARD_RIGHTS_EXECUTE 0x00020000L
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000L
#endif
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
// 0x20000 | 0x1 | 0x8 | 0x10: the standard read right with query, enumerate and notify.
#define KEY_READ 0x00020019L
// 0x20000 | 0x2 | 0x4: set values and create subkeys, without the right to query values.
#define KEY_WRITE 0x00020006L
#define KEY_EXECUTE 0x00020019L
// 0xF0000 plus the six key rights 0x01 to 0x20, which add up to 0x3F; the two WOW64 view bits stay
// outside.
#define KEY_ALL_ACCESS 0x000F003FL

PF_BEGIN_C

PFAPI LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
PFAPI LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                   PHKEY phkResult);
PFAPI LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
PFAPI LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                     PHKEY phkResult, LPDWORD lpdwDisposition);
PFAPI LSTATUS WINAPI RegCloseKey(HKEY hKey);
PFAPI LSTATUS WINAPI RegFlushKey(HKEY hKey);

// The default (unnamed) value of a subkey, as text.
PFAPI LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
PFAPI LSTATUS WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
PFAPI LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                      LPBYTE lpData, LPDWORD lpcbData);
// For text types cbData counts the terminator too, so "abc" is stored with 4.
PFAPI LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                    const BYTE* lpData, DWORD cbData);

PFAPI LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
// lpcchName is read as the buffer's size and overwritten with the name's length, so a loop must
// set it again before each call.
PFAPI LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
PFAPI LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
PFAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                      LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

// Deletes a key without subkeys (a key that still has subkeys is refused with ERROR_ACCESS_DENIED).
PFAPI LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
PFAPI LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

PF_END_C

#define RegOpenKey RegOpenKeyA
#define RegOpenKeyEx RegOpenKeyExA
#define RegCreateKey RegCreateKeyA
#define RegCreateKeyEx RegCreateKeyExA
#define RegQueryValue RegQueryValueA
#define RegSetValue RegSetValueA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegEnumKey RegEnumKeyA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumValue RegEnumValueA
#define RegQueryInfoKey RegQueryInfoKeyA
#define RegDeleteKey RegDeleteKeyA
#define RegDeleteValue RegDeleteValueA
