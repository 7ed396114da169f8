// Command targets and message maps.
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() and lists its handlers between
// BEGIN_MESSAGE_MAP(class, base) and END_MESSAGE_MAP(). Each entry records the message, the
// notification code, the id range, the handler's signature kind and the handler; a lookup walks
// the class's map, then its base's, and so on. Window messages are cracked into the handler's
// parameters (ON_WM_SIZE calls OnSize(type, cx, cy)); commands, updates and notifications are
// routed through OnCmdMsg, which frames and views override to pass a command on in the order
// active view, its document, the document template, the frame, the application.
#pragma once

#include "appfw/config.h"

#include <commctrl.h>
#include "appfw/interfacemap.h"
#include "appfw/object.h"
#include "appfw/stdids.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDC;
class CScrollBar;
class CListBox;
class CPoint;

// The library's own window messages.
#ifndef WM_SIZEPARENT
#define WM_SIZEPARENT 0x0361        // control bars take their place in the frame
#endif
#ifndef WM_SETMESSAGESTRING
#define WM_SETMESSAGESTRING 0x0362  // the frame's message line: wParam a string id, or lParam a text
#endif
#ifndef WM_INITIALUPDATE
#define WM_INITIALUPDATE 0x0363     // a view's first update, after its frame and document exist
#endif
#ifndef WM_IDLEUPDATECMDUI
#define WM_IDLEUPDATECMDUI 0x0364   // at idle: command states of bars and their windows
#endif
#ifndef WM_RECALCPARENT
#define WM_RECALCPARENT 0x0368
#endif
#ifndef WM_KICKIDLE
#define WM_KICKIDLE 0x036A          // sent by the library's modal loops when their queue is empty
#endif
#ifndef WM_POPMESSAGESTRING
#define WM_POPMESSAGESTRING 0x0375
#endif

// Notification codes of OnCmdMsg beyond the controls' own.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Messages reflected to the control that sent them are numbered from here (message + base).
#ifndef WM_REFLECT_BASE
#define WM_REFLECT_BASE 0xBC00
#endif
// The kinds of control colour of ON_WM_CTLCOLOR handlers (message - WM_CTLCOLORMSGBOX).
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif
// The legacy combined colour message, used as the key of ON_WM_CTLCOLOR entries.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

#ifndef afx_msg
#define afx_msg
#endif
#ifndef PASCAL
#define PASCAL
#endif

typedef void (CCmdTarget::*AFX_PMSG)();

// What a handler's parameters and result are; the window procedure cracks the message by it.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  // Commands, updates and notifications.
  AfxSigCmd_v,        // void ()
  AfxSigCmd_b,        // BOOL ()                  (..._EX, reflection with _EX)
  AfxSigCmd_RANGE,    // void (UINT id)
  AfxSigCmd_EX,       // BOOL (UINT id)
  AfxSigCmdUI,        // void (CCmdUI*)
  AfxSigNotify_v,     // void (NMHDR*, LRESULT*)
  AfxSigNotify_b,     // BOOL (NMHDR*, LRESULT*)
  AfxSigNotify_RANGE, // void (UINT id, NMHDR*, LRESULT*)
  AfxSigNotify_EX,    // BOOL (UINT id, NMHDR*, LRESULT*)
  // Window messages.
  AfxSig_lwl,         // LRESULT (WPARAM, LPARAM)     ON_MESSAGE, ON_REGISTERED_MESSAGE
  AfxSig_vv,          // void ()
  AfxSig_bv,          // BOOL ()
  AfxSig_wv,          // UINT ()                      WM_GETDLGCODE
  AfxSig_hv,          // HANDLE ()                    WM_QUERYDRAGICON
  AfxSig_is,          // int (LPCREATESTRUCT)         WM_CREATE
  AfxSig_bs,          // BOOL (LPCREATESTRUCT)        WM_NCCREATE
  AfxSig_bD,          // BOOL (CDC*)                  WM_ERASEBKGND
  AfxSig_vwii,        // void (UINT, int, int)        WM_SIZE
  AfxSig_vii,         // void (int, int)              WM_MOVE
  AfxSig_vW,          // void (CWnd*) from wParam     WM_SETFOCUS, WM_KILLFOCUS, WM_PALETTECHANGED
  AfxSig_vWl,         // void (CWnd*) from lParam     WM_CAPTURECHANGED
  AfxSig_vwww,        // void (UINT, UINT, UINT)      keys: code, repeat count, flags
  AfxSig_vwp,         // void (UINT, CPoint)          mouse buttons and moves, client or screen
  AfxSig_iWww,        // int (CWnd*, UINT, UINT)      WM_MOUSEACTIVATE
  AfxSig_bWww,        // BOOL (CWnd*, UINT, UINT)     WM_SETCURSOR
  AfxSig_vw,          // void (UINT)                  WM_TIMER and others with one word
  AfxSig_vwl,         // void (UINT, LPARAM)          WM_SYSCOMMAND, WM_PARENTNOTIFY
  AfxSig_vb,          // void (BOOL)                  WM_ENABLE, WM_ENDSESSION, menu loops
  AfxSig_bb,          // BOOL (BOOL)                  WM_NCACTIVATE
  AfxSig_vbw,         // void (BOOL, UINT)            WM_SHOWWINDOW
  AfxSig_vbh,         // void (BOOL, DWORD)           WM_ACTIVATEAPP
  AfxSig_vwWb,        // void (UINT, CWnd*, BOOL)     WM_ACTIVATE
  AfxSig_vbWW,        // void (BOOL, CWnd*, CWnd*)    WM_MDIACTIVATE
  AfxSig_wp,          // UINT (CPoint)                WM_NCHITTEST
  AfxSig_vbp,         // void (BOOL, NCCALCSIZE_PARAMS*)
  AfxSig_vPOS,        // void (WINDOWPOS*)
  AfxSig_vMMI,        // void (MINMAXINFO*)
  AfxSig_hDWw,        // HBRUSH (CDC*, CWnd*, UINT)   WM_CTLCOLOR*
  AfxSig_hDw,         // HBRUSH (CDC*, UINT)          reflected colour
  AfxSig_vOWNER,      // void (int, LPDRAWITEMSTRUCT) and the other owner-draw pointers
  AfxSig_iOWNER,      // int (int, LPCOMPAREITEMSTRUCT)
  AfxSig_vPTR,        // void (void*)                 reflected owner-draw
  AfxSig_iPTR,        // int (void*)                  reflected WM_COMPAREITEM
  AfxSig_vwwW,        // void (UINT, UINT, CScrollBar*)
  AfxSig_vww,         // void (UINT, UINT)            reflected scrolling
  AfxSig_vMwb,        // void (CMenu*, UINT, BOOL)    WM_INITMENUPOPUP
  AfxSig_vM,          // void (CMenu*)                WM_INITMENU
  AfxSig_vwwh,        // void (UINT, UINT, HMENU)     WM_MENUSELECT
  AfxSig_lwwM,        // LRESULT (UINT, UINT, CMenu*) WM_MENUCHAR
  AfxSig_vWp,         // void (CWnd*, CPoint)         WM_CONTEXTMENU
  AfxSig_vwW,         // void (UINT, CWnd*)           WM_ENTERIDLE
  AfxSig_iwWw,        // int (UINT, CListBox*, UINT)  WM_CHARTOITEM, WM_VKEYTOITEM
  AfxSig_vs,          // void (LPCTSTR)               WM_SETTINGCHANGE
  AfxSig_vh,          // void (HANDLE)                WM_DROPFILES
  AfxSig_bWCDS,       // BOOL (CWnd*, COPYDATASTRUCT*)
  AfxSig_viSS,        // void (int, LPSTYLESTRUCT)
  AfxSig_vD,          // void (CDC*)                  WM_ICONERASEBKGND
  AfxSig_vwn,         // void (UINT, UINT) from wParam and the low word of lParam: WM_SPOOLERSTATUS
  AfxSig_vS,          // void (LPTSTR)                WM_DEVMODECHANGE
  AfxSig_vwS,         // void (UINT, LPTSTR)          WM_ASKCBFORMATNAME
  AfxSig_vHH,         // void (HWND, HWND)            WM_CHANGECBCHAIN
  AfxSig_vWww,        // void (CWnd*, UINT, UINT)     WM_HSCROLLCLIPBOARD, WM_VSCROLLCLIPBOARD
  AfxSig_vWh,         // void (CWnd*, HGLOBAL)        WM_PAINTCLIPBOARD, WM_SIZECLIPBOARD
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // the window message (WM_COMMAND, WM_NOTIFY, reflected ones are + WM_REFLECT_BASE)
  UINT nCode;      // control or notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
  UINT nID;        // first control or command id (0: any)
  UINT nLastID;    // last id of a range
  UINT_PTR nSig;   // AfxSig
  AFX_PMSG pfn;    // the handler
  const UINT* pnRegistered;  // ON_REGISTERED_MESSAGE: where the message number is kept
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (PASCAL* pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The handler OnCmdMsg found when it is asked only to look (the caller sets pTarget to NULL
// first and reads the answer).
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// The extra argument of OnCmdMsg for WM_NOTIFY.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

#define DECLARE_MESSAGE_MAP()                                  \
protected:                                                     \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();         \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                            \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                \
    typedef theClass ThisClass;                                           \
    typedef baseClass TheBaseClass;                                       \
    (void)sizeof(ThisClass*);                                             \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                 \
      {0, 0, 0, 0, AfxSig_end, (AFX_PMSG) nullptr, nullptr}};             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                   \
  }

// A window's handler form as a command target's: a pointer to a member of the window class
// converts to one of its base. Where pointers to members of different classes differ in size (the
// 32-bit Windows compilers' layout, in which a class defined before its first member pointer gets
// the small form and one declared only the large), the entry's pointer is made from the converted
// one, which has the size of the entry's.
template <class T>
struct AfxCmdTargetForm {
  using type = T;
};
template <class R, class... A>
struct AfxCmdTargetForm<R (CWnd::*)(A...)> {
  using type = R (CCmdTarget::*)(A...);
};

// The handler of an entry, checked against the signature its kind calls it with. A handler of
// the class or of any base class converts to the base form; a wrong signature does not compile.
#define AFX_MSG_HANDLER(form, pfn) \
  reinterpret_cast<AFX_PMSG>(static_cast<AfxCmdTargetForm<form>::type>(static_cast<form>(pfn)))

// ---- Commands, updates and control notifications -------------------------------------------

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_v, AFX_MSG_HANDLER(void (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_EX, AFX_MSG_HANDLER(BOOL (CCmdTarget::*)(UINT), &ThisClass::memberFxn), nullptr},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_RANGE, AFX_MSG_HANDLER(void (CCmdTarget::*)(UINT), &ThisClass::memberFxn), nullptr},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_EX, AFX_MSG_HANDLER(BOOL (CCmdTarget::*)(UINT), &ThisClass::memberFxn), nullptr},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSigCmdUI, AFX_MSG_HANDLER(void (CCmdTarget::*)(CCmdUI*), &ThisClass::memberFxn), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSigCmdUI, AFX_MSG_HANDLER(void (CCmdTarget::*)(CCmdUI*), &ThisClass::memberFxn), nullptr},

#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigCmd_v, AFX_MSG_HANDLER(void (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigCmd_RANGE, AFX_MSG_HANDLER(void (CCmdTarget::*)(UINT), &ThisClass::memberFxn), nullptr},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigCmd_v, AFX_MSG_HANDLER(void (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
  {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigCmd_b, AFX_MSG_HANDLER(BOOL (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},

#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_v, AFX_MSG_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigNotify_RANGE, AFX_MSG_HANDLER(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_EX, AFX_MSG_HANDLER(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigNotify_EX, AFX_MSG_HANDLER(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
  {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigNotify_v, AFX_MSG_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
  {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigNotify_b, AFX_MSG_HANDLER(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},

// Any message, with its parameters as they came.
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, AfxSig_lwl, AFX_MSG_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::memberFxn), nullptr},
// A message registered at run time: the entry keeps the address of the variable holding its number.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, AfxSig_lwl, AFX_MSG_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::memberFxn), &(nMessageVariable)},

// Control notifications by control kind.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_LBN_ERRSPACE(id, memberFxn) ON_CONTROL(LBN_ERRSPACE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_ERRSPACE(id, memberFxn) ON_CONTROL(CBN_ERRSPACE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ---- Window messages with cracked parameters --------------------------------------------------

#define AFX_WM_ENTRY(msg, sig, type, fn) {(UINT)(msg), 0, 0, 0, sig, AFX_MSG_HANDLER(type, &ThisClass::fn), nullptr},

#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_NCCREATE() AFX_WM_ENTRY(WM_NCCREATE, AfxSig_bs, BOOL (CWnd::*)(LPCREATESTRUCT), OnNcCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, AfxSig_vv, void (CWnd::*)(), OnNcPaint)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM_ENTRY(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_PALETTECHANGED() AFX_WM_ENTRY(WM_PALETTECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnPaletteChanged)
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY(WM_CAPTURECHANGED, AfxSig_vWl, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_KEYDOWN() AFX_WM_ENTRY(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_ENTRY(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_SYSKEYDOWN() AFX_WM_ENTRY(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM_ENTRY(WM_SYSKEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_CHAR() AFX_WM_ENTRY(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSCHAR() AFX_WM_ENTRY(WM_SYSCHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysChar)
#define ON_WM_DEADCHAR() AFX_WM_ENTRY(WM_DEADCHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnDeadChar)
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_ENTRY(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_ENTRY(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_ENTRY(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_ENTRY(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_ENTRY(WM_MBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_ENTRY(WM_MBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_WM_ENTRY(WM_NCLBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_WM_ENTRY(WM_NCLBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_WM_ENTRY(WM_NCLBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() AFX_WM_ENTRY(WM_NCRBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcRButtonDown)
#define ON_WM_NCMOUSEMOVE() AFX_WM_ENTRY(WM_NCMOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcMouseMove)
#define ON_WM_MOUSEACTIVATE() AFX_WM_ENTRY(WM_MOUSEACTIVATE, AfxSig_iWww, int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, AfxSig_vw, void (CWnd::*)(UINT), OnTimer)
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_PARENTNOTIFY() AFX_WM_ENTRY(WM_PARENTNOTIFY, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnParentNotify)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_ENDSESSION() AFX_WM_ENTRY(WM_ENDSESSION, AfxSig_vb, void (CWnd::*)(BOOL), OnEndSession)
#define ON_WM_QUERYENDSESSION() AFX_WM_ENTRY(WM_QUERYENDSESSION, AfxSig_bv, BOOL (CWnd::*)(), OnQueryEndSession)
#define ON_WM_QUERYNEWPALETTE() AFX_WM_ENTRY(WM_QUERYNEWPALETTE, AfxSig_bv, BOOL (CWnd::*)(), OnQueryNewPalette)
#define ON_WM_ENTERMENULOOP() AFX_WM_ENTRY(WM_ENTERMENULOOP, AfxSig_vb, void (CWnd::*)(BOOL), OnEnterMenuLoop)
#define ON_WM_EXITMENULOOP() AFX_WM_ENTRY(WM_EXITMENULOOP, AfxSig_vb, void (CWnd::*)(BOOL), OnExitMenuLoop)
#define ON_WM_NCACTIVATE() AFX_WM_ENTRY(WM_NCACTIVATE, AfxSig_bb, BOOL (CWnd::*)(BOOL), OnNcActivate)
#define ON_WM_SHOWWINDOW() AFX_WM_ENTRY(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ACTIVATEAPP() AFX_WM_ENTRY(WM_ACTIVATEAPP, AfxSig_vbh, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
#define ON_WM_ACTIVATE() AFX_WM_ENTRY(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_MDIACTIVATE() AFX_WM_ENTRY(WM_MDIACTIVATE, AfxSig_vbWW, void (CWnd::*)(BOOL, CWnd*, CWnd*), OnMDIActivate)
#define ON_WM_CHILDACTIVATE() AFX_WM_ENTRY(WM_CHILDACTIVATE, AfxSig_vv, void (CWnd::*)(), OnChildActivate)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, AfxSig_vv, void (CWnd::*)(), OnCancelMode)
#define ON_WM_SYSCOLORCHANGE() AFX_WM_ENTRY(WM_SYSCOLORCHANGE, AfxSig_vv, void (CWnd::*)(), OnSysColorChange)
#define ON_WM_FONTCHANGE() AFX_WM_ENTRY(WM_FONTCHANGE, AfxSig_vv, void (CWnd::*)(), OnFontChange)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, AfxSig_wv, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_QUERYDRAGICON() AFX_WM_ENTRY(WM_QUERYDRAGICON, AfxSig_hv, HCURSOR (CWnd::*)(), OnQueryDragIcon)
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, AfxSig_wp, UINT (CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_NCCALCSIZE() AFX_WM_ENTRY(WM_NCCALCSIZE, AfxSig_vbp, void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_WINDOWPOSCHANGING() AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, AfxSig_vPOS, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, AfxSig_vPOS, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_GETMINMAXINFO() AFX_WM_ENTRY(WM_GETMINMAXINFO, AfxSig_vMMI, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_CTLCOLOR() AFX_WM_ENTRY(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() AFX_WM_ENTRY(WM_DRAWITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_WM_ENTRY(WM_MEASUREITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_DELETEITEM() AFX_WM_ENTRY(WM_DELETEITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPDELETEITEMSTRUCT), OnDeleteItem)
#define ON_WM_COMPAREITEM() AFX_WM_ENTRY(WM_COMPAREITEM, AfxSig_iOWNER, int (CWnd::*)(int, LPCOMPAREITEMSTRUCT), OnCompareItem)
#define ON_WM_HSCROLL() AFX_WM_ENTRY(WM_HSCROLL, AfxSig_vwwW, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_WM_ENTRY(WM_VSCROLL, AfxSig_vwwW, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_INITMENUPOPUP() AFX_WM_ENTRY(WM_INITMENUPOPUP, AfxSig_vMwb, void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_INITMENU() AFX_WM_ENTRY(WM_INITMENU, AfxSig_vM, void (CWnd::*)(CMenu*), OnInitMenu)
#define ON_WM_MENUSELECT() AFX_WM_ENTRY(WM_MENUSELECT, AfxSig_vwwh, void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect)
#define ON_WM_MENUCHAR() AFX_WM_ENTRY(WM_MENUCHAR, AfxSig_lwwM, LRESULT (CWnd::*)(UINT, UINT, CMenu*), OnMenuChar)
#define ON_WM_CONTEXTMENU() AFX_WM_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_ENTERIDLE() AFX_WM_ENTRY(WM_ENTERIDLE, AfxSig_vwW, void (CWnd::*)(UINT, CWnd*), OnEnterIdle)
#define ON_WM_CHARTOITEM() AFX_WM_ENTRY(WM_CHARTOITEM, AfxSig_iwWw, int (CWnd::*)(UINT, CListBox*, UINT), OnCharToItem)
#define ON_WM_VKEYTOITEM() AFX_WM_ENTRY(WM_VKEYTOITEM, AfxSig_iwWw, int (CWnd::*)(UINT, CListBox*, UINT), OnVKeyToItem)
#define ON_WM_SETTINGCHANGE() AFX_WM_ENTRY(WM_SETTINGCHANGE, AfxSig_vs, void (CWnd::*)(LPCTSTR), OnSettingChange)
#define ON_WM_WININICHANGE() AFX_WM_ENTRY(WM_WININICHANGE, AfxSig_vs, void (CWnd::*)(LPCTSTR), OnWinIniChange)
#define ON_WM_DROPFILES() AFX_WM_ENTRY(WM_DROPFILES, AfxSig_vh, void (CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_MBUTTONDBLCLK() AFX_WM_ENTRY(WM_MBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonDblClk)
#define ON_WM_NCMBUTTONDOWN() AFX_WM_ENTRY(WM_NCMBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcMButtonDown)
#define ON_WM_NCMBUTTONUP() AFX_WM_ENTRY(WM_NCMBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcMButtonUp)
#define ON_WM_NCMBUTTONDBLCLK() AFX_WM_ENTRY(WM_NCMBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcMButtonDblClk)
#define ON_WM_NCRBUTTONUP() AFX_WM_ENTRY(WM_NCRBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcRButtonUp)
#define ON_WM_NCRBUTTONDBLCLK() AFX_WM_ENTRY(WM_NCRBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcRButtonDblClk)
#define ON_WM_SYSDEADCHAR() AFX_WM_ENTRY(WM_SYSDEADCHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysDeadChar)
#define ON_WM_TIMECHANGE() AFX_WM_ENTRY(WM_TIMECHANGE, AfxSig_vv, void (CWnd::*)(), OnTimeChange)
#define ON_WM_COMPACTING() AFX_WM_ENTRY(WM_COMPACTING, AfxSig_vw, void (CWnd::*)(UINT), OnCompacting)
#define ON_WM_QUERYOPEN() AFX_WM_ENTRY(WM_QUERYOPEN, AfxSig_bv, BOOL (CWnd::*)(), OnQueryOpen)
#define ON_WM_ICONERASEBKGND() AFX_WM_ENTRY(WM_ICONERASEBKGND, AfxSig_vD, void (CWnd::*)(CDC*), OnIconEraseBkgnd)
#define ON_WM_PALETTEISCHANGING() AFX_WM_ENTRY(WM_PALETTEISCHANGING, AfxSig_vW, void (CWnd::*)(CWnd*), OnPaletteIsChanging)
#define ON_WM_SPOOLERSTATUS() AFX_WM_ENTRY(WM_SPOOLERSTATUS, AfxSig_vwn, void (CWnd::*)(UINT, UINT), OnSpoolerStatus)
#define ON_WM_DEVMODECHANGE() AFX_WM_ENTRY(WM_DEVMODECHANGE, AfxSig_vS, void (CWnd::*)(LPTSTR), OnDevModeChange)
// The clipboard's messages.
#define ON_WM_RENDERFORMAT() AFX_WM_ENTRY(WM_RENDERFORMAT, AfxSig_vw, void (CWnd::*)(UINT), OnRenderFormat)
#define ON_WM_RENDERALLFORMATS() AFX_WM_ENTRY(WM_RENDERALLFORMATS, AfxSig_vv, void (CWnd::*)(), OnRenderAllFormats)
#define ON_WM_DESTROYCLIPBOARD() AFX_WM_ENTRY(WM_DESTROYCLIPBOARD, AfxSig_vv, void (CWnd::*)(), OnDestroyClipboard)
#define ON_WM_DRAWCLIPBOARD() AFX_WM_ENTRY(WM_DRAWCLIPBOARD, AfxSig_vv, void (CWnd::*)(), OnDrawClipboard)
#define ON_WM_CHANGECBCHAIN() AFX_WM_ENTRY(WM_CHANGECBCHAIN, AfxSig_vHH, void (CWnd::*)(HWND, HWND), OnChangeCbChain)
#define ON_WM_ASKCBFORMATNAME() AFX_WM_ENTRY(WM_ASKCBFORMATNAME, AfxSig_vwS, void (CWnd::*)(UINT, LPTSTR), OnAskCbFormatName)
#define ON_WM_PAINTCLIPBOARD() AFX_WM_ENTRY(WM_PAINTCLIPBOARD, AfxSig_vWh, void (CWnd::*)(CWnd*, HGLOBAL), OnPaintClipboard)
#define ON_WM_SIZECLIPBOARD() AFX_WM_ENTRY(WM_SIZECLIPBOARD, AfxSig_vWh, void (CWnd::*)(CWnd*, HGLOBAL), OnSizeClipboard)
#define ON_WM_HSCROLLCLIPBOARD() AFX_WM_ENTRY(WM_HSCROLLCLIPBOARD, AfxSig_vWww, void (CWnd::*)(CWnd*, UINT, UINT), OnHScrollClipboard)
#define ON_WM_VSCROLLCLIPBOARD() AFX_WM_ENTRY(WM_VSCROLLCLIPBOARD, AfxSig_vWww, void (CWnd::*)(CWnd*, UINT, UINT), OnVScrollClipboard)
#define ON_WM_COPYDATA() AFX_WM_ENTRY(WM_COPYDATA, AfxSig_bWCDS, BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_STYLECHANGED() AFX_WM_ENTRY(WM_STYLECHANGED, AfxSig_viSS, void (CWnd::*)(int, LPSTYLESTRUCT), OnStyleChanged)
#define ON_WM_STYLECHANGING() AFX_WM_ENTRY(WM_STYLECHANGING, AfxSig_viSS, void (CWnd::*)(int, LPSTYLESTRUCT), OnStyleChanging)

// A dialog's OnInitDialog is virtual and always called at WM_INITDIALOG: the entry is accepted in a
// dialog's map (generated code writes it) and adds nothing.
#define ON_WM_INITDIALOG()

// Reflected to the control itself: its own class handles what it sent its parent.
#define ON_WM_CTLCOLOR_REFLECT() AFX_WM_ENTRY(WM_CTLCOLOR + WM_REFLECT_BASE, AfxSig_hDw, HBRUSH (CWnd::*)(CDC*, UINT), CtlColor)
#define ON_WM_DRAWITEM_REFLECT() AFX_WM_ENTRY(WM_DRAWITEM + WM_REFLECT_BASE, AfxSig_vPTR, void (CWnd::*)(LPDRAWITEMSTRUCT), DrawItem)
#define ON_WM_MEASUREITEM_REFLECT() AFX_WM_ENTRY(WM_MEASUREITEM + WM_REFLECT_BASE, AfxSig_vPTR, void (CWnd::*)(LPMEASUREITEMSTRUCT), MeasureItem)
#define ON_WM_DELETEITEM_REFLECT() AFX_WM_ENTRY(WM_DELETEITEM + WM_REFLECT_BASE, AfxSig_vPTR, void (CWnd::*)(LPDELETEITEMSTRUCT), DeleteItem)
#define ON_WM_COMPAREITEM_REFLECT() AFX_WM_ENTRY(WM_COMPAREITEM + WM_REFLECT_BASE, AfxSig_iPTR, int (CWnd::*)(LPCOMPAREITEMSTRUCT), CompareItem)
#define ON_WM_HSCROLL_REFLECT() AFX_WM_ENTRY(WM_HSCROLL + WM_REFLECT_BASE, AfxSig_vww, void (CWnd::*)(UINT, UINT), HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_WM_ENTRY(WM_VSCROLL + WM_REFLECT_BASE, AfxSig_vww, void (CWnd::*)(UINT, UINT), VScroll)
#define ON_WM_PARENTNOTIFY_REFLECT() AFX_WM_ENTRY(WM_PARENTNOTIFY + WM_REFLECT_BASE, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), ParentNotify)

// ---- Command targets ------------------------------------------------------------------------

class APPFW_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
public:
  CCmdTarget();
  ~CCmdTarget() override;

  // Routes a command (CN_COMMAND), a state query (CN_UPDATE_COMMAND_UI with a CCmdUI* as
  // pExtra), a control notification (its code, from WM_COMMAND) or a WM_NOTIFY notification
  // (MAKELONG(code, WM_NOTIFY) with an AFX_NOTIFY* as pExtra) to this object's handler. With
  // pHandlerInfo, only answers whether there is one and fills the record. TRUE: handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The wait cursor while long work runs.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // Looks a message up in the maps of this class and its bases; NULL when none handles it.
  static const AFX_MSGMAP_ENTRY* PASCAL FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);

  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // ---- Component interfaces (appfw/interfacemap.h) ----
  // The object's one count (from 1) and its unknown. Without an outer unknown the External forms
  // are the Internal ones; aggregated, they are handed to the outer object. The count reaching 0
  // calls OnFinalRelease, which deletes the object.
  DWORD ExternalAddRef();
  DWORD ExternalRelease();
  DWORD ExternalQueryInterface(const void* iid, LPVOID* ppvObj);
  DWORD InternalAddRef();
  DWORD InternalRelease();
  DWORD InternalQueryInterface(const void* iid, LPVOID* ppvObj);
  // The part answering `iid` (the map's first part for IID_IUnknown), no reference added; NULL
  // when nothing in the maps or the aggregates answers it.
  LPUNKNOWN GetInterface(const void* iid);
  // The outer unknown when aggregated, else the object's own unknown.
  LPUNKNOWN GetControllingUnknown();
  // Lets the object be made part of an outer object: its inner unknown then answers for it.
  void EnableAggregation();
  // Makes the object an aggregate of `pOuter` (EnableAggregation first): the answer is the inner
  // unknown, which keeps the object's own count, NULL when aggregation is not enabled.
  LPUNKNOWN SetOuterUnknown(LPUNKNOWN pOuter);
  BOOL IsAggregationEnabled() const { return m_bAggregation; }
  virtual void OnFinalRelease();

  long m_dwRef = 1;
  LPUNKNOWN m_pOuterUnknown = nullptr;

 protected:
  static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();
  virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
  // Called at the first query, so aggregates are made on demand: TRUE to go on.
  virtual BOOL OnCreateAggregates();
  // Asked before the maps: a part for `iid`, or NULL to look in the maps.
  virtual LPUNKNOWN GetInterfaceHook(const void* iid);

 private:
  LPUNKNOWN QueryAggregates(const void* iid);
  struct XInnerUnknown : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
  } m_xInnerUnknown;
  BOOL m_bAggregation = FALSE;
  BOOL m_bAggregatesMade = FALSE;
};

// Calls the handler an entry found for a command, update or notification (nSig is the entry's
// kind); answers whether the command counts as handled.
APPFW_API BOOL AFXAPI AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                                        UINT_PTR nSig, AFX_CMDHANDLERINFO* pHandlerInfo);

// ---- Command state ----------------------------------------------------------------------------

// The state of one user-interface item for a command: a menu item (m_pMenu with m_nIndex), or
// another object (m_pOther: a tool-bar button, status pane or dialog control, whose CCmdUI
// kinds override the operations). Update handlers call Enable, SetCheck, SetRadio, SetText.
class APPFW_API CCmdUI {
public:
  CCmdUI();
  virtual ~CCmdUI() = default;

  UINT m_nID;
  UINT m_nIndex;        // the item's position in its menu or bar
  CMenu* m_pMenu;       // the menu of the item (NULL for other items)
  CMenu* m_pSubMenu;    // the pop-up the item opens (NULL when it is a command)
  CMenu* m_pParentMenu; // for a pop-up's first item updated in place of the pop-up
  CWnd* m_pOther;       // the window of the item when it is not a menu item
  BOOL m_bEnableChanged;
  BOOL m_bContinueRouting;
  UINT m_nIndexMax;     // the item count of the menu (a handler adding or removing items moves it)

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);

  // Lets the query go on to the next target in the routing order.
  void ContinueRouting();

  // Asks pTarget's route for the state; without an update handler, disables the item when
  // bDisableIfNoHndler and no command handler exists either.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Runs the update handlers of every item of a pop-up menu through pTarget's command routing
// (WM_INITMENUPOPUP); items of nested pop-ups are enabled when any of their commands is.
APPFW_API void AFXAPI AfxUpdateMenuCmdUI(HMENU hPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
