// What a resource script includes for the constants of its statements: resource types, window,
// dialog, control and menu styles, virtual keys, dialog answers, languages and version information.
// Under the resource compiler every value is a plain number; C code gets <windows.h>.
#pragma once

#ifdef RC_INVOKED
#include "pf/types.h"
#include "pf/winerror.h"
#include "pf/resource.h"
#include "pf/msgbox.h"
#include "pf/winuser.h"
#include "pf/wininput.h"
#include "pf/winmenu.h"
#include "pf/dialog.h"
#include "pf/edit.h"
#include "pf/listbox.h"
#include "pf/scrollbar.h"
#include "pf/mdi.h"

// A script names resource types by number: the C forms are casts, which a script cannot read.
#undef RT_CURSOR
#undef RT_BITMAP
#undef RT_ICON
#undef RT_MENU
#undef RT_DIALOG
#undef RT_STRING
#undef RT_FONTDIR
#undef RT_FONT
#undef RT_ACCELERATOR
#undef RT_RCDATA
#undef RT_MESSAGETABLE
#undef RT_GROUP_CURSOR
#undef RT_GROUP_ICON
#undef RT_VERSION
#undef RT_DLGINCLUDE
#undef RT_PLUGPLAY
#undef RT_VXD
#undef RT_ANICURSOR
#undef RT_ANIICON
#undef RT_HTML
#undef RT_MANIFEST
#define RT_CURSOR 1
#define RT_BITMAP 2
#define RT_ICON 3
#define RT_MENU 4
#define RT_DIALOG 5
#define RT_STRING 6
#define RT_FONTDIR 7
#define RT_FONT 8
#define RT_ACCELERATOR 9
#define RT_RCDATA 10
#define RT_MESSAGETABLE 11
#define RT_GROUP_CURSOR 12
#define RT_GROUP_ICON 14
#define RT_VERSION 16
#define RT_DLGINCLUDE 17
#define RT_PLUGPLAY 19
#define RT_VXD 20
#define RT_ANICURSOR 21
#define RT_ANIICON 22
#define RT_HTML 23
#define RT_MANIFEST 24

// Manifest resource names.
#define CREATEPROCESS_MANIFEST_RESOURCE_ID 1
#define ISOLATIONAWARE_MANIFEST_RESOURCE_ID 2
#define ISOLATIONAWARE_NOSTATICIMPORT_MANIFEST_RESOURCE_ID 3
#else
#include <windows.h>
#endif

#include <winver.h>
