// An editor's tool bar bound to its document's undo manager: a right-button press on the Undo or
// Redo button drops down the recorded actions, most recent first; the first n rows follow the
// mouse and releasing the button undoes (or redoes) those n actions at once.
#pragma once

#include <appfw/bars.h>
#include <appfw/controls.h>
#include <appfw/window.h>

#include "rewind/rewind.h"

// The Edit menu's Undo and Redo commands.
#define UR_ID_EDIT_UNDO 57643
#define UR_ID_EDIT_REDO 57644

class PFAPI UR_CToolBar : public CToolBar {
  DECLARE_DYNAMIC(UR_CToolBar)

 public:
  explicit UR_CToolBar(UR_CActionStateHolder* holder);
  void SetStateHolder(UR_CActionStateHolder* holder) { m_pHolder = holder; }
  UR_CActionStateHolder* GetStateHolder() const { return m_pHolder; }

 protected:
  // n actions chosen in the drop-down of `id` (Undo or Redo): the manager undoes or redoes them.
  // An editor that refreshes its windows after a step overrides this to do so once for the n.
  virtual void OnActionsChosen(UINT id, int n);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  // A second press soon after the first (the bar's class takes double clicks) drops the list too.
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point) { OnRButtonDown(nFlags, point); }
  DECLARE_MESSAGE_MAP()

 private:
  UR_CActionStateHolder* m_pHolder;
};

class UR_CUndoPopup;

// The popup's list: rows 0 .. count - 1 are the ones chosen.
class PFAPI UR_CListBox : public CListBox {
  DECLARE_DYNAMIC(UR_CListBox)

 public:
  explicit UR_CListBox(UR_CUndoPopup* popup) : m_pPopup(popup) {}
  int GetChosenCount() const { return m_nCount; }

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  void PostNcDestroy() override {}
  DECLARE_MESSAGE_MAP()

 private:
  friend class UR_CUndoPopup;
  int RowAt(CPoint point) const;
  void SetCount(int count);

  UR_CUndoPopup* m_pPopup;
  int m_nCount = 0;
  BOOL m_bTracking = FALSE;
  int m_nItemHeight = 0;
};

class PFAPI UR_CUndoPopup : public CWnd {
  DECLARE_DYNAMIC(UR_CUndoPopup)

 public:
  UR_CUndoPopup();
  ~UR_CUndoPopup() override;

  // Shows the descriptions at the cursor's screen position and answers the number of actions
  // chosen (0: cancelled) once the popup closed.
  static int Run(CPoint cursor, const CStringList& descriptions);

  // The label under the list: "Cancel", "1 action", "%d actions".
  static CString LabelFor(int count);

  void Close(BOOL keepCount);
  BOOL IsClosing() const { return m_bClosed; }
  void CountChanged(int oldCount, int newCount);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  void PostNcDestroy() override {}
  DECLARE_MESSAGE_MAP()

 private:
  CStringArray m_descriptions;
  int m_nChosen = 0;
  BOOL m_bClosed = FALSE;
  CRect m_rectLabel;
  CRect m_rectList;
  int m_nFontHeight = 0;
  UR_CListBox m_list;
};
