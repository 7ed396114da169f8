// servicehost: plays the main window for the environment services. It makes a main window with a
// menu holding the services' commands, hands the services a record whose callbacks print their
// calls, routes the window's commands and private messages to the services as the main program
// does, and runs a script. Every line (its own, the services' and the editor bridge's calls) goes,
// in order, to one transcript on standard output.
//
// Commands, one per line, from the script named by the first argument; "#" starts a comment:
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
//   show FILE | exists FILE | write FILE TEXT (\n for line breaks) | remove FILE
//   extmake DIR|LINE         the project builds with the external make program LINE run in DIR
//   waitwindow TITLE | waitgone TITLE   another program's window appears or goes (real time, bounded)
//   waitfile FILE TEXT       a file another program writes holds TEXT (real time, bounded)
//   setenv NAME=VALUE        an environment variable of this host (and of the programs it starts)
//   resexit | resquery | resflush   ResourceEditorExit, ResourceEditorQueryOpen, ResourceEditorFlushFile
//   exit                     ExitIDE then FreeIDEResources
#include <windows.h>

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
  char text[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("host", text, false);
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
  r.pfnGetIniDir = GetIniDir;
  r.pUiSettings = g_envFlags;
}

const char* MenuState(UINT id) {
  HMENU menu = GetMenu(g_main);
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  if (state == 0xFFFFFFFF) return "absent";
  return (state & MF_GRAYED) ? "greyed" : "enabled";
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// %NAME% replaced by the environment variable's value.
std::string Expanded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
    if (end == std::string::npos) {
      out += text[i];
      continue;
    }
    out += atrium::standin::Environment(text.substr(i + 1, end - i - 1).c_str());
    i = end;
  }
  return out;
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

void Run(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Line("> %s", line.c_str());
    line = Expanded(line);
    std::string cmd = line.substr(0, line.find(' '));
    std::string rest = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (cmd == "start") {
      char sig = 'E';
      int size = atrium::kIdeServicesSize;
      if (!rest.empty()) std::sscanf(rest.c_str(), " %c %d", &sig, &size);
      FillRecord(static_cast<BYTE>(sig), static_cast<WORD>(size));
      StartIDE(&g_record);
    } else if (cmd == "logo") {
      g_showLogo = static_cast<BYTE>(std::atoi(rest.c_str()));
    } else if (cmd == "command") {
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
    } else if (cmd == "post") {
      PostMessageA(g_main, WM_COMMAND, static_cast<WPARAM>(std::atoi(rest.c_str())), 0);
    } else if (cmd == "marker") {
      PostMessageA(g_main, WM_APP + 7, 0, 0);
    } else if (cmd == "quit") {
      PostQuitMessage(std::atoi(rest.c_str()));
    } else if (cmd == "menu") {
      std::istringstream parts(rest);
      std::string out;
      UINT id;
      while (parts >> id) out += " " + std::to_string(id) + ":" + MenuState(id);
      Line("menu%s", out.c_str());
    } else if (cmd == "open") {
      Line("open -> %d", OpenProjectObject(rest.c_str(), nullptr));
    } else if (cmd == "mode") {
      Line("mode %d", GetKelmMode());
    } else if (cmd == "setmode") {
      SetKelmMode(std::atoi(rest.c_str()));
    } else if (cmd == "clearmode") {
      ClearKelmMode(std::atoi(rest.c_str()));
    } else if (cmd == "idle") {
      Line("idle -> %d", OnIdlePreloadBuildDLLs(0));
    } else if (cmd == "sleep") {
      pf::clock::Advance(std::strtoull(rest.c_str(), nullptr, 10));
    } else if (cmd == "answer") {
      g_answers.push_back(std::atoi(rest.c_str()));
    } else if (cmd == "accel") {
      g_accel = std::atoi(rest.c_str()) ? reinterpret_cast<HACCEL>(1) : nullptr;
    } else if (cmd == "tool") {
      std::istringstream parts(rest);
      std::string row, path;
      parts >> row >> path;
      tToolRow* r = _FindDll(row.c_str());
      HMODULE m = LoadLibraryA(path.c_str());
      if (!r || !m) {
        Line("tool %s: not loaded", row.c_str());
        continue;
      }
      r->module = m;
      r->entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(m, r->entryName));
      r->version = reinterpret_cast<tToolVersionProc>(GetProcAddress(m, r->versionName));
    } else if (cmd == "logo?") {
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
    } else if (cmd == "snapshot") {
      HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
      std::string file = atrium::standin::Environment("SNAPSHOTS") + "/" + rest;
      Line("snapshot %s", logo && pf::uidriver::SnapshotWindow(logo, file) ? "written" : "failed");
    } else if (cmd == "click-logo") {
      HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr);
      if (logo) pf::uidriver::Click(pf::uidriver::ClientPoint(logo, 10, 10));
    } else if (cmd == "shift") {
      if (rest == "down")
        pf::uidriver::KeyDown(VK_SHIFT);
      else
        pf::uidriver::KeyUp(VK_SHIFT);
    } else if (cmd == "extmake") {
      // extmake DIR|LINE: the project builds with the external make program LINE run in DIR.
      std::string dir = rest.substr(0, rest.find('|'));
      std::string make = rest.find('|') == std::string::npos ? "" : rest.substr(rest.find('|') + 1);
      tagOPTION_SET* set = roster::Options().current;
      set->opt.make.makeMode = 1;
      set->var.SetText(varopt::kMakeCommand, make.c_str());
      set->var.SetText(varopt::kMakeDirectory, dir.c_str());
    } else if (cmd == "debug") {
      g_debugActive = static_cast<BYTE>(std::atoi(rest.c_str()));
    } else if (cmd == "atom" || cmd == "atomw") {
      // atom MSG TEXT (atomw MSG WP TEXT): sent with a global atom naming TEXT, deleted after.
      std::string number = rest.substr(0, rest.find(' '));
      std::string text = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
      WPARAM wp = 0;
      if (cmd == "atomw") {
        wp = std::strtoul(text.c_str(), nullptr, 0);
        text = text.find(' ') == std::string::npos ? "" : text.substr(text.find(' ') + 1);
      }
      ATOM atom = GlobalAddAtomA(text.c_str());
      LRESULT r = SendMessageA(g_main, static_cast<UINT>(std::strtoul(number.c_str(), nullptr, 0)), wp, atom);
      GlobalDeleteAtom(atom);
      Line("%s -> %ld", number.c_str(), static_cast<long>(r));
    } else if (cmd == "gblock") {
      // gblock MSG TEXT: sent with a fixed global block holding TEXT (the receiver frees it).
      std::string number = rest.substr(0, rest.find(' '));
      std::string text = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
      HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.size() + 1);
      std::memcpy(block, text.c_str(), text.size() + 1);
      LRESULT r = SendMessageA(g_main, static_cast<UINT>(std::strtoul(number.c_str(), nullptr, 0)), 0, reinterpret_cast<LPARAM>(block));
      Line("%s -> %ld", number.c_str(), static_cast<long>(r));
    } else if (cmd == "send") {
      std::istringstream parts(rest);
      std::string number;
      unsigned long wp = 0, lp = 0;
      parts >> number >> wp >> lp;
      LRESULT r = SendMessageA(g_main, static_cast<UINT>(std::strtoul(number.c_str(), nullptr, 0)), wp, static_cast<LPARAM>(lp));
      Line("%s -> %ld", number.c_str(), static_cast<long>(r));
    } else if (cmd == "members") {
      std::string out;
      for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE()) {
        char* name = nullptr;
        std::memcpy(&name, node, sizeof name);
        if (name) out += std::string(" ") + BASEOF(name);
      }
      Line("members%s", out.c_str());
    } else if (cmd == "dialog") {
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
    } else if (cmd == "steps") {
      std::vector<std::string> steps;
      for (std::string step; std::getline(in, step);) {
        if (!step.empty() && step.back() == '\r') step.pop_back();
        while (!step.empty() && step[0] == ' ') step.erase(0, 1);
        if (step == "end") break;
        if (!step.empty() && step[0] != '#') steps.push_back(Expanded(step));
      }
      pf::uidriver::AnswerDialog(rest, [steps](HWND dlg) {
        for (const std::string& step : steps)
          if (IsWindow(dlg)) DialogStep(dlg, step);
      });
    } else if (cmd == "buildorder") {
      const INT_PTR answer = DialogBoxParamA(GetModuleHandleA("concierge"), "DLG_ORDER", g_main, OrderMsgProc, 0);
      std::string out;
      for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE())
        if (node->name) out += std::string(" ") + BASEOF(node->name) + "=" + std::to_string(node->makeStep);
      Line("build order -> %d, steps%s", static_cast<int>(answer), out.c_str());
    } else if (cmd == "linkorder") {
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
    } else if (cmd == "newproject") {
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
    } else if (cmd == "create") {
      char made[MAX_PATH];
      lstrcpynA(made, rest.c_str(), sizeof made);
      Line("create -> %d", CREATENEWPROJECT(made, 0, 0, 0, 1, 0));
    } else if (cmd == "envflags") {
      g_envFlags[0] = static_cast<BYTE>(std::atoi(rest.c_str()));
    } else if (cmd == "regvalue") {
      const std::string key = rest.substr(0, rest.find(' '));
      const std::string value = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
      Line("regvalue %s", RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size())) == ERROR_SUCCESS ? "set" : "failed");
    } else if (cmd == "sender") {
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
        continue;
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
    } else if (cmd == "partner") {
      WNDCLASSA pc{};
      pc.lpfnWndProc = PartnerProc;
      pc.hInstance = GetModuleHandleA(nullptr);
      pc.lpszClassName = "ServiceHostPartner";
      RegisterClassA(&pc);
      HWND partner = CreateWindowExA(0, "ServiceHostPartner", "Partner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, pc.hInstance, nullptr);
      SendMessageA(g_main, 0x801, reinterpret_cast<WPARAM>(partner), 0);
    } else if (cmd == "pump") {
      PumpAll();
    } else if (cmd == "write") {
      std::string name = rest.substr(0, rest.find(' '));
      std::string text = rest.find(' ') == std::string::npos ? "" : Unescape(rest.substr(rest.find(' ') + 1));
      HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD written = 0;
      if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(f);
      }
    } else if (cmd == "remove") {
      DeleteFileA(rest.c_str());
    } else if (cmd == "exists") {
      Line("%s %s", rest.c_str(), GetFileAttributesA(rest.c_str()) == INVALID_FILE_ATTRIBUTES ? "missing" : "exists");
    } else if (cmd == "show") {
      std::ifstream file;
      HANDLE f = CreateFileA(rest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (f == INVALID_HANDLE_VALUE) {
        Line("%s missing", rest.c_str());
        continue;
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
    } else if (cmd == "waitfile") {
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
    } else if (cmd == "waitwindow" || cmd == "waitgone") {
      // Another program's window: waited for in real time (at most 10 s), pumping meanwhile.
      const bool present = cmd == "waitwindow";
      bool done = false;
      for (int i = 0; i < 1000 && !done; ++i) {
        done = (FindWindowA(nullptr, rest.c_str()) != nullptr) == present;
        if (!done) {
          PumpAll();
          Sleep(10);
        }
      }
      Line("window \"%s\" %s", rest.c_str(), done ? (present ? "found" : "gone") : "did not change in time");
    } else if (cmd == "setenv") {
      const std::size_t eq = rest.find('=');
      if (eq != std::string::npos) SetEnvironmentVariableA(rest.substr(0, eq).c_str(), rest.substr(eq + 1).c_str());
    } else if (cmd == "resexit") {
      Line("ResourceEditorExit -> %d", ResourceEditorExit());
    } else if (cmd == "resquery") {
      Line("ResourceEditorQueryOpen -> %d", ResourceEditorQueryOpen());
    } else if (cmd == "resflush") {
      ResourceEditorFlushFile(0);
    } else if (cmd == "exit") {
      Line("ExitIDE -> %d", ExitIDE());
      FreeIDEResources();
    } else {
      Line("unknown command %s", cmd.c_str());
    }
  }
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
  Run(argc > 1 ? static_cast<std::istream&>(script) : std::cin);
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
  std::istringstream in(all);
  std::string l;
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string bin = self;
  bin = bin.substr(0, bin.find_last_of('\\') == std::string::npos ? 0 : bin.find_last_of('\\'));
  for (char& c : bin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (std::getline(in, l)) {
    // The editor bridge's own record of the calls the services trace themselves.
    if (l.rfind("liaison: ", 0) == 0) continue;
    // The services' record of the calls made into them, kept for the main program's tests: this
    // host shows each of its own calls already.
    if (IsReceivedCall(l)) continue;
    // The start folder in any case (the services upper-case the paths they open).
    std::string upper = l, start = g_start;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t at = 0; !start.empty() && (at = upper.find(start, at)) != std::string::npos;) {
      l.replace(at, start.size(), "<cwd>");
      upper.replace(at, start.size(), "<CWD>");
      at += 5;
    }
    // The start folder as a session transcript spells it (backslashes doubled).
    std::string doubled;
    for (char c : start) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    for (std::size_t at = 0; doubled != start && (at = upper.find(doubled, at)) != std::string::npos;) {
      l.replace(at, doubled.size(), "<cwd>");
      upper.replace(at, doubled.size(), "<CWD>");
      at += 5;
    }
    // The start folder as a file address spells it ("C|/WORK/...").
    std::string url = start;
    for (char& c : url) c = c == '\\' ? '/' : c == ':' ? '|' : c;
    for (std::size_t at = 0; !url.empty() && (at = upper.find(url, at)) != std::string::npos;) {
      l.replace(at, url.size(), "<cwd>");
      upper.replace(at, url.size(), "<CWD>");
      at += 5;
    }
    // The programs' folder (where the services find the programs they start beside this one).
    for (std::size_t at = 0; !bin.empty() && (at = upper.find(bin, at)) != std::string::npos;) {
      l.replace(at, bin.size(), "<bin>");
      upper.replace(at, bin.size(), "<BIN>");
      at += 5;
    }
    std::printf("%s\n", l.c_str());
  }
  DeleteFileA(log.c_str());
  return 0;
}
