// The project window as the main program makes and drives it through the exports: the window
// made once inside the main window with its menu and system menu, the last project reopened at
// start-up, the accelerators only while it is the active window, Ctrl+F4, maximizing into the
// host's free rectangle, the font commands, the window list, context help on its frame parts and
// panes, the update handlers of its menu, and its end at shutdown.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "filemenu.h"
#include "fileview.h"
#include "pfi/uidriver.h"
#include <dlgs.h>
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "quillids.h"
#include "parsestate.h"
#include "prjframe.h"
#include "pfi/clock.h"
#include "prjframewnd.h"
#include "treerows.h"
#include "prjmodules.h"
#include "prjwinapp.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "pftest.h"
#include "roster_parser.h"
#include "parserlink_recorder.h"

namespace prjwinapp_test {

namespace ui = pf::uidriver;

std::vector<std::string> g_pwtHost;  // what reached the host: callbacks and main-window messages
int g_pwtHelpMode = 0;
RECT g_pwtFree{100, 60, 700, 460};

std::string PwtText(const char* format, long long a = 0, long long b = 0, long long c = 0) {
  char t[160];
  std::snprintf(t, sizeof t, format, a, b, c);
  return t;
}

intptr_t PwtActivate(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_pwtHost.push_back("activated");
  return 0;
}
intptr_t PwtWorkArea(intptr_t rect, intptr_t, intptr_t, intptr_t, intptr_t) {
  *reinterpret_cast<RECT*>(rect) = g_pwtFree;
  return 1;
}
intptr_t PwtHelp(intptr_t code, intptr_t, intptr_t, intptr_t value, intptr_t) {
  if (code == 1) return g_pwtHelpMode;
  if (code == 3) g_pwtHelpMode = 0;
  if (code == 3 || code == 5) g_pwtHost.push_back(PwtText("help %lld 0x%llx", code, value));
  return 1;
}
intptr_t PwtIniDir(intptr_t buffer, intptr_t, intptr_t, intptr_t, intptr_t) {
  char* out = reinterpret_cast<char*>(buffer);
  GetWindowsDirectoryA(out, 260);
  std::strcat(out, "\\");
  return 1;
}

int g_pwtParserUpdates = 0;  // the parser-update requests (0x814) the main window received

LRESULT CALLBACK PwtMainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == 0x814) ++g_pwtParserUpdates;
  if (m == WM_COMMAND) g_pwtHost.push_back(PwtText("main command %lld", LOWORD(w)));
  if (m == prjwin::kMsgOpenProjectPath)
    g_pwtHost.push_back(std::string("main open ") + (l ? reinterpret_cast<const char*>(l) : "(null)"));
  return DefWindowProcA(h, m, w, l);
}

// The main program's loop: every message is offered to the project window first.
void PwtLoop(std::vector<int>* taken = nullptr) {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
    int took = FILTERPROJECTDLLMSG(&m);
    if (taken && (m.message == WM_KEYDOWN)) taken->push_back(took);
    if (took) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

struct PwtHost {
  atrium::PROJECTHOSTINFO rec{};
  atrium::ViewFontEntry fonts[atrium::kViewFontCount]{};
  BYTE options = 0, debugging = 0;
  HWND main = nullptr;
  std::string ini;

  explicit PwtHost(BYTE startOptions) : options(startOptions) {
    rec.bSignature = atrium::kProjectHostSignature;
    rec.cbSize = atrium::kProjectHostSize;
    rec.pViewFonts = fonts;
    rec.pUiSettings = &options;
    rec.pbDebugActive = &debugging;
    rec.pfnActivateWindowView = PwtActivate;
    rec.pfnGetWorkArea = PwtWorkArea;
    rec.pfnShellService = PwtHelp;
    rec.pfnGetIniDir = PwtIniDir;
    // Five view fonts of growing height, then the sort title's.
    for (int i = 0; i < atrium::kViewFontCount; ++i) {
      LOGFONTA lf{};
      lf.lfHeight = i < 5 ? -(9 + 3 * i) : -11;
      lf.lfWeight = i == 5 ? FW_BOLD : FW_NORMAL;
      lstrcpyA(lf.lfFaceName, "MS Sans Serif");
      fonts[i].font = CreateFontIndirectA(&lf);
    }
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PwtMainProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "Peerline Dbgr Class";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    main = CreateWindowExA(0, "Peerline Dbgr Class", "Main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 40, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PwtMainProc));
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof dir);
    ini = std::string(dir) + "\\QOV.INI";
    // The first host of a case starts without the settings file an earlier case's project window
    // wrote (its columns, their order and sort); later hosts of the same case read what it wrote.
    static std::string lastCase;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string thisCase = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
    if (thisCase != lastCase) DeleteFileA(ini.c_str());
    lastCase = thisCase;
    EXPECT_EQ(INITPROJECTDLL(&rec), 1);
    EXPECT_EQ(INITPROJECTAFTERPARENTCREATE(main), 1);
    g_pwtHost.clear();
  }
  ~PwtHost() {
    // A project window a case left open goes with its host (a later case makes its own).
    if (prjwin::CurrentProjectFrame()) DESTROYPROJECTWINDOW(0);
    // The project manager keeps the record it was given: a record without callbacks from here on.
    static atrium::PROJECTHOSTINFO idle{};
    idle.bSignature = atrium::kProjectHostSignature;
    idle.cbSize = atrium::kProjectHostSize;
    INITPROJECTDLL(&idle);
    INITPROJECTAFTERPARENTCREATE(nullptr);
    DestroyWindow(main);
    for (auto& f : fonts) DeleteObject(f.font);
    roster::ClearRecentProjectList();
    ui::Pump();
  }
};

// What reached the host, without the activations (dialogs and menus coming and going).
std::vector<std::string> PwtMessages() {
  std::vector<std::string> out;
  for (const std::string& l : g_pwtHost)
    if (l != "activated") out.push_back(l);
  return out;
}

std::string PwtMenuText(HMENU menu, UINT id) {
  char t[64] = "";
  GetMenuStringA(menu, id, t, sizeof t, MF_BYCOMMAND);
  return t;
}

void PwtWriteProject(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(f);
}

TEST(ProjectWindowHost, MadeOnceDrivenAndDestroyed) {
  ui::Session session;
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  const std::string project = std::string(dir) + "\\HELLO.PRJ";
  PwtWriteProject(project);
  {
    PwtHost host(1);
    WritePrivateProfileStringA("ProjectMRUList32", nullptr, nullptr, host.ini.c_str());
    WritePrivateProfileStringA("ProjectMRUList32", "lastProject0", project.c_str(), host.ini.c_str());
    prjframe::ViewPlacementRec rec{120, 80, 520, 260, 0, 0};

    // Made once; the last project is reopened once the start-up is over.
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(INITPROJECTWINDOW(&rec), w);
    EXPECT_EQ(GetWindow(w, GW_OWNER), host.main);
    PwtLoop();
    EXPECT_EQ(g_pwtHost, std::vector<std::string>{"main open " + project});
    EXPECT_STREQ(prjwin::ReopenedProjectPath(), project.c_str());
    prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
    ASSERT_NE(frame, nullptr);

    // Its menu is the C/C++ edition's; its system menu names Ctrl+F4 and holds the window list.
    HMENU bar = frame->Menu();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    char title[32] = "";
    GetMenuStringA(bar, 0, title, sizeof title, MF_BYPOSITION);
    EXPECT_STREQ(title, "P&arse");
    HMENU sys = GetSystemMenu(w, FALSE);
    EXPECT_EQ(PwtMenuText(sys, SC_CLOSE), "&Close\tCtrl+F4");
    EXPECT_EQ(PwtMenuText(sys, prjwin::kCmdWindowList), "&Window List...");
    EXPECT_EQ(GetMenuState(sys, SC_TASKLIST, MF_BYCOMMAND), static_cast<UINT>(-1));

    // Update handlers: without an open project nothing parses; Stop Parse only while a parse runs.
    HMENU parse = GetSubMenu(bar, 0);
    SendMessageA(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(parse), 0);
    for (UINT id : {32808u, 32809u, 32811u}) EXPECT_TRUE(GetMenuState(parse, id, MF_BYCOMMAND) & MF_GRAYED) << id;

    // Active: the accelerators run. Ctrl+1 to Ctrl+5 give both panes the host's view fonts.
    SetForegroundWindow(w);
    PwtLoop();
    EXPECT_EQ(frame->Active(), 1);
    EXPECT_EQ(g_pwtHost, (std::vector<std::string>{"main open " + project, "activated"}));
    int lastTree = 0, lastFiles = 0;
    for (int n = 0; n < 5; ++n) {
      std::vector<int> taken;
      ui::Key(static_cast<BYTE>('1' + n), ui::kCtrl);
      PwtLoop(&taken);
      EXPECT_EQ(taken, (std::vector<int>{0, 1})) << n;  // Ctrl itself passes, the digit is taken
      EXPECT_GT(frame->Tree().RowHeight(), n ? lastTree - 1 : 0) << n;
      EXPECT_GT(frame->Files().RowHeight(), n ? lastFiles - 1 : 0) << n;
      if (n == 4) {
        EXPECT_GT(frame->Tree().RowHeight(), 18);
        EXPECT_GT(frame->Files().RowHeight(), 16);
      }
      lastTree = frame->Tree().RowHeight();
      lastFiles = frame->Files().RowHeight();
    }
    // Another host window active: nothing is taken, accelerator keys included.
    SetForegroundWindow(host.main);
    PwtLoop();
    EXPECT_EQ(frame->Active(), 0);
    {
      std::vector<int> taken;
      ui::Key('1', ui::kCtrl);
      ui::Key(VK_F4, ui::kCtrl);
      PwtLoop(&taken);
      EXPECT_EQ(taken, (std::vector<int>{0, 0, 0, 0}));
      EXPECT_TRUE(IsWindowVisible(w));
    }

    // Ctrl+F4 hides it and sets the hidden byte.
    SetForegroundWindow(w);
    PwtLoop();
    ui::Key(VK_F4, ui::kCtrl);
    PwtLoop();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(rec.hidden, 1);

    // Maximized, it fills the main window's free rectangle, not the screen.
    ShowWindow(w, SW_SHOW);
    SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    PwtLoop();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, g_pwtFree.left);
    EXPECT_EQ(r.top, g_pwtFree.top);
    EXPECT_EQ(r.right, g_pwtFree.right);
    EXPECT_EQ(r.bottom, g_pwtFree.bottom);
    EXPECT_EQ(rec.maximized, 1);
    EXPECT_EQ(rec.hidden, 0);
    SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    PwtLoop();

    // The window list is the main window's.
    g_pwtHost.clear();
    SendMessageA(w, WM_SYSCOMMAND, prjwin::kCmdWindowList, 0);
    PwtLoop();
    EXPECT_EQ(g_pwtHost, std::vector<std::string>{"main command 226"});

    // Context help: frame parts by their hit codes, the panes' clicks, Escape ends it.
    struct HitCase {
      int hit;
      LRESULT consumed;
      const char* help;  // null: nothing asked
    };
    const HitCase hits[] = {{HTCAPTION, 1, "help 5 0x1a"}, {HTHSCROLL, 1, "help 5 0x18"}, {HTVSCROLL, 1, "help 5 0x18"},
                            {HTREDUCE, 1, "help 5 0xf020"}, {HTZOOM, 1, "help 5 0xf030"}, {HTLEFT, 1, "help 5 0x14"},
                            {HTBOTTOMRIGHT, 1, "help 5 0x14"},  {HTBORDER, 1, "help 5 0x14"}, {HTSYSMENU, -1, nullptr},
                            {HTMENU, -1, nullptr},            {HTCLIENT, 1, "help 5 0x35"}, {HTCLOSE, 1, "help 5 0x35"}};
    g_pwtHelpMode = 1;
    for (const HitCase& c : hits) {
      g_pwtHost.clear();
      LRESULT res = SendMessageA(w, WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.hit), 0);
      if (c.consumed == 1) {
        EXPECT_EQ(res, 1) << c.hit;
      }
      EXPECT_EQ(g_pwtHost, c.help ? std::vector<std::string>{c.help} : std::vector<std::string>{}) << c.hit;
      PwtLoop();
    }
    SetForegroundWindow(w);
    PwtLoop();
    g_pwtHost.clear();
    const LRESULT selBefore = SendMessageA(frame->Tree().List(), LB_GETCURSEL, 0, 0);
    ui::Click(ui::ClientPoint(frame->Tree().List(), 20, 5));
    PwtLoop();
    EXPECT_EQ(SendMessageA(frame->Tree().List(), LB_GETCURSEL, 0, 0), selBefore);
    ui::Key(VK_ESCAPE);
    PwtLoop();
    EXPECT_EQ(g_pwtHost, (std::vector<std::string>{"help 5 0x35", "help 3 0x0"}));
    EXPECT_EQ(g_pwtHelpMode, 0);
    // Suspended (the window's own prompts), nothing is asked.
    g_pwtHelpMode = 1;
    g_pwtHost.clear();
    prjwin::SuspendContextHelp();
    SendMessageA(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    prjwin::ResumeContextHelp();
    g_pwtHelpMode = 0;
    EXPECT_EQ(g_pwtHost, std::vector<std::string>{});

    // At the end the window goes and the recent projects are written back; the filter then takes
    // nothing.
    WritePrivateProfileStringA("ProjectMRUList32", nullptr, nullptr, host.ini.c_str());
    DESTROYPROJECTWINDOW(0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(prjwin::CurrentProjectFrame(), nullptr);
    char back[MAX_PATH] = "";
    GetPrivateProfileStringA("ProjectMRUList32", "LastProject0", "", back, sizeof back, host.ini.c_str());
    EXPECT_STREQ(back, project.c_str());
    MSG key{w, WM_KEYDOWN, '1', 0, 0, {}};
    EXPECT_EQ(FILTERPROJECTDLLMSG(&key), 0);
  }
  roster::DestroyProjectDocument();
  DeleteFileA(project.c_str());
}

TEST(ProjectWindowHost, LastProjectReopenedOnlyWhenAskedAndKnown) {
  ui::Session session;
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  const std::string project = std::string(dir) + "\\LAST.PRJ";
  PwtWriteProject(project);
  struct Case {
    const char* name;
    BYTE options;
    bool listed;
    bool posted;
  };
  const Case cases[] = {
      {"option set, one entry", 1, true, true},
      {"option clear", 0, true, false},
      {"option set, empty list", 1, false, false},
      {"other option bits only", 2, true, false},
  };
  for (const Case& c : cases) {
    PwtHost host(c.options);
    WritePrivateProfileStringA("ProjectMRUList32", nullptr, nullptr, host.ini.c_str());
    if (c.listed) WritePrivateProfileStringA("ProjectMRUList32", "lastProject0", project.c_str(), host.ini.c_str());
    prjframe::ViewPlacementRec rec{10, 10, 300, 200, 1, 0};
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr) << c.name;
    // Hidden by its record: made without being shown.
    EXPECT_FALSE(IsWindowVisible(w)) << c.name;
    PwtLoop();
    std::vector<std::string> expected;
    if (c.posted) expected.push_back("main open " + project);
    EXPECT_EQ(g_pwtHost, expected) << c.name;
    DESTROYPROJECTWINDOW(0);
    roster::DestroyProjectDocument();
  }
  DeleteFileA(project.c_str());
}

// A drop block as the shell makes one: the record, then the names, each zero-terminated, and a zero.
HDROP PwtDrop(const std::vector<std::string>& names) {
  std::string block;
  for (const std::string& n : names) block += n + '\0';
  block += '\0';
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + block.size());
  auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
  df->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), block.data(), block.size());
  GlobalUnlock(mem);
  return static_cast<HDROP>(mem);
}

std::vector<std::string> g_pwtBoxes;
int PwtBox(const char* text, const char* caption, UINT) {
  g_pwtBoxes.push_back(std::string(caption) + "|" + text);
  return IDOK;
}
void PwtQuiet(const char*, int) {}

// A click on a row of the project tree makes that row's project the current one (the current one
// written and closed first): the file list and the project's name follow; the current row
// clicked again loads nothing; while debugging presses go nowhere. Delete on a sub-project asks,
// takes it out of its project, makes that project current and says "Project edited.".
std::vector<std::string> g_pwtStatus;
void PwtStatus(const char* text, int level) { g_pwtStatus.push_back(std::to_string(level) + " " + (text ? text : "")); }
int g_pwtYes = 0;
int PwtYesBox(const char* text, const char* caption, UINT) {
  g_pwtBoxes.push_back(std::string(caption ? caption : "") + "|" + text);
  return g_pwtYes ? IDYES : IDNO;
}

TEST(ProjectWindowHost, TreeClicksSwitchTheProjectAndDeleteTakesASubProjectOut) {
  // The test clock (as the tree's own tests have it), so that two clicks are never a double-click.
  static const bool virtualClock = pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart);
  ASSERT_TRUE(virtualClock);
  ui::Session session;
  roster::SetBoxHook(PwtYesBox);
  roster::SetStatusHook(PwtStatus);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\treeclicks";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "S.CPP"}) PwtWriteProject(dir + "\\" + f);
  SETPROJECTOPTIONS(PTNTEXE, 0);
  char path[MAX_PATH] = "SUB";
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  ASSERT_EQ(ADDPROJECTFILE("S.CPP"), 1);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  CANCELCURRENTPROJECT(0);
  std::strcpy(path, "P");
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  ASSERT_EQ(ADDPROJECTFILE("A.CPP"), 1);
  ASSERT_EQ(ADDPROJECTFILE("SUB.PRJ"), 1);
  ASSERT_EQ(UPDATEPROJECT(), 1);

  // The project manager's start-up gives the project's files to the browser database's parser
  // when no parser was registered.
  roster::SetParserLink(nullptr);
  PwtHost host(0);
  EXPECT_EQ(roster::CurrentParserLink(), roster::BrowserDatabaseParser());
  prjframe::ViewPlacementRec rec{10, 10, 400, 240, 0, 0};
  HWND w = INITPROJECTWINDOW(&rec);
  ASSERT_NE(w, nullptr);
  prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
  prjwin::TreeView& tree = frame->Tree();
  tree.Toggle(0);
  ASSERT_EQ(tree.RowNames(), "P.PRJ SUB.PRJ ");
  EXPECT_EQ(treerows::BoxSign(tree.Rows().At(0)), treerows::Sign::kMinus);
  EXPECT_EQ(treerows::BoxSign(tree.Rows().At(1)), treerows::Sign::kNone);
  CProjectmDoc* doc = roster::ProjectDocument();
  auto rowPoint = [&](int row) { return ui::ClientPoint(tree.List(), 30, row * tree.RowHeight() + tree.RowHeight() / 2); };
  auto loads = [&] {
    return std::count(g_pwtStatus.begin(), g_pwtStatus.end(), std::string("1 Loading Project Options..."));
  };
  char name[MAX_PATH];

  // While debugging a press changes nothing.
  host.debugging = 1;
  ui::Click(rowPoint(1));
  ui::Pump();
  ui::Advance(2000);
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "P");
  host.debugging = 0;
  // Nor while a build runs (the environment's mode says so); Delete is not taken either.
  HMODULE services = LoadLibraryA("concierge");
  ASSERT_NE(services, nullptr);
  auto setMode = reinterpret_cast<void (*)(int)>(GetProcAddress(services, "SetKelmMode"));
  auto clearMode = reinterpret_cast<void (*)(int)>(GetProcAddress(services, "ClearKelmMode"));
  ASSERT_TRUE(setMode && clearMode);
  setMode(4);
  ui::Click(rowPoint(1));
  ui::Pump();
  ui::Advance(2000);
  g_pwtBoxes.clear();
  ui::Key(VK_DELETE);
  ui::Pump();
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "P");
  EXPECT_TRUE(g_pwtBoxes.empty());
  EXPECT_EQ(tree.RowNames(), "P.PRJ SUB.PRJ ");
  clearMode(4);

  // A click on the sub-project's row: it becomes the current project.
  g_pwtStatus.clear();
  ui::Click(rowPoint(1));
  ui::Pump();
  ui::Advance(2000);
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "SUB");
  ASSERT_NE(doc->currentGroup, nullptr);
  EXPECT_EQ(std::string(doc->currentGroup->GetName()).substr(dir.size()), "\\SUB.PRJ");
  EXPECT_EQ(frame->Files().RowNames(), "S.CPP ");
  EXPECT_EQ(loads(), 1);
  // The current row again: nothing is loaded.
  ui::Click(rowPoint(1));
  ui::Pump();
  ui::Advance(2000);
  EXPECT_EQ(loads(), 1);

  // Delete on the sub-project, refused at the question: the parent is current, the member stays.
  g_pwtBoxes.clear();
  g_pwtYes = 0;
  ui::Key(VK_DELETE);
  ui::Pump();
  EXPECT_EQ(g_pwtBoxes, std::vector<std::string>{"Message|Remove \"SUB.PRJ\" from project?"});
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "P");
  EXPECT_EQ(tree.RowNames(), "P.PRJ SUB.PRJ ");
  // Again, answered yes: gone from the project and the tree, the project edited.
  ui::Click(rowPoint(1));
  ui::Pump();
  ui::Advance(2000);
  g_pwtBoxes.clear();
  g_pwtStatus.clear();
  g_pwtYes = 1;
  ui::Key(VK_DELETE);
  ui::Pump();
  EXPECT_EQ(g_pwtBoxes.size(), 1u);
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "P");
  EXPECT_EQ(tree.RowNames(), "P.PRJ ");
  EXPECT_EQ(doc->FindFileItem("SUB.PRJ"), nullptr);
  EXPECT_NE(doc->FindFileItem("A.CPP"), nullptr);
  EXPECT_NE(std::find(g_pwtStatus.begin(), g_pwtStatus.end(), "1 Project edited."), g_pwtStatus.end());
  EXPECT_EQ(treerows::BoxSign(tree.Rows().At(0)), treerows::Sign::kNone);

  DESTROYPROJECTWINDOW(0);
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  g_pwtYes = 0;
  SetCurrentDirectoryA(cwd);
}

TEST(ProjectWindowHost, DroppedFiles) {
  ui::Session session;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\drops";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "B.CPP", "C.CPP"}) PwtWriteProject(dir + "\\" + f);
  {
    HANDLE bad = CreateFileA((dir + "\\BAD.PRJ").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(bad, "not a project\r\n", 15, &n, nullptr);
    CloseHandle(bad);
  }
  PwtHost host(0);
  prjframe::ViewPlacementRec rec{10, 10, 400, 240, 0, 0};

  // An empty project window: the first file that is no project ends the drop with the message.
  HWND w = INITPROJECTWINDOW(&rec);
  ASSERT_NE(w, nullptr);
  g_pwtBoxes.clear();
  SendMessageA(w, WM_DROPFILES, reinterpret_cast<WPARAM>(PwtDrop({dir + "\\A.CPP", dir + "\\BAD.PRJ"})), 0);
  EXPECT_EQ(g_pwtBoxes, std::vector<std::string>{"Message|You must create a project first."});
  EXPECT_FALSE(roster::ProjectOpen());
  DESTROYPROJECTWINDOW(0);
  roster::DestroyProjectDocument();

  // With a project open every file joins it, a project file only with a valid header.
  SETPROJECTOPTIONS(PTNTEXE, 0);
  char path[MAX_PATH] = "SUB";
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  ASSERT_EQ(UPDATEPROJECT(), 1);  // SUB.PRJ, a valid project file
  CANCELCURRENTPROJECT(0);
  std::strcpy(path, "P");
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  w = INITPROJECTWINDOW(&rec);
  ASSERT_NE(w, nullptr);
  prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
  g_pwtBoxes.clear();
  SendMessageA(w, WM_DROPFILES,
               reinterpret_cast<WPARAM>(PwtDrop({dir + "\\A.CPP", dir + "\\BAD.PRJ", dir + "\\SUB.PRJ", dir + "\\B.CPP"})), 0);
  ui::Pump();
  EXPECT_EQ(g_pwtBoxes, std::vector<std::string>{});
  CProjectmDoc* doc = roster::ProjectDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(doc->FindFileItem("A.CPP"), nullptr);
  EXPECT_NE(doc->FindFileItem("B.CPP"), nullptr);
  EXPECT_EQ(doc->FindFileItem("BAD.PRJ"), nullptr);
  frame->Tree().Toggle(0);
  EXPECT_EQ(frame->Tree().RowNames(), "P.PRJ SUB.PRJ ");
  EXPECT_EQ(frame->Files().RowNames().find("BAD"), std::string::npos) << frame->Files().RowNames();
  EXPECT_NE(frame->Files().RowNames().find("A.CPP"), std::string::npos) << frame->Files().RowNames();

  DESTROYPROJECTWINDOW(0);
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

// The editor as the file list's commands see it: the command interface hands out its application
// notification holder, which records what it is told.
struct PwtHolder final : iAppAdviseHolder {
  std::vector<std::string> told;
  uint32_t refs = 1;
  int32_t QueryInterface(uint16_t, void**) override { return kQuillNotAvailable; }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  int32_t Advise(iNotifySink*) override { return 0; }
  int32_t Unadvise(iNotifySink*) override { return 0; }
  int32_t BroadcastEvent(intptr_t a, intptr_t b, intptr_t c) override {
    const char* name = reinterpret_cast<const char*>(b);
    std::string base = name;
    base = base.substr(base.find_last_of('\\') + 1);
    told.push_back(std::to_string(a) + " " + base + " " + std::to_string(c));
    return 0;
  }
  int32_t Query() override { return 0; }
  int32_t BroadcastChange(uint32_t) override { return 0; }
  int32_t Collect(intptr_t, intptr_t, iNotifySet**) override { return 0; }
};
struct PwtEditor final : iUnknown {
  PwtHolder holder;
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id != kIidAppAdviseHolderId) return kQuillNotAvailable;
    holder.AddRef();
    *out = static_cast<iAppAdviseHolder*>(&holder);
    return kQuillOk;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
};

LRESULT CALLBACK PwtFileMsgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= prjwin::kMsgProjectSettings && m <= prjwin::kMsgPrecompileFile) {
    std::string text = PwtText("main 0x%llx", m);
    if (m == prjwin::kMsgProjectSettings) {
      text += PwtText(" %lld", l);
    } else {
      std::string name = reinterpret_cast<const char*>(l);
      text += " " + name.substr(name.find_last_of('\\') + 1) + " EL=" + std::to_string(roster::g_preprocessListing) +
              " EC=" + std::to_string(roster::g_preprocessComments);
    }
    g_pwtHost.push_back(text);
    return 0;
  }
  return PwtMainProc(h, m, w, l);
}

TEST(ProjectWindowHost, FileListMenuAndItsCommands) {
  ui::Session session;
  ui::ModalSession modal;
  ui::DialogSession dialogs;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\menus";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "B.CPP", "C.CPP"}) PwtWriteProject(dir + "\\" + f);
  {
    PwtHost host(0);
    SetWindowLongPtrA(host.main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PwtFileMsgProc));
    SETPROJECTOPTIONS(PTNTEXE, 0);
    char path[MAX_PATH] = "P";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    for (const char* f : {"A.CPP", "B.CPP", "C.CPP"}) ASSERT_EQ(ADDPROJECTFILE(f), 1) << f;
    prjframe::ViewPlacementRec rec{30, 30, 560, 260, 0, 0};
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr);
    prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
    prjwin::FileView& files = frame->Files();
    ui::Pump();
    ASSERT_EQ(files.RowNames(), "A.CPP B.CPP C.CPP ");
    auto rowPoint = [&](int row) { return ui::ClientPoint(files.List(), 40, row * files.RowHeight() + files.RowHeight() / 2); };
    // Right clicks take turns between two selected rows, so that none is a double click.
    int turn = 0;
    auto rightClick = [&] {
      ui::Click(rowPoint(turn++ % 2), ui::kRight);
      ui::Pump();
      ui::Pump();  // the chosen command arrives after the menu loop has ended
    };
    auto selected = [&] {
      std::string out;
      for (const std::string& f : prjwin::SelectedFiles(files)) out += f.substr(f.find_last_of('\\') + 1) + " ";
      return out;
    };
    // The menu of a C/C++ project (no Mark as Main), its items as the first row's state has them.
    ui::Click(rowPoint(1));
    ui::Pump();
    std::vector<std::string> seen;
    ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
      HMENU m = open.back().menu;
      for (int i = 0; i < GetMenuItemCount(m); ++i) {
        char text[32] = "";
        GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        seen.push_back(text);
      }
      ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/file-list-menu.png");
      return false;
    });
    ui::Click(rowPoint(0), ui::kRight);
    ui::Pump();
    ui::Pump();  // the chosen command arrives after the menu loop has ended
    EXPECT_EQ(seen, (std::vector<std::string>{"&Compile", "P&arse", "Other", "&Remove", "Attributes", "Don't Show", "&Settings..."}));
    // The unselected row under the right button was selected alone.
    EXPECT_EQ(selected(), "A.CPP ");

    // Read Only on it: the attribute set and the editor told (1, name, 7).
    PwtEditor editor;
    EXPECT_TRUE(prjwin::FileListCommand(files, 32805, host.main, &editor));
    EXPECT_EQ(editor.holder.told, std::vector<std::string>{"1 A.CPP 7"});
    EXPECT_EQ(editor.holder.refs, 1u);
    EXPECT_TRUE(GetFileAttributesA((dir + "\\A.CPP").c_str()) & FILE_ATTRIBUTE_READONLY);

    // A selected row keeps the whole selection; with one read-only and one writable file both
    // attribute commands are checked and disabled.
    ui::Click(rowPoint(1), ui::kLeft, ui::kCtrl);
    ui::Pump();
    ASSERT_EQ(selected(), "A.CPP B.CPP ");
    std::vector<std::string> attributes;
    ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
      HMENU sub = nullptr;
      for (int i = 0; i < GetMenuItemCount(open.back().menu); ++i)
        if (GetMenuItemID(open.back().menu, i) == static_cast<UINT>(-1)) {
          char text[32] = "";
          GetMenuStringA(open.back().menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
          if (std::string(text) == "Attributes") sub = GetSubMenu(open.back().menu, i);
        }
      for (UINT id : {32805u, 32806u}) {
        UINT st = sub ? GetMenuState(sub, id, MF_BYCOMMAND) : 0;
        attributes.push_back(std::string((st & MF_CHECKED) ? "checked" : "unchecked") + ((st & MF_GRAYED) ? " grayed" : ""));
      }
      return false;
    });
    rightClick();
    EXPECT_EQ(selected(), "A.CPP B.CPP ");
    EXPECT_EQ(attributes, (std::vector<std::string>{"checked grayed", "checked grayed"}));

    // Compile, Disassemble and Settings from the menu go to the main window (Precompile takes a
    // header: FileListMenuStatesFollowTheSelection).
    g_pwtHost.clear();
    for (UINT id : {32801u, 32819u, 32795u}) {
      ui::PopupMenuAnswer(id);
      rightClick();
      EXPECT_EQ(ui::PendingPopupMenuAnswers(), 0) << id;
    }
    EXPECT_EQ(PwtMessages(), (std::vector<std::string>{"main 0x811 A.CPP EL=0 EC=0", "main 0x811 B.CPP EL=0 EC=0",
                                                   "main 0x815 A.CPP EL=0 EC=0", "main 0x815 B.CPP EL=0 EC=0",
                                                   "main 0x810 1"}));

    // Preprocess: the dialog's choices hold around the sends only, and are offered again next time.
    g_pwtHost.clear();
    ui::AnswerDialog("Preprocessor Options", [](HWND dlg) {
      EXPECT_EQ(IsDlgButtonChecked(dlg, 1004), BST_UNCHECKED);
      ui::ClickItem(dlg, 1004);
      ui::ClickItem(dlg, IDOK);
    });
    ui::PopupMenuAnswer(32818);
    rightClick();
    EXPECT_EQ(PwtMessages(), (std::vector<std::string>{"main 0x816 A.CPP EL=1 EC=0", "main 0x816 B.CPP EL=1 EC=0"}));
    EXPECT_EQ(roster::g_preprocessListing, 0);
    int noLines = 0, keep = 0;
    prjwin::PreprocessChoices(noLines, keep);
    EXPECT_EQ(noLines, 1);
    g_pwtHost.clear();
    ui::AnswerDialog("Preprocessor Options", [](HWND dlg) {
      EXPECT_EQ(IsDlgButtonChecked(dlg, 1004), BST_CHECKED);
      ui::ClickItem(dlg, IDCANCEL);
    });
    ui::PopupMenuAnswer(32818);
    rightClick();
    EXPECT_EQ(PwtMessages(), std::vector<std::string>{});

    // Remove takes the selected files out of the project; the next row is selected.
    ui::PopupMenuAnswer(32786);
    rightClick();
    EXPECT_EQ(files.RowNames(), "C.CPP ");
    CProjectmDoc* doc = roster::ProjectDocument();
    EXPECT_EQ(doc->FindFileItem("A.CPP"), nullptr);
    EXPECT_NE(doc->FindFileItem("C.CPP"), nullptr);

    DESTROYPROJECTWINDOW(0);
  }
  SetFileAttributesA((dir + "\\A.CPP").c_str(), FILE_ATTRIBUTE_NORMAL);
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

// The file list's menu offers a command only for a selection it can work on: nothing selected
// greys Remove and the commands on files; Precompile takes a header, the others a source.
TEST(ProjectWindowHost, FileListMenuStatesFollowTheSelection) {
  ui::Session session;
  ui::DialogSession dialogs;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\menustates";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "D.H"}) PwtWriteProject(dir + "\\" + f);
  {
    PwtHost host(0);
    SETPROJECTOPTIONS(PTNTEXE, 0);
    char path[MAX_PATH] = "P";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    for (const char* f : {"A.CPP", "D.H"}) ASSERT_EQ(ADDPROJECTFILE(f), 1) << f;
    prjframe::ViewPlacementRec rec{30, 30, 560, 260, 0, 0};
    ASSERT_NE(INITPROJECTWINDOW(&rec), nullptr);
    prjwin::FileView& files = prjwin::CurrentProjectFrame()->Files();
    ui::Pump();
    ASSERT_EQ(files.RowNames(), "A.CPP D.H ");
    const UINT ids[] = {32786, 32801, 32818, 32819, 32820};  // Remove, Compile, Preprocess, Disassemble, Precompile
    struct Case {
      const char* what;
      int row;  // the one selected row, -1 for none
      std::string enabled;  // one letter per command of `ids`: 'y' enabled, 'n' greyed
    };
    const Case cases[] = {
        {"nothing selected", -1, "nnnnn"},
        {"a source", 0, "yyyyn"},
        {"a header", 1, "ynnny"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SendMessageA(files.List(), LB_SETSEL, FALSE, -1);
      if (c.row >= 0) SendMessageA(files.List(), LB_SETSEL, TRUE, c.row);
      HMENU menu = CreatePopupMenu();
      for (UINT id : ids) AppendMenuA(menu, MF_STRING, id, "item");
      prjwin::UpdateFileListMenu(files, menu);
      std::string enabled;
      for (UINT id : ids) enabled += (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) ? 'n' : 'y';
      DestroyMenu(menu);
      EXPECT_EQ(enabled, c.enabled);
    }
    DESTROYPROJECTWINDOW(0);
  }
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

TEST(ProjectWindowHost, NewSubProjectFromTheInsertKey) {
  ui::Session session;
  ui::DialogSession dialogs;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\subs";
  CreateDirectoryA(dir.c_str(), nullptr);
  // Nothing of an earlier run.
  for (const char* f : {"sub.prj", "sub.MAK", "sub.OPN", "sub.DPD", "sub.DEF", "P.PRJ", "P.MAK", "P.OPN", "P.DPD"})
    DeleteFileA((dir + "\\" + f).c_str());
  SetCurrentDirectoryA(dir.c_str());
  {
    PwtHost host(0);
    SETPROJECTOPTIONS(PTNTEXE, 0);
    char path[MAX_PATH] = "P";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    prjframe::ViewPlacementRec rec{30, 30, 460, 240, 0, 0};
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr);
    prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
    SetForegroundWindow(w);
    PwtLoop();
    // "sub.mak" is refused with the message and the dialog stays open; "sub" is completed to
    // SUB.PRJ, written as a new sub-project and added.
    g_pwtBoxes.clear();
    bool stayedOpen = false;
    ui::AnswerDialog("New Sub-Project", [&](HWND dlg) {
      SetDlgItemTextA(dlg, edt1, "sub.mak");
      ui::ClickItem(dlg, IDOK);
      stayedOpen = IsWindow(dlg) && IsWindowVisible(dlg);
      SetDlgItemTextA(dlg, edt1, "sub");
      ui::ClickItem(dlg, IDOK);
    });
    ui::Key(VK_INSERT);
    PwtLoop();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(g_pwtBoxes, std::vector<std::string>{std::string(roster::ProductCaption()) + "|Project names must have .PRJ extension"});
    char first[MAX_PATH] = "";
    {
      HANDLE f = CreateFileA((dir + "\\sub.prj").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      DWORD n = 0;
      ReadFile(f, first, sizeof first - 1, &n, nullptr);
      CloseHandle(f);
    }
    // Written again with the sub-project's generated files, as a new project's: its makefile and
    // option file are there (the project's build runs its makefile), the project file names them
    // with the sub-project's own target type (the one its new project file was written with, not
    // the open project's), and the project that was open is current again.
    const std::string text = first;
    EXPECT_EQ(text.substr(0, 7), "82572\r\n");
    EXPECT_NE(text.find("\r\nsub.OPN\r\nnovcs\r\nsub.DEF\r\n0\r\n"), std::string::npos) << text;
    for (const char* f : {"sub.MAK", "sub.OPN"})
      EXPECT_NE(GetFileAttributesA((dir + "\\" + f).c_str()), INVALID_FILE_ATTRIBUTES) << f;
    char open[MAX_PATH];
    GETPROJECTNAME(open);
    EXPECT_STREQ(open, "P");
    // The tree shows the new sub-project below its project, the project open (not collapsed to
    // its top row as it once was); a double-click closes it.
    EXPECT_EQ(frame->Tree().RowNames(), "P.PRJ sub.prj ");
    frame->Tree().Toggle(0);
    EXPECT_EQ(frame->Tree().RowNames(), "P.PRJ ");
    frame->Tree().Toggle(0);
    EXPECT_EQ(frame->Tree().RowNames(), "P.PRJ sub.prj ");

    // The open project itself is refused as its own sub-project.
    g_pwtBoxes.clear();
    ui::AnswerDialog("New Sub-Project", [&](HWND dlg) {
      SetDlgItemTextA(dlg, edt1, "p.prj");
      ui::ClickItem(dlg, IDOK);
    });
    ui::Key(VK_INSERT);
    PwtLoop();
    EXPECT_EQ(g_pwtBoxes, std::vector<std::string>{"Warning|Recursive projects are not allowed!"});
    DESTROYPROJECTWINDOW(0);
    CANCELCURRENTPROJECT(0);
  }
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

TEST(ProjectWindowHost, MarkAsMainStoresThePackagedClass) {
  ui::Session session;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  roster::SetEdition(1, 1, 0);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\java";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"J.PRJ", "J.MAK", "J.OPN", "J.DPD"}) DeleteFileA((dir + "\\" + f).c_str());
  struct Source {
    const char* name;
    const char* text;
    const char* main;  // the main class it makes
  };
  const Source sources[] = {
      {"Hello.java", "// greeting\n/* demo */ package demo;\npublic class Hello {}\n", "demo.Hello"},
      {"Plain.java", "public class Plain { /* package x; */ }\n", "Plain"},
      {"Deep.java", "package  org.demo.app ;\nclass Deep {}\n", "org.demo.app.Deep"},
  };
  for (const Source& src : sources) {
    HANDLE f = CreateFileA((dir + "\\" + src.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(f, src.text, static_cast<DWORD>(std::strlen(src.text)), &n, nullptr);
    CloseHandle(f);
  }
  {
    PwtHost host(0);
    SETPROJECTOPTIONS(24, 0);
    char path[MAX_PATH] = "J";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    ASSERT_EQ(GETPROJECTTYPE(), 24);
    for (const Source& src : sources) ASSERT_EQ(ADDPROJECTFILE(src.name), 1) << src.name;
    prjframe::ViewPlacementRec rec{30, 30, 460, 240, 0, 0};
    ASSERT_NE(INITPROJECTWINDOW(&rec), nullptr);
    prjwin::FileView& files = prjwin::CurrentProjectFrame()->Files();
    ui::Pump();
    for (const Source& src : sources) {
      const int count = static_cast<int>(SendMessageA(files.List(), LB_GETCOUNT, 0, 0));
      SendMessageA(files.List(), LB_SETSEL, FALSE, -1);
      for (int i = 0; i < count; ++i)
        if (lstrcmpiA(files.ItemAt(i)->GetName() + std::strlen(files.ItemAt(i)->GetName()) - std::strlen(src.name), src.name) == 0)
          SendMessageA(files.List(), LB_SETSEL, TRUE, i);
      ASSERT_EQ(prjwin::SelectedFiles(files).size(), 1u) << src.name;
      ASSERT_TRUE(prjwin::FileListCommand(files, 32828, host.main, nullptr));
      for (const tagOPTION_SET& set : roster::Options().slot) EXPECT_STREQ(set.var.Text(varopt::kProgramName), src.main) << src.name;
      // Only the marked file's row shows the main class's picture.
      for (int i = 0; i < count; ++i) {
        const char* name = files.ItemAt(i)->GetName();
        const bool marked = lstrcmpiA(name + std::strlen(name) - std::strlen(src.name), src.name) == 0;
        EXPECT_EQ(files.RowPicture(*files.ItemAt(i)), marked ? 10 : 0) << src.name << " " << name;
      }
    }
    DESTROYPROJECTWINDOW(0);
    CANCELCURRENTPROJECT(0);
  }
  roster::SetEdition(-1, -1, -1);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

// The editor's application object as the bridge gets it: every interface id is answered by the
// object itself, except the two notification holders, which count what is registered with them.
// All counts are plain numbers in static storage (the bridge keeps its pointers to the end).
struct PwtCounted {
  int refs = 1;
};
struct PwtDocHolder final : iDocAdviseHolder {
  PwtCounted c;
  int advised = 0;
  iDocNotifySink* sink = nullptr;
  int32_t QueryInterface(uint16_t, void**) override { return kQuillNotAvailable; }
  uint32_t AddRef() override { return static_cast<uint32_t>(++c.refs); }
  uint32_t Release() override { return static_cast<uint32_t>(--c.refs); }
  int32_t Advise(iDocNotifySink* s) override {
    ++advised;
    sink = s;
    s->AddRef();
    return 0;
  }
  int32_t Unadvise(iDocNotifySink* s) override {
    --advised;
    if (s == sink) sink = nullptr;
    s->Release();
    return 0;
  }
  int32_t BroadcastFirst(intptr_t, intptr_t) override { return 0; }
  int32_t BroadcastSecond(intptr_t, intptr_t) override { return 0; }
  int32_t BroadcastThird(intptr_t) override { return 0; }
  int32_t BroadcastFourth() override { return 0; }
};
struct PwtAppHolder final : iAppAdviseHolder {
  PwtCounted c;
  int advised = 0;
  int32_t QueryInterface(uint16_t, void**) override { return kQuillNotAvailable; }
  uint32_t AddRef() override { return static_cast<uint32_t>(++c.refs); }
  uint32_t Release() override { return static_cast<uint32_t>(--c.refs); }
  int32_t Advise(iNotifySink* s) override {
    ++advised;
    s->AddRef();
    return 0;
  }
  int32_t Unadvise(iNotifySink* s) override {
    --advised;
    s->Release();
    return 0;
  }
  int32_t BroadcastEvent(intptr_t, intptr_t, intptr_t) override { return 0; }
  int32_t Query() override { return 0; }
  int32_t BroadcastChange(uint32_t) override { return 0; }
  int32_t Collect(intptr_t, intptr_t, iNotifySet**) override { return 0; }
};
struct PwtAppObject final : iUnknown {
  PwtCounted c;
  PwtDocHolder* doc = nullptr;
  PwtAppHolder* app = nullptr;
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidDocAdviseHolder) {
      doc->AddRef();
      *out = static_cast<iDocAdviseHolder*>(doc);
    } else if (id == kIidAppAdviseHolderId) {
      app->AddRef();
      *out = static_cast<iAppAdviseHolder*>(app);
    } else {
      AddRef();
      *out = this;
    }
    return kQuillOk;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++c.refs); }
  uint32_t Release() override { return static_cast<uint32_t>(--c.refs); }
};

TEST(ProjectWindowHost, EditorInterfacesHeldWhileTheWindowLives) {
  ui::Session session;
  HMODULE bridge = LoadLibraryA("liaison");
  ASSERT_NE(bridge, nullptr);
  auto setObject = reinterpret_cast<void (*)(iUnknown*)>(GetProcAddress(bridge, MAKEINTRESOURCEA(70)));
  ASSERT_NE(setObject, nullptr);
  static PwtDocHolder docHolder;
  static PwtAppHolder appHolder;
  static PwtAppObject editor;
  editor.doc = &docHolder;
  editor.app = &appHolder;
  setObject(&editor);
  const int editorRefs = editor.c.refs, docRefs = docHolder.c.refs, appRefs = appHolder.c.refs;
  {
    PwtHost host(0);
    prjframe::ViewPlacementRec rec{10, 10, 300, 200, 0, 0};
    ASSERT_NE(INITPROJECTWINDOW(&rec), nullptr);
    // The command interface is held; each holder has one sink registered (and no reference of
    // the window's own left over).
    EXPECT_EQ(prjwin::HeldAppCommands(), &editor);
    EXPECT_EQ(editor.c.refs, editorRefs + 1);
    EXPECT_EQ(docHolder.advised, 1);
    EXPECT_EQ(appHolder.advised, 1);
    EXPECT_EQ(docHolder.c.refs, docRefs);
    // Ten parser events and one idle call: one refresh pending, then none.
    for (int i = 0; i < 10; ++i) docHolder.sink->OnFirst(0, 1);
    EXPECT_TRUE(parsestate::CurrentParserSink()->Pending());
    docHolder.sink->OnFourth();
    EXPECT_FALSE(parsestate::CurrentParserSink()->Pending());
    DESTROYPROJECTWINDOW(0);
  }
  EXPECT_EQ(prjwin::HeldAppCommands(), nullptr);
  EXPECT_EQ(editor.c.refs, editorRefs);
  EXPECT_EQ(docHolder.c.refs, docRefs);
  EXPECT_EQ(appHolder.c.refs, appRefs);
  EXPECT_EQ(docHolder.advised, 0);
  EXPECT_EQ(appHolder.advised, 0);
  roster::DestroyProjectDocument();
}

// The project list's menu as a user meets it: a right click selects the project's row and opens
// "Project List Menu" owned by the frame; its commands reach the main window and the parser; its
// own update rules hold while it has the focus. The file list's "Don't Show" switches leave out
// dependencies and modules, a file of two kinds only when both are switched off.
TEST(ProjectWindowHost, ProjectListMenuAndDontShow) {
  ui::Session session;
  ui::ModalSession modal;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  HMODULE bridge = LoadLibraryA("liaison");
  ASSERT_NE(bridge, nullptr);
  auto setObject = reinterpret_cast<void (*)(iUnknown*)>(GetProcAddress(bridge, MAKEINTRESOURCEA(70)));
  ASSERT_NE(setObject, nullptr);
  static PwtDocHolder docHolder;
  static PwtAppHolder appHolder;
  static PwtAppObject editor;
  editor.doc = &docHolder;
  editor.app = &appHolder;
  setObject(&editor);
  parserlink_recorder::RecordingParser parser;
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\lists";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "B.CPP"}) PwtWriteProject(dir + "\\" + f);
  {
    PwtHost host(0);
    SETPROJECTOPTIONS(PTNTEXE, 0);
    char path[MAX_PATH] = "L";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    for (const char* f : {"A.CPP", "B.CPP"}) ASSERT_EQ(ADDPROJECTFILE(f), 1) << f;
    // A header both the compiler and the parser found, a parser-found one, a module of the
    // debugged program.
    for (const char* f : {"BOTH.H", "PARSED.H", "MOD.DLL"}) ASSERT_NE(roster::AddMemberItem(f, nullptr, false), nullptr) << f;
    CProjectmDoc* doc = roster::ProjectDocument();
    doc->FindFileItem("BOTH.H")->node.flags |= kNodeCompilerDep | kNodeParserDep;
    doc->FindFileItem("PARSED.H")->node.flags |= kNodeParserDep;
    doc->FindFileItem("MOD.DLL")->node.moduleState = 1;
    roster::SetParserLink(&parser);
    prjframe::ViewPlacementRec rec{30, 30, 560, 260, 0, 0};
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr);
    prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
    ui::Pump();
    SetForegroundWindow(w);
    ui::Pump();
    HWND tree = frame->Tree().List();
    // Right clicks take turns between two points of the row, so that none is a double click.
    int turn = 0;
    auto row0 = [&] { return ui::ClientPoint(tree, turn++ % 2 ? 60 : 30, frame->Tree().RowHeight() / 2); };
    auto fileRow0 = [&] { return ui::ClientPoint(frame->Files().List(), turn++ % 2 ? 70 : 30, frame->Files().RowHeight() / 2); };
    SendMessageA(tree, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetFocus(frame->Files().List());
    ui::Pump();

    // The menu's items and states; the row under the button is selected and has the focus.
    auto menuStates = [&](bool snapshot) {
      std::vector<std::string> seen;
      ui::PopupMenuAnswer([&seen, snapshot](const std::vector<pf::user::OpenMenu>& open) {
        HMENU m = open.back().menu;
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
          char text[40] = "";
          GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
          seen.push_back(std::string(text) + ((GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) ? " grayed" : ""));
        }
        if (snapshot) ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/project-list-menu.png");
        return false;
      });
      ui::Click(row0(), ui::kRight);
      ui::Pump();
      ui::Pump();
      return seen;
    };
    EXPECT_EQ(menuStates(true), (std::vector<std::string>{"&Create Subproject...", "&Link", "&Build", "&Rebuild All", "&Parse All",
                                                          "&Edit Project...", "&Settings..."}));
    EXPECT_EQ(SendMessageA(tree, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetFocus(), tree);
    // While debugging the list's own rules gray Create Subproject, Edit Project and Settings.
    host.debugging = 1;
    EXPECT_EQ(menuStates(false), (std::vector<std::string>{"&Create Subproject... grayed", "&Link grayed", "&Build grayed",
                                                           "&Rebuild All grayed", "&Parse All grayed", "&Edit Project... grayed",
                                                           "&Settings... grayed"}));
    host.debugging = 0;

    // Don't Show: dependencies off keeps BOTH.H (the parser found it too); parsed off as well
    // hides it; modules off hides MOD.DLL; dependencies on again shows BOTH.H again.
    prjwin::FileView& files = frame->Files();
    files.SetSortColumn(filecols::kName);  // the rows in name order, whatever a case before chose
    ASSERT_EQ(files.RowNames(), "A.CPP B.CPP BOTH.H MOD.DLL PARSED.H ");
    ui::PopupMenuAnswer(32823);
    ui::Click(fileRow0(), ui::kRight);
    ui::Pump();
    ui::Pump();
    EXPECT_EQ(files.RowNames(), "A.CPP B.CPP BOTH.H MOD.DLL PARSED.H ");
    EXPECT_EQ(roster::Options().current->opt.projectWord2, 1);
    prjwin::FileListCommand(files, 32822, host.main, nullptr);
    EXPECT_EQ(files.RowNames(), "A.CPP B.CPP MOD.DLL ");
    prjwin::FileListCommand(files, 32821, host.main, nullptr);
    EXPECT_EQ(files.RowNames(), "A.CPP B.CPP ");
    // The switches show as checks in the menu.
    std::vector<std::string> checks;
    ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
      for (UINT id : {32821u, 32822u, 32823u})
        checks.push_back((GetMenuState(open.back().menu, id, MF_BYCOMMAND) & MF_CHECKED) ? "checked" : "unchecked");
      return false;
    });
    ui::Click(fileRow0(), ui::kRight);
    ui::Pump();
    ui::Pump();
    EXPECT_EQ(checks, (std::vector<std::string>{"checked", "checked", "checked"}));
    prjwin::FileListCommand(files, 32823, host.main, nullptr);
    EXPECT_EQ(files.RowNames(), "A.CPP B.CPP BOTH.H ");
    prjwin::FileListCommand(files, 32821, host.main, nullptr);
    prjwin::FileListCommand(files, 32822, host.main, nullptr);
    EXPECT_EQ(files.RowNames(), "A.CPP B.CPP BOTH.H MOD.DLL PARSED.H ");
    // Settings asks the main window for the project settings; Parse All parses the whole project
    // through the parser, giving its reference back.
    g_pwtHost.clear();
    ui::PopupMenuAnswer(32803);
    ui::Click(row0(), ui::kRight);
    ui::Pump();
    ui::Pump();
    EXPECT_EQ(PwtMessages(), std::vector<std::string>{"main command 7065"});
    parser.calls.clear();
    g_pwtParserUpdates = 0;
    ui::PopupMenuAnswer(32809);
    ui::Click(row0(), ui::kRight);
    ui::Pump();
    ui::Pump();
    EXPECT_NE(std::find(parser.calls.begin(), parser.calls.end(), "StartParsing"), parser.calls.end());
    // The update it asks for after the parse comes; after a parse the user stopped it does not,
    // since it would parse the rest at once.
    EXPECT_EQ(g_pwtParserUpdates, 1);
    parser.stopped = true;
    parser.calls.clear();
    g_pwtParserUpdates = 0;
    ui::PopupMenuAnswer(32809);
    ui::Click(row0(), ui::kRight);
    ui::Pump();
    ui::Pump();
    EXPECT_NE(std::find(parser.calls.begin(), parser.calls.end(), "StartParsing"), parser.calls.end());
    EXPECT_EQ(g_pwtParserUpdates, 0);
    parser.stopped = false;
    // The parser-found dependency went from the project and from the list with it.
    EXPECT_EQ(doc->FindFileItem("PARSED.H"), nullptr);
    EXPECT_EQ(frame->Files().RowNames(), "A.CPP B.CPP BOTH.H MOD.DLL ");
    EXPECT_EQ(parser.references, 0);
    EXPECT_EQ(ui::PendingPopupMenuAnswers(), 0);

    DESTROYPROJECTWINDOW(0);
  }
  roster::SetParserLink(nullptr);
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

// Parse and Unparse on the file list as a user meets them: enabled only when the first selected
// file is one the parser follows; a parse undoes the selected files' parse, commits, parses them
// and commits again, an unparse only undoes and commits; files the parser does not follow are
// passed over; the Parsed column follows and the parser's reference is given back.
TEST(ProjectWindowHost, ParseAndUnparseTheSelectedFiles) {
  ui::Session session;
  ui::ModalSession modal;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  HMODULE bridge = LoadLibraryA("liaison");
  ASSERT_NE(bridge, nullptr);
  auto setObject = reinterpret_cast<void (*)(iUnknown*)>(GetProcAddress(bridge, MAKEINTRESOURCEA(70)));
  ASSERT_NE(setObject, nullptr);
  static PwtDocHolder docHolder;
  static PwtAppHolder appHolder;
  static PwtAppObject editor;
  editor.doc = &docHolder;
  editor.app = &appHolder;
  setObject(&editor);
  parserlink_recorder::RecordingParser parser;
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\parsing";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "B.CPP", "NOTES.TXT"}) PwtWriteProject(dir + "\\" + f);
  {
    PwtHost host(0);
    roster::SetParserLink(&parser);
    SETPROJECTOPTIONS(PTNTEXE, 0);
    char path[MAX_PATH] = "Q";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    for (const char* f : {"A.CPP", "B.CPP", "NOTES.TXT"}) ASSERT_EQ(ADDPROJECTFILE(f), 1) << f;
    prjframe::ViewPlacementRec rec{30, 30, 560, 260, 0, 0};
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr);
    prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
    prjwin::FileView& files = frame->Files();
    ui::Pump();
    ASSERT_EQ(files.RowNames(), "A.CPP B.CPP NOTES.TXT ");
    CProjectmDoc* doc = roster::ProjectDocument();
    ASSERT_NE(doc->FindFileItem("A.CPP")->parserFile, nullptr);
    ASSERT_EQ(doc->FindFileItem("NOTES.TXT")->parserFile, nullptr);
    auto rowPoint = [&](int row, int x) { return ui::ClientPoint(files.List(), x, row * files.RowHeight() + files.RowHeight() / 2); };
    int turn = 0;  // right clicks take turns between two points, so that none is a double click
    auto parseState = [&](int row) {
      std::string out;
      ui::PopupMenuAnswer([&out](const std::vector<pf::user::OpenMenu>& open) {
        out = (GetMenuState(open.back().menu, 32810, MF_BYCOMMAND) & MF_GRAYED) ? "grayed" : "enabled";
        return false;
      });
      ui::Click(rowPoint(row, turn++ % 2 ? 70 : 30), ui::kRight);
      ui::Pump();
      ui::Pump();
      return out;
    };
    auto parsedColumn = [&] {
      std::string out;
      for (const char* f : {"A.CPP", "B.CPP", "NOTES.TXT"}) out += filecols::ColumnText(*doc->FindFileItem(f), filecols::kParsed) + " ";
      return out;
    };
    // The first selected file decides: a text file the parser does not follow grays Parse.
    EXPECT_EQ(parseState(2), "grayed");
    EXPECT_EQ(parseState(0), "enabled");
    // A.CPP, then NOTES.TXT and B.CPP with Ctrl: Parse from the menu.
    ui::Click(rowPoint(2, 30), ui::kLeft, ui::kCtrl);
    ui::Click(rowPoint(1, 30), ui::kLeft, ui::kCtrl);
    ui::Pump();
    ASSERT_EQ(prjwin::SelectedFiles(files).size(), 3u);
    EXPECT_EQ(parsedColumn(), "No No N/A ");
    parser.calls.clear();
    ui::PopupMenuAnswer(32810);
    ui::Click(rowPoint(0, turn++ % 2 ? 70 : 30), ui::kRight);
    ui::Pump();
    ui::Pump();
    EXPECT_EQ(ui::PendingPopupMenuAnswers(), 0);
    const std::string a = dir + "\\A.CPP", b = dir + "\\B.CPP";
    EXPECT_EQ(parser.calls, (std::vector<std::string>{"UnparseFile " + a, "UnparseFile " + b, "Commit", "ParseFile " + a, "ParseFile " + b,
                                                      "Commit"}));
    EXPECT_EQ(parsedColumn(), "Yes Yes N/A ");
    EXPECT_EQ(parser.references, 0);
    // Unparse File of the frame's Parse menu (the same command through the frame): undone and
    // committed, nothing parsed.
    parser.calls.clear();
    SendMessageA(w, WM_COMMAND, 32785, 0);
    ui::Pump();
    EXPECT_EQ(parser.calls, (std::vector<std::string>{"UnparseFile " + a, "UnparseFile " + b, "Commit"}));
    EXPECT_EQ(parsedColumn(), "No No N/A ");
    EXPECT_EQ(parser.references, 0);
    // Without the parser's interface nothing is asked and nothing changes.
    parser.handsOutProject = false;
    parser.calls.clear();
    SendMessageA(w, WM_COMMAND, 32810, 0);
    ui::Pump();
    EXPECT_EQ(parser.calls, std::vector<std::string>{"AcquireProject refused"});
    EXPECT_EQ(parsedColumn(), "No No N/A ");
    parser.handsOutProject = true;
    // A text file first in the selection: the command is not carried out.
    ui::Click(rowPoint(2, 30));
    ui::Pump();
    parser.calls.clear();
    SendMessageA(w, WM_COMMAND, 32810, 0);
    ui::Pump();
    EXPECT_EQ(parser.calls, std::vector<std::string>{});
    // Remove: the member leaves the parser too, the parser brings its file list in line with the
    // project once, and the member list, makefile, DEF file and settings are due again.
    ui::Click(rowPoint(1, 30));
    ui::Pump();
    ASSERT_EQ(prjwin::SelectedFiles(files).size(), 1u);
    roster::ClearPendingUpdate(~0u);
    parser.calls.clear();
    ASSERT_TRUE(prjwin::FileListCommand(files, 32786, host.main, prjwin::HeldAppCommands()));
    EXPECT_EQ(doc->FindFileItem("B.CPP"), nullptr);
    ASSERT_FALSE(parser.calls.empty());
    EXPECT_EQ(parser.calls.back(), "Commit");
    EXPECT_EQ(std::count(parser.calls.begin(), parser.calls.end(), "Commit"), 1);
    EXPECT_EQ(parser.references, 0);
    EXPECT_EQ(roster::PendingUpdate() & 15u, 15u);
    // Without the editor's command interface the parser is not asked.
    ui::Click(rowPoint(0, 30));
    ui::Pump();
    parser.calls.clear();
    ASSERT_TRUE(prjwin::FileListCommand(files, 32786, host.main, nullptr));
    EXPECT_EQ(std::count(parser.calls.begin(), parser.calls.end(), "Commit"), 0);

    DESTROYPROJECTWINDOW(0);
  }
  roster::SetParserLink(nullptr);
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

// The debugged program's modules in the View and Trace menus: the accelerators and the menu bar's
// commands run the host's command procedures on the project window's view entry with the module stored in
// its view state; a view needs a module first in the selection (Assembly a debug session too),
// Enable and Disable a debug session and modules only.
prjframe::HostViewState g_pwtViewState{};
prjframe::HostViewEntry g_pwtViewEntry{&g_pwtViewState, nullptr};
prjframe::HostViewEntry* g_pwtViewEntryPtr = &g_pwtViewEntry;
HWND g_pwtFrame = nullptr;
intptr_t PwtViewEntryOf(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  return reinterpret_cast<HWND>(window) == g_pwtFrame ? reinterpret_cast<intptr_t>(&g_pwtViewEntryPtr) : 0;
}
intptr_t PwtProcedure(intptr_t number, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_pwtHost.push_back(PwtText("procedure %lld module %lld %lld", number, g_pwtViewState.moduleIndex, g_pwtViewState.traceModule));
  return 0;
}
intptr_t PwtFlush(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  g_pwtHost.push_back("flush");
  return 0;
}

TEST(ProjectWindowHost, ModuleViewsAndTrace) {
  ui::Session session;
  ui::ModalSession modal;
  roster::SetBoxHook(PwtBox);
  roster::SetStatusHook(PwtQuiet);
  CANCELCURRENTPROJECT(0);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = std::string(cwd) + "\\modules";
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  for (const char* f : {"A.CPP", "B.CPP"}) PwtWriteProject(dir + "\\" + f);
  {
    PwtHost host(0);
    host.rec.pfnGetWindowRecord = PwtViewEntryOf;
    host.rec.pfnDebugOperation = PwtProcedure;
    host.rec.pfnFlushViews = PwtFlush;
    SETPROJECTOPTIONS(PTNTEXE, 0);
    char path[MAX_PATH] = "M";
    ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
    for (const char* f : {"A.CPP", "B.CPP"}) ASSERT_EQ(ADDPROJECTFILE(f), 1) << f;
    prjframe::ViewPlacementRec rec{30, 30, 560, 260, 0, 0};
    HWND w = INITPROJECTWINDOW(&rec);
    ASSERT_NE(w, nullptr);
    g_pwtFrame = w;
    prjwin::ProjectFrame* frame = prjwin::CurrentProjectFrame();
    prjwin::FileView& files = frame->Files();
    // The debugger's modules: A.CPP (a member) is module 3, X.C (not a member) module 7.
    CLEARMODULELIST();
    SETMODULELISTREDRAW(0);
    PrjModuleRec a, x;
    a.module = 3;
    std::snprintf(a.source, sizeof a.source, "%s\\A.CPP", dir.c_str());
    x.module = 7;
    std::snprintf(x.source, sizeof x.source, "%s\\X.C", dir.c_str());
    ADDENTRYTOPRJMODLIST(&a);
    ADDENTRYTOPRJMODLIST(&x);
    SETMODULELISTREDRAW(1);
    files.SetSortColumn(0);  // by name, whatever an earlier run left in the INI file
    ui::Pump();
    ASSERT_EQ(files.RowNames(), "A.CPP B.CPP x.c ");  // module names are kept in lower case
    SetForegroundWindow(w);
    PwtLoop();
    SetFocus(files.List());
    auto rowPoint = [&](int row) { return ui::ClientPoint(files.List(), 40, row * files.RowHeight() + files.RowHeight() / 2); };
    auto press = [&](BYTE key) {
      g_pwtHost.clear();
      g_pwtViewState = {};
      ui::Key(key, ui::kCtrl);
      PwtLoop();
      return PwtMessages();
    };
    using Lines = std::vector<std::string>;

    // No debug session: Source (Ctrl+R) views the selected module and updates the views;
    // Assembly (Ctrl+A) and tracing (Ctrl+E) need the session.
    ui::Click(rowPoint(0));
    PwtLoop();
    EXPECT_EQ(press('R'), (Lines{"procedure 101 module 3 3", "flush"}));
    EXPECT_EQ(press('G'), (Lines{"procedure 102 module 3 3", "flush"}));
    EXPECT_EQ(press('U'), (Lines{"procedure 103 module 3 3", "flush"}));
    EXPECT_EQ(press('L'), (Lines{"procedure 104 module 3 3", "flush"}));
    EXPECT_EQ(press('A'), Lines{});
    EXPECT_EQ(press('E'), Lines{});
    // A file that is no module first in the selection: no views.
    ui::Click(rowPoint(1));
    PwtLoop();
    EXPECT_EQ(press('R'), Lines{});

    // Debugging: A.CPP and X.C traced on and off one by one; with B.CPP among them nothing.
    host.debugging = 1;
    ui::Click(rowPoint(2));
    ui::Click(rowPoint(0), ui::kLeft, ui::kCtrl);
    PwtLoop();
    ASSERT_EQ(prjwin::SelectedFiles(files).size(), 2u);
    EXPECT_EQ(press('A'), (Lines{"procedure 105 module 3 3", "flush"}));
    EXPECT_EQ(press('E'), (Lines{"procedure 114 module 3 3", "procedure 114 module 7 7"}));
    EXPECT_EQ(press('D'), (Lines{"procedure 115 module 3 3", "procedure 115 module 7 7"}));
    ui::Click(rowPoint(1), ui::kLeft, ui::kCtrl);
    PwtLoop();
    EXPECT_EQ(press('E'), Lines{});
    // The Trace menu's states, then Enable All and Disable All from the menu bar.
    HMENU bar = frame->Menu();
    ASSERT_NE(bar, nullptr);
    HMENU trace = nullptr;
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
      if (PwtMenuText(bar, GetMenuItemID(bar, i)).empty()) {
        char t[32] = "";
        GetMenuStringA(bar, static_cast<UINT>(i), t, sizeof t, MF_BYPOSITION);
        if (std::string(t) == "Tra&ce") trace = GetSubMenu(bar, i);
      }
    ASSERT_NE(trace, nullptr);
    SendMessageA(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(trace), 2);
    std::string states;
    for (UINT id : {32772u, 32773u, 32787u, 32788u}) states += (GetMenuState(trace, id, MF_BYCOMMAND) & MF_GRAYED) ? "grayed " : "enabled ";
    EXPECT_EQ(states, "grayed grayed enabled enabled ");
    g_pwtHost.clear();
    // The painted menu bar hands its choice to the frame as a command.
    SendMessageA(w, WM_COMMAND, 32787, 0);
    SendMessageA(w, WM_COMMAND, 32788, 0);
    EXPECT_EQ(PwtMessages(), (Lines{"procedure 117 module 0 0", "procedure 116 module 0 0"}));
    host.debugging = 0;
    SendMessageA(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(trace), 2);
    EXPECT_TRUE(GetMenuState(trace, 32787, MF_BYCOMMAND) & MF_GRAYED);

    DESTROYPROJECTWINDOW(0);
    g_pwtFrame = nullptr;
  }
  CANCELCURRENTPROJECT(0);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  SetCurrentDirectoryA(cwd);
}

}  // namespace prjwinapp_test
