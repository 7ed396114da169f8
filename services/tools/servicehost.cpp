// servicehost: plays the main window for the environment services. It makes a main window with a
// menu holding the services' commands, hands the services a record whose callbacks print their
// calls, routes the window's commands and private messages to the services as the main program
// does, and runs a script. Every line (its own, the services' and the editor bridge's calls) goes,
// in order, to one transcript on standard output.
//
// Commands, one per line, from the script named by the first argument (read by the host kit: "#"
// starts a comment, a bad command ends the run naming its line; texts take the kit's escapes):
//   start [SIGNATURE SIZE]   StartIDE with the record (default E 172)
//   logo 0|1                 the record's show-logo byte for the next start
//   command ID[:CODE] [TEXT] WM_COMMAND ID (notification CODE) sent to the main window (TEXT as
//                            lParam); prints the answer
//   post ID                  WM_COMMAND ID posted to the main window
//   stop                     StopBuildClient posted as the toolbox would call it, through command 5370
//   quit N                   PostQuitMessage(N)
//   menu ID...               the state of each command in the main window's menu
//   open PATH                OpenProjectObject(PATH)
//   mode | setmode N | clearmode N   the environment mode word
//   idle                     OnIdlePreloadBuildDLLs
//   sleep MS                 advance the virtual clock (PF_CLOCK=virtual)
//   answer ID                the next message box answers ID (else its default)
//   tool ROW PATH            the build tool runner's row ROW uses the tool DLL at PATH
//   atom MSG TEXT            MSG sent with a global atom naming TEXT (deleted after the send)
//   atomw MSG WP TEXT        the same with WP
//   gblock MSG TEXT          MSG sent with a fixed global block holding TEXT
//   send MSG WP LP           MSG sent with numbers
//   members                  the open project's members
//   dialog CAPTION|ID|TEXT|BUTTON[|SNAPSHOT]  the next dialog of CAPTION: TEXT into control ID, then
//                            BUTTON (several joined by '+' are clicked in order)
//   steps CAPTION            the next dialog of CAPTION is worked by the lines that follow, up to
//                            "end": pick ID TEXT | ctrlpick ID TEXT | double ID TEXT (the list ID's
//                            entry TEXT clicked, with Ctrl, twice), type ID TEXT, click ID, enter,
//                            list ID (its entries), state ID... (enabled or not), snapshot FILE
//   buildorder               the Build Order dialog over the main window; its answer and the members'
//                            make steps after it
//   linkorder LIBS|OBJS|TEXT the Link Order dialog given those copies (names separated by commas);
//                            its answer and the copies after it
//   newproject PATH TYPE [FILE...]  a project of that target type made as a tool makes one (with
//                            those members), written and closed again
//   create PATH              a new project made as the user makes one (its Edit Project dialog
//                            shown), opened when made; prints the answer
//   envflags N               the environment option bits behind the record (2 minimise while a
//                            program runs, 4 applets in the internet browser)
//   regvalue KEY VALUE       the registry's HKEY_CLASSES_ROOT value of KEY
//   sender ARGS              the second program svcsender (beside this one) run with ARGS while
//                            this host pumps (real time, bounded); prints its exit code
//   debug 0|1                the record's debug-session byte
//   accel 0|1                the record's accelerator word (the modal filter is asked when set)
//   partner                  a partner window (printing the projects it is sent) is announced (0x801)
//   pump                     dispatch what is waiting
//   show FILE | exists FILE | write FILE TEXT (\r\n for line breaks) | remove FILE
//   extmake DIR|LINE         the project builds with the external make program LINE run in DIR
//   waitwindow TITLE | waitgone TITLE   another program's window appears or goes (real time, bounded)
//   waitfile FILE TEXT       a file another program writes holds TEXT (real time, bounded)
//   setenv NAME=VALUE        an environment variable of this host (and of the programs it starts)
//   resexit | resquery | resflush   ResourceEditorExit, ResourceEditorQueryOpen, ResourceEditorFlushFile
//   exit                     ExitIDE then FreeIDEResources
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "concierge.h"
#include "pfi/hostkit.h"
#include "pfi/clock.h"
#include "pfi/msgbox_driver.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pfi/uidriver_dialog.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_paths.h"
#include "roster_options.h"
#include "runhouse.h"

namespace servicehost {

using pf::hostkit::Call;

atrium::sIDEServices g_record;
DWORD g_startWord = 0;
BYTE g_programLoaded = 0, g_debugActive = 0, g_showLogo = 0;
BYTE g_shellState[4] = {};
BYTE g_envFlags[64] = {};
HACCEL g_accel = nullptr;
WORD g_layoutHeight = 0, g_tabWidth = 8;
void* g_currentView = nullptr;
DWORD g_colors[22] = {};
HWND g_main = nullptr;
std::deque<int> g_answers;
std::string g_start;

void Line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = pf::hostkit::VFormat(fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("host", text.c_str(), false);
}

std::string Text(intptr_t p) { return p ? reinterpret_cast<const char*>(p) : ""; }

intptr_t PaintStatus(intptr_t text, intptr_t colour, intptr_t, intptr_t, intptr_t) {
  Line("status \"%s\" colour %d", Text(text).c_str(), static_cast<int>(colour));
  return 0;
}
intptr_t RebuildCaption(intptr_t force, intptr_t, intptr_t, intptr_t, intptr_t) {
  Line("caption %d", static_cast<int>(force));
  return 1;
}
intptr_t ProjectChanged(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Line("project changed");
  return 1;
}
intptr_t OpenSourceView(intptr_t path, intptr_t rect, intptr_t, intptr_t, intptr_t) {
  Line("open source view \"%s\"%s", Text(path).c_str(), rect ? " with a rectangle" : "");
  return 1;
}
intptr_t CentreWindow(intptr_t x, intptr_t y, intptr_t, intptr_t, intptr_t) {
  if (x) *reinterpret_cast<int*>(x) = 100;
  if (y) *reinterpret_cast<int*>(y) = 80;
  Line("centre window");
  return 1;
}
intptr_t Nothing(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t BeginModal(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Line("modal state begins");
  return 1;
}
intptr_t EndModal(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Line("modal state ends");
  return 1;
}
intptr_t SetViewsButton(intptr_t index, intptr_t shown, intptr_t redraw, intptr_t, intptr_t) {
  Line("views toolbox button %d %s%s", static_cast<int>(index), shown ? "shown" : "taken away",
       redraw ? ", refitted" : "");
  return 0;
}
// The INI directory: the folder the host started in.
intptr_t GetIniDir(intptr_t buffer, intptr_t, intptr_t, intptr_t, intptr_t) {
  if (!buffer) return 0;
  lstrcpynA(reinterpret_cast<char*>(buffer), (g_start + "\\").c_str(), 260);
  return 1;
}
BOOL ModalFilter(MSG* msg) {
  if (msg->message == WM_APP + 7) {
    Line("modal filter takes a marker");
    return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && ((LOWORD(wp) >= 1000 && LOWORD(wp) <= 10000) || LOWORD(wp) == 238))
    return OldIDEWndProc(hwnd, msg, wp, lp);
  if (msg >= 0x801 && msg <= 0x827) return OldIDEWndProc(hwnd, msg, wp, lp);
  if (msg == WM_CLOSE) {
    Line("main window: close");
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The partner window (the project window of the main program): prints the projects it is told
// of.
LRESULT CALLBACK PartnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == 0x802) {
    Line("partner: 0x802 \"%s\"", lp ? reinterpret_cast<const char*>(lp) : "");
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The main window's menu: every command the services set states for.
HMENU MakeMenu() {
  HMENU bar = CreateMenu();
  struct Pop {
    const char* title;
    std::initializer_list<UINT> ids;
  } pops[] = {
      {"&File", {1050, 1100, 1650, 1700, 1750}},
      {"&Project", {5025, 5050, 5100, 5150, 5350, 5370, 5500, 5300, 6050, 6100, 7065, 5550, 5551, 5552}},
      {"&Resource", {7451, 7452, 7453, 7454}},
      {"&Debug", {101}},
      {"&Options", {7000, 7050, 7054, 7066, 7350, 7425, 7430}},
      {"&Files", {5125, 5160, 5170, 5180, 5190}},
      {"&Versions", {7500, 7525, 7550, 7575, 7580}},
  };
  for (const auto& p : pops) {
    HMENU pop = CreatePopupMenu();
    for (UINT id : p.ids) AppendMenuA(pop, MF_STRING, id, ("Command " + std::to_string(id)).c_str());
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), p.title);
  }
  return bar;
}

void FillRecord(BYTE signature, WORD size) {
  atrium::sIDEServices& r = g_record;
  std::memset(&r, 0, sizeof r);
  r.bSignature = signature;
  r.cbSize = size;
  r.pdwStartWord = &g_startWord;
  r.hwndMain = g_main;
  r.pfnOpenSourceView = OpenSourceView;
  r.pfnLayoutTitleButtons = Nothing;
  r.pwLayoutHeight = &g_layoutHeight;
  r.pbProgramLoaded = &g_programLoaded;
  r.pbDebugActive = &g_debugActive;
  r.pfnPaintStatus = PaintStatus;
  r.pfnRebuildCaption = RebuildCaption;
  r.pfnCentreWindow = CentreWindow;
  r.ppCurrentViewRec = &g_currentView;
  r.pbShellState = g_shellState;
  r.phCurrentAccel = &g_accel;
  r.pwTabWidth = &g_tabWidth;
  r.pbShowLogo = &g_showLogo;
  r.pfnProjectChanged = ProjectChanged;
  r.pColorTable = g_colors;
  r.pfnModalFilter = ModalFilter;
  r.pfnDisableForModal = BeginModal;
  r.pfnEnableAfterModal = EndModal;
  r.pfnSetViewsButton = SetViewsButton;
  r.pfnGetIniDir = GetIniDir;
  r.pUiSettings = g_envFlags;
}

const char* MenuState(UINT id) {
  HMENU menu = GetMenu(g_main);
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  if (state == 0xFFFFFFFF) return "absent";
  return (state & MF_GRAYED) ? "greyed" : "enabled";
}

// %NAME% replaced by the environment variable's value (none: nothing).
std::string Expanded(const std::string& text) {
  return pf::hostkit::Expand(text, [](std::string_view name) -> std::optional<std::string> {
    return atrium::standin::Environment(std::string(name).c_str());
  });
}

void PumpAll() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Line("main loop: quit %d", static_cast<int>(msg.wParam));
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A list box's entries.
std::vector<std::string> ListEntries(HWND list) {
  std::vector<std::string> out;
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// One step of a "steps" session inside the dialog, as the user would take it.
void DialogStep(HWND dlg, const std::string& step) {
  std::istringstream parts(step);
  std::string verb;
  int id = 0;
  parts >> verb >> id;
  std::string text;
  std::getline(parts, text);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  Line("step %s", step.c_str());
  HWND item = GetDlgItem(dlg, id);
  if (verb == "pick" || verb == "ctrlpick" || verb == "double") {
    const LRESULT at = SendMessageA(item, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    RECT r{};
    if (at < 0 || SendMessageA(item, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r)) == LB_ERR) {
      Line("no entry \"%s\" in %d", text.c_str(), id);
      return;
    }
    SendMessageA(item, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
    SendMessageA(item, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r));
    const POINT p = pf::uidriver::ClientPoint(item, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // A second, a user's pause: two picks in a row are not a double-click.
    pf::clock::Advance(1000);
    if (verb == "double")
      pf::uidriver::DoubleClick(p);
    else
      pf::uidriver::Click(p, pf::uidriver::kLeft, verb == "ctrlpick" ? pf::uidriver::kCtrl : pf::uidriver::kNone);
    pf::uidriver::Pump();
  } else if (verb == "type") {
    // Into the box as a user types: clicked, its text selected, the keys typed over it.
    pf::clock::Advance(1000);
    pf::uidriver::ClickItem(dlg, id);
    SendMessageA(item, EM_SETSEL, 0, -1);
    pf::uidriver::TypeKeys(text);
  } else if (verb == "click") {
    pf::uidriver::ClickItem(dlg, id);
  } else if (verb == "enter") {
    pf::uidriver::PressKey(VK_RETURN);
  } else if (verb == "list") {
    std::string out;
    for (const std::string& e : ListEntries(item)) out += (out.empty() ? "" : " | ") + e;
    Line("list %d: %s", id, out.c_str());
  } else if (verb == "state") {
    std::string out;
    std::istringstream ids(step.substr(step.find(' ') + 1));
    for (int each; ids >> each;) out += " " + std::to_string(each) + (IsWindowEnabled(GetDlgItem(dlg, each)) ? ":enabled" : ":disabled");
    Line("state%s", out.c_str());
  } else if (verb == "snapshot") {
    std::string file = step.substr(step.find(' ') + 1);
    Line("snapshot %s", pf::uidriver::SnapshotWindow(dlg, atrium::standin::Environment("SNAPSHOTS") + "/" + file) ? "written" : "failed");
  } else {
    Line("unknown step %s", verb.c_str());
  }
}

void VerbStart(Call& c) {
  const std::string rest = c.Rest();
  char sig = 'E';
  int size = atrium::kIdeServicesSize;
  if (!rest.empty()) std::sscanf(rest.c_str(), " %c %d", &sig, &size);
  FillRecord(static_cast<BYTE>(sig), static_cast<WORD>(size));
  StartIDE(&g_record);
}

void VerbLogo(Call& c) {
  const std::string rest = c.Rest();
  g_showLogo = static_cast<BYTE>(std::atoi(rest.c_str()));
}

void VerbCommand(Call& c) {
  const std::string rest = c.Rest();
  std::istringstream parts(rest);
  int id = 0, notify = 0;
  parts >> id;
  if (parts.peek() == ':') {
    parts.get();
    parts >> notify;
  }
  std::string text;
  std::getline(parts, text);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  LRESULT r = SendMessageA(g_main, WM_COMMAND, MAKEWPARAM(id, notify), text.empty() ? 0 : reinterpret_cast<LPARAM>(text.c_str()));
  Line("command %d -> %ld", id, static_cast<long>(r));
}

void VerbPost(Call& c) {
  const std::string rest = c.Rest();
  PostMessageA(g_main, WM_COMMAND, static_cast<WPARAM>(std::atoi(rest.c_str())), 0);
}

void VerbMarker(Call& c) {
  PostMessageA(g_main, WM_APP + 7, 0, 0);
}

void VerbQuit(Call& c) {
  const std::string rest = c.Rest();
  PostQuitMessage(std::atoi(rest.c_str()));
}

void VerbMenu(Call& c) {
  const std::string rest = c.Rest();
  std::istringstream parts(rest);
  std::string out;
  UINT id;
  while (parts >> id) out += " " + std::to_string(id) + ":" + MenuState(id);
  Line("menu%s", out.c_str());
}

void VerbOpen(Call& c) {
  const std::string rest = c.Rest();
  Line("open -> %d", OpenProjectObject(rest.c_str(), nullptr));
}

void VerbMode(Call& c) {
  Line("mode %d", GetKelmMode());
}

void VerbSetmode(Call& c) {
  const std::string rest = c.Rest();
  SetKelmMode(std::atoi(rest.c_str()));
}

void VerbClearmode(Call& c) {
  const std::string rest = c.Rest();
  ClearKelmMode(std::atoi(rest.c_str()));
}

void VerbIdle(Call& c) {
  Line("idle -> %d", OnIdlePreloadBuildDLLs(0));
}

void VerbSleep(Call& c) {
  const std::string rest = c.Rest();
  pf::clock::Advance(std::strtoull(rest.c_str(), nullptr, 10));
}

void VerbAnswer(Call& c) {
  const std::string rest = c.Rest();
  g_answers.push_back(std::atoi(rest.c_str()));
}

void VerbAccel(Call& c) {
  const std::string rest = c.Rest();
  g_accel = std::atoi(rest.c_str()) ? reinterpret_cast<HACCEL>(1) : nullptr;
}

void VerbTool(Call& c) {
  const std::string rest = c.Rest();
  std::istringstream parts(rest);
  std::string row, path;
  parts >> row >> path;
  tToolRow* r = _FindDll(row.c_str());
  HMODULE m = LoadLibraryA(path.c_str());
  if (!r || !m) {
    Line("tool %s: not loaded", row.c_str());
    return;
  }
  r->module = m;
  r->entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(m, r->entryName));
  r->version = reinterpret_cast<tToolVersionProc>(GetProcAddress(m, r->versionName));
}

void VerbLogoQuery(Call& c) {
  HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
  if (!logo) {
    Line("logo: none");
  } else {
    RECT r;
    GetWindowRect(logo, &r);
    char title[128] = "";
    GetWindowTextA(logo, title, sizeof title);
    Line("logo: \"%s\" %ldx%ld %s%s", title, static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top), IsWindowVisible(logo) ? "visible" : "hidden",
         GetFocus() == logo ? " focused" : "");
  }
}

void VerbSnapshot(Call& c) {
  const std::string rest = c.Rest();
  HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
  std::string file = atrium::standin::Environment("SNAPSHOTS") + "/" + rest;
  Line("snapshot %s", logo && pf::uidriver::SnapshotWindow(logo, file) ? "written" : "failed");
}

void VerbClickLogo(Call& c) {
  HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
  if (logo) pf::uidriver::Click(pf::uidriver::ClientPoint(logo, 10, 10));
}

void VerbShift(Call& c) {
  const std::string rest = c.Rest();
  if (rest == "down")
    pf::uidriver::KeyDown(VK_SHIFT);
  else
    pf::uidriver::KeyUp(VK_SHIFT);
}

void VerbExtmake(Call& c) {
  const std::string rest = c.Rest();
  // extmake DIR|LINE: the project builds with the external make program LINE run in DIR.
  std::string dir = rest.substr(0, rest.find('|'));
  std::string make = rest.find('|') == std::string::npos ? "" : rest.substr(rest.find('|') + 1);
  tagOPTION_SET* set = roster::Options().current;
  set->opt.make.makeMode = 1;
  set->var.SetText(varopt::kMakeCommand, make.c_str());
  set->var.SetText(varopt::kMakeDirectory, dir.c_str());
}

void VerbDebug(Call& c) {
  const std::string rest = c.Rest();
  g_debugActive = static_cast<BYTE>(std::atoi(rest.c_str()));
}

void VerbAtom(Call& c) {
  const std::string rest = c.Rest();
  // atom MSG TEXT (atomw MSG WP TEXT): sent with a global atom naming TEXT, deleted after.
  std::string number = rest.substr(0, rest.find(' '));
  std::string text = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
  WPARAM wp = 0;
  if (c.verb() == "atomw") {
    wp = std::strtoul(text.c_str(), nullptr, 0);
    text = text.find(' ') == std::string::npos ? "" : text.substr(text.find(' ') + 1);
  }
  ATOM atom = GlobalAddAtomA(text.c_str());
  LRESULT r = SendMessageA(g_main, static_cast<UINT>(std::strtoul(number.c_str(), nullptr, 0)), wp, atom);
  GlobalDeleteAtom(atom);
  Line("%s -> %ld", number.c_str(), static_cast<long>(r));
}

void VerbGblock(Call& c) {
  const std::string rest = c.Rest();
  // gblock MSG TEXT: sent with a fixed global block holding TEXT (the receiver frees it).
  std::string number = rest.substr(0, rest.find(' '));
  std::string text = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.size() + 1);
  std::memcpy(block, text.c_str(), text.size() + 1);
  LRESULT r = SendMessageA(g_main, static_cast<UINT>(std::strtoul(number.c_str(), nullptr, 0)), 0, reinterpret_cast<LPARAM>(block));
  Line("%s -> %ld", number.c_str(), static_cast<long>(r));
}

void VerbSend(Call& c) {
  const std::string rest = c.Rest();
  std::istringstream parts(rest);
  std::string number;
  unsigned long wp = 0, lp = 0;
  parts >> number >> wp >> lp;
  LRESULT r = SendMessageA(g_main, static_cast<UINT>(std::strtoul(number.c_str(), nullptr, 0)), wp, static_cast<LPARAM>(lp));
  Line("%s -> %ld", number.c_str(), static_cast<long>(r));
}

void VerbMembers(Call& c) {
  std::string out;
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE()) {
    char* name = nullptr;
    std::memcpy(&name, node, sizeof name);
    if (name) out += std::string(" ") + BASEOF(name);
  }
  Line("members%s", out.c_str());
}

void VerbDialog(Call& c) {
  const std::string rest = c.Rest();
  // dialog CAPTION|ID|TEXT|BUTTON [SNAPSHOT]: the next dialog of that caption gets TEXT in
  // control ID (none when ID is 0), is photographed and ended with BUTTON.
  std::vector<std::string> f;
  std::string part;
  std::istringstream parts(rest);
  while (std::getline(parts, part, '|')) f.push_back(part);
  f.resize(5);
  std::string snapshotFile = f[4].empty() ? "" : atrium::standin::Environment("SNAPSHOTS") + "/" + f[4];
  pf::uidriver::AnswerDialog(f[0], [f, snapshotFile](HWND dlg) {
    char shown[800] = "";
    int id = std::atoi(f[1].c_str());
    if (id) GetDlgItemTextA(dlg, id, shown, sizeof shown);
    Line("dialog \"%s\" shows \"%s\"", f[0].c_str(), shown);
    if (id) SetDlgItemTextA(dlg, id, f[2].c_str());
    if (!snapshotFile.empty()) Line("snapshot %s", pf::uidriver::SnapshotWindow(dlg, snapshotFile) ? "written" : "failed");
    // BUTTON may name several controls, clicked in order ("1007+1").
    std::istringstream buttons(f[3]);
    for (std::string b; std::getline(buttons, b, '+');) pf::uidriver::ClickItem(dlg, std::atoi(b.c_str()));
  });
}

void VerbSteps(Call& c) {
  const std::string rest = c.Rest();
  std::vector<std::string> steps;
  for (pf::hostkit::ScriptLine step; c.NextLine(step);) {
    std::string text = step.text.substr(step.text.find_first_not_of(" \t"));
    if (text == "end") break;
    // A step is checked now, not when the dialog comes.
    static const char* const kSteps[] = {"pick", "ctrlpick", "double", "type", "click", "enter", "list", "state", "snapshot"};
    const std::string verb = pf::hostkit::VerbOf(text);
    if (std::find(std::begin(kSteps), std::end(kSteps), verb) == std::end(kSteps))
      return c.Fail("unknown step \"" + verb + "\" in line " + std::to_string(step.number));
    steps.push_back(Expanded(text));
  }
  pf::uidriver::AnswerDialog(rest, [steps](HWND dlg) {
    for (const std::string& step : steps)
      if (IsWindow(dlg)) DialogStep(dlg, step);
  });
}

void VerbBuildorder(Call& c) {
  const INT_PTR answer = DialogBoxParamA(GetModuleHandleA("concierge"), "DLG_ORDER", g_main, OrderMsgProc, 0);
  std::string out;
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE())
    if (node->name) out += std::string(" ") + BASEOF(node->name) + "=" + std::to_string(node->makeStep);
  Line("build order -> %d, steps%s", static_cast<int>(answer), out.c_str());
}

void VerbLinkorder(Call& c) {
  const std::string rest = c.Rest();
  std::vector<std::string> f;
  std::string part;
  std::istringstream parts(rest);
  while (std::getline(parts, part, '|')) f.push_back(part);
  f.resize(3);
  auto block = [](const std::string& names) -> char* {
    if (names.empty()) return nullptr;
    std::string b = names;
    for (char& c : b)
      if (c == ',') c = '\0';
    char* made = static_cast<char*>(std::calloc(b.size() + 2, 1));
    std::memcpy(made, b.data(), b.size());
    return made;
  };
  auto shown = [](const char* b) {
    if (!b) return std::string("(none)");
    std::string out;
    for (const char* p = b; *p; p += std::strlen(p) + 1) out += (out.empty() ? "" : ",") + std::string(p);
    return out;
  };
  LinkOrderCopies copies{block(f[0]), block(f[1]), ""};
  lstrcpynA(copies.prepended, f[2].c_str(), sizeof copies.prepended);
  const INT_PTR answer = DialogBoxParamA(GetModuleHandleA("concierge"), "DLGLINKORDER", g_main, LinkOrderDlgProc,
                                         reinterpret_cast<LPARAM>(&copies));
  Line("link order -> %d, libraries %s, objects %s, prepended \"%s\"", static_cast<int>(answer),
       shown(copies.libraryOrder).c_str(), shown(copies.objectOrder).c_str(), copies.prepended);
  std::free(copies.libraryOrder);
  std::free(copies.objectOrder);
}

void VerbNewproject(Call& c) {
  const std::string rest = c.Rest();
  std::istringstream parts(rest);
  std::string path;
  int type = 0;
  parts >> path >> type;
  char made[MAX_PATH];
  lstrcpynA(made, path.c_str(), sizeof made);
  SETPROJECTOPTIONS(type, 0);
  int ok = CREATENEWPROJECT(made, 0, 1, 1, 1, 0);
  for (std::string file; parts >> file;) ok = ok && ADDPROJECTFILE(file.c_str());
  UPDATEPROJECT();
  CLOSECURRENTPROJECT(0);
  Line("newproject %s", ok ? "made" : "failed");
}

void VerbCreate(Call& c) {
  const std::string rest = c.Rest();
  char made[MAX_PATH];
  lstrcpynA(made, rest.c_str(), sizeof made);
  Line("create -> %d", CREATENEWPROJECT(made, 0, 0, 0, 1, 0));
}

void VerbEnvflags(Call& c) {
  const std::string rest = c.Rest();
  g_envFlags[0] = static_cast<BYTE>(std::atoi(rest.c_str()));
}

void VerbRegvalue(Call& c) {
  const std::string rest = c.Rest();
  const std::string key = rest.substr(0, rest.find(' '));
  const std::string value = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
  Line("regvalue %s", RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size())) == ERROR_SUCCESS ? "set" : "failed");
}

void VerbSender(Call& c) {
  const std::string rest = c.Rest();
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program = self;
  program = program.substr(0, program.find_last_of('\\') + 1) + "svcsender";
  std::string line = "\"" + program + "\" " + rest;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    Line("sender: not started");
    return;
  }
  // The host answers the sender's messages while it waits; what they post stays queued until
  // the script pumps, so that each run shows the same order.
  MSG none;
  for (int i = 0; i < 2000 && WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT; ++i)
    PeekMessageA(&none, nullptr, WM_APP + 0x3F00, WM_APP + 0x3F00, PM_NOREMOVE);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 98);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  Line("sender exit %lu", static_cast<unsigned long>(code));
}

void VerbPartner(Call& c) {
  WNDCLASSA pc{};
  pc.lpfnWndProc = PartnerProc;
  pc.hInstance = GetModuleHandleA(nullptr);
  pc.lpszClassName = "ServiceHostPartner";
  RegisterClassA(&pc);
  HWND partner = CreateWindowExA(0, "ServiceHostPartner", "Partner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, pc.hInstance, nullptr);
  SendMessageA(g_main, 0x801, reinterpret_cast<WPARAM>(partner), 0);
}

void VerbPump(Call& c) {
  PumpAll();
}

void VerbWrite(Call& c) {
  const std::string rest = c.Rest();
  std::string name = rest.substr(0, rest.find(' '));
  std::string text = rest.find(' ') == std::string::npos ? "" : pf::hostkit::Unescape(rest.substr(rest.find(' ') + 1));
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (f != INVALID_HANDLE_VALUE) {
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
  }
}

void VerbRemove(Call& c) {
  const std::string rest = c.Rest();
  DeleteFileA(rest.c_str());
}

void VerbExists(Call& c) {
  const std::string rest = c.Rest();
  Line("%s %s", rest.c_str(), GetFileAttributesA(rest.c_str()) == INVALID_FILE_ATTRIBUTES ? "missing" : "exists");
}

void VerbShow(Call& c) {
  const std::string rest = c.Rest();
  std::ifstream file;
  HANDLE f = CreateFileA(rest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    Line("%s missing", rest.c_str());
    return;
  }
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(f);
  std::istringstream lines(text);
  std::string l;
  while (std::getline(lines, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Another program's session transcript: its class-library window classes carry handles.
    l = std::regex_replace(l, std::regex("Afx:[0-9a-fA-F:]+"), "Afx:*");
    Line("| %s", l.c_str());
  }
}

void VerbWaitfile(Call& c) {
  const std::string rest = c.Rest();
  // A file another program writes holds a text: waited for in real time (at most 10 s).
  const std::size_t blank = rest.find(' ');
  const std::string name = rest.substr(0, blank), wanted = blank == std::string::npos ? "" : rest.substr(blank + 1);
  bool done = false;
  for (int i = 0; i < 1000 && !done; ++i) {
    HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string text;
    if (f != INVALID_HANDLE_VALUE) {
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
      CloseHandle(f);
    }
    done = text.find(wanted) != std::string::npos;
    if (!done) {
      PumpAll();
      Sleep(10);
    }
  }
  Line("%s %s", name.c_str(), done ? "holds the text" : "did not hold the text in time");
}

void VerbWaitwindow(Call& c) {
  const std::string rest = c.Rest();
  // Another program's window: waited for in real time (at most 10 s), pumping meanwhile.
  const bool present = c.verb() == "waitwindow";
  bool done = false;
  for (int i = 0; i < 1000 && !done; ++i) {
    done = (FindWindowA(nullptr, rest.c_str()) != nullptr) == present;
    if (!done) {
      PumpAll();
      Sleep(10);
    }
  }
  Line("window \"%s\" %s", rest.c_str(), done ? (present ? "found" : "gone") : "did not change in time");
}

void VerbSetenv(Call& c) {
  const std::string rest = c.Rest();
  const std::size_t eq = rest.find('=');
  if (eq != std::string::npos) SetEnvironmentVariableA(rest.substr(0, eq).c_str(), rest.substr(eq + 1).c_str());
}

void VerbResexit(Call& c) {
  Line("ResourceEditorExit -> %d", ResourceEditorExit());
}

void VerbResquery(Call& c) {
  Line("ResourceEditorQueryOpen -> %d", ResourceEditorQueryOpen());
}

void VerbResflush(Call& c) {
  ResourceEditorFlushFile(0);
}

void VerbExit(Call& c) {
  Line("ExitIDE -> %d", ExitIDE());
  FreeIDEResources();
}
// The verbs of a script (the list at the top of this file says what each does).
const pf::hostkit::VerbTable& Verbs() {
  using pf::hostkit::kAnyWords;
  static const pf::hostkit::VerbTable verbs({
      {"start", "start [SIGNATURE SIZE]", 0, 2, VerbStart},
      {"logo", "logo 0|1", 1, 1, VerbLogo},
      {"logo?", "logo?", 0, 0, VerbLogoQuery},
      {"snapshot", "snapshot FILE", 1, 1, VerbSnapshot},
      {"click-logo", "click-logo", 0, 0, VerbClickLogo},
      {"command", "command ID[:CODE] [TEXT]", 1, kAnyWords, VerbCommand},
      {"post", "post ID", 1, 1, VerbPost},
      {"marker", "marker", 0, 0, VerbMarker},
      {"quit", "quit [N]", 0, 1, VerbQuit},
      {"menu", "menu ID...", 1, kAnyWords, VerbMenu},
      {"open", "open PATH", 1, kAnyWords, VerbOpen},
      {"mode", "mode", 0, 0, VerbMode},
      {"setmode", "setmode N", 1, 1, VerbSetmode},
      {"clearmode", "clearmode N", 1, 1, VerbClearmode},
      {"idle", "idle", 0, 0, VerbIdle},
      {"sleep", "sleep MS", 1, 1, VerbSleep},
      {"answer", "answer ID", 1, 1, VerbAnswer},
      {"accel", "accel 0|1", 1, 1, VerbAccel},
      {"debug", "debug 0|1", 1, 1, VerbDebug},
      {"envflags", "envflags N", 1, 1, VerbEnvflags},
      {"shift", "shift down|up", 1, 1, VerbShift},
      {"tool", "tool ROW PATH", 2, 2, VerbTool},
      {"extmake", "extmake DIR|LINE", 1, kAnyWords, VerbExtmake},
      {"atom", "atom MSG TEXT", 1, kAnyWords, VerbAtom},
      {"atomw", "atomw MSG WP TEXT", 2, kAnyWords, VerbAtom},
      {"gblock", "gblock MSG TEXT", 1, kAnyWords, VerbGblock},
      {"send", "send MSG WP LP", 1, 3, VerbSend},
      {"members", "members", 0, 0, VerbMembers},
      {"dialog", "dialog CAPTION|ID|TEXT|BUTTON[|SNAPSHOT]", 1, kAnyWords, VerbDialog},
      {"steps", "steps CAPTION (then the steps, up to \"end\")", 1, kAnyWords, VerbSteps},
      {"buildorder", "buildorder", 0, 0, VerbBuildorder},
      {"linkorder", "linkorder LIBS|OBJS|TEXT", 1, kAnyWords, VerbLinkorder},
      {"newproject", "newproject PATH TYPE [FILE...]", 2, kAnyWords, VerbNewproject},
      {"create", "create PATH", 1, kAnyWords, VerbCreate},
      {"regvalue", "regvalue KEY VALUE", 1, kAnyWords, VerbRegvalue},
      {"sender", "sender ARGS", 0, kAnyWords, VerbSender},
      {"partner", "partner", 0, 0, VerbPartner},
      {"pump", "pump", 0, 0, VerbPump},
      {"write", "write FILE TEXT", 1, kAnyWords, VerbWrite},
      {"remove", "remove FILE", 1, kAnyWords, VerbRemove},
      {"exists", "exists FILE", 1, kAnyWords, VerbExists},
      {"show", "show FILE", 1, kAnyWords, VerbShow},
      {"waitfile", "waitfile FILE TEXT", 1, kAnyWords, VerbWaitfile},
      {"waitwindow", "waitwindow TITLE", 1, kAnyWords, VerbWaitwindow},
      {"waitgone", "waitgone TITLE", 1, kAnyWords, VerbWaitwindow},
      {"setenv", "setenv NAME=VALUE", 1, kAnyWords, VerbSetenv},
      {"resexit", "resexit", 0, 0, VerbResexit},
      {"resquery", "resquery", 0, 0, VerbResquery},
      {"resflush", "resflush", 0, 0, VerbResflush},
      {"exit", "exit", 0, 0, VerbExit},
  });
  return verbs;
}

// Runs the script: each line is written as it stands, then runs with its %NAME%s expanded. A line
// the table refuses ends the run.
pf::Status Run(std::istream& in, std::string_view name) {
  pf::hostkit::ScriptSteps steps;
  steps.before = [](const pf::hostkit::ScriptLine& line) { Line("> %s", line.text.c_str()); };
  steps.expand = Expanded;
  return pf::hostkit::RunScript(in, name, Verbs(), steps);
}

// A line of the services' record of the calls made into them (their entry points' names).
bool IsReceivedCall(const std::string& line) {
  static const char* const kEntries[] = {"StartIDE ", "OnIdlePreloadBuildDLLs ", "ExitIDE", "BuildCancelled ",
                                         "ResourceEditorExit", "FreeIDEResources", "OldIDEWndProc ", "SetProjectCmds ",
                                         "ProjectCmdsOff", "MakeUpAll", "MakeUpAllEx ", "setPromptForBuildAtRun ",
                                         "ShowIDELogo ", "OpenNewSrcWindow ", "OpenNewSrcWindowEx ", "StopBuildClient"};
  const std::string prefix = "concierge: ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string rest = line.substr(prefix.size());
  for (const char* e : kEntries) {
    const std::string name = e;
    if (name.back() == ' ' ? rest.rfind(name, 0) == 0 : rest == name) return true;
  }
  return false;
}

}  // namespace servicehost

int main(int argc, char** argv) {
  using namespace servicehost;
  // The transcript: every line of this host and of the libraries, in order, in one file.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string log = std::string(temp) + "servicehost-" + std::to_string(GetCurrentProcessId()) + ".log";
  DeleteFileA(log.c_str());
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", log.c_str());
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  g_start = cwd;

  pf::user::SetUnansweredMessageBoxHandler([](const std::string& caption, const std::string& text, UINT type) {
    int id = 0;
    if (!g_answers.empty()) {
      id = g_answers.front();
      g_answers.pop_front();
    }
    Line("box \"%s\" \"%s\" 0x%x -> %d", caption.c_str(), text.c_str(), type, id);
    if (id) return id;
    UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
  });

  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ServiceHostMain";
  RegisterClassA(&wc);
  g_main = CreateWindowExA(0, "ServiceHostMain", "Service host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 400, nullptr, MakeMenu(),
                           wc.hInstance, nullptr);
  ShowWindow(g_main, SW_SHOW);

  std::ifstream script;
  if (argc > 1) script.open(argv[1]);
  if (argc > 1 && !script) {
    std::fprintf(stderr, "servicehost: cannot read %s\n", argv[1]);
    return 2;
  }
  const pf::Status ran = Run(argc > 1 ? static_cast<std::istream&>(script) : std::cin, argc > 1 ? argv[1] : "(input)");
  if (!ran) Line("error: %s", ran.error().message.c_str());
  DestroyWindow(g_main);

  // The transcript with the start folder shown as "<cwd>".
  std::string all;
  HANDLE f = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) all.append(buf, got);
    CloseHandle(f);
  }
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string bin = self;
  bin = bin.substr(0, bin.find_last_of('\\') == std::string::npos ? 0 : bin.find_last_of('\\'));
  // The start folder in any case (the services upper-case the paths they open), also as a
  // session transcript spells it (backslashes doubled) and as a file address does ("C|/WORK/...");
  // the programs' folder (where the services find the programs they start beside this one).
  pf::hostkit::Transcript out(std::cout);
  std::string url = g_start;
  for (char& c : url) c = c == '\\' ? '/' : c == ':' ? '|' : c;
  out.Name(g_start, "<cwd>", pf::hostkit::Transcript::kAnyCase);
  out.Name(url, "<cwd>", pf::hostkit::Transcript::kAnyCase);
  out.Name(bin, "<bin>", pf::hostkit::Transcript::kAnyCase);
  std::istringstream in(all);
  for (std::string l; std::getline(in, l);) {
    // The editor bridge's own record of the calls the services trace themselves.
    if (l.rfind("liaison: ", 0) == 0) continue;
    // The services' record of the calls made into them, kept for the main program's tests: this
    // host shows each of its own calls already.
    if (IsReceivedCall(l)) continue;
    out.Line(l);
  }
  out.Flush();
  DeleteFileA(log.c_str());
  if (!ran) {
    std::fprintf(stderr, "servicehost: %s\n", ran.error().message.c_str());
    return 2;
  }
  return 0;
}
