// The message database: the compiled records, the database text written from them (which a
// resource RCDATA 120 of the editor library may replace), the table read back from that text, and
// the class type table.
#include <windows.h>

#include <cstring>

#include "dbgutil.h"
#include "hookwright.h"
#include "resblock.h"

// Turns compiled arrays of message data into records, writes the records as a byte text of kinds
// and zero-terminated strings, and parses that text into the entries which callers search by name,
// macro or kind. Because the table is always read from the text, a resource in the same layout can
// take over from the compiled data, and the compiled text is used again if the resource is
// refused. The first lookup builds the table in one shared static object, which keeps it until a
// reset. Separate helpers map class type indices and control kinds and recognise library class
// names in fixed lists.
static const char kSrcMsgDb[] = "hwmsgdb.cpp";

namespace {

// Largest replacement resource accepted, 64511 bytes. A larger one is reported and left out, and
// the built-in text stays in use.
constexpr size_t kTextBuffer = 0xFBFF;
// 63535 bytes, 976 below kTextBuffer. The builder tests it after appending an entry, so the text
// can pass the limit by part of that last entry and by the two bytes of the end mark.
constexpr size_t kTextLimit = 0xF82F;
// The parser insists on this count: 188 control notifications, 2 command entries, WM_INITDIALOG
// and 99 window messages. If the arrays produced 291 entries, the parser would stop after 290,
// find no end mark there and refuse the text. The built-in text would fail in the same way and
// leave the table empty.
constexpr size_t kEntries = 290;
// Two more than kEntries, because OnOK and OnCancel have records but write no entry. The arrays
// fill these slots exactly, so one added notification would push the last record, WM_WININICHANGE,
// off the end. Raise this together with kEntries.
constexpr size_t kRecordSlots = 292;
// Bit in a record's flags that says its kind is looked up through classType. Without the bit the
// kind follows from mapClass, which is kMapWindow or kMapDialog.
constexpr uint32_t kFromClassType = 2;
constexpr uint32_t kMapWindow = 14;
constexpr uint32_t kMapDialog = 2;
constexpr uint32_t kWmInitDialog = 0x110;

const char kNotifyBody[] = "{\n    // to do: Add your notification handler code here\n}\n";

// GetClassTypeInfo addresses the rows by position, so the first field of a row has to equal its
// place in the array. Row 35 is also the answer for an index out of range.
const sClassTypeInfo kClassTypes[] = {
    {0, 1, "CCmdTarget", "command target"}, {1, 1, "CColorDialog", "dialog"}, {2, 1, "CDialog", "dialog"},
    {3, 1, "CDocument", "frame"}, {4, 1, "CFileDialog", "dialog"}, {5, 1, "CFontDialog", "dialog"},
    {6, 1, "CFormView", "frame"}, {7, 1, "CFrameWnd", "frame"}, {8, 1, "CMDIChildWnd", "frame"},
    {9, 1, "CPrintDialog", "dialog"}, {10, 1, "CPropertyPage", "dialog"}, {11, 1, "CPropertySheet", ""},
    {12, 1, "CScrollView", "view"}, {13, 1, "CView", "view"}, {14, 1, "CWnd", "command target"},
    {15, 1, "CSplitterWnd", "frame with splitter"}, {16, 0, "CButton", ""}, {17, 0, "CListBox", ""},
    {18, 0, "CComboBox", ""}, {19, 0, "CEdit", ""}, {20, 0, "CStatic", ""}, {21, 0, "CVBControl", ""},
    {22, 0, "CHeaderCtrl", ""}, {23, 0, "CToolBarCtrl", ""}, {24, 0, "CToolTipCtrl", ""},
    {25, 0, "CSpinButtonCtrl", ""}, {26, 0, "CProgressCtrl", ""}, {27, 0, "CHotkeyCtrl", ""},
    {28, 0, "CListCtrl", ""}, {29, 0, "CTreeCtrl", ""}, {30, 0, "CTabCtrl", ""}, {31, 0, "CAnimateCtrl", ""},
    {32, 0, "CSliderCtrl", ""}, {33, 0, "CImageList", ""}, {34, 0, "CStatusBarCtrl", ""},
    {35, 0, "<NULL Class>", ""},
};

// Message kind by the record's class type index (rows 0..35 of the class type table, then the
// two dropped rows and the two command rows).
const int kKindByClassType[39] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4, 3, 5,
                                  0, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 21, 99, 99, 7, 7};

struct Notify {
  const char* name;
  const char* stem;
};

// The control notifications of one class type, in their order.
struct NotifyGroup {
  // Index into kKindByClassType as well as kClassTypes: 16 is CButton and gives kind 2. A group
  // whose index leads to kind 0 or 99 would produce records but no entries, and the total would no
  // longer match kEntries.
  uint32_t classType;
  std::vector<Notify> names;
  bool common;  // followed by the eight common notifications
};

// These follow a group's own names, so a group such as class type 26, which has no names of its
// own, still yields eight records. The vector is filled during static initialisation, so the
// records must not be requested from a static initialiser in another source file.
const std::vector<Notify> kCommon = {{"NM_OUTOFMEMORY", "OnOutOfMemory"}, {"NM_CLICK", "OnClick"},
                                     {"NM_DBLCLK", "OnDblClk"},           {"NM_RETURN", "OnReturn"},
                                     {"NM_RCLICK", "OnRClick"},           {"NM_RDBLCLK", "OnRDblClk"},
                                     {"NM_SETFOCUS", "OnSetFocus"},       {"NM_KILLFOCUS", "OnKillFocus"}};

const std::vector<NotifyGroup>& NotifyGroups() {
  // The order here becomes the order of the records and entries, and it decides lookups that have
  // several matches. NM_CLICK occurs in each group with the common flag, and a search by name
  // alone returns the one of class type 22, the first such group.
  static const std::vector<NotifyGroup> groups = {
      {16, {{"BN_CLICKED", "OnClicked"}, {"BN_DOUBLECLICKED", "OnDoubleClicked"}}, false},
      {18,
       {{"CBN_CLOSEUP", "OnCloseup"}, {"CBN_DBLCLK", "OnDblClk"}, {"CBN_DROPDOWN", "OnDropdown"},
        {"CBN_EDITCHANGE", "OnEditChange"}, {"CBN_EDITUPDATE", "OnEditUpdate"}, {"CBN_ERRSPACE", "OnErrSpace"},
        {"CBN_KILLFOCUS", "OnKillFocus"}, {"CBN_SELCHANGE", "OnSelChange"}, {"CBN_SELENDCANCEL", "OnSelEndCancel"},
        {"CBN_SELENDOK", "OnSelEndOK"}, {"CBN_SETFOCUS", "OnSetFocus"}},
       false},
      {17,
       {{"LBN_DBLCLK", "OnDblClk"}, {"LBN_ERRSPACE", "OnErrSpace"}, {"LBN_KILLFOCUS", "OnKillFocus"},
        {"LBN_SELCANCEL", "OnSelCancel"}, {"LBN_SELCHANGE", "OnSelChange"}, {"LBN_SETFOCUS", "OnSetFocus"}},
       false},
      {19,
       {{"EN_CHANGE", "OnChange"}, {"EN_ERRSPACE", "OnErrSpace"}, {"EN_HSCROLL", "OnHScroll"},
        {"EN_KILLFOCUS", "OnKillFocus"}, {"EN_MAXTEXT", "OnMaxText"}, {"EN_SETFOCUS", "OnSetFocus"},
        {"EN_UPDATE", "OnUpdate"}, {"EN_VSCROLL", "OnVScroll"}},
       false},
      {21,
       {{"VBN_CLICK", "OnClick"}, {"VBN_DBLCLICK", "OnDblClick"}, {"VBN_DRAGDROP", "OnDragDrop"},
        {"VBN_DRAGOVER", "OnDragOver"}, {"VBN_GOTFOCUS", "OnGotFocus"}, {"VBN_KEYDOWN", "OnKeyDown"},
        {"VBN_KEYPRESS", "OnKeyPress"}, {"VBN_KEYUP", "OnKeyUp"}, {"VBN_LOSTFOCUS", "OnLostFocus"},
        {"VBN_MOUSEDOWN", "OnMouseDown"}, {"VBN_MOUSEMOVE", "OnMouseMove"}, {"VBN_MOUSEUP", "OnMouseUp"},
        {"VBN_SELCHANGE", "OnSelChange"}},
       false},
      {22,
       {{"HDN_ITEMCHANGING", "OnItemChanging"}, {"HDN_ITEMCHANGED", "OnItemChanged"},
        {"HDN_ITEMCLICK", "OnItemClick"}, {"HDN_ITEMDBLCLICK", "OnItemDblClick"},
        {"HDN_DIVIDERDBLCLICK", "OnDividerDblClick"}, {"HDN_BEGINTRACK", "OnBeginTrack"},
        {"HDN_ENDTRACK", "OnEndTrack"}, {"HDN_TRACK", "OnTrack"}},
       true},
      {23,
       {{"TBN_GETBUTTONINFO", "OnGetButtonInfo"}, {"TBN_BEGINDRAG", "OnBeginDrag"}, {"TBN_ENDDRAG", "OnEndDrag"},
        {"TBN_BEGINADJUST", "OnBeginAdjust"}, {"TBN_ENDADJUST", "OnEndAdjust"}, {"TBN_RESET", "OnReset"},
        {"TBN_QUERYINSERT", "OnQueryInsert"}, {"TBN_QUERYDELETE", "OnQueryDelete"},
        {"TBN_TOOLBARCHANGE", "OnToolBarChange"}, {"TBN_CUSTHELP", "OnCustHelp"}},
       true},
      {24, {{"TTN_NEEDTEXT", "OnNeedText"}, {"TTN_SHOW", "OnShow"}, {"TTN_POP", "OnPop"}}, true},
      {25, {{"UDN_DELTAPOS", "OnDeltaPos"}}, true},
      {28,
       {{"LVN_ITEMCHANGING", "OnItemChanging"}, {"LVN_ITEMCHANGED", "OnItemChanged"},
        {"LVN_INSERTITEM", "OnInsertItem"}, {"LVN_DELETEITEM", "OnDeleteItem"},
        {"LVN_DELETEALLITEMS", "OnDeleteAllItems"}, {"LVN_BEGINLABELEDIT", "OnBeginLabelEdit"},
        {"LVN_ENDLABELEDIT", "OnEndLabelEdit"}, {"LVN_COLUMNCLICK", "OnColumnClick"},
        {"LVN_BEGINDRAG", "OnBeginDrag"}, {"LVN_BEGINRDRAG", "OnBeginRDrag"}, {"LVN_GETDISPINFO", "OnGetDispInfo"},
        {"LVN_SETDISPINFO", "OnSetDispInfo"}, {"LVN_KEYDOWN", "OnKeyDown"}},
       true},
      {29,
       {{"TVN_SELCHANGING", "OnSelChanging"}, {"TVN_SELCHANGED", "OnSelChanged"},
        {"TVN_GETDISPINFO", "OnGetDispInfo"}, {"TVN_SETDISPINFO", "OnSetDispInfo"},
        {"TVN_ITEMEXPANDING", "OnItemExpanding"}, {"TVN_ITEMEXPANDED", "OnItemExpanded"},
        {"TVN_BEGINDRAG", "OnBeginDrag"}, {"TVN_BEGINRDRAG", "OnBeginRDrag"}, {"TVN_DELETEITEM", "OnDeleteItem"},
        {"TVN_BEGINLABELEDIT", "OnBeginLabelEdit"}, {"TVN_ENDLABELEDIT", "OnEndLabelEdit"},
        {"TVN_KEYDOWN", "OnKeyDown"}},
       true},
      {30, {{"TCN_KEYDOWN", "OnKeyDown"}, {"TCN_SELCHANGE", "OnSelChange"}, {"TCN_SELCHANGING", "OnSelChanging"}},
       true},
      {31, {{"ACN_START", "OnStart"}, {"ACN_STOP", "OnStop"}}, true},
      {32, {}, true},
      {34, {}, true},
      {26, {}, true},
      {27, {}, true},
  };
  return groups;
}

// Selects the body text of a window message handler. kFormA puts the to-do note before the call of
// the base class, kFormB puts it after the call, kFormC returns the result of the call, and
// kSpecial takes a whole text from SpecialBody.
enum Form { kFormA, kFormB, kFormC, kSpecial };

// One row gives one record. The macro is ON_ plus the name, the handler text is split at its first
// parenthesis into pattern and parameters, and the form picks the body.
struct WindowMessage {
  uint32_t number;
  const char* name;
  const char* returnType;
  const char* handler;  // name and parameters
  Form form;
};

// A row whose return type is not void needs kFormC or kSpecial, because the bodies of kFormA and
// kFormB contain no return statement.
const WindowMessage kWindowMessages[] = {
    {0x0006, "WM_ACTIVATE", "void", "OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)", kFormB},
    {0x001C, "WM_ACTIVATEAPP", "void", "OnActivateApp(BOOL bActive, HTASK hTask)", kFormB},
    {0x030C, "WM_ASKCBFORMATNAME", "void", "OnAskCbFormatName(UINT nMaxCount, LPSTR lpszString)", kFormA},
    {0x001F, "WM_CANCELMODE", "void", "OnCancelMode()", kFormB},
    {0x030D, "WM_CHANGECBCHAIN", "void", "OnChangeCbChain(HWND hWndRemove, HWND hWndAfter)", kFormB},
    {0x0102, "WM_CHAR", "void", "OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x002F, "WM_CHARTOITEM", "int", "OnCharToItem(UINT nChar, CListBox* pListBox, UINT nIndex)", kFormC},
    {0x0022, "WM_CHILDACTIVATE", "void", "OnChildActivate()", kFormB},
    {0x0010, "WM_CLOSE", "void", "OnClose()", kFormA},
    {0x0041, "WM_COMPACTING", "void", "OnCompacting(UINT nCpuTime)", kFormB},
    {0x0039, "WM_COMPAREITEM", "int", "OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct)", kFormC},
    {0x0001, "WM_CREATE", "int", "OnCreate(LPCREATESTRUCT lpCreateStruct)", kSpecial},
    {0x0019, "WM_CTLCOLOR", "HBRUSH", "OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)", kFormC},
    {0x0103, "WM_DEADCHAR", "void", "OnDeadChar(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x002D, "WM_DELETEITEM", "void", "OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct)", kFormA},
    {0x0002, "WM_DESTROY", "void", "OnDestroy()", kFormB},
    {0x0307, "WM_DESTROYCLIPBOARD", "void", "OnDestroyClipboard()", kFormB},
    {0x001B, "WM_DEVMODECHANGE", "void", "OnDevModeChange(LPSTR lpDeviceName)", kFormB},
    {0x0308, "WM_DRAWCLIPBOARD", "void", "OnDrawClipboard()", kFormB},
    {0x002B, "WM_DRAWITEM", "void", "OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)", kFormA},
    {0x0233, "WM_DROPFILES", "void", "OnDropFiles(HDROP hDropInfo)", kFormA},
    {0x000A, "WM_ENABLE", "void", "OnEnable(BOOL bEnable)", kFormB},
    {0x0016, "WM_ENDSESSION", "void", "OnEndSession(BOOL bEnding)", kFormB},
    {0x0121, "WM_ENTERIDLE", "void", "OnEnterIdle(UINT nWhy, CWnd* pWho)", kFormB},
    {0x0014, "WM_ERASEBKGND", "BOOL", "OnEraseBkgnd(CDC* pDC)", kFormC},
    {0x001D, "WM_FONTCHANGE", "void", "OnFontChange()", kFormB},
    {0x0087, "WM_GETDLGCODE", "UINT", "OnGetDlgCode()", kFormC},
    {0x0024, "WM_GETMINMAXINFO", "void", "OnGetMinMaxInfo(MINMAXINFO FAR* lpMMI)", kFormA},
    {0x0114, "WM_HSCROLL", "void", "OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)", kFormA},
    {0x030E, "WM_HSCROLLCLIPBOARD", "void", "OnHScrollClipboard(CWnd* pClipAppWnd, UINT nSBCode, UINT nPos)", kFormA},
    {0x0027, "WM_ICONERASEBKGND", "void", "OnIconEraseBkgnd(CDC* pDC)", kFormA},
    {0x0116, "WM_INITMENU", "void", "OnInitMenu(CMenu* pMenu)", kFormB},
    {0x0117, "WM_INITMENUPOPUP", "void", "OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)", kFormB},
    {0x0100, "WM_KEYDOWN", "void", "OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x0101, "WM_KEYUP", "void", "OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x0008, "WM_KILLFOCUS", "void", "OnKillFocus(CWnd* pNewWnd)", kFormB},
    {0x0203, "WM_LBUTTONDBLCLK", "void", "OnLButtonDblClk(UINT nFlags, CPoint point)", kFormA},
    {0x0201, "WM_LBUTTONDOWN", "void", "OnLButtonDown(UINT nFlags, CPoint point)", kFormA},
    {0x0202, "WM_LBUTTONUP", "void", "OnLButtonUp(UINT nFlags, CPoint point)", kFormA},
    {0x0209, "WM_MBUTTONDBLCLK", "void", "OnMButtonDblClk(UINT nFlags, CPoint point)", kFormA},
    {0x0207, "WM_MBUTTONDOWN", "void", "OnMButtonDown(UINT nFlags, CPoint point)", kFormA},
    {0x0208, "WM_MBUTTONUP", "void", "OnMButtonUp(UINT nFlags, CPoint point)", kFormA},
    {0x0222, "WM_MDIACTIVATE", "void", "OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)", kFormB},
    {0x002C, "WM_MEASUREITEM", "void", "OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)", kFormA},
    {0x0120, "WM_MENUCHAR", "LRESULT", "OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)", kFormC},
    {0x011F, "WM_MENUSELECT", "void", "OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)", kFormB},
    {0x0021, "WM_MOUSEACTIVATE", "int", "OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)", kFormC},
    {0x0200, "WM_MOUSEMOVE", "void", "OnMouseMove(UINT nFlags, CPoint point)", kFormA},
    {0x0003, "WM_MOVE", "void", "OnMove(int x, int y)", kFormB},
    {0x0086, "WM_NCACTIVATE", "BOOL", "OnNcActivate(BOOL bActive)", kFormC},
    {0x0083, "WM_NCCALCSIZE", "void", "OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS FAR* lpncsp)", kFormA},
    {0x0081, "WM_NCCREATE", "BOOL", "OnNcCreate(LPCREATESTRUCT lpCreateStruct)", kSpecial},
    {0x0082, "WM_NCDESTROY", "void", "OnNcDestroy()", kFormB},
    {0x0084, "WM_NCHITTEST", "UINT", "OnNcHitTest(CPoint point)", kFormC},
    {0x00A3, "WM_NCLBUTTONDBLCLK", "void", "OnNcLButtonDblClk(UINT nHitTest, CPoint point)", kFormA},
    {0x00A1, "WM_NCLBUTTONDOWN", "void", "OnNcLButtonDown(UINT nHitTest, CPoint point)", kFormA},
    {0x00A2, "WM_NCLBUTTONUP", "void", "OnNcLButtonUp(UINT nHitTest, CPoint point)", kFormA},
    {0x00A9, "WM_NCMBUTTONDBLCLK", "void", "OnNcMButtonDblClk(UINT nHitTest, CPoint point)", kFormA},
    {0x00A7, "WM_NCMBUTTONDOWN", "void", "OnNcMButtonDown(UINT nHitTest, CPoint point)", kFormA},
    {0x00A8, "WM_NCMBUTTONUP", "void", "OnNcMButtonUp(UINT nHitTest, CPoint point)", kFormA},
    {0x00A0, "WM_NCMOUSEMOVE", "void", "OnNcMouseMove(UINT nHitTest, CPoint point)", kFormA},
    {0x0085, "WM_NCPAINT", "void", "OnNcPaint()", kSpecial},
    {0x00A6, "WM_NCRBUTTONDBLCLK", "void", "OnNcRButtonDblClk(UINT nHitTest, CPoint point)", kFormA},
    {0x00A4, "WM_NCRBUTTONDOWN", "void", "OnNcRButtonDown(UINT nHitTest, CPoint point)", kFormA},
    {0x00A5, "WM_NCRBUTTONUP", "void", "OnNcRButtonUp(UINT nHitTest, CPoint point)", kFormA},
    {0x000F, "WM_PAINT", "void", "OnPaint()", kSpecial},
    {0x0309, "WM_PAINTCLIPBOARD", "void", "OnPaintClipboard(CWnd* pClipAppWnd, HGLOBAL hPaintStruct)", kFormA},
    {0x0311, "WM_PALETTECHANGED", "void", "OnPaletteChanged(CWnd* pFocusWnd)", kFormB},
    {0x0310, "WM_PALETTEISCHANGING", "void", "OnPaletteIsChanging(CWnd* pRealizeWnd)", kFormB},
    {0x0210, "WM_PARENTNOTIFY", "void", "OnParentNotify(UINT message, LPARAM lParam)", kFormB},
    {0x0037, "WM_QUERYDRAGICON", "HCURSOR", "OnQueryDragIcon()", kFormC},
    {0x0011, "WM_QUERYENDSESSION", "BOOL", "OnQueryEndSession()", kSpecial},
    {0x030F, "WM_QUERYNEWPALETTE", "BOOL", "OnQueryNewPalette()", kFormC},
    {0x0013, "WM_QUERYOPEN", "BOOL", "OnQueryOpen()", kFormC},
    {0x0206, "WM_RBUTTONDBLCLK", "void", "OnRButtonDblClk(UINT nFlags, CPoint point)", kFormA},
    {0x0204, "WM_RBUTTONDOWN", "void", "OnRButtonDown(UINT nFlags, CPoint point)", kFormA},
    {0x0205, "WM_RBUTTONUP", "void", "OnRButtonUp(UINT nFlags, CPoint point)", kFormA},
    {0x0306, "WM_RENDERALLFORMATS", "void", "OnRenderAllFormats()", kFormB},
    {0x0305, "WM_RENDERFORMAT", "void", "OnRenderFormat(UINT nFormat)", kFormA},
    {0x0020, "WM_SETCURSOR", "BOOL", "OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)", kFormC},
    {0x0007, "WM_SETFOCUS", "void", "OnSetFocus(CWnd* pOldWnd)", kFormB},
    {0x0018, "WM_SHOWWINDOW", "void", "OnShowWindow(BOOL bShow, UINT nStatus)", kFormB},
    {0x0005, "WM_SIZE", "void", "OnSize(UINT nType, int cx, int cy)", kSpecial},
    {0x030B, "WM_SIZECLIPBOARD", "void", "OnSizeClipboard(CWnd* pClipAppWnd, HGLOBAL hRect)", kFormB},
    {0x002A, "WM_SPOOLERSTATUS", "void", "OnSpoolerStatus(UINT nStatus, UINT nJobs)", kFormB},
    {0x0106, "WM_SYSCHAR", "void", "OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x0015, "WM_SYSCOLORCHANGE", "void", "OnSysColorChange()", kFormB},
    {0x0112, "WM_SYSCOMMAND", "void", "OnSysCommand(UINT nID, LPARAM lParam)", kFormA},
    {0x0107, "WM_SYSDEADCHAR", "void", "OnSysDeadChar(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x0104, "WM_SYSKEYDOWN", "void", "OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x0105, "WM_SYSKEYUP", "void", "OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)", kFormA},
    {0x001E, "WM_TIMECHANGE", "void", "OnTimeChange()", kFormB},
    {0x0113, "WM_TIMER", "void", "OnTimer(UINT nIDEvent)", kFormA},
    {0x002E, "WM_VKEYTOITEM", "int", "OnVKeyToItem(UINT nKey, CListBox* pListBox, UINT nIndex)", kFormC},
    {0x0115, "WM_VSCROLL", "void", "OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)", kFormA},
    {0x030A, "WM_VSCROLLCLIPBOARD", "void", "OnVScrollClipboard(CWnd* pClipAppWnd, UINT nSBCode, UINT nPos)", kFormA},
    {0x0047, "WM_WINDOWPOSCHANGED", "void", "OnWindowPosChanged(WINDOWPOS FAR* lpwndpos)", kFormB},
    {0x0046, "WM_WINDOWPOSCHANGING", "void", "OnWindowPosChanging(WINDOWPOS FAR* lpwndpos)", kFormB},
    {0x001A, "WM_WININICHANGE", "void", "OnWinIniChange(LPCSTR lpszSection)", kFormB},
};

// Finds the fixed body of a kSpecial message by exact name. The texts keep the $b placeholder,
// which stays in the record until the entry is written.
const char* SpecialBody(const char* name) {
  struct Special {
    const char* name;
    const char* body;
  };
  static const Special kSpecials[] = {
      {"WM_CREATE", "{\n    if ($b::OnCreate(lpCreateStruct) == -1)\n        return -1;\n    \n"
                    "    // to do: Add your specialized creation code here\n    \n    return 0;\n}\n"},
      {"WM_NCCREATE", "{\n    if (!$b::OnNcCreate(lpCreateStruct))\n        return FALSE;\n    \n"
                      "    // to do: Add your specialized creation code here\n    \nreturn TRUE;\n}\n"},
      {"WM_NCPAINT", "{\n    // to do: Add your message handler code here\n    \n"
                     "    // Do not call $b::OnNcPaint() for painting messages\n}\n"},
      {"WM_PAINT", "{\n    CPaintDC dc(this); // device context for painting\n    \n"
                   "    // to do: Add your message handler code here\n    \n"
                   "    // Do not call $b::OnPaint() for painting messages\n}\n"},
      {"WM_QUERYENDSESSION", "{\n    if (!$b::OnQueryEndSession())\n        return FALSE;\n    \n"
                             "    // to do: Add your specialized query end session code here\n    \n    return TRUE;\n}\n"},
      {"WM_SIZE", "{\n    // to do: Add your message handler code here\n    \n    $b::OnSize(nType, cx, cy);\n    \n}\n"},
  };
  for (const Special& s : kSpecials)
    if (strcmp(s.name, name) == 0) return s.body;
  // Each kSpecial row in kWindowMessages needs a text above. MakeRecords assigns the result
  // straight to a std::string, and that must not be given a null pointer.
  return nullptr;
}

// The parameter names of a parameter list, joined by ", ".
std::string ArgumentNames(const std::string& params) {
  // Drops the first and last characters, so the list has to come with both parentheses. "()"
  // leaves an empty string, the loop does not run, and the result is empty.
  std::string inner = params.substr(1, params.size() - 2);
  std::string out;
  size_t start = 0;
  while (start < inner.size()) {
    size_t comma = inner.find(',', start);
    std::string one = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The name is what follows the last blank or asterisk once trailing blanks are ignored. "
    // CWnd* pWndOther" gives pWndOther, and a name written directly against the asterisk is found
    // as well. "(int x, int y)" as a whole gives "x, y".
    size_t end = one.find_last_not_of(' ');
    size_t begin = one.find_last_of(" *", end);
    std::string name = one.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
    if (!out.empty()) out += ", ";
    out += name;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Produces the records in a fixed order: control notifications, the two command records, OnOK and
// OnCancel, WM_INITDIALOG, then the window messages. The entries keep this order, so their indices
// depend on it.
std::vector<sAfxMessageRecord> MakeRecords() {
  std::vector<sAfxMessageRecord> records;
  for (const NotifyGroup& group : NotifyGroups()) {
    std::vector<Notify> all = group.names;
    if (group.common) all.insert(all.end(), kCommon.begin(), kCommon.end());
    for (const Notify& n : all) {
      sAfxMessageRecord r;
      r.flags = kFromClassType;
      r.classType = group.classType;
      r.name = n.name;
      std::string name = n.name;
      // Names with one of these five prefixes get a handler without parameters. Others, such as
      // TVN_KEYDOWN, use ON_NOTIFY and the NMHDR parameter list, so a new group with a plain
      // notification prefix has to be added to this test.
      const bool notify = !(name.rfind("BN_", 0) == 0 || name.rfind("CBN_", 0) == 0 ||
                            name.rfind("LBN_", 0) == 0 || name.rfind("EN_", 0) == 0 || name.rfind("VBN_", 0) == 0);
      // The VBN_ names share the single macro ON_VBXEVENT, while the remaining plain notifications
      // build theirs from the name: BN_CLICKED gives ON_BN_CLICKED.
      if (name.rfind("VBN_", 0) == 0) {
        r.macro = "ON_VBXEVENT";
        r.args = "($i, $f)";
      } else if (notify) {
        r.macro = "ON_NOTIFY";
        r.args = "(" + name + ", $i, $f)";
      } else {
        r.macro = "ON_" + name;
        r.args = "($i, $f)";
      }
      r.declPrefix = "afx_msg void";
      r.returnType = "void";
      r.pattern = std::string(n.stem) + "$I";
      r.params = notify ? "(NMHDR* pNMHDR, LRESULT* pResult)" : "()";
      r.body = kNotifyBody;
      records.push_back(r);
    }
  }
  for (int i = 0; i < 2; ++i) {
    sAfxMessageRecord r;
    r.flags = kFromClassType;
    // 37 and 38 lie beyond the class type table but inside kKindByClassType, where both give kind
    // 7.
    r.classType = 37 + i;
    r.name = i == 0 ? "CN_COMMAND" : "CN_UPDATE_COMMAND_UI";
    r.macro = i == 0 ? "ON_COMMAND" : "ON_UPDATE_COMMAND_UI";
    r.args = "($i, $f)";
    r.declPrefix = "afx_msg void";
    r.returnType = "void";
    r.pattern = i == 0 ? "On$I" : "OnUpdate$I";
    r.params = i == 0 ? "()" : "(CCmdUI *pCmdUI)";
    r.body = kNotifyBody;
    records.push_back(r);
  }
  // The dialog overrides: OnOK and OnCancel write no entry (they have their own texts).
  for (const char* name : {"OnOK", "OnCancel"}) {
    sAfxMessageRecord r;
    // Both overrides carry the same message number and name. Only notifyCode and pattern tell them
    // apart, and the entry writer recognises them by pattern.
    r.message = 0x0111;
    r.mapClass = kMapDialog;
    r.notifyCode = std::strcmp(name, "OnOK") == 0 ? IDOK : IDCANCEL;
    r.name = "WM_COMMAND";
    r.declPrefix = "virtual void";
    r.returnType = "void";
    r.pattern = name;
    r.params = "()";
    records.push_back(r);
  }
  {
    sAfxMessageRecord r;
    r.message = kWmInitDialog;
    r.mapClass = kMapDialog;
    r.name = "WM_INITDIALOG";
    r.macro = "ON_WM_INITDIALOG";
    r.args = "()";
    r.declPrefix = "virtual BOOL";
    r.returnType = "BOOL";
    r.pattern = "OnInitDialog";
    r.params = "()";
    records.push_back(r);
  }
  for (const WindowMessage& m : kWindowMessages) {
    sAfxMessageRecord r;
    r.message = m.number;
    r.mapClass = kMapWindow;
    r.name = m.name;
    r.macro = std::string("ON_") + m.name;
    r.args = "()";
    r.declPrefix = std::string("afx_msg ") + m.returnType;
    r.returnType = m.returnType;
    std::string handler = m.handler;
    // "OnMove(int x, int y)" splits into the pattern "OnMove" and the parameters "(int x, int y)",
    // with the parentheses kept because ArgumentNames strips them itself. The argument list "x, y"
    // then goes into the base class call.
    size_t paren = handler.find('(');
    r.pattern = handler.substr(0, paren);
    r.params = handler.substr(paren);
    std::string args = ArgumentNames(r.params);
    switch (m.form) {
      case kFormA:
        r.body = "{\n    // to do: Add your message handler code here and/or call default\n    \n    $b::" + r.pattern +
                 "(" + args + ");\n}\n";
        break;
      // For WM_MOVE this gives "$b::OnMove(x, y);" followed by the to-do note, so the user's code
      // runs after the base class has handled the message.
      case kFormB:
        r.body = "{\n    $b::" + r.pattern + "(" + args + ");\n    \n    // to do: Add your message handler code here\n    \n}\n";
        break;
      case kFormC:
        r.body = "{\n    // to do: Add your message handler code here and/or call default\n    \n    return $b::" +
                 r.pattern + "(" + args + ");\n}\n";
        break;
      case kSpecial: r.body = SpecialBody(m.name); break;
    }
    records.push_back(r);
  }
  return records;
}

// The zero byte is the only separator between strings, so a text must not contain one itself. An
// empty string is written as a lone zero and keeps its place among the eight.
void PutText(std::vector<uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Low byte first, the order in which ParseAfxMessageText puts the kind together again.
void PutU16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes one record's entry (nothing for the overrides and for records of no kind).
void EmitAfxMessageEntry(const sAfxMessageRecord& r, std::vector<uint8_t>& out) {
  // These two are skipped by pattern, which accounts for the difference between 292 records and
  // 290 entries.
  if (r.pattern == "OnOK" || r.pattern == "OnCancel") return;
  std::string t[8];
  int kind = 0;
  // Tested before flags and mapClass. This record also has mapClass kMapDialog and would otherwise
  // be written in the control layout below. Its strings 3 to 7 stay empty.
  if (r.message == kWmInitDialog) {
    kind = mkDialog;
    t[0] = "WM_INITDIALOG";
    t[1] = "ON_WM_INITDIALOG()";
    t[2] = "virtual void OnInitDialog();";
  } else {
    if (r.flags & kFromClassType) {
      // The bound protects the 39-element array. Kind 0 means the class type has no messages, and
      // 99 marks a dropped row; neither writes an entry.
      kind = r.classType < 39 ? kKindByClassType[r.classType] : 0;
      if (kind == 0 || kind == 99) return;
    } else if (r.mapClass == kMapWindow) {
      kind = mkWindow;
    } else if (r.mapClass == kMapDialog) {
      kind = mkDialog;
    } else {
      return;
    }
    // The command records lose their CN_ prefix here: CN_COMMAND is stored, and has to be searched
    // for, as COMMAND.
    bool command = r.name.rfind("CN", 0) == 0;
    t[0] = command ? r.name.substr(3) : r.name;
    if (kind == mkWindow) {
      // A window message needs no control or menu item, so the macro and the declaration are
      // complete lines: "ON_WM_CLOSE()" and "afx_msg void OnClose();". Strings 3 to 6 stay empty,
      // and string 7 holds the whole function with its head.
      t[1] = r.macro + "()";
      t[2] = r.declPrefix + " " + r.pattern + r.params + ";";
      t[7] = ExpandClassBasePlaceholders(r.returnType + " $c::" + r.pattern + r.params + "\n" + r.body);
    } else {
      // Control and command entries are stored in pieces, since the handler name depends on the
      // item. BN_CLICKED gives "ON_BN_CLICKED", "afx_msg void ", "OnClicked", "$CONTROL$", "()",
      // "void $CLASS$" and the body. The record's args are not part of the text.
      t[1] = r.macro;
      t[2] = r.declPrefix + " ";
      t[3] = r.pattern.substr(0, r.pattern.find('$'));
      t[4] = command ? "$MENU$" : "$CONTROL$";
      t[5] = r.params;
      t[6] = r.returnType + " $CLASS$";
      t[7] = ExpandClassBasePlaceholders(r.body);
    }
  }
  // An entry is always the kind and eight strings, whichever branch filled them, so the parser can
  // read entries without knowing their layout.
  PutU16(out, static_cast<unsigned>(kind));
  for (const std::string& s : t) PutText(out, s);
}

// The text in use, the entries parsed from it, and a flag that the build has been started. The
// flag, not an empty entries list, decides whether to build, so a failed build is not repeated at
// each lookup.
struct Database {
  std::vector<uint8_t> text;
  std::vector<sAfxMessageEntry> entries;
  bool built = false;
};

Database& Db() {
  static Database db;
  return db;
}

}  // namespace

const std::vector<sAfxMessageRecord>& AfxMessageRecords() {
  // The lambda runs once, at the first call, and later calls return the same vector.
  static const std::vector<sAfxMessageRecord> records = [] {
    std::vector<sAfxMessageRecord> made = MakeRecords();
    // Surplus records are cut from the end, which hits window messages first, since MakeRecords
    // adds them last.
    if (made.size() > kRecordSlots) {
      MessageBoxA(nullptr, "Too many entries for table!", nullptr, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
      made.resize(kRecordSlots);
    }
    return made;
  }();
  return records;
}

std::vector<uint8_t> BuildAfxMessageText() {
  std::vector<uint8_t> text;
  for (const sAfxMessageRecord& r : AfxMessageRecords()) {
    EmitAfxMessageEntry(r, text);
    // The entry that crossed the limit stays in the text and the remaining records are left out.
    // The text still gets its end mark, but holds fewer entries than the parser wants.
    if (text.size() > kTextLimit) {
      AssertionFailed("Message database too big!", kSrcMsgDb, 1);
      break;
    }
  }
  // The end mark sits where the next kind would be. No kind can take this value, because the
  // parser accepts 1 to 21 only.
  PutU16(text, 0xFFFF);
  return text;
}

// Has two grades of failure. An end mark that comes early is reported, and the complete entries
// read so far are returned. Truncated data, a kind out of range or a missing end mark refuses the
// whole text and returns nothing. With a refused pointer the caller learns of this and reports it;
// without one the function reports it here.
std::vector<sAfxMessageEntry> ParseAfxMessageText(const std::vector<uint8_t>& text, bool* refused) {
  std::vector<sAfxMessageEntry> entries;
  if (refused) *refused = false;
  size_t at = 0;
  // True only if both bytes lie inside the text, so it can be asked for any position, even one
  // past the end.
  auto endMark = [&](size_t pos) { return pos + 1 < text.size() && text[pos] == 0xFF && text[pos + 1] == 0xFF; };
  bool bad = false;
  while (entries.size() < kEntries) {
    if (endMark(at)) {
      AssertionFailed("Not enough entries in AfxMessageDatabase resource", kSrcMsgDb, 2);
      break;
    }
    if (at + 2 > text.size()) {
      bad = true;
      break;
    }
    sAfxMessageEntry e;
    // The cast to a signed 16-bit value makes 0x8000 and above negative, so the range check below
    // rejects them together with 0.
    e.kind = static_cast<int16_t>(text[at] | (text[at + 1] << 8));
    at += 2;
    for (int i = 0; i < 8 && !bad; ++i) {
      // Also tested before each string, so a string must not begin with two 0xFF bytes. The
      // unfinished entry is dropped and refused stays false.
      if (endMark(at)) {
        AssertionFailed("Not enough entries in AfxMessageDatabase resource", kSrcMsgDb, 3);
        return entries;
      }
      // The search is limited to the bytes that are left, so a last string without its zero byte
      // makes the text bad and is not read past the end.
      const void* zero = at < text.size() ? memchr(text.data() + at, 0, text.size() - at) : nullptr;
      if (!zero) {
        bad = true;
        break;
      }
      e.t[i] = reinterpret_cast<const char*>(text.data() + at);
      at = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text.data()) + 1;
    }
    if (bad) break;
    if (e.kind < 1 || e.kind > 21) {
      AssertionFailed("Invalid message type in AfxMessageDatabase", kSrcMsgDb, 4);
      bad = true;
      break;
    }
    entries.push_back(e);
  }
  // After 290 entries the end mark has to follow at once. Text with a further entry fails here
  // instead of being cut silently.
  if (!bad && entries.size() == kEntries && !endMark(at)) {
    AssertionFailed("AfxMessageDatabase has no end marker", kSrcMsgDb, 5);
    bad = true;
  }
  if (bad) {
    if (!refused) AssertionFailed("AfxMessageDatabase resource refused", kSrcMsgDb, 6);
    if (refused) *refused = true;
    entries.clear();
  }
  return entries;
}

// Clears the started flag too, so the next lookup builds again and looks for the resource anew.
// The vector behind a reference from GetAfxMessageDatabase is replaced, so pointers to its
// elements must not be kept across this call.
void ResetAfxMessageDatabase() {
  Db() = Database();
}

const std::vector<sAfxMessageEntry>& GetAfxMessageDatabase() {
  Database& db = Db();
  if (db.built) return db.entries;
  // Set before the work starts, so a lookup made during the build gets the still empty table and
  // does not start a second build.
  db.built = true;
  std::vector<uint8_t> builtIn = BuildAfxMessageText();
  db.text = builtIn;
  // A resource RCDATA 120 of the module the library is linked into replaces the built-in text.
  HMODULE module = CommtoolModule();
  if (FindResourceA(module, MAKEINTRESOURCEA(120), RT_RCDATA)) {
    cResBlock block(120, module);
    const uint8_t* bytes = static_cast<const uint8_t*>(block.Lock());
    uint32_t size = block.GetSize();
    if (bytes && size > 0) {
      if (size > kTextBuffer) {
        AssertionFailed("AfxMessageDatabase resource larger than its buffer", kSrcMsgDb, 7);
      } else {
        // With a built-in text of 30000 bytes and a resource of 2000, the result is the resource
        // followed by built-in bytes 2000 to 29999. If the resource has its own end mark, the
        // parser stops there and does not reach that tail.
        db.text.assign(bytes, bytes + size);
        // The replacement lies over the start of the buffer; what lies behind it stays.
        if (builtIn.size() > size) db.text.insert(db.text.end(), builtIn.begin() + size, builtIn.end());
      }
    }
  }
  bool refused = false;
  db.entries = ParseAfxMessageText(db.text, &refused);
  // Falls back to the built-in text as a whole, so entries of a refused resource are not mixed in.
  // A resource that merely ends early is not refused, and its shorter table is used.
  if (refused) {
    AssertionFailed("AfxMessageDatabase resource refused", kSrcMsgDb, 8);
    db.text = builtIn;
    db.entries = ParseAfxMessageText(db.text);
  }
  return db.entries;
}

// Compares without regard to case and returns the first match, or -1. The index belongs to the
// current table and may mean another entry after a reset. For names that several kinds share, such
// as NM_CLICK, use FindAfxMessageInKind.
int FindAfxMessageByName(const std::string& name) {
  const std::vector<sAfxMessageEntry>& db = GetAfxMessageDatabase();
  for (size_t i = 0; i < db.size(); ++i)
    if (HwEqualNoCase(db[i].t[0], name)) return static_cast<int>(i);
  return -1;
}

// The stored macro has to be matched whole: window messages include the parentheses, as in
// "ON_WM_PAINT()", and control notifications do not. All ON_NOTIFY entries share one macro text,
// so a search for it finds the first, HDN_ITEMCHANGING.
int FindAfxMessageByMacro(const std::string& macro) {
  const std::vector<sAfxMessageEntry>& db = GetAfxMessageDatabase();
  for (size_t i = 0; i < db.size(); ++i)
    if (HwEqualNoCase(db[i].t[1], macro)) return static_cast<int>(i);
  return -1;
}

// Name and kind together separate the shared notifications: NM_CLICK in kind 15 is the list
// view's, in kind 16 the tree view's.
int FindAfxMessageInKind(const std::string& name, int kind) {
  const std::vector<sAfxMessageEntry>& db = GetAfxMessageDatabase();
  for (size_t i = 0; i < db.size(); ++i)
    if (db[i].kind == kind && HwEqualNoCase(db[i].t[0], name)) return static_cast<int>(i);
  return -1;
}

// OnOK has no entry in the message table, so its function text comes from here. $CLASS$ is left in
// the returned text.
const char* GetOnOKTemplate() {
  return "void $CLASS$::OnOK()\n{\n    // to do: Add extra validation here\n    CDialog::OnOK();\n}\n";
}

const char* GetOnCancelTemplate() {
  return "void $CLASS$::OnCancel()\n{\n    // to do: Add extra cleanup here\n    CDialog::OnCancel();\n}\n";
}

const char* GetOnInitDialogTemplate() {
  return "BOOL $CLASS$::OnInitDialog()\n{\n    CDialog::OnInitDialog();\n\n    // to do: Add extra initialization "
         "here\n\n    return TRUE;  // return TRUE unless you set the focus to a control\n}\n";
}

// The plain numbers have to agree with kKindByClassType: ckHeader gives 9, the kind of CHeaderCtrl
// at index 22. If the two differ, FindAfxMessageInKind finds nothing for that control. A result of
// 0 means the control has no messages, as no entry has kind 0.
int MessageKindOfControl(int controlKind) {
  switch (controlKind) {
    case ckRadio: case ckButton: case ckCheck: return mkButtons;
    case ckListBox: return mkList;
    case ckComboBox: return mkCombo;
    case ckEdit: return mkEditCtl;
    case ckVbx: return mkVbx;
    case ckHeader: return 9;
    case ckToolbar: return 10;
    case ckToolTips: return 11;
    case ckUpDown: return 12;
    case ckProgress: return 13;
    case ckHotKey: return 14;
    case ckListView: return 15;
    case ckTreeView: return 16;
    case ckTab: return 17;
    case ckAnimate: return 18;
    case ckTrackBar: return 19;
    case ckStatusBar: return 21;
    default: return 0;
  }
}

const sClassTypeInfo& GetClassTypeInfo(int index) {
  // Returns a row for any index, so callers need no null check. Negative values and everything
  // from 35 up, including the command indices 37 and 38, give "<NULL Class>".
  if (index < 0 || index > 34) return kClassTypes[35];
  return kClassTypes[index];
}

const char* GetClassTypeName(int index) { return GetClassTypeInfo(index).className; }

namespace {

bool InFamily(const char* family, const std::string& name) {
  // The blanks on both sides make this a whole-word search: " CView " is not found inside "
  // CFormView ". Each list therefore has to begin and end with a blank, also where it is split
  // into two literals. Case matters.
  return !name.empty() && std::string(family).find(" " + name + " ") != std::string::npos;
}

}  // namespace

bool IsCommandTargetClass(const std::string& name) {
  // FindLibraryBase stops climbing at the first base class in this list.
  return InFamily(" CCmdTarget CWnd CDialog CFrameWnd CDocument CSplitterWnd CView CFormView CPropertyPage CPropertySheet "
                  "CScrollView CMDIChildWnd CEditView CMDIFrameWnd COleIPFrameWnd ",
                  name);
}

bool IsWindowClass(const std::string& name) {
  // The command target list without CCmdTarget and CDocument, the two classes that have no window.
  // A new window class belongs in both lists.
  return InFamily(" CWnd CDialog CFrameWnd CSplitterWnd CView CFormView CPropertyPage CPropertySheet CScrollView "
                  "CMDIChildWnd CEditView CMDIFrameWnd COleIPFrameWnd ",
                  name);
}

bool IsDialogClass(const std::string& name) {
  return InFamily(" CDialog CAboutDlg CCommonDialog CPropertyPage CColorDialog CFileDialog CFindReplaceDialog "
                  "CFontDialog CPageSetupDialog CPrintDialog ",
                  name);
}
