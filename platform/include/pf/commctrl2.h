// Common controls, second half: header controls ("SysHeader32"), list views ("SysListView32"),
// tree views ("SysTreeView32") and property sheets. Included by <commctrl.h>, which supplies
// NMHDR, the NM_* codes, the *_FIRST ranges, LPSTR_TEXTCALLBACK and the image lists.
//
// Rules (platform/commctl documents the details beside the code):
//  - Every notification goes to the control's parent as WM_NOTIFY with the control's id in
//    wParam; the parent's answer is the notification's answer (for a dialog, DWL_MSGRESULT).
//  - Only the ANSI forms exist; the unsuffixed names map to them.
//  - Records keep the field order of the 32-bit layout; pointers and LPARAMs are pointer-wide.
#pragma once

#include "pf/types.h"

// The message macros below answer through a function call, so that a caller may leave the
// answer unused without a warning.
#ifdef __cplusplus
template <class T>
inline T PfControlSend(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The C-style cast has to cover both kinds of answer: numbers (int, BOOL, UINT) and handles
  // (HWND, HIMAGELIST, HTREEITEM). Where LRESULT is wider than T, a numeric answer keeps its low
  // bits, so -1 still reads as -1.
  return (T)SendMessageA(h, m, w, l);
}
// The result type is the first macro argument, so it becomes an explicit template argument; it
// cannot be deduced from the message.
#define PF_CTLSEND(T, h, m, w, l) PfControlSend<T>(h, m, w, l)
#else
// C has no templates, so the cast stands in the macro itself. As in the C++ form, each argument is
// expanded once, so an argument with side effects runs once.
#define PF_CTLSEND(T, h, m, w, l) ((T)SendMessageA(h, m, w, l))
#endif

// ---- header control ----------------------------------------------------------------------

#define WC_HEADERA "SysHeader32"
#define WC_HEADER WC_HEADERA

// HDS_HORZ is zero, so it can be written for clarity but never tested with a bitwise and.
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

// These bits go in HDITEMA.mask and say which fields count, on reading as well as on writing.
// Width and height share one bit because both live in cxy.
#define HDI_WIDTH 0x0001
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_DI_SETITEM 0x0040
#define HDI_ORDER 0x0080

// The low two bits hold one justification value, not separate flags: mask with HDF_JUSTIFYMASK,
// then compare. A centred text item has fmt 0x4002, and 0x4002 & 0x0003 gives 2, HDF_CENTER. The
// bits from HDF_RTLREADING up are flags and may be combined.
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_RTLREADING 0x0004
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

#define ODT_HEADER 100  // WM_DRAWITEM of an HDF_OWNERDRAW item

// Message numbers are part of the platform's binary interface, so an entry keeps its offset even
// where the offsets are not consecutive; HDM_ORDERTOINDEX is 0x120F whatever stands before it.
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

// Hit-test results are bits. The direction bits can come together: a point above and to the left
// of the control gives 0x0100 | 0x0800 = 0x0900.
#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPEN 0x0008
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

// Notification codes count down from the control's base, so a higher offset is a lower code.
// Answering TRUE to HDN_ITEMCHANGING refuses the change; HDN_ITEMCHANGED comes after the fact and
// its answer has no effect.
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKA
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA

// One record serves for inserting, setting and reading an item; fields without their HDI_* bit in
// mask are ignored. When text is read, pszText must point at the caller's buffer and cchTextMax
// give its size. iOrder is the position from left to right, which can differ from the item's index
// once columns have been dragged.
typedef struct _HD_ITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
} HDITEMA, *LPHDITEMA, HD_ITEMA;
typedef HDITEMA HDITEM;
typedef HDITEMA HD_ITEM;
typedef LPHDITEMA LPHDITEM;

// Used with HDM_LAYOUT: the caller supplies both targets, prc with the rectangle available to the
// header and its neighbour, and pwpos to receive the size and position the header should be given.
// Neither pointer may be null.
typedef struct _HD_LAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT, HD_LAYOUT;

// The caller fills in pt, in client coordinates of the header; the control answers in flags
// (HHT_*) and iItem.
typedef struct _HD_HITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
} HDHITTESTINFO, HD_HITTESTINFO, *LPHDHITTESTINFO;

// The NMHDR must stay the first field: WM_NOTIFY passes its address in lParam, and the parent
// casts that to this type after looking at the code. pitem can be null when the notification has
// no item details, so check it before use.
typedef struct tagNMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;  // 0 left, 1 right, 2 middle
  HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA, HD_NOTIFYA;
typedef NMHEADERA NMHEADER;
typedef NMHEADERA HD_NOTIFY;
typedef LPNMHEADERA LPNMHEADER;

// In this group an index is cast to int before WPARAM so that -1 becomes all one bits at any
// pointer width; an unsigned 32-bit 0xFFFFFFFF widened directly would have a zero upper half.
#define Header_GetItemCount(h) PF_CTLSEND(int, (h), HDM_GETITEMCOUNT, 0, 0)
// Gives the new item's index, or -1 on failure. An index at or past the current count appends the
// item.
#define Header_InsertItem(h, i, phdi) PF_CTLSEND(int, (h), HDM_INSERTITEMA, (WPARAM)(int)(i), (LPARAM)(phdi))
#define Header_DeleteItem(h, i) PF_CTLSEND(BOOL, (h), HDM_DELETEITEM, (WPARAM)(int)(i), 0)
#define Header_GetItem(h, i, phdi) PF_CTLSEND(BOOL, (h), HDM_GETITEMA, (WPARAM)(int)(i), (LPARAM)(phdi))
#define Header_SetItem(h, i, phdi) PF_CTLSEND(BOOL, (h), HDM_SETITEMA, (WPARAM)(int)(i), (LPARAM)(phdi))
#define Header_Layout(h, pl) PF_CTLSEND(BOOL, (h), HDM_LAYOUT, 0, (LPARAM)(pl))
#define Header_GetItemRect(h, i, prc) PF_CTLSEND(BOOL, (h), HDM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(prc))

// ---- list view ---------------------------------------------------------------------------

#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW WC_LISTVIEWA

// The view is a two-bit value, not a set of flags: LVS_LIST (3) contains the bits of both
// LVS_REPORT (1) and LVS_SMALLICON (2). Compare style & LVS_TYPEMASK with the wanted view; testing
// style & LVS_REPORT would also accept a list view.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
// With this style the control stores no item contents: the program sets the number of items with
// LVM_SETITEMCOUNT and answers LVN_GETDISPINFO for whatever is to be shown. LVN_ODCACHEHINT
// announces a range about to be needed, and LVN_ODFINDITEM hands searches to the parent.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_TYPESTYLEMASK 0xfc00
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
#define LVS_ALIGNMASK 0x0c00
// This bit lies inside LVS_ALIGNMASK (0x0c00). Alignment matters to the icon views and owner
// drawing to the report view, so look at the view type before reading either from the style.
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// Selects one of the control's image lists in LVM_SETIMAGELIST and LVM_GETIMAGELIST. These are
// plain numbers, not bits.
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
// For LVM_GETITEM: text that the parent supplies on demand is not fetched with LVN_GETDISPINFO;
// pszText comes back as LPSTR_TEXTCALLBACK instead.
#define LVIF_NORECOMPUTE 0x0800
// Set by the parent in its answer to LVN_GETDISPINFO to make the control keep the supplied value,
// so that it need not ask for it again.
#define LVIF_DI_SETITEM 0x1000

// The low bits are flags, but the two masks enclose numbers: bits 8 to 11 an overlay image index,
// bits 12 to 15 a state image index. Both count from one, with 0 meaning no image. State image 2
// is 2 << 12 = 0x2000, set with LVIS_STATEIMAGEMASK as the state mask.
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000

// Search criteria for LVM_GETNEXTITEM. The four state bits have the same values as their LVIS_*
// counterparts; the direction bits sit above them. LVNI_ALL is zero, which means no criterion, and
// so accepts the next item by index.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// Says which fields of LVFINDINFOA count: LVFI_PARAM uses lParam, LVFI_STRING and LVFI_PARTIAL use
// psz, and LVFI_NEARESTXY uses pt with vkDirection. LVFI_WRAP carries the search on from the
// beginning when the end is reached.
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040

// Chooses which part of the item LVM_GETITEMRECT measures; the value travels in the left field of
// the caller's rectangle, see ListView_GetItemRect.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
// Shares its value with LVHT_ABOVE, so a point above the control also matches LVHT_ONITEM. Check
// iItem as well: it is -1 when no item was hit. Header and tree view hit codes have no such
// overlap.
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

#define LVA_DEFAULT 0x0000
#define LVA_ALIGNLEFT 0x0001
#define LVA_ALIGNTOP 0x0002
#define LVA_SNAPTOGRID 0x0005

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

// The automatic widths are negative, so they can't be confused with a width in pixels.
// LVSCW_AUTOSIZE fits the widest item; LVSCW_AUTOSIZE_USEHEADER also takes the header text into
// account.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// The callback mask names the LVIS_* bits that the program keeps itself; for those the control
// asks the parent instead of using its own stored state.
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
// Packs x and y into the two 16-bit halves of lParam, so it cannot carry larger coordinates;
// LVM_SETITEMPOSITION32 takes a pointer to a POINT instead.
#define LVM_SETITEMPOSITION (LVM_FIRST + 15)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_EDITLABELA (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_SETITEMPOSITION32 (LVM_FIRST + 49)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETITEMSPACING (LVM_FIRST + 51)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHA
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

// Answering TRUE to LVN_ITEMCHANGING refuses the change. LVN_ITEMCHANGED is sent afterwards, with
// the old and new state in NMLISTVIEW.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
// The place to free whatever an item's lParam refers to. Answering TRUE to LVN_DELETEALLITEMS
// suppresses the one-by-one LVN_DELETEITEM messages, so a parent that frees data here must not do
// that.
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
// The edited text arrives in the item of NMLVDISPINFOA; pszText is null when the edit was
// cancelled. The parent answers TRUE to accept the new text.
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_SETDISPINFOA (LVN_FIRST - 51)
#define LVN_ODFINDITEMA (LVN_FIRST - 52)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_SETDISPINFO LVN_SETDISPINFOA
#define LVN_ODFINDITEM LVN_ODFINDITEMA

// As with header items, mask decides which fields count. iSubItem 0 is the item itself and 1
// upwards are the further columns. stateMask limits which bits of state are changed or asked for,
// so state alone has no effect. cchTextMax matters when pszText is a buffer to be filled.
typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMA, *LPLVITEMA, LV_ITEMA;
typedef LVITEMA LVITEM;
typedef LVITEMA LV_ITEM;
typedef LPLVITEMA LPLVITEM;

// mask takes LVCF_* bits here, whose values differ from the LVIF_* ones: 0x0001 means fmt in a
// column but text in an item.
typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
} LVCOLUMNA, *LPLVCOLUMNA, LV_COLUMNA;
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA LV_COLUMN;
typedef LPLVCOLUMNA LPLVCOLUMN;

typedef struct tagLVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOA, *LPFINDINFOA, LV_FINDINFOA;
typedef LVFINDINFOA LVFINDINFO;
typedef LVFINDINFOA LV_FINDINFO;

// pt is input, in client coordinates; flags and iItem are output. The record ends at iItem, so a
// hit names the row but not the column.
typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
} LVHITTESTINFO, *LPLVHITTESTINFO, LV_HITTESTINFO;

// Read uOldState together with uNewState: an item has just become selected when LVIS_SELECTED is
// in the new state and not in the old. An iItem of -1 in a change means all items. For
// LVN_COLUMNCLICK, iItem is -1 and iSubItem holds the column.
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;  // LVIF_* of what changed
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW, NM_LISTVIEW;

// In LVN_GETDISPINFO, item.mask says what the control wants and the parent fills in just those
// fields. For text it may copy at most cchTextMax characters, terminator included, into pszText,
// or point pszText at a string of its own.
typedef struct tagLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
} NMLVDISPINFOA, *LPNMLVDISPINFOA, LV_DISPINFOA;
typedef NMLVDISPINFOA NMLVDISPINFO;
typedef NMLVDISPINFOA LV_DISPINFO;

#pragma pack(push, 1)
// The byte packing is part of the layout: flags follows directly after the 16-bit wVKey, at
// sizeof(NMHDR) + 2. Default alignment would put it at + 4, and sender and receiver would
// disagree.
typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN, LV_KEYDOWN;
#pragma pack(pop)

// The first two arguments are the lParam values of the items being compared, not their indexes;
// the third is the value given to the sort. A negative, zero or positive answer puts the first
// before, level with or after the second.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

#define ListView_GetItemCount(h) PF_CTLSEND(int, (h), LVM_GETITEMCOUNT, 0, 0)
// The position comes from the item's iItem, so no index is passed. The answer is the index really
// used, which can differ in a sorted list, or -1 on failure.
#define ListView_InsertItem(h, pitem) PF_CTLSEND(int, (h), LVM_INSERTITEMA, 0, (LPARAM)(pitem))
#define ListView_DeleteItem(h, i) PF_CTLSEND(BOOL, (h), LVM_DELETEITEM, (WPARAM)(int)(i), 0)
#define ListView_DeleteAllItems(h) PF_CTLSEND(BOOL, (h), LVM_DELETEALLITEMS, 0, 0)
#define ListView_GetItem(h, pitem) PF_CTLSEND(BOOL, (h), LVM_GETITEMA, 0, (LPARAM)(pitem))
#define ListView_SetItem(h, pitem) PF_CTLSEND(BOOL, (h), LVM_SETITEMA, 0, (LPARAM)(pitem))
// Searches after item i, which is itself left out; start with -1 to include the first item.
// Feeding each answer back in as i visits all selected items with LVNI_SELECTED, until -1 ends the
// loop.
#define ListView_GetNextItem(h, i, flags) PF_CTLSEND(int, (h), LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0))
#define ListView_InsertColumn(h, i, pcol) PF_CTLSEND(int, (h), LVM_INSERTCOLUMNA, (WPARAM)(int)(i), (LPARAM)(pcol))
// The width travels in the low 16 bits of lParam. LVSCW_AUTOSIZE (-1) therefore arrives as 0xFFFF
// and has to be read back as a signed 16-bit number.
#define ListView_SetColumnWidth(h, i, cx) PF_CTLSEND(BOOL, (h), LVM_SETCOLUMNWIDTH, (WPARAM)(int)(i), MAKELPARAM((cx), 0))
#define ListView_GetColumnWidth(h, i) PF_CTLSEND(int, (h), LVM_GETCOLUMNWIDTH, (WPARAM)(int)(i), 0)
// Mind the order: the caller's value goes in wParam and the comparison function in lParam, the
// reverse of the macro's arguments.
#define ListView_SortItems(h, fn, lp) PF_CTLSEND(BOOL, (h), LVM_SORTITEMS, (WPARAM)(LPARAM)(lp), (LPARAM)(PFNLVCOMPARE)(fn))
#define ListView_GetSelectedCount(h) PF_CTLSEND(UINT, (h), LVM_GETSELECTEDCOUNT, 0, 0)
#define ListView_EnsureVisible(h, i, partial) PF_CTLSEND(BOOL, (h), LVM_ENSUREVISIBLE, (WPARAM)(int)(i), MAKELPARAM((partial), 0))
#define ListView_HitTest(h, pinfo) PF_CTLSEND(int, (h), LVM_HITTEST, 0, (LPARAM)(pinfo))
#define ListView_GetEditControl(h) PF_CTLSEND(HWND, (h), LVM_GETEDITCONTROL, 0, 0)
#define ListView_EditLabel(h, i) PF_CTLSEND(HWND, (h), LVM_EDITLABELA, (WPARAM)(int)(i), 0)
// Gives back the list that was set before. The control destroys its lists with itself unless it
// has LVS_SHAREIMAGELISTS, so a list used by several controls needs that style.
#define ListView_SetImageList(h, himl, which) PF_CTLSEND(HIMAGELIST, (h), LVM_SETIMAGELIST, (WPARAM)(which), (LPARAM)(himl))
#define ListView_GetImageList(h, which) PF_CTLSEND(HIMAGELIST, (h), LVM_GETIMAGELIST, (WPARAM)(which), 0)
// The LVIR_* code must be stored in left before the message is sent, which the comma operator
// guarantees. prc appears twice in the expansion, so it must not have side effects.
#define ListView_GetItemRect(h, i, prc, code) \
  (BOOL)(((RECT*)(prc))->left = (code), SendMessageA((h), LVM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT*)(prc)))
// The loop that runs once makes the macro a single statement, usable in an unbraced if. Just the
// two state fields are set, since the message takes the index from wParam and reads nothing else.
// An index of -1 applies the state to all items.
#define ListView_SetItemState(h, i, data, mask)                               \
  do {                                                                        \
    LVITEMA lvi_;                                                             \
    lvi_.stateMask = (mask);                                                  \
    lvi_.state = (data);                                                      \
    SendMessageA((h), LVM_SETITEMSTATE, (WPARAM)(int)(i), (LPARAM)&lvi_);     \
  } while (0)
#define ListView_GetItemState(h, i, mask) PF_CTLSEND(UINT, (h), LVM_GETITEMSTATE, (WPARAM)(int)(i), (LPARAM)(mask))
// The index goes in wParam, so iItem and mask stay unset. text may also be LPSTR_TEXTCALLBACK,
// which makes the control ask the parent for it.
#define ListView_SetItemText(h, i, sub, text)                                 \
  do {                                                                        \
    LVITEMA lvi_;                                                             \
    lvi_.iSubItem = (sub);                                                    \
    lvi_.pszText = (text);                                                    \
    SendMessageA((h), LVM_SETITEMTEXTA, (WPARAM)(int)(i), (LPARAM)&lvi_);     \
  } while (0)
// max is the size of the buffer with the terminator counted. Being a statement, the macro drops
// the text length that the message answers; send LVM_GETITEMTEXTA directly to get it.
#define ListView_GetItemText(h, i, sub, text, max)                            \
  do {                                                                        \
    LVITEMA lvi_;                                                             \
    lvi_.iSubItem = (sub);                                                    \
    lvi_.cchTextMax = (max);                                                  \
    lvi_.pszText = (text);                                                    \
    SendMessageA((h), LVM_GETITEMTEXTA, (WPARAM)(int)(i), (LPARAM)&lvi_);     \
  } while (0)

// ---- tree view ---------------------------------------------------------------------------

#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWA

// Declared and never defined here: the handle is a pointer type of its own, so the compiler
// rejects mixing it up with other handles, and callers cannot look inside it.
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000

// Field selectors for TVITEMA.mask. The values are the tree view's own: 0x0010 is TVIF_HANDLE here
// but LVIF_INDENT in a list view.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_DI_SETITEM 0x1000

// As in the list view, bits 8 to 11 and 12 to 15 hold one-based image indexes, with 0 for none.
// TVIS_USERMASK covers the same bits as TVIS_STATEIMAGEMASK.
#define TVIS_FOCUSED 0x0001
#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// A value for cChildren: the parent is asked through TVN_GETDISPINFO whether the item has
// children. The expand button can then appear before any child has been inserted.
#define I_CHILDRENCALLBACK (-1)

// The special handles are small negative numbers, widened with their sign by ULONG_PTR so that
// they lie at the very top of the address space at either pointer width, where no item can be.
// TVI_ROOT ends in 0xFFFF0000, and TVI_FIRST, TVI_LAST and TVI_SORT follow at +1, +2 and +3.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

// Items are addressed by hItem, not by index. state needs stateMask beside it, and cchTextMax
// gives the buffer size when text is read. iSelectedImage is shown in place of iImage while the
// item is selected.
typedef struct tagTVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMA, *LPTVITEMA, TV_ITEMA;
typedef TVITEMA TVITEM;
typedef TVITEMA TV_ITEM;
typedef LPTVITEMA LPTVITEM;

// A parent of null or TVI_ROOT makes a top-level item. hInsertAfter is a sibling under that parent
// or one of TVI_FIRST, TVI_LAST and TVI_SORT.
typedef struct tagTVINSERTSTRUCTA {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA, TV_INSERTSTRUCTA;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;
typedef LPTVINSERTSTRUCTA LPTVINSERTSTRUCT;

// The low two bits are one action, with toggle (3) being collapse and expand together, so mask
// with TVE_ACTIONMASK before comparing. The high bits modify an action: TVE_COLLAPSERESET is used
// with TVE_COLLAPSE, giving 0x8001, and also removes the children.
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVE_ACTIONMASK 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

// Plain numbers, not bits. TVGN_CARET means the selected item. TVM_SELECTITEM takes the same
// codes, but just for the caret, the drop highlight and the first visible item.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Covers icon, label and state icon; a hit on the indent, the button or the space right of the
// label does not count as on the item, although hItem can still name that row.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

typedef struct tagTVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO, TV_HITTESTINFO;

typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM, LPARAM, LPARAM);
// Sorts the direct children of hParent, not deeper levels. The comparison gets the two items'
// lParam values and then this record's lParam.
typedef struct tagTVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
} TVSORTCB, *LPTVSORTCB, TV_SORTCB;

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA

#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
// Answering TRUE refuses the expansion or collapse. It arrives before the children are shown,
// which makes it the usual place to insert them on demand.
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

// Which item record is filled depends on the code: a selection change uses both, expansion uses
// itemNew, and TVN_DELETEITEM uses itemOld, whose lParam the parent can free.
typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  UINT action;  // TVE_* for expansion, TVC_* for selection
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA, NM_TREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;
typedef LPNMTREEVIEWA LPNMTREEVIEW;

typedef struct tagTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA, TV_DISPINFOA;
typedef NMTVDISPINFOA NMTVDISPINFO;
typedef NMTVDISPINFOA TV_DISPINFO;

#pragma pack(push, 1)
// Packed for the same reason as the list view's key record: flags sits two bytes after the start
// of wVKey.
typedef struct tagTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN, TV_KEYDOWN;
#pragma pack(pop)

#define TreeView_InsertItem(h, lpis) PF_CTLSEND(HTREEITEM, (h), TVM_INSERTITEMA, 0, (LPARAM)(LPTVINSERTSTRUCTA)(lpis))
#define TreeView_DeleteItem(h, hitem) PF_CTLSEND(BOOL, (h), TVM_DELETEITEM, 0, (LPARAM)(HTREEITEM)(hitem))
// Deleting the root handle stands for deleting the whole tree; there is no separate message.
#define TreeView_DeleteAllItems(h) PF_CTLSEND(BOOL, (h), TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT)
#define TreeView_Expand(h, hitem, code) PF_CTLSEND(BOOL, (h), TVM_EXPAND, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetCount(h) PF_CTLSEND(UINT, (h), TVM_GETCOUNT, 0, 0)
// Gives null when there is no such item, which ends a walk: take TreeView_GetChild for the first
// child, then TreeView_GetNextSibling until null. The codes that start from no item, such as
// TVGN_ROOT and TVGN_CARET, are passed NULL.
#define TreeView_GetNextItem(h, hitem, code) PF_CTLSEND(HTREEITEM, (h), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetChild(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_PARENT)
#define TreeView_GetRoot(h) TreeView_GetNextItem(h, NULL, TVGN_ROOT)
#define TreeView_GetSelection(h) TreeView_GetNextItem(h, NULL, TVGN_CARET)
#define TreeView_Select(h, hitem, code) PF_CTLSEND(BOOL, (h), TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_SelectItem(h, hitem) TreeView_Select(h, hitem, TVGN_CARET)
#define TreeView_GetItem(h, pitem) PF_CTLSEND(BOOL, (h), TVM_GETITEMA, 0, (LPARAM)(TVITEMA*)(pitem))
#define TreeView_SetItem(h, pitem) PF_CTLSEND(BOOL, (h), TVM_SETITEMA, 0, (LPARAM)(const TVITEMA*)(pitem))
#define TreeView_HitTest(h, lpht) PF_CTLSEND(HTREEITEM, (h), TVM_HITTEST, 0, (LPARAM)(LPTVHITTESTINFO)(lpht))
#define TreeView_EnsureVisible(h, hitem) PF_CTLSEND(BOOL, (h), TVM_ENSUREVISIBLE, 0, (LPARAM)(HTREEITEM)(hitem))
#define TreeView_SetImageList(h, himl, which) PF_CTLSEND(HIMAGELIST, (h), TVM_SETIMAGELIST, (WPARAM)(which), (LPARAM)(himl))
#define TreeView_GetImageList(h, which) PF_CTLSEND(HIMAGELIST, (h), TVM_GETIMAGELIST, (WPARAM)(which), 0)
// The item goes in the first bytes of the rectangle, as the message expects.
static inline BOOL PfTreeViewGetItemRect(HWND h, HTREEITEM item, RECT* prc, BOOL textOnly) {
  // The handle overwrites left, and top as well where pointers are eight bytes. Copying bytes
  // avoids storing a pointer through a RECT, which is aligned for 32-bit fields and is another
  // type.
  __builtin_memcpy(prc, &item, sizeof item);
  // The same rectangle is input and output, so its contents are coordinates only when the answer
  // is TRUE; an item hidden under a collapsed parent gives FALSE.
  return PF_CTLSEND(BOOL, h, TVM_GETITEMRECT, (WPARAM)textOnly, (LPARAM)prc);
}
#define TreeView_GetItemRect(h, hitem, prc, textOnly) \
  PfTreeViewGetItemRect((h), (HTREEITEM)(hitem), (RECT*)(prc), (BOOL)(textOnly))

// ---- property sheets ---------------------------------------------------------------------

struct _PSP;
// An opaque handle made by CreatePropertySheetPageA. It is not the page's window, which has an
// HWND of its own.
typedef struct _PSP* HPROPSHEETPAGE;
// The page's dialog procedure (the same type as DLGPROC).
typedef INT_PTR(CALLBACK* PFNPSPDLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Declared ahead because the callback type takes a pointer to the record, and the record in turn
// holds a callback of that type.
struct _PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEA* ppsp);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam);

#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USEHICON 0x0002
#define PSP_USEICONID 0x0004
#define PSP_USETITLE 0x0008
#define PSP_RTLREADING 0x0010
#define PSP_HASHELP 0x0020
#define PSP_USEREFPARENT 0x0040
#define PSP_USECALLBACK 0x0080

// Messages to a page's callback. For PSPCB_CREATE an answer of 0 stops the page from being
// created; for PSPCB_RELEASE the answer is ignored, and the callback can free what lParam refers
// to.
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// dwFlags decides which union member is read and which optional fields count: pResource needs
// PSP_DLGINDIRECT, hIcon PSP_USEHICON, pszIcon PSP_USEICONID, pszTitle PSP_USETITLE, pfnCallback
// PSP_USECALLBACK and pcRefParent PSP_USEREFPARENT. dwSize must hold the size of the record.
typedef struct _PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCSTR pszTemplate;
    const void* pResource;  // a DLGTEMPLATE or DLGTEMPLATEEX, with PSP_DLGINDIRECT
  };
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszTitle;
  PFNPSPDLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;
  UINT* pcRefParent;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;
typedef LPPROPSHEETPAGEA LPPROPSHEETPAGE;
typedef LPCPROPSHEETPAGEA LPCPROPSHEETPAGE;

#define PSH_DEFAULT 0x0000
#define PSH_PROPTITLE 0x0001
#define PSH_USEHICON 0x0002
#define PSH_USEICONID 0x0004
#define PSH_PROPSHEETPAGE 0x0008
#define PSH_WIZARDHASFINISH 0x0010
#define PSH_WIZARD 0x0020
#define PSH_USEPSTARTPAGE 0x0040
#define PSH_NOAPPLYNOW 0x0080
#define PSH_USECALLBACK 0x0100
#define PSH_HASHELP 0x0200
#define PSH_MODELESS 0x0400
#define PSH_RTLREADING 0x0800

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

// dwFlags again selects the union members: PSH_PROPSHEETPAGE means ppsp is an array of nPages page
// records, otherwise phpage is an array of nPages handles. PSH_USEPSTARTPAGE chooses pStartPage, a
// page name, over the zero-based nStartPage.
typedef struct _PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEA ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;
typedef LPPROPSHEETHEADERA LPPROPSHEETHEADER;
typedef LPCPROPSHEETHEADERA LPCPROPSHEETHEADER;

// Pages answer through DWL_MSGRESULT. On OK or Apply the active page first gets PSN_KILLACTIVE,
// where TRUE keeps the user on the page, so input is checked there; PSN_APPLY then goes to the
// pages to save their settings and is answered with a PSNRET_* value.
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

// For PSN_APPLY, lParam is TRUE when the sheet is closing through OK and FALSE when Apply was
// pressed and it stays open.
typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
// For a modeless sheet the program's own message loop sends this before dispatching, in place of
// IsDialogMessage. The loop also polls PSM_GETCURRENTPAGEHWND: a null answer means the sheet is
// finished and its window should be destroyed.
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLE PSM_SETTITLEA
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTA

// Bits for PSM_SETWIZBUTTONS, which may be combined. They are not the PSBTN_* numbers below:
// Finish is 0x0004 here but 2 there.
#define PSWIZB_BACK 0x0001
#define PSWIZB_NEXT 0x0002
#define PSWIZB_FINISH 0x0004
#define PSWIZB_DISABLEDFINISH 0x0008

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// Possible positive results of a modal sheet. The reboot value is 2 | 1 = 3 and contains the
// restart bit, so compare for equality rather than testing bits.
#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// Control ids inside a sheet (Help is the standard IDHELP).
#ifndef IDHELP
#define IDHELP 9
#endif
#define IDC_PS_TABCONTROL 0x3020
#define IDC_PS_APPLYNOW 0x3021
#define IDC_PS_BACK 0x3023
#define IDC_PS_NEXT 0x3024
#define IDC_PS_FINISH 0x3025

// The page can be given by handle or by zero-based index; the handle wins when both are given.
#define PropSheet_SetCurSel(h, hpage, index) SendMessageA((h), PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(hpage))
// Despite its name, hpage is here the window of the page's dialog, as it is for
// PropSheet_UnChanged; PropSheet_AddPage and PropSheet_RemovePage take an HPROPSHEETPAGE.
#define PropSheet_Changed(h, hpage) SendMessageA((h), PSM_CHANGED, (WPARAM)(hpage), 0)
#define PropSheet_UnChanged(h, hpage) SendMessageA((h), PSM_UNCHANGED, (WPARAM)(hpage), 0)
// Posted rather than sent, so it takes effect after the current handler returns. A page can thus
// call it while answering PSN_SETACTIVE. No result from the sheet comes back.
#define PropSheet_SetWizButtons(h, flags) PostMessageA((h), PSM_SETWIZBUTTONS, 0, (LPARAM)(flags))
// Also posted: the notifications that the button causes reach the page after its present handler
// has finished, not nested inside it.
#define PropSheet_PressButton(h, id) PostMessageA((h), PSM_PRESSBUTTON, (WPARAM)(id), 0)
#define PropSheet_GetCurrentPageHwnd(h) PF_CTLSEND(HWND, (h), PSM_GETCURRENTPAGEHWND, 0, 0)
#define PropSheet_SetTitle(h, style, text) SendMessageA((h), PSM_SETTITLEA, (WPARAM)(style), (LPARAM)(LPCSTR)(text))
#define PropSheet_QuerySiblings(h, wp, lp) SendMessageA((h), PSM_QUERYSIBLINGS, (WPARAM)(wp), (LPARAM)(lp))
#define PropSheet_AddPage(h, hpage) SendMessageA((h), PSM_ADDPAGE, 0, (LPARAM)(hpage))
#define PropSheet_RemovePage(h, index, hpage) SendMessageA((h), PSM_REMOVEPAGE, (WPARAM)(index), (LPARAM)(hpage))

PF_BEGIN_C
PFAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
// For a page that was never handed to a sheet. Once passed to PropertySheetA or added to a sheet,
// a page is destroyed by the sheet, and calling this too would free it twice.
PFAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: >0 when something was applied, 0 when not, -1 on error. Modeless: the sheet's window.
PFAPI INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header);
PF_END_C
#define CreatePropertySheetPage CreatePropertySheetPageA
#define PropertySheet PropertySheetA
