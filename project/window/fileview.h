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
#include "imagestrip.h"

class CProjectmDoc;
class CPrjFileItem;
class CPrjItem;
namespace dragwnd {
class CDragWnd;
}

namespace prjwin {

// Whether the file list leaves an item out: a file that is a compiler dependency, a parser
// dependency or a module of the debugged program is left out only when the "Don't Show" switch of
// every one of those kinds it is has been set (groups are never rows).
PFAPI bool IsHiddenItem(const CPrjItem* item);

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
  // program's modules are switched on and off through this view's list. A document made later
  // (a project made or opened after the last one was closed) is followed in its place.
  void Attach(CProjectmDoc* doc);
  void Detach();
  void SetSortColumn(int column);
  // Off, changes of the document no longer list the members again; switched on again after
  // changes, the members are listed once (a parse of the whole project refreshes at its end).
  void SetAutoRefresh(bool on);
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
  // The cell of the row pictures a row shows, with what the host tells of a module.
  int RowPicture(const CPrjFileItem& item) const;
  CPrjFileItem* ItemAt(int index) const;
  // Selects the first row (from the top, or after the previous match when `prefix` is null),
  // walking round, whose file name begins with the prefix (any case): that row alone, with the
  // caret on it. Answers its index, or -1 (nothing changed) when no row matches.
  int SelectByPrefix(const char* prefix);
  // Rows in list order by file name, for tests and the transcript.
  std::string RowNames() const;

 private:
  static LRESULT CALLBACK ViewProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT OnView(UINT, WPARAM, LPARAM);
  LRESULT OnHeader(UINT, WPARAM, LPARAM);
  void DrawRow(const DRAWITEMSTRUCT& d);
  void LoadPictures();
  void RowMetrics();
  int CompareItems(const COMPAREITEMSTRUCT& c);
  void PaintHeader(HDC dc);
  int TextWidth(HFONT font, const std::string& text) const;
  void HeaderClick(POINT pt, bool fit);
  LRESULT OnDrop(WPARAM code, dragwnd::CDragWnd* drag);
  void ShowColumnMenu(POINT pt);
  void StopFollowing();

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
  int pictureTop_ = 0;  // the picture's offset in a row, centring it
  MaskedImageStrip pictures_;
  static constexpr WORD kFvPicturesId = 103;
  int viewId_ = 0;
  int watcher_ = 0;  // told when the project's document is made anew
  bool refillPosted_ = false;
  bool autoRefresh_ = true;
  bool missedRefresh_ = false;
  int lastMatch_ = -1;          // SelectByPrefix's previous answer
  std::string lastPrefix_;  // the document changed while the refresh was off
  int pressed_ = -1;  // the header held down, -1 when none
  POINT press_{};
};

}  // namespace prjwin
