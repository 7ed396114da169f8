// Activation, keyboard focus, keyboard and mouse input, capture, the cursor, the caret and hooks.
//
// Rules (platform/user/input.cpp and hooks.cpp document the details beside the code):
//  - One window is active at a time for all the threads of the process; GetActiveWindow and
//    GetFocus answer it only to the thread that owns it (null to other threads), as a thread that
//    is not in the foreground sees it. The foreground window is the active window.
//  - Activation order: HCBT_ACTIVATE; to the old window WM_NCACTIVATE(FALSE) and
//    WM_ACTIVATE(WA_INACTIVE); WM_ACTIVATEAPP(FALSE) to the old thread's top-level windows when the
//    thread changes; the new window comes to the top of the z-order; WM_ACTIVATEAPP(TRUE) to the
//    new thread's top-level windows; WM_NCACTIVATE(TRUE) and WM_ACTIVATE to the new window, whose
//    default handling gives it the focus (not when minimised).
//  - Input goes through the thread's input queue, retrieved after posted messages and before
//    WM_PAINT. Keys go to the focus window (WM_SYSKEY* while Alt is down, or to the active window
//    when nothing has the focus); mouse messages go to the capture window or to the window under
//    the point (hit tested with WM_NCHITTEST; HTTRANSPARENT passes to the window below).
//  - Hooks are thread hooks, or process-wide hooks (thread id 0) called after the thread's own.
//    The newest hook of a chain is called first; CallNextHookEx passes on; a hook may unhook
//    itself (or others) while it runs.
#pragma once

#include "pf/winuser.h"

typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

typedef struct tagCBT_CREATEWNDA {
  LPCREATESTRUCTA lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWNDA, *LPCBT_CREATEWNDA;
typedef CBT_CREATEWNDA CBT_CREATEWND;

typedef struct tagCBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;

typedef struct tagMOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
} MOUSEHOOKSTRUCT, *LPMOUSEHOOKSTRUCT, *PMOUSEHOOKSTRUCT;

typedef struct tagCWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;

#ifndef ERROR_INVALID_HOOK_FILTER
#define ERROR_INVALID_HOOK_FILTER 1426L
#endif
#ifndef ERROR_INVALID_FILTER_PROC
#define ERROR_INVALID_FILTER_PROC 1427L
#endif
#ifndef ERROR_HOOK_NEEDS_HMOD
#define ERROR_HOOK_NEEDS_HMOD 1428L
#endif
#ifndef ERROR_NO_SYSTEM_RESOURCES
#define ERROR_NO_SYSTEM_RESOURCES 1450L
#endif

// Hook types and codes.
#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12
#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
#define HC_NOREMOVE 3
#define HC_NOREM HC_NOREMOVE
#define HC_SYSMODALON 4
#define HC_SYSMODALOFF 5
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_MAX 8
#define MSGF_USER 4096

// Flags in the high word of a key message's lParam.
#define KF_EXTENDED 0x0100
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// Mouse key flags (wParam of client mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// MapVirtualKeyA.
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

PF_BEGIN_C

// Activation and focus.
PFAPI HWND WINAPI SetActiveWindow(HWND hWnd);
PFAPI HWND WINAPI GetActiveWindow(void);
PFAPI BOOL WINAPI SetForegroundWindow(HWND hWnd);
PFAPI HWND WINAPI GetForegroundWindow(void);
PFAPI BOOL WINAPI BringWindowToTop(HWND hWnd);
PFAPI HWND WINAPI SetFocus(HWND hWnd);
PFAPI HWND WINAPI GetFocus(void);

// Keyboard.
PFAPI SHORT WINAPI GetKeyState(int nVirtKey);
PFAPI SHORT WINAPI GetAsyncKeyState(int vKey);
PFAPI BOOL WINAPI GetKeyboardState(PBYTE lpKeyState);
PFAPI BOOL WINAPI SetKeyboardState(PBYTE lpKeyState);
PFAPI SHORT WINAPI VkKeyScanA(CHAR ch);
PFAPI UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType);
// The scan code (low word) and shift state (high word: 1 Shift) of the key that types an OEM
// character on the layout without Ctrl or Alt; 0xFFFFFFFF when no such key exists.
PFAPI DWORD WINAPI OemKeyScan(WORD wOemChar);
// The character a virtual key types with the given key state: 1 with it in the low byte of
// *lpChar, 0 for none.
PFAPI int WINAPI ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags);

// Synthesised input: keys and mouse events enter the input stream as if typed or moved, reaching
// the focus window (keys) or the window under the pointer or holding the capture (mouse).
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_ABSOLUTE 0x8000
#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2
typedef struct tagMOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} MOUSEINPUT, *PMOUSEINPUT, *LPMOUSEINPUT;
typedef struct tagKEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KEYBDINPUT, *PKEYBDINPUT, *LPKEYBDINPUT;
typedef struct tagHARDWAREINPUT {
  DWORD uMsg;
  WORD wParamL;
  WORD wParamH;
} HARDWAREINPUT, *PHARDWAREINPUT, *LPHARDWAREINPUT;
typedef struct tagINPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
    HARDWAREINPUT hi;
  };
} INPUT, *PINPUT, *LPINPUT;
PFAPI void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
// Relative moves are in pixels; MOUSEEVENTF_ABSOLUTE gives 0..65535 across the screen.
PFAPI void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo);
// The number of events taken: all of them, or 0 when cbSize is not sizeof(INPUT) (nothing taken).
PFAPI UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize);

// Mouse, capture and the cursor.
PFAPI HWND WINAPI WindowFromPoint(POINT Point);
PFAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
PFAPI HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
PFAPI HWND WINAPI SetCapture(HWND hWnd);
PFAPI BOOL WINAPI ReleaseCapture(void);
PFAPI HWND WINAPI GetCapture(void);
PFAPI BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
PFAPI BOOL WINAPI SetCursorPos(int X, int Y);
PFAPI BOOL WINAPI ClipCursor(const RECT* lpRect);
PFAPI BOOL WINAPI GetClipCursor(LPRECT lpRect);
PFAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor);
PFAPI HCURSOR WINAPI GetCursor(void);
PFAPI int WINAPI ShowCursor(BOOL bShow);
PFAPI UINT WINAPI GetDoubleClickTime(void);
PFAPI BOOL WINAPI SetDoubleClickTime(UINT uInterval);

// The caret.
PFAPI BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
PFAPI BOOL WINAPI DestroyCaret(void);
PFAPI BOOL WINAPI ShowCaret(HWND hWnd);
PFAPI BOOL WINAPI HideCaret(HWND hWnd);
PFAPI BOOL WINAPI SetCaretPos(int X, int Y);
PFAPI BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
PFAPI UINT WINAPI GetCaretBlinkTime(void);
PFAPI BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds);

// Hooks.
PFAPI HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
PFAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
PFAPI LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
PFAPI BOOL WINAPI CallMsgFilterA(LPMSG lpMsg, int nCode);
#define SetWindowsHookEx SetWindowsHookExA
#define CallMsgFilter CallMsgFilterA

PF_END_C
