// The virtual list box: a list window that stores no rows, only their count, the selection, the
// caret and what is scrolled into view. Each visible row is drawn on demand: the window sends
// WM_DRAWITEM for it to its parent, the class library reflects the message back to the list's
// OnChildNotify, and the subclass's DrawItem draws the row. The parent must therefore be a window
// of the class library; with a plain parent no rows are drawn and the parent's own answer to
// WM_CTLCOLORLISTBOX gives the background.
//
// Row operations answer 0 on success and -1 for a rejected row unless they say otherwise.
#pragma once

#include <windows.h>

#include "appfw/window.h"

class cVListBox;

// The joined bit of a drawn row's itemState: the row above is selected (or framed) as well.
constexpr UINT kVListJoined = 0x0100;

// One block of the selection set: up to 256 row numbers in ascending order. The blocks of a chain
// follow each other in ascending order, so the whole set is one ascending sequence.
struct sVListSelBlock {
  sVListSelBlock* next;
  sVListSelBlock* prev;
  int count;
  int rows[256];
};

// The model half of the virtual list box: paging, the selection set and the repaint marks.
class cVListState {
 public:
  explicit cVListState(cVListBox* window);
  ~cVListState();
  cVListState(const cVListState&) = delete;
  cVListState& operator=(const cVListState&) = delete;
  void Init();

  // Layout and scrolling.
  void ComputePageSize(BOOL horizontalComing);
  void ComputeScrollNeeds(BOOL* vertical, BOOL* horizontal);
  void UpdateScrollBars(BOOL* verticalChanged, BOOL* horizontalChanged);
  int HitTest(int screenY);
  void DragTo(WPARAM keyState, LPARAM clientPoint);

  // Repaint marks.
  void MarkRowDirty(int row);
  void ClearDirtyRows();
  BOOL IsMarked(int index) const { return !marks || (index >= 0 && index < markCount && marks[index]); }

  // Selection set.
  void Select(int row, BOOL select, BOOL ctrl, BOOL shift);
  void AddToSet(int row);
  void RemoveFromSet(int row);
  BOOL IsInSet(int row);
  void ExtendSelection(int row);
  void ShiftRows(int from, int delta);
  int CopySet(int* out, int max) const;
  BOOL FindInSet(int row, sVListSelBlock** block, int* index);
  void InsertIntoBlock(int row, sVListSelBlock* block, int index);
  void UncountBlock(sVListSelBlock* block);
  void FreeBlocks(sVListSelBlock* first);
  // Every block after the first freed, the first emptied (its visible rows marked).
  void EmptySet();

  cVListBox* window;
  int selectionMode = 1;  // 1 multiple (extended), 2 single, others select nothing
  BOOL grid = FALSE;
  int pageRows = 0;
  int topRow = 0;
  int caretRow = 0;
  int rowCount = 0;
  int selectedCount = 0;
  BOOL vertShown = FALSE;
  BOOL horzShown = FALSE;
  short contentWidth = 0;
  short minContentWidth = 0;
  BOOL hasFocus = FALSE;
  BOOL redraw = TRUE;
  WORD rowHeight = 40;
  WORD horzStep = 0;
  sVListSelBlock* selection = nullptr;
  int anchorRow = 0;
  int rangeStart = 0;
  int rangeEnd = 0;
  int* marks = nullptr;
  int markCount = 0;

 private:
  void ClientRect(RECT* rc) const;
  sVListSelBlock* NewBlock();
  void UnlinkBlock(sVListSelBlock* block);
  // The last block of the chain, so that rows added in ascending order need no walk.
  sVListSelBlock* tail_ = nullptr;
  // The block used last: a walk for a row at or after its first row may start there, since
  // every block before it ends below the row.
  sVListSelBlock* hint_ = nullptr;
  sVListSelBlock* WalkStart(int row) const {
    return hint_ && hint_->count > 0 && hint_->rows[0] <= row ? hint_ : selection;
  }
};

// The registered message a list sends its own window after a keyboard caret move.
UINT VListSelChangeMessage();
// Its number once registered (every list box registers it when made), for message maps.
extern UINT g_vlistSelChangeMessage;

class cVListBox : public CWnd {
 public:
  cVListBox();
  ~cVListBox() override;

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT item);
  virtual void DeleteItem(LPDELETEITEMSTRUCT item);

  void SetSelectionMode(int mode, BOOL grid, BOOL repaint);
  void SetRowHeight(int ignored, int height);
  int GetRowHeight() const { return m_state->rowHeight; }
  void SetHorizontalStep(int pixels);
  void SetHorizontalExtent(int width);
  void SetMinHorizontalExtent(int width);

  int GetCount() const { return m_state->rowCount; }
  int InsertRow(int row, int ignored = 0);
  int AddRow();
  int DeleteRow(int row);
  void ResetContent();

  int GetTopIndex() const { return m_state->topRow; }
  int SetTopIndex(int row);
  int GetPageSize() const { return m_state->pageRows; }
  int GetCaretIndex() const { return m_state->caretRow; }
  int SetCaretIndex(int row, BOOL scroll);
  int GetItemRect(int row, RECT* out) const;

  int GetCurSel() const { return m_state->selectedCount == 0 ? -1 : m_state->caretRow; }
  int GetSel(int row) const;
  int SetSel(int row, BOOL select);
  int SelItemRange(BOOL select, int first, int last);
  int GetSelCount() const { return m_state->selectedCount; }
  int GetSelItems(int max, int* out) const { return m_state->CopySet(out, max); }
  int SelectRowAtPoint(const POINT* client, BOOL select);

  void PaintRows(CDC* dc);

  cVListState* GetState() const { return m_state; }
  BOOL HasSunkenFrame() const { return m_sunkenFrame; }

  // Handlers (public so that subclasses' maps and tests can reach them).
  afx_msg LRESULT OnSetRedraw(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT cs);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnPaint();
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg int OnCreate(LPCREATESTRUCT cs);

  void TrackButton(UINT flags, POINT point, UINT message);

 protected:
  cVListState* m_state;
  BOOL m_pendingKeyFlag = FALSE;  // nothing in the library sets it; kept for subclasses
  int m_pendingKey = -1;
  BOOL m_sunkenFrame = FALSE;

 private:
  void FillBlank(HDC dc, int top, HBRUSH brush);
  void DrawSunkenFrame();
  void PaintOrClearMarks();
  DECLARE_MESSAGE_MAP()
};
