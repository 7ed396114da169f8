// CWnd: a C++ object attached to a window.
//
// A window made through Create/CreateEx (or attached with Attach/SubclassWindow) is in the
// thread's permanent map: FromHandle answers its object. FromHandle of any other window answers a
// temporary object, deleted at idle. Messages reach WindowProc, which looks them up in the
// message maps (OnWndMsg) and otherwise calls DefWindowProc (the window's previous procedure, or
// the platform's default). Notifications that a child sends its parent (WM_COMMAND from
// controls, WM_NOTIFY, WM_DRAWITEM and the other owner-draw messages, WM_CTLCOLOR*, scrolling
// from scroll-bar controls) are offered back to the child first (OnChildNotify), so a control's
// class can handle its own notifications. After WM_NCDESTROY, PostNcDestroy runs: a class whose
// objects own themselves deletes itself there.
#pragma once

#include "appfw/cmdtarget.h"
#include "appfw/geometry.h"
#include "appfw/string.h"

// Pointers to these types are all this header needs, so they are only declared here. An inline
// body that used a member of one would need its full definition; that is why such work belongs in
// the source files.
struct CCreateContext;
class CFrameWnd;
class CDC;
class CMenu;
class CFont;
class CScrollBar;
class CBitmap;
class CListBox;
class CDataExchange;

// The library's window procedure (every CWnd window goes through it).
APPFW_API LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Sends a message to an object's WindowProc the way the window procedure does (exceptions of
// the handler reported and not passed on).
APPFW_API LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
// The next window created on this thread is attached to pWnd (and subclassed with AfxWndProc)
// on its first message; AfxUnhookWindowCreate ends the wait and answers whether it was used.
APPFW_API void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
// Pair this with the hook around the creating call, on success and on failure. If creation fails
// before the window's first message, a hook left in place would attach pWnd to the next unrelated
// window made on the thread.
APPFW_API BOOL AFXAPI AfxUnhookWindowCreate();
// A window class with these attributes whose procedure is the platform's default, registered on
// first use; the answer is its name (a static text, valid for the process).
APPFW_API LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                              HICON hIcon = nullptr);
// The library's default window class for child windows created with no class name.
#define AFX_WND_CLASS "AfxWnd"

// The message being handled on this thread (for Default and reflection).
APPFW_API const MSG* AFXAPI AfxGetCurrentMessage();

// The object and its window have separate lifetimes, and m_hWnd is the link between them. Most
// inline wrappers pass m_hWnd on without testing it, so they need an attached window. A NULL
// handle does not simply fail everywhere: InvalidateRect then invalidates all windows, PostMessage
// posts to the thread's own queue and SetTimer makes a timer that belongs to no window.
class APPFW_API CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
public:
  // Makes only the C++ object; a window comes later through Create, CreateEx, Attach or
  // SubclassWindow.
  CWnd();
  // Virtual through the base, so a PostNcDestroy that deletes its own object runs the destructor
  // of the most derived class.
  ~CWnd() override;

  // Public for reading. Writing it directly would bypass the handle map, and FromHandle would then
  // answer some other object for the window; change it through Attach and Detach.
  HWND m_hWnd;
  // Callers may ask a null object for its handle (the answer is then NULL); the barrier keeps
  // the compiler from assuming the object exists.
  HWND GetSafeHwnd() const {
    // The pointer is copied first because "this" cannot be an operand that the assembler statement
    // writes. The "+r" constraint says p is read and perhaps changed there, so the test for null
    // below must be kept, while the empty text adds no instruction.
    const CWnd* p = this;
    __asm__("" : "+r"(p));
    return p ? p->m_hWnd : nullptr;
  }
  // Lets an object be passed straight to any platform call that expects an HWND.
  operator HWND() const { return GetSafeHwnd(); }
  // Compares handles, not objects: a temporary and a permanent object for one window are equal,
  // and so are two objects that both have a NULL handle.
  BOOL operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
  BOOL operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

  // Handle maps.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Attaches the object and routes the window's messages through AfxWndProc; the previous
  // procedure becomes the default one.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creation.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  // For a child window the platform reads the menu argument as the child's identifier, hence the
  // double role of nIDorHMenu. CreateEx is not virtual; a class adjusts its creation in
  // PreCreateWindow instead.
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  // The structure comes by reference so that an override can change the style, class or size
  // before the window is made. Returning FALSE gives up the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);

  // Messages.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Two answers are needed: the BOOL tells whether the message was handled, and *pResult carries
  // the value for the sender. Zero is a valid result of a handled message, so the result alone
  // could not tell the two cases apart.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Inside the class this name hides the platform's function, so code that wants the global one
  // must write ::DefWindowProcA.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void PostNcDestroy();
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // TRUE means the message has been dealt with and must not be translated or dispatched any more.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual WNDPROC* GetSuperWndProcAddr();
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  // Dialog data exchange of windows that have controls (dialogs, form views, pages).
  virtual void DoDataExchange(CDataExchange* pDX);
  // TRUE moves the controls' contents into the members and validates them; FALSE fills the
  // controls from the members. As TRUE is the default, a call without an argument overwrites the
  // members.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // The message being handled, passed to the default procedure.
  LRESULT Default();
  // Offers the message being handled to the child it came from; TRUE when the child took it.
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);

  // Runs update handlers of the items of a pop-up menu through this window's routing.
  void UpdateMenuCmdUI(CMenu* pPopupMenu, BOOL bDisableIfNoHndler);

  // Defined with the frames: layout of control bars, the parent frame, dialog-control updates.
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
  // Lays out the children whose identifiers lie from nIDFirst to nIDLast and gives the space that
  // remains to nIDLeftOver. With reposQuery the remaining rectangle is reported through
  // lpRectParam and no window is moved.
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  // bDeep carries the message on below the direct children; bOnlyPerm limits it to windows that
  // have a permanent object, so that no temporary ones are made.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  // dwFlags is a combination of the MLF_ bits; the answer is the value given to EndModalLoop.
  int RunModalLoop(DWORD dwFlags = 0);

  // ---- Wrappers of the window calls ----
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
  // Returns before the message is handled, so whatever lParam points at must outlive this call.
  // SendMessage waits for the handler, and a pointer to a local is good enough there.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessageA(m_hWnd, message, wParam, lParam); }
  DWORD GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
  DWORD GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }
  // The member form takes two or three arguments. The static form has no default for nFlags and
  // takes four, so the argument count alone selects the overload and this call cannot recurse.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags); }
  static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  // The leading :: is needed here and in the other wrappers: within the class the plain name finds
  // the member and hides the platform call of the same name.
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  // Answers the previous identifier.
  int SetDlgCtrlID(int nID) { return (int)::SetWindowLongA(m_hWnd, GWL_ID, nID); }
  // The object may be a temporary one that is deleted at idle. Use it while handling the current
  // message and keep the HWND, not the pointer, for later. The same holds for each wrapper below
  // that answers through FromHandle.
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  // A null pWndNewParent becomes a NULL handle, which makes the desktop the new parent.
  CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
  CWnd* GetOwner() const;
  // Only the handle is stored, so a temporary object may be passed in. A null pOwnerWnd clears the
  // owner.
  void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd->GetSafeHwnd(); }
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
  // Gives the bare handle and so makes no temporary object, which suits code that only sends
  // messages to the control.
  void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
  // Zero is the answer both for the text "0" and for text that is not a number; pass lpTrans to
  // tell them apart. With bSigned a leading minus is accepted, and the result must be cast back to
  // int.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned); }
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
  // nMaxCount includes the terminating null: with a buffer of 8, the text "Settings" comes back as
  // "Setting" and the answer is 7. GetWindowText below counts the same way.
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const { return (int)::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount); }
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam); }
  void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  // Checks one button and clears the rest of the range, so the group's identifiers must be
  // consecutive. With 101, 103 and 102, button 102 is set while 101 and 103 are cleared.
  void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) { ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck); }
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const { return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious)); }
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const { return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious)); }
  // The text wrappers name the platform's A functions outright, so LPCTSTR has to be a narrow
  // string for them to compile.
  void SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount); }
  void GetWindowText(CString& rString) const;
  // Leaves out the terminating null, so a buffer for the text needs one character more. The
  // platform may answer more than the real length, but not less.
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  // The window does not take over the font: the font must live as long as the window uses it.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  CMenu* GetSystemMenu(BOOL bRevert) const;
  BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) { return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint); }
  // Turns edges into a size: the rectangle (10, 20, 110, 70) becomes x 10, y 20, width 100 and
  // height 50.
  BOOL MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) { return MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint); }
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
  void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
  void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  // A null pwndTo gives a NULL handle, which stands for screen coordinates.
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount); }
  // A RECT is two points in a row, left-top and right-bottom, hence the cast and the count of 2.
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), (LPPOINT)lpRect, 2); }
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  // Answers whether the window was disabled before the call, not whether the call succeeded.
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  // True for descendants at any depth, but not for the window itself.
  BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
  // Goes through GetSafeHwnd, so an object without a window, or a null one, gives FALSE.
  BOOL IsWindow() const { return ::IsWindow(GetSafeHwnd()); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  // Sees only windows of the calling thread's input queue, as GetFocus and GetCapture do;
  // GetForegroundWindow can answer a window of another process.
  static CWnd* PASCAL GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* PASCAL GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* PASCAL GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* PASCAL GetCapture() { return FromHandle(::GetCapture()); }
  static CWnd* PASCAL GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  // A null argument matches any class or any title.
  static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) { return FromHandle(::FindWindowA(lpszClassName, lpszWindowName)); }
  static CWnd* PASCAL WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
  CWnd* ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
  CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
  CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
  // The null rectangle means the whole client area. Painting does not happen here: the area is
  // added to the update region and drawn when WM_PAINT arrives.
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
  void InvalidateRgn(HRGN hRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, hRgn, bErase); }
  void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
  void ValidateRgn(HRGN hRgn) { ::ValidateRgn(m_hWnd, hRgn); }
  // Sends WM_PAINT straight to the window procedure without waiting for the queue, and does
  // nothing when the update region is empty.
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // With the default flags the whole client area is invalidated and painted before the call
  // returns.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) { return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags); }
  // Call it before BeginPaint, which validates the update region and so leaves an empty rectangle
  // to report.
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
  // After drawing has been off, switching it on again does not by itself repaint what changed
  // meanwhile; follow with Invalidate.
  void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
  BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
  // Only one window can be locked at a time, so the release names none and ends whichever lock is
  // in force.
  void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }
  // Each context obtained from GetDC, GetWindowDC or GetDCEx has to go back through ReleaseDC.
  CDC* GetDC();
  CDC* GetWindowDC();
  CDC* GetDCEx(HRGN prgnClip, DWORD flags);
  int ReleaseDC(CDC* pDC);
  // For use while handling WM_PAINT only. It validates the update region, and EndPaint must follow
  // with the same structure.
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) { ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect); }
  int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, HRGN prgnUpdate, LPRECT lpRectUpdate, UINT flags) { return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip, prgnUpdate, lpRectUpdate, flags); }
  // Answers the previous position.
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
  int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw); }
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos); }
  // The platform call answers the scroll box position, which may well be 0, and not success. That
  // value is dropped so that callers testing the BOOL do not take position 0 for a failure.
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) { ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw); return TRUE; }
  // Writes nMask over the caller's fMask; the other fields, cbSize among them, go to the platform
  // as the caller set them.
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) { lpScrollInfo->fMask = nMask; return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo); }
  int GetScrollLimit(int nBar);
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, (int)nBar, bShow); }
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, (UINT)nSBFlags, nArrowFlags); }
  // Using the identifier of a running timer of this window replaces that timer. With lpfnTimer
  // set, dispatching calls that function instead of sending WM_TIMER to the window, so OnTimer is
  // not reached.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer); }
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  void DragAcceptFiles(BOOL bAccept = TRUE);
  // TRUE and FALSE equal the platform's codes for the big and the small icon, so the BOOL serves
  // as wParam. The answer is the previous icon; the window does not own either of them.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)::SendMessageA(m_hWnd, WM_SETICON, bBigIcon, (LPARAM)hIcon); }
  HICON GetIcon(BOOL bBigIcon) const { return (HICON)::SendMessageA(m_hWnd, WM_GETICON, bBigIcon, 0); }
  void CreateCaret(CBitmap* pBitmap);
  // A thread's queue has one caret, so creating one destroys the previous one, whichever window
  // had it. The new caret is hidden until ShowCaret.
  void CreateSolidCaret(int nWidth, int nHeight) { ::CreateCaret(m_hWnd, nullptr, nWidth, nHeight); }
  // The bitmap value 1 is no real handle: the platform takes it as the request for a gray caret.
  void CreateGrayCaret(int nWidth, int nHeight) { ::CreateCaret(m_hWnd, (HBITMAP)1, nWidth, nHeight); }
  static CPoint PASCAL GetCaretPos();
  static void PASCAL SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
  // Hiding is cumulative: after two calls to HideCaret it takes two calls to ShowCaret to see the
  // caret again.
  void HideCaret() { ::HideCaret(m_hWnd); }
  void ShowCaret() { ::ShowCaret(m_hWnd); }
  // Fails while another window has the clipboard open. After success ::CloseClipboard must be
  // called, or other programs stay locked out.
  BOOL OpenClipboard() { return ::OpenClipboard(m_hWnd); }
  static CWnd* PASCAL GetOpenClipboardWindow() { return FromHandle(::GetOpenClipboardWindow()); }
  // TRUE means the message has already been processed, so the loop must not translate or dispatch
  // it again.
  BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

  // ---- Default handlers (the message map of CWnd lists those that reflect or route) ----
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { (void)lpCreateStruct; return (int)Default(); }
  // The inline handlers from OnCreate on drop their arguments and call Default, which passes on
  // the message as it arrived. An override that calls the base with changed values does not change
  // what the default procedure sees; changes made inside a structure the message points to do
  // reach it. FALSE from this handler ends the creation.
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct) { (void)lpCreateStruct; return (BOOL)Default(); }
  // The child windows still exist at this point; they are destroyed after it.
  afx_msg void OnDestroy() { Default(); }
  afx_msg void OnNcDestroy();
  // The platform's default procedure destroys the window here, so an override that does not call
  // the base keeps it open.
  afx_msg void OnClose() { Default(); }
  // An override must either call this or use BeginPaint and EndPaint. Otherwise the update region
  // stays invalid and WM_PAINT keeps coming.
  afx_msg void OnPaint() { Default(); }
  afx_msg void OnNcPaint() { Default(); }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) { (void)pDC; return (BOOL)Default(); }
  afx_msg void OnSize(UINT nType, int cx, int cy) { (void)nType, (void)cx, (void)cy; Default(); }
  afx_msg void OnMove(int x, int y) { (void)x, (void)y; Default(); }
  afx_msg void OnSetFocus(CWnd* pOldWnd) { (void)pOldWnd; Default(); }
  afx_msg void OnKillFocus(CWnd* pNewWnd) { (void)pNewWnd; Default(); }
  // Also reaches the window that caused the change. An override should not realize its palette
  // when pFocusWnd is this window, or the message would go round without end.
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd) { (void)pFocusWnd; Default(); }
  afx_msg void OnCaptureChanged(CWnd* pWnd) { (void)pWnd; Default(); }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  // The default procedure turns keys such as Alt+F4 and F10 into system commands, so an override
  // that swallows the message disables them.
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnDeadChar(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  // Arrives only when the window class has the CS_DBLCLKS style; otherwise the second click is
  // another OnLButtonDown.
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  // The default procedure makes WM_CONTEXTMENU out of this message, so without the base call
  // OnContextMenu does not follow a right click.
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnMouseMove(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  // The point is in screen coordinates, unlike that of the client-area mouse handlers. The default
  // procedure starts moving or sizing the window from here.
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) { (void)pDesktopWnd, (void)nHitTest, (void)message; return (int)Default(); }
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) { (void)pWnd, (void)nHitTest, (void)message; return (BOOL)Default(); }
  afx_msg void OnTimer(UINT nIDEvent) { (void)nIDEvent; Default(); }
  // The platform uses the low four bits of nID itself, so mask them before comparing: 0xF012 &
  // 0xFFF0 gives 0xF010, which is SC_MOVE. Commands an override does not handle must reach the
  // base, or moving, sizing and closing stop working.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) { (void)nID, (void)lParam; Default(); }
  afx_msg void OnParentNotify(UINT message, LPARAM lParam);
  afx_msg void OnEnable(BOOL bEnable) { (void)bEnable; Default(); }
  afx_msg void OnEndSession(BOOL bEnding) { (void)bEnding; Default(); }
  afx_msg BOOL OnQueryEndSession() { return (BOOL)Default(); }
  afx_msg BOOL OnQueryNewPalette() { return (BOOL)Default(); }
  afx_msg void OnEnterMenuLoop(BOOL bIsTrackPopupMenu) { (void)bIsTrackPopupMenu; Default(); }
  afx_msg void OnExitMenuLoop(BOOL bIsTrackPopupMenu) { (void)bIsTrackPopupMenu; Default(); }
  afx_msg BOOL OnNcActivate(BOOL bActive) { (void)bActive; return (BOOL)Default(); }
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus) { (void)bShow, (void)nStatus; Default(); }
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID) { (void)bActive, (void)dwThreadID; Default(); }
  // The default procedure gives the keyboard focus to a window that is activated and not
  // minimized.
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) { (void)nState, (void)pWndOther, (void)bMinimized; Default(); }
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) { (void)bActivate, (void)pActivateWnd, (void)pDeactivateWnd; Default(); }
  afx_msg void OnChildActivate() { Default(); }
  afx_msg void OnCancelMode() { Default(); }
  afx_msg void OnSysColorChange() { Default(); }
  afx_msg void OnFontChange() { Default(); }
  afx_msg UINT OnGetDlgCode() { return (UINT)Default(); }
  afx_msg HCURSOR OnQueryDragIcon() { return (HCURSOR)Default(); }
  afx_msg UINT OnNcHitTest(CPoint point) { (void)point; return (UINT)Default(); }
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) { (void)bCalcValidRects, (void)lpncsp; Default(); }
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos) { (void)lpwndpos; Default(); }
  // The default procedure sends WM_SIZE and WM_MOVE from this message, so an override that skips
  // the base call also silences OnSize and OnMove.
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos) { (void)lpwndpos; Default(); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI) { (void)lpMMI; Default(); }
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
  afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnInitMenu(CMenu* pMenu) { (void)pMenu; Default(); }
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) { (void)nItemID, (void)nFlags, (void)hSysMenu; Default(); }
  afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) { (void)nChar, (void)nFlags, (void)pMenu; return Default(); }
  // A menu asked for from the keyboard comes with the position (-1, -1), so an override has to
  // choose a place itself.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) { (void)pWnd, (void)pos; Default(); }
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho) { (void)nWhy, (void)pWho; Default(); }
  // The answer steers the list box: -1 asks for its default action, -2 for none, and 0 or more is
  // the index of an item to apply the default action to.
  afx_msg int OnCharToItem(UINT nChar, CListBox* pListBox, UINT nIndex) { (void)nChar, (void)pListBox, (void)nIndex; return (int)Default(); }
  afx_msg int OnVKeyToItem(UINT nKey, CListBox* pListBox, UINT nIndex) { (void)nKey, (void)pListBox, (void)nIndex; return (int)Default(); }
  afx_msg void OnSettingChange(LPCTSTR lpszSection) { (void)lpszSection; Default(); }
  // The platform gives this message and the one of OnSettingChange the same number, so a message
  // map should use one of the two, not both.
  afx_msg void OnWinIniChange(LPCTSTR lpszSection) { (void)lpszSection; Default(); }
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point) { (void)nFlags, (void)point; Default(); }
  afx_msg void OnNcMButtonDown(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcMButtonUp(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcMButtonDblClk(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcRButtonUp(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnNcRButtonDblClk(UINT nHitTest, CPoint point) { (void)nHitTest, (void)point; Default(); }
  afx_msg void OnSysDeadChar(UINT nChar, UINT nRepCnt, UINT nFlags) { (void)nChar, (void)nRepCnt, (void)nFlags; Default(); }
  afx_msg void OnTimeChange() { Default(); }
  afx_msg void OnCompacting(UINT nCpuTime) { (void)nCpuTime; Default(); }
  afx_msg BOOL OnQueryOpen() { return (BOOL)Default(); }
  afx_msg void OnIconEraseBkgnd(CDC* pDC) { (void)pDC; Default(); }
  afx_msg void OnPaletteIsChanging(CWnd* pRealizeWnd) { (void)pRealizeWnd; Default(); }
  afx_msg void OnSpoolerStatus(UINT nStatus, UINT nJobs) { (void)nStatus, (void)nJobs; Default(); }
  afx_msg void OnDevModeChange(LPTSTR lpDeviceName) { (void)lpDeviceName; Default(); }
  // The clipboard's messages.
  afx_msg void OnRenderFormat(UINT nFormat) { (void)nFormat; Default(); }
  // The owner is about to go away, so a handler must open the clipboard itself before it supplies
  // its formats. In OnRenderFormat the clipboard is already open and must not be opened again.
  afx_msg void OnRenderAllFormats() { Default(); }
  afx_msg void OnDestroyClipboard() { Default(); }
  afx_msg void OnDrawClipboard() { Default(); }
  afx_msg void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter) { (void)hWndRemove, (void)hWndAfter; Default(); }
  afx_msg void OnAskCbFormatName(UINT nMaxCount, LPTSTR lpszString) { (void)nMaxCount, (void)lpszString; Default(); }
  afx_msg void OnPaintClipboard(CWnd* pClipAppWnd, HGLOBAL hPaintStruct) { (void)pClipAppWnd, (void)hPaintStruct; Default(); }
  afx_msg void OnSizeClipboard(CWnd* pClipAppWnd, HGLOBAL hRect) { (void)pClipAppWnd, (void)hRect; Default(); }
  afx_msg void OnHScrollClipboard(CWnd* pClipAppWnd, UINT nSBCode, UINT nPos) { (void)pClipAppWnd, (void)nSBCode, (void)nPos; Default(); }
  afx_msg void OnVScrollClipboard(CWnd* pClipAppWnd, UINT nSBCode, UINT nPos) { (void)pClipAppWnd, (void)nSBCode, (void)nPos; Default(); }
  afx_msg void OnDropFiles(HDROP hDropInfo) { (void)hDropInfo; Default(); }
  // The data belongs to the sender and is valid only during the message; copy whatever is needed
  // later.
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) { (void)pWnd, (void)pCopyDataStruct; return (BOOL)Default(); }
  afx_msg void OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct) { (void)nStyleType, (void)lpStyleStruct; Default(); }
  afx_msg void OnStyleChanging(int nStyleType, LPSTYLESTRUCT lpStyleStruct) { (void)nStyleType, (void)lpStyleStruct; Default(); }

protected:
  WNDPROC m_pfnSuper;    // the procedure the window had before AfxWndProc (default procedure)
  HWND m_hWndOwner;      // an owner of a child window, where GetOwner should not be the parent
  int m_nModalResult;
  UINT m_nFlags;         // WF_ flags

  // Runs PreTranslateMessage of each library window from pMsg's window up to this one.
  static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

  // Not a member, so it needs friendship to reach the protected state and WalkPreTranslateTree, as
  // CWinApp does below. The default arguments stay with the first declaration and may not be
  // repeated here.
  friend LRESULT AFXAPI AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
  friend class CWinApp;

  DECLARE_MESSAGE_MAP()
};

// CWnd::m_nFlags.
#define WF_CONTINUEMODAL 0x0001
// Each flag has its own bit, so they can be set and cleared independently: the first two together
// give 0x0003.
#define WF_MODALLOOP 0x0002
#define WF_TEMPORARY 0x0004

// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001
// These bits belong to dwFlags and not to m_nFlags, although the numbers coincide: 0x0002 is
// MLF_NOKICKIDLE here and WF_MODALLOOP there. The compiler does not notice a mix-up.
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004
