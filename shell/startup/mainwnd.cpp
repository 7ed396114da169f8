// The main window: a bar across the top of the screen with the caption and the main menu. Its
// module initialisation, its creation and every message but WM_COMMAND (commands.cpp).
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "autohelp.h"
#include "caption.h"
#include "childwin.h"
#include "classwin.h"
#include "concierge.h"
#include "menustate.h"
#include "options.h"
#include "panelwin.h"
#include "tools.h"
#include "watchview.h"
#include "viewpaint.h"
#include "workspace_sets.h"
#include "wnclass.h"
#include "workspace_views.h"
#include "workspace_windows.h"
#include "colors.h"
#include "standard_toolboxes.h"
#include "toolboxwin.h"
#include "viewfonts.h"
#include "help.h"
#include "liaison.h"
#include "roster.h"
#include "debugrun.h"
#include "javaexpr.h"
#include "msgfile.h"
#include "shell.h"
#include "sleuth.h"
#include "sym/calllist.h"
#include "sym/modtable.h"

namespace atrium {

const char MainWnd::kClassName[] = "Peerline Dbgr Class";

namespace {

HWND MainHwnd() { return g.windowTable[0]; }

// The text of a data-tip request's block: a live global block of this program with its end inside
// the block; false for anything else.
bool TipText(HGLOBAL h, std::string* out) {
  const SIZE_T size = h ? GlobalSize(h) : 0;
  const char* text = size ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (!text) return false;
  const void* end = std::memchr(text, 0, size);
  if (end) out->assign(text, static_cast<const char*>(end));
  GlobalUnlock(h);
  return end != nullptr;
}

// The editor's data-tip request (0x847): a block of this program holding its two text blocks,
// the expression and the word. It is taken when one of the program's threads registered it, or
// when the window's own thread sent it (the editor's panes do) and the three blocks are this
// program's: a value another program posted or sent is refused. The request's texts are copied and
// all three blocks freed; an expression of 256 characters or more counts as empty.
bool TakeTipRequest(HGLOBAL h, bool registered, std::string* expression, std::string* word) {
  const SIZE_T size = GlobalSize(h);
  auto* record = size == 2 * sizeof(HGLOBAL) ? static_cast<HGLOBAL*>(GlobalLock(h)) : nullptr;
  if (!record) return false;
  const HGLOBAL texts[2] = {record[0], record[1]};
  GlobalUnlock(h);
  const bool ours = TipText(texts[0], expression) && TipText(texts[1], word);
  if (!ours && !registered) return false;
  for (HGLOBAL t : texts)
    if (ours) GlobalFree(t);
  GlobalFree(h);
  if (expression->size() >= 256) expression->clear();
  return ours;
}

// The bar height of MainWnd::Create step 3.
int BarHeight() {
  int h = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYBORDER) - 1;
  OSVERSIONINFOA vi;
  std::memset(&vi, 0, sizeof vi);
  vi.dwOSVersionInfoSize = sizeof vi;
  if (GetVersionExA(&vi) && vi.dwMajorVersion >= 4) h += 3;
  return h;
}

// The screen's work rectangle.
RECT WorkRect() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT work;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) r = work;
  return r;
}


// The later shell modules that the main window's creation and destruction call. They belong to
// the view windows, toolboxes, workspaces, settings, fonts, colour panel and Tools menu; until
// those are built each is a named step that does nothing, called in its fixed place.
void Later(const char* step) { Trace("step %s", step); }

// The editions and the project as the menu-state rules see them.
MenuState::Context EditionContext() {
  MenuState::Context c;
  c.cppEdition = Edition::IsCpp();
  c.javaEdition = Edition::IsJava();
  c.limitedEdition = Edition::IsLimited();
  c.projectOpen = g.projectOpen != 0;
  c.debugMode = g.debugMode != 0;
  return c;
}

// Floating toolboxes stay above the environment's windows; a modal dialog or message box of this
// thread (its owner disabled while it runs) is raised above them when it is activated, so none
// of its fields is hidden under a toolbox.
HHOOK g_dialogHook = nullptr;
LRESULT CALLBACK DialogsAboveToolboxes(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) {
    HWND w = reinterpret_cast<HWND>(wp);
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    HWND owner = GetWindow(w, GW_OWNER);
    if (std::strcmp(cls, "#32770") == 0 && owner && !IsWindowEnabled(owner) && ChildWin::ToolboxesTopmost() &&
        !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST))
      SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return CallNextHookEx(g_dialogHook, code, wp, lp);
}

void OnCreate(HWND hwnd) {
  if (!g_dialogHook) g_dialogHook = SetWindowsHookExA(WH_CBT, DialogsAboveToolboxes, nullptr, GetCurrentThreadId());
  // 1.
  g.windowTable[0] = hwnd;
  g.startingUp = 1;
  g.beingCreated = 1;
  g.firstDisplay = 1;
  InitCommonControls();
  g.closing = 0;
  // 2.
  Later("child window state reset");
  ChildWin::Init(hwnd, nullptr);
  WnClass::SetMainWindow(hwnd);
  // Help asked for in a view window: the context shown with the main help file.
  WnClass::SetHelpShower([](HWND main, DWORD context) {
    if (context == 0xFFFF)
      Help::Show(main, HELP_HELPONHELP, 0, main);
    else
      Help::Show(main, HELP_CONTEXT, context, main);
  });
  TitleBar::SetMainWindow(hwnd);
  for (auto& table : g.kindTables)
    for (HWND& h : table) h = nullptr;
  // 3.
  g.mainAccel = LoadAcceleratorsA(Startup::instance, Edition::IsCpp() ? "MainMenu" : "MainMenuJava");
  g.currentAccel = g.mainAccel;
  // 4.
  g.menu = GetMenu(hwnd);
  for (int i = 0; i < 8; ++i) g.subMenus[i] = g.menu ? GetSubMenu(g.menu, i) : nullptr;
  g.workspaceMenu = g.subMenus[3] ? GetSubMenu(g.subMenus[3], 0) : nullptr;
  // The workspace items of the Environment menu and the recent programs of the Debug menu.
  Workspace::RebuildMenu(g.subMenus[3], g.menu);
  Options::BuildRecentExeMenu(g.subMenus[2], true);
  // 5.
  Later("view fonts loaded");
  ViewFonts::Load(hwnd, g.viewFonts);
  // The views draw their text, markers included, and take their line heights and character
  // widths from these fonts.
  ViewPaint::SetFontTable(g.viewFonts);
  // 6.
  HostLink::StartServices();
  // 7.
  if (!g.showLogo && g.logoWindow && IsWindow(g.logoWindow)) {
    ShowWindow(g.logoWindow, SW_HIDE);
    UpdateWindow(g.logoWindow);
  }
  // 8.
  if (InitAfterParentCreate() != 0) Fatal::Error(0, "liaison.DLL initialization failed (#2)");
  // 9.
  if (INITPROJECTAFTERPARENTCREATE(hwnd) == 0) Fatal::Error(0, "roster.DLL initialization failed (#2)");
  // 10.
  Later("colour panel classes and palette");
  PanelWin::RegisterClasses(Startup::instance);
  Later("title-bar classes");
  Later("windows of the current workspace");
  // The workspace restore installs the colour set: the editor takes its four colours.
  Colors::SetEditorColours(PlugInSet3DColors);
  // The views and toolboxes made here take their menus and buttons by the edition.
  WnClass::Flags().cppEdition = Edition::IsCpp();
  WnClass::Flags().limitedEdition = Edition::IsLimited();
  WorkspaceViews::CreateViews();
  StandardToolboxes::CreateAll(Startup::instance, hwnd);
  ChildWin::Init(hwnd, ToolboxWin::GetFreeClientRect);
  Workspace::FitMaximisedProjectWindow();
  Later("workspace items of the Environment menu");
  // 11.
  if (HMENU sys = GetSystemMenu(hwnd, FALSE)) {
    AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sys, MF_STRING, 106, "S&hutdown");
    AppendMenuA(sys, MF_STRING, 107, "Sh&utdown and Restart");
  }
  // 12.
  const char* caption = Edition::ProductCaption();
  // The About item takes the full product caption.
  Later("help items of the other edition removed");
  MenuState::TrimForEdition(g.menu, EditionContext(), caption);
  // 13.
  Later("recent executables");
  MenuState::ReadChecks(g.menu, MainWnd::OptionChecks());
  // 14.
  if (g.menu) EnableMenuItem(g.menu, 6050, MF_BYCOMMAND | MF_GRAYED);
  Later("Tools menu");
  Tools::LoadTools(Options::IniPath());
  Tools::InsertMenuItems(g.subMenus[5]);
  Later("commands of the missing debugger removed");
  MenuState::TrimDebugger(g.menu, EditionContext());
  // 15.
  BringWindowToTop(hwnd);
}

void OnDestroy(HWND hwnd) {
  if (g_dialogHook) UnhookWindowsHookEx(g_dialogHook);
  g_dialogHook = nullptr;
  Later("Tools settings saved");
  Tools::SaveTools(Options::IniPath());
  PostQuitMessage(0);
  WinHelpA(hwnd, nullptr, HELP_QUIT, 0);
  Later("shell cursors destroyed");
  Later("view menu strips freed");
  Later("view menus and icons of every kind freed");
  DESTROYPROJECTWINDOW(0);
  Later("view window class resources freed");
  Later("trace output ended");
  Later("command-line box destroyed");
  Later("class browser bitmaps deleted");
  ClassWin::DeleteBitmaps();
  Later("title-bar bitmaps and font deleted");
  Later("view fonts freed");
  ViewPaint::SetFontTable(nullptr);
  ViewFonts::Free(g.viewFonts);
  Colors::Cleanup();  // the views' background brush
  Later("workspace toolbox fonts and colour palette deleted");
  PanelWin::DeletePalette();
  FreeIDEResources();
  Later("class icon destroyed");
}

// The closing tail of WM_CLOSE, WM_ENDSESSION and the Close system command.
void ClosingTail(HWND hwnd) {
  g.closing = 1;
  g.controlRequest = 0;
  Later("debuggee stopped");
  // A native program still being debugged ends here (its breakpoints go to its breakpoint file).
  if (DebugRun::Loaded()) DebugRun::End();
  Later("owned pop-up windows hidden");
  Later("toolboxes destroyed");
  StandardToolboxes::DestroyAll();
  DestroyWindow(hwnd);
}

// The three questions of closing, in order; the first refusal ends the handling.
bool AskParseBuildResource(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool askEditor) {
  if (!PILVOPARSECANCELLED(hwnd, msg, wp, lp)) return false;
  if (!BuildCancelled(hwnd, msg, wp, lp)) return false;
  if (askEditor && !PlugInQueryExit()) return false;
  return ResourceEditorExit() != 0;
}

LRESULT OnActivate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (LOWORD(wp) == WA_INACTIVE) return DefWindowProcA(hwnd, msg, wp, lp);
  if (IsWindowEnabled(hwnd)) {
    POINT pt;
    GetCursorPos(&pt);
    LRESULT hit = DefWindowProcA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (hit == HTSYSMENU || hit == HTMENU || hit == HTREDUCE) {
      g.reactivate = reinterpret_cast<HWND>(lp);
      g.currentAccel = g.mainAccel;
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    // The last visible environment window that is not a toolbox: none exist yet.
    HWND top = nullptr;
    if (top) {
      g.reactivate = top;
      PostMessageA(hwnd, kMsgGiveBackActivation, 0, 0);
      return 0;
    }
    g.currentAccel = g.mainAccel;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void GiveBackActivation(HWND hwnd) {
  HWND w = g.reactivate;
  g.reactivate = nullptr;
  if (IsWindowEnabled(hwnd) && w && IsWindow(w) && GetActiveWindow() == hwnd && MainWnd::IsOwnWindow(w)) SetActiveWindow(w);
}

LRESULT OnSysCommand(HWND hwnd, WPARAM wp, LPARAM lp) {
  UINT cmd = static_cast<UINT>(wp);
  if (cmd == kMsgForwardMenuKey) {
    char letter = static_cast<char>(lp & 0xFF);
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter && std::strchr("FPDVRTWH", letter)) {
      HWND view = GetActiveWindow();
      SetActiveWindow(hwnd);
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, letter);
      if (view && view != hwnd) SetActiveWindow(view);
    }
    return 1;
  }
  switch (cmd & 0xFFF0) {
    case SC_MOUSEMENU: {
      LRESULT r = DefWindowProcA(hwnd, WM_SYSCOMMAND, wp, lp);
      if (g.reactivate && IsWindow(g.reactivate)) PostMessageA(hwnd, kMsgGiveBackActivation, 0, 0);
      return r;
    }
    case SC_CLOSE: {
      if (!PILVOPARSECANCELLED(hwnd, WM_SYSCOMMAND, wp, lp) || !BuildCancelled(hwnd, WM_SYSCOMMAND, wp, lp) ||
          !PlugInQueryExit() || !ResourceEditorExit())
        return 0;
      MainWnd::WriteSettings(false);
      // The close the default processing sends now takes these answers.
      MainWnd::exitAgreed = true;
      LRESULT answer = DefWindowProcA(hwnd, WM_SYSCOMMAND, wp, lp);
      MainWnd::exitAgreed = false;
      return answer;
    }
    case SC_MINIMIZE:
    case SC_RESTORE: {
      HWND editor = FindWindowA(nullptr, ISJAVAPROJECT() ? "Teskbench" : "Formwright");
      if (editor) PostMessageA(editor, WM_SYSCOMMAND, wp, 0);
      return DefWindowProcA(hwnd, WM_SYSCOMMAND, wp, lp);
    }
  }
  if (cmd == 106 || cmd == 107) {
    // Shutdown asks the closing questions once, here, and shuts the environment down once; the
    // close it posts then asks nothing and does not run ExitIDE again. A refusal, or an
    // environment that may not end, ends the shutdown.
    if (!AskParseBuildResource(hwnd, WM_SYSCOMMAND, wp, lp, false) || !ExitIDE()) return 0;
    MainWnd::exitAgreed = true;
    MainWnd::environmentExited = true;
    MainWnd::OnCommand(hwnd, cmd, 0);
    return 0;
  }
  return DefWindowProcA(hwnd, WM_SYSCOMMAND, wp, lp);
}

// The source file of the debugger's current position: the innermost call's source file (empty
// without a call chain or without symbols for it).
std::string CurrentSourceFile() {
  uint16_t first = CallList::kEmpty;
  CallList::FirstIndex(&first);
  if (first < 1 || first > CallList::kEntries) return {};
  uint32_t module = 0;
  CallList::GetModule(first, &module);
  return ModTable::GetSourceName(module);
}

// The shell's private messages 0x83A to 0x849 and 0x2043 (all answer 0). The debugger's threads
// post the execution and stop positions with a bare source line in wParam. The pointer-carrying
// ones are taken only with a pointer this program's own threads registered (OwnMail).
LRESULT OnPrivate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsgShowExecLine: {
      MainWnd::PumpMessages();
      const std::string file = CurrentSourceFile();
      ShowExecPos(1, static_cast<int>(wp), file.c_str());
      return 0;
    }
    case kMsgShowStopPos:
      MainWnd::PumpMessages();
      if (wp) {
        const std::string file = CurrentSourceFile();
        ShowExecPos(1, static_cast<int>(wp), file.c_str());
      }
      SetForegroundWindow(hwnd);
      // No current line: show the assembly view unless it is the current view.
      if (!wp && WnClass::CurrentKind() != 8) MainWnd::OnCommand(hwnd, 205, 0);
      return 0;
    case kMsgActivateKind: {
      int kind = static_cast<int>(wp & 0xFF);
      if (kind >= 1 && kind <= 25 && g.windowTable[kind]) SetActiveWindow(g.windowTable[kind]);
      return 0;
    }
    case kMsgRedrawKinds:
      Trace("redraw view kinds 0x%lx", static_cast<unsigned long>(wp));
      return 0;
    case kMsgAddError:
      if (!lp) return 0;
      if (!OwnMail::Take(msg, static_cast<uintptr_t>(lp))) {
        Trace("0x846 refused: not from this program");
        return 0;
      }
      AddError(0, nullptr, -1, reinterpret_cast<const char*>(lp));
      ShowErrorView(0, 1);
      std::free(reinterpret_cast<void*>(lp));
      return 0;
    case kMsgJavaTipRequest: {
      HGLOBAL h = reinterpret_cast<HGLOBAL>(wp);
      if (!h) return 0;
      const bool registered = OwnMail::Take(msg, wp);
      std::string expression, word;
      if ((!registered && InSendMessage()) || !TakeTipRequest(h, registered, &expression, &word)) {
        Trace("0x847 refused: not from this program");
        return 0;
      }
      Trace("Java data-tip request: expression \"%s\" word \"%s\"", expression.c_str(), word.c_str());
      if (g.javaSession) JavaDbg::RequestTip(expression, word);
      return 0;
    }
    case kMsgJavaTipContinue:
      JavaDbg::CancelTip();
      return 0;
    case kMsgShowTip:
      if (!lp || !OwnMail::Take(msg, static_cast<uintptr_t>(lp))) {
        Trace("0x849 refused: not from this program");
        return 0;
      }
      if (!JavaDbg::IsCurrentTip(wp)) {
        Trace("help tip \"%s\" dropped: a later request or a cancel came", reinterpret_cast<const char*>(lp));
      } else {
        Trace("help tip \"%s\"", reinterpret_cast<const char*>(lp));
        AutoHelp::ShowTip(reinterpret_cast<const char*>(lp), hwnd, false);
      }
      std::free(reinterpret_cast<void*>(lp));
      return 0;
    case kMsgGiveBackActivation:
      GiveBackActivation(hwnd);
      return 0;
  }
  return 0;
}

LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == DebugRun::kRunOverMessage) {
    DebugRun::RunOver();
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_DESTROY:
      OnDestroy(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_COMMAND:
      return MainWnd::OnWmCommand(hwnd, wp, lp);
    case WM_MOVE:
    case WM_ERASEBKGND:
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SIZE:
      if (!g.beingCreated && wp != SIZE_MINIMIZED) {
        RECT r;
        GetWindowRect(hwnd, &r);
        g.x = static_cast<short>(r.left);
        g.y = static_cast<short>(r.top);
        g.width = static_cast<short>(r.right - r.left);
      }
      return g.beingCreated ? 0 : DefWindowProcA(hwnd, msg, wp, lp);
    case WM_TIMER:
      if (wp == 1 && g.javaRunWaited) {
        KillTimer(hwnd, 1);
        g.controlRequest = 18;
        MainWnd::LeaveMessageLoop();
      } else if (wp == 1 && g.animating) {
        KillTimer(hwnd, 1);
        DebugRun::AnimateStep();
      } else if (wp == 3) {
        Trace("run step reported");
        KillTimer(hwnd, 3);
        Views::DeferredRefresh();
      }
      return 0;
    case WM_SETCURSOR:
      if (g.helpMode) {
        SetCursor(LoadCursorA(nullptr, IDC_HELP));
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcA(hwnd, msg, wp, lp);
      return hit == HTCAPTION ? HTBORDER : hit;
    }
    case WM_NCACTIVATE:
      if (wp == 0 && g.appActive) return 1;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCPAINT: {
      // The caption bar is painted over a status field that is showing: paint the field again.
      const LRESULT answer = DefWindowProcA(hwnd, msg, wp, lp);
      TitleBar::RepaintStatus(hwnd);
      return answer;
    }
    case WM_ACTIVATEAPP:
      g.appActive = wp ? 1 : 0;
      PostMessageA(hwnd, WM_NCACTIVATE, wp ? 1 : 0, 0);
      return 0;
    case WM_ACTIVATE:
      return OnActivate(hwnd, msg, wp, lp);
    case WM_ENABLE:
      if (wp == 1 && g.reactivate && IsWindow(g.reactivate)) PostMessageA(hwnd, kMsgGiveBackActivation, 0, 0);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCLBUTTONDOWN:
      if (g.helpMode) {
        RECT r;
        GetWindowRect(hwnd, &r);
        int y = static_cast<short>(HIWORD(lp)) - r.top;
        bool onCaption = (wp == HTCAPTION || wp == HTBORDER) && y < GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME);
        DWORD context = wp == HTSYSMENU ? 13 : wp == HTREDUCE ? 61472 : onCaption ? 11 : 0;
        if (context) WinHelpA(hwnd, "", HELP_CONTEXT, context);
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_KEYDOWN:
      if (wp == VK_F1 || wp == VK_DIVIDE || wp == 0xBF) {
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (g.helpMode)
          WinHelpA(hwnd, "", HELP_HELPONHELP, 0);
        else if (shift && wp == VK_F1)
          g.helpMode = 1;
        else
          WinHelpA(hwnd, "", HELP_CONTENTS, 0);
      } else if (wp == VK_ESCAPE) {
        g.helpMode = 0;
      }
      return 0;
    case WM_SYSCOMMAND:
      return OnSysCommand(hwnd, wp, lp);
    case WM_CLOSE: {
      // The close that ends an exit the user agreed to asks nothing more.
      const bool agreed = MainWnd::exitAgreed;
      const bool exited = MainWnd::environmentExited;
      MainWnd::exitAgreed = false;
      MainWnd::environmentExited = false;
      if (!agreed && !AskParseBuildResource(hwnd, msg, wp, lp, false)) return 0;
      Later("Java debug session stopped when active");
      // The Java program still loaded (standing or ended) goes before the project closes.
      if (g.javaSession && DebugRun::Loaded()) DebugRun::End();
      if (!wp && !exited && !ExitIDE()) return 0;
      ClosingTail(hwnd);
      return 0;
    }
    case WM_QUERYENDSESSION:
      if (PlugInQueryExit() && ResourceEditorExit()) {
        MainWnd::WriteSettings(false);
        return 1;
      }
      if (g.controlRequest == 0) g.controlRequest = 1;
      return 0;
    case WM_ENDSESSION:
      if (!wp) return 0;
      if (!AskParseBuildResource(hwnd, msg, wp, lp, false)) return 0;
      ExitIDE();
      ClosingTail(hwnd);
      return 0;
    case WM_INITMENU:
      if (g.helpMode) SetCursor(LoadCursorA(nullptr, IDC_HELP));
      return 1;
    case WM_INITMENUPOPUP:
      return 0;
    case WM_MENUSELECT: {
      // The help context of the selected item, kept for F1: a sub-menu by its place on the bar,
      // an item by its command id.
      static const DWORD kMenuContexts[8] = {1870, 5570, 300, 270, 7450, 3201, 35, 600};
      UINT item = LOWORD(wp), flags = HIWORD(wp);
      DWORD context = 13;
      if (flags & MF_POPUP) {
        HMENU sub = GetSubMenu(reinterpret_cast<HMENU>(lp), static_cast<int>(item));
        for (int i = 0; i < 8; ++i)
          if (sub && sub == g.subMenus[i]) context = kMenuContexts[i];
        if (sub && sub == g.workspaceMenu) context = 259;
      } else if (item) {
        context = item;
        // The command's hint from the hint file beside the program, in the status line.
        static const bool hintsOpened = MsgFile::IsOpen() || MsgFile::Open();
        (void)hintsOpened;
        std::string hint;
        if (MsgFile::GetHint(item, &hint) && HostLink::hostRecord.pfnPaintStatus)
          HostLink::hostRecord.pfnPaintStatus(reinterpret_cast<intptr_t>(hint.c_str()), 0, 0, 0, 0);
      }
      g.menuHelpContext = context;
      return 0;
    }
    case WM_ENTERIDLE:
      return 0;
    case WM_CTLCOLORMSGBOX:
      return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case 0x7E:  // display change
      if (!wp) return DefWindowProcA(hwnd, msg, wp, lp);
      return 0;
    case WM_WININICHANGE:
      return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case 0x700:
    case 0x701:
    case 0x900:
      return 0;
    case kMsgJavaExpression:
      if (!lp || !OwnMail::Take(msg, static_cast<uintptr_t>(lp))) return 0;
      return 0;  // no Java session can run a request yet
    case kMsgJavaThreadsChanged:
      g.javaThreadsChanged = 1;
      return 0;
  }
  if (msg >= 0x801 && msg <= 0x827) return OldIDEWndProc(hwnd, msg, wp, lp);
  if ((msg >= 0x83A && msg <= 0x849) || msg == kMsgGiveBackActivation) return OnPrivate(hwnd, msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

bool MainWnd::IsOwnWindow(HWND window) {
  for (HWND p = window; p; p = GetParent(p))
    if (p == MainHwnd()) return true;
  return false;
}

LRESULT CALLBACK MainWnd::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    return Handle(hwnd, msg, wp, lp);
  } catch (const FatalRecovery&) {
    // Not through the window system's frames: the message loop raises it again.
    Fatal::recoveryPending = true;
    return 0;
  }
}

void MainWnd::WriteSettings(bool withWorkspaces) {
  Trace("settings written%s", withWorkspaces ? " with the workspace set" : "");
  if (!Options::Save(withWorkspaces) && g.windowTable[0]) {
    // A failed save is not silent: the status field says so until the next caption update.
    TitleBar::PaintStatus(g.windowTable[0], "The settings could not be saved", 79, 2, ViewPaint::NewLook());
    Trace("settings not saved");
  }
}

void MainWnd::Init() {
  // 1.
  lstrcpynA(g.caption, Edition::ProductCaption(), sizeof g.caption);
  TitleBar::SetRefresh(HostLink::RebuildCaptionNow);
  // 2. Another copy of the program of this user runs when the desktop lists a main window of
  // this class; "QRMD" is never loaded on this platform and is not asked for.
  if (Startup::previousInstance || FindWindowA(kClassName, nullptr))
    Fatal::Error(0, "An instance of Vantorixland C++ already running");
  // 3.
  g.reactivate = nullptr;
  // 4.
  g.findTextMessage = RegisterWindowMessageA("QFINDTOIDE_TEXT");
  g.findMessage = RegisterWindowMessageA("QFINDTOIDE");
  // 5.
  g.debugMenuStateToSet = 1;
  g.menusToRefresh = 0;
  g.leaveLoop = 0;
  // 6.
  Later("view window class and background brush");
  WnClass::RegisterChildClass(Startup::instance);
  ClassWin::RegisterClasses(Startup::instance);
  WnClass::Init();
  Later("common dialog helpers");
  // 7.
  if (!Edition::IsLimited()) {
    if (VEInitDebug(34) == 0 && Edition::IsJava()) VEPreloadDebuggeeVM(1);
  }
  // 8.
  Later("Java debugging module");
  // 9.
  Create();
}

void MainWnd::Create() {
  // 1. The layer's message queues have no fixed size to enlarge.
  // 2.
  if (!Startup::previousInstance) {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = Startup::instance;
    wc.hIcon = LoadIconA(Edition::Module(), "IDEICON");
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = "MainMenu";
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
  }
  // 3.
  int height = BarHeight();
  // 4.
  if (InitBeforeParentCreate() != 0) Fatal::Error(0, "liaison.DLL initialization failed (#1)");
  // 5. No saved layout is read yet (configuration file).
  // 6.
  RECT work = WorkRect();
  int width = work.right - work.left;
  if (width < 546) width = 546;
  // 7.
  HWND hwnd = CreateWindowExA(0, kClassName, g.caption,
                              WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE | WS_DLGFRAME | WS_SYSMENU | WS_MINIMIZEBOX,
                              work.left, work.top, width, height, nullptr, nullptr, Startup::instance, nullptr);
  if (!hwnd) Fatal::Error(0, "Can't create Peerline window");
  g.windowTable[0] = hwnd;
  g.x = static_cast<short>(work.left);
  g.y = static_cast<short>(work.top);
  g.width = static_cast<short>(width);
  g.height = static_cast<short>(height);
  // 8. Only the debugger configurations of the debug session control grey 711 and 214.
  // 9.
  UpdateGlobalMenu();
  // 10.
  g.startingUp = 0;
  Later("views shown");
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
}

}  // namespace atrium
