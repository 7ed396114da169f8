// The 3-D controls library: gives dialogs and their controls the grey three-dimensional look.
//
// Rules:
//  - The look is on while at least one module is registered (Ctl3dRegister); Ctl3dEnabled says so.
//  - Ctl3dSubclassDlg(Ex) gives the look to the dialog's controls of the kinds asked (CTL3D_*),
//    Ctl3dSubclassCtl to one control, Ctl3dAutoSubclass to every dialog the thread makes from then
//    on (all kinds, once WM_INITDIALOG is answered).
//  - What changes against the plain look: check boxes and radio buttons get sunken boxes and
//    rings, with a tick for the check; group boxes are etched; the black and grey static frames
//    are sunken edges and the white ones raised, the black and grey rectangles shadow-coloured
//    and the white ones highlight-coloured; edits and list boxes with a one-pixel border get a
//    two-pixel sunken border (the dark inner line on the control, the outer ring painted by the
//    dialog around it). Push buttons, combo boxes, text and the dialog's own frame keep their
//    look (they are three-dimensional already).
//  - Ctl3dCtlColorEx answers the button-face brush with the button-text colour for dialogs,
//    buttons, statics and message boxes, and the window brush and colours for edits and list
//    boxes; null while the look is off, so that a dialog procedure answering it falls back to the
//    default colours.
//  - Ctl3dDlgFramePaint paints the dialog's frame and caption for WM_NCPAINT or WM_NCACTIVATE and
//    answers what the default handling answers.
//  - When the last module unregisters, every window given the look gets its plain look back.
//  - The library is one module, also known by its Windows names "CTL3D32" and the variant
//    library's, with ordinal exports: Ctl3dGetVer 1, Ctl3dSubclassDlg 2, Ctl3dSubclassCtl 3,
//    Ctl3dEnabled 5, Ctl3dColorChange 6, Ctl3dRegister 12, Ctl3dUnregister 13, Ctl3dAutoSubclass 16,
//    Ctl3dCtlColorEx 18, Ctl3dDlgFramePaint 20, Ctl3dSubclassDlgEx 21, Ctl3dIsAutoSubclass 23,
//    Ctl3dUnAutoSubclass 24, Ctl3dUnsubclassCtl 26.
#pragma once

#include <windows.h>

#define CTL3D_BUTTONS 0x0001
#define CTL3D_LISTBOXES 0x0002
#define CTL3D_EDITS 0x0004
#define CTL3D_COMBOS 0x0008
#define CTL3D_STATICTEXTS 0x0010
#define CTL3D_STATICFRAMES 0x0020
#define CTL3D_ALL 0xffff

PF_BEGIN_C

PFAPI BOOL WINAPI Ctl3dRegister(HINSTANCE hinstApp);
PFAPI BOOL WINAPI Ctl3dUnregister(HINSTANCE hinstApp);
PFAPI BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE hinstApp);
PFAPI BOOL WINAPI Ctl3dUnAutoSubclass(void);
PFAPI BOOL WINAPI Ctl3dIsAutoSubclass(void);
PFAPI BOOL WINAPI Ctl3dSubclassDlg(HWND hwndDlg, WORD grbit);
PFAPI BOOL WINAPI Ctl3dSubclassDlgEx(HWND hwndDlg, DWORD grbit);
PFAPI BOOL WINAPI Ctl3dSubclassCtl(HWND hwnd);
PFAPI BOOL WINAPI Ctl3dUnsubclassCtl(HWND hwnd);
PFAPI HBRUSH WINAPI Ctl3dCtlColorEx(UINT wm, WPARAM wParam, LPARAM lParam);
PFAPI LRESULT WINAPI Ctl3dDlgFramePaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PFAPI BOOL WINAPI Ctl3dColorChange(void);
PFAPI WORD WINAPI Ctl3dGetVer(void);
PFAPI BOOL WINAPI Ctl3dEnabled(void);

PF_END_C
