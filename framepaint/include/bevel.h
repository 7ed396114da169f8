// The window-frame painting library: windows that register get their frame, caption, caption
// buttons, system box, menu bar, scroll bars and size box laid out, painted and run by the library.
// A registered window is subclassed; the library keeps its state in the window property
// "ClassInfoProp" and asks the window for every colour, brush, font and bitmap through
// NCM_QUERYPAINT, which the window answers by calling the CPNCSET* setters during the message.
// Arguments are in the order callers pass them. A window that is not registered gets 0x80000001
// (styles, metrics), 0 (the setters) or the system function of the same role (menus, scroll bars,
// window creation); an index out of range gets 0x80000002.
#pragma once

#include <windows.h>

#include <cstdint>

// Messages the library sends or posts to a registered window.
#define NCM_REGISTERED 0x0FF0      // end of registration: low word of the window, 0
#define NCM_CREATESCROLLCTL 0x0FF1 // container window, bar (1 vertical): a scroll control or 0
#define NCM_QUERYPAINT 0x0FF2      // window, NcPaintQuery*: answered through the setters
#define NCM_SHOWSYSMENU 0x0FF3     // posted: open the system menu
#define NCM_OPENMENUITEM 0x0FF4    // posted: popup menu, item position

#define BEVEL_NOT_REGISTERED 0x80000001u
#define BEVEL_OUT_OF_RANGE 0x80000002u
#define BEVEL_NO_COLOR 0x80000000u

// The paint query: what part is about to be painted. Five 16-bit values.
struct NcPaintQuery {
  uint16_t kind;     // 1 edge colours, 2 outline, 4 frame, 8 caption, 16 system box, 32/64/128
                     // minimize/maximize/restore, 256 menu bar, 512 menu item, 1024 size box,
                     // 2048 caption system button
  uint16_t part;     // kind 1: 1 highlight, 2 shadow, 4 light; kind 256: 2 background, else font
  uint16_t subKind;  // kinds 1, 2: 4 frame, 8 caption, 0x100 menu bar, 0x200 menu item, 0x400 scroll bar
  uint16_t item;     // menu item position
  uint16_t state;    // 2 active / down / selected; 1 inactive / up / normal
};
static_assert(sizeof(NcPaintQuery) == 10, "five 16-bit values");

PF_BEGIN_C

PFAPI LONG WINAPI CPNCREGISTER(DWORD style, HWND hwnd);
PFAPI void WINAPI CPNCRELEASE(HWND hwnd);
PFAPI DWORD WINAPI CPNCGETDEFAULT(int index);
PFAPI DWORD WINAPI CPNCSETDEFAULT(DWORD value, int index);
PFAPI DWORD WINAPI CPNCGETSTYLE(HWND hwnd);
PFAPI DWORD WINAPI CPNCSETSTYLE(DWORD style, HWND hwnd);
PFAPI DWORD WINAPI CPNCGETSBARSTYLE(HWND hwnd);
PFAPI DWORD WINAPI CPNCSETSBARSTYLE(DWORD style, HWND hwnd);
PFAPI DWORD WINAPI CPNCGETMETRIC(int index, HWND hwnd);
PFAPI DWORD WINAPI CPNCSETMETRIC(DWORD value, int index, HWND hwnd);
PFAPI BOOL WINAPI CPNCSETBRUSH(HBRUSH brush, HWND hwnd);
PFAPI BOOL WINAPI CPNCSETBITMAP(HBITMAP bitmap, HWND hwnd);
PFAPI BOOL WINAPI CPNCSETFONT(HFONT font, HWND hwnd);
PFAPI BOOL WINAPI CPNCSETCOLOR(COLORREF color, HWND hwnd);
PFAPI HBITMAP WINAPI CPNCMAKE3DBTN(UINT flags, int height, int width, HBRUSH brush);
PFAPI BOOL WINAPI CPNCMAKEBMP2BTN(UINT flags, int offset, int border, HBITMAP picture, HBITMAP face);
PFAPI HBITMAP WINAPI CPNCMAKEICON2BMP(HICON icon, HBRUSH brush);
// metrics: eight values in the order of the metric indexes 0-7.
PFAPI void WINAPI CPNCADJUSTWINDOWRECT(int, int, const LONG* metrics, int menu, DWORD style, RECT* rect);

PFAPI BOOL WINAPI CPNCENABLESCROLLBAR(UINT arrows, int bar, HWND hwnd);
PFAPI int WINAPI CPNCGETSCROLLPOS(int bar, HWND hwnd);
PFAPI BOOL WINAPI CPNCGETSCROLLRANGE(LPINT maxOut, LPINT minOut, int bar, HWND hwnd);
PFAPI int WINAPI CPNCSETSCROLLPOS(BOOL redraw, int pos, int bar, HWND hwnd);
PFAPI BOOL WINAPI CPNCSETSCROLLRANGE(BOOL redraw, int max, int min, int bar, HWND hwnd);
PFAPI BOOL WINAPI CPNCSHOWSCROLLBAR(BOOL show, int bar, HWND hwnd);

PFAPI BOOL WINAPI cpNCSetMenu(HWND hwnd, HMENU menu);
PFAPI HMENU WINAPI cpNCGetMenu(HWND hwnd);
PFAPI HWND WINAPI cpNCCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                      int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
PFAPI HWND WINAPI cpNCCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                                      int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);

// Callbacks and window procedures (exported so that callers can recognise them).
PFAPI BOOL CALLBACK BevelEnumChildProc(HWND hwnd, LPARAM found);
PFAPI BOOL CALLBACK BevelEnumMDIChildProc(HWND hwnd, LPARAM disable);
PFAPI LRESULT CALLBACK BevelGetMessageMsg(int code, WPARAM wp, LPARAM lp);
PFAPI LRESULT CALLBACK BevelKeyboardMsg(int code, WPARAM wp, LPARAM lp);
PFAPI LRESULT CALLBACK BevelMenuMsg(int code, WPARAM wp, LPARAM lp);
PFAPI BOOL CALLBACK BevelGrayStringProc(HDC dc, LPARAM data, int count);
PFAPI LRESULT CALLBACK BevelMDIClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI LRESULT CALLBACK BevelFrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI LRESULT CALLBACK BevelScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

PF_END_C
