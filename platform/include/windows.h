// The platform layer's umbrella header: the Win32 names the system's code is written against.
#pragma once

#ifdef RC_INVOKED
// A resource script takes the constants: the resource compiler reads the #define lines of headers
// and passes over declarations, but it has neither the C library's headers nor __has_include.
#include <winresrc.h>
#else

#include "pf/export.h"
#include "pf/types.h"
#include "pf/winerror.h"
#include "pf/base.h"
#include "pf/pathapi.h"
#include "pf/fileapi.h"
#include "pf/profile.h"
#include "pf/registry.h"
#include "pf/environment.h"
#include "pf/memory.h"
#include "pf/atoms.h"
#include "pf/module.h"
#include "pf/resource.h"
#include "pf/process.h"
#include "pf/thread.h"
#include "pf/timeapi.h"
#include "pf/strings.h"
#include "pf/sysinfo.h"
#include "pf/crt.h"
#include "pf/gdi.h"
#include "pf/msgbox.h"
#include "pf/winuser.h"
#include "pf/wininput.h"
#include "pf/uiservices.h"
#include "pf/winmenu.h"

// The areas above the window system, present as their libraries arrive: the dialog manager and the
// standard controls, the 3-D look, MDI, printing and the common dialogs.
#if __has_include("pf/dialog.h")
#include "pf/dialog.h"
#endif
#if __has_include("pf/edit.h")
#include "pf/edit.h"
#endif
#if __has_include("pf/listbox.h")
#include "pf/listbox.h"
#endif
#if __has_include("pf/scrollbar.h")
#include "pf/scrollbar.h"
#endif
#if __has_include("pf/mdi.h")
#include "pf/mdi.h"
#endif
#if __has_include("pf/print.h")
#include "pf/print.h"
#endif
#if __has_include("pf/commdlg.h")
#include "pf/commdlg.h"
#endif
#endif  // RC_INVOKED
