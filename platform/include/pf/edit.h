// The "Edit" control: single-line and multi-line text fields.
//
// Rules (platform/controls/edit.cpp documents the details beside the code):
//  - Text is kept by the control (WM_GETTEXT answers it); lines of a multi-line edit end with
//    "\r\n" (a lone '\r' or '\n' is an ordinary character). A multi-line edit without
//    ES_AUTOHSCROLL and WS_HSCROLL wraps its lines at spaces to the formatting rectangle; the line
//    messages (EM_GETLINECOUNT, EM_LINEINDEX, ...) count the lines as shown.
//  - Notifications go to the parent as WM_COMMAND (id, code) with the edit's handle: EN_UPDATE when
//    a change is made and before it is shown, EN_CHANGE after it is shown. WM_SETTEXT sends them as
//    well, except EN_CHANGE for a multi-line edit.
//  - The text limit (EM_LIMITTEXT, default 32767) holds for what the user types or pastes and for
//    EM_REPLACESEL, not for WM_SETTEXT; a change cut short sends EN_MAXTEXT. A single-line edit
//    without ES_AUTOHSCROLL takes no more than fits its width, a multi-line edit without
//    ES_AUTOVSCROLL (or WS_VSCROLL) no more lines than fit its height.
//  - One level of undo: EM_UNDO swaps the text with the last change, so a second EM_UNDO redoes it;
//    characters typed (and Backspace/Delete pressed) in a row are one change.
#pragma once

#include "pf/types.h"

// Edit styles.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

// Edit messages.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3
#define EM_SETRECTNP 0x00B4
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_SETHANDLE 0x00BC
#define EM_GETHANDLE 0x00BD
#define EM_GETTHUMB 0x00BE
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_FMTLINES 0x00C8
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETTABSTOPS 0x00CB
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_SETWORDBREAKPROC 0x00D0
#define EM_GETWORDBREAKPROC 0x00D1
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7

// Edit notifications (high word of WM_COMMAND's wParam).
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// EM_SETMARGINS.
#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002
#define EC_USEFONTINFO 0xffff

// Word-break procedures (EM_SETWORDBREAKPROC).
#define WB_LEFT 0
#define WB_RIGHT 1
#define WB_ISDELIMITER 2
typedef int(CALLBACK* EDITWORDBREAKPROCA)(LPSTR lpch, int ichCurrent, int cch, int code);
typedef EDITWORDBREAKPROCA EDITWORDBREAKPROC;
