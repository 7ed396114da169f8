// The module initialisation chain: two ordered tables of module initialisations, run once at
// start-up, lower modules first. Each module has a one-byte run-once flag that starts at 1 and is
// cleared on first entry, so a module reached twice (through a module that runs its dependencies
// first, and again at its own row) is initialised once. Every row is traced in table order; a row
// whose module already ran says so.
//
// Rows whose module belongs to a subsystem that is not built yet (debug session control, debug
// symbols, expression evaluation, debugger views) and the later shell modules are named slots whose
// bodies do nothing yet; they keep their place so that the order is fixed.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "statusevent.h"
#include "viewhost.h"
#include "logwin.h"
#include "caption.h"
#include "classwin.h"
#include "cmdbox.h"
#include "dbg/viewmgr.h"
#include "exprprompt.h"
#include "dbgstart.h"
#include "dragdrop.h"
#include "graphwin.h"
#include "flipfocus.h"
#include "help.h"
#include "datawin.h"
#include "options.h"
#include "shell.h"
#include "tracering.h"
#include "tracewin.h"
#include "viewmenu.h"
#include "shelldialogs.h"
#include "viewpaint.h"
#include "viewscroll.h"
#include "viewtext.h"
#include "watchview.h"
#include "wnclass.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "workspace_windows.h"
#include "spywin.h"

namespace atrium {
namespace {

// One module: its name for the trace, its body and the modules it runs first.
struct Module {
  const char* name;
  void (*body)();
  std::vector<Module*> first;
  BYTE pending = 1;
};

void NoWork() {}

// Debugger option words: the launcher's "/NOLOGO:<window>" keeps its logo window for the main
// window and clears the flag *show the start-up logo*.
void DebuggerOptionWords() {
  const char* p = Startup::commandLine ? Startup::commandLine : "";
  const char* at = nullptr;
  for (const char* q = p; *q; ++q)
    if (_strnicmp(q, "/NOLOGO:", 8) == 0) {
      at = q + 8;
      break;
    }
  if (at) {
    g.logoWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(at, nullptr, 0)));
    g.showLogo = 0;
  }
}

void ViewManagerInit() {
  for (HWND& h : g.windowTable) h = nullptr;
}

// The window table: the per-kind view lists (entries 1 to 25) empty, the first display ahead.
void WindowTableInit() {
  for (int kind = 1; kind <= 25; ++kind) g.windowTable[kind] = nullptr;
  g.firstDisplay = 1;
}

// The option and configuration files; the stored tab width of view text goes to the data module
// (which keeps its 8 for a stored 0) and to the host record.
void OptionsInit() {
  Options::Init();
  DataWin::SetTabWidth(Options::Live().tabWidth);
  g.tabWidth = DataWin::TabWidth();
}

// View text: the debugger's views write their lines through the shell's character output (one
// line of at most 255 characters with tab stops); the view kinds' entries 2 to 24 are empty.
void ViewTextInit() {
  ::ViewOut::SetCharProc([](void* context, char c) {
    if (context) ViewText::PutChar(*static_cast<ViewText::LineContext*>(context), c);
  });
  for (int kind = 2; kind <= 24; ++kind) g.windowTable[kind] = nullptr;
  // The debugger views' texts and the set-ups of the view kinds that are built.
  DbgViews::Init();
  // The data view's New!: another data view window, placed as the kind's new windows are, shown
  // with the data of the current context and made active.
  ViewCmdTable::Install(78, [] {
    HWND made = Workspace::OpenWindow(kKindData, nullptr);
    if (!made) return;
    ::ViewMgr::RefreshKinds(1u << kKindData);
    BringWindowToTop(made);
    SetActiveWindow(made);
  });
  // The log view checks Pause Log File in its kind's menu.
  LogWin::SetMenuCheck([](int kind, unsigned id, bool on) {
    if (HMENU menu = WnClass::KindMenu(kind)) CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  });
}

// After a change of the debugger's state the view manager brings every view up to date.
// The views' current line moves, steps and redraws through the shell's painting.
void ViewPaintInit() {
  // The pending request of the view manager reaches the status line through the caption's flush.
  // The project window is the module view's window: its module rows are drawn with the others.
  ::ViewMgr::SetFlushProcs([] { atrium::ViewMgr::FlushRequest(); },
                           [] {
                             ViewPaint::UpdateAll(RepaintPlugInMarkers);
                             HostLink::RedrawProjectModules();
                           });
  ViewPaint::ModuleInit();
}

// The file layer opens the native debugger's module chain: the kernel and its symbol side start here.
void InputOutputLayerInit() { DebuggerStart::Init(); }

// Help files by edition and Windows version (new help from Windows 95 and NT 3.51 on), help
// directories from QN.INI beside the program.
void HelpInit() {
  const DWORD version = GetVersion();
  const int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
  char program[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string dir(program, n < sizeof program ? n : 0);
  const size_t slash = dir.rfind('\\');
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  Help::Init({Edition::IsJava(), Edition::IsCpp(), major > 3 || (major == 3 && minor > 50), dir});
}

// The watch view's contents go into its kind's records; the trace view learns the product caption
// and the platform, its lines start empty.
void WatchViewInit() {
  WatchView::Init();
  TraceRing::Init();
  TraceWin::Init(Edition::ProductCaption());
}

#define ATRIUM_MODULE(var, text, fn) Module var{text, fn, {}}
// Lower chain.
ATRIUM_MODULE(b01, "debug-information loading", NoWork);
ATRIUM_MODULE(b02, "class and structure information", NoWork);
ATRIUM_MODULE(b03, "project manager (HostLink::InitProjectManager)", HostLink::InitProjectManager);
ATRIUM_MODULE(b04, "shell mode flags (HostLink::ClearModeFlags)", HostLink::ClearModeFlags);
ATRIUM_MODULE(b05, "editor bridge (HostLink::InitEditorBridge)", HostLink::InitEditorBridge);
ATRIUM_MODULE(b06, "registration with the editor bridge (RegisterPlugIn)", HostLink::RegisterWithBridge);
ATRIUM_MODULE(b07, "debug loop: no main window yet", NoWork);
ATRIUM_MODULE(b08, "target addresses: defaults", NoWork);
ATRIUM_MODULE(b09, "debugger banner and About texts", NoWork);
ATRIUM_MODULE(b10, "file input and output layer", InputOutputLayerInit);
ATRIUM_MODULE(b11, "debug loop, second module", NoWork);
ATRIUM_MODULE(b12, "target addresses, second module: session defaults", NoWork);
ATRIUM_MODULE(b13, "source lines: session flags", NoWork);
ATRIUM_MODULE(b14, "debugger option words and their defaults", DebuggerOptionWords);
ATRIUM_MODULE(b15, "target addresses, third module", NoWork);
ATRIUM_MODULE(b16, "number formatting: constant tables", NoWork);
ATRIUM_MODULE(b17, "view refresh", NoWork);
ATRIUM_MODULE(b18, "search along PATH and DPATH", NoWork);
ATRIUM_MODULE(b19, "view manager: per-kind view lists", ViewManagerInit);
ATRIUM_MODULE(b20, "window table and menu helpers", WindowTableInit);
ATRIUM_MODULE(b21, "search: empty text", NoWork);
ATRIUM_MODULE(b22, "focus flip for the screen-flip option", FlipFocus::Init);
ATRIUM_MODULE(b23, "view refresh, second module", NoWork);
ATRIUM_MODULE(b24, "main window painting procedures", ViewPaintInit);
ATRIUM_MODULE(b25, "menu helpers: character output, window-table entries", ViewTextInit);
ATRIUM_MODULE(b26, "option and configuration files beside the program", OptionsInit);
ATRIUM_MODULE(b27, "start-up logo module", NoWork);
ATRIUM_MODULE(b28, "help", HelpInit);
ATRIUM_MODULE(b29, "view refresh, third module", NoWork);
ATRIUM_MODULE(b30, "graph helpers", NoWork);
ATRIUM_MODULE(b31, "graphic data engine: flags", NoWork);
ATRIUM_MODULE(b32, "storage helpers", NoWork);
ATRIUM_MODULE(b33, "debug-information loading: per-program settings", NoWork);
ATRIUM_MODULE(b34, "module table, then the call list", NoWork);
ATRIUM_MODULE(b35, "executable loading: empty thread table", NoWork);
ATRIUM_MODULE(b36, "type names and the C++ name demangler", NoWork);
ATRIUM_MODULE(b37, "current module, call and thread", NoWork);
ATRIUM_MODULE(b38, "source lines", NoWork);
ATRIUM_MODULE(b39, "call lists", NoWork);
ATRIUM_MODULE(b40, "value formatting", NoWork);
ATRIUM_MODULE(b41, "class information, second module", NoWork);

// Main chain.
ATRIUM_MODULE(m01, "file-name helpers: directory buffers, Windows version flags", NoWork);
ATRIUM_MODULE(m02, "lower chain (Startup::InitBaseModules)", Startup::InitBaseModules);
ATRIUM_MODULE(m03, "drag and drop, first module", NoWork);
ATRIUM_MODULE(m04, "host interface and expression prompts (HostLink::ModuleInit)", HostLink::ModuleInit);
ATRIUM_MODULE(m05, "main control loop (MainLoop::ModuleInit)", MainLoop::ModuleInit);
ATRIUM_MODULE(m06, "thread window", NoWork);
ATRIUM_MODULE(m07, "watch and log windows", WatchViewInit);
ATRIUM_MODULE(m08, "breakpoints: empty breakpoint list", NoWork);
ATRIUM_MODULE(m09, "program start and run: mode procedures, argument buffers", NoWork);
ATRIUM_MODULE(m10, "view kinds: no current view", NoWork);
ATRIUM_MODULE(m11, "drag and drop: dragging and drop flags", DragDrop::Init);
ATRIUM_MODULE(m12, "drag and drop: assembly margin drag flag", AsmMargin::Init);
ATRIUM_MODULE(m13, "class browser windows: show procedures", ClassWin::ModuleInit);
ATRIUM_MODULE(m14, "procedure, register, spy and log view windows", NoWork);
ATRIUM_MODULE(m15, "graphic data engine", NoWork);
ATRIUM_MODULE(m16, "graph helpers: empty node list", NoWork);
ATRIUM_MODULE(m17, "graphic data engine, second module", NoWork);
ATRIUM_MODULE(m18, "graphic data view window", GraphWin::Init);
ATRIUM_MODULE(m19, "view menu strips and the standard window menu (MainWnd::CommandsInit)", ViewMenu::CommandsInit);
ATRIUM_MODULE(m20, "main window (MainWnd::Init)", MainWnd::Init);
// The view class's counters and activation memory are cleared by the main window's initialisation
// (its step 6), before the main window's creation makes the workspace's views: cleared here, a
// restored second data view would be numbered again from the start.
ATRIUM_MODULE(m21, "view window classes", NoWork);
ATRIUM_MODULE(m22, "view procedures (ViewWin::InstallViewProcs)", ViewWin::InstallViewProcs);
ATRIUM_MODULE(m23, "caption text", TitleBar::Init);
ATRIUM_MODULE(m24, "file-name helpers, second module", NoWork);
ATRIUM_MODULE(m25, "input box: input-request procedures (InputBox::ModuleInit)", InputBox::ModuleInit);
ATRIUM_MODULE(m26, "register and memory windows: prompt texts", NoWork);
ATRIUM_MODULE(m27, "source lines through the file server", NoWork);
ATRIUM_MODULE(m28, "executable loading", NoWork);
ATRIUM_MODULE(m29, "debugger dialogs from the dialog-name table", NoWork);
ATRIUM_MODULE(m30, "procedure and call windows", NoWork);
ATRIUM_MODULE(m31, "register and memory modification commands", NoWork);
ATRIUM_MODULE(m32, "expression compiler and interpreter", NoWork);
ATRIUM_MODULE(m33, "C and C++ expression parser", NoWork);
ATRIUM_MODULE(m34, "Modula-2 and Pascal expression syntaxes", NoWork);
ATRIUM_MODULE(m35, "value formatting, display module", NoWork);
ATRIUM_MODULE(m36, "procedure and call window content", NoWork);
ATRIUM_MODULE(m37, "data/object window content", NoWork);
ATRIUM_MODULE(m38, "watchpoints", NoWork);
ATRIUM_MODULE(m39, "run procedures", NoWork);
ATRIUM_MODULE(m40, "source lines through the file server, second module", NoWork);
ATRIUM_MODULE(m41, "call chain", NoWork);
ATRIUM_MODULE(m42, "executable loading, module and thread tables", NoWork);
ATRIUM_MODULE(m43, "expression evaluation output", NoWork);
ATRIUM_MODULE(m44, "target access and view refresh 1", NoWork);
ATRIUM_MODULE(m45, "target access and view refresh 2", NoWork);
ATRIUM_MODULE(m46, "target access and view refresh 3", NoWork);
ATRIUM_MODULE(m47, "target access and view refresh 4", NoWork);
ATRIUM_MODULE(m48, "target access and view refresh 5", NoWork);
ATRIUM_MODULE(m49, "target access and view refresh 6", NoWork);
ATRIUM_MODULE(m50, "target access and view refresh 7", NoWork);
ATRIUM_MODULE(m51, "target access and view refresh 8", NoWork);
ATRIUM_MODULE(m52, "target access and view refresh 9", NoWork);
ATRIUM_MODULE(m53, "target access and view refresh 10", NoWork);
ATRIUM_MODULE(m54, "program start and run, second module", NoWork);
ATRIUM_MODULE(m55, "graphic data engine, third module", NoWork);
ATRIUM_MODULE(m56, "p-code disassembler", NoWork);
ATRIUM_MODULE(m57, "view refresh, fourth module", NoWork);
ATRIUM_MODULE(m58, "spy log", NoWork);
ATRIUM_MODULE(m59, "expression prompts: empty last address expression", ExprPrompt::ClearLastExpr);
ATRIUM_MODULE(m60, "command window: buffers", NoWork);
ATRIUM_MODULE(m61, "command-line box", CmdBox::Init);
ATRIUM_MODULE(m62, "Windows message spy: message table", SpyWin::Init);
ATRIUM_MODULE(m63, "inspector data trees", NoWork);
ATRIUM_MODULE(m64, "hardware watchpoints: debug address registers free", NoWork);
ATRIUM_MODULE(m65, "message file", NoWork);
#undef ATRIUM_MODULE

Module* const kBase[] = {&b01, &b02, &b03, &b04, &b05, &b06, &b07, &b08, &b09, &b10, &b11, &b12, &b13, &b14,
                         &b15, &b16, &b17, &b18, &b19, &b20, &b21, &b22, &b23, &b24, &b25, &b26, &b27, &b28,
                         &b29, &b30, &b31, &b32, &b33, &b34, &b35, &b36, &b37, &b38, &b39, &b40, &b41};
Module* const kMain[] = {&m01, &m02, &m03, &m04, &m05, &m06, &m07, &m08, &m09, &m10, &m11, &m12, &m13,
                         &m14, &m15, &m16, &m17, &m18, &m19, &m20, &m21, &m22, &m23, &m24, &m25, &m26,
                         &m27, &m28, &m29, &m30, &m31, &m32, &m33, &m34, &m35, &m36, &m37, &m38, &m39,
                         &m40, &m41, &m42, &m43, &m44, &m45, &m46, &m47, &m48, &m49, &m50, &m51, &m52,
                         &m53, &m54, &m55, &m56, &m57, &m58, &m59, &m60, &m61, &m62, &m63, &m64, &m65};
static_assert(sizeof kBase / sizeof kBase[0] == 41);
static_assert(sizeof kMain / sizeof kMain[0] == 65);

// The dependencies that modules run first (under their own run-once flags).
int g_wired = [] {
  b01.first = {&b02, &b10};  // debug-information loading needs the class information and file layer
  m03.first = {&m11};  // drag and drop needs its flags
  m04.first = {&m06, &b01};  // host interface: the thread window and debug-information loading
  m05.first = {&m06};  // main control loop: the thread window
  return 0;
}();

// The run-once guards of the two chains themselves.
BYTE g_mainChainPending = 1;
BYTE g_baseChainPending = 1;

void Enter(Module& m) {
  if (!m.pending) return;
  m.pending = 0;
  for (Module* dep : m.first) Enter(*dep);
  Trace("init %s", m.name);
  m.body();
}

void RunRow(const char* chain, int step, Module& m) {
  if (!m.pending) {
    Trace("%s %d: %s (already initialised)", chain, step, m.name);
    return;
  }
  Trace("%s %d: %s", chain, step, m.name);
  Enter(m);
}

std::vector<Chain::Row> RowsOf(Module* const* table, std::size_t n) {
  std::vector<Chain::Row> rows;
  for (std::size_t i = 0; i < n; ++i) rows.push_back({table[i]->name, table[i]->body});
  return rows;
}

}  // namespace

void Startup::InitBaseModules() {
  if (!g_baseChainPending) return;
  g_baseChainPending = 0;
  for (std::size_t i = 0; i < sizeof kBase / sizeof kBase[0]; ++i) RunRow("lower", static_cast<int>(i + 1), *kBase[i]);
}

void Startup::InitModules() {
  // Rows 1 to 7 run inside the chain's own run-once guard.
  if (g_mainChainPending) {
    g_mainChainPending = 0;
    for (int i = 0; i < 7; ++i) RunRow("main", i + 1, *kMain[i]);
  }
  for (std::size_t i = 7; i < sizeof kMain / sizeof kMain[0]; ++i) RunRow("main", static_cast<int>(i + 1), *kMain[i]);
}

const std::vector<Chain::Row>& Chain::MainRows() {
  static const std::vector<Row> rows = RowsOf(kMain, sizeof kMain / sizeof kMain[0]);
  return rows;
}

const std::vector<Chain::Row>& Chain::BaseRows() {
  static const std::vector<Row> rows = RowsOf(kBase, sizeof kBase / sizeof kBase[0]);
  return rows;
}

void Chain::ResetForTests() {
  for (Module* m : kBase) m->pending = 1;
  for (Module* m : kMain) m->pending = 1;
  g_mainChainPending = 1;
  g_baseChainPending = 1;
}

}  // namespace atrium
