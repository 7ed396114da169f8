// Scroll bars: the bars of a window with WS_VSCROLL/WS_HSCROLL (drawn in its non-client area) and
// the "ScrollBar" control class. Both keep a range, a page size and a position; the thumb's size
// follows the page, and the position is kept within min .. max - max(page - 1, 0).
#pragma once

#include "pf/types.h"

// Which bar (SB_CTL: the window is a scroll-bar control).
#ifndef SB_HORZ
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#endif

// Scroll codes (low word of wParam of WM_HSCROLL/WM_VSCROLL).
#ifndef SB_LINEUP
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#endif

// Scroll-bar control styles.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOXTOPLEFTALIGN 0x0002L
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L
#define SBS_SIZEGRIP 0x0010L

// Scroll-bar control messages.
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

// EnableScrollBar / SBM_ENABLE_ARROWS.
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

// SCROLLINFO.fMask.
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

typedef struct tagSCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

PF_BEGIN_C
// nBar is SB_HORZ/SB_VERT for a window's own bars, SB_CTL for a scroll-bar control.
PFAPI int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
PFAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
PFAPI int WINAPI SetScrollPos(HWND hwnd, int nBar, int pos, BOOL redraw);
PFAPI int WINAPI GetScrollPos(HWND hwnd, int nBar);
PFAPI BOOL WINAPI SetScrollRange(HWND hwnd, int nBar, int minPos, int maxPos, BOOL redraw);
PFAPI BOOL WINAPI GetScrollRange(HWND hwnd, int nBar, LPINT minPos, LPINT maxPos);
// Adds or removes WS_HSCROLL/WS_VSCROLL and recalculates the frame (SB_CTL shows the control).
PFAPI BOOL WINAPI ShowScrollBar(HWND hwnd, int wBar, BOOL show);
// ESB_* flags; FALSE when nothing changed.
PFAPI BOOL WINAPI EnableScrollBar(HWND hwnd, UINT wSBflags, UINT wArrows);
PF_END_C
