// Drag and drop between the debugger views and the assembly view's margin drag (see dragdrop.h).
#include "dragdrop.h"

#include <cstring>

#include "childwin.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "viewkinds.h"
#include "viewpaint.h"
#include "wnclass.h"
#include "spy.h"

namespace atrium {
namespace {

constexpr int kDdHeaderMargin = 12;  // a drag starts this far below the view's header
// Kinds index the cursor names from 0 to 24, so a kind numbered 25 or above needs this raised
// together with the table in CursorName.
constexpr int kDdKinds = 25;

BOOL DdNoDrop(HWND, HWND) { return FALSE; }
BOOL DdNoDropAt(HWND, int, int) { return FALSE; }
void DdNoCommand(HWND, HWND) {}
void DdNoPlugInDrop(HWND, int, const char*) {}
HWND DdNoOwner(HWND) { return nullptr; }
// True means that nothing opened, as openFileAt defines it; the emptied path agrees with that
// answer.
bool DdNothingOpened(char* path, const RECT&) {
  if (path) path[0] = '\0';
  return true;
}
BOOL DdNoSelection(char* path) {
  if (path) path[0] = '\0';
  return FALSE;
}
bool DdFlagsJava() { return WnClass::Flags().javaProject; }
bool DdSpyCapturing() { return Spy::HooksOn(); }
int DdStopped() { return 0; }

DragDrop::Peers g_ddPeers = DragDrop::DefaultPeers();

// Where the last move left the drag.
enum class DdOver { kNothing, kAccepted, kRefused, kNoView };

// One drag's state from DdStart to End. `capture` is the window whose client coordinates the moves
// arrive in; it differs from `source` only for a drag out of the project window's list. `target`
// is kept even when it refuses, and then `targetKind` is 0. `firstMove` still set at the release
// marks a plain click. `ownsDragCursor` is true only for a cursor loaded here, since a plug-in's
// cursor and the system arrow must not be destroyed. `plugInCursor` outlives the drag.
struct DdState {
  bool dragging = false, dropInProgress = false, firstMove = false, plugInDrop = false;
  HWND source = nullptr, capture = nullptr, target = nullptr;
  int sourceKind = 0, targetKind = 0;
  HCURSOR dragCursor = nullptr, noDrop = nullptr, previous = nullptr, plugInCursor = nullptr;
  bool ownsDragCursor = false;
  short lastX = 0, lastY = 0;
  DdOver over = DdOver::kNothing;
};
DdState g_dd;

// The margin drag keeps its own copy of the line procedures, taken at the press, so installing
// others in mid-drag does not change the ones that finish it.
struct AmState {
  bool active = false, firstMove = false;
  AsmMargin::State state = AsmMargin::kNone;
  HCURSOR previous = nullptr, cursor = nullptr;
  AsmMargin::LineProcs procs{};
};
AmState g_am;

bool AmNoLine() { return false; }
void AmNothing() {}
AsmMargin::LineProcs g_amInstalled{AmNoLine, AmNoLine, AmNothing, AmNothing, AmNothing, AmNothing};

bool DdIsPlugIn(int kind) { return kind == 20 || kind == 21; }

// A window without a view record has kind 0, which no target rule accepts.
int DdKindOf(HWND window) {
  ViewRec* rec = ViewKinds::GetViewRec(window);
  return rec ? rec->kind : 0;
}

// A cursor of the program's own, loaded privately so that destroying it leaves every other user
// of the same resource alone.
HCURSOR DdLoadCursor(const char* name) {
  if (!name) return nullptr;
  return static_cast<HCURSOR>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
}

bool DdClassIs(HWND window, const char* name) {
  char cls[96] = {};
  if (!window || GetClassNameA(window, cls, sizeof cls) == 0) return false;
  return std::strcmp(cls, name) == 0;
}

// The target's acceptable kinds per source kind (the kind itself is accepted besides).
bool DdInSet(int source, int target) {
  auto in = [target](std::initializer_list<int> set) {
    for (int k : set)
      if (k == target) return true;
    return false;
  };
  // Kinds 5 and 19 reach the same targets: 19 is listed under 5 only, because a kind's acceptance
  // of itself is decided in KindAccepts. A kind without a case here can be dropped only on its own
  // kind.
  switch (source) {
    case 3:
    case 4:
      return in({5, 6, 7, 8, 10});
    case 5:
      return in({6, 7, 11, 12, 14, 15, 19, 24});
    case 6:
      return in({5, 7, 8, 10, 14});
    case 7:
      return in({15});
    case 8:
      return in({14});
    case 9:
      return in({7, 8});
    case 10:
      return in({5, 6, 7, 8, 14});
    case 12:
      return in({6, 11});
    case 14:
      return in({6, 8});
    case 15:
      return in({7});
    case 17:
      return in({6, 7, 14});
    case 18:
      return in({4, 5, 6});
    case 19:
      return in({6, 7, 11, 12, 14, 15, 24});
    default:
      return false;
  }
}

// Pairs that need a debugged program.
bool DdNeedsDebugging(int source, int target) {
  switch (source) {
    case 3:
      return target == 7 || target == 8;
    case 10:
      return target == 7 || target == 8 || target == 5 || target == 14;
    case 5:
      return target == 24 || target == 7 || target == 14 || target == 15;
    case 15:
      return target == 7;
    case 7:
      return target == 15;
    default:
      return false;
  }
}

// Pairs a Java project cannot serve.
bool DdRefusedForJava(int source, int target) {
  return (source == 3 && target == 5) || (source == 5 && (target == 6 || target == 14));
}

// The Java question is put only while a project is open, as the short-circuit guarantees;
// Peers::isJavaProject relies on that.
DragDrop::Modes DdModes() {
  const ViewFlags& f = WnClass::Flags();
  DragDrop::Modes m;
  m.debugMode = f.debugMode;
  m.javaProjectOpen = f.projectOpen && g_ddPeers.isJavaProject();
  m.spyCapturing = g_ddPeers.spyCapturing();
  m.runState = g_ddPeers.runState();
  return m;
}

void DdShowTarget(HWND target) {
  ChildWin::ShowPlaced(target, SW_SHOWNORMAL);
  SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Runs the drop's command against the target window.
void DdCarryOut(HWND target, int targetKind, int code, bool plugInSource, HWND source) {
  ViewRec* rec = ViewKinds::GetViewRec(target);
  if (targetKind != 19) {
    DdShowTarget(target);
    if (rec) ViewKinds::SetCurrentView(rec);
  }
  g_dd.dropInProgress = true;
  if (plugInSource)
    g_ddPeers.performDropCommand(source, target);
  else
    ViewCmdTable::Run(code);
  g_dd.dropInProgress = false;
  ViewMgr::FlushAndUpdate();
  if (targetKind == 19) DdShowTarget(target);
}

// A module dropped where no command takes it opens the project window's selected file there.
void DdOpenSelectedFile() {
  // A release over the window the drag came from opens nothing.
  if (g_dd.target == g_dd.source) return;
  char path[256] = {};
  if (!g_ddPeers.firstSelectedFile(path) || !path[0]) return;
  // The last position is in the capture window's client area, while openFileAt expects the screen,
  // hence the conversion. The rectangle is only a point, with its right and bottom left at 0.
  POINT at{g_dd.lastX, g_dd.lastY};
  ClientToScreen(g_dd.capture, &at);
  g_ddPeers.openFileAt(path, RECT{at.x, at.y, 0, 0});
}

// Takes the mouse and resets what the previous drag left behind. The target, its kind and the
// plug-in flag must be cleared here because End leaves them standing for the command it runs.
void DdStart(HWND source, HWND capture, int kind) {
  SetCapture(capture);
  g_dd.source = source;
  g_dd.capture = capture;
  g_dd.sourceKind = kind;
  g_dd.ownsDragCursor = false;
  g_dd.dragCursor = nullptr;
  if (DdIsPlugIn(kind)) {
    g_dd.dragCursor = g_dd.plugInCursor;
  } else {
    g_dd.dragCursor = DdLoadCursor(DragDrop::CursorName(kind));
    g_dd.ownsDragCursor = g_dd.dragCursor != nullptr;
  }
  // Reached by a kind without a cursor name, a resource that failed to load or a plug-in that gave
  // no cursor. The arrow is shared by the system, so ownsDragCursor stays false.
  if (!g_dd.dragCursor) g_dd.dragCursor = LoadCursorA(nullptr, IDC_ARROW);
  g_dd.noDrop = DdLoadCursor("NOCUR");
  g_dd.target = nullptr;
  g_dd.targetKind = 0;
  g_dd.plugInDrop = false;
  g_dd.over = DdOver::kNothing;
  g_dd.firstMove = true;
  g_dd.dragging = true;
}

void DdShow(bool drop) {
  HCURSOR c = drop ? g_dd.dragCursor : g_dd.noDrop;
  // If the no-drop cursor could not be loaded, the drag cursor stays up rather than none at all,
  // since SetCursor with null would hide the pointer.
  SetCursor(c ? c : g_dd.dragCursor);
}

}  // namespace

// ---- Drag and drop ----

DragDrop::Peers DragDrop::DefaultPeers() {
  return Peers{DdNoDrop, DdNoDropAt, DdNoCommand, DdNoPlugInDrop, DdNoOwner, DdNothingOpened, DdNoSelection,
               DdFlagsJava, DdSpyCapturing, DdStopped};
}

// The procedures are called without a null test, so every member must be filled; starting from
// DefaultPeers does that.
void DragDrop::SetPeers(const Peers& peers) { g_ddPeers = peers; }

void DragDrop::Init() {
  g_dd.dragging = false;
  g_dd.dropInProgress = false;
}

bool DragDrop::KindAccepts(int sourceKind, int targetKind) {
  // Without this test a source of kind 0 would match a target of kind 0 as "the same kind".
  if (targetKind <= 0) return false;
  return targetKind == sourceKind || DdInSet(sourceKind, targetKind);
}

// The mode rules only take away from what KindAccepts allows. Kind 3 onto 7 is in the set but
// refused outside debug mode, while 3 onto 6 passes there. The spy rule comes ahead of the pair
// rules and refuses every target of source 17, its own kind included, in run states 2 and 3.
bool DragDrop::Accepts(int sourceKind, int targetKind, const Modes& modes) {
  if (!KindAccepts(sourceKind, targetKind)) return false;
  if (sourceKind == 17 && modes.spyCapturing && (modes.runState == 2 || modes.runState == 3)) return false;
  if (!modes.debugMode && DdNeedsDebugging(sourceKind, targetKind)) return false;
  if (modes.javaProjectOpen && DdRefusedForJava(sourceKind, targetKind)) return false;
  return true;
}

// The first matching row wins. A pair that KindAccepts allows but that has no row, such as 12 onto
// 11 or a kind onto itself, shows the accepting cursor and then runs no command. A pair added to
// DdInSet therefore needs its row here too. Source 19 uses the same codes as source 5: either one
// onto 24 gives 63.
int DragDrop::DropCode(int s, int t) {
  struct Pair {
    int source, target, code;
  };
  static constexpr Pair kCodes[] = {
      {3, 5, 102},   {3, 6, 101},   {3, 7, 107},   {3, 8, 105},   {3, 10, 103},  {4, 5, 88},    {4, 6, 87},
      {4, 7, 93},    {4, 8, 91},    {4, 10, 89},   {5, 24, 63},   {5, 7, 64},    {5, 11, 198},  {5, 12, 198},
      {5, 19, 79},   {5, 6, 66},    {5, 14, 84},   {5, 15, 67},   {6, 5, 54},    {6, 7, 53},    {6, 8, 51},
      {6, 10, 52},   {6, 14, 46},   {7, 15, 137},  {8, 14, 122},  {9, 8, 233},   {9, 7, 232},   {10, 5, 186},
      {10, 6, 185},  {10, 7, 190},  {10, 8, 188},  {10, 14, 192}, {12, 6, 201},  {14, 6, 162},  {14, 8, 163},
      {15, 7, 172},  {17, 6, 216},  {17, 7, 217},  {17, 14, 223}, {18, 6, 146},  {18, 5, 147},  {18, 4, 148},
      {19, 24, 63},  {19, 7, 64},   {19, 11, 198}, {19, 12, 198}, {19, 14, 84},  {19, 15, 67},  {19, 6, 66},
  };
  for (const Pair& p : kCodes)
    if (p.source == s && p.target == t) return p.code;
  return -1;
}

const char* DragDrop::CursorName(int kind) {
  static constexpr const char* kNames[kDdKinds] = {
      nullptr, "COUT", "CLOG", "CMOD", "CCAL", "CDAT", "CSRC", "CMEM", "CASM", "CREG",   "CPRC",  "CCLN",  "CCHR",
      "CHLP",  "CBPT", "CWPT", "CTRC", "CSPY", "CTHR", "CINS", nullptr, nullptr, nullptr, nullptr, "CGRA"};
  // The lower bound also keeps negative kinds out of the table; kind 3 gives "CMOD" and kind 24
  // "CGRA", the last entry.
  return kind > 0 && kind < kDdKinds ? kNames[kind] : nullptr;
}

// Starts at the window under the pointer and climbs from child controls to the window that answers
// for them. Tool bars and their buttons step up and are tested again; the other known classes
// settle the result at once. The result need not have a view record, so Track looks that up
// separately.
HWND DragDrop::FindTarget(HWND window, int x, int y) {
  POINT at{x, y};
  ClientToScreen(window, &at);
  HWND w = WindowFromPoint(at);
  while (w) {
    char cls[96] = {};
    if (GetClassNameA(w, cls, sizeof cls) == 0) return nullptr;
    if (std::strcmp(cls, WnClass::kClassName) == 0) return w;
    if (std::strcmp(cls, "Peerline Debugger Tool Bar Class") == 0) {
      w = GetParent(w);
      continue;
    }
    if (std::strcmp(cls, "Peerline Tool Bar Button Class") == 0) {
      // A button sits two levels below the window that matters, so the climb skips its direct
      // parent.
      HWND parent = GetParent(w);
      w = parent ? GetParent(parent) : nullptr;
      continue;
    }
    // Any other class ends the walk.
    if (std::strcmp(cls, "Peerline File Listbox Class") == 0) {
      // The project's file list lies three levels below its view; the ancestor is returned without
      // a class test.
      HWND p = GetParent(w);
      p = p ? GetParent(p) : nullptr;
      return p ? GetParent(p) : nullptr;
    }
    if (std::strcmp(cls, "Peerline Db Class Hierarchy Window") == 0 ||
        std::strcmp(cls, "Peerline Db Class Names Window List Box") == 0) {
      HWND parent = GetParent(w);
      return DdClassIs(parent, "Peerline Db Class Browser Window") ? parent : nullptr;
    }
    if (std::strcmp(cls, "Peerline Debuggers CmdLine Box Class") == 0) return w;
    if (std::strcmp(cls, "Peerline IDE Error Window Class") == 0) {
      ViewRec* errors = ViewKinds::FirstOfKind(1);
      return errors ? errors->window : nullptr;
    }
    if (std::strncmp(cls, "Peerline Plug-In", 16) == 0) return w;
    // Asked before the Edit and Static test, so that such a control inside a plug-in window yields
    // its owner and not null.
    if (HWND owner = g_ddPeers.ownedPlugInWindow(w)) return owner;
    if (std::strcmp(cls, "Edit") == 0 || std::strcmp(cls, "Static") == 0) {
      HWND parent = GetParent(w);
      if (DdClassIs(parent, "Peerline Debuggers CmdLine Box Class")) return parent;
    }
    return nullptr;
  }
  return nullptr;
}

void DragDrop::Begin(HWND source, int y) {
  if (g_dd.dragging || !source) return;
  const int kind = DdKindOf(source);
  // Presses on the header and in the 12 pixels below it start no drag. Plug-in kinds are exempt,
  // which BeginWithCursor depends on when it passes 0 for y.
  if (!DdIsPlugIn(kind) && y <= ViewPaint::kTitleHeight + kDdHeaderMargin) return;
  DdStart(source, source, kind);
}

void DragDrop::BeginFromProject(HWND sourceView, HWND captureWindow, int x, int y) {
  if (g_dd.dragging || !sourceView || !captureWindow || y <= 0) return;
  // The project window's files are modules, whether or not its view has a record of its own.
  const int kind = DdKindOf(sourceView);
  DdStart(sourceView, captureWindow, kind ? kind : kKindModule);
  g_dd.lastX = static_cast<short>(x);
  g_dd.lastY = static_cast<short>(y);
}

void DragDrop::BeginWithCursor(HWND source, HCURSOR cursor) {
  // Stored before Begin, because DdStart picks it up from the state. The cursor remains the
  // caller's: End does not destroy it.
  g_dd.plugInCursor = cursor;
  Begin(source, 0);
}

// Works out the answer for the current position and records it for End, which does not look under
// the pointer again. A view record decides by the kind tables or, for a plug-in source, by the
// peer; a place without a record is left to kind 3's file opening or the plug-in's own position
// test.
void DragDrop::Track(int x, int y) {
  if (!g_dd.dragging) return;
  g_dd.lastX = static_cast<short>(x);
  g_dd.lastY = static_cast<short>(y);
  // The first move turns the press into a drag. The cursor it replaces is kept here, and End
  // restores it only if this step ran.
  if (g_dd.firstMove) {
    g_dd.firstMove = false;
    g_dd.previous = SetCursor(g_dd.dragCursor);
  }
  HWND target = FindTarget(g_dd.capture, x, y);
  g_dd.target = target;
  ViewRec* rec = target ? ViewKinds::GetViewRec(target) : nullptr;
  if (rec) {
    g_dd.plugInDrop = false;  // a view answers for itself
    bool ok = DdIsPlugIn(g_dd.sourceKind)
                  ? (rec->kind == g_dd.sourceKind || g_ddPeers.checkPlugInDrop(g_dd.source, target))
                  : Accepts(g_dd.sourceKind, rec->kind, DdModes());
    g_dd.targetKind = ok ? rec->kind : 0;
    g_dd.over = ok ? DdOver::kAccepted : DdOver::kRefused;
    DdShow(ok);
    return;
  }
  g_dd.targetKind = 0;
  g_dd.over = DdOver::kNoView;
  // A module is welcome where there is no view, since the release opens the selected file there.
  if (g_dd.sourceKind == 3) {
    g_dd.plugInDrop = false;
    DdShow(true);
    return;
  }
  g_dd.plugInDrop = g_ddPeers.checkPlugInDropAtPos(g_dd.source, x, y) != FALSE;
  DdShow(g_dd.plugInDrop);
}

void DragDrop::End() {
  if (!g_dd.dragging) return;
  // Cleared before the drop runs, so Dragging answers false to the command and to messages handled
  // meanwhile.
  g_dd.dragging = false;
  // The old cursor comes back before the drag's cursors are destroyed below, because a cursor must
  // not be destroyed while it is shown.
  if (!g_dd.firstMove) SetCursor(g_dd.previous);
  // The capture may have passed to another window during the drag; then it is left alone.
  if (GetCapture() == g_dd.capture) ReleaseCapture();
  if (g_dd.ownsDragCursor && g_dd.dragCursor) DestroyCursor(g_dd.dragCursor);
  g_dd.ownsDragCursor = false;
  g_dd.dragCursor = nullptr;
  if (g_dd.noDrop) DestroyCursor(g_dd.noDrop);
  g_dd.noDrop = nullptr;
  // A press and release without a move is a click, not a drop.
  if (g_dd.firstMove) return;
  const int source = g_dd.sourceKind, target = g_dd.targetKind;
  // A target kind of 0 with this flag set means that the last move was over no view record and the
  // plug-in accepted the position. The target handed on may be null.
  if (target == 0 && g_dd.plugInDrop) {
    g_ddPeers.performPlugInDrop(g_dd.target, source, "");
    return;
  }
  if (source >= 20 && source <= 23) {
    // The peer is asked again at the release. Track lets an equal kind pass without asking, but
    // the drop still needs this consent.
    if (g_dd.target && g_ddPeers.checkPlugInDrop(g_dd.source, g_dd.target))
      DdCarryOut(g_dd.target, target, 0, true, g_dd.source);
    return;
  }
  // Refused over a view: only the cursor is restored.
  if (g_dd.over == DdOver::kRefused) return;
  const int code = target ? DropCode(source, target) : -1;
  if (code >= 0) {
    DdCarryOut(g_dd.target, target, code, false, g_dd.source);
    return;
  }
  // Reached by a module released over no view, or over an accepting view for which the pair has no
  // code.
  if (source == 3) DdOpenSelectedFile();
}

bool DragDrop::Dragging() { return g_dd.dragging; }
bool DragDrop::DropInProgress() { return g_dd.dropInProgress; }
// Stays set after End until the next drag starts, so a command run by the drop can still read
// where it landed.
HWND DragDrop::TargetWindow() { return g_dd.target; }
int DragDrop::TargetKind() { return g_dd.targetKind; }
HCURSOR DragDrop::DragCursor() { return g_dd.dragging ? g_dd.dragCursor : nullptr; }
HCURSOR DragDrop::NoDropCursor() { return g_dd.dragging ? g_dd.noDrop : nullptr; }

bool DragDrop::KindMouse(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg != WM_LBUTTONDOWN && msg != WM_MOUSEMOVE && msg != WM_LBUTTONUP) return false;
  const ViewFlags& f = WnClass::Flags();
  const int kind = static_cast<int>(GetWindowWord(hwnd, 0));
  // Sign-extended because a captured mouse reports negative positions left of and above the client
  // area.
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  ViewRec* own = ViewKinds::GetViewRec(hwnd);
  // Data and inspector views are judged by their own record, the other kinds by the first record
  // of their kind.
  ViewRec* liveRec = (kind == kKindData || kind == kKindInspector) ? own : ViewKinds::FirstOfKind(kind);
  const bool ready = f.programLoaded && f.commandMode;
  const bool live = ViewKinds::IsLive(liveRec);
  if (kind == kKindAssembly) {
    if (!f.debugMode) return false;
    switch (msg) {
      case WM_LBUTTONDOWN: {
        // The common procedure selects the line first; then the margin, then the line's item.
        LRESULT r = WnClass::WndProc(hwnd, msg, wp, lp);
        if (result) *result = r;
        const bool margin = AsmMargin::Begin(hwnd, x, y, (wp & MK_CONTROL) != 0, AsmMargin::InstalledLineProcs());
        // A true answer from the margin also covers a press on the header, so neither drag starts
        // there.
        if (!margin && y > ViewPaint::kTitleHeight + kDdHeaderMargin && ready && live) Begin(hwnd, y);
        return true;
      }
      case WM_MOUSEMOVE:
        if (Dragging())
          Track(x, y);
        else
          AsmMargin::Track(hwnd, x, y);
        return false;
      default:
        if (Dragging())
          End();
        else
          AsmMargin::End(hwnd, x, y);
        return false;
    }
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (ready && live) Begin(hwnd, y);
      break;
    case WM_MOUSEMOVE:
      Track(x, y);
      break;
    default:
      End();
      break;
  }
  return false;
}

// ---- The assembly view's margin drag ----

void AsmMargin::Init() { g_am.active = false; }

void AsmMargin::SetLineProcs(const LineProcs& procs) { g_amInstalled = procs; }
const AsmMargin::LineProcs& AsmMargin::InstalledLineProcs() { return g_amInstalled; }

// True means that the press is used up, which includes a press on the header where no drag starts;
// false leaves it to the view's item drag. The line questions concern the current line, so the
// press must have selected its line beforehand.
bool AsmMargin::Begin(HWND window, int x, int y, bool control, const LineProcs& procs) {
  g_am.active = false;
  g_am.firstMove = false;
  g_am.state = kNone;
  if (y <= ViewPaint::kTitleHeight + kDdHeaderMargin) return true;
  const ViewFlags& f = WnClass::Flags();
  ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec || !f.programLoaded || !f.commandMode || !ViewKinds::IsLive(ViewKinds::FirstOfKind(rec->kind))) return false;
  const int left = rec->textLeft;
  if (x < left || x >= left + rec->textWidth) return false;
  const int w = ViewPaint::MetricsOf(window).charWidth;
  State state = kNone;
  // The margin is the first two character columns. With a left edge of 10 and characters 8 wide, x
  // 10 to 17 takes the breakpoint, or the execution point if there is none, and 18 to 25 takes the
  // execution point alone. A line holding both thus offers each in its own column.
  if (x < left + w) {
    if (procs.breakpointAtLine())
      state = kMoveBreakpoint;
    else if (procs.executionAtLine())
      state = kRunToLine;
  } else if (x < left + 2 * w) {
    if (procs.executionAtLine()) state = kRunToLine;
  }
  if (state == kNone) return false;
  // Control turns moving a breakpoint into copying it, and running to the line into setting the
  // execution point there.
  if (control) state = state == kMoveBreakpoint ? kCopyBreakpoint : kSetExecution;
  g_am.state = state;
  g_am.procs = procs;
  SetCapture(window);
  g_am.active = true;
  g_am.firstMove = true;
  return true;
}

// Only the first move does anything: the cursor depends on what is dragged and not on the
// position. Moving and copying a breakpoint share one cursor.
void AsmMargin::Track(HWND, int, int) {
  if (!g_am.active || !g_am.firstMove) return;
  g_am.firstMove = false;
  const char* name = g_am.state == kRunToLine ? "CDEP" : g_am.state == kSetExecution ? "CDVP" : "CDBP";
  g_am.cursor = DdLoadCursor(name);
  g_am.previous = SetCursor(g_am.cursor ? g_am.cursor : LoadCursorA(nullptr, IDC_ARROW));
}

// The line procedures act on the view's current line, which fixes the order: the old breakpoint is
// cleared while the source line is still current, then a press is passed to the common procedure
// to select the line under the pointer, and only then is the action carried out there.
void AsmMargin::End(HWND window, int x, int y) {
  if (!g_am.active) return;
  g_am.active = false;
  if (!g_am.firstMove) SetCursor(g_am.previous);
  if (g_am.cursor) DestroyCursor(g_am.cursor);
  g_am.cursor = nullptr;
  if (GetCapture() == window) ReleaseCapture();
  const State state = g_am.state;
  if (state == kMoveBreakpoint) {
    // The breakpoint leaves the line it was dragged from, even when it is dropped nowhere.
    g_am.procs.clearBreakpoint();
    ViewMgr::FlushAndUpdate();
  }
  // A release outside the text area ends the drag without an action on any line.
  if (HitText(window, x, y) != 0) return;
  WnClass::WndProc(window, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
  switch (state) {
    case kMoveBreakpoint:
    case kCopyBreakpoint:
      g_am.procs.setBreakpoint();
      break;
    case kRunToLine:
      g_am.procs.runToLine();
      break;
    case kSetExecution:
      g_am.procs.setExecutionPoint();
      break;
    default:
      break;
  }
  ViewMgr::FlushAndUpdate();
}

// The edges themselves do not count as inside, and height is tested before the sides. With a top
// of 20 and a height of 100, y 19 gives 1 and y 121 gives 2 whatever x is, while y 20 or 120 gives
// 3. A window without a record also gives 3.
int AsmMargin::HitText(HWND window, int x, int y) {
  ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec) return 3;
  const int left = rec->textLeft, right = rec->textLeft + rec->textWidth;
  const int top = rec->textTop, bottom = rec->textTop + rec->textHeight;
  if (x > left && x < right && y > top && y < bottom) return 0;
  if (y < top) return 1;
  if (y > bottom) return 2;
  return 3;
}

bool AsmMargin::Active() { return g_am.active; }
// Keeps the last drag's state after End, until the next Begin resets it; Active tells whether one
// is running.
AsmMargin::State AsmMargin::CurrentState() { return g_am.state; }
HCURSOR AsmMargin::Cursor() { return g_am.active ? g_am.cursor : nullptr; }

}  // namespace atrium
