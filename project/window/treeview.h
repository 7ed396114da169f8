// The project window's left pane: the outline of the project and its sub-projects as an
// owner-drawn list box, one row per shown group entry (treerows.h) with its connector box, lines
// and name. A click makes a row's project the current one; a double-click expands or collapses a
// group; Delete on the top project asks the main window to close the project (command 5150), on
// a sub-project removes it from its parent after a question.
#pragma once

#include <windows.h>

#include <string>

#include "imagestrip.h"
#include "treerows.h"

class CProjectmDoc;

namespace prjwin {

class PFAPI TreeView {
 public:
  static constexpr int kListId = 667;
  static constexpr UINT kCloseProjectCommand = 5150;
  TreeView() = default;
  ~TreeView();
  TreeView(const TreeView&) = delete;
  TreeView& operator=(const TreeView&) = delete;

  HWND Create(HWND parent, const RECT& rect);
  // Shows the document's top level again.
  void Fill(CProjectmDoc* doc);
  // Expands a collapsed group's row, collapses an expanded one (what a double-click does).
  void Toggle(std::size_t row);
  // After a sub-project was created: the current project's group opens (with the groups above
  // it) and the rows are filled again, the other groups as they were.
  void ShowCurrentGroup();
  // The list box's button-up (through its window procedure `base`) and Delete key: see the .cpp.
  LRESULT ButtonUp(WNDPROC base, HWND list, WPARAM wp, LPARAM lp);
  void DeleteKey();
  // Files dropped on the project window: with no project open the first project file opens as
  // the project (any other file first ends the drop with "You must create a project first.");
  // with one open every file joins it, a project file only when its header is valid. Releases
  // the drop. Answers how many files were opened or added.
  int DropFiles(HDROP drop);
  // Draws the rows in `font` (the caller keeps it alive); the row height follows the font.
  void SetListFont(HFONT font);
  HWND Window() const { return hwnd_; }
  HWND List() const { return list_; }
  int RowHeight() const { return rowHeight_; }
  treerows::TreeRows& Rows() { return rows_; }
  // The shown rows' names (after the last backslash), for tests.
  std::string RowNames() const;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT On(UINT, WPARAM, LPARAM);
  void Sync();
  // A change of the project document (its watcher): the rows follow the groups.
  void DocumentChanged(const char* what);
  int watcher_ = 0;
  void DrawRow(const DRAWITEMSTRUCT& d);
  // Row height and indent from the pictures and the font's text height.
  void Metrics(int textHeight);
  HWND hwnd_ = nullptr, list_ = nullptr;
  HFONT font_ = nullptr;
  bool ownFont_ = true;
  CProjectmDoc* doc_ = nullptr;
  treerows::TreeRows rows_;
  int rowHeight_ = 18, indent_ = 19;
  MaskedImageStrip pictures_;  // bitmap 102: 2 by 3 pictures
  HBITMAP dotsBitmap_ = nullptr;  // bitmap 125, the dotted pattern
  HBRUSH dots_ = nullptr;         // the connector lines' pattern brush
};

}  // namespace prjwin
