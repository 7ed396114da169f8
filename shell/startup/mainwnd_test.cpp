// The started shell as a user and the partner libraries meet it: start-up through the module
// chain, the main window, the message loop's filters and idle work, command routing, recovery
// from a fatal command error, closing, private messages and a second program's message through the
// desktop. The shell starts once for the whole program; the stand-ins record what they receive.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pfi/journal.h"
#include "pfi/paths.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "childwin.h"
#include "dbgoptions.h"
#include "dbgsettings.h"
#include "javaexpr.h"
#include "options.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "shell.h"
#include "msgfile.h"
#include "datawin.h"
#include "debugrun.h"
#include "tools.h"
#include "viewtext.h"
#include "workspace_sets.h"
#include "workspace_views.h"
#include "wnclass.h"
#include "workspace_windows.h"
#include "liaison.h"
#include "flipfocus.h"
#include "dbg/dbgoptions.h"
#include "dbg/kernel.h"
#include "autohelp.h"
#include "dbg/viewmgr.h"
#include "exprprompt.h"
#include "viewkinds.h"
#include "shelldialogs.h"
#include "viewmenu.h"
#include "dbg/viewprocs.h"
#include "viewtext.h"
#include "viewcmdtable.h"
#include "sym/calllist.h"

namespace {

using atrium::g;

std::string g_logPath;  // host path of the stand-ins' record
std::vector<std::string> g_startTrace;
bool g_stopDebuggingGreyAtStart = false;  // item 6050 of the main menu as start-up left it
std::vector<UINT> g_ended;  // exit codes the shell asked for

void RecordEnd(UINT code) { g_ended.push_back(code); }

std::vector<std::string> ReadLog() {
  std::vector<std::string> lines;
  std::ifstream in(g_logPath);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void ClearLog() {
  std::ofstream out(g_logPath, std::ios::trunc);
  pf::ClearJournal("debug");
}

// The stand-in record without the idle askers' lines.
std::vector<std::string> Calls() {
  std::vector<std::string> out;
  for (auto& l : ReadLog())
    if (l.find("OnIdle") == std::string::npos && l.find("IDLE") == std::string::npos && l.find("Preload") == std::string::npos)
      out.push_back(l);
  return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::vector<std::string> TraceLines() {
  std::vector<std::string> out;
  for (std::string l : pf::JournalEntries("debug")) {
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    out.push_back(l);
  }
  return out;
}

void SetAnswers(const std::string& answers) { SetEnvironmentVariableA("ATRIUM_STANDIN", answers.c_str()); }

HWND Main() { return g.windowTable[0]; }

// Runs the shell's own message loop step (the filter chain, then dispatch) until the queue is
// empty, as the main control loop does; a recovery raised by a command is counted.
int g_recoveries = 0;
void PumpShell(int limit = 1000) {
  MSG m;
  while (limit-- > 0 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    try {
      if (!atrium::MainLoop::GetAndDispatch()) g.leaveLoop = 0;
    } catch (const atrium::FatalRecovery&) {
      ++g_recoveries;
    }
  }
}

void Command(UINT id) {
  PostMessageA(Main(), WM_COMMAND, id, 0);
  PumpShell();
}

// An "Options" pop-up of the given command items put at the end of the main menu for a case that
// checks their check marks, and taken away again when the case ends: the cases after it find the
// main menu as the shell made it.
class OptionsMenu {
 public:
  explicit OptionsMenu(std::initializer_list<UINT> ids) : popup_(CreatePopupMenu()) {
    for (UINT id : ids) AppendMenuA(popup_, MF_STRING, id, "option");
    AppendMenuA(g.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), "Options");
  }
  ~OptionsMenu() {
    for (int i = GetMenuItemCount(g.menu) - 1; i >= 0; --i)
      if (GetSubMenu(g.menu, i) == popup_) DeleteMenu(g.menu, static_cast<UINT>(i), MF_BYPOSITION);
  }
  OptionsMenu(const OptionsMenu&) = delete;
  OptionsMenu& operator=(const OptionsMenu&) = delete;

 private:
  HMENU popup_;
};

class Shell : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    g_logPath = pftest::LayerHome() + "/standin.log";
    SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", pf::ToWindows(g_logPath).c_str());
    SetAnswers("crest.GetProductCaption=Vantorixland C++ Development Studio");
    atrium::Fatal::endProcess = RecordEnd;
    pf::ClearJournal("debug");
    atrium::Startup::instance = GetModuleHandleA(nullptr);
    atrium::Startup::commandLine = "";
    // No test chooses a program to debug: the question for it is cancelled.
    atrium::DebugRun::SetProgramPrompt([](HWND, std::string*) { return false; });
    atrium::Startup::InitModules();
    g_startTrace = TraceLines();
    // A debugging session's end enables it; a case may have had one before the one that checks.
    g_stopDebuggingGreyAtStart = (GetMenuState(GetMenu(Main()), 6050, MF_BYCOMMAND) & MF_GRAYED) != 0;
    SetAnswers("");
  }
  // The shell goes as Abort takes it down: its window destroyed, what it holds let go.
  static void TearDownTestSuite() {
    if (Main() && IsWindow(Main())) DestroyWindow(Main());
    PumpShell();
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(Main() && IsWindow(Main()));
    SetAnswers("");
    PumpShell();
    ClearLog();
    g_recoveries = 0;
  }
  void TearDown() override {
    SetAnswers("");
    atrium::AutoHelp::HideTip();  // a tip a case showed stays up until something takes it away
  }
};

TEST_F(Shell, ChainRunsEveryRowInOrderAndEachModuleOnce) {
  std::vector<std::string> rows;
  std::vector<std::string> inits;
  for (const auto& l : g_startTrace) {
    if (l.rfind("lower ", 0) == 0 || l.rfind("main ", 0) == 0) rows.push_back(l);
    if (l.rfind("init ", 0) == 0) inits.push_back(l);
  }
  ASSERT_EQ(rows.size(), 41u + 65u);
  EXPECT_EQ(rows[0], "main 1: file-name helpers: directory buffers, Windows version flags");
  EXPECT_EQ(rows[1], "main 2: lower chain (Startup::InitBaseModules)");
  for (int i = 0; i < 41; ++i) EXPECT_EQ(rows[2 + i].rfind("lower " + std::to_string(i + 1) + ":", 0), 0u) << rows[2 + i];
  for (int i = 2; i < 65; ++i) EXPECT_EQ(rows[41 + i].rfind("main " + std::to_string(i + 1) + ":", 0), 0u) << rows[41 + i];
  // Modules reached through others are initialised once and say so at their own rows.
  EXPECT_TRUE(Has(rows, "lower 2: class and structure information (already initialised)"));
  EXPECT_TRUE(Has(rows, "main 6: thread window (already initialised)"));
  EXPECT_TRUE(Has(rows, "main 11: drag and drop: dragging and drop flags (already initialised)"));
  std::vector<std::string> sorted = inits;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a module initialised twice";
  EXPECT_EQ(inits.size(), 41u + 65u);
}

TEST_F(Shell, MainWindowClassTitleSizeAndMenus) {
  char cls[64], title[64];
  GetClassNameA(Main(), cls, sizeof cls);
  // The caption of a shell with no project open and no session.
  ASSERT_EQ(g.projectOpen, 0);
  ASSERT_EQ(g.debugMode, 0);
  atrium::HostLink::RebuildCaptionNow(true);
  GetWindowTextA(Main(), title, sizeof title);
  EXPECT_STREQ(cls, "Peerline Dbgr Class");
  EXPECT_STREQ(title, "Vantorixland C++ De");  // the caption cut to 19 characters
  RECT r;
  GetWindowRect(Main(), &r);
  EXPECT_GE(r.right - r.left, 546);
  int h = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYBORDER) - 1 + 3;
  EXPECT_EQ(r.bottom - r.top, h);
  DWORD style = static_cast<DWORD>(GetWindowLongA(Main(), GWL_STYLE));
  EXPECT_EQ(style & (WS_DLGFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
            static_cast<DWORD>(WS_DLGFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));

  HMENU sys = GetSystemMenu(Main(), FALSE);
  int n = GetMenuItemCount(sys);
  ASSERT_GE(n, 3);
  char text[64];
  EXPECT_EQ(GetMenuState(sys, n - 3, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  GetMenuStringA(sys, 106, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "S&hutdown");
  GetMenuStringA(sys, 107, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Sh&utdown and Restart");

  HMENU menu = GetMenu(Main());
  EXPECT_EQ(GetMenuItemCount(menu), 8);
  GetMenuStringA(menu, 108, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&About Vantorixland C++ Development Studio...");
  GetMenuStringA(menu, 10500, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Editing/Browsing Settings...");  // the editor's commands, added by the bridge
  EXPECT_TRUE(g_stopDebuggingGreyAtStart);
  EXPECT_NE(g.mainAccel, nullptr);
  EXPECT_EQ(g.currentAccel, g.mainAccel);

  // The main window and the windows inside it are its own; others and none are not.
  HWND inside = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 4, 4, Main(), nullptr, nullptr, nullptr);
  HWND alone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(atrium::MainWnd::IsOwnWindow(Main()));
  EXPECT_TRUE(atrium::MainWnd::IsOwnWindow(inside));
  EXPECT_FALSE(atrium::MainWnd::IsOwnWindow(alone));
  EXPECT_FALSE(atrium::MainWnd::IsOwnWindow(nullptr));
  DestroyWindow(inside);
  DestroyWindow(alone);
}

// The chain's rows of the view modules leave the debugger writing view lines through the shell's
// character output, its view updates going through the views' painting, the strips with their
// font, colours and window menu, and no remembered address expression.
TEST_F(Shell, StartUpInstallsTheViewModulesIntoTheDebugger) {
  atrium::ViewText::LineContext line;
  ::ViewOut::PutString(&line, 20, "ab\tc");
  EXPECT_EQ(std::string(line.line, line.length), "ab      c");
  ::ViewOut::PutChar(nullptr, 'x');  // no line to write to: nothing happens
  EXPECT_TRUE(atrium::ExprPrompt::LastExpr().empty());

  HFONT font = atrium::ViewMenu::StripFont();
  ASSERT_NE(font, static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
  LOGFONTA lf{};
  ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, 13);
  EXPECT_EQ(lf.lfWidth, 5);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  const DWORD version = GetVersion();
  const int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
  EXPECT_EQ(lf.lfWeight, major > 3 || (major == 3 && minor >= 95) ? 100 : 700);
  EXPECT_EQ(atrium::ViewMenu::StripColour(0), GetSysColor(COLOR_MENU));
  EXPECT_EQ(atrium::ViewMenu::StripColour(4), GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_NE(atrium::ViewMenu::StdMenu(), nullptr);

  // The debugger's update of every view takes a showing tip away.
  ASSERT_TRUE(atrium::AutoHelp::ShowTip("tip", Main(), false));
  ASSERT_NE(atrium::AutoHelp::TipWindow(), nullptr);
  ::ViewMgr::FlushAndUpdate();
  EXPECT_EQ(atrium::AutoHelp::TipWindow(), nullptr);

  // The debugger's views reach the view windows through the procedures the chain installed: the
  // frozen (minimised) view, the recentring, the current line, the input request.
  HWND calls = atrium::WorkspaceViews::WindowOfKind(4, 0);
  ASSERT_NE(calls, nullptr);
  atrium::ViewRec* rec = atrium::ViewKinds::GetViewRec(calls);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->placement, nullptr);
  const BYTE iconic = rec->placement->iconic;
  rec->placement->iconic = 1;
  EXPECT_TRUE(::ViewMgr::IsViewFrozen(rec));
  rec->placement->iconic = 0;
  EXPECT_FALSE(::ViewMgr::IsViewFrozen(rec));
  rec->placement->iconic = iconic;
  rec->requests = 1u << 4;
  rec->targetLine = rec->lastShown + 50;
  ::ViewMgr::EnsureVisible(rec);
  EXPECT_EQ(rec->requests, 1u << 0);  // the view had to move
  rec->requests = 0;
  rec->currentLine = 0;
  ::ViewMgr::MoveCurrentLine(rec, 1);
  EXPECT_EQ(rec->currentLine, 1);
  ::ViewMgr::RedrawCurrentLine(rec);
  EXPECT_EQ(atrium::InputBox::PromptText(), nullptr);
  ::InputRequest::Begin(43, [](char, int) {});
  EXPECT_NE(atrium::InputBox::PromptText(), nullptr);
  ::InputRequest::End();
  EXPECT_EQ(atrium::InputBox::PromptText(), nullptr);
}

TEST_F(Shell, StartUpCallsThePartnersInOrder) {
  // The calls of the start-up, as the chain made them (the record was cleared since; read the
  // trace of the shell instead): the records reached their receivers before the window existed.
  EXPECT_TRUE(Has(g_startTrace, "init project manager (HostLink::InitProjectManager)"));
  EXPECT_EQ(atrium::HostLink::projectHostInfo.hwndMain, Main());  // given by INITPROJECTAFTERPARENTCREATE
  EXPECT_EQ(atrium::HostLink::ideServices.hwndMain, Main());
  EXPECT_EQ(atrium::HostLink::plugInRegistration.wViewCount, 2);
  EXPECT_EQ(atrium::HostLink::plugInRegistration.wPaletteStateSize, 1024);
}

TEST_F(Shell, ViewFontsOfTheHostRecordAreLoadedWithTheMainWindow) {
  // The partners read the six view fonts through the host record: tiny to huge, then bold.
  EXPECT_EQ(atrium::HostLink::projectHostInfo.pViewFonts, g.viewFonts);
  const int lines[atrium::kViewFontCount] = {7, 9, 11, 15, 17, 9};
  const int widths[atrium::kViewFontCount] = {4, 8, 8, 10, 12, 8};
  for (int slot = 0; slot < atrium::kViewFontCount; ++slot) {
    EXPECT_NE(g.viewFonts[slot].font, nullptr) << slot;
    EXPECT_EQ(g.viewFonts[slot].lineHeight, lines[slot]) << slot;
    EXPECT_EQ(g.viewFonts[slot].averageWidth, widths[slot]) << slot;
  }
}

TEST_F(Shell, CaptionHitIsAnsweredAsBorderSoTheBarCannotBeDragged) {
  RECT r;
  GetWindowRect(Main(), &r);
  int y = r.top + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  int x = (r.left + r.right) / 2;
  EXPECT_EQ(SendMessageA(Main(), WM_NCHITTEST, 0, MAKELPARAM(x, y)), 18);
  for (int xx = r.left; xx < r.right; xx += 37)
    for (int yy = r.top; yy < r.bottom; yy += 3)
      EXPECT_NE(SendMessageA(Main(), WM_NCHITTEST, 0, MAKELPARAM(xx, yy)), HTCAPTION) << xx << "," << yy;
  pf::uidriver::Drag({x, y}, {x + 40, y + 60});
  PumpShell();
  RECT after;
  GetWindowRect(Main(), &after);
  EXPECT_EQ(after.left, r.left);
  EXPECT_EQ(after.top, r.top);
}

struct Route {
  UINT id;
  const char* expected;  // in the stand-ins' record, or (prefix "trace:") in the shell's trace
};

TEST_F(Shell, CommandRoutingByRange) {
  const Route routes[] = {
      {1050, "concierge: OldIDEWndProc WM_COMMAND 1050"},
      {238, "concierge: OldIDEWndProc WM_COMMAND 238"},
      {10000, "concierge: OldIDEWndProc WM_COMMAND 10000"},
      {10500, "liaison: PerformPlugInCommand 10500"},
      {10599, "liaison: PerformPlugInCommand 10599"},
      {905, "trace:command 905: command-line box"},
      {201, "trace:command 201: cascade"},
      {830, "trace:command 830: Tools entry"},
      {846, "trace:command 846: Tools entry"},
  };
  for (const Route& r : routes) {
    ClearLog();
    // The editor answers its settings command with its settings dialog: cancelled here.
    pf::uidriver::DialogSession dialogs;
    bool settingsShown = false;
    if (r.id == 10500)
      pf::uidriver::AnswerDialog("", [&](HWND dlg) {
        settingsShown = true;
        EndDialog(dlg, IDCANCEL);
      });
    Command(r.id);
    if (r.id == 10500) {
      EXPECT_TRUE(settingsShown);
    }
    EXPECT_TRUE(dialogs.Unanswered().empty()) << r.id;
    std::string want = r.expected;
    if (want.rfind("trace:", 0) == 0)
      EXPECT_TRUE(Has(TraceLines(), want.substr(6))) << r.id;
    else
      EXPECT_TRUE(Has(Calls(), want)) << r.id;
  }
  // A recent executable is selected and debugging started with it (101 asks the parse first);
  // an id past the list does nothing.
  ClearLog();
  Command(321);
  EXPECT_FALSE(Has(Calls(), "roster: PILVOPARSECANCELLED 0x111 101"));
  pftest::TempDir programs;
  programs.write("APP.EXE", "x");
  atrium::Options::AddRecentExe(programs.win("APP.EXE"));
  Command(320);
  EXPECT_TRUE(Has(TraceLines(), "recent executable " + programs.win("APP.EXE")));
  EXPECT_TRUE(Has(Calls(), "roster: PILVOPARSECANCELLED 0x111 101"));
  atrium::Options::ClearRecentExes();
}

TEST_F(Shell, OnCommandTableRows) {
  const Route rows[] = {
      {202, "tile horizontally"}, {290, "tile vertically"}, {204, "next window"}, {205, "goto view"},
      {244, "goto view"}, {257, "goto view"}, {225, "current view closed"}, {226, "window list"},
      {230, "font size of the current view"}, {245, "all view windows closed"}, {249, "Tools settings"},
      {255, "workspace renamed"}, {256, "workspace reset"}, {258, "debugger settings"}, {259, "environment settings"},
      {262, "workspace switched"}, {404, "data view conversion"},
      {603, "run-time library help"}, {610, "reference help"}, {706, "colour panel"},
      {709, "views redrawn, kinds"}, {710, "tab width 4"}, {714, "display option toggled"},
      {718, "Debugger Interface dialog"}, {722, "debugger option toggled"}, {815, "Tools entry"}, {860, "application generator"},
      {401, "data view display step"}, {30000, "message 0x500 to the colour panel"},  // 706 opened the panel
  };
  for (const Route& r : rows) {
    pf::uidriver::DialogSession dialogs;
    bool asked = false;
    if (r.id == 718 || r.id == 259 || r.id == 249 || r.id == 258 || r.id == 226)  // they open a dialog, which is cancelled
      pf::uidriver::AnswerDialog(r.id == 718   ? "Debugger Interface"
                                 : r.id == 249 ? "Tool Settings"
                                 : r.id == 258 ? "Debugger Settings"
                                 : r.id == 226 ? "Window List"
                                               : "Environment Settings",
                                 [&](HWND dlg) {
        asked = true;
        pf::uidriver::ClickItem(dlg, IDCANCEL);
      });
    if (r.id == 255 || r.id == 404 || r.id == 710)  // asks for the new name, the number, the tab width
      pf::uidriver::AnswerDialog("Vantorixland C++", [&](HWND dlg) {
        asked = true;
        SetDlgItemTextA(dlg, 12051, r.id == 255 ? "  Renamed set  " : r.id == 404 ? "FF" : "4");
        pf::uidriver::ClickItem(dlg, IDOK);
      });
    ClearLog();
    Command(r.id);
    if (r.id == 860) {
      // The application generator beside the program started: its window comes up and is closed
      // again, so that no program of the test outlives it.
      const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      HWND wizard = nullptr;
      while (!wizard && std::chrono::steady_clock::now() < end) {
        if (HWND w = FindWindowA(nullptr, "Seedwright"); w && IsWindowVisible(w)) wizard = w;
        PumpShell();
      }
      ASSERT_NE(wizard, nullptr) << "the generator's window did not come up";
      PostMessageA(wizard, WM_CLOSE, 0, 0);
      while (IsWindow(wizard) && std::chrono::steady_clock::now() < end) PumpShell();
      EXPECT_FALSE(IsWindow(wizard));
    }
    EXPECT_TRUE(Has(TraceLines(), "command " + std::to_string(r.id) + ": " + r.expected)) << r.id;
    EXPECT_TRUE(dialogs.Unanswered().empty()) << r.id;  // no other row opens a dialog
    if (r.id == 710) {
      // The width asked for is the one view text and the settings have now.
      EXPECT_EQ(atrium::Options::Live().tabWidth, 4);
      EXPECT_EQ(atrium::ViewText::LineContext{}.tabWidth, 4);
      DataWin::SetTabWidth(8);
      atrium::Options::Live().tabWidth = 8;
    }
    if (r.id == 718 || r.id == 259 || r.id == 255 || r.id == 249 || r.id == 258 || r.id == 226 || r.id == 404 ||
        r.id == 710) {
      EXPECT_TRUE(asked) << r.id;
    }
  }
  EXPECT_EQ(atrium::Workspace::Name(atrium::Workspace::CurrentNumber()), "Renamed set");
  for (int id : {707, 708}) {
    // The window colour steps through the palette's colours; this display has none to step through.
    ClearLog();
    Command(id);
    EXPECT_TRUE(Has(TraceLines(), "command " + std::to_string(id) + " refused: the display has no palette")) << id;
  }
  {
    // About shows the services' logo window, which a click takes away.
    ClearLog();
    Command(108);
    EXPECT_TRUE(Has(Calls(), "concierge: ShowIDELogo 0 0"));
    HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
    ASSERT_NE(logo, nullptr);
    RECT box;
    GetWindowRect(logo, &box);
    pf::uidriver::Click({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    PumpShell();
    EXPECT_FALSE(IsWindow(logo));
  }
  // Ids that do nothing, and ids no handler takes.
  for (UINT id : {315u, 712u, 717u, 721u}) {
    ClearLog();
    Command(id);
    EXPECT_FALSE(Has(TraceLines(), "command " + std::to_string(id))) << id;
  }
  // Any other id gets the default processing while the editing message loop runs.
  ClearLog();
  Command(777);
  EXPECT_FALSE(Has(TraceLines(), "command 777"));
  g.loopEditing = 1;
  Command(777);
  g.loopEditing = 0;
  EXPECT_TRUE(Has(TraceLines(), "command 777: default processing"));
  // The class-wizard tool command is the hosted editor's (its Hookwright command starts the class
  // wizard): the main window's own handling does not run.
  ClearLog();
  Command(861);
  EXPECT_FALSE(Has(TraceLines(), "command 861"));
}

// The option commands toggle the settings the debugger and its views read and set their check
// marks in the main menu (the test puts the five items there): 711 only while the editing message
// loop runs, 714 and 715 then carry out the pending view updates, and 723 leaves the message loop
// when debugging mode is set without a session.
TEST_F(Shell, OptionCommandsToggleTheirSettingsAndCheckMarks) {
  OptionsMenu options({711u, 714u, 715u, 722u, 723u});
  auto checked = [](UINT id) { return (GetMenuState(g.menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  atrium::Options::LiveSettings& o = atrium::Options::Live();
  atrium::DbgLive::Settings& d = atrium::DbgLive::Get();
  const atrium::Options::LiveSettings savedOptions = o;
  const uint8_t savedLoad = d.loadSymbols, savedStartup = d.debugStartup;
  struct Row {
    UINT id;
    uint8_t* variable;
    bool flushes;
  };
  const Row rows[] = {{711, &o.flipScreen, false}, {714, &o.classDisplay, true}, {715, &o.altClassDisplay, true},
                      {722, &d.debugStartup, false}, {723, &d.loadSymbols, false}};
  g.loopEditing = 1;
  for (const Row& r : rows) {
    *r.variable = 0;
    atrium::ViewCmdTable::Clear();
    ClearLog();
    SendMessageA(Main(), WM_COMMAND, r.id, 0);
    EXPECT_EQ(*r.variable, 1) << r.id;
    EXPECT_TRUE(checked(r.id)) << r.id;
    EXPECT_EQ(atrium::ViewMgr::FlushCount(), r.flushes ? 1 : 0) << r.id;
    SendMessageA(Main(), WM_COMMAND, r.id, 0);
    EXPECT_EQ(*r.variable, 0) << r.id;
    EXPECT_FALSE(checked(r.id)) << r.id;
    EXPECT_EQ(atrium::ViewMgr::FlushCount(), r.flushes ? 2 : 0) << r.id;
    EXPECT_EQ(g.leaveLoop, 0) << r.id;
  }
  // The flip screen setting stays while the loop does not run in editing mode; the others toggle.
  g.loopEditing = 0;
  for (const Row& r : rows) {
    *r.variable = 0;
    SendMessageA(Main(), WM_COMMAND, r.id, 0);
    EXPECT_EQ(*r.variable, r.id == 711 ? 0 : 1) << r.id;
    EXPECT_EQ(checked(r.id), r.id != 711) << r.id;
  }
  // 723 leaves the loop in debugging mode without a session, and only then; 722 never does.
  struct Mode {
    UINT id;
    BYTE debugMode, debugActive, leaves;
  };
  for (const Mode& m : {Mode{723, 1, 0, 1}, Mode{723, 1, 1, 0}, Mode{723, 0, 0, 0}, Mode{722, 1, 0, 0}}) {
    g.debugMode = m.debugMode;
    g.debugActive = m.debugActive;
    g.leaveLoop = 0;
    SendMessageA(Main(), WM_COMMAND, m.id, 0);
    EXPECT_EQ(g.leaveLoop, m.leaves) << m.id << " " << int(m.debugMode) << int(m.debugActive);
  }
  g.debugMode = g.debugActive = g.leaveLoop = 0;
  atrium::HostLink::RebuildCaptionNow(true);  // written while the mode said debugging
  // At start-up the marks are read from the settings.
  o.flipScreen = 1;
  o.classDisplay = 0;
  o.altClassDisplay = 1;
  d.loadSymbols = 0;
  d.debugStartup = 1;
  atrium::MenuState::ReadChecks(g.menu, atrium::MainWnd::OptionChecks());
  EXPECT_TRUE(checked(711));
  EXPECT_FALSE(checked(714));
  EXPECT_TRUE(checked(715));
  EXPECT_FALSE(checked(723));
  EXPECT_TRUE(checked(722));
  o = savedOptions;
  d.loadSymbols = savedLoad;
  d.debugStartup = savedStartup;
  DeleteMenu(g.menu, GetMenuItemCount(g.menu) - 1, MF_BYPOSITION);
}

// File / Open (1100): without a preferred editor among the tools the services take it and the
// editor's Open dialog asks for the file; with one, the shell asks for an existing source file
// itself and starts that editor with the file as its last argument, the services never seeing the
// command; a cancel starts nothing.
TEST_F(Shell, FileOpenGoesToThePreferredEditorWhenThereIsOne) {
  namespace Tools = atrium::Tools;
  Tools::Table().clear();
  {
    pf::uidriver::DialogSession dialogs;
    bool asked = false;
    pf::uidriver::AnswerDialog("Open", [&](HWND dlg) {
      asked = true;
      pf::uidriver::ClickItem(dlg, IDCANCEL);
    });
    Command(1100);
    EXPECT_TRUE(Has(Calls(), "concierge: OldIDEWndProc WM_COMMAND 1100"));
    EXPECT_TRUE(Has(Calls(), "concierge: PlugInOpenFileDlg \"\" -1"));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(dialogs.Unanswered().empty());
  }
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof before, before);
  pftest::TempDir dir;
  dir.write("src/hello.CPP", "int main() { return 0; }\n");
  const std::string peer = pf::ToWindows(pftest::ProgramDir() + "/atrium_peer");
  Tools::Table() = {{"C:\\NOT\\THIS.EXE", "", "Other", "", false},
                    {peer, "args " + dir.win("args.txt") + " -e", "Editor", "", true}};
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::Session boxes;
  std::vector<std::string> types;
  int firstType = -1;
  std::string refused;
  pf::uidriver::AnswerMessageBox("Open", "", [&](const std::string&, const std::string& text, UINT) {
    refused = text;
    return IDOK;
  });
  pf::uidriver::AnswerDialog("Open", [&](HWND dlg) {
    HWND combo = GetDlgItem(dlg, cmb1);
    for (int i = 0; i < static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
      char text[100] = {};
      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      types.push_back(text);
    }
    firstType = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // The file must exist; a name without extension takes "CPP".
    SetDlgItemTextA(dlg, edt1, dir.win("src\\missing.cpp").c_str());
    pf::uidriver::ClickItem(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg));
    SetDlgItemTextA(dlg, edt1, dir.win("src\\hello").c_str());
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  ClearLog();
  Command(1100);
  const std::string want = "-e\n" + dir.win("src\\hello.CPP") + "\n";
  // The tool writes its arguments in its own time: until the whole list is there (or a bound).
  pftest::WaitUntil([&] { return dir.read("args.txt").size() >= want.size(); });
  EXPECT_EQ(dir.read("args.txt"), want);
  EXPECT_EQ(types, (std::vector<std::string>{"C++ Files (*.CPP)", "C Files (*.C)", "Header Files (*.H)", "All Files (*.*)"}));
  EXPECT_EQ(firstType, 0);
  EXPECT_NE(refused.find("missing.cpp"), std::string::npos) << refused;
  EXPECT_FALSE(Has(Calls(), "OldIDEWndProc WM_COMMAND 1100"));
  EXPECT_TRUE(Has(TraceLines(), "command 1100: open in the preferred editor"));
  EXPECT_TRUE(Has(TraceLines(), "preferred editor started for " + dir.win("src\\hello.CPP")));

  // Cancelled: nothing started, nothing for the services.
  ClearLog();
  pf::uidriver::AnswerDialog("Open", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
  Command(1100);
  EXPECT_FALSE(Has(Calls(), "OldIDEWndProc WM_COMMAND 1100"));
  EXPECT_FALSE(Has(TraceLines(), "preferred editor started"));
  EXPECT_TRUE(boxes.Unanswered().empty());
  EXPECT_TRUE(dialogs.Unanswered().empty());
  Tools::Table().clear();
  SetCurrentDirectoryA(before);
}

TEST_F(Shell, WorkspaceItemsGreyAtFiveAndAtOne) {
  HMENU menu = GetMenu(Main());
  int asked = 0;
  for (int i = 0; i < 5; ++i) {
    pf::uidriver::DialogSession dialogs;
    if (i < 4)  // the fifth New is not asked: five sets exist then
      pf::uidriver::AnswerDialog("Vantorixland C++", [&](HWND dlg) {
        ++asked;
        SetDlgItemTextA(dlg, 12051, ("Set " + std::to_string(asked + 1)).c_str());
        pf::uidriver::ClickItem(dlg, IDOK);
      });
    Command(250);
    EXPECT_TRUE(dialogs.Unanswered().empty()) << i;
  }
  EXPECT_EQ(asked, 4);
  EXPECT_TRUE(Has(TraceLines(), "command 250 refused: 5 workspaces already"));
  EXPECT_EQ(atrium::Workspace::Count(), 5);
  EXPECT_EQ(atrium::Workspace::CurrentNumber(), 5);  // a new set becomes current
  // The Environment menu lists them, the current one checked.
  HMENU environment = GetSubMenu(menu, 3);
  char text[64];
  GetMenuStringA(environment, 264, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&5  Set 5");
  EXPECT_NE(GetMenuState(environment, 264, MF_BYCOMMAND) & MF_CHECKED, 0u);
  Command(261);
  EXPECT_EQ(atrium::Workspace::CurrentNumber(), 2);
  EXPECT_NE(GetMenuState(environment, 261, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(environment, 264, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(menu, 250, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_NE(GetMenuState(menu, 251, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(menu, 253, MF_BYCOMMAND) & MF_GRAYED, 0u);
  for (int i = 0; i < 4; ++i) Command(253);
  // The last one is kept, and the trace says so.
  ClearLog();
  Command(253);
  EXPECT_TRUE(Has(TraceLines(), "command 253 refused: the last workspace is kept"));
  EXPECT_FALSE(Has(TraceLines(), "workspace deleted"));
  EXPECT_EQ(GetMenuState(menu, 250, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_NE(GetMenuState(menu, 253, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(atrium::Workspace::Count(), 1);
  EXPECT_EQ(GetMenuState(environment, 261, MF_BYCOMMAND), static_cast<UINT>(-1));  // gone from the menu
}

// Project / Open asks for the project; the services open it and tell the window (5525), which
// then takes the open project into its state and caption, and greys the Debug menu's recent
// executables (the project debugs its own program); Close makes them usable again. A cancelled
// Open changes nothing.
TEST_F(Shell, ProjectCommandsChangeTheProjectStateAndLeaveTheLoop) {
  pftest::TempDir dir;
  dir.write("APP.EXE", "x");
  atrium::Options::AddRecentExe(dir.win("APP.EXE"));
  const auto recentGreyed = [] {
    const UINT state = GetMenuState(GetSubMenu(GetMenu(Main()), 2), 320, MF_BYCOMMAND);
    EXPECT_NE(state, static_cast<UINT>(-1)) << "no recent executable in the Debug menu";
    return (state & MF_GRAYED) != 0;
  };
  char made[MAX_PATH];
  lstrcpynA(made, dir.win("OPENME.PRJ").c_str(), sizeof made);
  SETPROJECTOPTIONS(2, 0);
  ASSERT_EQ(CREATENEWPROJECT(made, 0, 1, 1, 1, 0), 1);  // as a tool makes one: no questions
  UPDATEPROJECT();
  CLOSECURRENTPROJECT(0);
  ASSERT_TRUE(dir.exists("OPENME.PRJ"));
  auto caption = [] {
    char text[300] = {};
    GetWindowTextA(Main(), text, sizeof text);
    std::string upper = text;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper;
  };
  ASSERT_EQ(caption().find("OPENME"), std::string::npos);
  g.projectChanged = 0;
  {
    pf::uidriver::DialogSession dialogs;
    pf::uidriver::AnswerDialog("Open Project", [&](HWND dlg) {
      SetDlgItemTextA(dlg, edt1, dir.win("OPENME.PRJ").c_str());
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    Command(5050);
    EXPECT_TRUE(dialogs.Unanswered().empty());
  }
  auto calls = Calls();
  EXPECT_TRUE(Has(calls, "concierge: OldIDEWndProc WM_COMMAND 5050"));
  EXPECT_TRUE(Has(calls, "concierge: OldIDEWndProc WM_COMMAND 5525"));
  EXPECT_EQ(g.projectOpen, 1);
  EXPECT_EQ(g.shellState[1], 0);
  EXPECT_EQ(g.projectChanged, 1);
  EXPECT_NE(caption().find("OPENME"), std::string::npos) << caption();
  EXPECT_TRUE(recentGreyed());
  Command(5150);
  EXPECT_EQ(g.projectOpen, 0);
  EXPECT_EQ(g.shellState[1], 1);
  EXPECT_EQ(caption().find("OPENME"), std::string::npos) << caption();
  EXPECT_FALSE(recentGreyed());
  atrium::Options::ClearRecentExes();
  // Cancelled: no project, no change, the caption as it was.
  g.projectChanged = 0;
  const std::string before = caption();
  ClearLog();
  {
    pf::uidriver::DialogSession dialogs;
    pf::uidriver::AnswerDialog("Open Project", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
    Command(5050);
    EXPECT_TRUE(dialogs.Unanswered().empty());
  }
  EXPECT_FALSE(Has(Calls(), "WM_COMMAND 5525"));
  EXPECT_EQ(g.projectOpen, 0);
  EXPECT_EQ(g.projectChanged, 0);
  EXPECT_EQ(caption(), before);
}

// The start and the end of a debug session reach the editor and the project window in order, the
// project commands follow the mode and the caption is rewritten.
TEST_F(Shell, DebugStartAndEndAreAnnouncedToThePartners) {
  const BYTE was = g.debugMode;
  atrium::ViewWin::NotifyDebugStart();
  EXPECT_EQ(g.debugMode, 1);
  atrium::ViewWin::NotifyDebugEnd();
  EXPECT_EQ(g.debugMode, 0);
  g.debugMode = was;
  std::vector<std::string> seen;
  for (const std::string& l : Calls())
    for (const char* what : {"EditDebugNotification", "DEBUGNOTIFICATION", "SetProjectCmds"})
      if (l.find(what) != std::string::npos) seen.push_back(l.substr(l.find(what)));
  for (const std::string& l : TraceLines())
    if (l.find("EditDebugNotification") != std::string::npos) seen.push_back(l.substr(l.find("EditDebugNotification")));
  auto at = [&](const std::string& text) {
    return std::find_if(seen.begin(), seen.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; }) - seen.begin();
  };
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(seen.size());
  ASSERT_LT(at("DEBUGNOTIFICATION 1"), n) << ::testing::PrintToString(seen);
  ASSERT_LT(at("DEBUGNOTIFICATION 2"), n);
  EXPECT_LT(at("DEBUGNOTIFICATION 1"), at("SetProjectCmds 0"));
  EXPECT_LT(at("SetProjectCmds 0"), at("DEBUGNOTIFICATION 2"));
  EXPECT_LT(at("DEBUGNOTIFICATION 2"), at("SetProjectCmds 1"));
  EXPECT_LT(at("EditDebugNotification 1"), n);
  EXPECT_LT(at("EditDebugNotification 2"), n);
}

TEST_F(Shell, BuildDuringAJavaSessionStopsTheSessionFirst) {
  g.javaSession = 1;
  g.programLoaded = 1;
  g.debugActive = 1;
  Command(5350);
  auto calls = Calls();
  auto trace = TraceLines();
  g.javaSession = 0;
  EXPECT_TRUE(Has(trace, "command 109: Java program stopped"));
  ASSERT_TRUE(Has(calls, "concierge: OldIDEWndProc WM_COMMAND 5350"));
  // The build came after the stop: the services saw it once, after the project commands came back.
  auto stop = std::find_if(calls.begin(), calls.end(), [](auto& l) { return l.find("SetProjectCmds 1") != std::string::npos; });
  auto build = std::find_if(calls.begin(), calls.end(), [](auto& l) { return l.find("WM_COMMAND 5350") != std::string::npos; });
  EXPECT_LT(stop - calls.begin(), build - calls.begin());
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& l) { return l.find("WM_COMMAND 5350") != std::string::npos; }), 1);
  // In a native session the build runs at once after the module list is cleared.
  ClearLog();
  Command(5350);
  calls = Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "roster: CLEARMODULELIST");
  EXPECT_EQ(calls[1], "concierge: OldIDEWndProc WM_COMMAND 5350 notify=0");
}

// Starting a session with the automatic switch on shows the set named "Debugging"; a run command
// hands the screen to the program and back: two focus flips with the "Flip Screen" setting (off:
// the window active at the run is remembered and the focus stays).
TEST_F(Shell, SessionStartSwitchesToDebuggingAndRunsFlipTheFocus) {
  const atrium::Options::LiveSettings saved = atrium::Options::Live();
  ASSERT_EQ(atrium::Workspace::Count(), 1);
  ASSERT_TRUE(atrium::Workspace::Add("Debugging", false));
  ASSERT_EQ(atrium::Workspace::CurrentNumber(), 1);
  atrium::Options::Live().flagBits = 2;
  g.loopEditing = 1;
  g.startInProgress = 0;
  Command(101);
  EXPECT_EQ(atrium::Workspace::CurrentNumber(), 2);
  atrium::Workspace::Switch(1, false);
  atrium::Options::Live().flagBits = 0;
  Command(101);
  EXPECT_EQ(atrium::Workspace::CurrentNumber(), 1);
  atrium::Workspace::Delete(2);

  atrium::Options::Live().flipScreen = 0;
  g.programLoaded = 1;
  SetActiveWindow(Main());
  ClearLog();
  Command(304);
  // The flag says loaded but the session has no program: the run is refused between the flips.
  EXPECT_TRUE(Has(TraceLines(), "session: command 304 refused: no program loaded"));
  EXPECT_EQ(atrium::FlipFocus::Remembered(), Main());
  EXPECT_FALSE(atrium::FlipFocus::State());  // back at the stop
  EXPECT_EQ(GetFocus(), Main());
  g.programLoaded = 0;
  g.loopEditing = 0;
  atrium::Options::Live() = saved;
}

// The view windows read whether the open project is a Java project from the shell's flags.
TEST_F(Shell, TheViewsKnowAJavaProject) {
  SetAnswers("roster.ISJAVAPROJECT=1");
  g.projectOpen = 1;
  PostMessageA(Main(), WM_NULL, 0, 0);
  PumpShell();
  EXPECT_TRUE(atrium::WnClass::Flags().javaProject);
  g.projectOpen = 0;
  PostMessageA(Main(), WM_NULL, 0, 0);
  PumpShell();
  EXPECT_FALSE(atrium::WnClass::Flags().javaProject);
  atrium::HostLink::RebuildCaptionNow(true);
  SetAnswers("");
}

// A modal dialog of the program comes above the floating toolboxes, which stay above the other
// windows: none of its fields is hidden under a toolbox.
TEST_F(Shell, ModalDialogsComeAboveTheFloatingToolboxes) {
  const bool before = atrium::ChildWin::ToolboxesTopmost();
  atrium::ChildWin::SetToolboxesTopmost(true);
  pf::uidriver::DialogSession dialogs;
  bool above = false;
  pf::uidriver::AnswerDialog("Window List", [&](HWND dlg) {
    above = (GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  Command(226);
  EXPECT_TRUE(above);
  EXPECT_TRUE(dialogs.Unanswered().empty());
  atrium::ChildWin::SetToolboxesTopmost(before);
}

TEST_F(Shell, GoInAJavaProjectStartsDebuggingFirst) {
  SetAnswers("roster.ISJAVAPROJECT=1;crest.IsJavaEdition=1");
  g.projectOpen = 1;
  Command(304);
  g.projectOpen = 0;
  atrium::HostLink::RebuildCaptionNow(true);  // the caption the start wrote named the project
  auto calls = Calls();
  EXPECT_TRUE(Has(calls, "roster: PILVOPARSECANCELLED 0x111 101"));  // 101 was posted and ran
  EXPECT_TRUE(Has(calls, "roster: SetClassPathEnvironment"));
  EXPECT_EQ(g.deferredUntilStarted, 0u);  // cleared once the start was done
  g.javaSession = 0;
}

TEST_F(Shell, AFailedOrCancelledBuildStopsTheStart) {
  const uint8_t bits = atrium::Options::Live().flagBits;
  atrium::Options::Live().flagBits |= 4;  // build before debugging
  g.startInProgress = 0;
  const std::pair<int, const char*> cases[] = {{1, "start stopped: build failed"}, {3, "start stopped: build cancelled"},
                                               {0, "command 101: views redrawn after the start"},
                                               {2, "command 101: views redrawn after the start"}};
  for (auto& c : cases) {
    SetAnswers("concierge.MakeUpAll=" + std::to_string(c.first));
    ClearLog();
    Command(101);
    EXPECT_TRUE(Has(Calls(), "concierge: MakeUpAll")) << c.first;
    EXPECT_TRUE(Has(TraceLines(), c.second)) << c.first;
  }
  atrium::Options::Live().flagBits = bits;
}

TEST_F(Shell, ARunCommandWithNothingLoadedRebuildsAndStartsFirst) {
  // Go, Go Until End and the steps start a session only in a project, after its build (without a
  // project nothing happens); Break and Stop Animating have nothing to act on.
  struct Case {
    UINT id;
    BYTE project;
    int build;  // the build's result, -1: no build asked for
    const char* trace;
  } const cases[] = {
      {304, 1, 0, "command 101: views redrawn after the start"},
      {312, 1, 2, "command 101: views redrawn after the start"},
      {304, 1, 1, "start stopped: build failed"},
      {308, 1, 3, "start stopped: build cancelled"},
      {304, 0, -1, nullptr},
      {316, 1, -1, nullptr},
  };
  const uint8_t bits = atrium::Options::Live().flagBits;
  atrium::Options::Live().flagBits |= 4;  // build before debugging: the start itself does not build a second time
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " build " + std::to_string(c.build));
    SetAnswers("concierge.MakeUpAll=" + std::to_string(std::max(c.build, 0)));
    g.projectOpen = c.project;
    g.startInProgress = 0;
    ClearLog();
    Command(c.id);
    const auto calls = Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.find("concierge: MakeUpAll") != std::string::npos; }),
              c.build < 0 ? 0 : 1);
    if (c.trace) {
      EXPECT_TRUE(Has(TraceLines(), c.trace));
    }
    const bool started = Has(TraceLines(), "command 101: views redrawn after the start");
    EXPECT_EQ(started, c.build == 0 || c.build == 2);
    EXPECT_EQ(g.deferredUntilStarted, 0u);  // the start took it (no program here, so no replay)
  }
  g.projectOpen = 0;
  atrium::Options::Live().flagBits = bits;
}

// With a program loaded, a run command that comes while the message loop does not run in editing
// mode is refused with the bell and starts nothing; Break and Stop Animate still go to their
// procedures at once.
TEST_F(Shell, ARunCommandOutsideTheEditingLoopIsRefused) {
  struct Case {
    UINT id;
    const char* trace;
  } const cases[] = {
      {304, "command 304 refused: the debugger takes no run command now"},
      {308, "command 308 refused: the debugger takes no run command now"},
      {312, "command 312 refused: the debugger takes no run command now"},
      {316, "session: break refused: the program does not run"},
      {314, "session: stop animate: no animation runs"},
  };
  g.programLoaded = 1;
  g.loopEditing = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ClearLog();
    Command(c.id);
    EXPECT_TRUE(Has(TraceLines(), c.trace));
    EXPECT_FALSE(Has(TraceLines(), "session: command " + std::to_string(c.id) + " refused: no program loaded"));
  }
  g.programLoaded = 0;
}

// Flip Screen needs the debugger's display setting and writes its command log entry; in a project
// the start-up and load-symbols flags are the project's debugging options, read and written back.
TEST_F(Shell, DebugMenuTogglesFollowTheDisplaySettingAndTheProjectOptions) {
  OptionsMenu options({711u, 722u, 723u});
  atrium::Options::LiveSettings& o = atrium::Options::Live();
  const uint8_t savedFlip = o.flipScreen;
  const bool savedDisplay = ::DbgOptions::Get().display;
  std::string log;
  const auto savedPut = dbg::TargetOps.putChar;
  dbg::TargetOps.putChar = [&log](uint32_t c) { log.push_back(c == dbg::kEndOfLine ? '\n' : char(c)); };
  g.loopEditing = 1;
  struct Flip {
    bool display;
    uint8_t after;
    bool logged;
  } const flips[] = {{true, 1, true}, {false, 0, false}};
  for (const Flip& f : flips) {
    ::DbgOptions::Get().display = f.display;
    o.flipScreen = 0;
    CheckMenuItem(g.menu, 711, MF_BYCOMMAND | MF_UNCHECKED);
    log.clear();
    ClearLog();
    Command(711);
    EXPECT_EQ(o.flipScreen, f.after) << f.display;
    EXPECT_EQ((GetMenuState(g.menu, 711, MF_BYCOMMAND) & MF_CHECKED) != 0, f.after != 0) << f.display;
    EXPECT_EQ(log.find("flip screen on/off\n") != std::string::npos, f.logged) << log;
    EXPECT_EQ(Has(TraceLines(), "command 711 refused: the display setting is off"), !f.display);
  }
  ::DbgOptions::Get().display = savedDisplay;
  dbg::TargetOps.putChar = savedPut;
  o.flipScreen = savedFlip;
  // The project's flags: the project's value is the one toggled (the live one may be stale), and
  // the result is written back.
  tagDEBUGGER_OPT saved{};
  void* list = nullptr;
  GETDEBUGGINGOPTIONS(&saved, &list);
  std::vector<unsigned char> savedList(31 * 130 + 3, 0);
  if (list) std::memcpy(savedList.data(), list, savedList.size());
  atrium::DbgLive::Settings& d = atrium::DbgLive::Get();
  const atrium::DbgLive::Settings savedLive = d;
  g.projectOpen = 1;
  struct Row {
    UINT id;
    uint8_t atrium::DbgLive::Settings::*live;
    uint8_t tagDEBUGGER_OPT::*field;
  } const rows[] = {{722, &atrium::DbgLive::Settings::debugStartup, &tagDEBUGGER_OPT::dbgStartup},
                    {723, &atrium::DbgLive::Settings::loadSymbols, &tagDEBUGGER_OPT::dbgLoadSymbols}};
  for (const Row& r : rows) {
    for (uint8_t project : {0, 1}) {
      tagDEBUGGER_OPT block = saved;
      block.*r.field = project;
      SETDEBUGGINGOPTIONS(&block, savedList.data());
      d.*r.live = project ? 0 : 1;
      Command(r.id);
      tagDEBUGGER_OPT now{};
      GETDEBUGGINGOPTIONS(&now, nullptr);
      EXPECT_EQ(now.*r.field, project ? 0 : 1) << r.id << " " << int(project);
      EXPECT_EQ(d.*r.live, project ? 0 : 1) << r.id << " " << int(project);
      EXPECT_EQ((GetMenuState(g.menu, r.id, MF_BYCOMMAND) & MF_CHECKED) != 0, project == 0) << r.id;
    }
  }
  SETDEBUGGINGOPTIONS(&saved, savedList.data());
  d = savedLive;
  g.projectOpen = 0;
  g.loopEditing = 0;
}

TEST_F(Shell, AnyCommandWhileAnimatingStopsItButStopAnimateItself) {
  g.animating = 1;
  Command(314);
  EXPECT_EQ(g.animating, 1);
  Command(201);
  EXPECT_EQ(g.animating, 0);
  EXPECT_EQ(g.animationStopped, 1);
  EXPECT_EQ(g.controlRequest, 9);
  EXPECT_TRUE(Has(TraceLines(), "animation stopped"));
  g.controlRequest = 1;
}

TEST_F(Shell, FilterChainOrderAndAccelerators) {
  const UINT probe = WM_USER + 0x123;
  SetAnswers("roster.FILTERPROJECTDLLMSG.msg=" + std::to_string(probe) + ";liaison.PlugInPretranslateMessage.msg=" + std::to_string(probe));
  PostMessageA(Main(), probe, 0, 0);
  PumpShell();
  EXPECT_TRUE(Has(Calls(), "roster: FILTERPROJECTDLLMSG took"));
  EXPECT_FALSE(Has(Calls(), "liaison: PlugInPretranslateMessage took"));  // the first taker ends the chain
  ClearLog();
  SetAnswers("liaison.PlugInPretranslateMessage.msg=" + std::to_string(probe));
  PostMessageA(Main(), probe, 0, 0);
  PumpShell();
  EXPECT_TRUE(Has(Calls(), "liaison: PlugInPretranslateMessage took"));
  // A key of the main accelerator table becomes its command: Ctrl+N is 1050.
  ClearLog();
  SetAnswers("");
  SetForegroundWindow(Main());
  SetFocus(Main());
  pf::uidriver::Key('N', pf::uidriver::kCtrl);
  PumpShell();
  EXPECT_TRUE(Has(Calls(), "concierge: OldIDEWndProc WM_COMMAND 1050"));
}

// The call view shown and active for a test, hidden again afterwards when it was hidden before,
// the main window active again.
struct ShownCallView {
  HWND window = atrium::WorkspaceViews::WindowOfKind(4, 0);
  bool wasVisible = window && IsWindowVisible(window);
  ShownCallView() {
    if (!window) return;
    ShowWindow(window, SW_SHOW);
    SetActiveWindow(window);
  }
  ~ShownCallView() {
    if (window && !wasVisible) ShowWindow(window, SW_HIDE);
    SetActiveWindow(Main());
    PumpShell();
  }
};

// A view's menu strip opens when Alt or F10 is released after the view saw it go down; F10 as an
// accelerator (Step Over) is the command's press, so its release, which may come only after the
// step is over, leaves the strip closed and the next keys reach the view.
TEST_F(Shell, AnAcceleratorsF10OpensNoViewStripWhenReleased) {
  ShownCallView shown;
  HWND calls = shown.window;
  ASSERT_NE(calls, nullptr);
  SetFocus(calls);
  PumpShell();
  ASSERT_EQ(GetFocus(), calls);
  const struct {
    const char* keys;
    BYTE vk;
    bool tracking;
  } cases[] = {
      {"F10 (Step Over)", VK_F10, false},
      {"Alt alone", VK_MENU, true},
      {"F10 again after the strip closed", VK_F10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    pf::uidriver::Key(c.vk);
    PumpShell();
    EXPECT_EQ(atrium::ViewMenu::IsTracking(calls), c.tracking);
    if (atrium::ViewMenu::IsTracking(calls)) {
      pf::uidriver::Key(VK_ESCAPE);
      PumpShell();
      EXPECT_FALSE(atrium::ViewMenu::IsTracking(calls));
    }
  }
}

TEST_F(Shell, AltF4BecomesExitAndTheQuestionsStopAtTheFirstRefusal) {
  // Alt+F4 never reaches the window as a key: the filter makes it command 1650.
  SetAnswers("roster.PILVOPARSECANCELLED=0");
  SetForegroundWindow(Main());
  pf::uidriver::Key(VK_F4, pf::uidriver::kAlt);
  PumpShell();
  auto calls = Calls();
  EXPECT_TRUE(Has(calls, "roster: PILVOPARSECANCELLED 0x111 1650"));
  EXPECT_FALSE(Has(calls, "BuildCancelled"));
  EXPECT_FALSE(Has(calls, "ExitIDE"));
  EXPECT_TRUE(IsWindow(Main()));

  // A refusal ends the exit there: the services never see the command. Once all agree, the
  // settings are written and the services take their steps; the environment shuts down (ExitIDE)
  // only at the close they post, which these services, answering for themselves, do not.
  struct {
    const char* answers;
    bool build, resource, agreed;
  } cases[] = {{"concierge.BuildCancelled=0;concierge.OldIDEWndProc=0", true, false, false},
               {"concierge.ResourceEditorExit=0;concierge.OldIDEWndProc=0", true, true, false},
               {"concierge.OldIDEWndProc=0", true, true, true}};
  for (auto& c : cases) {
    SetAnswers(c.answers);
    ClearLog();
    Command(1650);
    calls = Calls();
    EXPECT_EQ(Has(calls, "concierge: BuildCancelled 0x111 1650"), c.build) << c.answers;
    EXPECT_EQ(Has(calls, "concierge: ResourceEditorExit"), c.resource) << c.answers;
    EXPECT_EQ(Has(calls, "concierge: OldIDEWndProc WM_COMMAND 1650"), c.agreed) << c.answers;
    EXPECT_FALSE(Has(calls, "concierge: ExitIDE")) << c.answers;
    EXPECT_EQ(Has(TraceLines(), "settings written"), c.agreed) << c.answers;
  }
  // The services did not close the window, so the answers given are spent: a later close asks
  // again (and a refusal keeps the program).
  SetAnswers("roster.PILVOPARSECANCELLED=0");
  ClearLog();
  SendMessageA(Main(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Has(Calls(), "roster: PILVOPARSECANCELLED 0x10 0"));
  EXPECT_FALSE(Has(Calls(), "concierge: ExitIDE"));
  EXPECT_TRUE(IsWindow(Main()));
}

TEST_F(Shell, ShutdownAsksOnceAndShutsTheEnvironmentDownOnce) {
  // Shutdown and Shutdown and Restart from the system menu: the closing questions first, then the
  // environment's shutdown; a refusal, or an environment that may not end, keeps the program and
  // posts nothing (no close, no project close).
  struct {
    const char* answers;
    bool exitAsked;
  } cases[] = {{"roster.PILVOPARSECANCELLED=0", false},
               {"concierge.ResourceEditorExit=0", false},
               {"concierge.ExitIDE=0", true}};
  for (UINT cmd : {106u, 107u}) {
    for (auto& c : cases) {
      SetAnswers(c.answers);
      ClearLog();
      SendMessageA(Main(), WM_SYSCOMMAND, cmd, 0);
      PumpShell();
      const auto calls = Calls();
      int asked = 0, exits = 0;
      for (const auto& l : calls) {
        asked += l.rfind("roster: PILVOPARSECANCELLED 0x112", 0) == 0;
        exits += l == "concierge: ExitIDE";
      }
      EXPECT_EQ(asked, 1) << cmd << " " << c.answers;
      EXPECT_EQ(exits, c.exitAsked ? 1 : 0) << cmd << " " << c.answers;
      EXPECT_FALSE(Has(calls, "WM_COMMAND 5150")) << cmd << " " << c.answers;
      EXPECT_FALSE(Has(calls, "PILVOPARSECANCELLED 0x10 ")) << cmd << " " << c.answers;
      EXPECT_TRUE(IsWindow(Main()));
      EXPECT_FALSE(atrium::MainWnd::environmentExited);
    }
  }
  // A later close is an ordinary one again: it asks, and a refusal keeps the program.
  SetAnswers("roster.PILVOPARSECANCELLED=0");
  ClearLog();
  SendMessageA(Main(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Has(Calls(), "roster: PILVOPARSECANCELLED 0x10 0"));
  EXPECT_TRUE(IsWindow(Main()));
}

TEST_F(Shell, TheEditorFindsTheViewRecordsOfTheWindowsItAttachesAndOfTheShellsViews) {
  const atrium::sHostRecord& host = atrium::HostLink::hostRecord;
  auto call = [](atrium::HostProc proc, intptr_t a = 0, intptr_t b = 0) { return proc(a, b, 0, 0, 0); };
  auto handleOf = [&](HWND w) { return reinterpret_cast<sHostRecordHandle*>(call(host.pfnGetWindowRecord, reinterpret_cast<intptr_t>(w))); };
  // Windows that are no views have no record.
  EXPECT_EQ(handleOf(nullptr), nullptr);
  EXPECT_EQ(handleOf(Main()), nullptr);

  // A window the editor attaches a record to: the handle holds the record and the kind; the
  // editor's two fields are the main program's to keep, and the window's record is found again
  // until the view leaves the window table.
  HWND frame = CreateWindowExA(0, "Static", "plug-in frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  auto* attached = reinterpret_cast<sHostRecordHandle*>(call(host.pfnAttachWindowRecord, 20, reinterpret_cast<intptr_t>(frame)));
  ASSERT_NE(attached, nullptr);
  ASSERT_NE(attached->record, nullptr);
  ASSERT_NE(attached->kind, nullptr);
  EXPECT_EQ(*attached->kind, 20);
  sHostViewInfo info{};
  attached->record->viewInfo = &info;
  attached->record->attachLink = nullptr;
  EXPECT_EQ(handleOf(frame), attached);
  EXPECT_EQ(handleOf(frame)->record->viewInfo, &info);
  call(host.pfnRemoveDebugView, 20, reinterpret_cast<intptr_t>(frame));
  EXPECT_EQ(handleOf(frame), nullptr);
  DestroyWindow(frame);

  // The shell's own view windows answer a record that tells their kind (the same one each time).
  HWND log = atrium::WorkspaceViews::WindowOfKind(2, 0);
  ASSERT_NE(log, nullptr);
  sHostRecordHandle* logRecord = handleOf(log);
  ASSERT_NE(logRecord, nullptr);
  EXPECT_EQ(*logRecord->kind, 2);
  EXPECT_EQ(handleOf(log), logRecord);

  // The editor asks for views: a kind nobody makes gives nothing; a kind of the workspace opens
  // another window of it, as the user would, and its record tells the kind.
  EXPECT_EQ(call(host.pfnCreateDebugView, 99), 0);
  EXPECT_EQ(call(host.pfnCreateDebugView, 0), 0);
  HWND data = reinterpret_cast<HWND>(call(host.pfnCreateDebugView, 5));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(IsWindow(data));
  int kind = 0;
  EXPECT_GE(atrium::WorkspaceViews::IndexOf(data, &kind), 0);
  EXPECT_EQ(kind, 5);
  ASSERT_NE(handleOf(data), nullptr);
  EXPECT_EQ(*handleOf(data)->kind, 5);
  atrium::Workspace::WindowClosed(5, data);
  EXPECT_FALSE(IsWindow(data));
  EXPECT_EQ(handleOf(data), nullptr);
}

// The editor tells the main program which of its view windows the user activated, and the
// project manager does the same for the project window: a view window becomes the current view
// of its kind (the workspace activates that kind when it is shown) and comes to the top; any
// other window is no view.
// A command of the current view's range goes to that view's window while the editing loop runs;
// an id outside the range gets the default processing.
TEST_F(Shell, ACommandOfTheCurrentViewsMenuGoesToItsWindow) {
  ShownCallView shown;
  ASSERT_NE(shown.window, nullptr);
  PumpShell();
  ASSERT_EQ(atrium::WnClass::CurrentKind(), 4);
  g.loopEditing = 1;
  ClearLog();
  Command(13001);
  EXPECT_TRUE(Has(TraceLines(), "command 13001: to the current view"));
  ClearLog();
  Command(19501);  // the watch view's, not the current view's
  EXPECT_TRUE(Has(TraceLines(), "command 19501: default processing"));
  g.loopEditing = 0;
  ClearLog();
  Command(13001);  // outside the editing loop nothing takes it
  EXPECT_FALSE(Has(TraceLines(), "command 13001"));
}

TEST_F(Shell, ActivatingAViewWindowMakesItTheCurrentViewOfItsKind) {
  const atrium::sHostRecord& host = atrium::HostLink::hostRecord;
  auto activate = [](atrium::HostProc proc, HWND w) { return proc(reinterpret_cast<intptr_t>(w), 0, 0, 0, 0); };
  const int set = atrium::Workspace::CurrentNumber();
  const uint8_t kindBefore = atrium::Workspace::ActiveKind(set);
  HWND log = atrium::WorkspaceViews::WindowOfKind(2, 0);
  HWND calls = atrium::WorkspaceViews::WindowOfKind(4, 0);
  ASSERT_NE(log, nullptr);
  ASSERT_NE(calls, nullptr);
  HWND other = CreateWindowExA(0, "Static", "no view", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Whether a window stands above another among its siblings.
  auto above = [](HWND a, HWND b) {
    for (HWND w = GetWindow(a, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == a) return true;
      if (w == b) return false;
    }
    return false;
  };
  for (HWND w : {static_cast<HWND>(nullptr), Main(), other}) {
    EXPECT_EQ(activate(host.pfnActivateWindowView, w), 0);
    EXPECT_EQ(activate(atrium::HostLink::projectHostInfo.pfnActivateWindowView, w), 0);
  }
  EXPECT_EQ(atrium::Workspace::ActiveKind(set), kindBefore);

  // The shell's own views, from either record.
  const struct {
    atrium::HostProc proc;
    HWND window, below;
    uint8_t kind;
  } cases[] = {{host.pfnActivateWindowView, log, calls, 2},
               {atrium::HostLink::projectHostInfo.pfnActivateWindowView, calls, log, 4}};
  for (const auto& c : cases) {
    SetWindowPos(c.below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(activate(c.proc, c.window), 1) << int(c.kind);
    EXPECT_EQ(atrium::ViewKinds::CurrentView(), atrium::ViewKinds::GetViewRec(c.window)) << int(c.kind);
    EXPECT_EQ(atrium::Workspace::ActiveKind(set), c.kind);
    EXPECT_TRUE(above(c.window, c.below)) << int(c.kind);
  }

  // A view whose window the editor made is one until it leaves the window table.
  HWND frame = CreateWindowExA(0, "Static", "plug-in frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host.pfnAttachWindowRecord(21, reinterpret_cast<intptr_t>(frame), 0, 0, 0), 0);
  EXPECT_EQ(activate(host.pfnActivateWindowView, frame), 1);
  EXPECT_EQ(atrium::Workspace::ActiveKind(set), 21);
  host.pfnRemoveDebugView(21, reinterpret_cast<intptr_t>(frame), 0, 0, 0);
  EXPECT_EQ(activate(host.pfnActivateWindowView, frame), 0);
  DestroyWindow(frame);
  DestroyWindow(other);
  atrium::Workspace::SetActiveKind(kindBefore);
}

// Goto View Source (216) visits the source views the editor made in turn.
TEST_F(Shell, GotoSourceAlternatesBetweenTheEditorsSourceViews) {
  const atrium::sHostRecord& host = atrium::HostLink::hostRecord;
  // Only this case's windows: the source windows the editor opened for earlier cases close.
  while (HWND made = FindWindowA("Peerline Plug-In Pilvo WindowText", nullptr)) DestroyWindow(made);
  HWND frames[2];
  for (HWND& f : frames) {
    f = CreateWindowExA(0, "Static", "source frame", WS_POPUP, 40, 40, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host.pfnAttachWindowRecord(6, reinterpret_cast<intptr_t>(f), 0, 0, 0), 0);
  }
  ClearLog();
  std::vector<HWND> visited;
  for (int i = 0; i < 4; ++i) {
    Command(216);
    visited.push_back(GetActiveWindow());
  }
  EXPECT_FALSE(Has(Calls(), "OpenNewSrcWindow"));  // no new window while there are some
  EXPECT_TRUE(visited[0] == frames[0] || visited[0] == frames[1]);
  EXPECT_NE(visited[1], visited[0]);
  EXPECT_TRUE(visited[1] == frames[0] || visited[1] == frames[1]);
  EXPECT_EQ(visited[2], visited[0]);
  EXPECT_EQ(visited[3], visited[1]);
  EXPECT_TRUE(IsWindowVisible(visited[0]) && IsWindowVisible(visited[1]));
  // A view that left the window table is visited no more; with none left 216 opens an empty one.
  host.pfnRemoveDebugView(6, reinterpret_cast<intptr_t>(frames[0]), 0, 0, 0);
  for (int i = 0; i < 2; ++i) {
    Command(216);
    EXPECT_EQ(GetActiveWindow(), frames[1]);
  }
  host.pfnRemoveDebugView(6, reinterpret_cast<intptr_t>(frames[1]), 0, 0, 0);
  ClearLog();
  Command(216);
  EXPECT_TRUE(Has(Calls(), "OpenNewSrcWindow"));
  for (HWND f : frames) DestroyWindow(f);
}

TEST_F(Shell, QueryEndSessionRefusedByTheEditorKeepsTheProgram) {
  SetAnswers("liaison.PlugInQueryExit=0");
  g.controlRequest = 0;
  EXPECT_EQ(SendMessageA(Main(), WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_EQ(g.controlRequest, 1);
  EXPECT_TRUE(IsWindow(Main()));
  SetAnswers("");
  EXPECT_EQ(SendMessageA(Main(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(Has(TraceLines(), "settings written"));
}

TEST_F(Shell, IdleAskersAreAskedOnEveryPassUntilNoneWantsMore) {
  SetAnswers("liaison.PlugInOnIdle.more=3");
  // The first pass after the window's creation is the first display.
  g.firstDisplay = 1;
  g.beingCreated = 1;
  HWND main = Main();
  std::thread later([main] {
    // Once the fourth pass asked the last partner (the loop keeps idling after), a project
    // change (the project closed, as New Project first does) leaves the loop.
    EXPECT_TRUE(pftest::WaitUntil([] {
      for (auto& l : ReadLog())
        if (l.find("concierge: OnIdlePreloadBuildDLLs 3") != std::string::npos) return true;
      return false;
    }));
    PostMessageA(main, WM_COMMAND, 5150, 0);
  });
  atrium::MainLoop::RunMessageLoop(true);
  later.join();
  std::vector<std::string> idle;
  for (auto& l : ReadLog())
    if (l.find("OnIdle") != std::string::npos || l.find("IDLE") != std::string::npos || l.find("Preload") != std::string::npos)
      idle.push_back(l);
  const std::vector<std::string> want = {
      "liaison: PlugInOnIdle 0", "roster: PROCESSPROJECTDLLIDLE 0", "concierge: OnIdlePreloadBuildDLLs 0",
      "liaison: PlugInOnIdle 1", "roster: PROCESSPROJECTDLLIDLE 1", "concierge: OnIdlePreloadBuildDLLs 1",
      "liaison: PlugInOnIdle 2", "roster: PROCESSPROJECTDLLIDLE 2", "concierge: OnIdlePreloadBuildDLLs 2",
      "liaison: PlugInOnIdle 3", "roster: PROCESSPROJECTDLLIDLE 3", "concierge: OnIdlePreloadBuildDLLs 3"};
  ASSERT_GE(idle.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(idle.begin(), idle.begin() + want.size()), want);
  EXPECT_EQ(g.leaveLoop, 0);
  EXPECT_EQ(g.firstDisplay, 0);
  EXPECT_EQ(g.beingCreated, 0);
  g.projectChanged = 0;
}

TEST_F(Shell, JavaDataItemsAndEngineLinesOfAnyThreadReachTheErrorView) {
  EXPECT_TRUE(atrium::JavaDbg::PostNameValue("total", "3"));
  bool posted = false;
  std::thread([&posted] { posted = atrium::JavaDbg::PostNameValue("s", "\"a=b\""); }).join();
  EXPECT_TRUE(posted);
  EXPECT_FALSE(atrium::JavaDbg::PostErrorText(""));
  PumpShell();
  const auto calls = Calls();
  EXPECT_TRUE(Has(calls, "liaison: AddError 0 0 -1 \"total=3\""));
  EXPECT_TRUE(Has(calls, "liaison: AddError 0 0 -1 \"s=\"a=b\"\""));
}

TEST_F(Shell, PrivateMessagesAndWhoFreesWhat) {
  // 0x846 from the program's own thread: added to the error view, freed by the receiver.
  char* text = static_cast<char*>(std::malloc(16));
  std::strcpy(text, "engine message");
  atrium::OwnMail::Post(Main(), atrium::kMsgAddError, 0, reinterpret_cast<LPARAM>(text));
  PumpShell();
  EXPECT_TRUE(Has(Calls(), "liaison: AddError 0 0 -1 \"engine message\""));
  EXPECT_TRUE(Has(Calls(), "liaison: ShowErrorView 0 1"));
  // 0x846 without text does nothing; one with a value nobody in the program registered is refused.
  ClearLog();
  PostMessageA(Main(), atrium::kMsgAddError, 0, 0);
  PostMessageA(Main(), atrium::kMsgAddError, 0, 0x5000);
  PostMessageA(Main(), atrium::kMsgShowTip, 0, 0x6000);
  PumpShell();
  EXPECT_FALSE(Has(Calls(), "AddError"));
  EXPECT_TRUE(Has(TraceLines(), "0x846 refused: not from this program"));
  EXPECT_TRUE(Has(TraceLines(), "0x849 refused: not from this program"));
  // 0x849 shows its text as a tip and frees it; a text of an earlier request (one a later
  // request or a cancel overtook) is freed without being shown.
  char* stale = static_cast<char*>(std::malloc(8));
  std::strcpy(stale, "stale");
  atrium::OwnMail::Post(Main(), atrium::kMsgShowTip, atrium::JavaDbg::CurrentTipSerial() - 1, reinterpret_cast<LPARAM>(stale));
  char* tip = static_cast<char*>(std::malloc(8));
  std::strcpy(tip, "value");
  atrium::OwnMail::Post(Main(), atrium::kMsgShowTip, atrium::JavaDbg::CurrentTipSerial(), reinterpret_cast<LPARAM>(tip));
  PumpShell();
  EXPECT_TRUE(Has(TraceLines(), "help tip \"stale\" dropped: a later request or a cancel came"));
  const std::vector<std::string> traced = TraceLines();
  EXPECT_EQ(std::count(traced.begin(), traced.end(), std::string("help tip \"stale\"")), 0);
  EXPECT_TRUE(Has(TraceLines(), "help tip \"value\""));
  // The services' family goes to OldIDEWndProc with its answer.
  ClearLog();
  EXPECT_EQ(SendMessageA(Main(), 0x805, 7, 9), 0);
  EXPECT_TRUE(Has(Calls(), "concierge: OldIDEWndProc 0x805 wParam=7 lParam=9"));
}

// The editor's data-tip request (0x847): sent by the panes on the main window's own thread with a
// block of two text blocks. The main window takes the texts and frees the three blocks; a value
// another thread sends unregistered, or one that is no such block, is refused and nothing freed.
TEST_F(Shell, DataTipRequestsOfTheEditorReachTheMainWindowAndOthersAreRefused) {
  auto text = [](const std::string& s) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, s.size() + 1);
    std::memcpy(h, s.c_str(), s.size() + 1);
    return h;
  };
  auto request = [&](const std::string& expression, const std::string& word, HGLOBAL parts[2]) {
    HGLOBAL record = GlobalAlloc(GMEM_FIXED, 2 * sizeof(HGLOBAL));
    parts[0] = text(expression);
    parts[1] = text(word);
    std::memcpy(record, parts, 2 * sizeof(HGLOBAL));
    return record;
  };
  HGLOBAL parts[2];
  ClearLog();
  HGLOBAL record = request("a ", "count", parts);
  EXPECT_EQ(SendMessageA(Main(), atrium::kMsgJavaTipRequest, reinterpret_cast<WPARAM>(record), 0), 0);
  EXPECT_TRUE(Has(TraceLines(), "Java data-tip request: expression \"a \" word \"count\""));
  for (HGLOBAL h : {record, parts[0], parts[1]}) EXPECT_EQ(GlobalSize(h), 0u) << "freed by the main window";
  // An expression of 256 characters or more counts as empty.
  record = request(std::string(256, 'x'), "w", parts);
  SendMessageA(Main(), atrium::kMsgJavaTipRequest, reinterpret_cast<WPARAM>(record), 0);
  EXPECT_TRUE(Has(TraceLines(), "Java data-tip request: expression \"\" word \"w\""));
  // Sent from another thread without registering: refused, the blocks left to their owner.
  ClearLog();
  record = request("b", "c", parts);
  std::thread other([&] { SendMessageA(Main(), atrium::kMsgJavaTipRequest, reinterpret_cast<WPARAM>(record), 0); });
  while (!Has(TraceLines(), "0x847 refused: not from this program")) PumpShell();
  other.join();
  EXPECT_GT(GlobalSize(record), 0u);
  EXPECT_GT(GlobalSize(parts[0]), 0u);
  // The same block registered by that thread is taken.
  atrium::OwnMail::Register(atrium::kMsgJavaTipRequest, reinterpret_cast<uintptr_t>(record));
  std::thread registered([&] { SendMessageA(Main(), atrium::kMsgJavaTipRequest, reinterpret_cast<WPARAM>(record), 0); });
  while (!Has(TraceLines(), "Java data-tip request: expression \"b\" word \"c\"")) PumpShell();
  registered.join();
  EXPECT_EQ(GlobalSize(parts[1]), 0u);
  // A value that is no block of this program, posted or sent, is refused.
  ClearLog();
  PostMessageA(Main(), atrium::kMsgJavaTipRequest, 0x7000, 0);
  PumpShell();
  char stack[16] = {};
  SendMessageA(Main(), atrium::kMsgJavaTipRequest, reinterpret_cast<WPARAM>(stack), 0);
  const std::vector<std::string> lines = TraceLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("0x847 refused: not from this program") != std::string::npos; }),
            2);
}

// A selected command's hint from the hint file goes to the status line; an id without a record
// leaves the status as it was.
TEST_F(Shell, MenuSelectionShowsTheCommandsHint) {
  pftest::TempDir dir;
  std::string records;
  for (int r = 0; r < 60; ++r) {
    std::string record = "hint of record " + std::to_string(r);
    record.resize(80, '\0');
    records += record;
  }
  dir.write("QOV.MSG", records);
  ASSERT_TRUE(MsgFile::OpenIn(dir.win()));
  const size_t before = TraceLines().size();
  SendMessageA(Main(), WM_MENUSELECT, MAKEWPARAM(302, 0), reinterpret_cast<LPARAM>(GetMenu(Main())));
  SendMessageA(Main(), WM_MENUSELECT, MAKEWPARAM(99, 0), reinterpret_cast<LPARAM>(GetMenu(Main())));
  MsgFile::Close();
  std::vector<std::string> lines = TraceLines();
  lines.erase(lines.begin(), lines.begin() + std::min(before, lines.size()));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("status \"", 0) == 0; }), 1);
  EXPECT_TRUE(Has(lines, "status \"hint of record 39\""));
}

TEST_F(Shell, MenuSelectionKeepsTheHelpContextForF1) {
  HMENU menu = GetMenu(Main());
  const struct {
    UINT item, flags;
    HMENU owner;
    DWORD context;
  } cases[] = {{0, MF_POPUP, menu, 1870}, {1, MF_POPUP, menu, 5570}, {3, MF_POPUP, menu, 270},
               {0, MF_POPUP, GetSubMenu(menu, 3), 259}, {7, MF_POPUP, menu, 600}, {1050, 0, GetSubMenu(menu, 0), 1050}};
  for (auto& c : cases) {
    SendMessageA(Main(), WM_MENUSELECT, MAKEWPARAM(c.item, c.flags), reinterpret_cast<LPARAM>(c.owner));
    EXPECT_EQ(g.menuHelpContext, c.context) << c.item;
  }
}

// Makes the view of that kind the current view.
void MakeViewCurrent(int kind) {
  HWND view = atrium::WorkspaceViews::WindowOfKind(kind, 0);
  ASSERT_NE(view, nullptr);
  ShowWindow(view, SW_SHOW);
  SetActiveWindow(view);
  PumpShell();
  ASSERT_EQ(atrium::WnClass::CurrentKind(), kind);
}

TEST_F(Shell, ShowingTheStopPositionWithoutACurrentLineShowsTheAssemblyView) {
  MakeViewCurrent(4);  // the call view, not the assembly view
  PostMessageA(Main(), atrium::kMsgShowStopPos, 0, 0);
  PumpShell();
  EXPECT_TRUE(Has(TraceLines(), "command 205: goto view"));
}

// The debugger's threads post the execution and the stop position with a bare source line; each
// line reaches the editor bridge as a position to show, and only a stop without a line turns to
// the assembly view.
TEST_F(Shell, ExecutionAndStopLinesPostedByTheDebuggersThreadsAreShown) {
  struct Case {
    UINT msg;
    WPARAM line;
    const char* shown;  // the bridge's call, or nullptr
    bool assembly;      // the assembly view is asked for
  };
  const Case cases[] = {
      {atrium::kMsgShowExecLine, 40, "liaison: ShowExecPos 1 40 \"\"", false},
      {atrium::kMsgShowExecLine, 65535, "liaison: ShowExecPos 1 65535 \"\"", false},
      {atrium::kMsgShowStopPos, 17, "liaison: ShowExecPos 1 17 \"\"", false},
      {atrium::kMsgShowStopPos, 0, nullptr, true},
  };
  // The call view is the current view (not the assembly view).
  MakeViewCurrent(4);
  for (const Case& c : cases) {
    ClearLog();
    std::thread poster([&] { PostMessageA(Main(), c.msg, c.line, 0); });
    poster.join();
    PumpShell();
    if (c.shown) EXPECT_TRUE(Has(Calls(), c.shown)) << c.msg << " " << c.line;
    else EXPECT_FALSE(Has(Calls(), "ShowExecPos")) << c.msg;
    EXPECT_EQ(Has(TraceLines(), "command 205: goto view"), c.assembly) << c.msg << " " << c.line;
  }
  // With the assembly view current, a stop without a line leaves it as it is.
  MakeViewCurrent(8);
  ClearLog();
  std::thread poster([&] { PostMessageA(Main(), atrium::kMsgShowStopPos, 0, 0); });
  poster.join();
  PumpShell();
  EXPECT_FALSE(Has(TraceLines(), "command 205: goto view"));
  // The kernel itself, on a worker thread, with a call chain whose innermost line is unknown:
  // the position is shown at line 1.
  ClearLog();
  CallList::PushEntry(0, 0, dbg::TargetAddrRec{}, dbg::TargetAddrRec{});
  std::thread kernel([] {
    ViewMgr::ForceExecPosition();
    ViewMgr::ShowExecPosition();
  });
  kernel.join();
  PumpShell();
  CallList::Clear();
  EXPECT_TRUE(Has(Calls(), "liaison: ShowExecPos 1 1 \"\"")) << ::testing::PrintToString(Calls());
  EXPECT_FALSE(Has(TraceLines(), "command 205: goto view"));
}

TEST_F(Shell, SecondProgramOpensAProjectThroughTheDesktop) {
  std::string cmd = "\"" + pf::ToWindows(pftest::ProgramDir() + "/atrium_peer") + "\" open C:\\work\\demo\\demo.prj";
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  pftest::WaitUntil([&] { return WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT; }, 120, [] { PumpShell(); });
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 98);  // no program outlasts its test
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  PumpShell();
  EXPECT_EQ(code, 0u) << "the peer's send of 0x802 did not answer 1";
  EXPECT_TRUE(Has(Calls(), "concierge: OldIDEWndProc 0x802 open project \"C:\\work\\demo\\demo.prj\""));
  // What the peer posted with a pointer-like value was not taken.
  EXPECT_FALSE(Has(Calls(), "AddError"));
  // The peer's About command showed the logo window; a click takes it away.
  HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
  ASSERT_NE(logo, nullptr);
  RECT box;
  GetWindowRect(logo, &box);
  pf::uidriver::Click({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  PumpShell();
  EXPECT_FALSE(IsWindow(logo));
}

TEST_F(Shell, ASecondCopyOfTheProgramStopsAtTheInstanceCheck) {
  std::string boxes = pftest::LayerHome() + "/second-copy-boxes.txt";
  SetEnvironmentVariableA("PF_MSGBOX_LOG", boxes.c_str());
  std::string cmd = "\"" + pf::ToWindows(pftest::ProgramDir() + "/atrium") + "\"";
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("PF_MSGBOX_LOG", nullptr);
  ASSERT_TRUE(started);
  pftest::WaitUntil([&] { return WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT; }, 120, [] { PumpShell(); });
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 98);  // no program outlasts its test
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(code, 0u);
  std::ifstream in(boxes);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Error|An instance of Vantorixland C++ already running|10");
  EXPECT_TRUE(IsWindow(Main()));
}

// A window procedure of the test on the main window that raises a fatal error inside a message,
// keeping the shell's rule for window procedures (the error stops at the procedure's boundary and
// the message loop raises it again).
WNDPROC g_shellProc = nullptr;
constexpr UINT kRaiseFatal = WM_APP + 7;
LRESULT CALLBACK RaisingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRaiseFatal) {
    try {
      atrium::Fatal::Error(0, "Cannot set current");
    } catch (const atrium::FatalRecovery&) {
      atrium::Fatal::recoveryPending = true;
    }
    return 0;
  }
  return CallWindowProcA(g_shellProc, hwnd, msg, wp, lp);
}

TEST_F(Shell, ContinueAfterAFatalCommandErrorKeepsTakingCommands) {
  g_shellProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(Main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RaisingProc)));
  pf::uidriver::DialogSession dialogs;
  std::string seen;
  pf::uidriver::AnswerDialog("Assertion", [&](HWND dlg) {
    char text[128];
    GetDlgItemTextA(dlg, 100, text, sizeof text);
    seen = text;
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  PostMessageA(Main(), kRaiseFatal, 0, 0);
  PumpShell();
  EXPECT_EQ(seen, "Cannot set current");
  EXPECT_EQ(g_recoveries, 1);
  EXPECT_TRUE(Has(TraceLines(), "fatal error: Continue"));
  EXPECT_TRUE(g_ended.empty());
  ClearLog();
  Command(1050);
  EXPECT_TRUE(Has(Calls(), "concierge: OldIDEWndProc WM_COMMAND 1050"));
  // The new source window the command opened closes again.
  if (HWND made = FindWindowA("Peerline Plug-In Pilvo WindowText", nullptr)) DestroyWindow(made);
  SetWindowLongPtrA(Main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_shellProc));
}

// Opens a menu of the bar with its key and, once its loop is idle with the popup open, takes a
// snapshot of the screen and cancels the loop.
bool SnapshotOpenMenu(char key, const std::string& path, std::vector<std::string>& items) {
  bool shot = false;
  auto previous = pf::user::SetModalIdleHandler([&](pf::user::ModalKind, HWND) {
    auto open = pf::user::OpenMenus();
    if (!open.empty() && open.back().window) {
      HMENU m = open.back().menu;
      for (int i = 0; i < GetMenuItemCount(m); ++i) {
        char text[80] = "";
        GetMenuStringA(m, i, text, sizeof text, MF_BYPOSITION);
        items.push_back(text);
      }
    }
    shot = pf::uidriver::SnapshotScreen(path);
    return false;
  });
  SetForegroundWindow(Main());
  PostMessageA(Main(), WM_SYSCOMMAND, SC_KEYMENU, key);
  PumpShell();
  pf::user::SetModalIdleHandler(previous);
  return shot;
}

// A control of a tabbed dialog, on whichever level it lies.
HWND Descendant(HWND root, int id) {
  for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id) return c;
    if (HWND d = Descendant(c, id)) return d;
  }
  return nullptr;
}

std::string WindowText(HWND w) {
  char text[300] = {};
  if (w) GetWindowTextA(w, text, sizeof text);
  return text;
}

// The Java General page refuses OK for a value-tip delay outside 250..5000 (and shows the corrected
// text) and for remote debugging without a password; the agent password is handed over in memory
// and never reaches the project's option file, although OK writes the debugging options.
TEST_F(Shell, DebuggerSettingsForJavaCheckTheirFieldsAndKeepThePasswordOutOfTheOptionFile) {
  const char* kTipMessage = "Value Tip delay must be a whole number between 250 and 5000.";
  const char* kRemoteMessage = "Remote debugging requires both an agent password and a host address";
  struct Row {
    const char* typed;
    const char* shownAfter;
  } rows[] = {{"100", "250"}, {"9000", "5000"}, {"abc", "250"}, {"12x", "250"}};
  std::vector<std::string> shown;
  bool stillOpenWithoutPassword = false, tipDelayGreyWhenOff = false;
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::AnswerDialog("Debugger Settings", [&](HWND dlg) {
    HWND tips = Descendant(dlg, 817);
    ASSERT_NE(tips, nullptr);
    HWND page = GetParent(tips);
    if (IsDlgButtonChecked(page, 817) == BST_CHECKED) pf::uidriver::ClickItem(page, 817);
    tipDelayGreyWhenOff = !IsWindowEnabled(Descendant(dlg, 818));
    pf::uidriver::ClickItem(page, 817);
    for (const Row& r : rows) {
      SetWindowTextA(Descendant(dlg, 818), r.typed);
      pf::uidriver::AnswerMessageBox("Vantorix C++", kTipMessage, IDOK);
      pf::uidriver::ClickItem(dlg, IDOK);
      shown.push_back(WindowText(Descendant(dlg, 818)));
    }
    SetWindowTextA(Descendant(dlg, 818), "400");
    page = GetParent(Descendant(dlg, 812));
    pf::uidriver::ClickItem(page, 812);
    SetWindowTextA(Descendant(dlg, 814), "agent.example");
    pf::uidriver::AnswerMessageBox("Vantorix C++", kRemoteMessage, IDOK);
    pf::uidriver::ClickItem(dlg, IDOK);
    stillOpenWithoutPassword = IsWindow(dlg) && Descendant(dlg, 813);
    SetWindowTextA(Descendant(dlg, 813), "s3cret-pw");
    const char* keep = std::getenv("ATRIUM_SNAPSHOT_DIR");
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, (keep && *keep ? std::string(keep) : pftest::LayerHome()) +
                                                      "/dbgsettings-java.png"));
    // The Exceptions page shown once: its OK answer makes the dialog write the debugging options.
    HWND tabs = Descendant(dlg, 1235);
    pf::uidriver::Click(pf::uidriver::ClientPoint(tabs, 80, 10));
    pf::uidriver::PumpDialogs();
    EXPECT_NE(Descendant(dlg, 823), nullptr);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  atrium::SetDebug::Run(Main(), true, "Vantorix C++");
  EXPECT_TRUE(dialogs.Unanswered().empty());
  EXPECT_TRUE(tipDelayGreyWhenOff);
  ASSERT_EQ(shown.size(), std::size(rows));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], rows[i].shownAfter) << rows[i].typed;
  EXPECT_TRUE(stillOpenWithoutPassword);
  EXPECT_EQ(atrium::SetDebug::RemoteAgentText(), "agent.example/s3cret-pw");
  EXPECT_EQ(atrium::DbgLive::Get().javaRemote, 1);
  std::ifstream in(pf::ToHostOrEmpty(roster::DefaultOptionPath()), std::ios::binary);
  ASSERT_TRUE(in.good()) << roster::DefaultOptionPath();
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("s3cret-pw"), std::string::npos);
  // Remote debugging off again: the Java debugger is handed no address.
  atrium::DbgLive::Get().javaRemote = 0;
  EXPECT_EQ(atrium::SetDebug::RemoteAgentText(), "");
}

// A DLL project with a calling program left in "Single Executable": OK turns the specific mode on
// with the project's DLL as the one file to debug, and the calling program is kept upper-cased. OK
// is clicked while the page's open-file dialog runs: the dialog waits for it to end first.
TEST_F(Shell, DebuggerSettingsOfADllProjectWithACallingProgramDebugItsDll) {
  tagALL_OPT& opt = roster::Options().current->opt;
  const int32_t typeBefore = opt.targetType;
  opt.targetType = 3;
  roster::SetProjectOpen(true);
  SETPROGRAMNAME("");
  atrium::DbgLive::Get() = {};
  pf::uidriver::DialogSession dialogs;
  bool pageShown = false, callerEnabled = false;
  HWND frame = nullptr;
  pf::uidriver::AnswerDialog("Open", [&](HWND page) {
    pageShown = IsDlgButtonChecked(page, 101) == BST_CHECKED;
    callerEnabled = IsWindowEnabled(GetDlgItem(page, 108)) != FALSE;
    SetDlgItemTextA(page, 108, "c:\\bin\\caller.exe");
    pf::uidriver::ClickItem(frame, IDOK);
  });
  pf::uidriver::AnswerDialog("Debugger Settings", [&](HWND dlg) {
    frame = dlg;
    pf::uidriver::Click(pf::uidriver::ClientPoint(Descendant(dlg, 1235), 160, 10));
    pf::uidriver::PumpDialogs();
  });
  atrium::SetDebug::Run(Main(), false, "Vantorix C++");
  EXPECT_TRUE(dialogs.Unanswered().empty());
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_TRUE(pageShown);
  EXPECT_TRUE(callerEnabled);
  char dll[MAX_PATH] = {}, caller[MAX_PATH] = {};
  GETDLLNAME(dll);
  GETPROGRAMNAME(caller);
  EXPECT_STREQ(caller, "C:\\BIN\\CALLER.EXE");
  EXPECT_EQ(atrium::DbgLive::Get().modeBits, atrium::DbgLive::kModeSpecific);
  ASSERT_EQ(atrium::DbgLive::Get().files.size(), 1u);
  std::string upper = dll;
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  EXPECT_EQ(atrium::DbgLive::Get().files[0], upper);
  // The dialog opens again on the page it was left on, the open-file page; the case leaves it on
  // the General page, where the dialog opens at first.
  {
    pf::uidriver::DialogSession again;
    bool reopenedThere = false, cancelled = false;
    pf::uidriver::AnswerDialog("Open", [&](HWND page) {
      reopenedThere = true;
      // The General tab is the strip's first, at its left end.
      HWND tabs = Descendant(GetAncestor(page, GA_ROOT), 1235);
      pf::uidriver::Click(pf::uidriver::ClientPoint(tabs, 20, 10));
      pf::uidriver::PumpDialogs();
    });
    pf::uidriver::AnswerDialog("Debugger Settings", [&](HWND dlg) {
      cancelled = true;
      pf::uidriver::ClickItem(dlg, IDCANCEL);
    });
    atrium::SetDebug::Run(Main(), false, "Vantorix C++");
    EXPECT_TRUE(again.Unanswered().empty());
    EXPECT_TRUE(reopenedThere);
    EXPECT_TRUE(cancelled);
  }
  SETPROGRAMNAME("");
  roster::SetProjectOpen(false);
  opt.targetType = typeBefore;
  atrium::DbgLive::Get() = {};
}

TEST_F(Shell, SnapshotsOfTheMenuAndTheSystemMenu) {
  std::string dir = pftest::LayerHome();
  const char* keep = std::getenv("ATRIUM_SNAPSHOT_DIR");
  if (keep && *keep) dir = keep;
  std::vector<std::string> file, system;
  EXPECT_TRUE(SnapshotOpenMenu('f', dir + "/atrium-menu.png", file));
  EXPECT_TRUE(SnapshotOpenMenu(' ', dir + "/atrium-sysmenu.png", system));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.front(), "&New\tCtrl+N");
  ASSERT_GE(system.size(), 2u);
  EXPECT_EQ(system[system.size() - 2], "S&hutdown");
  EXPECT_EQ(system.back(), "Sh&utdown and Restart");
}

// Abort ends the program (the shell's window goes, the process is asked to end with 0): in a
// process of its own, so that the other cases keep the shell.
TEST_F(Shell, AbortAfterAFatalCommandErrorEndsWithExitCodeZero) {
  if (pftest::RanInAFreshProcess()) return;
  g_shellProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(Main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RaisingProc)));
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::AnswerDialog("Assertion", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDABORT); });
  HWND main = Main();
  PostMessageA(main, kRaiseFatal, 0, 0);
  PumpShell();
  ASSERT_EQ(g_ended.size(), 1u);
  EXPECT_EQ(g_ended[0], 0u);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(Has(Calls(), "roster: DESTROYPROJECTWINDOW 0"));
  EXPECT_TRUE(Has(Calls(), "concierge: FreeIDEResources"));
}

}  // namespace
