// Dialog panes: the base of every dialog of the editor library. A pane registers itself with the
// help services while its window exists, runs modally on the library's own loop (so the host
// application stays alive and the modal state is declared), hands OK and Cancel of an embedded
// pane to its container, and moves the focus across panes with Tab. The sub-dialog host shows one
// of several pages inside its placeholder control and clicks or focuses controls by their '&'
// mnemonics.
#pragma once

#include <windows.h>

#include "appfw/dialog.h"

struct iUnknown;

class cPane : public CDialog {
 public:
  cPane(UINT templateId, CWnd* parent, CWnd* centreOver);
  ~cPane() override;

  // The given parent; without one the library's top window, or while a modal phase has disabled
  // it the window the pump would activate next.
  static CWnd* GetDefaultParentWnd(CWnd* parent);

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override;

  virtual void OnDestroy();
  // Moves the controls' data into the dialog; false when that fails.
  virtual bool ValidateData();
  // Makes the dialog's window modelessly from its template.
  virtual bool Create();
  // Focuses this dialog's first tab stop (or its last one).
  virtual void FocusNextPane(bool last);
  virtual bool OnTabKey(bool /*backward*/) { return false; }
  virtual bool OnArrowKey(UINT /*key*/) { return false; }

  void EndWithResult(int code);

  // A template in memory in place of the resource (kept by the caller).
  void UseTemplate(const DLGTEMPLATE* t) { m_lpDialogTemplate = t; }
  void SetHelpHandler(iUnknown* handler) { m_helpHandler = handler; }

  cPane* Container() const { return m_container; }
  bool IsDone() const { return m_done != 0; }
  bool InModalLoop() const { return m_inModalLoop != 0; }
  int ResultCode() const { return m_result; }
  bool IsEmbedded() const { return m_embedded != 0; }
  int HelpContext() const { return m_helpContext; }
  UINT TemplateId() const { return m_templateId; }

  // The first and last control of the tab order that is a tab stop, enabled and visible.
  HWND FirstTabStop() const;
  HWND LastTabStop() const;

 protected:
  cPane(UINT templateId, cPane* container);

  cPane* m_container = nullptr;
  int m_done = 0;
  int m_inModalLoop = 0;
  int m_result = 0;
  int m_embedded = 0;
  int m_helpContext = -1;
  iUnknown* m_helpHandler = nullptr;
  CWnd* m_centreOver = nullptr;

 private:
  afx_msg LRESULT OnDestroyMessage(WPARAM, LPARAM) {
    OnDestroy();
    return 0;
  }
  UINT m_templateId;
  DECLARE_MESSAGE_MAP()
};

// A dialog embedded in another: no centring, OK and Cancel go to the container.
class cChildPane : public cPane {
 public:
  cChildPane(UINT templateId, cPane* container) : cPane(templateId, container) {}
};

// Shows one page (a child dialog) at a time in its placeholder control 9999.
class cSubDialogHost : public cPane {
 public:
  cSubDialogHost(UINT templateId, CWnd* parent, CWnd* centreOver) : cPane(templateId, parent, centreOver) {}
  ~cSubDialogHost() override;

  void SelectPage(int id, cPane* page);
  bool LeavePage();
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  cPane* CurrentPage() const { return m_page; }
  int CurrentPageId() const { return m_pageId; }

  // The control that an Alt key names by its mnemonic among the host's descendants (null: none);
  // `button` tells whether it is a button.
  HWND FindMnemonic(UINT key, bool* button) const;

 private:
  cPane* m_page = nullptr;
  int m_pageId = 0;
};

// The class wizard's start-up notice: "Initializing..." centred on the screen.
class cClassWizardInitDialog : public cPane {
 public:
  explicit cClassWizardInitDialog(CWnd* parent);
};

// A modeless pane that shows itself when created and deletes itself once its window is gone,
// keeping its owner's pointer to it up to date (the owner tests that pointer to learn whether the
// pane still exists).
class cModelessPane : public cPane {
 public:
  // Without a parent, the window manager's main window. `back`, when given, is the owner's
  // pointer to this pane: set here, cleared when the pane goes.
  cModelessPane(UINT templateId, cModelessPane** back, CWnd* parent, CWnd* centreOver);
  ~cModelessPane() override;
  // Makes the window and shows it (pending messages dispatched first unless the parent is the
  // window manager's main window); false when the window could not be made.
  bool Create() override;
  BOOL DestroyWindow() override;
  bool IsShown() const { return m_shown; }

 protected:
  void PostNcDestroy() override;

 private:
  static CWnd* MainWindowUnless(CWnd* parent);
  cModelessPane** m_back;
  bool m_shown = false;
  bool m_pumpFirst;
};

// The enumeration callback of the mnemonic search (exported by number as 6).
BOOL CALLBACK SubDlgMnemonicProc(HWND window, LPARAM search);
