// roster-drv: drives the project manager's exports from commands on stdin, one per line, and
// prints results, message boxes and status texts on stdout. Boxes are answered from the script
// ("ANSWER <id>" queues the answer of the next box; without one a box takes its first button).
//
//   SETPROJECTOPTIONS <type> <set>      ALTERPROJECTOPTIONS <type> <set>     UPDATEVARIABLEOPTIONS
//   SETCURRENTOPTIONINDEX <i>           GET <member>   SET <member> <value>   TEXT <offset> [text]
//   COMPOSE <kind>                      ADDDEFINE <text>   REMOVEDEFINE <name>
//   REMOVEDEFINESTR <name> <text>       SAVEPROJECTOPTIONS [path]   READOPTIONS <path>
//   DEFAULTDIR <dir>  INITPROJECTOPTIONS  LOADPROJECTOPTIONS <path>  ISOPTIONFILE <path>
//   SNAPSHOT / COMPARE (both slots byte for byte and the current set's address)
//   FILEOPTS <name> (a per-file record in the current set)   LISTFILEOPTS
//   DLL <name> ... (the debugger's DLL list through SETDEBUGGINGOPTIONS)   MENU   ANSWER <id>
//   EXISTS <path>   POSTED (the WM_COMMANDs posted to the main window)   PATCH <path> <offset> <byte>
//   MKDIR <path>   SHOW <path> (a file's lines, carriage returns shown as <CR>)
//   PROJECT <path.PRJ> (the open project's file; no path: closed)   NEWDOC   ADD <name>   MEMBERS
//   FIND <name>   WRITEPRJ <path> [<option file> [<def file>]]   READPRJ <path>
//   PARSEDEF <path>   WRITEDEF <path>   DEFLISTS   WRITE <path> <text with \n>
//   CREATENEWPROJECT <path>   ADDPROJECTFILE <name>   UPDATEPROJECT   NEEDTOUPDATEPROJECT
//   CHECKMAKEFILEEXISTS   PARSEMAKE <path> (option file or makefile)   LOADPROJECT <path>
//   CLOSECURRENTPROJECT
//   GETPROJECTSTATUS   EDITION <java> <c/c++> <limited>   MEMBER <hex flags> <step> <name>
//   DELETEPROJECTFILE <name>   REMOVEPROJECTENTRY <name>   ADDFILETOPROJECTLIST <dep> <name>
//   MARKPROJECTFILES   SWEEPPROJECTFILES   CLEANPROJECTOFCOMPILERDEPS   CLEANPROJECTOFBROWSERDEPS
//   ENUMERATEBUILDLIST   ADDLASTPROJECTLISTENTRY <path>   FILLLASTPROJECTLISTMENU (and the menu)
//   GETPROJECTNAMEFROMMENUCMD <id>   RECENTINI WRITE|READ <ini>   SETCLASSPATHENVIRONMENT
//   RESTORECLASSPATHENVIRONMENT   ENV <name> [value]   ISWRITABLEPROJECT   READONLY <path>
//   # comment
#include <windows.h>

#include <pf/crt.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fileopts.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace drv {

std::deque<int> g_answers;

// The folder the driver started in, shown as "<start>" so that transcripts do not depend on
// where they were made.
std::string g_start;
// The product caption (the edition's own text) is shown as "<caption>".
std::string Shown(const char* text) {
  std::string t = text ? text : "";
  std::string caption = roster::ProductCaption();
  for (std::size_t at = 0; !caption.empty() && (at = t.find(caption, at)) != std::string::npos;) {
    t.replace(at, caption.size(), "<caption>");
    at += 9;
  }
  if (g_start.empty()) return t;
  for (std::size_t at = 0; (at = t.find(g_start, at)) != std::string::npos;) {
    t.replace(at, g_start.size(), "<start>");
    at += 7;
  }
  return t;
}

int Box(const char* text, const char* caption, UINT type) {
  int answer;
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  } else {
    UINT buttons = type & MB_TYPEMASK;
    answer = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : buttons == MB_RETRYCANCEL ? IDRETRY : IDOK;
  }
  std::printf("box \"%s\" \"%s\" 0x%x -> %d\n", Shown(caption).c_str(), Shown(text).c_str(), static_cast<unsigned>(type), answer);
  return answer;
}

void Status(const char* text, int level) { std::printf("status %d: %s\n", level, Shown(text).c_str()); }

void View(const char* prefix, const char* file, int line, const char* text, int kind) {
  std::printf("error view %d \"%s\" %s(%d): %s\n", kind, prefix, Shown(file).c_str(), line, Shown(text).c_str());
}

void PrintNode(const FILENODE* n) {
  std::printf("member \"%s\" flags 0x%X step %d kind %d version \"%s\" target \"%s\"\n", Shown(n->name).c_str(), n->flags, n->makeStep, n->kind,
              n->version, n->target ? n->target : "");
}

void PrintList(const char* what, const DEFENTRY* e) {
  for (; e; e = e->next) std::printf("%s \"%s\"\n", what, e->text);
}

enum Kind { U32, I32, U16, TXT, U8 };
struct Member {
  const char* name;
  std::size_t offset;
  Kind kind;
  std::size_t size;
};
#define M(n, path, k) {n, offsetof(tagALL_OPT, path), k, sizeof(tagALL_OPT::path)}
const Member kMembers[] = {
    {"sourceFlags", offsetof(tagALL_OPT, source.sourceFlags), U32, 4},
    {"prototypeMode", offsetof(tagALL_OPT, source.prototypeMode), I32, 4},
    {"charBehavior", offsetof(tagALL_OPT, source.charBehavior), I32, 4},
    {"intlCharSet", offsetof(tagALL_OPT, source.intlCharSet), I32, 4},
    {"modelFlags", offsetof(tagALL_OPT, model.modelFlags), U32, 4},
    {"memoryModel", offsetof(tagALL_OPT, model.memoryModel), I32, 4},
    {"optimizeFlags", offsetof(tagALL_OPT, optimize.optimizeFlags), U32, 4},
    {"optimizeMode", offsetof(tagALL_OPT, optimize.optimizeMode), I32, 4},
    {"prologMode", offsetof(tagALL_OPT, prolog.prologMode), I32, 4},
    {"prologGeneration", offsetof(tagALL_OPT, prolog.prologGeneration), I32, 4},
    {"prologStyle", offsetof(tagALL_OPT, prolog.prologStyle), I32, 4},
    {"prologFlags", offsetof(tagALL_OPT, prolog.prologFlags), U32, 4},
    {"outputFlags", offsetof(tagALL_OPT, output.outputFlags), U32, 4},
    {"verboseLevel", offsetof(tagALL_OPT, output.verboseLevel), I32, 4},
    {"warningMode", offsetof(tagALL_OPT, output.warningMode), I32, 4},
    {"debugInfo", offsetof(tagALL_OPT, debug.debugInfo), I32, 4},
    {"debugFlags", offsetof(tagALL_OPT, debug.debugFlags), U32, 4},
    {"browseInfo", offsetof(tagALL_OPT, browseInfo), I32, 4},
    {"linkFlags", offsetof(tagALL_OPT, link.linkFlags), U32, 4},
    {"stackSize", offsetof(tagALL_OPT, link.stackSize), TXT, 14},
    {"baseAddress", offsetof(tagALL_OPT, link.baseAddress), TXT, 14},
    {"exeVersion", offsetof(tagALL_OPT, link.exeVersion), TXT, 14},
    {"segmentAlign", offsetof(tagALL_OPT, link.segmentAlign), TXT, 14},
    {"linkFlags2", offsetof(tagALL_OPT, link.linkFlags2), U32, 4},
    {"implibPageSize", offsetof(tagALL_OPT, link.implibPageSize), U16, 2},
    {"entryPoint", offsetof(tagALL_OPT, link.entryPoint), TXT, 32},
    {"javaFlags", offsetof(tagALL_OPT, java.javaFlags), U32, 4},
    {"javaStack", offsetof(tagALL_OPT, java.javaStack), TXT, 14},
    {"dataSegFlags", offsetof(tagALL_OPT, def.dataSegFlags), U32, 4},
    {"codeSegFlags", offsetof(tagALL_OPT, def.codeSegFlags), U32, 4},
    {"dataInstance", offsetof(tagALL_OPT, def.dataInstance), I32, 4},
    {"heapSize", offsetof(tagALL_OPT, def.heapSize), TXT, 14},
    {"makeMode", offsetof(tagALL_OPT, make.makeMode), I32, 4},
    {"makeFlags", offsetof(tagALL_OPT, make.makeFlags), U32, 4},
    {"remotePassword", offsetof(tagALL_OPT, make.remotePassword), TXT, 20},
    {"rcFlags", offsetof(tagALL_OPT, rc.rcFlags), U32, 4},
    {"rcLanguage", offsetof(tagALL_OPT, rc.rcLanguage), U16, 2},
    {"dbgDisplay", offsetof(tagALL_OPT, debugger.dbgDisplay), I32, 4},
    {"dbgConnection", offsetof(tagALL_OPT, debugger.dbgConnection), I32, 4},
    {"dbgBaud", offsetof(tagALL_OPT, debugger.dbgBaud), I32, 4},
    {"dbgPort", offsetof(tagALL_OPT, debugger.dbgPort), I32, 4},
    {"dbgDllMode", offsetof(tagALL_OPT, debugger.dbgDllMode), I32, 4},
    {"vcsLinear", offsetof(tagALL_OPT, vcsLinear), I32, 4},
    {"vcsFlags", offsetof(tagALL_OPT, vcsFlags), U32, 4},
    {"targetType", offsetof(tagALL_OPT, targetType), I32, 4},
    {"autoParse", offsetof(tagALL_OPT, autoParse), I32, 4},
    {"libFlags", offsetof(tagALL_OPT, lib.libFlags), U32, 4},
    {"libPageSize", offsetof(tagALL_OPT, lib.libPageSize), U32, 4},
    {"isDebugSet", offsetof(tagALL_OPT, isDebugSet), U16, 2},
    {"libraryFlags", offsetof(tagALL_OPT, libraryFlags), U32, 4},
    {"warningMask", offsetof(tagALL_OPT, warningMask), U32, 4},
    {"codeFlags", offsetof(tagALL_OPT, codeGen.codeFlags), U32, 4},
    {"targetCpu", offsetof(tagALL_OPT, codeGen.targetCpu), I32, 4},
    {"structAlign", offsetof(tagALL_OPT, codeGen.structAlign), I32, 4},
    {"libraryRefs", offsetof(tagALL_OPT, codeGen.libraryRefs), U32, 4},
    {"parseSystemFiles", offsetof(tagALL_OPT, parseSystemFiles), I32, 4},
    {"charSet", offsetof(tagALL_OPT, charSet), U16, 2},
    {"projectFlags", offsetof(tagALL_OPT, project.projectFlags), U32, 4},
};
#undef M

const Member* Find(const std::string& name) {
  for (const Member& m : kMembers)
    if (name == m.name) return &m;
  return nullptr;
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return rest;
}

void Get(const std::string& name) {
  if (name == "defines") {
    std::printf("defines = \"%s\"\n", GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines));
    return;
  }
  const Member* m = Find(name);
  if (!m) {
    std::printf("error: unknown member %s\n", name.c_str());
    return;
  }
  const unsigned char* p = static_cast<const unsigned char*>(GETPROJECTALLOPTIONS()) + m->offset;
  switch (m->kind) {
    case U32: { uint32_t v; std::memcpy(&v, p, 4); std::printf("%s = 0x%X\n", m->name, v); break; }
    case I32: { int32_t v; std::memcpy(&v, p, 4); std::printf("%s = %d\n", m->name, v); break; }
    case U16: { uint16_t v; std::memcpy(&v, p, 2); std::printf("%s = %u\n", m->name, v); break; }
    case U8: std::printf("%s = %u\n", m->name, *p); break;
    case TXT: std::printf("%s = \"%.*s\"\n", m->name, static_cast<int>(strnlen(reinterpret_cast<const char*>(p), m->size)), reinterpret_cast<const char*>(p)); break;
  }
}

void Set(const std::string& name, const std::string& value) {
  const Member* m = Find(name);
  if (!m) {
    std::printf("error: unknown member %s\n", name.c_str());
    return;
  }
  unsigned char* p = const_cast<unsigned char*>(static_cast<const unsigned char*>(GETPROJECTALLOPTIONS())) + m->offset;
  long v = std::strtol(value.c_str(), nullptr, 0);
  switch (m->kind) {
    case U32: case I32: { int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); break; }
    case U16: { uint16_t x = static_cast<uint16_t>(v); std::memcpy(p, &x, 2); break; }
    case U8: *p = static_cast<unsigned char>(v); break;
    case TXT: roster::CopyField(reinterpret_cast<char*>(p), m->size, value.c_str()); break;
  }
}

std::vector<unsigned char> Snapshot() {
  tagOPTION_SETS& s = roster::Options();
  std::vector<unsigned char> out;
  for (auto& slot : s.slot) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&slot.opt);
    out.insert(out.end(), a, a + sizeof slot.opt);
    out.insert(out.end(), slot.var.body, slot.var.body + varopt::kBodySize);
  }
  return out;
}

HMENU g_menu = nullptr;
HWND g_main = nullptr;

void MakeMainWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "RosterDrvMain";
  RegisterClassA(&wc);
  g_menu = CreateMenu();
  // The Project menu is the second drop-down, where the recent projects go.
  AppendMenuA(g_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&File");
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 6050, "E&xecute Program\tCtrl+F5");
  AppendMenuA(sub, MF_STRING, 6100, "Ar&guments...");
  AppendMenuA(sub, MF_STRING, 101, "Start/Restart &Debugging\tF4");
  AppendMenuA(sub, MF_STRING, 7425, "&Target...");
  AppendMenuA(g_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Project");
  g_main = CreateWindowA("RosterDrvMain", "roster-drv", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, g_menu, wc.hInstance, nullptr);
  roster::SetMainWindow(g_main);
}

void Menu() {
  for (UINT id : {6050u, 6100u, 101u, 7425u}) {
    UINT st = GetMenuState(g_menu, id, MF_BYCOMMAND);
    std::printf("menu %u %s\n", id, (st & MF_GRAYED) ? "grayed" : "enabled");
  }
}

// The Project menu's items with their ids.
void ProjectMenu() {
  HMENU sub = GetSubMenu(g_menu, 1);
  for (int i = 0; sub && i < GetMenuItemCount(sub); ++i) {
    char text[300] = "";
    GetMenuStringA(sub, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    UINT id = GetMenuItemID(sub, i);
    std::string t = text;
    std::size_t blank = t.find(' ');
    if (id >= 5550 && id <= 5558 && blank != std::string::npos) {
      // A recent project: its number, its file name and whether the shortened path fits 40
      // characters (the folders shown depend on where the driver runs).
      std::string path = t.substr(blank + 1);
      std::printf("item %u \"%s ...\\%s\" %s\n", id, t.substr(0, blank).c_str(), BASEOF(path.c_str()),
                  path.size() <= 40 ? "fits" : "too long");
    } else if (id == 0 && !*text)
      std::printf("item ----\n");
    else
      std::printf("item %u \"%s\"\n", id, Shown(text).c_str());
  }
}

// The four lists of the build-order dialog, filled by ENUMERATEBUILDLIST.
void BuildLists() {
  static HMODULE controls = LoadLibraryA("pfctl");
  (void)controls;
  HWND parent = CreateWindowA("RosterDrvMain", "lists", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  HWND lists[4];
  for (HWND& l : lists)
    l = CreateWindowA("ListBox", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, parent, nullptr, nullptr, nullptr);
  ENUMERATEBUILDLIST(lists[0], lists[1], lists[2], lists[3]);
  for (int k = 0; k < 4; ++k) {
    std::printf("list %d:", k + 1);
    for (LRESULT i = 0; lists[k] && i < SendMessageA(lists[k], LB_GETCOUNT, 0, 0); ++i) {
      char text[300] = "";
      SendMessageA(lists[k], LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      std::printf(" \"%s\"", Shown(text).c_str());
    }
    std::printf("\n");
  }
  DestroyWindow(parent);
}

void Env(const char* name) {
  char v[1100];
  DWORD n = GetEnvironmentVariableA(name, v, sizeof v);
  if (n == 0 || n >= sizeof v)
    std::printf("%s undefined\n", name);
  else
    std::printf("%s=%s\n", name, Shown(v).c_str());
}

void Posted() {
  MSG msg;
  while (PeekMessageA(&msg, g_main, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    std::printf("posted WM_COMMAND %u\n", static_cast<unsigned>(LOWORD(msg.wParam)));
}

}  // namespace drv

int main() {
  char start[MAX_PATH];
  if (GetCurrentDirectoryA(sizeof start, start)) drv::g_start = start;
  roster::SetBoxHook(drv::Box);
  roster::SetStatusHook(drv::Status);
  roster::SetErrorViewHook(drv::View);
  drv::MakeMainWindow();
  std::vector<unsigned char> snap;
  const void* snapAddress = nullptr;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::printf("> %s\n", line.c_str());
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "SETPROJECTOPTIONS" || cmd == "ALTERPROJECTOPTIONS") {
      int t = 0, i = 0;
      in >> t >> i;
      if (cmd == "SETPROJECTOPTIONS")
        SETPROJECTOPTIONS(t, i);
      else
        ALTERPROJECTOPTIONS(t, i);
    } else if (cmd == "UPDATEVARIABLEOPTIONS") {
      UPDATEVARIABLEOPTIONS();
    } else if (cmd == "SETCURRENTOPTIONINDEX") {
      int i = 0;
      in >> i;
      std::printf("previous %d\n", SETCURRENTOPTIONINDEX(i));
    } else if (cmd == "GET") {
      std::string n;
      while (in >> n) drv::Get(n);
    } else if (cmd == "SET") {
      std::string n;
      in >> n;
      drv::Set(n, drv::Rest(in));
    } else if (cmd == "TEXT") {
      int off = 0;
      in >> off;
      std::string rest = drv::Rest(in);
      tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS();
      if (!varopt::FieldAt(off)) {
        std::printf("error: no text field at %d\n", off);
      } else {
        if (!rest.empty()) v->SetText(off, rest == "\"\"" ? "" : rest.c_str());
        std::printf("text %d = \"%s\"\n", off, v->Text(off));
      }
    } else if (cmd == "COMPOSE") {
      int k = 0;
      in >> k;
      static char buffer[8192];
      ComposeCommandLine(k, buffer);
      std::printf("compose %d = \"%s\"\n", k, buffer);
    } else if (cmd == "ADDDEFINE") {
      ADDGIVENDEFINE(GETPROJECTALLVAROPTIONS(), drv::Rest(in).c_str());
      drv::Get("defines");
    } else if (cmd == "REMOVEDEFINE") {
      std::string n;
      in >> n;
      std::printf("removed %d\n", REMOVEGIVENDEFINE(GETPROJECTALLVAROPTIONS(), n.c_str()));
      drv::Get("defines");
    } else if (cmd == "REMOVEDEFINESTR") {
      std::string n;
      in >> n;
      std::string text = drv::Rest(in);
      std::vector<char> buf(text.begin(), text.end());
      buf.push_back('\0');
      int r = RemoveGivenDefineStr(buf.data(), n.c_str());
      std::printf("removed %d \"%s\"\n", r, buf.data());
    } else if (cmd == "SAVEPROJECTOPTIONS") {
      std::string p = drv::Rest(in);
      std::printf("result %d\n", SAVEPROJECTOPTIONS(p.empty() ? nullptr : p.c_str()));
    } else if (cmd == "READOPTIONS") {
      std::string p = drv::Rest(in);
      FILE* f = pf_fopen(p.c_str(), "rb");
      if (!f) {
        std::printf("error: cannot open %s\n", p.c_str());
      } else {
        std::printf("result %d\n", roster::ReadOptionSets(f));
        std::fclose(f);
      }
    } else if (cmd == "ISOPTIONFILE") {
      std::printf("result %d\n", roster::IsOptionFile(drv::Rest(in).c_str()) ? 1 : 0);
    } else if (cmd == "DEFAULTDIR") {
      roster::SetDefaultOptionDirectory(drv::Rest(in).c_str());
      std::printf("default file %s\n", roster::DefaultOptionPath());
    } else if (cmd == "INITPROJECTOPTIONS") {
      std::printf("result %d\n", INITPROJECTOPTIONS());
    } else if (cmd == "LOADPROJECTOPTIONS") {
      std::printf("result %d\n", LoadProjectOptions(drv::Rest(in).c_str()));
    } else if (cmd == "EXISTS") {
      std::string p = drv::Rest(in);
      std::printf("%s %s\n", p.c_str(), GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES ? "exists" : "missing");
    } else if (cmd == "SNAPSHOT") {
      snap = drv::Snapshot();
      snapAddress = GETPROJECTALLOPTIONS();
      std::printf("snapshot taken\n");
    } else if (cmd == "COMPARE") {
      std::printf("slots %s, current set %s\n", drv::Snapshot() == snap ? "identical" : "differ",
                  GETPROJECTALLOPTIONS() == snapAddress ? "at the same address" : "moved");
    } else if (cmd == "FILEOPTS") {
      sFileLevelOptions* r = AddNewFileLevelOptionsStruct(drv::Rest(in).c_str());
      if (r) r->number = 1;
      std::printf("record %s\n", r ? r->fileName : "(none)");
    } else if (cmd == "LISTFILEOPTS") {
      for (sFileLevelOptions* r = *GETFILELEVELOPTIONSHEAD(); r; r = r->next)
        std::printf("file \"%s\" number %d debugInfo %d defines \"%s\"\n", r->fileName, r->number, r->debug.debugInfo,
                    r->textOptions->Text(varopt::kDefines));
    } else if (cmd == "DLL") {
      std::vector<unsigned char> list(4096, 0);
      std::string n;
      std::size_t at = 0;
      while (in >> n && at + 130 <= list.size()) {
        list[at] = 1;
        list[at + 1] = static_cast<unsigned char>(n.size() + 1);
        roster::CopyField(reinterpret_cast<char*>(&list[at + 2]), 128, n.c_str());
        at += 130;
      }
      tagDEBUGGER_OPT block;
      void* current = nullptr;
      GETDEBUGGINGOPTIONS(&block, &current);
      std::printf("result %d\n", SETDEBUGGINGOPTIONS(&block, list.data()));
    } else if (cmd == "PATCH") {
      std::string p;
      long off = 0, value = 0;
      std::string v;
      in >> p >> off >> v;
      value = std::strtol(v.c_str(), nullptr, 0);
      FILE* f = pf_fopen(p.c_str(), "r+b");
      if (!f || std::fseek(f, off, SEEK_SET) != 0 || std::fputc(static_cast<int>(value), f) == EOF) std::printf("error: cannot patch %s\n", p.c_str());
      if (f) std::fclose(f);
    } else if (cmd == "MKDIR") {
      CreateDirectoryA(drv::Rest(in).c_str(), nullptr);
    } else if (cmd == "SHOW") {
      std::string p = drv::Rest(in);
      FILE* f = pf_fopen(p.c_str(), "rb");
      if (!f) {
        std::printf("error: cannot open %s\n", p.c_str());
      } else {
        std::string l;
        int c;
        while ((c = std::fgetc(f)) != EOF) {
          if (c == '\r') l += "<CR>";
          else if (c == '\n') { std::printf("| %s\n", drv::Shown(l.c_str()).c_str()); l.clear(); }
          else l += static_cast<char>(c);
        }
        if (!l.empty()) std::printf("| %s (no line end)\n", l.c_str());
        std::fclose(f);
      }
    } else if (cmd == "PROJECT") {
      std::string p = drv::Rest(in);
      roster::SetProjectFile(p.empty() ? nullptr : p.c_str());
      std::printf("project directory \"%s\"\n", GETPROJECTDIRECTORY());
    } else if (cmd == "NEWDOC") {
      roster::CreateProjectDocument()->OnNewDocument();
    } else if (cmd == "ADD") {
      FILENODE* n = roster::AddMemberItem(drv::Rest(in).c_str(), nullptr);
      if (n) drv::PrintNode(n); else std::printf("refused\n");
    } else if (cmd == "MEMBERS") {
      for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) drv::PrintNode(n);
    } else if (cmd == "FIND") {
      FILENODE* n = FILEISINPROJECT(drv::Rest(in).c_str());
      if (n) drv::PrintNode(n); else std::printf("not a member\n");
    } else if (cmd == "WRITEPRJ") {
      std::string p, opn, def;
      in >> p >> opn >> def;
      roster::PrjHeader h;
      h.projectFile = p;
      char q[260];
      if (!opn.empty()) { QUALIFYFILENAME(opn.c_str(), q); h.optionFile = q; }
      if (!def.empty()) { QUALIFYFILENAME(def.c_str(), q); h.defFile = q; }
      h.targetType = GETPROJECTTYPE();
      std::printf("result %d\n", roster::WritePrjFile(p.c_str(), h) ? 1 : 0);
    } else if (cmd == "READPRJ") {
      std::string p = drv::Rest(in);
      roster::PrjFileReader r(p.c_str());
      if (!r.ReadHeader()) {
        std::printf("invalid project file\n");
      } else {
        std::printf("stamp %lu project \"%s\" options \"%s\" vcs \"%s\" def \"%s\" type %d def time %lu\n", r.stamp,
                    r.projectFile.c_str(), r.optionFile.c_str(), r.vcsFile.c_str(), r.defFile.c_str(), r.targetType, r.defTime);
        for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) drv::PrintNode(n);
      }
    } else if (cmd == "PARSEDEF") {
      int r = PARSEDEFFILE(drv::Rest(in).c_str());
      std::printf("result %d error %d found %d\n", r, getDefFileError(), DEFFILEFOUND());
    } else if (cmd == "WRITEDEF") {
      std::printf("result %d\n", roster::WriteModuleDefinitionFile(drv::Rest(in).c_str()) ? 1 : 0);
    } else if (cmd == "DEFLISTS") {
      drv::PrintList("comment", roster::DefComments());
      drv::PrintList("segment", roster::DefSegments());
      drv::PrintList("section", roster::DefSections());
      drv::PrintList("import", GETINTMODULELIST());
      drv::PrintList("export", GETEXTMODULELIST());
    } else if (cmd == "WRITE") {
      // WRITE <path> <text>: a file of one line (\n in the text starts a new line).
      std::string p;
      in >> p;
      std::string t = drv::Rest(in), out;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') { out += '\n'; ++i; }
        else out += t[i];
      }
      FILE* f = pf_fopen(p.c_str(), "wb");
      if (f) { std::fwrite(out.data(), 1, out.size(), f); std::fclose(f); }
    } else if (cmd == "CREATENEWPROJECT") {
      // Created the way a tool creates one: no questions, no dialog, no update of its own.
      char path[MAX_PATH];
      roster::CopyField(path, sizeof path, drv::Rest(in).c_str());
      std::printf("result %d\n", CREATENEWPROJECT(path, 0, 1, 1, 1, 0));
    } else if (cmd == "LOADPROJECT") {
      char path[MAX_PATH];
      roster::CopyField(path, sizeof path, drv::Rest(in).c_str());
      std::printf("result %d\n", LOADPROJECT(path, 0));
    } else if (cmd == "CLOSECURRENTPROJECT") {
      std::printf("result %d\n", CLOSECURRENTPROJECT(0));
    } else if (cmd == "PARSEMAKE") {
      std::printf("result %d\n", PARSEMAKE(drv::Rest(in).c_str()));
    } else if (cmd == "CHECKMAKEFILEEXISTS") {
      std::printf("result 0x%03x\n", CHECKMAKEFILEEXISTS());
    } else if (cmd == "ADDPROJECTFILE") {
      std::printf("result %d\n", ADDPROJECTFILE(drv::Rest(in).c_str()));
    } else if (cmd == "UPDATEPROJECT") {
      int r = UPDATEPROJECT();
      std::printf("result %d\n", r);
      for (const std::string& w : roster::LastUpdateOrder()) std::printf("wrote %s\n", w.c_str());
    } else if (cmd == "NEEDTOUPDATEPROJECT") {
      std::printf("result %d\n", NEEDTOUPDATEPROJECT());
    } else if (cmd == "GETPROJECTSTATUS") {
      std::printf("result %d\n", GETPROJECTSTATUS());
    } else if (cmd == "MENU") {
      drv::Menu();
    } else if (cmd == "POSTED") {
      drv::Posted();
    } else if (cmd == "EDITION") {
      int j = -1, c = -1, l = -1;
      in >> j >> c >> l;
      roster::SetEdition(j, c, l);
    } else if (cmd == "MEMBER") {  // MEMBER <flags> <step> <name>: a member with dependency flags and a step
      unsigned flags = 0;
      int step = 0;
      in >> std::hex >> flags >> std::dec >> step;
      std::string name = drv::Rest(in);
      FILENODE n{};
      n.name = const_cast<char*>(name.c_str());
      n.flags = flags | kNodeMark;
      n.makeStep = static_cast<int16_t>(step);
      std::strcpy(n.version, "1.0");
      FILENODE* got = roster::AddMemberItem(name.c_str(), &n);
      if (got) drv::PrintNode(got); else std::printf("refused\n");
    } else if (cmd == "DELETEPROJECTFILE") {
      DELETEPROJECTFILE(drv::Rest(in).c_str());
    } else if (cmd == "REMOVEPROJECTENTRY") {
      std::printf("result %d\n", REMOVEPROJECTENTRY(drv::Rest(in).c_str()));
    } else if (cmd == "ADDFILETOPROJECTLIST") {
      int dep = 0;
      in >> dep;
      std::printf("result %d\n", ADDFILETOPROJECTLIST(drv::Rest(in).c_str(), dep));
    } else if (cmd == "MARKPROJECTFILES") {
      MARKPROJECTFILES();
    } else if (cmd == "SWEEPPROJECTFILES") {
      SWEEPPROJECTFILES();
    } else if (cmd == "CLEANPROJECTOFCOMPILERDEPS") {
      CLEANPROJECTOFCOMPILERDEPS();
    } else if (cmd == "CLEANPROJECTOFBROWSERDEPS") {
      cleanProjectOfBrowserDeps();
    } else if (cmd == "ENUMERATEBUILDLIST") {
      drv::BuildLists();
    } else if (cmd == "ADDLASTPROJECTLISTENTRY") {
      char full[MAX_PATH];
      GetFullPathNameA(drv::Rest(in).c_str(), sizeof full, full, nullptr);  // relative names from the start folder
      ADDLASTPROJECTLISTENTRY(full);
    } else if (cmd == "FILLLASTPROJECTLISTMENU") {
      FILLLASTPROJECTLISTMENU();
      drv::ProjectMenu();
    } else if (cmd == "GETPROJECTNAMEFROMMENUCMD") {
      int id = 0;
      in >> id;
      char buf[MAX_PATH];
      BOOL ok = GETPROJECTNAMEFROMMENUCMD(id, buf);
      std::printf("result %d \"%s\"\n", ok, drv::Shown(buf).c_str());
    } else if (cmd == "RECENTINI") {  // RECENTINI WRITE|READ <ini>
      std::string how;
      in >> how;
      char full[MAX_PATH];
      GetFullPathNameA(drv::Rest(in).c_str(), sizeof full, full, nullptr);
      std::string ini = full;
      if (how == "WRITE")
        std::printf("result %d\n", roster::WriteRecentProjectList(ini.c_str()) ? 1 : 0);
      else
        roster::ReadRecentProjectList(ini.c_str());
      for (int i = 0; i < roster::RecentProjectCount(); ++i) std::printf("recent %d \"%s\"\n", i, drv::Shown(roster::RecentProject(i)).c_str());
    } else if (cmd == "SETCLASSPATHENVIRONMENT") {
      std::printf("result %d\n", SetClassPathEnvironment());
      drv::Env("CLASSPATH");
      drv::Env("_TESK_CLASSPATH");
    } else if (cmd == "RESTORECLASSPATHENVIRONMENT") {
      RestoreClassPathEnvironment();
      drv::Env("CLASSPATH");
      drv::Env("_TESK_CLASSPATH");
    } else if (cmd == "ENV") {  // ENV <name> [value]: sets (or, without a value, removes) a variable
      std::string name;
      in >> name;
      std::string value = drv::Rest(in);
      SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    } else if (cmd == "ISWRITABLEPROJECT") {
      std::printf("result %d\n", ISWRITABLEPROJECT(1));
    } else if (cmd == "READONLY") {
      std::string p = drv::Rest(in);
      SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY);
    } else if (cmd == "ANSWER") {
      int a = 0;
      in >> a;
      drv::g_answers.push_back(a);
    } else {
      std::printf("error: unknown command %s\n", cmd.c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
