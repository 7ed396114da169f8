// The common controls: their class names, records, messages, styles and notification codes, and
// the image lists they draw from. Not part of <windows.h>: programs include <commctrl.h>.
//
// Every control tells its parent about itself with WM_NOTIFY: wParam the control id, lParam an
// NMHDR (or a record starting with one) whose code is one of the *N_* values below. Controls
// paint with the system colours (GetSysColor), except where a CCM_SETBKCOLOR-style message set one.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Initialisation --------------------------------------------------------------------------

typedef struct tagINITCOMMONCONTROLSEX {
  // The caller sets this to the size of the record before the call, as Windows does for records
  // that may grow.
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// This is the union of the eight single bits above: 0x01 up to 0x80 add up to 0xFF.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400

// The classes are registered when the library loads; these make sure of it (and answer TRUE).
PFAPI void WINAPI InitCommonControls(void);
PFAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// ---- Notifications -----------------------------------------------------------------------------

#ifndef PF_NMHDR_DEFINED
#define PF_NMHDR_DEFINED
// The guard lets another header define the same record first. Notification records below start
// with an NMHDR, so a pointer to one can be read as an NMHDR until the code tells which record it
// is.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
#endif

// Codes count down from zero in unsigned arithmetic, so LVN_FIRST is 0xFFFFFF9C. Each family has
// its own range, and its LAST value is numerically smaller than its FIRST, which matters in a
// range check.
#define NM_FIRST (0U - 0U)
#define NM_LAST (0U - 99U)
#define LVN_FIRST (0U - 100U)
#define LVN_LAST (0U - 199U)
#define HDN_FIRST (0U - 300U)
#define HDN_LAST (0U - 399U)
#define TVN_FIRST (0U - 400U)
#define TVN_LAST (0U - 499U)
#define TTN_FIRST (0U - 520U)
#define TTN_LAST (0U - 549U)
#define TCN_FIRST (0U - 550U)
#define TCN_LAST (0U - 580U)
#define CDN_FIRST (0U - 601U)
#define CDN_LAST (0U - 699U)
#define TBN_FIRST (0U - 700U)
#define TBN_LAST (0U - 720U)
#define UDN_FIRST (0U - 721U)
#define UDN_LAST (0U - 740U)
#define SBN_FIRST (0U - 880U)
#define SBN_LAST (0U - 899U)
// This range fills the gap between the list view codes, which end at -199, and the header codes,
// which start at -300.
#define PSN_FIRST (0U - 200U)
#define PSN_LAST (0U - 299U)

#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// A key pressed in a control (NM_KEYDOWN-style records).
typedef struct tagNMKEY {
  NMHDR hdr;
  UINT nVKey;
  UINT uFlags;
} NMKEY, *LPNMKEY;

// Sends WM_NOTIFY with `pnmhdr` to `hwnd`; the sender fills hwndFrom, idFrom and code.
#define FORWARD_WM_NOTIFY(hwnd, idFrom, pnmhdr, fn) \
  (LRESULT)(fn)((hwnd), WM_NOTIFY, (WPARAM)(int)(idFrom), (LPARAM)(NMHDR*)(pnmhdr))
// This is the receiving side of FORWARD_WM_NOTIFY: it unpacks wParam and lParam into the same id
// and record, and its value is whatever fn returns.
#define HANDLE_WM_NOTIFY(hwnd, wParam, lParam, fn) (fn)((hwnd), (int)(wParam), (NMHDR*)(lParam))

// Text and image supplied later by the parent through a *N_GETDISPINFO notification.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
// The value is a marker and not an address, so code that accepts a text pointer has to compare
// with it before reading any characters.
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
#define I_IMAGECALLBACK (-1)

// ---- Shared styles, messages and colours --------------------------------------------------------

#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
// The value 3 is CCS_TOP and CCS_NOMOVEY together, so a test for one bit also matches the bottom
// style. Compare the low two bits as a whole.
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L

#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// RGB() leaves the high byte zero, so neither this value nor CLR_DEFAULT can be mistaken for a
// colour made with it.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L
#define CLR_HILIGHT CLR_DEFAULT

// ---- Image lists -------------------------------------------------------------------------------

PF_DECLARE_HANDLE(HIMAGELIST);

#define ILC_COLOR 0x0000
#define ILC_MASK 0x0001
// The colour values equal the bits per pixel: 4, 8, 16, 24 and 32. They form a number and not
// separate flags, since 0x18 contains the bits of both 0x08 and 0x10. ILC_MASK is combined with
// one of them.
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILC_COLORDDB 0x00FE
#define ILC_PALETTE 0x0800

#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_BLEND25 0x0002
#define ILD_BLEND50 0x0004
#define ILD_MASK 0x0010
#define ILD_IMAGE 0x0020
// Bits 8 to 11 carry the overlay number, so INDEXTOOVERLAYMASK(1) gives 0x0100 and the largest
// number that fits the field is 15.
#define ILD_OVERLAYMASK 0x0F00
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

typedef struct _IMAGEINFO {
  // The images of a list share bitmaps, and rcImage tells where in them the requested one lies.
  // The handles belong to the list, so a caller must not delete them.
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

// cInitial is the number of images to make room for and cGrow the number to add room for when the
// list is full. A new list holds no images yet, whatever cInitial says.
PFAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
PFAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
PFAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
PFAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
// The result is the index of the first new image, or -1 on failure. One bitmap may hold several
// images side by side, so a single call can add more than one.
PFAPI int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
PFAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
PFAPI BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
PFAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
PFAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
// The previous colour is returned so that a caller can restore it. CLR_NONE means that images are
// drawn without a background.
PFAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
PFAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
PFAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
PFAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
PFAPI BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                                   COLORREF rgbBk, COLORREF rgbFg, UINT fStyle);
// The icon is a new object made from the image, and the caller destroys it with DestroyIcon.
PFAPI HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
PFAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
PFAPI BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
PFAPI BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
PFAPI HIMAGELIST WINAPI ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy);
#ifndef IMAGE_BITMAP
// <windows.h> may have defined these already. Only the first name is tested, so the three have to
// be defined together wherever they come from.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#endif
// Loads a bitmap resource of `hi` (RT_BITMAP, by name or MAKEINTRESOURCE) cut into images `cx`
// wide; crMask (not CLR_NONE) makes the mask. Only IMAGE_BITMAP is supported.
PFAPI HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow,
                                             COLORREF crMask, UINT uType, UINT uFlags);
// Dragging: one drag image at a time, drawn over the locked window while it moves.
PFAPI BOOL WINAPI ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
// This ends what ImageList_BeginDrag started. ImageList_DragEnter and ImageList_DragLeave are the
// inner pair that shows and hides the image over a window between the two.
PFAPI void WINAPI ImageList_EndDrag(void);
PFAPI BOOL WINAPI ImageList_DragEnter(HWND hwndLock, int x, int y);
PFAPI BOOL WINAPI ImageList_DragLeave(HWND hwndLock);
PFAPI BOOL WINAPI ImageList_DragMove(int x, int y);
PFAPI BOOL WINAPI ImageList_DragShowNolock(BOOL fShow);
PFAPI HIMAGELIST WINAPI ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot);

// An index of -1 tells ImageList_ReplaceIcon to append the icon instead of replacing an image.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
// Here -1 stands for every image, so passing on the failed result of a search or an add would
// empty the list.
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
// The instance argument is accepted for source compatibility and dropped by the expansion.
#define ImageList_ExtractIcon(hi, himl, i) ImageList_GetIcon(himl, i, 0)
#define ImageList_LoadBitmap(hi, lpbmp, cx, cGrow, crMask) \
  ImageList_LoadImageA(hi, lpbmp, cx, cGrow, crMask, IMAGE_BITMAP, 0)
#define ImageList_LoadImage ImageList_LoadImageA

// ---- Tool bars -------------------------------------------------------------------------------

#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA

typedef struct _TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  // These bytes bring the two single-byte fields up to four, so the state, style and padding take
  // the room of one int.
  BYTE bReserved[2];
  DWORD_PTR dwData;
  // The field holds either the index of a string added to the tool bar or a pointer to text, so it
  // is as wide as a pointer.
  INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
  HINSTANCE hInst;
  // The meaning depends on hInst: a resource id within that module, one of the IDB_ values with
  // HINST_COMMCTRL, or a bitmap handle when hInst is null. The handle is why the field is
  // pointer-sized.
  UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

// The standard button bitmaps carried by the library.
#define HINST_COMMCTRL ((HINSTANCE)(LONG_PTR)-1)
#define IDB_STD_SMALL_COLOR 0
#define IDB_STD_LARGE_COLOR 1
#define IDB_VIEW_SMALL_COLOR 4
#define IDB_VIEW_LARGE_COLOR 5
// The STD_ values are image positions within the standard bitmaps, for use in iBitmap. They are
// counted from the first image of that bitmap, so add the index returned by TB_ADDBITMAP if others
// were added before.
#define STD_CUT 0
#define STD_COPY 1
#define STD_PASTE 2
#define STD_UNDO 3
#define STD_REDOW 4
#define STD_DELETE 5
#define STD_FILENEW 6
#define STD_FILEOPEN 7
#define STD_FILESAVE 8
#define STD_PRINTPRE 9
#define STD_PROPERTIES 10
#define STD_HELP 11
#define STD_FIND 12
#define STD_REPLACE 13
#define STD_PRINT 14

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20

// The value is zero, so a bit test cannot detect it; a plain button is one with none of the other
// button style bits set.
#define TBSTYLE_BUTTON 0x0000
// For a separator iBitmap is read as its width in pixels and not as an image index.
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
// From here on the values are styles of the tool bar window. They do not fit the single byte of
// fsStyle, which can hold just the button styles above.
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000

// Messages based on WM_USER are private to a window class. WM_USER + 1 is also SB_SETTEXTA,
// TTM_ACTIVATE and PBM_SETRANGE, so a message sent to the wrong kind of control is taken for
// another one.
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_INSERTBUTTON TB_INSERTBUTTONA
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_CUSTOMIZE (WM_USER + 27)
#define TB_ADDSTRINGA (WM_USER + 28)
#define TB_ADDSTRING TB_ADDSTRINGA
#define TB_GETITEMRECT (WM_USER + 29)
// This tells the control which size of TBBUTTON the program was compiled with, so it has to be
// sent before buttons are added to a tool bar made with CreateWindow. CreateToolbarEx takes the
// same size as uStructSize.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_SETROWS (WM_USER + 39)
#define TB_GETROWS (WM_USER + 40)
#define TB_SETCMDID (WM_USER + 42)
#define TB_CHANGEBITMAP (WM_USER + 43)
#define TB_GETBITMAP (WM_USER + 44)
#define TB_GETBUTTONTEXTA (WM_USER + 45)
#define TB_GETBUTTONTEXT TB_GETBUTTONTEXTA
#define TB_SETINDENT (WM_USER + 47)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)

// Codes count down from TBN_FIRST: this one is -700 and TBN_DROPDOWN is -710, inside the range
// that ends at TBN_LAST.
#define TBN_GETBUTTONINFOA (TBN_FIRST - 0)
#define TBN_GETBUTTONINFO TBN_GETBUTTONINFOA
#define TBN_BEGINDRAG (TBN_FIRST - 1)
#define TBN_ENDDRAG (TBN_FIRST - 2)
#define TBN_BEGINADJUST (TBN_FIRST - 3)
#define TBN_ENDADJUST (TBN_FIRST - 4)
#define TBN_RESET (TBN_FIRST - 5)
#define TBN_QUERYINSERT (TBN_FIRST - 6)
#define TBN_QUERYDELETE (TBN_FIRST - 7)
#define TBN_TOOLBARCHANGE (TBN_FIRST - 8)
#define TBN_CUSTHELP (TBN_FIRST - 9)
#define TBN_DROPDOWN (TBN_FIRST - 10)

typedef struct tagNMTOOLBARA {
  NMHDR hdr;
  int iItem;
  TBBUTTON tbButton;
  // This is the capacity of the buffer at pszText, which the parent must respect when it fills in
  // a button's text.
  int cchText;
  LPSTR pszText;
} NMTOOLBARA, *LPNMTOOLBARA;
typedef NMTOOLBARA NMTOOLBAR;
typedef LPNMTOOLBARA LPNMTOOLBAR;
typedef NMTOOLBARA TBNOTIFYA;
typedef NMTOOLBARA TBNOTIFY;
typedef LPNMTOOLBARA LPTBNOTIFY;

PFAPI HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst,
                                  UINT_PTR wBMID, LPCTBBUTTON lpButtons, int iNumButtons,
                                  int dxButton, int dyButton, int dxBitmap, int dyBitmap,
                                  UINT uStructSize);

// ---- Status bars -----------------------------------------------------------------------------

#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAME STATUSCLASSNAMEA

#define SBARS_SIZEGRIP 0x0100

#define SB_SETTEXTA (WM_USER + 1)
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA
// wParam is the number of parts and lParam an array with the right edge of each in client
// coordinates. An edge of -1 extends the part to the end of the bar.
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETBKCOLOR CCM_SETBKCOLOR

// The SBT_ values lie above the low byte so that they can be combined with a part number in the
// wParam of SB_SETTEXT: part 2 with SBT_POPOUT is 0x0202.
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
#define SBT_OWNERDRAW 0x1000
// This is the largest value the low byte can hold. It addresses the text of simple mode and not a
// numbered part.
#define SB_SIMPLEID 0x00FF

#define SBN_SIMPLEMODECHANGE (SBN_FIRST - 0)

PFAPI HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID);
PFAPI void WINAPI DrawStatusTextA(HDC hDC, LPCRECT lprc, LPCSTR pszText, UINT uFlags);
#define CreateStatusWindow CreateStatusWindowA
#define DrawStatusText DrawStatusTextA

// ---- Tooltips --------------------------------------------------------------------------------

#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

typedef struct tagTOOLINFOA {
  // The size shows which form of the record the program passed, so it must be checked before
  // lParam is touched: the shorter form ends just before that field.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  // With TTF_IDISHWND this holds the window handle of the tool and rect is not used; otherwise it
  // is an id chosen by the program. A tool is identified by hwnd and uId together.
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  // LPSTR_TEXTCALLBACK may stand here instead of text. The tooltip then asks for the text with
  // TTN_NEEDTEXT each time it needs it.
  LPSTR lpszText;
  LPARAM lParam;
} TOOLINFOA, *PTOOLINFOA, *LPTOOLINFOA;
typedef TOOLINFOA TOOLINFO;
typedef TOOLINFOA TTTOOLINFOA;
typedef TOOLINFOA TTTOOLINFO;
typedef LPTOOLINFOA LPTOOLINFO;
// The record without its last field (older programs give this size).
#define TTTOOLINFOA_V1_SIZE ((UINT)__builtin_offsetof(TOOLINFOA, lParam))

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_DI_SETITEM 0x8000

// These select which delay TTM_SETDELAYTIME changes. TTDT_AUTOMATIC derives the three others from
// one value.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_SETTOOLINFO TTM_SETTOOLINFOA
#define TTM_HITTESTA (WM_USER + 10)
#define TTM_HITTEST TTM_HITTESTA
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ENUMTOOLSA (WM_USER + 14)
#define TTM_ENUMTOOLS TTM_ENUMTOOLSA
#define TTM_GETCURRENTTOOLA (WM_USER + 15)
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLA
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_POP (WM_USER + 28)

typedef struct _TT_HITTESTINFOA {
  HWND hwnd;
  POINT pt;
  // The caller sets ti.cbSize before sending TTM_HITTEST, and the rest of ti describes the tool
  // when one is hit.
  TOOLINFOA ti;
} TTHITTESTINFOA, *LPTTHITTESTINFOA;
typedef TTHITTESTINFOA TTHITTESTINFO;
typedef LPTTHITTESTINFOA LPTTHITTESTINFO;

#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)

// TTN_NEEDTEXT: the parent points lpszText at its text, copies it into szText, or gives a string
// resource id in lpszText with hinst.
typedef struct tagNMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  // The room is 80 bytes including the terminator. Longer text has to be supplied through lpszText
  // and must stay valid after the handler returns.
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA;
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef LPNMTTDISPINFOA LPNMTTDISPINFO;
typedef NMTTDISPINFOA TOOLTIPTEXTA;
typedef NMTTDISPINFOA TOOLTIPTEXT;
typedef LPNMTTDISPINFOA LPTOOLTIPTEXTA;
typedef LPNMTTDISPINFOA LPTOOLTIPTEXT;

// ---- Progress bars ---------------------------------------------------------------------------

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

// The limits are packed as 16-bit words in lParam, the minimum low and the maximum high.
// PBM_SETRANGE32 passes them as two full values, minimum in wParam and maximum in lParam.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

typedef struct {
  // PBM_GETRANGE fills this record when lParam points to one, which gives both limits in one call
  // without cutting them to 16 bits.
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

// ---- Up-down controls ------------------------------------------------------------------------

#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA

// The limits are symmetrical, -32767 to 32767, so each fits the signed 16-bit word in which
// UDM_SETRANGE and UDM_SETPOS carry it.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080

// The maximum goes in the low word and the minimum in the high word, the reverse of PBM_SETRANGE.
// UDM_SETRANGE32 takes the minimum in wParam and the maximum in lParam.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)

typedef struct _UDACCEL {
  // After the button has been held for nSec seconds, each step changes the position by nInc. An
  // array of these for UDM_SETACCEL is sorted by rising nSec.
  UINT nSec;
  UINT nInc;
} UDACCEL, *LPUDACCEL;

#define UDN_DELTAPOS (UDN_FIRST - 1)

// UDN_DELTAPOS: the parent may change iDelta, or answer nonzero to refuse the change.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  // This is the position before the change, so the proposed new one is iPos + iDelta.
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
typedef NMUPDOWN NM_UPDOWN;
typedef LPNMUPDOWN LPNM_UPDOWN;

// The upper limit comes before the lower one in the argument list. Both are plain ints, so the
// compiler does not notice when they are swapped.
PFAPI HWND WINAPI CreateUpDownControl(DWORD dwStyle, int x, int y, int cx, int cy, HWND hParent,
                                      int nID, HINSTANCE hInst, HWND hBuddy, int nUpper,
                                      int nLower, int nPos);

// ---- Track bars ------------------------------------------------------------------------------

#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSA

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
// TBS_TOP and TBS_LEFT share one bit, and TBS_VERT decides which of the two it means. Their
// opposites, like TBS_HORZ, are zero and describe the absence of a bit.
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080

// The numbering starts at WM_USER itself, so a position is read with offset 0 and set with offset
// 5.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

// Scroll codes of the WM_HSCROLL/WM_VSCROLL a track bar sends.
#define TB_LINEUP 0
// The prefix is shared with the tool bar messages, but these are not messages: they arrive in the
// low word of the scroll message's wParam.
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Hot-key controls ------------------------------------------------------------------------

#define HOTKEY_CLASSA "msctls_hotkey32"
#define HOTKEY_CLASS HOTKEY_CLASSA

// In the word used by HKM_SETHOTKEY and HKM_GETHOTKEY these flags form the high byte and the
// virtual key the low byte: Ctrl+Shift+A is 0x0341.
#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08

// Each whole combination of modifiers has its own bit here, so a set of combinations to refuse can
// be given to HKM_SETRULES. The values differ from HOTKEYF_: Ctrl+Alt is 0x0040 here and 0x06
// there.
#define HKCOMB_NONE 0x0001
#define HKCOMB_S 0x0002
#define HKCOMB_C 0x0004
#define HKCOMB_A 0x0008
#define HKCOMB_SC 0x0010
#define HKCOMB_SA 0x0020
#define HKCOMB_CA 0x0040
#define HKCOMB_SCA 0x0080

#define HKM_SETHOTKEY (WM_USER + 1)
#define HKM_GETHOTKEY (WM_USER + 2)
#define HKM_SETRULES (WM_USER + 3)

// ---- Animation controls ----------------------------------------------------------------------

#define ANIMATE_CLASSA "SysAnimate32"
#define ANIMATE_CLASS ANIMATE_CLASSA

#define ACS_CENTER 0x0001
#define ACS_TRANSPARENT 0x0002
#define ACS_AUTOPLAY 0x0004
#define ACS_TIMER 0x0008

#define ACM_OPENA (WM_USER + 100)
#define ACM_OPEN ACM_OPENA
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)

// Sent to the parent in WM_COMMAND (the notification code in the high word).
#define ACN_START 1
#define ACN_STOP 2

// The window is created with zero size, so the program sizes it afterwards unless the control does
// so on opening a clip. For a child window the HMENU argument carries the control id, hence the
// cast.
#define Animate_Create(hwndP, id, dwStyle, hInstance)                                        \
  CreateWindowA(ANIMATE_CLASS, NULL, (dwStyle), 0, 0, 0, 0, (hwndP), (HMENU)(INT_PTR)(id), \
                (hInstance), NULL)
#define Animate_Open(hwnd, szName) (BOOL) SendMessageA((hwnd), ACM_OPEN, 0, (LPARAM)(LPSTR)(szName))
// MAKELONG keeps 16 bits of each frame number, the first in the low word and the last in the high
// word. By convention -1 as the last frame plays to the end, and -1 as the repeat count plays
// until stopped.
#define Animate_Play(hwnd, from, to, rep) \
  (BOOL) SendMessageA((hwnd), ACM_PLAY, (WPARAM)(UINT)(rep), (LPARAM)MAKELONG(from, to))
#define Animate_Stop(hwnd) (BOOL) SendMessageA((hwnd), ACM_STOP, 0, 0)
// Opening a null name is how the control is told to release its current clip, so there is no
// separate close message.
#define Animate_Close(hwnd) Animate_Open(hwnd, NULL)
// Playing from a frame to the same frame once leaves that frame on show.
#define Animate_Seek(hwnd, frame) Animate_Play(hwnd, frame, frame, 1)

// ---- Tab controls ----------------------------------------------------------------------------

#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA

#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
// This shares its bit with TCS_BOTTOM; TCS_VERTICAL decides which meaning applies. TCS_TABS,
// TCS_SINGLELINE and TCS_RIGHTJUSTIFY are zero and cannot be found with a bit test.
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

// Tab messages are numbered from 0x1300 and not from WM_USER, so they do not collide with the
// WM_USER messages of the controls above.
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_INSERTITEM TCM_INSERTITEMA
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_REMOVEIMAGE (TCM_FIRST + 42)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS (TCM_FIRST + 46)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

typedef struct tagTCITEMA {
  // The TCIF_ bits name the fields that take part. Fields not named are ignored when an item is
  // set and not filled when it is read, so a forgotten bit leaves them without effect.
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  // The buffer size matters when text is read with TCM_GETITEM. On insertion or change the text is
  // taken up to its terminator.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA;
typedef TCITEMA TCITEM;
typedef LPTCITEMA LPTCITEM;
typedef TCITEMA TC_ITEMA;
typedef TCITEMA TC_ITEM;

typedef struct tagTCHITTESTINFO {
  POINT pt;
  // This is an output: the control stores TCHT_ bits here and answers the tab's index, or -1 when
  // the point is on no tab. Only pt is filled in by the caller.
  UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;
typedef TCHITTESTINFO TC_HITTESTINFO;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// This is sent before the selection moves, and a nonzero answer keeps the current tab.
// TCN_SELCHANGE follows after the move and cannot refuse it.
#define TCN_SELCHANGING (TCN_FIRST - 2)

typedef struct tagTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTCKEYDOWN;
typedef NMTCKEYDOWN TC_KEYDOWN;

#define TabCtrl_GetItemCount(hwnd) (int)SendMessageA((hwnd), TCM_GETITEMCOUNT, 0, 0)
// The result is the index of the new tab, or -1 on failure. An iItem beyond the last tab appends
// the new one.
#define TabCtrl_InsertItem(hwnd, iItem, pitem) \
  (int)SendMessageA((hwnd), TCM_INSERTITEM, (WPARAM)(int)(iItem), (LPARAM)(const TCITEM*)(pitem))
#define TabCtrl_GetCurSel(hwnd) (int)SendMessageA((hwnd), TCM_GETCURSEL, 0, 0)
// The answer is the previously selected index, or -1 if there was none. Changing the tab this way
// sends neither TCN_SELCHANGING nor TCN_SELCHANGE, so the program must switch its page itself.
#define TabCtrl_SetCurSel(hwnd, i) (int)SendMessageA((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0)
// With bLarger TRUE the rectangle is a wanted display area and becomes the control's window
// rectangle; with FALSE the conversion goes the other way. The rectangle is changed in place.
#define TabCtrl_AdjustRect(hwnd, bLarger, prc) \
  (int)SendMessageA((hwnd), TCM_ADJUSTRECT, (WPARAM)(BOOL)(bLarger), (LPARAM)(RECT*)(prc))

#ifdef __cplusplus
}
#endif

// List views, tree views, headers and property sheets.
#ifdef RC_INVOKED
// A resource script takes the class names and styles; the compiler has no __has_include.
#include "pf/commctrl2.h"
#elif __has_include("pf/commctrl2.h")
#include "pf/commctrl2.h"
#endif
