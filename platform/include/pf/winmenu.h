// Menus and accelerator tables as data.
//
// Rules:
//  - HMENU and HACCEL values are 32-bit numbers of the layer's tables; a destroyed handle is
//    refused (ERROR_INVALID_MENU_HANDLE / ERROR_INVALID_HANDLE) and never reused for a while.
//  - MF_BYCOMMAND looks for the id in the menu and, depth first, in its submenus; the call then
//    works on the menu that holds the item. MF_BYPOSITION works on the given menu only.
//  - An item that opens a submenu has the submenu's handle as its id (MF_POPUP: uIDNewItem).
//    DeleteMenu and DestroyMenu destroy the submenus too; RemoveMenu leaves them alive, and
//    ModifyMenu destroys a submenu it replaces.
//  - MF_STRING with a null text makes a separator. GetMenuState answers the item's type and
//    state bits, with the submenu's item count in the high byte for a popup item, or -1.
//  - A top-level window keeps its menu (SetMenu/GetMenu); DestroyWindow destroys that menu and
//    the window's copy of the system menu. DrawMenuBar records that the bar must be repainted.
//  - Menu templates: the normal form (version 0) and the extended form (version 1), read with
//    bounds checks against the resource size; a malformed template loads nothing. Strings are
//    UTF-16 in the template, Windows-1252 in the menu.
//  - Accelerator resources are 8-byte entries (flags, key, command, padding); the entry whose
//    flags carry 0x80 is the last. TranslateAcceleratorA matches FVIRTKEY entries on key-down
//    messages with the Shift, Ctrl and Alt state of GetKeyState, other entries on WM_CHAR (or
//    WM_SYSCHAR with FALT). A command of the window's menu gets WM_INITMENU / WM_INITMENUPOPUP
//    first and is not sent while its item is disabled or grayed, nor while the window is
//    minimised; one of the system menu arrives as WM_SYSCOMMAND. A matched key is eaten (TRUE)
//    even when no command is sent.
#pragma once

#include "pf/types.h"
#include "pf/winuser.h"


#ifndef ERROR_INVALID_ACCEL_HANDLE
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

// Item flags.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define GMDI_USEDISABLED 0x0001L
#define GMDI_GOINTOPOPUPS 0x0002L

// Accelerator flags.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// cbSize accepts the 32-bit sizes (44 without hbmpItem, 48 with it) as well as sizeof.
typedef struct tagMENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
typedef LPMENUITEMINFOA LPMENUITEMINFO;

// In memory only (six bytes, as on the 32-bit platform); resources hold 8-byte entries.
typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;

PF_BEGIN_C

PFAPI HMENU WINAPI CreateMenu(void);
PFAPI HMENU WINAPI CreatePopupMenu(void);
PFAPI BOOL WINAPI DestroyMenu(HMENU hMenu);
PFAPI BOOL WINAPI IsMenu(HMENU hMenu);
PFAPI BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
PFAPI BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
PFAPI BOOL WINAPI InsertMenuItemA(HMENU hMenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi);
PFAPI BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
PFAPI BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
PFAPI BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
PFAPI BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
PFAPI DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
PFAPI BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
PFAPI UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
PFAPI int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
PFAPI int WINAPI GetMenuItemCount(HMENU hMenu);
PFAPI UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
PFAPI HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
PFAPI BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii);
PFAPI BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii);
PFAPI BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
PFAPI UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
PFAPI LONG WINAPI GetMenuCheckMarkDimensions(void);
PFAPI BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
PFAPI HMENU WINAPI GetMenu(HWND hWnd);
PFAPI BOOL WINAPI DrawMenuBar(HWND hWnd);
PFAPI HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
PFAPI HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
PFAPI HMENU WINAPI LoadMenuIndirectA(const void* lpMenuTemplate);

PFAPI HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
PFAPI HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
PFAPI int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
PFAPI BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
PFAPI int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

PF_END_C

// Menu tracking: the menu bar and popup menus run a modal loop on the calling thread.
//  - Notifications go to the owner: WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP (the popup,
//    MAKELPARAM(index, system-menu flag)), WM_MENUSELECT (item id, or its position for an item
//    that opens a popup, with its MF_* flags; 0xFFFF0000 and a null menu when the menu closes),
//    WM_ENTERIDLE (MSGF_MENU, the owner) whenever the loop's queue runs empty, WM_MENUCHAR for a
//    letter no item has as its mnemonic, WM_EXITMENULOOP. The WH_MSGFILTER hook sees every message
//    of the loop with MSGF_MENU and may change it or take it (answer non-zero).
//  - A chosen item is posted to the owner as WM_COMMAND (WM_SYSCOMMAND for the system menu); with
//    TPM_RETURNCMD TrackPopupMenu answers the id instead. TPM_NONOTIFY sends none of the
//    notifications above but WM_ENTERMENULOOP/WM_EXITMENULOOP. Greyed and disabled items are
//    never chosen.
//  - Popup menus are windows of the class "#32768". Owner-drawn items get WM_MEASUREITEM once
//    per item (the first time they are laid out) and WM_DRAWITEM whenever they are drawn.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

// WM_MENUCHAR answers (high word).
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

#ifndef ODT_MENU
// Owner-drawn items (menus here; the controls use the same records).
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;  // the menu handle for ODT_MENU
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
#endif

typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

PF_BEGIN_C
PFAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                 const RECT* prcRect);
PFAPI BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
PFAPI BOOL WINAPI EndMenu(void);
PFAPI BOOL WINAPI HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite);
// The item's rectangle on the screen: an item of the window's menu bar, or of a popup menu that
// is open now.
PFAPI BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);
// The position of the item under a screen point (-1 for none), in the window's menu bar or an
// open popup menu.
PFAPI int WINAPI MenuItemFromPoint(HWND hWnd, HMENU hMenu, POINT ptScreen);
PF_END_C
