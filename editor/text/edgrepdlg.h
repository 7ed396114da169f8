// The Global Find dialog: the pattern with its options, the scope (the current project, the files
// currently listed, the files matching the criteria) and the walker's criteria (file names,
// directory, sub-directories, date and time relations, the attribute filters), over
// sGlobalFindFields. The regional settings (section "intl": "s1159", "s2359", "iTime", "iDate")
// are read once per dialog.
//
// Its controls are laid out by the dialog itself until the editor's resources carry template
// 20035; "&Browse..." runs the classic open dialog on the directory chooser's template (20014).
#pragma once

#include <windows.h>

#include <string>

#include "edgrep.h"

class cGlobalFindDialog {
 public:
  explicit cGlobalFindDialog(cFindInFilesWalker* walker, sGlobalFindHistories* histories = nullptr);
  ~cGlobalFindDialog();
  cGlobalFindDialog(const cGlobalFindDialog&) = delete;
  cGlobalFindDialog& operator=(const cGlobalFindDialog&) = delete;

  // What the view sets before the dialog runs and reads after OK (the request gets the pattern
  // and its options).
  sGlobalFindFields fields;
  sSearchRequest request;

  // Runs the dialog modally: IDOK or IDCANCEL.
  int DoModal(HWND owner);
  // Opens it without a loop of its own (the caller's messages drive it); Result() stays 0 until
  // OK or Cancel ends it.
  bool Create(HWND owner);
  HWND Window() const { return m_hwnd; }
  int Result() const { return m_result; }
  // The dialog's OK and Cancel, as their buttons run them.
  void OnOK();
  void OnCancel();

  // The ids of the month, day and year boxes in the order "iDate" gives.
  int MonthId() const { return m_monthId; }
  int DayId() const { return m_dayId; }
  int YearId() const { return m_yearId; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Build();
  void LoadControls();
  void ReadControls();
  void UpdateEnables();
  void Browse();
  void End(int result);
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }

  cFindInFilesWalker* m_walker;
  sGlobalFindHistories* m_histories;
  // Without histories of the caller's: copies of the editor-wide lists (find-in-files file names
  // and directories, search patterns), read when the dialog opens and written back.
  sGlobalFindHistories m_shared;
  bool m_usesShared;
  void StoreSharedHistories();
  HWND m_hwnd = nullptr;
  int m_result = 0;
  std::string m_am = "AM", m_pm = "PM";
  bool m_hour24 = false;
  int m_monthId = 532, m_dayId = 534, m_yearId = 533;
};
