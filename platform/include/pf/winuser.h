// Windows and messages: window classes, windows, per-thread message queues, sending and posting,
// timers. The layer runs headless: windows are real objects with real messages; what they paint
// goes to surfaces of the drawing library.
//
// Rules (platform/user documents the details beside the code):
//  - HWND values are 32-bit numbers from the window table, never reused within a process while the
//    process runs; the desktop window is GetDesktopWindow().
//  - Window and class words that carry pointers (GWL_WNDPROC, GWL_USERDATA, DWL_* and extra bytes
//    holding a pointer) are pointer-wide: SetWindowLongA/GetWindowLongA/SetClassLongA/GetClassLongA
//    take and answer LONG_PTR. Extra bytes keep the offsets a program gives; a LONG_PTR read or
//    written at offset n uses bytes n to n + 7, so a window that keeps pointers in its extra bytes
//    asks for 8 bytes per pointer (cbWndExtra counts bytes as given).
//  - A window belongs to the thread that created it; its procedure runs on that thread only.
//    SendMessageA to another thread's window waits, while serving messages sent to the waiting
//    thread, until the receiver has handled it inside GetMessageA, PeekMessageA, WaitMessage or a
//    send of its own.
//  - Retrieval order: messages sent from other threads, posted messages in order, keyboard and
//    mouse input (pf/wininput.h), WM_PAINT while a window of the thread needs painting, WM_TIMER
//    when a timer is due, WM_QUIT once nothing is posted.
#pragma once

#include "pf/types.h"

// lParam is pointer-wide because several messages pass the address of a structure in it: WM_CREATE
// a CREATESTRUCTA, WM_GETMINMAXINFO a MINMAXINFO, WM_COPYDATA a COPYDATASTRUCT. A procedure that
// narrows wParam or lParam to 32 bits before passing them on breaks these messages.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef VOID(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Returning FALSE ends the enumeration at once, and TRUE goes on to the next window. A callback
// that searches stores its find through lParam before it answers FALSE.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Counts bytes, not slots. A class that keeps two pointers per window asks for 16 and uses
  // offsets 0 and 8; asking for 8 would leave the second pointer outside the extra bytes.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;

typedef struct tagWNDCLASSEXA {
  // The caller sets this to sizeof(WNDCLASSEXA) before the call. Apart from this field and hIconSm
  // at the end, the layout follows WNDCLASSA field by field.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef WNDCLASSEXA WNDCLASSEX;

// Reaches the window procedure through lParam of WM_NCCREATE and WM_CREATE. The fields run in the
// reverse order of CreateWindowExA's parameters, so cy stands before cx and y before x; code that
// fills it by position must keep that order. lpCreateParams is the lpParam of the creating call,
// the usual way to hand a new window its object.
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

// GetMessageA or PeekMessageA fills this, then TranslateMessage and DispatchMessageA read it
// through const pointers. hwnd is null for a message posted with PostThreadMessageA, so the loop
// must handle such a message itself: DispatchMessageA has no window to give it to.
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

// The handler of WM_GETMINMAXINFO edits this in place through lParam. Fields it leaves alone keep
// the defaults that were filled in before the message was sent.
typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

// A handler of WM_WINDOWPOSCHANGING may change these fields to alter the coming move, or set SWP_
// bits in flags to suppress part of it. By WM_WINDOWPOSCHANGED the move is done and the fields
// only report it.
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  // On entry, when wParam of WM_NCCALCSIZE is TRUE, element 0 is the new window rectangle, 1 the
  // old window rectangle and 2 the old client rectangle. The handler turns element 0 into the new
  // client rectangle. With wParam FALSE, lParam points to a single RECT; as this array comes
  // first, element 0 is at the same address in both cases.
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// WM_STYLECHANGING lets the handler change styleNew before it takes effect; WM_STYLECHANGED only
// reports it. wParam tells which word is meant, GWL_STYLE or GWL_EXSTYLE.
typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  // Valid only while the receiver handles WM_COPYDATA, so a receiver that needs the bytes later
  // copies cbData of them first. Pointers inside the block mean nothing in another process.
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// This is bit 31, so a popup's style reads as negative in a 32-bit signed LONG. Test styles with
// &, not by sign or order.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Both bits of WS_BORDER and WS_DLGFRAME together. A test for a caption must compare (style &
// WS_CAPTION) == WS_CAPTION, since a plain nonzero test also accepts a window with just a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Has the same bit as WS_GROUP, as WS_MAXIMIZEBOX has that of WS_TABSTOP. The kind of window
// decides the meaning: group and tab stop for controls in a dialog, caption buttons for a window
// with a system menu.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
// Comes to 0x80880000. WS_DLGFRAME is not in it, so the window gets a title bar only when
// WS_CAPTION is added.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)(ULONG_PTR)0xffff)
// The same null value as HWND_DESKTOP; the parameter decides the meaning. As hWndInsertAfter it is
// the top of the Z order, while in MapWindowPoints null stands for the screen.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)(ULONG_PTR)1)
// The cast through LONG_PTR extends the sign over the full pointer width, so this has all bits
// set. A handle rebuilt from the 32-bit value 0xFFFFFFFF by zero extension would not compare equal
// to it in a 64-bit build.
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)

// Window and class words.
#define GWL_WNDPROC (-4)
// Built-in words have negative indices, which leaves 0 and up for the extra bytes. One index
// parameter can thus serve both without a clash.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCL_HICONSM (-34)
#define DWL_MSGRESULT 0
// The dialog words lie 8 bytes apart because each is pointer-wide: the result takes bytes 0 to 7,
// the procedure 8 to 15, and the program's own data starts at 16. Offsets 4 and 8, as used with
// 4-byte words, would overlap: a pointer at 4 covers bytes 4 to 11.
#define DWL_DLGPROC 8
#define DWL_USER 16
#define DWLP_MSGRESULT DWL_MSGRESULT
#define DWLP_DLGPROC DWL_DLGPROC
#define DWLP_USER DWL_USER

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
// The GA_ values belong to GetAncestor and the GW_ values to GetWindow. Their numbers coincide, so
// a mix-up compiles: 1 is GA_PARENT in one call and GW_HWNDLAST in the other.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Has the frame worked out again through WM_NCCALCSIZE even when the size stays the same, as is
// needed after SetWindowLongA changes frame styles. To do just that, combine it with SWP_NOSIZE,
// SWP_NOMOVE and SWP_NOZORDER: 0x20 | 0x1 | 0x2 | 0x4 = 0x27.
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// PeekMessage options.
#define PM_NOREMOVE 0x0000
// Removes the message found, with WM_PAINT as the exception: it comes back until the window's
// update region is validated, so a loop that drains the queue without dispatching WM_PAINT does
// not end.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Queue status and wake masks.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
// Differs from QS_ALLEVENTS by QS_SENDMESSAGE alone: 0xFF against 0xBF. A wait that must also wake
// for messages sent by other threads needs this mask. QS_ALLPOSTMESSAGE, 0x100, is in neither.
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
// Makes the wait return for input that is already in the queue, even if an earlier PeekMessageA
// has looked at it. Without this flag only input that arrived since then ends the wait.
#define MWMO_INPUTAVAILABLE 0x0004

#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
#define ISMEX_REPLIED 0x00000008

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
// The same number under a second name, so a switch that has a case for both does not compile. The
// FIRST and LAST names below share numbers with real messages in the same way.
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_SETHOTKEY 0x0032
#define WM_GETHOTKEY 0x0033
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_COMPACTING 0x0041
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_POWER 0x0048
#define WM_COPYDATA 0x004A
#define WM_CANCELJOURNAL 0x004B
#define WM_NOTIFY 0x004E
#define WM_INPUTLANGCHANGEREQUEST 0x0050
#define WM_INPUTLANGCHANGE 0x0051
#define WM_TCARD 0x0052
#define WM_HELP 0x0053
#define WM_USERCHANGED 0x0054
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// Comes before WM_CREATE, which makes it the usual place to store lpCreateParams in GWL_USERDATA.
// Messages can arrive even earlier, so a procedure must expect the stored pointer to be null.
#define WM_NCCREATE 0x0081
// The last message a window gets, after its children are gone. Per-window state released in
// WM_DESTROY would still be needed by messages that follow it, so it is released here.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
// Equals WM_MOUSEWHEEL, so a filter from WM_MOUSEFIRST to WM_MOUSELAST takes in the wheel. The
// non-client mouse messages, from 0x00A0, lie outside that range.
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_NEXTMENU 0x0213
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MDIREFRESHMENU 0x0234
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_PAINTCLIPBOARD 0x0309
#define WM_VSCROLLCLIPBOARD 0x030A
#define WM_SIZECLIPBOARD 0x030B
#define WM_ASKCBFORMATNAME 0x030C
#define WM_CHANGECBCHAIN 0x030D
#define WM_HSCROLLCLIPBOARD 0x030E
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
// Numbers from here to 0x7FFF are private to a window class, so two classes may give one number
// different meanings. WM_APP to 0xBFFF serves messages private to a program, and
// RegisterWindowMessageA answers from 0xC000 up.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE and WM_ACTIVATE codes.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define USER_TIMER_MINIMUM 0x0000000A

// WM_NCHITTEST answers.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTREDUCE HTMINBUTTON
#define HTMAXBUTTON 9
#define HTZOOM HTMAXBUTTON
// The eight border answers run in the same order as the WMSZ_ edges, 9 higher: HTLEFT 10 matches
// WMSZ_LEFT 1, and HTBOTTOMRIGHT 17 matches WMSZ_BOTTOMRIGHT 8. Code may convert by subtracting,
// so neither run can be reordered alone.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTOBJECT 19
#define HTCLOSE 20
#define HTHELP 21

// WM_SYSCOMMAND codes.
#define SC_SIZE 0xF000
// The low four bits of wParam carry extra detail in WM_SYSCOMMAND, so mask with 0xFFF0 before
// comparing. A sizing command for the left edge is 0xF001; masked, it gives 0xF000, SC_SIZE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150
#define SC_DEFAULT 0xF160
#define SC_CONTEXTHELP 0xF180
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

PF_BEGIN_C

// Classes.
PFAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
PFAPI ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpWndClass);
PFAPI BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
PFAPI BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
PFAPI BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
PFAPI int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
PFAPI LONG_PTR WINAPI GetClassLongA(HWND hWnd, int nIndex);
// hWnd only selects the class; the change is to the word its windows share. A new GCL_WNDPROC
// applies to windows created afterwards, while existing ones keep their procedure.
PFAPI LONG_PTR WINAPI SetClassLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
PFAPI WORD WINAPI GetClassWord(HWND hWnd, int nIndex);

// Windows.
PFAPI HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                  int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                  LPVOID lpParam);
// The wide-character form: class and window names are converted to the ANSI code page and the
// window is made by CreateWindowExA (its procedure sees ANSI strings).
PFAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                  int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                  LPVOID lpParam);
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, a) CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, a)
// An object-like macro, so the bare word CreateWindow is replaced wherever it stands, even as the
// name of a class member. With eleven arguments it then expands to CreateWindowExA with an
// extended style of 0.
#define CreateWindow CreateWindowA
PFAPI BOOL WINAPI DestroyWindow(HWND hWnd);
PFAPI BOOL WINAPI IsWindow(HWND hWnd);
PFAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
PFAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
PFAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
PFAPI BOOL WINAPI IsIconic(HWND hWnd);
PFAPI BOOL WINAPI IsZoomed(HWND hWnd);
PFAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
// Answers whether the window was visible before the call, not whether the call succeeded.
PFAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
PFAPI LONG_PTR WINAPI GetWindowLongA(HWND hWnd, int nIndex);
// Answers the previous value. To subclass a window, keep the answer for GWL_WNDPROC and pass
// unhandled messages to it through CallWindowProcA. As 0 can be a genuine previous value, it does
// not prove failure by itself.
PFAPI LONG_PTR WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
PFAPI WORD WINAPI GetWindowWord(HWND hWnd, int nIndex);
PFAPI WORD WINAPI SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord);
PFAPI LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Messages a procedure does not handle must end here. For WM_PAINT this validates the update
// region; a procedure that just returns 0 leaves the window in need of painting and gets WM_PAINT
// again and again. For WM_CLOSE it destroys the window.
PFAPI LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// nMaxCount includes the terminating zero, while GetWindowTextLengthA leaves it out. For a length
// of 5, pass a buffer and count of at least 6 or the text is cut.
PFAPI int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
PFAPI int WINAPI GetWindowTextLengthA(HWND hWnd);
PFAPI BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
// Answers the owner for an owned popup and the parent for a child. GetAncestor with GA_PARENT
// gives the parent alone.
PFAPI HWND WINAPI GetParent(HWND hWnd);
PFAPI HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
PFAPI HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
PFAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
PFAPI HWND WINAPI GetTopWindow(HWND hWnd);
PFAPI HWND WINAPI GetDesktopWindow(void);
PFAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
PFAPI int WINAPI GetDlgCtrlID(HWND hWnd);
PFAPI BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
PFAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
PFAPI BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
PFAPI HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
PFAPI HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
PFAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
PFAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
PFAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
PFAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
PFAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
PFAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
PFAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A RECT can be passed as two points with cPoints 2, which converts both corners in one call.
PFAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
PFAPI BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
PFAPI HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString);
PFAPI HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString);

// Messages.
PFAPI LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
PFAPI LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                         UINT uTimeout, PDWORD_PTR lpdwResult);
PFAPI BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so a pointer in wParam or lParam must outlive this call.
// Memory on the sender's stack may be gone by the time the receiver reads it.
PFAPI BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
PFAPI BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
PFAPI VOID WINAPI PostQuitMessage(int nExitCode);
// Has three answers despite its BOOL type: 0 for WM_QUIT, -1 for an error and another nonzero
// value for a message. A loop that tests > 0 stops on errors too. Procedures may run inside this
// call to serve sent messages, so state can change before it returns.
PFAPI BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
PFAPI BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
PFAPI LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
// Posts a character message for a key message and leaves *lpMsg as it is. Call it before
// DispatchMessageA; without it, windows get WM_KEYDOWN but no WM_CHAR.
PFAPI BOOL WINAPI TranslateMessage(const MSG* lpMsg);
PFAPI BOOL WINAPI WaitMessage(void);
// Waits until the program of hProcess first waits for a message with none waiting (0), the time
// runs out (WAIT_TIMEOUT) or the program ends first (WAIT_FAILED).
PFAPI DWORD WINAPI WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds);
// Input is reported as WAIT_OBJECT_0 + nCount, one past the last handle: with two handles, 0 and 1
// mean a handle and 2 means messages. Empty the queue before waiting again, as messages already
// looked at may not wake the next wait.
PFAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                             DWORD dwMilliseconds, DWORD dwWakeMask);
PFAPI DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                               DWORD dwWakeMask, DWORD dwFlags);
PFAPI DWORD WINAPI GetQueueStatus(UINT flags);
PFAPI BOOL WINAPI GetInputState(void);
PFAPI BOOL WINAPI InSendMessage(void);
PFAPI DWORD WINAPI InSendMessageEx(LPVOID lpReserved);
// The process that sent the message the calling thread's window procedure is handling: another
// program's for a message sent from it (WM_COPYDATA among them), as the desktop service names the
// sender; this process's for everything else (its own sends, posts and calls).
PFAPI DWORD pf_message_sender_process(void);
// Releases the waiting sender with lResult while the procedure keeps running. The value returned
// later no longer reaches the sender, and data it lent through lParam must not be touched after
// this call.
PFAPI BOOL WINAPI ReplyMessage(LRESULT lResult);
PFAPI LONG WINAPI GetMessageTime(void);
PFAPI DWORD WINAPI GetMessagePos(void);
PFAPI UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);

// Timers.
PFAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
PFAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Painting: update regions (client coordinates), device contexts of windows, scrolling.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_EXCLUDEUPDATE 0x00000100L
#define DCX_INTERSECTUPDATE 0x00000200L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L

// These flags are for ScrollWindowEx and share only the prefix with the ShowWindow commands:
// 0x0002 is SW_INVALIDATE here and SW_SHOWMINIMIZED there.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

PFAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
PFAPI BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
PFAPI BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
PFAPI BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn);
PFAPI BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
PFAPI int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Sends WM_PAINT straight to the procedure, ahead of anything queued, and does nothing when the
// update region is empty.
PFAPI BOOL WINAPI UpdateWindow(HWND hWnd);
PFAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Validates the update region and clips the device context to it, so call GetUpdateRect or
// GetUpdateRgn first if the region is needed. Each call needs its EndPaint; ReleaseDC is for
// contexts from GetDC, GetDCEx and GetWindowDC.
PFAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
PFAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
PFAPI HDC WINAPI GetDC(HWND hWnd);
PFAPI HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
PFAPI HDC WINAPI GetWindowDC(HWND hWnd);
PFAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
PFAPI HWND WINAPI WindowFromDC(HDC hDC);
PFAPI BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
PFAPI int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                                HRGN hrgnUpdate, LPRECT prcUpdate, UINT flags);
PFAPI BOOL WINAPI ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
                           HRGN hrgnUpdate, LPRECT lprcUpdate);
PFAPI BOOL WINAPI LockWindowUpdate(HWND hWndLock);

PF_END_C

// Deferred positioning: a batch of SetWindowPos calls applied together by EndDeferWindowPos.
// Rules: every window of a batch gets its WM_WINDOWPOSCHANGING first, then all are moved, then
// each gets its WM_WINDOWPOSCHANGED (one of each per window; a window named twice keeps one entry,
// the later call's values overriding). An invalid window fails DeferWindowPos, which frees the
// batch and answers null, as the batch is then unusable; EndDeferWindowPos frees it in any case.
// The windows of one batch share a parent.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

PF_BEGIN_C
PFAPI HDWP WINAPI BeginDeferWindowPos(int nNumWindows);
// Pass the returned handle to the next call and finally to EndDeferWindowPos, since it may differ
// from the one given.
PFAPI HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                                 UINT uFlags);
PFAPI BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo);
PF_END_C
