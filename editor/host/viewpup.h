// Popup frames: the floating top-level window that holds one pluggable view. The frame is painted
// by `bevel` through the painted-frame base; it gives the view the menu bar of its descriptor, a
// tool bar, the three-dimensional status accessory (whose title becomes the caption), a trimmed
// system menu ending in "&Close" and "&Window List...", F1 help on highlighted menu items, and
// hears the application's change notifications. Every window inside a frame runs through
// PopupChildWndProc, which lets the help services see its messages, hands Alt-key menu activation
// to the environment's main window and lets the view choose the cursor.
#pragma once

#include <windows.h>

#include "mswinman.h"
#include "ntfyhold.h"
#include "quillids.h"
#include "smartbar.h"

class PlugView;
class c3DStatusAccessory;

// Private messages of a popup frame.
constexpr UINT WM_POPUP_ACTIVATEVIEW = WM_USER + 100;  // 0x464, wParam 1: also the command target
constexpr UINT WM_POPUP_SHOWOWNED = WM_USER + 101;     // 0x465, wParam 1 show, 0 hide
constexpr UINT WM_POPUP_MENUHELP = WM_USER + 102;      // 0x466, wParam the menu command id

// Registration flags of a popup frame with `bevel`, and those added on systems of the
// three-dimensional look (version 3.95 and later).
constexpr DWORD kPopupFrameFlags = 0x3C040470;
constexpr DWORD kPopupFrameFlags3D = 0xC0002000;
// The system-menu command of "&Window List..." (the verb ListWindows), the verb of "&Close".
constexpr UINT kPopupWindowListCommand = 4288;
constexpr uint16_t kPopupCloseVerb = 147;
// The help context shown for F1 on a menu item that is no verb.
constexpr uint32_t kPopupMenuHelpContext = 0x8001EF13;

class cPopupFrame : public cPaintedFrameWnd, public cNotifySinkBase {
 public:
  // The view is the frame's from then on; the frame is owned by the parent window.
  cPopupFrame(PlugView* view, CWnd* parent);
  ~cPopupFrame() override;

  // The view's own window; when the frame is the active window it gets the focus.
  void SetViewWindow(HWND window);
  HWND ViewWindow() const { return m_viewWindow; }
  PlugView* View() const { return m_view; }
  c3DStatusAccessory* Accessory() const { return m_accessory; }
  cSmartBar& ToolBar() { return m_toolBar; }
  void Layout();
  // Subclasses the window (null: the frame itself), its first child and, below the frame, its
  // following siblings, each once.
  void SubclassChildren(HWND window);

  // The menu bar of the view's descriptor (the frame's menu is kept by `bevel`).
  void LoadMenuBar();
  void StripMnemonics();
  void AdjustSystemMenu();
  void InstallMenuHelpHook();
  void RemoveMenuHelpHook();
  int HasMenuHelpHook() const { return m_menuHelpHook; }

  // Called by the application's change notification.
  virtual int32_t ChangeNotification(uint32_t flags);

  // The sink: counted without deletion; changes go to ChangeNotification.
  int32_t OnChange(uint32_t flags) override { return ChangeNotification(flags); }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // Makes the frame of a floating view and, once the view's window exists, finishes it: the
  // functions the pluggable views are given.
  static HWND MakeForView(PlugView* view, HWND parent);
  static void FinishForView(HWND frame, HWND viewWindow);
  // The frame object of a frame window, or null.
  static cPopupFrame* FromWindow(HWND frame);
  // The module-wide menu state: the frame that was activated last and the highlighted item.
  static cPopupFrame* ActiveFrame();
  static UINT HighlightedItem();

 protected:
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnClose();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg BOOL OnNcActivate(BOOL active);
  afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
  afx_msg LRESULT OnQueryOpen(WPARAM, LPARAM);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg void OnMenuSelect(UINT item, UINT flags, HMENU menu);
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  afx_msg void OnDropFiles(HDROP drop);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  afx_msg LRESULT OnActivateView(WPARAM, LPARAM);
  afx_msg LRESULT OnShowOwned(WPARAM, LPARAM);
  afx_msg LRESULT OnMenuHelp(WPARAM, LPARAM);
  afx_msg void OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpPainting(bool look3d);
  void RegisterFrameClass(char* className, size_t size);
  cAgent* CommandTarget();
  // `target` 1: the deferred activation also makes the frame's command target the executor's (an
  // activation that skipped it waits for the view).
  int RequestDeferredActivation(WPARAM target = 0);
  void ShowStateChange(int show);
  struct iWindowContext* Context();

  c3DStatusAccessory* m_accessory = nullptr;
  PlugView* m_view;
  HWND m_viewWindow = nullptr;
  cSmartBar m_toolBar;
  int m_destroying = 0;
  int m_firstShowDone = 0;
  int m_activating = 0;
  int m_menuHelpHook = 0;
  int m_deferredRequested = 0;
  iExecutor* m_executor = nullptr;
  iHostServices* m_hostServices = nullptr;
  iHelpServices* m_helpServices = nullptr;
  iAppAdviseHolder* m_adviseHolder = nullptr;
  iMacroManager* m_macroManager = nullptr;
  iEditorState* m_editorState = nullptr;
};

// Exports of the library (by number only): 7 the child-window procedure, 9 the menu-help hook,
// 11 the owned-frame enumeration.
LRESULT CALLBACK PopupChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PopupMenuHelpHook(int code, WPARAM key, LPARAM keyData);
BOOL CALLBACK ShowOwnedFramesProc(HWND window, LPARAM data);

// Removes the first '&' of every top-level item of a menu bar (items without one stay as they
// are); popup items stay popups with the new text.
void StripMenuBarMnemonics(HMENU bar);

// Whether a system version word (low byte major, high byte minor) has the three-dimensional look.
bool PopupFrameLooks3D(DWORD version);
