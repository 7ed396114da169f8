// The host records handed to the project manager, the editor bridge and the environment services,
// and the shell's entry points they hold. The records and everything they point to live in static
// storage for the whole run.
//
// The views whose windows the editor makes (the registered plug-in views, the editor's source and
// message views) have their records here: the placement record the editor is handed and writes
// while the view lives, and the view record the editor attaches to the window.
//
// The workspaces make the project window through the project manager, and the work area is the one
// the toolbox docks leave. The services' title-bar layout has nothing to do in this environment
// and answers 0 (the views carry the system's caption, no title bar of their own), as does the
// services' entry that answers 0 by definition.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <list>
#include <vector>

#include "caption.h"
#include "childwin.h"
#include "colors.h"
#include "concierge.h"
#include "classwin.h"
#include "debugrun.h"
#include "dragdrop.h"
#include "envoptions.h"
#include "liaison.h"
#include "roster.h"
#include "shell.h"
#include "standard_toolboxes.h"
#include "toolboxwin.h"
#include "viewkinds.h"
#include "viewcmdtable.h"
#include "viewfonts.h"
#include "viewpaint.h"
#include "workspace_views.h"
#include "workspace_windows.h"
#include "workspace_sets.h"

namespace atrium {
namespace HostLink {

PROJECTHOSTINFO projectHostInfo;
WORD projectHostVersion = kHostInterfaceVersion;  // lies behind the record
sHostRecord hostRecord;
WORD hostRecordVersion = kHostInterfaceVersion;
sIDEServices ideServices;
PlugInRegistration plugInRegistration;

namespace {

bool UpdateCaption(bool force);

char g_statusText[260];
char g_statusText255[256];

intptr_t Nothing(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

// The debugger's state shown in brackets after " <debugging>".
char g_stateText[32];

// What the caption tells: the project and its configuration, or the program being debugged.
TitleBar::CaptionInput CaptionState() {
  TitleBar::CaptionInput in;
  in.product = g.caption;
  in.debugMode = g.debugMode != 0;
  in.projectOpen = g.projectOpen != 0;
  in.stateText = g_stateText;
  if (in.projectOpen) {
    char name[261] = {};
    GETPROJECTNAME(name);
    in.projectName = name;
    in.projectDebug = Settings::IsProjectDebug();
    in.targetType = GETPROJECTTYPE();
  }
  // The loaded program as the debugger knows it (with or without a project, named before the
  // start returns), else the project's executable.
  if (DebugRun::Loaded() && !DebugRun::LoadedProgram().empty()) {
    in.program = DebugRun::LoadedProgram();
  } else if (g.programLoaded && in.projectOpen) {
    const char* program = GETEXECUTABLEPATH();
    in.program = program ? program : "";
  }
  return in;
}

// The area not covered by docked toolboxes, where the view windows tile and maximise (the main
// window itself is only its menu bar strip): empty until the docks exist.
intptr_t GetWorkArea(intptr_t rect, intptr_t, intptr_t, intptr_t, intptr_t) {
  RECT* r = reinterpret_cast<RECT*>(rect);
  if (!r) return 0;
  SetRectEmpty(r);
  if (g.windowTable[0]) ToolboxWin::GetFreeClientRect(r);
  return 1;
}

intptr_t PaintStatus(intptr_t text, intptr_t colour, intptr_t, intptr_t, intptr_t) {
  lstrcpynA(g_statusText, text ? reinterpret_cast<const char*>(text) : "", sizeof g_statusText);
  Trace("status \"%s\" colour %d", g_statusText, static_cast<int>(colour));
  TitleBar::PaintStatus(g.windowTable[0], g_statusText, static_cast<int>(sizeof g_statusText - 1),
                        static_cast<int>(colour), ViewPaint::NewLook());
  return 0;
}
intptr_t PaintStatus255(intptr_t text, intptr_t colour, intptr_t, intptr_t, intptr_t) {
  lstrcpynA(g_statusText255, text ? reinterpret_cast<const char*>(text) : "", sizeof g_statusText255);
  return PaintStatus(reinterpret_cast<intptr_t>(g_statusText255), colour, 0, 0, 0);
}

intptr_t RebuildCaption(intptr_t force, intptr_t, intptr_t, intptr_t, intptr_t) {
  return UpdateCaption(force != 0) ? 1 : 0;
}
intptr_t RebuildCaptionForced(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return RebuildCaption(1, 0, 0, 0, 0); }

// After a project change: a project is open; the views and the caption follow.
intptr_t ProjectChanged(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g.projectOpen = 1;
  DebugRun::RedrawAfterProjectChange();
  return RebuildCaption(1, 0, 0, 0, 0);
}

// A colour by the environment's index, or the system's colour for a system colour index.
intptr_t GetColor(intptr_t index, intptr_t, intptr_t, intptr_t, intptr_t) {
  return static_cast<intptr_t>(Colors::Get(static_cast<int>(index)));
}

intptr_t SetHostColors(intptr_t count, intptr_t indexes, intptr_t colours, intptr_t, intptr_t) {
  if (count > 0 && indexes && colours)
    SetSysColors(static_cast<int>(count), reinterpret_cast<const INT*>(indexes), reinterpret_cast<const COLORREF*>(colours));
  return 0;
}

// The directory that holds the environment INI file: the Windows directory.
intptr_t GetIniDir(intptr_t buffer, intptr_t, intptr_t, intptr_t, intptr_t) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out) return 0;
  UINT n = GetWindowsDirectoryA(out, 260);
  if (n && n < 258 && out[n - 1] != '\\') std::strcat(out, "\\");
  return 1;
}

// The directory of the default options file (the options used while no project is open): the
// Windows directory, with the environment's INI file. It is the user's own state, so it is kept in
// the user's Windows directory, never beside the program (a shared, often read-only folder).
intptr_t GetDefaultOptionsDir(intptr_t buffer, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  return GetIniDir(buffer, a, b, c, d);
}

// Searches a file along a ';'-separated list of directories; the full path replaces the input.
intptr_t SearchFile(intptr_t path, intptr_t list, intptr_t, intptr_t, intptr_t) {
  char* name = reinterpret_cast<char*>(path);
  if (!name) return 0;
  char found[260];
  char* part = nullptr;
  const char* dirs = list ? reinterpret_cast<const char*>(list) : nullptr;
  if (SearchPathA(dirs, name, nullptr, sizeof found, found, &part)) {
    lstrcpynA(name, found, 260);
    return 1;
  }
  return 0;
}

// The help service of the host records, by code; answers 1 unless the code says otherwise.
intptr_t HelpService(intptr_t code, intptr_t window, intptr_t a1, intptr_t a2, intptr_t) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  switch (code) {
    case 0: {  // a key (a1) with its help context (a2): answers whether it was taken
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (a1 == VK_F1 || a1 == '/') {
        if (shift)
          g.helpMode = 1;
        else
          WinHelpA(hwnd, nullptr, HELP_CONTEXT, static_cast<ULONG_PTR>(g.helpMode ? a2 : g.menuHelpContext));
        return 1;
      }
      if (a1 == VK_ESCAPE && g.helpMode) {
        g.helpMode = 0;
        return 1;
      }
      return 0;
    }
    case 1:
      return g.helpMode;
    case 2:
      g.helpMode = 1;
      return 1;
    case 3:
      g.helpMode = 0;
      return 1;
    case 4:
      SetCursor(LoadCursorA(nullptr, IDC_HELP));
      return 1;
    case 5:
    case 6:
      WinHelpA(hwnd, nullptr, static_cast<UINT>(a1), static_cast<ULONG_PTR>(a2));
      return 1;
    case 7:  // a menu or dialog gone idle: help only while F1 (or the Help key) is held down
      if (!(GetKeyState(VK_F1) & 0x8000) && !(GetKeyState(VK_HELP) & 0x8000)) return 0;
      WinHelpA(hwnd, nullptr, HELP_CONTEXT, g.menuHelpContext);
      return 1;
    case 8:  // the help context of a view window's menu item: the item's id
      g.menuHelpContext = static_cast<DWORD>(a1);
      return 1;
    default:
      return 0;
  }
}

intptr_t InHelpMode(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return g.helpMode; }
intptr_t EnterHelpMode(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g.helpMode = 1;
  return 0;
}
intptr_t LeaveHelpMode(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g.helpMode = 0;
  return 0;
}

intptr_t FlushViews(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  ViewMgr::FlushAndUpdate();
  return 0;
}

// A debugger operation by its index in the shell's table (the first argument is the caller's).
intptr_t RunOperation(intptr_t, intptr_t index, intptr_t, intptr_t, intptr_t) {
  if (index < 0 || index > 255) return 0;
  DebugOps::Run(static_cast<int>(index));
  return 1;
}

// The services' modal states: each message box and dialog of the services runs between a begin
// (the dialog, or none) that disables the main window's other windows and its end, which enables
// them again and reactivates the window that was active. The floating toolboxes keep their band
// (the services' dialogs come to the top themselves). An end with no begin of the services' own
// open ends nothing, so that a dialog that ends twice (its OK and its destruction) never ends a
// modal state of the shell's.
int g_servicesModalDepth = 0;
intptr_t BeginServicesModal(intptr_t dialog, intptr_t, intptr_t, intptr_t, intptr_t) {
  ChildWin::BeginModalEx(reinterpret_cast<HWND>(dialog), false, false);
  ++g_servicesModalDepth;
  return 0;
}
intptr_t EndServicesModal(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  if (g_servicesModalDepth <= 0) return 0;
  --g_servicesModalDepth;
  ChildWin::EndModal();
  return 0;
}

// The debugger's entries of the services: read a program's breakpoint file for its next session;
// remove every breakpoint; the project window's module list filled afresh (the path buffer comes
// back as it went); the symbol files closed while a program of another kind runs and opened
// again afterwards.
intptr_t ReadBreakpointFile(intptr_t path, intptr_t, intptr_t, intptr_t, intptr_t) {
  const char* given = reinterpret_cast<const char*>(path);
  if (!given) return 0;
  char name[260];
  lstrcpynA(name, given, sizeof name);
  return DebugRun::ReadBreakpointFile(name) ? 1 : 0;
}
intptr_t RemoveAllBreakpoints(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  return DebugRun::RemoveAllBreakpoints() ? 1 : 0;
}
intptr_t FillModuleList(intptr_t, intptr_t path, intptr_t, intptr_t, intptr_t) {
  char buffer[260] = {};
  char* given = reinterpret_cast<char*>(path);
  if (given) lstrcpynA(buffer, given, sizeof buffer);
  const bool filled = DebugRun::RefillProjectModules();
  if (given) lstrcpynA(given, buffer, sizeof buffer);
  return filled ? 1 : 0;
}
intptr_t CloseSymbolFiles(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  DebugRun::CloseSymbolFiles();
  return 0;
}
intptr_t ReopenSymbolFiles(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  DebugRun::ReopenSymbolFiles();
  return 0;
}

// A button of the Views toolbox (0-based) shown or taken away, the toolbox re-fitted on redraw:
// the services show the Thread view's button only for the project kinds that have threads.
intptr_t SetViewsButton(intptr_t index, intptr_t shown, intptr_t redraw, intptr_t, intptr_t) {
  if (index < 0 || index > 255) return 0;
  StandardToolboxes::SetViewsButtonAvailable(static_cast<int>(index), shown != 0, redraw != 0);
  return 0;
}

intptr_t RepaintViewsToolbox(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  StandardToolboxes::InvalidateViews();
  return 0;
}

intptr_t EnableHostWindows(intptr_t enable, intptr_t, intptr_t, intptr_t, intptr_t) {
  if (g.windowTable[0]) EnableWindow(g.windowTable[0], enable ? TRUE : FALSE);
  return 0;
}

intptr_t ProjectOptionWord(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  const unsigned char* options = static_cast<const unsigned char*>(GETPROJECTALLOPTIONS());
  if (!options) return 0;
  DWORD word;
  std::memcpy(&word, options + kProjectOptionWordOffset, sizeof word);
  return static_cast<intptr_t>(word);
}

// The next cascaded default rectangle of a new window.
intptr_t DefaultWindowRect(intptr_t x, intptr_t y, intptr_t w, intptr_t h, intptr_t) {
  static int step = 0;
  int at = 24 * (step++ % 8);
  if (x) *reinterpret_cast<int*>(x) = 20 + at;
  if (y) *reinterpret_cast<int*>(y) = 60 + at;
  if (w) *reinterpret_cast<int*>(w) = 480;
  if (h) *reinterpret_cast<int*>(h) = 320;
  return 1;
}

intptr_t CentreWindow(intptr_t x, intptr_t y, intptr_t rect, intptr_t, intptr_t) {
  const RECT* r = reinterpret_cast<const RECT*>(rect);
  RECT main{};
  if (!r || !g.windowTable[0] || !GetWindowRect(g.windowTable[0], &main)) return 0;
  if (x) *reinterpret_cast<int*>(x) = (main.left + main.right - (r->right - r->left)) / 2;
  if (y) *reinterpret_cast<int*>(y) = main.bottom + 40;
  return 1;
}

intptr_t ShowPlacedWindow(intptr_t hwnd, intptr_t cmd, intptr_t, intptr_t, intptr_t) {
  return ShowWindow(reinterpret_cast<HWND>(hwnd), static_cast<int>(cmd));
}

bool UpdateCaption(bool force) {
  return TitleBar::Update(g.windowTable[0], CaptionState(), force);
}

// The workspaces make the project window through the project manager, from the view record the
// workspace keeps for it: place and size, then the hidden and maximized bytes.
static_assert(offsetof(ViewPlacement, iconic) == 8 && offsetof(ViewPlacement, zoomed) == 9);
// The project window keeps the module its module rows ask about in its view entry.
HostViewState g_projectViewState{};
HostViewEntry g_projectViewEntry{&g_projectViewState, nullptr};
HostViewEntry* g_projectViewEntryPtr = &g_projectViewEntry;
HWND g_projectWindow = nullptr;

HWND MakeProjectWindow(ViewPlacement* place) {
  g_projectViewEntry.placement = place;
  HWND w = INITPROJECTWINDOW(place);
  if (w) g_projectWindow = w;
  return w;
}

bool IsProjectWindow(HWND w) {
  if (!w || !IsWindow(w)) return false;
  if (w == g_projectWindow) return true;
  int kind = 0;
  return WorkspaceViews::IndexOf(w, &kind) >= 0 && kind == 3;
}

// The project manager's view records: the project window's view entry; no other window of the
// project manager's has one.
intptr_t ProjectViewRecord(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  return IsProjectWindow(reinterpret_cast<HWND>(window)) ? reinterpret_cast<intptr_t>(&g_projectViewEntryPtr) : 0;
}
intptr_t AttachProjectViewRecord(intptr_t kind, intptr_t window, intptr_t, intptr_t, intptr_t) {
  HWND w = reinterpret_cast<HWND>(window);
  if (kind != 3 || !w || !IsWindow(w)) return 0;
  g_projectWindow = w;
  return reinterpret_cast<intptr_t>(&g_projectViewEntryPtr);
}

// The module a project window row asks about: the one stored in the view entry it hands over.
uint16_t EntryModule(intptr_t entry) {
  const auto* e = reinterpret_cast<const HostViewEntry*>(entry);
  if (!e || !e->state || e->state->moduleIndex <= 0) return 0;
  return static_cast<uint16_t>(e->state->moduleIndex);
}

// The project window's module markers (a blank outside a debug session): the breakpoint marker,
// the call chain's marker and the stepping marker of the entry's module; whether stepping may
// enter a module (by number).
intptr_t ProjectLineMarker(intptr_t entry, intptr_t, intptr_t, intptr_t, intptr_t) {
  return static_cast<uint8_t>(DebugRun::ModuleBreakpointMarker(EntryModule(entry)));
}
intptr_t CurrentModuleMarker(intptr_t entry, intptr_t, intptr_t, intptr_t, intptr_t) {
  return static_cast<uint8_t>(DebugRun::ModuleCallMarker(EntryModule(entry)));
}
intptr_t SteppableMarker(intptr_t entry, intptr_t, intptr_t, intptr_t, intptr_t) {
  return static_cast<uint8_t>(DebugRun::ModuleSteppingMarker(EntryModule(entry)));
}
intptr_t IsSteppable(intptr_t module, intptr_t, intptr_t, intptr_t, intptr_t) {
  return module > 0 && module <= 0xFFFF && DebugRun::ModuleSteppable(static_cast<uint16_t>(module)) ? 1 : 0;
}

// The project window's module commands: the module its row stored in the view entry (the trace
// commands store it as the module to trace) is the one the command acts on.
intptr_t DebugOperation(intptr_t code, intptr_t, intptr_t, intptr_t, intptr_t) {
  const bool trace = code == 114 || code == 115;
  const int16_t module = trace ? g_projectViewState.traceModule : g_projectViewState.moduleIndex;
  return DebugRun::RunModuleCommand(static_cast<int>(code), module > 0 ? static_cast<uint16_t>(module) : 0) ? 1 : 0;
}

// The main program's records of one view window: the placement and identity record the editor
// is handed when it makes the window, the view record it attaches to the window, and the view
// kind that record's handle points at. A record of one of the shell's own view windows has only
// the kind (the editor asks for it to learn what a window is, for drops).
struct HostedView {
  sHostViewInfo info{};
  sHostViewRecord record{};
  uint8_t kind = 0;
  sHostRecordHandle handle{};
  HWND window = nullptr;
  bool shellView = false;
  bool removed = false;  // left the window table; the record goes once its window is gone
};

// A list, so that every record stays where the editor was told it is.
std::list<HostedView> g_hostedViews;
// The view whose window the editor is making (during the bridge call), or null.
HostedView* g_viewBeingMade = nullptr;

HostedView* FindHostedView(HWND window) {
  if (!window) return nullptr;
  for (HostedView& v : g_hostedViews)
    if (v.window == window && !v.removed) return &v;
  return nullptr;
}

// A new record of a view of the kind, standing at the rectangle (cascaded when it has no size).
HostedView& NewHostedView(uint8_t kind, int x, int y, int width, int height) {
  // Records of views that left the table and whose windows are gone are no longer anyone's.
  g_hostedViews.remove_if([](const HostedView& v) { return v.removed && !IsWindow(v.window); });
  HostedView& v = g_hostedViews.emplace_back();
  v.kind = kind;
  v.handle = sHostRecordHandle{&v.record, &v.kind};
  v.info.hostKind = kind;
  if (width <= 0 || height <= 0) {
    int dx = 0, dy = 0, dw = 0, dh = 0;
    DefaultWindowRect(reinterpret_cast<intptr_t>(&dx), reinterpret_cast<intptr_t>(&dy), reinterpret_cast<intptr_t>(&dw),
                      reinterpret_cast<intptr_t>(&dh), 0);
    if (x == kHostUnsetPosition || y == kHostUnsetPosition) x = dx, y = dy;
    width = dw, height = dh;
  }
  v.info.x = static_cast<int16_t>(x);
  v.info.y = static_cast<int16_t>(y);
  v.info.width = static_cast<int16_t>(width);
  v.info.height = static_cast<int16_t>(height);
  return v;
}

// Asks the editor, through the bridge, for the window of the view: its message view, a source
// view or a plug-in view by the record's kind. The editor attaches the view record during the
// call. A view without a window leaves no record.
HWND AskEditorForWindow(HostedView& v) {
  HostedView* const outer = g_viewBeingMade;
  const int kind = v.kind;
  g_viewBeingMade = &v;
  HWND w = v.kind == kHostKindErrors   ? ViewFonts::CreateErrorView(&v.info)
           : v.kind == kHostKindSource ? CreateSrcView(&v.info)
                                       : CreatePlugInView(&v.info);
  g_viewBeingMade = outer;
  if (w && !v.window) v.window = w;
  if (!w) {
    for (auto it = g_hostedViews.begin(); it != g_hostedViews.end(); ++it)
      if (&*it == &v) {
        // The editor may have attached the record to a window it then failed to finish.
        if (!v.window) g_hostedViews.erase(it);
        else v.removed = true;
        break;
      }
  }
  Trace("hosted view %d: %s", kind, w ? "window made" : "no window");
  return w;
}

// The editor attaches the main program's view record to a window it made for a view: the record
// of the view being made, or (asked outside such a request) a new one of the kind.
intptr_t AttachWindowRecord(intptr_t kind, intptr_t window, intptr_t, intptr_t, intptr_t) {
  HWND w = reinterpret_cast<HWND>(window);
  HostedView* v = g_viewBeingMade && !g_viewBeingMade->window ? g_viewBeingMade : nullptr;
  if (!v) v = &NewHostedView(static_cast<uint8_t>(kind), 0, 0, 0, 0);
  v->kind = static_cast<uint8_t>(kind);
  v->window = w;
  v->record.attachLink = &v->kind;
  return reinterpret_cast<intptr_t>(&v->handle);
}

// The view record of a window: the editor's hosted views, or the shell's own view windows (whose
// record tells the kind).
intptr_t GetWindowRecord(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  HWND w = reinterpret_cast<HWND>(window);
  if (!w) return 0;
  if (HostedView* v = FindHostedView(w)) {
    if (!v->shellView) return reinterpret_cast<intptr_t>(&v->handle);
    int kind = 0;
    if (WorkspaceViews::IndexOf(w, &kind) >= 0) {
      v->kind = static_cast<uint8_t>(kind);
      return reinterpret_cast<intptr_t>(&v->handle);
    }
    v->removed = true;
    return 0;
  }
  int kind = 0;
  if (WorkspaceViews::IndexOf(w, &kind) < 0) return 0;
  HostedView& v = g_hostedViews.emplace_back();
  v.kind = static_cast<uint8_t>(kind);
  v.handle = sHostRecordHandle{&v.record, &v.kind};
  v.window = w;
  v.shellView = true;
  return reinterpret_cast<intptr_t>(&v.handle);
}

// Makes a view window the current view of its kind and brings it forward: the shell's view
// windows (the project window among them) and the views whose windows the editor made. The
// workspace then activates a window of that kind when it is shown. False for any other window.
intptr_t ActivateWindowView(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  HWND w = reinterpret_cast<HWND>(window);
  if (!w || !IsWindow(w)) return 0;
  int kind = 0;
  if (WorkspaceViews::IndexOf(w, &kind) < 0) {
    const HostedView* v = FindHostedView(w);
    if (!v || v->shellView) return 0;
    kind = v->kind;
  }
  if (ViewRec* rec = ViewKinds::GetViewRec(w)) ViewKinds::SetCurrentView(rec);
  if (kind == Workspace::kKindSource) DebugRun::SetSourceWindow(w);
  // The project window is the module view's window: its status header shows while it is active.
  if (kind == 3 && g.programLoaded) {  // the project window
    const std::string status = DebugRun::ModuleStatus();
    PaintStatus(reinterpret_cast<intptr_t>(status.c_str()), 0, 0, 0, 0);
  }
  if (kind > 0 && kind < Workspace::kKinds) Workspace::SetActiveKind(static_cast<uint8_t>(kind));
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return 1;
}

// The n-th (from 0) window of a kind that the editor made and the workspace does not list (its
// source views), in the order they were made.
HWND HostedWindowOfKind(int kind, int n) {
  for (const HostedView& v : g_hostedViews) {
    if (v.shellView || v.removed || v.kind != kind || !v.window || !IsWindow(v.window)) continue;
    if (WorkspaceViews::IndexOf(v.window, nullptr) >= 0) continue;
    if (n-- == 0) return v.window;
  }
  return nullptr;
}

// While debugging, a source file opened in a source window is tied to the module of the debug
// information that bears its base name, which becomes the source selection's current module (the
// window's source positions carry their module in the keys the editor looks up). Outside
// debugging mode there is nothing to associate and the record is left alone.
intptr_t CreateAssociation(intptr_t path, intptr_t, intptr_t, intptr_t, intptr_t) {
  if (!g.debugMode) return 1;
  return DebugRun::AssociateSource(reinterpret_cast<const char*>(path)) ? 1 : 0;
}

// A file shown in a source window: the window of the given view record, else the current source
// window, else the editor's own view of the file (a new one when it has none). A file of a module
// of the debug information starts at the line the module table keeps for the module (which
// becomes the source selection's current module), any other file at line 1. Answers 1 when the
// editor showed it.
intptr_t ShowFileInSource(intptr_t path, intptr_t record, intptr_t, intptr_t, intptr_t) {
  const char* given = reinterpret_cast<const char*>(path);
  if (!given || !*given) return 0;
  char name[MAX_PATH];
  lstrcpynA(name, given, sizeof name);
  HWND window = nullptr;
  for (const HostedView& v : g_hostedViews)
    if (record && !v.removed && reinterpret_cast<intptr_t>(&v.record) == record) window = v.window;
  if (!window || !IsWindow(window)) window = DebugRun::SourceWindow();
  uint16_t line = 1;
  DebugRun::AssociateSource(name, &line);
  LiaisonWindowRecord target{Workspace::kKindSource, window};
  return PlugInOpenFileDlg(name, window ? &target : nullptr, line, 0) == 0 ? 1 : 0;
}

// A view window leaves the window table and the workspaces (the editor closed it).
intptr_t RemoveDebugView(intptr_t kind, intptr_t window, intptr_t, intptr_t, intptr_t) {
  HWND w = reinterpret_cast<HWND>(window);
  if (!w) return 0;
  Workspace::WindowClosed(static_cast<int>(kind), w);
  WorkspaceViews::Forget(w);
  if (HostedView* v = FindHostedView(w)) v->removed = true;
  return 0;
}

// The editor asks for a view of a kind: its own kinds get a record here and their window from the
// editor during this call; the workspace's kinds (the plug-in views among them) open as the
// user's Goto View would, placed by the workspace. Answers the window, or 0.
intptr_t CreateDebugView(intptr_t kind, intptr_t, intptr_t, intptr_t, intptr_t) {
  if (kind == kHostKindErrors || kind == kHostKindSource)
    return reinterpret_cast<intptr_t>(AskEditorForWindow(NewHostedView(static_cast<uint8_t>(kind), kHostUnsetPosition,
                                                                       kHostUnsetPosition, 0, 0)));
  if (kind <= 0 || kind > 255 || !WorkspaceViews::Builds(static_cast<int>(kind))) return 0;
  return reinterpret_cast<intptr_t>(Workspace::OpenWindow(static_cast<int>(kind), nullptr));
}

// A source view for a file (an empty path: a new, empty one), at the rectangle (left, top, width,
// height; without a size the size is the default one), or cascaded.
intptr_t OpenSourceView(intptr_t path, intptr_t rect, intptr_t, intptr_t, intptr_t) {
  const auto* place = reinterpret_cast<const int16_t*>(rect);
  HostedView& v = place ? NewHostedView(kHostKindSource, place[0], place[1], place[2], place[3])
                        : NewHostedView(kHostKindSource, kHostUnsetPosition, kHostUnsetPosition, 0, 0);
  const char* name = path ? reinterpret_cast<const char*>(path) : "";
  lstrcpynA(v.info.name, name, sizeof v.info.name);
  HWND w = AskEditorForWindow(v);
  // The window opens visible, as every window the workspace opens.
  if (w) ChildWin::ShowPlaced(w, SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(w);
}

// A plug-in view's window, made by the editor from the view's kind and the workspace's placement;
// none for a kind the bridge did not register.
HWND MakePlugInView(int kind, ViewPlacement* place) {
  if (kind < 20 || kind >= 20 + plugInRegistration.wViewCount || !place) return nullptr;
  HostedView& v = NewHostedView(static_cast<uint8_t>(kind), place->x, place->y, place->width, place->height);
  v.info.invisible = place->iconic;
  v.info.zoomed = place->zoomed;
  return AskEditorForWindow(v);
}

// A plug-in view's rectangle as the editor keeps it (it writes the record when the user moves or
// sizes the window) and the workspace's placement of the window, one from the other.
void ExchangeHostedPlace(HWND window, ViewPlacement* place, bool fromView) {
  HostedView* v = FindHostedView(window);
  if (!v || v->shellView || !place) return;
  if (fromView) {
    place->x = v->info.x, place->y = v->info.y;
    place->width = v->info.width, place->height = v->info.height;
  } else {
    v->info.x = place->x, v->info.y = place->y;
    v->info.width = place->width, v->info.height = place->height;
  }
}

// The registered plug-in views with their names, drag cursors and button bitmaps, from the
// bridge's palette descriptors.
std::vector<StandardToolboxes::PlugInView> PlugInViews() {
  std::vector<StandardToolboxes::PlugInView> out;
  const int count = std::min<int>(plugInRegistration.wViewCount, 4);
  if (count <= 0) return out;
  static LiaisonPaletteDesc descriptors[4];
  LiaisonPaletteName names[4] = {};
  std::memset(descriptors, 0, sizeof descriptors);
  InitViewPaletteDesc(descriptors, names);
  for (int i = 0; i < count; ++i) {
    StandardToolboxes::PlugInView v;
    v.kind = 20 + i;
    v.name.assign(names[i].name, strnlen(names[i].name, sizeof names[i].name));
    v.cursor = reinterpret_cast<HCURSOR>(descriptors[i].words[2]);
    for (int b = 0; b < 9; ++b) v.bitmaps[b] = reinterpret_cast<HBITMAP>(descriptors[i].words[4 + b]);
    out.push_back(v);
  }
  return out;
}

// Drags started by the project window's file list and by the editor's plug-in views.
intptr_t BeginProjectDrag(intptr_t view, intptr_t capture, intptr_t x, intptr_t y, intptr_t) {
  DragDrop::BeginFromProject(reinterpret_cast<HWND>(view), reinterpret_cast<HWND>(capture), static_cast<int>(x),
                             static_cast<int>(y));
  return 0;
}
intptr_t BeginPlugInDrag(intptr_t window, intptr_t cursor, intptr_t, intptr_t, intptr_t) {
  DragDrop::BeginWithCursor(reinterpret_cast<HWND>(window), reinterpret_cast<HCURSOR>(cursor));
  return 0;
}
intptr_t DragMove(intptr_t x, intptr_t y, intptr_t, intptr_t, intptr_t) {
  DragDrop::Track(static_cast<int>(x), static_cast<int>(y));
  return 0;
}
intptr_t EndDrag(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  DragDrop::End();
  return 0;
}

// The file opens at the drop point, in the editor's default size (the rectangle's right and
// bottom are 0).
bool OpenDroppedFile(char* path, const RECT& at) {
  RECT place = at;
  return PlugInOpenFileDlg(path, nullptr, 0, reinterpret_cast<LONG_PTR>(&place)) != 0;
}
BOOL FirstSelectedFile(char* path) { return GETFIRSTSELECTEDFILENODE(path); }
bool IsJavaProject() { return ISJAVAPROJECT() != FALSE; }

void InstallDragPeers() {
  DragDrop::Peers p = DragDrop::DefaultPeers();
  p.checkPlugInDrop = CheckPlugInDrop;
  p.checkPlugInDropAtPos = CheckPlugInDropWindowAtPos;
  p.performDropCommand = PerformDropCommand;
  p.performPlugInDrop = PerformPlugInDrop;
  p.ownedPlugInWindow = OwnedPlugInWindow;
  p.openFileAt = OpenDroppedFile;
  p.firstSelectedFile = FirstSelectedFile;
  p.isJavaProject = IsJavaProject;
  DragDrop::SetPeers(p);
  // The class browser opens a method's source in the editor at its line; the bridge finds the
  // target's record itself, as for the views' file drops.
  ClassWin::Peers c = ClassWin::DefaultPeers();
  c.openSource = [](const char* file, HWND, int line) {
    char path[MAX_PATH];
    lstrcpynA(path, file, sizeof path);
    PlugInOpenFileDlg(path, nullptr, line, 0);
  };
  ClassWin::SetPeers(c);
}

}  // namespace

void InitProjectManager() {
  PROJECTHOSTINFO& r = projectHostInfo;
  std::memset(&r, 0, sizeof r);
  r.bSignature = kProjectHostSignature;
  r.cbSize = kProjectHostSize;
  r.hwndMain = nullptr;
  r.pwLayoutHeight = &g.layoutHeight;
  r.pwVersion = &projectHostVersion;
  r.pViewFonts = g.viewFonts;
  r.pbShellState = g.shellState;
  r.pbDebugActive = &g.debugActive;
  r.pUiSettings = EnvOptions::Block() + EnvOptions::kLaunchFlags;  // the General page's launch flags
  r.pfnAttachWindowRecord = AttachProjectViewRecord;
  r.pfnGetWindowRecord = ProjectViewRecord;
  r.pfnActivateWindowView = ActivateWindowView;
  r.pfnGetWorkArea = GetWorkArea;
  r.pfnPaintStatus = PaintStatus;
  r.pfnRebuildCaption = RebuildCaption;
  r.pfnProjectChanged = ProjectChanged;
  r.pfnProjectLineMarker = ProjectLineMarker;
  r.pfnCurrentModuleMarker = CurrentModuleMarker;
  r.pfnSteppableMarker = SteppableMarker;
  r.pfnIsSteppable = IsSteppable;
  // The project manager calls 76 with no arguments as it lets a project go (the state saved)
  // and 80 with the project's name as it opens one (the state loaded).
  r.pfnReadBreakpoints = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
    DebugRun::SaveProjectBreakpoints();
    return 1;
  };
  r.pfnWriteBreakpoints = [](intptr_t name, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
    DebugRun::LoadProjectBreakpoints(reinterpret_cast<const char*>(name));
    return 1;
  };
  r.pfnDebugOperation = DebugOperation;
  r.pfnBeginDrag = BeginProjectDrag;
  r.pfnDragMove = DragMove;
  r.pfnEndDrag = EndDrag;
  r.pfnFlushViews = FlushViews;
  r.pfnGetColor = GetColor;
  r.pfnShellService = HelpService;
  r.pfnGetIniDir = GetIniDir;
  r.pfnSearchFile = SearchFile;
  r.pfnGetDefaultOptionsDir = GetDefaultOptionsDir;
  if (INITPROJECTDLL(&r) == 0) Fatal::Error(0, "Error initializing roster.DLL");
  WorkspaceViews::SetProjectWindowMaker(MakeProjectWindow);
}

void ClearModeFlags() { g.shellState[0] = 0; }

bool RebuildCaptionNow(bool force) { return UpdateCaption(force); }

void SetStateText(const char* text) {
  lstrcpynA(g_stateText, text ? text : "", sizeof g_stateText);
  UpdateCaption(true);
}

void RedrawProjectModules() {
  if (!g.programLoaded || !g_projectWindow || !IsWindow(g_projectWindow) || !IsWindowVisible(g_projectWindow)) return;
  RedrawWindow(g_projectWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void InitEditorBridge() {
  sHostRecord& r = hostRecord;
  std::memset(&r, 0, sizeof r);
  r.bSignature = kHostRecordSignature;
  r.cbSize = kHostRecordSize;
  r.phwndMain = &g.windowTable[0];
  r.pwLayoutHeight = &g.layoutHeight;
  r.pwVersion = &hostRecordVersion;
  r.pbDebugActive = &g.debugActive;
  r.pfnAttachWindowRecord = AttachWindowRecord;
  r.pfnGetWindowRecord = GetWindowRecord;
  r.pfnActivateWindowView = ActivateWindowView;
  r.pfnCreateDebugView = CreateDebugView;
  r.pfnRemoveDebugView = RemoveDebugView;
  r.pfnOpenSourceView = OpenSourceView;
  r.pfnCreateAssociation = CreateAssociation;
  r.pfnEnableHostWindows = EnableHostWindows;
  r.pfnFlushViews = FlushViews;
  r.pfnGetWorkArea = GetWorkArea;
  r.pfnGetDefaultWindowRect = DefaultWindowRect;
  r.pfnDebugOperation = RunOperation;
  r.pfnRefreshBreakpointViews = FlushViews;
  r.pwJavaState = &g.javaState;
  r.pfnBeginDrag = BeginPlugInDrag;
  r.pfnDragMove = DragMove;
  r.pfnEndDrag = EndDrag;
  r.pfnPaintStatus = PaintStatus255;
  r.pfnRebuildCaptionForced = RebuildCaptionForced;
  r.pfnRepaintToolbox = RepaintViewsToolbox;
  r.pfnAddFileToProject = reinterpret_cast<FARPROC>(&ADDFILETOPROJECTLIST);
  r.pfnGetMode = reinterpret_cast<FARPROC>(&GetKelmMode);
  r.pfnSetMode = reinterpret_cast<FARPROC>(&SetKelmMode);
  r.pfnClearMode = reinterpret_cast<FARPROC>(&ClearKelmMode);
  r.pfnRemoveProjectEntry = reinterpret_cast<FARPROC>(&REMOVEPROJECTENTRY);
  r.pfnStopBuildClient = reinterpret_cast<FARPROC>(&StopBuildClient);
  r.pfnHostPreTranslate = MainLoop::ModalFilter;
  r.pfnInHelpMode = InHelpMode;
  r.pfnEnterHelpMode = EnterHelpMode;
  r.pfnLeaveHelpMode = LeaveHelpMode;
  r.pfnGetHostColor = GetColor;
  r.pfnSetHostColors = SetHostColors;
  r.pfnGetProjectOptionWord = ProjectOptionWord;
  // The debug session's file look-up, markers, line operations, evaluation and the source windows'
  // pending breakpoints.
  DebugRun::InstallHostProcs(r);
  SetLiaisonInternalErrorEnd([](UINT code) { Fatal::endProcess(code); });
  if (InitLiaison(&r) & 0xFF) Fatal::Error(0, "Error initializing liaison.DLL");
}

void RegisterWithBridge() {
  std::memset(&plugInRegistration, 0, sizeof plugInRegistration);
  if (RegisterPlugIn(&plugInRegistration) != 0 || plugInRegistration.wViewCount > 3)
    Fatal::Error(28, "liaison.DLL registration failed");
  WorkspaceViews::SetPlugInViewMaker(MakePlugInView);
  WorkspaceViews::SetHostedWindowLister(HostedWindowOfKind);
  WorkspaceViews::SetHostedPlaceExchange(ExchangeHostedPlace);
  StandardToolboxes::SetPlugInSource(PlugInViews);
  StandardToolboxes::DebugHooks hooks;
  DebugRun::SetSourceWindowFinder([]() -> HWND { return HostedWindowOfKind(Workspace::kKindSource, 0); });
  hooks.sourceWindow = DebugRun::SourceWindow;
  hooks.sourceCommand = [](int code, HWND window) {
    auto send = [](int c, HWND w) {
      LiaisonWindowRecord record{Workspace::kKindSource, w};
      PlugInDoCommand(c, &record);
    };
    // Set Breakpoint asks for the breakpoint's details at the caret line.
    if (code == 44 && DebugRun::Loaded())
      DebugRun::SetBreakpointDetails(window, send);
    else
      send(code, window);
  };
  hooks.stateText = SetStateText;
  StandardToolboxes::SetDebugHooks(hooks);
  DebugRun::InstallKernelHost();
  DebugRun::ReadDebuggerOptions();
}

void StartServices() {
  sIDEServices& r = ideServices;
  std::memset(&r, 0, sizeof r);
  r.bSignature = kIdeServicesSignature;
  r.cbSize = kIdeServicesSize;
  g.startWord = 0;
  r.pdwStartWord = &g.startWord;
  r.hwndMain = g.windowTable[0];
  r.pViewFonts = g.viewFonts;
  r.pfnOpenSourceView = OpenSourceView;
  r.pfnLayoutTitleButtons = Nothing;
  r.pwLayoutHeight = &g.layoutHeight;
  r.pbProgramLoaded = &g.programLoaded;
  r.pbDebugActive = &g.debugActive;
  r.pfnReadBreakpointFile = ReadBreakpointFile;
  r.pfnRemoveAllBreakpoints = RemoveAllBreakpoints;
  r.pfnPaintStatus = PaintStatus;
  r.pfnRebuildCaption = RebuildCaption;
  r.pfnDisableForModal = BeginServicesModal;
  r.pfnEnableAfterModal = EndServicesModal;
  r.pfnCentreWindow = CentreWindow;
  r.ppCurrentViewRec = &g.currentViewRec;
  r.pfnAnswerZero = Nothing;
  r.pfnShowFileInSource = ShowFileInSource;
  r.pfnShellService = HelpService;
  r.pbShellState = g.shellState;
  r.pfnFillModuleList = FillModuleList;
  r.pfnSearchFile = SearchFile;
  r.phCurrentAccel = &g.currentAccel;
  r.pwTabWidth = &g.tabWidth;
  r.pbShowLogo = &g.showLogo;
  r.pfnProjectChanged = ProjectChanged;
  r.pfnCloseSymbolFiles = CloseSymbolFiles;
  r.pfnReopenSymbolFiles = ReopenSymbolFiles;
  r.pColorTable = g.colorTable;
  r.pUiSettings = EnvOptions::Block() + EnvOptions::kLaunchFlags;  // the General page's launch flags
  r.pfnSetViewsButton = SetViewsButton;
  r.pfnShowPlacedWindow = ShowPlacedWindow;
  r.pfnModalFilter = MainLoop::ModalFilter;
  r.pfnGetColor = GetColor;
  r.pfnGetIniDir = GetIniDir;
  StartIDE(&r);
}

// Host interface and expression prompts: nothing of its own yet beyond its dependencies.
void ModuleInit() { InstallDragPeers(); }

}  // namespace HostLink
}  // namespace atrium
