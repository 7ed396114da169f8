// The multiple-document interface: the "MDIClient" class, which a frame window creates as its
// child to hold document windows (MDI children), and the default procedures of frames and
// children.
//
// Rules:
//  - The client keeps its children in creation order; child ids run from the first child id of
//    CLIENTCREATESTRUCT without gaps (destroying one renumbers the last child to the free id).
//  - The window menu lists the children as "&1 title" ... "&9 title" after a separator, the active
//    child checked; with more than nine, "&More Windows..." (id first + 9) opens a list of all.
//  - Activation goes through the client: the child losing it gets WM_NCACTIVATE(FALSE) and
//    WM_MDIACTIVATE(losing, gaining), then the child gaining it WM_NCACTIVATE(TRUE) and
//    WM_MDIACTIVATE(losing, gaining), comes to the top and, while the frame is active, gets the
//    focus. A click into a child, WM_CHILDACTIVATE and the focus arriving in it activate it.
//  - While the active child is maximised, its system menu is the first item of the frame's menu
//    bar (a bitmap item HBMMENU_SYSTEM with the child as item data), the minimize, restore and
//    close buttons are the last items (right-justified bitmap items with the SC_* ids), and the
//    frame's caption reads "<frame title> - [<child title>]". Activating another child keeps it
//    maximised.
//  - CW_USEDEFAULT children cascade: the n-th one at n times (caption height + frame width), three
//    quarters of the client's size, starting again at the corner when the next would leave it.
#pragma once

#include "pf/types.h"
#include "pf/winuser.h"
#include "pf/winmenu.h"

// Client styles (the MDI client's own window style bits).
#ifndef MDIS_ALLCHILDSTYLES
#define MDIS_ALLCHILDSTYLES 0x0001
#endif

// WM_MDITILE, WM_MDICASCADE.
#ifndef MDITILE_VERTICAL
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDITILE_ZORDER 0x0004
#endif

// Menu-bar pictures of a maximised child (bitmap items with these values as their bitmap).
#ifndef HBMMENU_SYSTEM
#define HBMMENU_CALLBACK ((HBITMAP)(LONG_PTR)-1)
#define HBMMENU_SYSTEM ((HBITMAP)1)
#define HBMMENU_MBAR_RESTORE ((HBITMAP)2)
#define HBMMENU_MBAR_MINIMIZE ((HBITMAP)3)
#define HBMMENU_MBAR_CLOSE ((HBITMAP)5)
#define HBMMENU_MBAR_CLOSE_D ((HBITMAP)6)
#define HBMMENU_MBAR_MINIMIZE_D ((HBITMAP)7)
#endif

typedef struct tagCLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCTA {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;  // the instance of the child
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;  // for the child's WM_CREATE
} MDICREATESTRUCTA, *LPMDICREATESTRUCTA;
typedef MDICREATESTRUCTA MDICREATESTRUCT;
typedef LPMDICREATESTRUCTA LPMDICREATESTRUCT;

// WM_NEXTMENU: lParam points at this; the handler fills hmenuNext and hwndNext.
#ifndef PF_MDINEXTMENU_DEFINED
#define PF_MDINEXTMENU_DEFINED
typedef struct tagMDINEXTMENU {
  HMENU hmenuIn;
  HMENU hmenuNext;
  HWND hwndNext;
} MDINEXTMENU, *PMDINEXTMENU, *LPMDINEXTMENU;
#endif

PF_BEGIN_C

PFAPI LRESULT WINAPI DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
PFAPI LRESULT WINAPI DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab activate the next (with Shift the
// previous); answers TRUE for a message it turned into a system command.
PFAPI BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
PFAPI HWND WINAPI CreateMDIWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                                   int nWidth, int nHeight, HWND hWndParent, HINSTANCE hInstance, LPARAM lParam);
// Arranging the children of a client as WM_MDITILE / WM_MDICASCADE do, within `lpRect` (null: the
// client area) and only `lpKids` (null: all); answers the number of windows arranged.
PFAPI WORD WINAPI TileWindows(HWND hwndParent, UINT wHow, const RECT* lpRect, UINT cKids, const HWND* lpKids);
PFAPI WORD WINAPI CascadeWindows(HWND hwndParent, UINT wHow, const RECT* lpRect, UINT cKids, const HWND* lpKids);

#define DefFrameProc DefFrameProcA
#define DefMDIChildProc DefMDIChildProcA
#define CreateMDIWindow CreateMDIWindowA

PF_END_C
