// The project window frame: a pop-up owned by the main window, painted by the window-frame
// painting library through its look, holding the project tree (left) and the file view (right)
// side by side. It keeps its place and visibility in the host's view record: closing and
// minimizing only hide it, moves and sizes are copied into the record.
#pragma once

#include <windows.h>

#include "fileview.h"
#include "framelook.h"
#include "prjframe.h"
#include "treeview.h"

class CProjectmDoc;

namespace prjwin {

// The window procedure of every window of the project window: the keyboard-menu key goes to the
// main window (class "Peerline Dbgr Class") as WM_SYSCOMMAND 0x4321; everything else to the
// window's previous procedure (0 without one).
PFAPI LRESULT CALLBACK NullWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Subclasses a window, its descendants (depth first) and its following siblings, each once.
PFAPI void SubclassWindowTree(HWND first);

class PFAPI ProjectFrame {
 public:
  static constexpr int kTreeWidth = 150;
  ProjectFrame() = default;
  ~ProjectFrame();
  ProjectFrame(const ProjectFrame&) = delete;
  ProjectFrame& operator=(const ProjectFrame&) = delete;

  // Created at the record's place (hidden when its hidden byte is set); the file view's layout is
  // kept in `iniPath`.
  HWND Create(HWND owner, prjframe::ViewPlacementRec* rec, CProjectmDoc* doc, const std::string& iniPath);
  HWND Window() const { return hwnd_; }
  TreeView& Tree() { return tree_; }
  FileView& Files() { return files_; }
  CFrameLook* Look() { return look_; }

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT On(UINT, WPARAM, LPARAM);
  void Layout(int w, int h);
  HWND hwnd_ = nullptr;
  prjframe::ViewPlacementRec* rec_ = nullptr;
  CFrameLook* look_ = nullptr;
  TreeView tree_;
  FileView files_;
};

}  // namespace prjwin
