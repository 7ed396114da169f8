// Command dispatch of the main window: WM_COMMAND routed by id to the services, the editor, the
// recent executables, the command-line box or the shell's own dispatcher, with the deferrals
// between builds, runs and the Java debugger.
#include <windows.h>

#include <memory>

#include <cstring>
#include <string>

#include "childwin.h"
#include "classwin.h"
#include "cmdbox.h"
#include "panelwin.h"
#include "concierge.h"
#include "liaison.h"
#include "roster.h"
#include "roster_options.h"
#include "shell.h"
#include "dbgoptions.h"
#include "debugrun.h"
#include "javaexpr.h"
#include "roster_paths.h"
#include "dbgsettings.h"
#include "generalpage.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "viewcolours.h"
#include "viewfonts.h"
#include "viewkinds.h"
#include "wnclass.h"
#include "workspace_views.h"
#include "shelldialogs.h"
#include "standard_toolboxes.h"
#include "help.h"
#include "options.h"
#include "tools.h"
#include "workspace_sets.h"
#include "workspace_toolbox.h"
#include "workspace_windows.h"
#include "exprprompt.h"
#include "flipfocus.h"
#include "dbg/dbgoptions.h"
#include "dbg/kernel.h"
#include "spy.h"
#include "datawin.h"
#include "dbg/viewmgr.h"
#include "prompt.h"
#include "viewhost.h"

namespace atrium {
namespace {

// The trace line of a command: what it reached, so that the routing can be seen.
void Step(const char* what, UINT id) { Trace("command %u: %s", id, what); }

// The kinds of the debugger's own views (the error view to the inspector, and the graphic data
// view); the editor's plug-in views are not among them.
constexpr uint32_t kDebuggingSet = 0x000FFFFEu | (1u << 24);
// Every view kind, 1 to 24 (the editor's plug-in views among them).
constexpr uint32_t kEveryViewKind = 0x01FFFFFEu;

// The views of the kinds in `kinds` that are open built again and repainted, then the pending
// view updates carried out; the trace names the kinds redrawn.
void RedrawKinds(UINT id, uint32_t kinds) {
  const uint32_t open = ::ViewKinds::OpenKinds() & kinds;
  ::ViewMgr::RefreshKinds(kinds);
  ViewMgr::FlushAndUpdate();
  std::string named;
  for (int k = 2; k < 32; ++k)
    if ((open & (1u << k)) && !::ViewKinds::Views(k).empty()) named += " " + std::to_string(k);
  Trace("command %u: views redrawn, kinds%s", id, named.empty() ? " (none open)" : named.c_str());
}

// The register or memory view gets the keyboard focus: the current view when it is one of them,
// else the register view, else the memory view.
void FocusEditingField() {
  HWND target = nullptr;
  if (const ViewRec* cur = ViewKinds::CurrentView(); cur && (cur->kind == 9 || cur->kind == 7)) target = cur->window;
  for (int kind : {9, 7})
    if (const ViewRec* rec = ViewKinds::FirstOfKind(kind); !target && rec) target = rec->window;
  if (!target || !IsWindow(target)) {
    Trace("command 214 refused: no register or memory view");
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  SetFocus(target);
  Trace("command 214: focus to the %s view", ViewKinds::GetViewRec(target)->kind == 9 ? "register" : "memory");
}

// The data view's three display steps (next and previous element, and a specific index) run on
// the current data view, or on the first data view while another view stays current.
void DataViewStep(UINT id) {
  static constexpr int kCodes[] = {DbgViews::kDataNextElement, DbgViews::kDataPreviousElement,
                                   DbgViews::kDataSpecificIndex};
  ViewRec* previous = ViewKinds::CurrentView();
  ViewRec* data = previous && previous->kind == kKindData ? previous : ViewKinds::FirstOfKind(kKindData);
  if (!data) {
    Trace("command %u refused: no data view", id);
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  Step("data view display step", id);
  if (data != previous) ViewKinds::SetCurrentView(data);
  ViewCmdTable::Run(kCodes[id - 401]);
  if (data != previous && previous) ViewKinds::SetCurrentView(previous);
  ViewMgr::FlushAndUpdate();
}

// The current view's window colour stepped through the displayable colours of the palette: the
// next (707) or previous (708) entry, wrapping at the ends; a colour that is no entry of the
// palette becomes its first. The view is repainted.
void StepColour(UINT id) {
  const ViewRec* view = ViewKinds::CurrentView();
  const int count = PanelWin::PaletteSize();
  if (!view || count <= 0) {
    Trace("command %u refused: %s", id, view ? "the display has no palette" : "no current view");
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  const COLORREF now = ViewColours::Window(view->kind);
  int at = -1;
  for (int i = 0; i < count && at < 0; ++i)
    if (PanelWin::PaletteColour(i) == now) at = i;
  const int next = at < 0 ? 0 : id == 707 ? (at + 1) % count : (at + count - 1) % count;
  ViewColours::SetWindow(view->kind, PanelWin::PaletteColour(next));
  ViewColours::MarkRedraw(view->kind);
  Trace("command %u: colour entry %d of view kind %d", id, next, view->kind);
}

// Tab width of view text: the width asked for (at least 1); a new one is kept in the settings and
// in the host record, and the views are drawn again with it.
void AskTabWidth(UINT id) {
  if (!DataWin::AskTabWidth()) {
    ViewMgr::FlushAndUpdate();
    return;
  }
  const uint16_t width = DataWin::TabWidth();
  Options::Live().tabWidth = width;
  g.tabWidth = width;
  Trace("command %u: tab width %u", id, width);
  RedrawKinds(id, kDebuggingSet);
}

// The animation step delay in milliseconds (prompt 36; 0 becomes 1), kept in the debugger's live
// settings for the next Animate.
void AskAnimateDelay(UINT id) {
  constexpr int kPromptDelay = 36, kFormUnsigned = 5;
  uint16_t delay = DbgLive::Get().animateDelay;
  bool accepted = false;
  ::Prompt::AskNumber(kPromptDelay, kFormUnsigned, &accepted, &delay);
  if (!accepted) return;
  DbgLive::Get().animateDelay = delay == 0 ? 1 : delay;
  Trace("command %u: animate delay %u ms", id, DbgLive::Get().animateDelay);
}

// One of the checked options: its variable toggled and its check mark in the main menu set.
void ToggleOption(UINT id, const char* what) {
  const MenuState::CheckVars vars = MainWnd::OptionChecks();
  MenuState::ToggleCheck(g.menu, vars, id);
  for (const MenuState::CheckVar& v : vars)
    if (v.id == id) Trace("command %u: %s toggled %s", id, what, *v.variable ? "on" : "off");
}

// The module, assembly and register views, built again and repainted with the pending updates.
constexpr uint32_t kProjectViewKinds = (1u << kKindModule) | (1u << kKindAssembly) | (1u << kKindRegister);

// The program chosen among the recent executables, debugged by the next Start/Restart Debugging.
std::string g_chosenProgram;

// The recent executables of the Debug menu built again from the list: usable only while no
// project is open (a project debugs its own program).
void LoadRecentExeMenu() {
  if (g.menu) Options::BuildRecentExeMenu(GetSubMenu(g.menu, 2), g.projectOpen == 0);
}

bool IsProjectChangeCommand(UINT id) {
  return id == 5025 || id == 5050 || id == 5150 || id == 5525 || (id >= 5550 && id <= 5558);
}

void EndCurrentTurn() {
  // A build may write the program being debugged: a native program still loaded is ended first
  // (its breakpoints go to its breakpoint file).
  if (!g.javaSession && DebugRun::Loaded()) DebugRun::End();
  Trace("turn ended for a build");
}

// What the Tools entries' argument macros stand for now: the editor's current file and the
// project's directory and name.
Tools::ArgumentRecord ToolArguments() {
  Tools::ArgumentRecord args;
  char text[MAX_PATH + 1] = {};
  PlugInGetCurTextFile(text, MAX_PATH);
  args.currentFile = text;
  args.projectOpen = g.projectOpen != 0;
  if (const char* dir = GETPROJECTDIRECTORY()) {
    args.projectDir = dir;
    if (!args.projectDir.empty() && args.projectDir.back() != '\\') args.projectDir += '\\';
  }
  if (args.projectOpen) {
    char name[MAX_PATH + 1] = {};
    GETPROJECTNAME(name);
    args.projectName = name;
  }
  return args;
}

bool JavaSessionActive() { return g.javaSession && g.programLoaded && g.debugActive; }

LRESULT ServicesCommand(HWND hwnd, UINT id, WPARAM wp, LPARAM lp) {
  if (id == 5300 || id == 5350 || id == 5500) {
    if (JavaSessionActive()) {
      g.deferredUntilStopped = id;
      PostMessageA(hwnd, WM_COMMAND, 109, 0);
      return 0;
    }
    g.deferredUntilStopped = 0;
    CLEARMODULELIST();
    EndCurrentTurn();
  }
  if (OldIDEWndProc(hwnd, WM_COMMAND, wp, lp) != 1) return 0;
  if (id == 5100 || id == 5125) {
    RedrawKinds(id, kProjectViewKinds);
    return DefWindowProcA(hwnd, WM_COMMAND, wp, lp);
  }
  if (IsProjectChangeCommand(id)) {
    g.controlRequest = 1;
    g.projectChanged = 1;
    if (id == 5150) {
      g.shellState[1] = 1;
      g.projectOpen = 0;
      g.projectOpenSaved = 1;
      if (HWND browser = ClassWin::Browser()) ShowWindow(browser, SW_HIDE);
      LoadRecentExeMenu();
      Step("class browsers closed, recent executables with the project flag", id);
    } else {
      g.shellState[1] = 0;
      g.projectOpen = 1;
      LoadRecentExeMenu();
      Step("recent executables loaded", id);
    }
    ::ViewMgr::RefreshKinds(kProjectViewKinds);
    ViewMgr::FlushAndUpdate();
    HostLink::RebuildCaptionNow(true);
    MainWnd::LeaveMessageLoop();
    return 0;
  }
  if (id == 5300 || id == 5350 || id == 5500 || id == 6050) {
    g.controlRequest = 1;
    g.projectChanged = 1;
    MainWnd::LeaveMessageLoop();
  }
  return 0;
}

// The environment's build before a debug session: false when it failed (1) or was cancelled (3).
bool BuildForDebugging() {
  const int built = Edition::IsJava() ? MakeUpAllEx(0) : MakeUpAll();
  if (built == 1 || built == 3) {
    Trace("start stopped: build %s", built == 1 ? "failed" : "cancelled");
    return false;
  }
  return true;
}

// The class file of the Java project's main class (its package's dots as folders) in the
// project's folder, or an empty text when the project names none or the file is not there.
std::string JavaMainClassFile() {
  const auto* options = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  if (!options) return "";
  std::string name(options->java.javaText, strnlen(options->java.javaText, sizeof options->java.javaText));
  if (name.size() > 6 && lstrcmpiA(name.c_str() + name.size() - 6, ".class") == 0) name.resize(name.size() - 6);
  if (name.empty()) return "";
  for (char& c : name)
    if (c == '.') c = '\\';
  std::string dir = GETPROJECTDIRECTORY() ? GETPROJECTDIRECTORY() : "";
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  const std::string file = dir + name + ".class";
  return GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES ? "" : file;
}

// The open project's name without its folder and extension.
std::string ProjectStem() {
  char project[MAX_PATH + 1] = {};
  GETPROJECTNAME(project);
  std::string name = project;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// The page of a Java applet project: the start file the project names (".html" added unless it
// has that extension), else the project's name with ".html", in the project's folder.
std::string JavaAppletPage() {
  const auto* options = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  std::string name =
      options ? std::string(options->java.javaText, strnlen(options->java.javaText, sizeof options->java.javaText)) : "";
  const size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.empty()) name = ProjectStem();
  if (name.size() < 5 || lstrcmpiA(name.c_str() + name.size() - 5, ".html") != 0) name += ".html";
  if (name.find(':') != std::string::npos || name[0] == '\\') return name;
  std::string dir = GETPROJECTDIRECTORY() ? GETPROJECTDIRECTORY() : "";
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + name;
}

void StartDebugging(HWND hwnd, bool built = false) {
  bool java = g.projectOpen && ISJAVAPROJECT() && Edition::IsJava();
  g.javaSession = java ? 1 : 0;
  // Java symbols are browsed: the views' commands take their Java codes (the watch window's).
  WnClass::Flags().javaBrowse = java;
  Step("debugger views set up for the session kind", 101);
  if (!Edition::IsCpp() && !g.projectOpen) {
    MessageBeep(static_cast<UINT>(-1));
    return;
  }
  // The debugger setting "Automatic Check of Project Dependencies": the project is built first.
  if (!built && !g.startInProgress && (Options::Live().flagBits & 4) && !BuildForDebugging()) return;
  if (java) {
    ProjectCmdsOff();
    CHDRIVEANDDIR(GETPROJECTDIRECTORY());
    SetClassPathEnvironment();
    // The program: the project's class file (the executable path of a Java project), else the
    // main class the project names, as Execute Program runs it, else the class named after the
    // project beside it.
    // An applet runs from its page, with no arguments.
    const bool applet = GETPROJECTTYPE() == 25;
    std::string program = applet ? JavaAppletPage() : GETEXECUTABLEPATH() ? GETEXECUTABLEPATH() : "";
    if (!applet && (program.size() < 6 || lstrcmpiA(program.c_str() + program.size() - 6, ".class") != 0))
      program = JavaMainClassFile();
    if (program.empty()) {
      std::string dir = GETPROJECTDIRECTORY() ? GETPROJECTDIRECTORY() : "";
      if (!dir.empty() && dir.back() != '\\') dir += '\\';
      program = dir + ProjectStem() + ".class";
    }
    Trace("java start file %s", program.c_str());
    // The program's arguments, as for a native program: the environment's run arguments (none for
    // an applet).
    const char* args = applet ? nullptr : GetIDEArgLine();
    g.programLoaded = DebugRun::StartJava(program, args ? args : "") ? 1 : 0;
    if (!g.programLoaded) RestoreClassPathEnvironment();
    // A start is in progress only while a program is loaded (Stop Debugging clears it).
    g.startInProgress = g.programLoaded;
  } else if (g.loopEditing && !g.startInProgress) {
    g.startInProgress = 1;
    // With the automatic switch on, the session shows the debugging workspace set.
    if (Options::Live().flagBits & 2) Workspace::SwitchToDebug();
    ProjectCmdsOff();
    if (g.menu) EnableMenuItem(g.menu, 6050, MF_BYCOMMAND | MF_GRAYED);
    g.firstDisplay = 1;
    // The program: the project's executable, else the one loaded now (a restart), else asked for.
    std::string program;
    if (g.projectOpen) {
      char exe[MAX_PATH + 1] = {};
      GETEXENAME(exe);
      program = exe;
    }
    if (program.empty() && !g_chosenProgram.empty()) program = g_chosenProgram;
    g_chosenProgram.clear();
    if (program.empty() && DebugRun::Loaded()) program = DebugRun::ProgramPath();
    bool asked = !program.empty() || DebugRun::AskProgram(hwnd, &program);
    // The program's arguments: the environment's run arguments (the project's, or those the Run
    // Arguments dialog set).
    const char* args = GetIDEArgLine();
    g.programLoaded = asked && DebugRun::Start(program, args ? args : "") ? 1 : 0;
    // A program debugged is one of the Debug menu's recent executables from now on.
    if (g.programLoaded) {
      Options::AddRecentExe(DebugRun::ProgramPath());
      LoadRecentExeMenu();
    }
    if (!g.programLoaded) {
      SetProjectCmds(0);
      g.menusToRefresh = 1;
    }
    MainWnd::LeaveMessageLoop();
    g.startInProgress = 0;
  }
  Step("views redrawn after the start", 101);
  if (g.javaSession && !g.programLoaded) SetProjectCmds(g.projectOpen);
  if (g.deferredUntilStarted) {
    UINT id = g.deferredUntilStarted;
    g.deferredUntilStarted = 0;
    if (g.programLoaded) PostMessageA(hwnd, WM_COMMAND, id, 0);
  }
}

void StopDebugging(HWND hwnd) {
  if (!g.javaSession && DebugRun::Loaded()) DebugRun::End();
  if (g.javaSession && g.debugActive) {
    if (DebugRun::Loaded()) DebugRun::End();
    Step("Java program stopped", 109);
    g.debugActive = 0;
    g.programLoaded = 0;
    SetProjectCmds(1);
    RestoreClassPathEnvironment();
    g.startInProgress = 0;
  } else if (g.loopEditing && g.debugMode) {
    if (g.menu) EnableMenuItem(g.menu, 6050, MF_BYCOMMAND | MF_ENABLED);
    g.projectChanged = 1;
    g.controlRequest = 1;
    SetProjectCmds(1);
    LoadRecentExeMenu();
    MainWnd::LeaveMessageLoop();
  }
  if (g.deferredUntilStopped) {
    UINT id = g.deferredUntilStopped;
    g.deferredUntilStopped = 0;
    PostMessageA(hwnd, WM_COMMAND, id, 0);
  }
}

void RunCommandOrDefer(HWND hwnd, UINT id) {
  if (g.javaSession || (g.projectOpen && ISJAVAPROJECT() && Edition::IsJava())) {
    if (!g.debugActive && !g.programLoaded && !g.deferredUntilStarted) {
      g.deferredUntilStarted = id;
      PostMessageA(hwnd, WM_COMMAND, 101, 0);
    } else if (g.programLoaded && DebugRun::Loaded()) {
      MainWnd::RunCommand(id);
    } else {
      MessageBeep(static_cast<UINT>(-1));  // a start is on its way
    }
    return;
  }
  // In a project, a run command with no program loaded rebuilds the project, loads its program and
  // then runs (Break and Stop Animating have nothing to act on); without one nothing happens.
  if (g.projectOpen && !g.programLoaded && !g.debugActive && id != 314 && id != 316) {
    if (g.deferredUntilStarted) {
      Trace("command %u refused: a start is on its way", id);
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    if (!BuildForDebugging()) return;
    g.deferredUntilStarted = id;
    StartDebugging(hwnd, true);
    return;
  }
  MainWnd::RunCommand(id);
}

// The workspace items of the Environment menu (the fourth top-level menu) and the greying of New,
// Clone (five sets) and Delete (one set); the Workspace toolbox shows the sets' tabs.
void UpdateWorkspaceItems() {
  if (!g.menu) return;
  Workspace::RebuildMenu(GetSubMenu(g.menu, 3), g.menu);
  WorkspaceToolbox::Refresh();
}

// The name typed into the input box, handed over one character at a time, then 13 (OK) or 27.
std::string g_cmdWsName;
bool g_cmdWsNameOk = false;
void CmdWsNameChar(char ch, int) {
  if (ch == 13) g_cmdWsNameOk = true;
  else if (ch == 27) g_cmdWsNameOk = false;
  else g_cmdWsName += ch;
}

// Asks for a workspace name (the message file's prompt 45); at most 45 characters are kept. False
// when the box was cancelled or the name is blank.
bool AskWorkspaceName(HWND hwnd, std::string* name) {
  g_cmdWsName.clear();
  g_cmdWsNameOk = false;
  InputBox::Ask(hwnd, "Workspace name:", "", CmdWsNameChar, Edition::IsJava());
  if (!g_cmdWsNameOk) return false;
  size_t first = g_cmdWsName.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  size_t last = g_cmdWsName.find_last_not_of(' ');
  *name = g_cmdWsName.substr(first, last - first + 1).substr(0, 45);
  return true;
}

}  // namespace

bool MainWnd::exitAgreed = false;
bool MainWnd::environmentExited = false;

// The services' exit steps come after these questions and end by posting WM_CLOSE; the
// environment is shut down (ExitIDE) once, when that close comes. Every question comes before
// anything is closed or written: Exit asks the editor about its changed texts before the resource
// editor is told to exit and before the settings are written, so that a Cancel at the editor's
// save question leaves both as they were. The services' own question to the editor then finds the
// texts saved, or set aside by the user's No, and asks nothing again.
bool MainWnd::ExitCommand(HWND hwnd, UINT id) {
  if (id != 1650 && id != 1700 && id != 1750) return false;
  if (!PILVOPARSECANCELLED(hwnd, WM_COMMAND, id, 0) || !BuildCancelled(hwnd, WM_COMMAND, id, 0)) return false;
  if (id == 1650 && !PlugInQueryExit()) return false;
  if (!ResourceEditorExit()) return false;
  if (id == 1700)
    WriteSettings(true);
  else if (id != 1750)
    WriteSettings(false);
  return true;
}

LRESULT MainWnd::OnWmCommand(HWND hwnd, WPARAM wp, LPARAM lp) {
  UINT id = LOWORD(wp);
  UINT code = HIWORD(wp);
  if (g.helpMode) {
    WinHelpA(hwnd, "", HELP_CONTEXT, id);
    return 0;
  }
  if (id == 1650 || id == 1700 || id == 1750) {
    // A refusal ends the exit; after the user agreed, the services take their steps and close the
    // main window, which then asks nothing again.
    if (!ExitCommand(hwnd, id)) return 0;
    exitAgreed = true;
    LRESULT answer = ServicesCommand(hwnd, id, wp, lp);
    MSG closing;
    if (!PeekMessageA(&closing, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) exitAgreed = false;
    return answer;
  }
  if (id == 1100 && Tools::CountPreferred() != 0) {
    // With a preferred editor among the tools, Open is the Tools module's: the chosen source file
    // goes to that editor, and the services never see the command.
    Step("open in the preferred editor", id);
    std::string file;
    if (Tools::AskSourceFile(hwnd, &file) && Tools::RunPreferredEditor(file, ToolArguments()))
      Trace("preferred editor started for %s", file.c_str());
    return 0;
  }
  if ((id >= 1000 && id <= 10000) || id == 238) return ServicesCommand(hwnd, id, wp, lp);
  if (id >= 320 && id <= 328) {
    std::string program;
    if (Options::RecentExeById(id, &program)) {
      Step("recent executable selected", id);
      Trace("recent executable %s", program.c_str());
      g_chosenProgram = program;
      LoadRecentExeMenu();
      PostMessageA(hwnd, WM_COMMAND, 101, 0);
    }
    return 0;
  }
  if (id >= 901 && id <= 909) {
    Step("command-line box", id);
    CmdBox::Command(id);
    return 0;
  }
  if (id >= 10500 && id <= 10599) {
    PerformPlugInCommand(id);
    return 0;
  }
  if (id == 101 && !PILVOPARSECANCELLED(hwnd, WM_COMMAND, wp, lp)) {
    g_chosenProgram.clear();  // a refused start forgets the recent executable chosen for it
    return 0;
  }
  HostLink::RebuildCaptionNow(true);
  OnCommand(hwnd, id, code);
  return 0;
}

MenuState::CheckVars MainWnd::OptionChecks() {
  Options::LiveSettings& o = Options::Live();
  DbgLive::Settings& d = DbgLive::Get();
  return {{{714, &o.classDisplay}, {715, &o.altClassDisplay}, {711, &o.flipScreen}, {723, &d.loadSymbols},
           {722, &d.debugStartup}}};
}

void MainWnd::RunCommand(UINT id) {
  if (!g.programLoaded) return;
  if (id != 316) Trace("status \"executing\"");
  if (id == 314 || id == 316) {
    Step("run procedure", id);
    // Break stops the program where it runs (the run's own stop shows where); Stop Animate ends
    // the animation after the step that runs.
    if (id == 316) DebugRun::Break();
    else DebugRun::StopAnimate();
    return;
  }
  if (g.javaSession) {
    DebugRun::Command(id);
    return;
  }
  if (!g.loopEditing) {
    // The debugger takes run commands only while the message loop runs in editing mode; one that
    // comes meanwhile is refused with the bell, as the session's other refusals are.
    Trace("command %u refused: the debugger takes no run command now", id);
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (WnClass::CurrentKind() == 8 && id == 312) id = 303;
  if (WnClass::CurrentKind() == 8 && id == 308) id = 302;
  // The program gets the screen for the run and gives it back at the stop: each hand-over is a
  // focus flip with the "Flip Screen" setting of the moment.
  FlipFocus::SetOption(Options::Live().flipScreen != 0);
  auto flipped = std::make_shared<uint8_t>(0);
  FlipFocus::Flip(flipped.get());
  DebugRun::Command(id, [flipped] { FlipFocus::Flip(flipped.get()); });
}

void MainWnd::OnCommand(HWND hwnd, UINT id, UINT code) {
  if (g.animating && id != 314) {
    g.animating = 0;
    g.animationStopped = 1;
    KillTimer(hwnd, 1);
    g.controlRequest = 9;
    Trace("animation stopped");
  }
  switch (id) {
    case 101:
      StartDebugging(hwnd);
      return;
    case 102:
      Step("program to debug asked for", id);
      return;
    case 103:
    case 104:
    case 105:
      WriteSettings(false);
      g.controlRequest = 0;
      Step("spy hooks removed, debuggee killed", id);
      Spy::RemoveHooks();
      if (DebugRun::Loaded()) DebugRun::End();
      DestroyWindow(hwnd);
      PostQuitMessage(0);
      return;
    case 106:
    case 107:
      PostMessageA(hwnd, WM_COMMAND, 5150, 0);
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      // Ending the session is only recorded, never carried out: 106 asks to shut down, 107 to
      // restart.
      Trace("session end requested: %s", id == 106 ? "shut down (1)" : "restart (2)");
      return;
    case 108:
      // The services' logo window, modeless: it stays until a click, a key or losing the
      // activation (a modal level here would hand the activation back and close it at once).
      ShowIDELogo(0, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0);
      return;
    case 109:
      StopDebugging(hwnd);
      return;
    case 110:
    case 111:
      PostMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
      PostMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      if (id == 111) PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
      return;
    case 201:
      Step("cascade", id);
      ChildWin::Cascade();
      return;
    case 202:
      Step("tile horizontally", id);
      ChildWin::Tile(true);
      return;
    case 290:
      Step("tile vertically", id);
      ChildWin::Tile(false);
      return;
    case 204:
      Step("next window", id);
      if (const ViewRec* view = ViewKinds::CurrentView(); view && IsWindow(view->window))
        SendMessageA(view->window, WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
      return;
    case 214:
      if (g.programLoaded && g.loopEditing) FocusEditingField();
      return;
    case 221:
      RedrawKinds(id, kDebuggingSet);
      return;
    case 222:
      if (g.programLoaded && g.loopEditing && WnClass::CurrentKind() != 24) {
        const int kind = WnClass::CurrentKind();
        RedrawKinds(id, kind > 0 && kind < 32 ? 1u << kind : 0u);
      }
      return;
    case 225:
      Step("current view closed", id);
      if (const ViewRec* view = ViewKinds::CurrentView(); view && IsWindow(view->window))
        SendMessageA(view->window, WM_CLOSE, 0, 0);
      return;
    case 226: {
      Step("window list", id);
      HWND chosen = WindowList::Show(hwnd);
      if (!chosen || chosen == hwnd || !IsWindow(chosen)) return;
      // The chosen window comes to the front: restored when minimised, shown at its place when
      // hidden.
      if (IsIconic(chosen)) ShowWindow(chosen, SW_RESTORE);
      if (!IsWindowVisible(chosen)) ChildWin::ShowPlaced(chosen, SW_SHOWNORMAL);
      SetForegroundWindow(chosen);
      BringWindowToTop(chosen);
      char title[160] = {};
      GetWindowTextA(chosen, title, sizeof title);
      Trace("command %u: window \"%s\" brought to the front", id, title);
      return;
    }
    case 245:
      Step("all view windows closed", id);
      ChildWin::CloseAll();
      return;
    case 249:
      Step("Tools settings", id);
      Tools::RunSettings(hwnd, g.subMenus[5], Options::IniPath());
      return;
    case 250:
    case 251: {
      std::string name;
      if (Workspace::Count() >= Workspace::kMaxSets) {
        Trace("command %u refused: %d workspaces already", id, Workspace::kMaxSets);
        MessageBeep(MB_ICONEXCLAMATION);
        return;
      }
      if (!AskWorkspaceName(hwnd, &name)) return;
      if (Workspace::Add(name, id == 251)) Workspace::Switch(Workspace::Count(), id == 251);
      UpdateWorkspaceItems();
      Step(id == 250 ? "workspace created" : "workspace cloned", id);
      return;
    }
    case 252:
      WriteSettings(true);
      return;
    case 253:
      if (!Workspace::Delete(Workspace::CurrentNumber())) {
        Trace("command %u refused: the last workspace is kept", id);
        MessageBeep(MB_ICONEXCLAMATION);
        return;
      }
      UpdateWorkspaceItems();
      Step("workspace deleted", id);
      return;
    case 255: {
      std::string name;
      if (!AskWorkspaceName(hwnd, &name)) return;
      Workspace::Rename(Workspace::CurrentNumber(), name);
      UpdateWorkspaceItems();
      Step("workspace renamed", id);
      return;
    }
    case 256:
      Step(Options::ResetWorkspace() ? "workspace reset" : "workspace reset: no stored workspace of its name", id);
      UpdateWorkspaceItems();
      return;
    case 258:
      Step("debugger settings", id);
      SetDebug::Run(hwnd, g.projectOpen && ISJAVAPROJECT(), Edition::ProductCaption());
      return;
    case 259:
      Step("environment settings", id);
      EnvSettings::Run(hwnd, Edition::IsJava());
      return;
    case 315:
    case 712:
    case 717:
    case 721:
      return;
    case 400:
      if (g.programLoaded && g.loopEditing) Step("expression evaluated", id);
      if (g.programLoaded && g.javaSession) JavaDbg::EvaluateCommand();
      else if (g.programLoaded) ExprEval::Command();
      return;
    case 401:
    case 402:
    case 403:
      DataViewStep(id);
      return;
    case 404:
    case 405:
      Step("data view conversion", id);
      if (id == 404) DataWin::ConvertHexToDecimal();
      else DataWin::ConvertDecimalToHex();
      ViewMgr::FlushAndUpdate();
      return;
    case 601:
      Help::Show(hwnd, HELP_CONTEXT, 0, hwnd);
      return;
    case 602:
      Help::Show(hwnd, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(""), hwnd);
      return;
    case 603:
      Step("run-time library help", id);
      Help::ShowFunctions(hwnd, HELP_CONTEXT, 0, hwnd);
      return;
    case 706:
      Step("colour panel", id);
      PanelWin::Open();
      return;
    case 707:
    case 708:
      StepColour(id);
      return;
    case 709:
      WriteSettings(false);
      RedrawKinds(id, kEveryViewKind);
      return;
    case 710:
      AskTabWidth(id);
      return;
    case 711:
      if (!g.loopEditing) return;
      // The program's screen is flipped to only with the debugger's display setting on.
      if (!::DbgOptions::Get().display) {
        Trace("command 711 refused: the display setting is off");
        MessageBeep(MB_ICONEXCLAMATION);
        return;
      }
      ToggleOption(id, "display option");
      Kernel::WriteMsg(123);
      return;
    case 713:
      if (g.loopEditing) AskAnimateDelay(id);
      return;
    case 714:
    case 715:
      ToggleOption(id, "display option");
      ViewMgr::FlushAndUpdate();
      return;
    case 718:
      if (!g.debugActive) {
        Step("Debugger Interface dialog", id);
        static UiDlg::InterfaceSettings interfaceSettings;
        UiDlg::ShowInterfaceDialog(hwnd, interfaceSettings, g.projectOpen != 0, g.projectOpen ? GETPROJECTTYPE() : 0,
                                   g.debugActive != 0);
      }
      return;
    case 722:
    case 723:
      // In a project the flag is one of its debugging options: read, toggled and written back.
      if (g.projectOpen) DbgLive::LoadFromProject();
      ToggleOption(id, "debugger option");
      if (g.projectOpen) DbgLive::SaveToProject();
      if (id == 723 && g.debugMode && !g.debugActive) LeaveMessageLoop();
      return;
    case 860:
      Step("application generator", id);
      Tools::RunAppGenerator(Options::ProgramDir());
      return;
    case 861:
      Step("class wizard", id);
      Tools::RunClassWizard();
      return;
    case 30000:
      if (HWND panel = PanelWin::Window()) {
        SendMessageA(panel, 0x500, 0, 1);
        Trace("command %u: message 0x500 to the colour panel", id);
      } else {
        Trace("command %u refused: the colour panel is not open", id);
        MessageBeep(MB_ICONEXCLAMATION);
      }
      return;
  }
  if ((id >= 205 && id <= 213) || (id >= 215 && id <= 220) || id == 223 || id == 224 || (id >= 227 && id <= 229) ||
      (id >= 239 && id <= 244) || id == 257) {
    Step("goto view", id);
    if (!StandardToolboxes::Toggle(id) && !WorkspaceViews::GotoView(id) && id == 213) {
      // No project window in the workspaces (the restore could not make it): it is opened as
      // a new view window, shown in the current workspace and kept in every other one.
      if (HWND project = Workspace::OpenWindow(kKindModule, nullptr)) SetActiveWindow(project);
    }
    return;
  }
  if (id >= 230 && id <= 234) {
    Step("font size of the current view", id);
    if (ViewRec* view = ViewKinds::CurrentView()) ViewFonts::SetViewFont(view->window, static_cast<int>(id - 230));
    return;
  }
  if (id >= 260 && id <= 265) {
    Step("workspace switched", id);
    Workspace::Switch(static_cast<int>(id) - 259, false);
    UpdateWorkspaceItems();
    return;
  }
  if ((id >= 301 && id <= 314) || id == 316) {
    RunCommandOrDefer(hwnd, id);
    return;
  }
  if (id == 11103) {
    // Toggle Breakpoint at the source window's caret line.
    if (g.programLoaded) DebugRun::Command(id);
    else MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (id >= 604 && id <= 613) {
    Step("reference help", id);
    Help::ShowReference(hwnd, id, hwnd);
    return;
  }
  // Every Tools entry (815 to 846, one for each of the 32 tools).
  if (id >= 815 && id <= 846) {
    Step("Tools entry", id);
    if (Tools::RunTool(id, ToolArguments())) Trace("tool %u started", id);
    return;
  }
  if (g.loopEditing || WnClass::CurrentKind() == 17) {
    // A command of the current view's menu goes to the current view's window.
    const ViewRec* view = ViewKinds::CurrentView();
    if (ViewWin::IsCurrentViewCommand(id) && view && IsWindow(view->window)) {
      Trace("command %u: to the current view", id);
      SendMessageA(view->window, WM_COMMAND, MAKEWPARAM(id, code), 0);
      return;
    }
    Trace("command %u: default processing", id);
    DefWindowProcA(hwnd, WM_COMMAND, MAKEWPARAM(id, code), 0);
  }
}

}  // namespace atrium
