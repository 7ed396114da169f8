// The project window's file view: the column header strip over the owner-drawn, sorted,
// multi-select file list box, showing the members of the document's current project in the
// columns of its layout. The list sorts through the rows' comparison (ties in insertion order),
// selects by typed prefix, re-sorts when a header is clicked and fits a column to its entries when
// a grip is double-clicked.
#pragma once

#include <windows.h>

#include <string>

#include "columnlayout.h"
#include "filecolumns.h"

class CProjectmDoc;
class CPrjFileItem;
namespace dragwnd {
class CDragWnd;
}

namespace prjwin {

class PFAPI FileView {
 public:
  static constexpr int kListId = 666;
  static constexpr int kHeaderId = 9124;
  static constexpr UINT_PTR kTypingTimer = 103;

  FileView();
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Creates the view as a child of `parent`; the layout is read from `iniPath` (empty: defaults).
  HWND Create(HWND parent, const RECT& rect, const std::string& iniPath);
  // Writes the layout back (also done when the window goes).
  void SaveLayout();
  // Lists the members of the document's current project again.
  void Fill(CProjectmDoc* doc);
  // Follows the document: each burst of changes lists the members again once; the debugged
  // program's modules are switched on and off through this view's list.
  void Attach(CProjectmDoc* doc);
  void Detach();
  void SetSortColumn(int column);
  // The fonts: the list's and the one the sort column's title is drawn with.
  void SetFonts(HFONT list, HFONT sortTitle);
  // Only the list font (the caller keeps it alive); rows and header follow its height.
  void SetListFont(HFONT list);

  HWND Window() const { return hwnd_; }
  HWND List() const { return list_; }
  HWND Header() const { return header_; }
  ColumnLayout& Layout() { return layout_; }
  int HeaderHeight() const;
  int RowHeight() const { return rowHeight_; }
  CPrjFileItem* ItemAt(int index) const;
  // Rows in list order by file name, for tests and the transcript.
  std::string RowNames() const;

 private:
  static LRESULT CALLBACK ViewProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT OnView(UINT, WPARAM, LPARAM);
  LRESULT OnHeader(UINT, WPARAM, LPARAM);
  void DrawRow(const DRAWITEMSTRUCT& d);
  int CompareItems(const COMPAREITEMSTRUCT& c);
  void PaintHeader(HDC dc);
  int TextWidth(HFONT font, const std::string& text) const;
  void HeaderClick(POINT pt, bool fit);
  LRESULT OnDrop(WPARAM code, dragwnd::CDragWnd* drag);
  void ShowColumnMenu(POINT pt);

  HWND hwnd_ = nullptr, list_ = nullptr, header_ = nullptr;
  HFONT font_ = nullptr, sortFont_ = nullptr;
  bool ownFonts_ = false;  // both fonts are this view's
  bool ownSortFont_ = false;  // only the sort title's font is (after SetListFont)
  ColumnLayout layout_;
  std::string iniPath_;
  CProjectmDoc* doc_ = nullptr;
  filecols::TypeAhead typing_;
  int rowHeight_ = 16;
  int textHeight_ = 13;
  int viewId_ = 0;
  bool refillPosted_ = false;
  int pressed_ = -1;  // the header held down, -1 when none
  POINT press_{};
};

}  // namespace prjwin
