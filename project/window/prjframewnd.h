// The project window frame: a pop-up owned by the main window, painted by the window-frame
// painting library through its look, holding the project tree (left) and the file view (right)
// in the two columns of its splitter. It keeps its place and visibility in the host's view record: closing and
// minimizing only hide it, moves and sizes are copied into the record.
#pragma once

#include <windows.h>

#include "fileview.h"
#include "framelook.h"
#include "prjframe.h"
#include "splitter.h"
#include "treeview.h"

class CProjectmDoc;
namespace atrium {
struct PROJECTHOSTINFO;
}

namespace prjwin {

// Commands of the frame.
constexpr UINT kCmdFont1 = 32774;  // to 32778: the host's view fonts 0 to 4
constexpr UINT kCmdWindowList = 226;
constexpr UINT kCmdBuild = 32797, kCmdRebuildAll = 32799, kCmdLink = 32800, kCmdSettings = 32803, kCmdEditProject = 32807;
constexpr UINT kCmdUpdateAll = 32808, kCmdParseAll = 32809, kCmdStopParse = 32811;
constexpr UINT kCmdVcsFirst = 32812, kCmdVcsLast = 32817;

// The caption buttons' pictures the frame hands to the frame painter, from this library's
// resources: the element bits (close, minimize, maximize, restore), then the resource ids up in
// the newer and the older look, pressed in the newer and the older look.
struct CaptionButtonPictures {
  uint16_t element;
  WORD upNew, upOld, downNew, downOld;
};
PFAPI extern const CaptionButtonPictures kCaptionButtonPictures[4];
// The context-help cursor's resource id.
constexpr WORD kHelpCursorId = 31009;

// Context help on the project window's own windows: while the host is in its context-help mode,
// clicks, keys and commands ask for help instead of acting. The suspension brackets the window's
// own prompts. The filter answers true for a consumed message.
PFAPI bool ContextHelpFilter(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI void SuspendContextHelp();
PFAPI void ResumeContextHelp();
// The host record the frame asks for help, colours and the free rectangle (null: none).
PFAPI void SetFrameHost(atrium::PROJECTHOSTINFO* host);
PFAPI atrium::PROJECTHOSTINFO* FrameHost();

// The window procedure of every window of the project window: the keyboard-menu key goes to the
// main window (class "Peerline Dbgr Class") as WM_SYSCOMMAND 0x4321; everything else to the
// window's previous procedure (0 without one).
PFAPI LRESULT CALLBACK NullWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Subclasses a window, its descendants (depth first) and its following siblings, each once.
PFAPI void SubclassWindowTree(HWND first);

class PFAPI ProjectFrame {
 public:
  // The tree's column starts this wide (the user moves the splitter's bar).
  static constexpr int kTreeWidth = 120;
  ProjectFrame() = default;
  ~ProjectFrame();
  ProjectFrame(const ProjectFrame&) = delete;
  ProjectFrame& operator=(const ProjectFrame&) = delete;

  // Created at the record's place (hidden when its hidden byte is set); the file view's layout is
  // kept in `iniPath`.
  // `menu` becomes the frame's menu bar (the frame owns it from then on).
  HWND Create(HWND owner, prjframe::ViewPlacementRec* rec, CProjectmDoc* doc, const std::string& iniPath,
              HMENU menu = nullptr);
  HWND Window() const { return hwnd_; }
  // 1 while the frame is the active window.
  int Active() const { return active_; }
  // The frame's menu bar (painted by the frame painter, or the window's own).
  HMENU Menu() const;
  // The fonts the panes are made with (before Create; not owned): the list font and the sort
  // column title's (null: the list font).
  void SetInitialFonts(HFONT list, HFONT sortTitle) {
    initialList_ = list;
    initialSort_ = sortTitle;
  }
  // Gives both panes the list font (not owned; the caller keeps it alive).
  void SetListFont(HFONT font);
  // The state the commands' update handlers read, as it stands now.
  prjframe::FrameState CurrentState() const;
  // The frame's command handler (also what its menus and accelerators reach).
  void Command(UINT id);
  TreeView& Tree() { return tree_; }
  SplitterWnd& Splitter() { return splitter_; }
  FileView& Files() { return files_; }
  CFrameLook* Look() { return look_; }

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT On(UINT, WPARAM, LPARAM);
  void Layout(int w, int h);
  void UpdateMenu(HMENU popup);
  bool TreeHasFocus() const;
  // A command's state: the project list's rules while it has the focus, then the frame's.
  int Enabled(UINT id, const prjframe::FrameState& st) const;
  HWND hwnd_ = nullptr;
  HMENU menu_ = nullptr;
  HFONT initialList_ = nullptr, initialSort_ = nullptr;
  int active_ = 0;
  CProjectmDoc* doc_ = nullptr;
  int docViewId_ = 0;  // the frame's own view of doc_ (it hears the document go)
  prjframe::ViewPlacementRec* rec_ = nullptr;
  CFrameLook* look_ = nullptr;
  SplitterWnd splitter_;
  TreeView tree_;
  FileView files_;
};

}  // namespace prjwin
