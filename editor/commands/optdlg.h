// The options sheet "Editing/Browsing Settings": ten tabs above a page area, the pages a sheet
// mode offers, the page the sheet opens with (remembered per mode for the process), tab and
// arrow keys across the tab row, the page frame, and the option file written at close.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <vector>

#include "edoptbas.h"

class cAgent;

// Tab ids (the tab buttons' control ids).
enum eOptionTab : int {
  kTabGeneral = 102, kTabProject = 103, kTabClass = 104, kTabHierarchy = 105, kTabText = 106,
  kTabKeys = 107, kTabBackup = 108, kTabBuffer = 109, kTabDisplay = 110, kTabMember = 111,
};

// One page of the sheet: a child dialog made from its template whenever its tab is selected
// and destroyed when the tab is left. The pages that edit settings derive from it; a page of
// this class alone shows its template and stores nothing.
class cOptionPage {
 public:
  cOptionPage(int templateId, int paneId) : m_templateId(templateId), m_paneId(paneId) {}
  virtual ~cOptionPage();
  int TemplateId() const { return m_templateId; }
  int PaneId() const { return m_paneId; }
  HWND Window() const { return m_hwnd; }
  // Makes the page's window in `rect` of the sheet and shows it.
  bool Create(HWND sheet, const RECT& rect);
  void Destroy();
  // Checks and stores the page's values; false keeps the page on show.
  virtual bool ValidateData() { return true; }

 protected:
  virtual void OnInitDialog() {}
  virtual INT_PTR OnMessage(UINT, WPARAM, LPARAM) { return FALSE; }

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  int m_templateId;
  int m_paneId;
  HWND m_hwnd = nullptr;
};

class cOptionsSheet {
 public:
  // `tab`: 0 or 102 to 111; `mode`: 0 to 4; `view`: handed to the browser view pages.
  cOptionsSheet(int tab, int mode, cAgent* view = nullptr);
  ~cOptionsSheet();
  cOptionsSheet(const cOptionsSheet&) = delete;
  cOptionsSheet& operator=(const cOptionsSheet&) = delete;

  // 1 for OK, 2 for Cancel.
  INT_PTR DoModal(HWND parent = nullptr);

  int CurrentTab() const { return m_currentTab; }
  int Mode() const { return m_mode; }
  bool Hosted() const { return m_hosted; }
  // The tabs this sheet offers, in order.
  std::vector<int> OfferedTabs() const;
  cOptionPage* Page(int tab) const;
  HWND Window() const { return m_hwnd; }
  // The pane id of the page behind the current tab, when `hwnd` is the sheet (the answer the
  // pane framework gets for the active pane of the sheet).
  bool GetActivePane(HWND hwnd, int* paneId) const;

  // The tab a sheet of that mode was last left on (0 at first).
  static int RememberedTab(int mode);
  static void ForgetRememberedTabs();

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK KeyFilter(int code, WPARAM wp, LPARAM lp);
  int ChooseTabs(int asked);
  void OnInitDialog();
  void SelectTab(int tab);
  void OnPaint();
  bool OnTabKey(bool backward);
  bool OnArrowKey(UINT vk);
  void ClickTab(cTabButton* tab);
  void OnOk();
  RECT PageRect() const;
  cTabButton* TabById(int id);

  HWND m_hwnd = nullptr;
  std::array<std::unique_ptr<cOptionPage>, 10> m_pages;
  int m_currentTab = 0;
  bool m_initialising = false;
  std::array<cTabButton, 10> m_tabs;
  int m_mode = 0;
  bool m_hosted = false;
  cTabStrip m_strip{nullptr};
  cOptionPage* m_shown = nullptr;
  int m_shownTab = 0;
  cAgent* m_view;
  HHOOK m_filter = nullptr;
};

// The openers: builds the sheet, runs it and answers its result (2 when cancelled).
INT_PTR RunOptionsSheet(int tab, int mode, cAgent* view = nullptr);
// The sheet mode of a view kind: 6 and 8 give 2, 7 gives 1, 9 gives 3, 12 gives 4, others 0.
int OptionsModeOfViewKind(int kind);
