// The resource editor's property window and its pages: the one floating window per process that
// shows the properties of what the user selected in an editor as tabbed pages, with the selected
// object's resource ID in an ID field; the page base class editors derive their pages from; the
// tab container; and the dialog that hosts pages with a message loop of its own.
//
// An editor writes a page by deriving from RE_CStdPropertyPage (a form view on a dialog template
// of its own module, found through the class library's resource chain) and overriding
// DoDataExchange; it hands the page to the window through GetPageInterface(). The window and the
// container hold no references to pages: the editor keeps its page objects alive while they are
// shown. See ../../../README.md for the whole contract.
#pragma once

#include <appfw/dialog.h>
#include <appfw/frame.h>
#include <appfw/interfacemap.h>
#include <appfw/view.h>

#include "tagbook/tagbook.h"

struct RE_IResourceEditorDoc;

// ---- One page, as the window and the container see it ----
// Slots 3..10 in this order.
struct RE_IPropertyPage : IUnknown {
  virtual HWND STDMETHODCALLTYPE Create() = 0;         // makes the page's window (hidden)
  virtual HWND STDMETHODCALLTYPE GetHwnd() = 0;
  virtual void STDMETHODCALLTYPE Destroy() = 0;        // destroys the window, keeps the object
  virtual HRESULT STDMETHODCALLTYPE SetPageSize(const SIZE* size) = 0;  // no scroll bars at that size
  virtual HRESULT STDMETHODCALLTYPE UpdateControls() = 0;  // data into the controls: S_OK or S_FALSE
  virtual HRESULT STDMETHODCALLTYPE SaveControls() = 0;    // data out, validated: S_OK or S_FALSE
  virtual HRESULT STDMETHODCALLTYPE GetCaption(char* buffer, int length) = 0;  // the tab's text
  virtual UINT STDMETHODCALLTYPE GetHelpID() = 0;
};

// ---- The property window as editors reach it (the shell implements it over CPropertyWindow) ----
// Slots 3..20 in this order; methods without a result answer S_OK.
struct RE_IPropertyWindow : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ShowAndActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE TypeChar(UINT ch) = 0;
  virtual BOOL STDMETHODCALLTYPE IsVisible() = 0;
  virtual HRESULT STDMETHODCALLTYPE Show(BOOL show) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRedraw(BOOL redraw) = 0;
  virtual DWORD STDMETHODCALLTYPE SetIDFieldFlags(DWORD flags) = 0;
  virtual RE_IResourceEditorDoc* STDMETHODCALLTYPE GetDocument() = 0;
  virtual RE_IPropertyObject* STDMETHODCALLTYPE GetPropertyObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNoSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMultipleSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID,
                                              UINT idControlID, DWORD objectFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID,
                                                 UINT idControlID, DWORD objectFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE HasPage(RE_IPropertyPage* page) = 0;  // S_OK or S_FALSE
  virtual HRESULT STDMETHODCALLTYPE AddPage(RE_IPropertyPage* page) = 0;
  virtual HRESULT STDMETHODCALLTYPE Lock() = 0;  // S_OK when taken, S_FALSE when held already
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual RE_IPropertyPage* STDMETHODCALLTYPE GetCurrentPage() = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectPageByCaption(const char* caption) = 0;
};

extern "C" PFAPI const IID IID_RE_IPropertyPage;
extern "C" PFAPI const IID IID_RE_IPropertyWindow;

// Object flags of SetObject.
#define RE_PROP_IDREADONLY 0x0001  // the ID shows but cannot be changed
#define RE_PROP_NOID 0x0002        // no ID applies: "N/A"
#define RE_PROP_NONEALLOWED 0x0100 // "[None]" may be typed

// The ID field's control in the shell's pages, and the page container's control ID.
#define RE_IDC_RESOURCEID 10032
#define RE_IDW_ROLODEX 0xE900

// Messages of the windows.
#define IDS_RE_IDINUSE 2809
#define IDS_RE_NAMEUSED 2811
#define IDS_RE_NOSELECTION 2816
#define IDS_RE_MULTIPLESELECTION 2817
#define IDS_RE_PROPERTIES 2819
#define IDS_RE_IDEMPTY 2820
#define IDS_RE_NONENOTALLOWED 2821

// ---- The page base ----
class PFAPI RE_CStdPropertyPage : public CFormView {
  DECLARE_DYNAMIC(RE_CStdPropertyPage)

 public:
  RE_CStdPropertyPage(UINT templateID, UINT captionID);
  RE_CStdPropertyPage(LPCSTR templateName, UINT captionID);
  ~RE_CStdPropertyPage() override;

  RE_IPropertyPage* GetPageInterface() { return &m_xPage; }
  static RE_CStdPropertyPage* FromInterface(RE_IPropertyPage* page);
  void EnablePage(BOOL enable);
  BOOL IsPageEnabled() const { return m_bEnabled; }
  const CString& GetPageCaption() const { return m_strCaption; }

  virtual BOOL InitialUpdate();
  virtual HWND CreatePage();
  virtual void DestroyPage();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void PostNcDestroy() override;
  void OnDraw(CDC* pDC) override;
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CString m_strCaption;
  BOOL m_bEnabled = TRUE;

 public:
  BEGIN_INTERFACE_PART(Page, RE_IPropertyPage)
    HWND STDMETHODCALLTYPE Create() override;
    HWND STDMETHODCALLTYPE GetHwnd() override;
    void STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE SetPageSize(const SIZE* size) override;
    HRESULT STDMETHODCALLTYPE UpdateControls() override;
    HRESULT STDMETHODCALLTYPE SaveControls() override;
    HRESULT STDMETHODCALLTYPE GetCaption(char* buffer, int length) override;
    UINT STDMETHODCALLTYPE GetHelpID() override;
  END_INTERFACE_PART(Page)
  DECLARE_INTERFACE_MAP()

 private:
  UINT m_nTemplateID = 0;
};

// ---- The tab container ----
class PFAPI CRolodex : public CView {
  DECLARE_DYNAMIC(CRolodex)

 public:
  // Asked before the page on top changes; TRUE lets it change.
  typedef BOOL (*LeaveCheck)(void* owner, RE_IPropertyPage* current);

  CRolodex();
  ~CRolodex() override;

  BOOL Create(const RECT& rect, CWnd* parent, UINT id, CCreateContext* context = nullptr);
  void AddPage(RE_IPropertyPage* page);
  void RemoveAllPages();
  BOOL SelectPage(RE_IPropertyPage* page, BOOL moveFocus);
  RE_IPropertyPage* GetCurrentPage() const { return m_pCurrent; }
  BOOL HasPage(RE_IPropertyPage* page) const { return m_pages.Find(page) != nullptr; }
  POSITION GetHeadPosition() const { return m_pages.GetHeadPosition(); }
  RE_IPropertyPage* GetNext(POSITION& pos) const { return static_cast<RE_IPropertyPage*>(m_pages.GetNext(pos)); }
  int GetPageCount() const { return m_pages.GetCount(); }
  void SetLeaveCheck(void* owner, LeaveCheck check) {
    m_pLeaveOwner = owner;
    m_pfnLeaveCheck = check;
  }
  // The tab of page `index` (drawn wider when it is the current page), and the page area.
  CRect GetTabRect(int index) const;
  const CRect& GetPageArea() const { return m_rectPages; }
  const CRect& GetTabStrip() const { return m_rectTabs; }
  int HitTab(CPoint point) const;  // the page index under the point, or -1
  void InvalidateTabs();

 protected:
  void OnDraw(CDC* pDC) override;
  void PostNcDestroy() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout(int cx, int cy);
  void DrawTab(CDC* dc, int index, RE_IPropertyPage* page);
  int TabWidth() const;

  RE_IPropertyPage* m_pCurrent = nullptr;
  CRect m_rectTabs;
  CRect m_rectFrame;
  CPtrList m_pages{10};
  CRect m_rectPages;
  void* m_pLeaveOwner = nullptr;
  LeaveCheck m_pfnLeaveCheck = nullptr;
  BOOL m_bInFocus = FALSE;
};

class CPropertyWindow;

// ---- The ID field, attached to a page's combo box ----
class PFAPI CResourceIDField : public CWnd {
  DECLARE_DYNAMIC(CResourceIDField)

 public:
  explicit CResourceIDField(CPropertyWindow* window);
  ~CResourceIDField() override;

  BOOL Attach(HWND control, int parseMode);
  void SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, DWORD flags);
  BOOL Validate();
  void SkipNextValidation() { m_bSkipValidation = TRUE; }
  BOOL IsChanged() const { return m_bChanged; }

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void Notify(UINT code);

 private:
  CPropertyWindow* m_pWindow;
  RE_IPropertyObject* m_pObject = nullptr;
  RE_IResourceEditorDoc* m_pDoc = nullptr;
  RE_IResourceIDDictionary* m_pDictionary = nullptr;
  BOOL m_bChanged = FALSE;
  BOOL m_bFillList = FALSE;
  BOOL m_bSkipValidation = FALSE;
  DWORD m_dwFlags = 0;
  int m_nParseMode = 0;
};

// ---- The property window ----
class PFAPI CPropertyWindow : public CFrameWnd {
  DECLARE_DYNAMIC(CPropertyWindow)

 public:
  enum State { kNoSelection = 0, kMultipleSelection = 1, kObject = 2, kCreating = 3 };

  // Creates the window, owned by `owner` (the application's main window).
  explicit CPropertyWindow(CWnd* owner);
  ~CPropertyWindow() override;

  static CPropertyWindow* GetPropertyWindow();

  BOOL IsVisible() const;
  void Show(BOOL show);
  void SetRedraw(BOOL redraw);
  RE_IResourceEditorDoc* GetDocument() const { return m_pDoc; }
  RE_IPropertyObject* GetPropertyObject() const { return m_pObject; }
  void SetNoSelection();
  void SetMultipleSelection();
  void SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID, DWORD flags);
  void UpdateObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID,
                    DWORD flags);
  void AddPage(RE_IPropertyPage* page);
  BOOL HasPage(RE_IPropertyPage* page) const;
  RE_IPropertyPage* GetCurrentPage() const;
  void SelectPageByCaption(LPCSTR caption);
  DWORD SetIDFieldFlags(DWORD flags);
  void TypeIntoFocusField(UINT ch);
  BOOL ValidateIDField();
  void RefreshIDField();
  CResourceIDField* SkipIDValidationOnce();
  BOOL Lock();
  void Unlock() { m_bLocked = FALSE; }
  BOOL IsLocked() const { return m_bLocked; }
  BOOL EnableUpdates(BOOL enable);
  int ConfirmActivation(HWND window);
  // Applies the page on top: the ID field validated, then the page's SaveControls.
  BOOL ApplyCurrentPage();

  int GetState() const { return m_nState; }
  const CString& GetCaption() const { return m_strCaption; }
  CRolodex* GetRolodex() const { return m_pRolodex; }
  CResourceIDField* GetIDField() const { return m_pIDField; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ClearObject(UINT captionID);
  void SetCaptionText(const CString& text);
  void ShowCaptionFor(RE_IPropertyObject* object);
  void StoreObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID, DWORD flags);
  void DeleteIDField();
  void DrawDragFrame(CPoint topLeft);
  static BOOL LeaveCheck(void* owner, RE_IPropertyPage* page);
  BOOL FocusInside() const;

  BOOL m_bDragging = FALSE;
  CPoint m_ptDragOffset;
  CPoint m_ptDragLast;
  int m_nUpdateDisable = 0;
  int m_nState = kCreating;
  CRolodex* m_pRolodex = nullptr;
  CResourceIDField* m_pIDField = nullptr;
  CString m_strCaption;
  int m_nCaptionHeight = 0;
  BOOL m_bActive = FALSE;
  BOOL m_bLocked = FALSE;
  RE_IResourceEditorDoc* m_pDoc = nullptr;
  RE_IPropertyObject* m_pObject = nullptr;
  DWORD m_dwIDFieldFlags = 0;
  UINT m_nFocusID = 0;
  UINT m_nIDControlID = 0;
  DWORD m_dwObjectFlags = 0;
};

// ---- A dialog that hosts pages with its own message loop (the shell's option dialogs) ----
class PFAPI CPropertyPageDialog : public CDialog {
  DECLARE_DYNAMIC(CPropertyPageDialog)

 public:
  CPropertyPageDialog(UINT templateID, CWnd* parent);
  ~CPropertyPageDialog() override;

  void AddPage(RE_IPropertyPage* page);
  int RunModal();
  void EndDialog(int result);
  CRolodex* GetRolodex() const { return m_pRolodex; }
  BOOL IsRunning() const { return m_bRunning; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // One message of the loop: the Enter key, Alt+letter and the dialog keys; TRUE when handled.
  BOOL FilterMessage(MSG* msg);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  CRolodex* m_pRolodex = nullptr;
  int m_nResult = 0;
  BOOL m_bRunning = FALSE;
};
