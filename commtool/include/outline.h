// Outlines: a tree of outline levels (each a run of rows of one parent, with child levels under
// some of its rows) shown flattened into the rows of an outline list box. The list and its levels
// talk through iOutlineOwner, an interface with a base behaviour of its own (the root, routing of
// rows to their levels, find and type-ahead).
#pragma once

#include <windows.h>

#include "dlist.h"
#include "dynarray.h"
#include "str.h"
#include "vlistbox.h"

class CDC;
class CFont;
class cOutlineLevel;

// A row position: `row` is a row of a level or an absolute list row; `extra` travels unchanged.
struct sOutlineRowPos {
  int row;
  int extra;
};

// Flags of iOutlineOwner::FindRow.
enum : UINT {
  kFindPrefix = 0x01,        // the row text must start with the text (else be equal)
  kFindAfterLast = 0x02,     // start after the last found row (else at row 0)
  kFindCaseSensitive = 0x04,
  kFindAddToSelection = 0x08,
  kFindNoScroll = 0x10,
  kFindCaretOnly = 0x20,     // move the caret; the selection is not changed
};

class iOutlineOwner {
 public:
  iOutlineOwner();
  virtual ~iOutlineOwner();
  iOutlineOwner(const iOutlineOwner&) = delete;
  iOutlineOwner& operator=(const iOutlineOwner&) = delete;

  virtual void SelectRow(const sOutlineRowPos* pos, BOOL add, int unused) = 0;
  virtual void ScrollCaretToTop() = 0;
  virtual void ScrollRowToTop(const sOutlineRowPos* pos) = 0;
  virtual void SetCaretRow(const sOutlineRowPos* pos) = 0;
  virtual void GetTopRow(sOutlineRowPos* out) = 0;
  virtual void SetRowMetrics(int horizontalStep, int rowHeight) = 0;
  virtual void Reserved1(int, int) = 0;
  virtual void SetColumns(int columnCount, int at) = 0;
  virtual void SetColumnWidth(int index, int width) = 0;
  virtual void Reserved2(int, int) = 0;
  virtual void RepaintAll() = 0;
  virtual void RefreshRow(const sOutlineRowPos* pos) = 0;
  virtual int GetRowCount() = 0;
  virtual void InsertRows(int count, int at, WORD* widest) = 0;
  virtual void DeleteRows(int count, int at) = 0;
  virtual int IsRowSelected(const sOutlineRowPos* pos) = 0;
  virtual int GetSelection(sOutlineRowPos** out) = 0;
  virtual void Reserved3(int);
  virtual int SetFrameOption(int option);
  virtual void DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags);
  virtual void RowDoubleClicked(const sOutlineRowPos* pos, WORD keyFlags, const POINT* inRow);
  virtual void RowClicked(const sOutlineRowPos* pos, WORD keyFlags, const POINT* inRow);
  virtual BOOL OnTypedChar(char ch);
  virtual void EnableTypeAhead(BOOL on);
  virtual BOOL FindRow(const char* text, UINT flags);

  void SetOutline(cOutlineLevel* level);
  cOutlineLevel* GetOutline() const { return m_root; }
  // The level owning an absolute list row and the row's index in it; without a root the level is
  // null and the row comes back unchanged.
  int GetOutlineRow(int row, cOutlineLevel** level);
  const cStr& GetTypedPrefix() const { return m_prefix; }
  sOutlineRowPos GetLastFound() const { return m_lastFound; }

 protected:
  sOutlineRowPos m_lastFound{0, 0};
  BOOL m_typeAhead = FALSE;
  cStr m_prefix;
  DWORD m_lastKeyTime = 0;
  cOutlineLevel* m_root = nullptr;
  // Nothing in the library sets it: a root given to SetOutline stays its caller's to delete.
  BOOL m_ownsRoot = FALSE;
};

class cOutlineLevel {
 public:
  cOutlineLevel();
  virtual ~cOutlineLevel();
  cOutlineLevel(const cOutlineLevel&) = delete;
  cOutlineLevel& operator=(const cOutlineLevel&) = delete;

  virtual int HitTest(const sOutlineRowPos* pos, POINT* point);
  virtual void DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags);
  virtual void GetDisplayText(const sOutlineRowPos* pos, int width, cStr* text);
  virtual void GetRowText(const sOutlineRowPos* pos, cStr* text, int ignored);
  virtual void RowDoubleClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point);
  virtual void RowClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point);
  virtual void SelectRow(const sOutlineRowPos* pos, BOOL addToSelection, int ignored);
  virtual void RowSelected(const sOutlineRowPos* pos, WORD flags);

  void AttachChild(int row, cOutlineLevel* child);
  cOutlineLevel* FindChild(int row) const;
  BOOL HasChild(int row) const { return FindChild(row) != nullptr; }
  cOutlineLevel* DetachChild(int row);
  // `widest` goes to the owner, which raises it to the widest inserted text when given.
  void InsertRows(int count, int at, WORD* widest = nullptr);
  void DeleteRows(int count, int at);
  void RefreshRows(const sOutlineRowPos* pos);
  int ToAbsoluteRow(int row) const;
  int FindRow(int absoluteRow, cOutlineLevel** level);
  void AttachOwner(WORD depth, iOutlineOwner* owner);

  cOutlineLevel* GetParent() const { return m_parent; }
  iOutlineOwner* GetOwner() const { return m_owner; }
  WORD GetDepth() const { return m_depth; }
  int GetParentRow() const { return m_parentRow; }
  int GetTotalRows() const { return m_totalRows; }
  int GetRowCount() const { return m_rowCount; }
  // The child levels in ascending parent row.
  cOutlineLevel* FirstChild() const;
  cOutlineLevel* NextSibling() const;

 private:
  struct sLink : sDListNode {
    cOutlineLevel* level;
  };
  static cOutlineLevel* LevelOf(sDListNode* node) { return node ? static_cast<sLink*>(node)->level : nullptr; }
  void DetachFromParent();
  void AddTotal(int delta);

  sLink m_link;
  cOutlineLevel* m_parent = nullptr;
  cDList m_children;
  iOutlineOwner* m_owner = nullptr;
  WORD m_depth = 0;
  int m_parentRow = 0;
  int m_totalRows = 0;
  int m_rowCount = 0;
};

// The virtual list box that shows an outline, with colours, a font, columns and type-ahead.
class cOutlineListBox : public cVListBox, public iOutlineOwner {
 public:
  cOutlineListBox(int selectionMode, BOOL grid, BOOL sunkenFrame);
  ~cOutlineListBox() override;

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;

  void SelectRow(const sOutlineRowPos* pos, BOOL add, int unused) override;
  void ScrollCaretToTop() override;
  void ScrollRowToTop(const sOutlineRowPos* pos) override;
  void SetCaretRow(const sOutlineRowPos* pos) override;
  void GetTopRow(sOutlineRowPos* out) override;
  void SetRowMetrics(int horizontalStep, int rowHeight) override;
  void Reserved1(int, int) override {}
  void SetColumns(int columnCount, int at) override;
  void SetColumnWidth(int index, int width) override;
  void Reserved2(int, int) override {}
  void RepaintAll() override;
  void RefreshRow(const sOutlineRowPos* pos) override;
  int IsRowSelected(const sOutlineRowPos* pos) override;
  int GetSelection(sOutlineRowPos** out) override;
  int GetRowCount() override { return GetCount(); }
  void InsertRows(int count, int at, WORD* widest) override;
  void DeleteRows(int count, int at) override;

  void SetColors(COLORREF normalText, COLORREF normalBack, COLORREF selectedText, COLORREF selectedBack);
  CFont* SetFont(CFont* font);
  CFont* GetRowFont() const { return m_font; }
  void SetMinRowHeight(BYTE height) { m_minRowHeight = height; }
  int GetColumnCount() const { return static_cast<int>(m_columnWidths.GetCount()); }
  int GetColumnWidth(int index) const;

  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnSelChange(WPARAM wParam, LPARAM lParam);

 protected:
  void DrawRowColumns(CDC* dc, int row, const RECT* rect, UINT flags);

  COLORREF m_normalText = RGB(0, 0, 0);
  COLORREF m_normalBack = RGB(255, 255, 255);
  COLORREF m_selectedText = RGB(255, 255, 255);
  COLORREF m_selectedBack = RGB(0, 0, 0);
  HBRUSH m_backBrush = nullptr;
  CFont* m_font = nullptr;
  BYTE m_minRowHeight = 0;
  BOOL m_grid;
  cTypedArray<int> m_columnWidths;

 private:
  void RowClick(UINT flags, CPoint point, bool twice);
  DECLARE_MESSAGE_MAP()
};
