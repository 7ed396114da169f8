// The common controls as window objects, and image lists. Each Create makes the control of its
// platform class; the members send the control's messages.
#pragma once

#include <commctrl.h>

#include "appfw/string.h"
#include "appfw/window.h"

class CDC;

class APPFW_API CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)
public:
  CImageList();
  ~CImageList() override;

  // Public, and used directly by the inline members below, so they need an attached or created
  // list.
  HIMAGELIST m_hImageList;
  operator HIMAGELIST() const { return m_hImageList; }
  // The test of this lets the call be made through a null CImageList pointer. The SetImageList
  // members of the controls depend on it: passing nullptr sends a NULL handle, which takes the
  // image list away from the control.
  HIMAGELIST GetSafeHandle() const { return AfxHiddenThis(this) == nullptr ? nullptr : m_hImageList; }

  static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
  static CImageList* PASCAL FromHandlePermanent(HIMAGELIST hImageList);
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL DeleteImageList();
  int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  // The index -1 makes the platform call append instead of replace. The image is copied into the
  // list, so the caller still owns hIcon. The result is the new index, or -1 on failure.
  int Add(HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
  // Images behind nImage move down by one, so indexes held elsewhere have to be adjusted. An index
  // of -1 removes them all.
  BOOL Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
  int Replace(int nImage, HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
  // Creates a new icon on each call, which the caller has to release with DestroyIcon.
  HICON ExtractIcon(int nImage) { return ::ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  // Returns the previous colour. CLR_NONE makes the images draw transparently through their masks.
  COLORREF SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
  COLORREF GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
  // nOverlay is a one-based overlay number, later passed to the draw calls through
  // INDEXTOOVERLAYMASK; nImage is an ordinary zero-based index.
  BOOL SetOverlayImage(int nImage, int nOverlay) { return ::ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay); }
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const { return ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo); }
};

class APPFW_API CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  // With the default text the tooltip asks for its words by a TTN_NEEDTEXT notification each time
  // it needs them, so they can depend on the current state.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
  // A tooltip that does not subclass its tool windows sees no mouse messages by itself. They have
  // to be passed on here, usually from the message loop, before they are dispatched.
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
  int GetToolCount() const { return (int)::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0); }
  // TTDT_AUTOMATIC derives all three times from one number of milliseconds: 500 gives a 500 ms
  // initial delay, 5000 ms of display and 100 ms between neighbouring tools.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)nDelay); }

protected:
  void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

class APPFW_API CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
  // Returns the previous buddy window. The buddy is the control beside the arrows whose text
  // follows the position if the style asks for it.
  CWnd* SetBuddy(CWnd* pWndBuddy) { return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)pWndBuddy->GetSafeHwnd())); }
  CWnd* GetBuddy() const { return CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0)); }
  // The message carries 16-bit positions. The cast to short brings back the sign of the previous
  // position: a low word of 0xFFFB is returned as -5.
  int SetPos(int nPos) { return (int)(short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))); }
  int GetPos() const { return (int)(short)LOWORD(::SendMessageA(m_hWnd, UDM_GETPOS, 0, 0)); }
  // The upper limit goes into the low word, the reverse of the parameter order. A range of 0 to
  // 100 is sent as low word 100, high word 0. A lower limit above the upper one is allowed and
  // turns the direction of the arrows round.
  void SetRange(int nLower, int nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  void GetRange(int& lower, int& upper) const {
    DWORD r = (DWORD)::SendMessageA(m_hWnd, UDM_GETRANGE, 0, 0);
    // Undoes the packing of SetRange. Without the casts to short a lower limit of -50, held as
    // 0xFFCE, would come back as 65486.
    lower = (short)HIWORD(r);
    upper = (short)LOWORD(r);
  }
  // The base is 10 or 16; the result is the previous base, or 0 if the new one was not accepted.
  int SetBase(int nBase) { return (int)SendMessage(UDM_SETBASE, (WPARAM)nBase); }
};

class APPFW_API CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
  // Here the lower limit is in the low word, unlike in the spin button. Both limits are 16-bit
  // values, which the parameter type already enforces.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  // This and the next two members return the previous value, not the new one.
  int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos); }
  int OffsetPos(int nPos) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)nPos); }
  int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)nStep); }
  // Advances by the amount of SetStep, 10 unless it was changed. A step beyond the maximum starts
  // the bar again from the beginning.
  int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

class APPFW_API CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
  int GetPos() const { return (int)::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0); }
  // TRUE redraws the slider at its new position. A position outside the range is pulled to the
  // nearest limit.
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  int GetRangeMin() const { return (int)::SendMessageA(m_hWnd, TBM_GETRANGEMIN, 0, 0); }
  int GetRangeMax() const { return (int)::SendMessageA(m_hWnd, TBM_GETRANGEMAX, 0, 0); }
  // Both limits share one LPARAM, so each has 16 bits: a maximum of 100000 would be cut to 34464.
  // Larger limits go through SetRangeMin and SetRangeMax, which send the full value.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax)); }
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
  int GetLineSize() const { return (int)::SendMessageA(m_hWnd, TBM_GETLINESIZE, 0, 0); }
  // Returns the previous line size, the distance moved by an arrow key; SetPageSize does the same
  // for the page keys and clicks in the channel.
  int SetLineSize(int nSize) { return (int)SendMessage(TBM_SETLINESIZE, 0, nSize); }
  int GetPageSize() const { return (int)::SendMessageA(m_hWnd, TBM_GETPAGESIZE, 0, 0); }
  int SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, nSize); }
  // Takes effect on sliders created with TBS_AUTOTICKS.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, (WPARAM)nFreq); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
};

class APPFW_API CHotKeyCtrl : public CWnd {
  DECLARE_DYNAMIC(CHotKeyCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(HOTKEY_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
  // The key goes into the low byte and the HOTKEYF_ flags into the high byte: Ctrl+S is key 0x53
  // with flag 0x02, sent as 0x0253. The flags are not the MOD_ values of RegisterHotKey, where Alt
  // and Shift have other bits.
  void SetHotKey(WORD wVirtualKeyCode, WORD wModifiers) { SendMessage(HKM_SETHOTKEY, MAKEWORD(wVirtualKeyCode, wModifiers)); }
  DWORD GetHotKey() const { return (DWORD)::SendMessageA(m_hWnd, HKM_GETHOTKEY, 0, 0); }
  void GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const {
    DWORD k = GetHotKey();
    // Splits the word the way SetHotKey joined it: 0x0253 gives key 0x53 and modifiers 0x02. Both
    // are 0 when no key is set.
    wVirtualKeyCode = LOBYTE(LOWORD(k));
    wModifiers = HIBYTE(LOWORD(k));
  }
  // wInvalidComb names the refused combinations by HKCOMB_ flags; when the user types one of them,
  // the control uses wModifiers instead.
  void SetRules(WORD wInvalidComb, WORD wModifiers) { SendMessage(HKM_SETRULES, wInvalidComb, MAKELPARAM(wModifiers, 0)); }
};

class APPFW_API CAnimateCtrl : public CWnd {
  DECLARE_DYNAMIC(CAnimateCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(ANIMATE_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID); }
  // The clip has to be a silent AVI, uncompressed or run-length encoded. The first frame is shown
  // at once, and with ACS_AUTOPLAY the clip starts to play.
  BOOL Open(LPCTSTR lpszFileName) { return (BOOL)SendMessage(ACM_OPENA, 0, (LPARAM)lpszFileName); }
  // The identifier travels in place of the string pointer, which is how the control tells a
  // resource from a file name. It is looked up in the module the control was created with.
  BOOL Open(UINT nID) { return (BOOL)SendMessage(ACM_OPENA, 0, (LPARAM)MAKEINTRESOURCE(nID)); }
  // Frames are packed into 16 bits each. An nTo of -1 means the last frame and an nRep of -1
  // repeats until Stop or Close.
  BOOL Play(UINT nFrom, UINT nTo, UINT nRep) { return (BOOL)SendMessage(ACM_PLAY, nRep, MAKELPARAM(nFrom, nTo)); }
  BOOL Stop() { return (BOOL)SendMessage(ACM_STOP); }
  // Opening a null name is how the control is told to drop its clip.
  BOOL Close() { return (BOOL)SendMessage(ACM_OPENA, 0, 0); }
  // Playing once from a frame to the same frame shows that frame and stops there.
  BOOL Seek(UINT nTo) { return (BOOL)SendMessage(ACM_PLAY, 1, MAKELPARAM(nTo, nTo)); }
};

class APPFW_API CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(WC_HEADERA, nullptr, dwStyle, rect, pParentWnd, nID); }
  int GetItemCount() const { return (int)::SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0); }
  // Returns the index of the new item or -1. A position at or beyond the item count appends.
  int InsertItem(int nPos, HDITEM* phdi) { return (int)SendMessage(HDM_INSERTITEMA, (WPARAM)nPos, (LPARAM)phdi); }
  BOOL DeleteItem(int nPos) { return (BOOL)SendMessage(HDM_DELETEITEM, (WPARAM)nPos); }
  // The mask in the structure must say which fields are wanted before the call, and for text the
  // caller supplies the buffer and its length.
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const { return (BOOL)::SendMessageA(m_hWnd, HDM_GETITEMA, (WPARAM)nPos, (LPARAM)pHeaderItem); }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) { return (BOOL)SendMessage(HDM_SETITEMA, (WPARAM)nPos, (LPARAM)pHeaderItem); }
  // Moves nothing. The control fills in the WINDOWPOS for itself and shrinks the rectangle by its
  // height; the caller then applies the position.
  BOOL Layout(HDLAYOUT* pHeaderLayout) { return (BOOL)SendMessage(HDM_LAYOUT, 0, (LPARAM)pHeaderLayout); }
};

class APPFW_API CStatusBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CStatusBarCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(STATUSCLASSNAMEA, nullptr, dwStyle, rect, pParentWnd, nID); }
  // Pane number and drawing style share the WPARAM: pane 1 with SBT_NOBORDERS (0x0100) is sent as
  // 0x0101. The pane must stay below 256 so as not to run into the style bits.
  BOOL SetText(LPCTSTR lpszText, int nPane, int nType) { return (BOOL)SendMessage(SB_SETTEXTA, (WPARAM)(nPane | nType), (LPARAM)lpszText); }
  CString GetText(int nPane, int* pType = nullptr) const;
  int GetTextLength(int nPane, int* pType = nullptr) const;
  // In spite of the name the array holds right edges in client coordinates, not widths: 100, 200,
  // -1 makes two panes of 100 pixels and a last one that reaches the window's edge.
  BOOL SetParts(int nParts, int* pWidths) { return (BOOL)SendMessage(SB_SETPARTS, (WPARAM)nParts, (LPARAM)pWidths); }
  // The result is the number of panes the bar has, which can be larger than nParts; at most nParts
  // edges are written.
  int GetParts(int nParts, int* pParts) const { return (int)::SendMessageA(m_hWnd, SB_GETPARTS, (WPARAM)nParts, (LPARAM)pParts); }
  // pBorders must have room for three ints: the horizontal border, the vertical border and the
  // space between panes.
  BOOL GetBorders(int* pBorders) const { return (BOOL)::SendMessageA(m_hWnd, SB_GETBORDERS, 0, (LPARAM)pBorders); }
  // The new height shows after the bar has next handled WM_SIZE.
  void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, (WPARAM)nMin); }
  BOOL SetSimple(BOOL bSimple = TRUE) { return (BOOL)SendMessage(SB_SIMPLE, bSimple); }
  BOOL GetRect(int nPane, LPRECT lpRect) const { return (BOOL)::SendMessageA(m_hWnd, SB_GETRECT, (WPARAM)nPane, (LPARAM)lpRect); }
};

class APPFW_API CToolBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolBarCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Members that take nID expect a button's command identifier; those that take nIndex expect its
  // zero-based place on the bar, separators included. The two must not be mixed, and
  // CommandToIndex leads from the first to the second.
  BOOL EnableButton(int nID, BOOL bEnable = TRUE) { return (BOOL)SendMessage(TB_ENABLEBUTTON, (WPARAM)nID, MAKELPARAM(bEnable, 0)); }
  BOOL CheckButton(int nID, BOOL bCheck = TRUE) { return (BOOL)SendMessage(TB_CHECKBUTTON, (WPARAM)nID, MAKELPARAM(bCheck, 0)); }
  BOOL PressButton(int nID, BOOL bPress = TRUE) { return (BOOL)SendMessage(TB_PRESSBUTTON, (WPARAM)nID, MAKELPARAM(bPress, 0)); }
  BOOL HideButton(int nID, BOOL bHide = TRUE) { return (BOOL)SendMessage(TB_HIDEBUTTON, (WPARAM)nID, MAKELPARAM(bHide, 0)); }
  BOOL Indeterminate(int nID, BOOL bIndeterminate = TRUE) { return (BOOL)SendMessage(TB_INDETERMINATE, (WPARAM)nID, MAKELPARAM(bIndeterminate, 0)); }
  BOOL IsButtonEnabled(int nID) const { return (BOOL)::SendMessageA(m_hWnd, TB_ISBUTTONENABLED, (WPARAM)nID, 0); }
  BOOL IsButtonChecked(int nID) const { return (BOOL)::SendMessageA(m_hWnd, TB_ISBUTTONCHECKED, (WPARAM)nID, 0); }
  BOOL IsButtonPressed(int nID) const { return (BOOL)::SendMessageA(m_hWnd, TB_ISBUTTONPRESSED, (WPARAM)nID, 0); }
  BOOL IsButtonHidden(int nID) const { return (BOOL)::SendMessageA(m_hWnd, TB_ISBUTTONHIDDEN, (WPARAM)nID, 0); }
  // Replaces the complete set of TBSTATE_ flags. To change one of them, combine it with GetState
  // or use the single-flag members above, or an enabled button may become disabled.
  BOOL SetState(int nID, UINT nState) { return (BOOL)SendMessage(TB_SETSTATE, (WPARAM)nID, MAKELPARAM(nState, 0)); }
  // -1 if no button has this identifier, which must be ruled out before testing single flags, as
  // every bit is set in it.
  int GetState(int nID) const { return (int)::SendMessageA(m_hWnd, TB_GETSTATE, (WPARAM)nID, 0); }
  int AddBitmap(int nNumButtons, UINT nBitmapID);
  BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons) { return (BOOL)SendMessage(TB_ADDBUTTONSA, (WPARAM)nNumButtons, (LPARAM)lpButtons); }
  // The new button is placed to the left of the one at nIndex.
  BOOL InsertButton(int nIndex, LPTBBUTTON lpButton) { return (BOOL)SendMessage(TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)lpButton); }
  BOOL DeleteButton(int nIndex) { return (BOOL)SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex); }
  BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const { return (BOOL)::SendMessageA(m_hWnd, TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)lpButton); }
  int GetButtonCount() const { return (int)::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0); }
  // An unknown identifier gives -1, which reads as 0xFFFFFFFF in the unsigned result.
  UINT CommandToIndex(UINT nID) const { return (UINT)::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nID, 0); }
  // Fails for a hidden button, and lpRect is then not filled in.
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const { return (BOOL)::SendMessageA(m_hWnd, TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect); }
  // The control uses this size to tell which form of TBBUTTON the program was built with, so it
  // has to be sent before the first bitmap or button is added.
  void SetButtonStructSize(int nSize) { SendMessage(TB_BUTTONSTRUCTSIZE, (WPARAM)nSize); }
  BOOL SetButtonSize(CSize size) { return (BOOL)SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)); }
  // Must be set before any bitmap is added.
  BOOL SetBitmapSize(CSize size) { return (BOOL)SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy)); }
  // To be called after anything that changes the bar's size, such as a new button size or added
  // buttons, so that the bar fits itself to its parent again.
  void AutoSize() { SendMessage(TB_AUTOSIZE); }
  // The cast is not checked at run time. CToolTipCtrl declares no data of its own, and its inline
  // members work through the window handle.
  CToolTipCtrl* GetToolTips() const { return (CToolTipCtrl*)CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, TB_GETTOOLTIPS, 0, 0)); }
  void SetToolTips(CToolTipCtrl* pTip) { SendMessage(TB_SETTOOLTIPS, (WPARAM)pTip->GetSafeHwnd()); }
};

class APPFW_API CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(WC_TABCONTROLA, nullptr, dwStyle, rect, pParentWnd, nID); }
  CImageList* GetImageList() const { return CImageList::FromHandle((HIMAGELIST)::SendMessageA(m_hWnd, TCM_GETIMAGELIST, 0, 0)); }
  // Returns the previous list. The tab control does not destroy the list it is given, so the owner
  // has to keep it alive as long as the control uses it.
  CImageList* SetImageList(CImageList* pImageList) { return CImageList::FromHandle((HIMAGELIST)SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)pImageList->GetSafeHandle())); }
  int GetItemCount() const { return (int)::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0); }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const { return (BOOL)::SendMessageA(m_hWnd, TCM_GETITEMA, (WPARAM)nItem, (LPARAM)pTabCtrlItem); }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) { return (BOOL)SendMessage(TCM_SETITEMA, (WPARAM)nItem, (LPARAM)pTabCtrlItem); }
  // The message answers the new index or -1. The comparison turns that into success or failure, so
  // a tab inserted at index 0 gives TRUE and not 0.
  BOOL InsertItem(int nItem, TCITEM* pTabCtrlItem) { return (BOOL)(SendMessage(TCM_INSERTITEMA, (WPARAM)nItem, (LPARAM)pTabCtrlItem) >= 0); }
  BOOL InsertItem(int nItem, LPCTSTR lpszItem);
  BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)nItem); }
  BOOL DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const { return (BOOL)::SendMessageA(m_hWnd, TCM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect); }
  int GetCurSel() const { return (int)::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0); }
  // Returns the previously selected tab, or -1. The parent gets no TCN_SELCHANGE for a change made
  // this way, so the caller has to switch the page itself.
  int SetCurSel(int nItem) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)nItem); }
  // With bLarger TRUE a wanted display area becomes the window rectangle that surrounds it; with
  // FALSE a window rectangle is cut down to the area left for the page. The rectangle is changed
  // in place.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, bLarger, (LPARAM)lpRect); }
  int GetRowCount() const { return (int)::SendMessageA(m_hWnd, TCM_GETROWCOUNT, 0, 0); }
  int HitTest(TCHITTESTINFO* pHitTestInfo) const { return (int)::SendMessageA(m_hWnd, TCM_HITTEST, 0, (LPARAM)pHitTestInfo); }
};

class APPFW_API CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID); }
  int GetItemCount() const { return (int)::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0); }
  CImageList* GetImageList(int nImageList) const { return CImageList::FromHandle((HIMAGELIST)::SendMessageA(m_hWnd, LVM_GETIMAGELIST, (WPARAM)nImageList, 0)); }
  // Returns the previous list. Unless the control has the LVS_SHAREIMAGELISTS style, it destroys
  // its image lists together with itself, so a list used elsewhere needs that style.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_SETIMAGELIST, (WPARAM)nImageListType, (LPARAM)pImageList->GetSafeHandle()));
  }
  // Item, subitem and mask are read from the structure, so they must be set before the call; for
  // text the caller supplies the buffer.
  BOOL GetItem(LVITEM* pItem) const { return (BOOL)::SendMessageA(m_hWnd, LVM_GETITEMA, 0, (LPARAM)pItem); }
  BOOL SetItem(const LVITEM* pItem) { return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)pItem); }
  // The returned index is the one to use afterwards, as a sorted control may place the item
  // elsewhere than iItem asks. Subitems cannot be inserted; they are set later with SetItemText or
  // SetItem.
  int InsertItem(const LVITEM* pItem) { return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)pItem); }
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage = -1);
  BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)nItem); }
  BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
  CString GetItemText(int nItem, int nSubItem) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const { return (UINT)::SendMessageA(m_hWnd, LVM_GETITEMSTATE, (WPARAM)nItem, (LPARAM)nMask); }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // The search begins after nItem, so -1 starts at the first item. Feeding each result back in
  // with LVNI_SELECTED visits every selected item until -1 is returned.
  int GetNextItem(int nItem, int nFlags) const { return (int)::SendMessageA(m_hWnd, LVM_GETNEXTITEM, (WPARAM)nItem, MAKELPARAM(nFlags, 0)); }
  UINT GetSelectedCount() const { return (UINT)::SendMessageA(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0); }
  // The item at nStart is itself left out of the search; -1 searches from the beginning.
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const { return (int)::SendMessageA(m_hWnd, LVM_FINDITEMA, (WPARAM)nStart, (LPARAM)pFindInfo); }
  int HitTest(LVHITTESTINFO* pHitTestInfo) const { return (int)::SendMessageA(m_hWnd, LVM_HITTEST, 0, (LPARAM)pHitTestInfo); }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)nItem, MAKELPARAM(bPartialOK, 0)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    // The control reads the wanted part of the item (an LVIR_ code) from the left field and then
    // overwrites the rectangle. lpRect is therefore input as well as output and may not be null.
    lpRect->left = (LONG)nCode;
    return (BOOL)::SendMessageA(m_hWnd, LVM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
  }
  int InsertColumn(int nCol, const LVCOLUMN* pColumn) { return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)pColumn); }
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)nCol); }
  int GetColumnWidth(int nCol) const { return (int)::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, (WPARAM)nCol, 0); }
  BOOL SetColumnWidth(int nCol, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)nCol, MAKELPARAM(cx, 0)); }
  // The compare function receives the item data of two items, not their indexes, so SetItemData
  // must have given each item something to compare by. dwData is handed to it unchanged as the
  // third argument. Indexes held from before the sort no longer fit.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) { return (BOOL)SendMessage(LVM_SORTITEMS, (WPARAM)dwData, (LPARAM)pfnCompare); }
  // Just marks the items for painting; UpdateWindow brings the change to the screen at once.
  BOOL RedrawItems(int nFirst, int nLast) { return (BOOL)SendMessage(LVM_REDRAWITEMS, (WPARAM)nFirst, nLast); }
  BOOL Update(int nItem) { return (BOOL)SendMessage(LVM_UPDATE, (WPARAM)nItem); }
  int GetTopIndex() const { return (int)::SendMessageA(m_hWnd, LVM_GETTOPINDEX, 0, 0); }
  // In the icon views this is the number of all items, not of those that fit.
  int GetCountPerPage() const { return (int)::SendMessageA(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0); }
};

class APPFW_API CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) { return CWnd::Create(WC_TREEVIEWA, nullptr, dwStyle, rect, pParentWnd, nID); }
  UINT GetCount() const { return (UINT)::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0); }
  UINT GetIndent() const { return (UINT)::SendMessageA(m_hWnd, TVM_GETINDENT, 0, 0); }
  void SetIndent(UINT nIndent) { SendMessage(TVM_SETINDENT, nIndent); }
  CImageList* GetImageList(UINT nImage) const { return CImageList::FromHandle((HIMAGELIST)::SendMessageA(m_hWnd, TVM_GETIMAGELIST, nImage, 0)); }
  // Returns the previous list. Unlike a list control, a tree control never destroys its image
  // list, so the owner does that.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_SETIMAGELIST, (WPARAM)nImageListType, (LPARAM)pImageList->GetSafeHandle()));
  }
  // The named walking members below all send this one message with another TVGN_ code, and NULL is
  // the end in each direction. GetChildItem followed by GetNextSiblingItem until NULL visits the
  // direct children of an item.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const { return (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, nCode, (LPARAM)hItem); }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  // The first visible, selected and root items belong to the whole control, so no starting item is
  // given.
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  // The item's handle and the mask are read from the structure and have to be set first.
  BOOL GetItem(TVITEM* pItem) const { return (BOOL)::SendMessageA(m_hWnd, TVM_GETITEMA, 0, (LPARAM)pItem); }
  BOOL SetItem(TVITEM* pItem) { return (BOOL)SendMessage(TVM_SETITEMA, 0, (LPARAM)pItem); }
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) { return (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)lpInsertStruct); }
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  // Removes everything below the item too, and the handles of all those items become invalid. The
  // parent gets a TVN_DELETEITEM for each, the place to free memory kept in the item data.
  BOOL DeleteItem(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)hItem); }
  // TVI_ROOT stands for the invisible parent of the top-level items, so deleting it empties the
  // tree.
  BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
  BOOL Expand(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_EXPAND, nCode, (LPARAM)hItem); }
  // nCode decides what is meant: TVGN_CARET selects the item, TVGN_DROPHILITE marks it as a drop
  // target and TVGN_FIRSTVISIBLE scrolls it to the top.
  BOOL Select(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_SELECTITEM, nCode, (LPARAM)hItem); }
  // Unlike in a tab control, the parent is sent TVN_SELCHANGING, which can refuse, and
  // TVN_SELCHANGED. A null item clears the selection.
  BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
  // Expands parents where needed. The result is nonzero when the tree just scrolled, so 0 does not
  // mean failure.
  BOOL EnsureVisible(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)hItem); }
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const { return (HTREEITEM)::SendMessageA(m_hWnd, TVM_HITTEST, 0, (LPARAM)pHitTestInfo); }
  // Sorts the direct children by their text; deeper levels keep their order.
  BOOL SortChildren(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_SORTCHILDREN, 0, (LPARAM)hItem); }
  // The item's handle is passed in the first bytes of the rectangle, which the control then
  // overwrites with the result. lpRect must therefore point to a real RECT even before the call.
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    *(HTREEITEM*)lpRect = hItem;
    // FALSE means the item is not visible, for instance under a collapsed parent; the rectangle
    // then still holds the handle and must not be used as coordinates.
    return (BOOL)::SendMessageA(m_hWnd, TVM_GETITEMRECT, bTextOnly, (LPARAM)lpRect);
  }
};
