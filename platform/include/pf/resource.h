// Resources of modules: the compiled .RES image a module carries (see pfi/module.h for how a module
// carries one), found by type, name and language.
//
// Rules:
//  - The image is the 32-bit .RES form: a sequence of entries, each a header (data size, header
//    size, type, name, data version, memory flags, language, version, characteristics) followed by
//    its data, every entry starting on a 4-byte boundary. Entries whose header or data run past the
//    image end the list there (what precedes stays usable).
//  - Types and names are ordinals (MAKEINTRESOURCE, or a "#123" string) or strings compared
//    without case.
//  - FindResourceA takes the language in this order: neutral, the user's default language, its
//    primary language with any sub-language, then the first entry of that type and name.
//    FindResourceExA takes the exact language first, then its primary language with the neutral
//    sub-language, then neutral, then the same order as FindResourceA.
//  - A missing module answers ERROR_RESOURCE_DATA_NOT_FOUND (module without an image), a missing
//    type ERROR_RESOURCE_TYPE_NOT_FOUND, a missing name ERROR_RESOURCE_NAME_NOT_FOUND.
//  - HRSRC values are 32-bit numbers of the layer's table; LoadResource answers the data's address
//    (the handle of a fixed block), valid while the module is loaded; LockResource answers it back.
//    FreeResource does nothing and answers FALSE, as on the 32-bit platform.
//  - LoadStringA reads string tables (RT_STRING blocks of 16 counted UTF-16 strings; string id n in
//    block n / 16 + 1) converted to Windows-1252, copies at most nBufferMax - 1 characters and a
//    terminator, and answers the count copied; a missing or empty string answers 0.
#pragma once

#include "pf/types.h"

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_FONTDIR MAKEINTRESOURCEA(7)
#define RT_FONT MAKEINTRESOURCEA(8)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEA(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEA(17)
#define RT_PLUGPLAY MAKEINTRESOURCEA(19)
#define RT_VXD MAKEINTRESOURCEA(20)
#define RT_ANICURSOR MAKEINTRESOURCEA(21)
#define RT_ANIICON MAKEINTRESOURCEA(22)
#define RT_HTML MAKEINTRESOURCEA(23)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

PF_BEGIN_C

PFAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
PFAPI HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
PFAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
PFAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
PFAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
PFAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
PFAPI int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);

PF_END_C
