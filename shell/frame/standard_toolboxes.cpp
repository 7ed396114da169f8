// The standard toolboxes (see standard_toolboxes.h).
#include "standard_toolboxes.h"

#include <cstdio>

#include "childwin.h"
#include "concierge.h"
#include "debugtoolbox.h"
#include "dragdrop.h"
#include "toolboxwin.h"
#include "views_popup.h"
#include "viewcmdtable.h"
#include "wnclass.h"
#include "workspace_sets.h"
#include "workspace_toolbox.h"
#include "workspace_views.h"
#include "workspace_windows.h"

namespace atrium::StandardToolboxes {
namespace {

struct StdBox {
  UINT toggleId;
  int slot;  // its layout among the five of a workspace set
  ToolboxWin::ToolboxDef def;
  ToolboxWin::Toolbox* box = nullptr;
  HWND window = nullptr;  // the toolbox's window (the toolbox exists while it names it)
};

StdBox g_sbDebug{228, 0, {}, nullptr}, g_sbBuild{229, 1, {}, nullptr}, g_sbViews{227, 4, {}, nullptr};

// The toolbox's layout in the current workspace set.
Toolbox::ToolboxPlacement* SbPlacement(const StdBox& b) {
  return Workspace::Placement(Workspace::CurrentNumber(), b.slot);
}
HWND g_sbMain = nullptr;
DebugHooks g_sbDebugHooks;
HWND g_sbSourceWindowNone() { return nullptr; }
HWND (*g_sbSourceWindow)() = g_sbSourceWindowNone;
std::vector<PlugInView> (*g_sbPlugInSource)() = nullptr;
std::vector<PlugInView> g_sbPlugIns;
bool g_sbPlugInsAppended = false;

// One button per registered plug-in view after the built-in ones: its name as the tip, dragged,
// in a group of its own, with a marked state, the plug-in view's number and its own bitmaps.
void SbAppendPlugInButtons(ToolboxWin::ToolboxDef& def) {
  if (!g_sbPlugInsAppended) {
    g_sbPlugInsAppended = true;
    if (g_sbPlugInSource) g_sbPlugIns = g_sbPlugInSource();
    if (g_sbPlugIns.size() > 4) g_sbPlugIns.resize(4);
  }
  static const DWORD kHelp[4] = {241, 242, 216, 216};
  for (size_t i = 0; i < g_sbPlugIns.size(); ++i) {
    const PlugInView& v = g_sbPlugIns[i];
    ToolboxWin::ToolboxButtonDef d{};
    d.tip = v.name.c_str();
    d.drag = true;
    d.groupBreak = true;
    d.help = kHelp[i];
    d.viewKind = v.kind;
    d.shownByDefault = true;
    d.marked = true;
    d.preloaded = v.bitmaps;
    d.plugInView = static_cast<int>(i) + 1;
    def.buttons.push_back(d);
  }
}

bool SbIsPlugInKind(int kind) { return kind >= 20 && kind <= 23; }

// A dragged Views button shows the drag cursor of its kind, a plug-in view's button its view's.
bool SbViewsDragFeedback(int id) {
  const auto& buttons = g_sbViews.def.buttons;
  if (id < 1 || id > static_cast<int>(buttons.size())) return false;
  const int plugIn = buttons[id - 1].plugInView;
  HCURSOR cursor = plugIn >= 1 && plugIn <= static_cast<int>(g_sbPlugIns.size())
                       ? g_sbPlugIns[plugIn - 1].cursor
                       : WnClass::DragCursor(buttons[id - 1].viewKind);
  if (cursor) SetCursor(cursor);
  return true;
}

// The drop point less 16 pixels with the rectangle kept on the screen.
void SbClipAtDrop(POINT screen, int* x, int* y, int* w, int* h) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  *x = screen.x - 16;
  *y = screen.y - 16;
  if (*x + *w > sw) *w = sw - *x - 1;
  if (*y + *h > sh) *h = sh - *y - 1;
}

// A new window of a plug-in view: in the place of the view it was dropped on (which is hidden),
// or at the drop point with the kind's default size.
void SbOpenPlugInAtDrop(int kind, HWND target, POINT screen) {
  Workspace::WindowEntry e = Workspace::DefaultEntry(kind, GetSystemMetrics(SM_CXSCREEN));
  if (target) {
    RECT r;
    GetWindowRect(target, &r);
    e.place.x = static_cast<int16_t>(r.left);
    e.place.y = static_cast<int16_t>(r.top);
    e.place.width = static_cast<int16_t>(r.right - r.left);
    e.place.height = static_cast<int16_t>(r.bottom - r.top);
    e.place.invisible = 0;
    ShowWindow(target, SW_HIDE);
  } else {
    int x, y, w = e.place.width, h = e.place.height;
    SbClipAtDrop(screen, &x, &y, &w, &h);
    e.place.x = static_cast<int16_t>(x);
    e.place.y = static_cast<int16_t>(y);
    e.place.width = static_cast<int16_t>(w);
    e.place.height = static_cast<int16_t>(h);
    e.place.invisible = 0;
  }
  Workspace::OpenWindow(kind, &e);
}

ToolboxWin::ToolboxDef SbDef(const char* title, DWORD help, const std::vector<DebugToolbox::ButtonDef>& buttons,
                             bool drag) {
  ToolboxWin::ToolboxDef def;
  def.title = title;
  def.help = help;
  for (const auto& b : buttons) {
    ToolboxWin::ToolboxButtonDef d{};
    std::snprintf(d.name, sizeof d.name, "%s", b.name);
    d.tip = b.tip;
    d.drag = drag;
    d.groupBreak = b.groupBreak;
    d.code = b.code;
    d.menuCommand = b.menuCommand;
    d.help = b.help;
    d.viewKind = b.viewKind;
    d.shownByDefault = true;
    d.marked = b.marked;
    def.buttons.push_back(d);
  }
  return def;
}

// Outside the C and C++ edition the Views toolbox has no buttons for the views that edition lacks
// (the limited edition lacks more), the toolbox fitted once after the last.
void SbTrimViewsForEdition() {
  const ViewFlags& f = WnClass::Flags();
  if (f.cppEdition || !g_sbViews.box) return;
  std::vector<int> gone;
  if (f.limitedEdition) gone = {3, 4, 5, 6, 9};  // Call, Data, Inspector, Thread, Breakpoint
  for (int i : {2, 7, 8, 10, 11, 12, 13, 15}) gone.push_back(i);  // Function ... Command
  for (size_t k = 0; k < gone.size(); ++k)
    ToolboxWin::SetButtonAvailable(g_sbViews.box, gone[k], false, k + 1 == gone.size());
}

void SbDebugCommand(int id, HWND, int notification) {
  if (notification != 0) return;
  const ViewFlags& f = WnClass::Flags();
  DebugToolbox::State s;
  s.helpMode = f.helpMode;
  s.running = f.running;
  s.debugMode = f.debugMode;
  s.commandMode = f.commandMode;
  s.programLoaded = f.programLoaded;
  s.buildInProgress = IsBuildInProgress() != 0;
  s.javaBrowse = f.javaBrowse;
  s.currentKind = WnClass::CurrentKind();
  s.javaProjectInJavaEdition = f.javaProject && f.javaEdition;
  s.sourceViewExists = g_sbSourceWindow && g_sbSourceWindow() != nullptr;
  // The editor's source windows are no view windows of the shell's and never become its current
  // view: with one open, the breakpoint buttons act on it unless a data, assembly or procedure
  // view (whose breakpoints they set otherwise) is current.
  if (s.sourceViewExists && s.currentKind != 5 && s.currentKind != 8 && s.currentKind != 10) s.currentKind = 6;
  DebugToolbox::Click c = DebugToolbox::OnClick(id - 1, s);
  if (c.beep) MessageBeep(MB_ICONEXCLAMATION);
  if (c.mainCommand && g_sbMain) SendMessageA(g_sbMain, WM_COMMAND, c.mainCommand, 0);
  if (c.pluginCommand && s.sourceViewExists) {
    // The breakpoint commands are the source window's own (the editor knows the caret line).
    HWND source = g_sbSourceWindow();
    if (g_sbDebugHooks.sourceCommand) g_sbDebugHooks.sourceCommand(c.pluginCommand, source);
    if (c.activateSource) SetActiveWindow(source);
  } else if (c.code == 3 || c.code == 7 || c.code == 11 || c.code == 1 || c.code == 2) {
    // The run commands of the buttons are the main window's.
    if (c.executing && g_sbDebugHooks.stateText) g_sbDebugHooks.stateText("executing");
    const UINT command = c.code == 3 ? 304 : (c.code == 11 || c.code == 2) ? 312 : 308;
    if (g_sbMain) SendMessageA(g_sbMain, WM_COMMAND, command, 0);
  } else if (c.code >= 0) {
    ViewCmdTable::Run(c.code);
  }
  if (c.flush) ViewMgr::FlushAndUpdate();
}

void SbBuildCommand(int id, HWND, int notification) {
  const int previous = getPromptForBuildAtRun();
  if (notification != 0) return;
  const auto& buttons = DebugToolbox::BuildButtons();
  if (id < 1 || id > static_cast<int>(buttons.size())) return;
  const int code = buttons[id - 1].code;
  if (WnClass::Flags().helpMode) return;
  UINT command = BuildCommand(code);
  if (code == 104) setPromptForBuildAtRun(0);
  if (command && BuildAllowed(command, WnClass::Flags().debugMode)) {
    if (g_sbMain) SendMessageA(g_sbMain, WM_COMMAND, command, 0);
  } else {
    MessageBeep(static_cast<UINT>(-1));
  }
  setPromptForBuildAtRun(previous);
}

// ---- Dragging a Views button out: the kind's window moves onto a view or to the drop point ----

bool SbViewsBeginDrag(int id) { return id >= 1; }

// Shown where it was placed, normal, and active.
void SbViewsShowMoved(HWND w, const RECT& r) {
  MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ChildWin::ShowPlaced(w, SW_SHOWNORMAL);
  SetActiveWindow(w);
}

// A new window of the kind: in the place of the view it was dropped on (which is hidden), or at
// the drop point less 16 pixels with the kind's default size, kept on the screen.
void SbOpenAtDrop(int kind, HWND target, POINT screen) {
  RECT r;
  if (target) {
    GetWindowRect(target, &r);
    ShowWindow(target, SW_HIDE);
  } else {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const bool source = kind == 6;
    int w = sw <= 700 ? 400 : sw <= 1000 ? (source ? 500 : 500) : (source ? 550 : 510);
    int h = sw <= 700 ? 200 : sw <= 1000 ? (source ? 400 : 250) : (source ? 450 : 250);
    const int x = screen.x - 16, y = screen.y - 16;
    if (x + w > sw) w = sw - x - 1;
    if (y + h > sh) h = sh - y - 1;
    r = RECT{x, y, x + w, y + h};
  }
  OpenNewSrcWindowEx("", &r);
}

int SbViewsEndDrag(int id, int dragData, HWND button, WPARAM, POINT client) {
  const int kind = ViewsButtonKind(id);
  if (kind == 0) return 0;
  HWND dragged = WorkspaceViews::WindowOfKind(kind, dragData);
  POINT screen = client;
  ClientToScreen(button, &screen);
  // A drop on the button, its toolbox or another of its buttons is refused.
  HWND box = GetParent(button);
  HWND under = WindowFromPoint(screen);
  if (under == button || under == box || (under && GetParent(under) == box)) return 0;
  // The view under the drop point, found as a drag between the views finds its target.
  HWND target = DragDrop::FindTarget(button, client.x, client.y);
  if (!dragged) {
    // No window of the kind to move: a source or plug-in view window opens at the drop.
    if (SbIsPlugInKind(kind)) {
      SbOpenPlugInAtDrop(kind, target, screen);
      return 1;
    }
    if (kind != 6) return 0;
    SbOpenAtDrop(kind, target, screen);
    return 1;
  }
  if (target && target != dragged) {
    // In the place of the view it was dropped on, which is hidden.
    RECT r;
    GetWindowRect(target, &r);
    ShowWindow(target, SW_HIDE);
    SbViewsShowMoved(dragged, r);
    return 1;
  }
  // At the drop point less 16 pixels, kept on the screen.
  RECT wr;
  GetWindowRect(dragged, &wr);
  int x, y, w = wr.right - wr.left, h = wr.bottom - wr.top;
  SbClipAtDrop(screen, &x, &y, &w, &h);
  SbViewsShowMoved(dragged, RECT{x, y, x + w, y + h});
  return 1;
}

void SbViewsCommand(int id, HWND, int notification) {
  // A single click is the start and end of a drag; the view opens on a double click.
  if (notification == 0) return;
  const int kind = ViewsButtonKind(id);
  if (kind == 0) return;
  if (kind == 6) {
    OpenNewSrcWindow("");
    return;
  }
  if (SbIsPlugInKind(kind)) {
    // A new window of the plug-in view.
    Workspace::OpenWindow(kind, nullptr);
    return;
  }
  for (UINT gotoId = 205; gotoId <= 257; ++gotoId)
    if (WorkspaceViews::KindOfGotoId(gotoId) == kind) {
      WorkspaceViews::GotoView(gotoId);
      return;
    }
}

StdBox* SbFind(UINT toggleId) {
  for (StdBox* b : {&g_sbDebug, &g_sbBuild, &g_sbViews})
    if (b->toggleId == toggleId) return b;
  return nullptr;
}

bool SbIsFloating(HWND w) { return ToolboxWin::IsFloating(w); }

}  // namespace

UINT BuildCommand(int code) {
  switch (code) {
    case 100:
      return 5180;
    case 101:
      return 5350;
    case 102:
      return 5500;
    case 103:
      return 5370;
    case 104:
      return 6050;
    default:
      return 0;
  }
}

bool BuildAllowed(UINT command, bool debugMode) { return !debugMode || command == 5350 || command == 5500; }

void CreateAll(HINSTANCE instance, HWND mainWindow) {
  g_sbMain = mainWindow;
  ToolboxWin::Init(instance, mainWindow);
  g_sbDebug.def = SbDef("Debug", 23001, DebugToolbox::DebugButtons(), false);
  g_sbDebug.def.onCommand = SbDebugCommand;
  g_sbBuild.def = SbDef("Build", 5251, DebugToolbox::BuildButtons(), false);
  g_sbBuild.def.onCommand = SbBuildCommand;
  g_sbViews.def = SbDef("Views", 227, DebugToolbox::ViewsButtons(), true);
  SbAppendPlugInButtons(g_sbViews.def);
  g_sbViews.def.onCommand = SbViewsCommand;
  g_sbViews.def.beginDrag = SbViewsBeginDrag;
  g_sbViews.def.endDrag = SbViewsEndDrag;
  g_sbViews.def.dragFeedback = SbViewsDragFeedback;
  g_sbViews.def.hasCornerAction = ViewsToolbox::HasCornerAction;
  g_sbViews.def.cornerAction = ViewsToolbox::CornerAction;
  g_sbViews.def.drawItem = ViewsToolbox::DrawItem;
  // Each toolbox stands where the current workspace set keeps it.
  HWND windows[4] = {};
  int n = 0;
  for (StdBox* b : {&g_sbDebug, &g_sbBuild, &g_sbViews}) {
    b->box = ToolboxWin::Create(SbPlacement(*b), &b->def);
    b->window = b->box ? b->box->toolBarHandle : nullptr;
    if (b->box) windows[n++] = b->window;
  }
  SbTrimViewsForEdition();
  // The Workspace toolbox stands where the current workspace set keeps it (the top dock at first).
  WorkspaceToolbox::SetMainWindow(mainWindow);
  if (ToolboxWin::Toolbox* ws =
          WorkspaceToolbox::Create(Workspace::Placement(Workspace::CurrentNumber(), Workspace::kWorkspaceToolboxSlot)))
    windows[n++] = ws->toolBarHandle;
  ChildWin::SetToolboxes(windows, SbIsFloating);
  WnClass::SetToolboxWindows(windows);
}

void InvalidateViews() { ToolboxWin::Invalidate(g_sbViews.box); }

void SetViewsButtonAvailable(int index, bool available, bool refit) {
  ToolboxWin::SetButtonAvailable(g_sbViews.box, index, available, refit);
}

void SetDebugHooks(const DebugHooks& hooks) {
  g_sbDebugHooks = hooks;
  g_sbSourceWindow = hooks.sourceWindow ? hooks.sourceWindow : g_sbSourceWindowNone;
}

void SetPlugInSource(std::vector<PlugInView> (*source)()) {
  g_sbPlugInSource = source;
  g_sbPlugIns.clear();
  g_sbPlugInsAppended = false;
}

HBITMAP PlugInPicture(int kind) {
  for (const PlugInView& v : g_sbPlugIns)
    if (v.kind == kind) return v.bitmaps[3];
  return nullptr;
}

int ViewsButtonKind(int id) {
  const auto& buttons = g_sbViews.def.buttons;
  if (id < 1 || id > static_cast<int>(buttons.size())) return 0;
  return buttons[id - 1].viewKind;
}

void ApplyWorkspace() {
  for (StdBox* b : {&g_sbDebug, &g_sbBuild, &g_sbViews})
    if (b->box && ToolboxWin::FromWindow(b->window) == b->box) ToolboxWin::ApplyPlacement(b->box, SbPlacement(*b));
}

void DestroyAll() {
  WorkspaceToolbox::Destroy();
  ViewsToolbox::FreePictures();
  ToolboxWin::Shutdown();
  for (StdBox* b : {&g_sbDebug, &g_sbBuild, &g_sbViews}) b->box = nullptr;
  ChildWin::SetToolboxes(nullptr, nullptr);
}

bool Toggle(UINT id) {
  ToolboxWin::Toolbox* box = nullptr;
  if (id == 240) {
    box = WorkspaceToolbox::Object();
  } else if (StdBox* b = SbFind(id)) {
    box = b->box;
  } else {
    return false;
  }
  if (!box) return true;
  if (IsWindowVisible(box->toolBarHandle))
    ToolboxWin::Hide(box);
  else
    ToolboxWin::Show(box);
  return true;
}

HWND Window(UINT toggleId) {
  StdBox* b = SbFind(toggleId);
  return b && b->box ? b->box->toolBarHandle : nullptr;
}

Toolbox::ToolboxPlacement* Placement(UINT toggleId) {
  StdBox* b = SbFind(toggleId);
  if (!b) return nullptr;
  return b->box ? b->box->placement : SbPlacement(*b);
}

}  // namespace atrium::StandardToolboxes
