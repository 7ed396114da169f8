// roster-drv: drives the project manager's exports from commands on stdin, one per line (read by
// the host kit: "#" starts a comment, a bad command ends the run naming its line), and prints
// results, message boxes and status texts on stdout. Boxes are answered from the script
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
//   PARSEDEF <path>   WRITEDEF <path>   DEFLISTS   WRITE <path> <text with escapes>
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
#include "pfi/hostkit.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace drv {

using pf::hostkit::Call;

// The transcript on standard output.
pf::hostkit::Transcript g_out(std::cout);
// ANSWER pushes at the back and Box takes from the front, so a reply must be queued before the
// command that raises its box. A reply that no box consumes stays queued and answers the next box,
// even one raised by a much later command.
std::deque<int> g_answers;
// The slots' bytes and the current set's address at the last SNAPSHOT.
std::vector<unsigned char> g_snap;
// Held only to be compared with the current set's address in VerbCompare; it is not dereferenced,
// so it may outlive the set it pointed to.
const void* g_snapAddress = nullptr;

// The folder the driver started in, shown as "<start>" so that transcripts do not depend on
// where they were made.
std::string g_start;
// The product caption (the edition's own text) is shown as "<caption>".
std::string Shown(const char* text) {
  // A std::string must not be built from a null pointer, so null text is shown as an empty string.
  std::string t = text ? text : "";
  std::string caption = roster::ProductCaption();
  // The empty check matters because find with an empty string matches at each position: the loop
  // would insert the placeholder again and again and not end.
  for (std::size_t at = 0; !caption.empty() && (at = t.find(caption, at)) != std::string::npos;) {
    t.replace(at, caption.size(), "<caption>");
    // 9 is the length of "<caption>". The search resumes behind the placeholder, so a caption that
    // itself occurs inside "<caption>" is not replaced over and over.
    at += 9;
  }
  // g_start stays empty if main could not read the current directory; the loop below would then
  // match everywhere and never end, so the text is returned as it is.
  if (g_start.empty()) return t;
  for (std::size_t at = 0; (at = t.find(g_start, at)) != std::string::npos;) {
    t.replace(at, g_start.size(), "<start>");
    // 7 is the length of "<start>". With g_start "C:\w", the text "C:\w\A.PRJ" becomes
    // "<start>\A.PRJ" and the search goes on at the backslash.
    at += 7;
  }
  return t;
}

// Installed as the box hook by main, so a message box becomes a transcript line and the returned
// button id goes back to the code that asked. A queued answer is not checked against the buttons
// the box offers.
int Box(const char* text, const char* caption, UINT type) {
  int answer;
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  } else {
    // The mask drops the icon and default-button bits so that only the button set is compared:
    // MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 0x4, MB_YESNO.
    UINT buttons = type & MB_TYPEMASK;
    answer = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : buttons == MB_RETRYCANCEL ? IDRETRY : IDOK;
  }
  // The caption is printed before the text although the parameters come the other way round, and
  // the type is printed unmasked, so a change of icon shows in the transcript too.
  g_out.Printf("box \"%s\" \"%s\" 0x%x -> %d", Shown(caption).c_str(), Shown(text).c_str(), static_cast<unsigned>(type), answer);
  return answer;
}

// Status texts can hold full paths, so they go through Shown like the box texts; otherwise the
// transcript would differ from folder to folder.
void Status(const char* text, int level) { g_out.Printf("status %d: %s", level, Shown(text).c_str()); }

void View(const char* prefix, const char* file, int line, const char* text, int kind) {
  g_out.Printf("error view %d \"%s\" %s(%d): %s", kind, prefix, Shown(file).c_str(), line, Shown(text).c_str());
}

// Shared by the commands that show members, so their lines have the same form. A null target is
// printed as an empty string, because %s needs a valid pointer.
void PrintNode(const FILENODE* n) {
  g_out.Printf("member \"%s\" flags 0x%X step %d kind %d version \"%s\" target \"%s\"", Shown(n->name).c_str(), n->flags, n->makeStep, n->kind,
              n->version, n->target ? n->target : "");
}

// Follows the next pointers from the head given; a null head, an empty list, prints nothing at
// all.
void PrintList(const char* what, const DEFENTRY* e) {
  for (; e; e = e->next) g_out.Printf("%s \"%s\"", what, e->text);
}

// Says how the bytes of a member are read and printed: U32 as hexadecimal, I32 as signed decimal,
// U16 as unsigned decimal, TXT as characters up to the member's size.
enum Kind { U32, I32, U16, TXT, U8 };
struct Member {
  const char* name;
  std::size_t offset;
  Kind kind;
  // Used for TXT only: the longest text Get prints and the capacity Set hands to CopyField. The
  // numeric kinds copy a width fixed by their kind instead.
  std::size_t size;
};
#define M(n, path, k) {n, offsetof(tagALL_OPT, path), k, sizeof(tagALL_OPT::path)}
// The names are the words scripts use with GET and SET. The kind must match the field's real
// width: a 4-byte kind on a 2-byte field would make Set overwrite the field behind it, and a text
// size larger than its array would do the same.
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

// An exact, case-sensitive search from the top of the table. Callers must test for null, which is
// the result for a name that is not listed.
const Member* Find(const std::string& name) {
  for (const Member& m : kMembers)
    if (name == m.name) return &m;
  return nullptr;
}

// Also called by the ADDDEFINE and REMOVEDEFINE handlers, which use it to show the list of defines
// after their change.
void Get(const std::string& name) {
  // The defines are text in the variable options, not a field at an offset in tagALL_OPT, so they
  // have no entry in kMembers and are handled before the lookup.
  if (name == "defines") {
    g_out.Printf("defines = \"%s\"", GETPROJECTALLVAROPTIONS()->Text(varopt::kDefines));
    return;
  }
  const Member* m = Find(name);
  if (!m) {
    g_out.Printf("error: unknown member %s", name.c_str());
    return;
  }
  // The address is asked for on each call rather than kept, since the current set can move between
  // commands, which is what COMPARE reports on.
  const unsigned char* p = static_cast<const unsigned char*>(GETPROJECTALLOPTIONS()) + m->offset;
  switch (m->kind) {
    // The bytes are copied out with memcpy because p is a plain byte pointer; this needs neither
    // alignment nor a cast to another type.
    case U32: { uint32_t v; std::memcpy(&v, p, 4); g_out.Printf("%s = 0x%X", m->name, v); break; }
    case I32: { int32_t v; std::memcpy(&v, p, 4); g_out.Printf("%s = %d", m->name, v); break; }
    case U16: { uint16_t v; std::memcpy(&v, p, 2); g_out.Printf("%s = %u", m->name, v); break; }
    case U8: g_out.Printf("%s = %u", m->name, *p); break;
    // strnlen stops at the member's size, so a field filled to its last byte without a terminator
    // is still printed within bounds: at most 14 characters for stackSize.
    case TXT: g_out.Printf("%s = \"%.*s\"", m->name, static_cast<int>(strnlen(reinterpret_cast<const char*>(p), m->size)), reinterpret_cast<const char*>(p)); break;
  }
}

// Writes straight into the bytes of the current set, without going through SETPROJECTOPTIONS or
// another export. The const_cast is needed because the pointer is taken as const first, the same
// way as in Get.
void Set(const std::string& name, const std::string& value) {
  const Member* m = Find(name);
  if (!m) {
    g_out.Printf("error: unknown member %s", name.c_str());
    return;
  }
  unsigned char* p = const_cast<unsigned char*>(static_cast<const unsigned char*>(GETPROJECTALLOPTIONS())) + m->offset;
  // Base 0 lets the script choose the notation: 10 is ten, 0x10 is sixteen and 010 is eight. Text
  // that is no number, or an empty value, gives 0. TXT members ignore the result.
  long v = std::strtol(value.c_str(), nullptr, 0);
  switch (m->kind) {
    // One case serves both kinds because only the bit pattern is stored. Where long has 64 bits,
    // 0xFFFFFFFF parses as 4294967295, becomes -1 as int32_t and is stored as four FF bytes, which
    // Get prints as 0xFFFFFFFF for a U32 member.
    case U32: case I32: { int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); break; }
    // Only the low 16 bits are kept, so 65537 is stored as 1.
    case U16: { uint16_t x = static_cast<uint16_t>(v); std::memcpy(p, &x, 2); break; }
    case U8: *p = static_cast<unsigned char>(v); break;
    case TXT: roster::CopyField(reinterpret_cast<char*>(p), m->size, value.c_str()); break;
  }
}

// Lays the slots' bytes end to end, the fixed block of a slot first and its text body after it.
// The order and sizes are the same on each call, so two results can be compared with == and a
// difference in any single byte, padding included, shows.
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

// The menu bar of the main window. Menu looks items up in it by command id and ProjectMenu by
// position, so both rely on the layout built in MakeMainWindow.
HMENU g_menu = nullptr;
HWND g_main = nullptr;

// Must run before the script starts: it registers the window class that BuildLists uses again and
// sets g_menu and g_main. The window is created without WS_VISIBLE and is not shown here.
void MakeMainWindow() {
  WNDCLASSA wc{};
  // The default procedure is enough, as the driver has no commands of its own to handle; Posted
  // takes the WM_COMMANDs off the queue and prints them.
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "RosterDrvMain";
  RegisterClassA(&wc);
  g_menu = CreateMenu();
  // The Project menu is the second drop-down, where the recent projects go.
  AppendMenuA(g_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&File");
  HMENU sub = CreatePopupMenu();
  // The ids of these four items are repeated in Menu, which reports their state; an item added
  // here appears in MENU's output only if its id is added there as well.
  AppendMenuA(sub, MF_STRING, 6050, "E&xecute Program\tCtrl+F5");
  AppendMenuA(sub, MF_STRING, 6100, "Ar&guments...");
  AppendMenuA(sub, MF_STRING, 101, "Start/Restart &Debugging\tF4");
  AppendMenuA(sub, MF_STRING, 7425, "&Target...");
  AppendMenuA(g_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Project");
  g_main = CreateWindowA("RosterDrvMain", "roster-drv", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, g_menu, wc.hInstance, nullptr);
  // Comes after the menu is complete and the window exists, so the project manager gets a handle
  // whose menu already has its Project drop-down.
  roster::SetMainWindow(g_main);
}

void Menu() {
  for (UINT id : {6050u, 6100u, 101u, 7425u}) {
    // For an id that is not in the menu GetMenuState returns -1, with all bits set, so a removed
    // item would be reported as grayed.
    UINT st = GetMenuState(g_menu, id, MF_BYCOMMAND);
    // Only the MF_GRAYED bit counts; an item that is merely MF_DISABLED is printed as enabled.
    g_out.Printf("menu %u %s", id, (st & MF_GRAYED) ? "grayed" : "enabled");
  }
}

// The Project menu's items with their ids.
void ProjectMenu() {
  // Positions count from 0, so 1 is the second drop-down, the Project menu. If it is absent the
  // handle is null and the loop below prints nothing.
  HMENU sub = GetSubMenu(g_menu, 1);
  for (int i = 0; sub && i < GetMenuItemCount(sub); ++i) {
    // Starts out empty so that an item without text, such as a separator, is seen as an empty
    // string in the test for "item ----".
    char text[300] = "";
    GetMenuStringA(sub, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    UINT id = GetMenuItemID(sub, i);
    std::string t = text;
    // The first blank parts the number from the path. For "&1 C:\w\APP.PRJ" it is at index 2: the
    // number is "&1" and the path starts at index 3.
    std::size_t blank = t.find(' ');
    if (id >= 5550 && id <= 5558 && blank != std::string::npos) {
      // A recent project: its number, its file name and whether the shortened path fits 40
      // characters (the folders shown depend on where the driver runs).
      std::string path = t.substr(blank + 1);
      // Prints the file name alone, with a fixed "...\" before it, and judges the length of the
      // path without its number: 40 characters still fit, 41 are too long.
      g_out.Printf("item %u \"%s ...\\%s\" %s", id, t.substr(0, blank).c_str(), BASEOF(path.c_str()),
                  path.size() <= 40 ? "fits" : "too long");
    } else if (id == 0 && !*text)
      g_out.Printf("item ----");
    else
      g_out.Printf("item %u \"%s\"", id, Shown(text).c_str());
  }
}

// The four lists of the build-order dialog, filled by ENUMERATEBUILDLIST.
void BuildLists() {
  // Static, so the module is loaded on the first call only and stays loaded for later ones; this
  // comes before any list box is created.
  static HMODULE controls = LoadLibraryA("pfctl");
  (void)controls;
  // A hidden popup that exists only to own the lists. Its class is the one MakeMainWindow
  // registered.
  HWND parent = CreateWindowA("RosterDrvMain", "lists", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  HWND lists[4];
  // LBS_HASSTRINGS makes the box keep its strings, so that LB_GETTEXT can return them. LBS_SORT is
  // left out, so entries appear in the order in which they were added.
  for (HWND& l : lists)
    l = CreateWindowA("ListBox", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, parent, nullptr, nullptr, nullptr);
  ENUMERATEBUILDLIST(lists[0], lists[1], lists[2], lists[3]);
  for (int k = 0; k < 4; ++k) {
    std::string line = "list " + std::to_string(k + 1) + ":";
    // A list that could not be created is null and gives a line with its number and no entries, so
    // the transcript still has four lines.
    for (LRESULT i = 0; lists[k] && i < SendMessageA(lists[k], LB_GETCOUNT, 0, 0); ++i) {
      char text[300] = "";
      SendMessageA(lists[k], LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      line += " \"" + Shown(text) + "\"";
    }
    g_out.Line(line);
  }
  // Destroying the parent destroys its child windows too, so repeated ENUMERATEBUILDLIST commands
  // do not pile up list boxes.
  DestroyWindow(parent);
}

void Env(const char* name) {
  char v[1100];
  DWORD n = GetEnvironmentVariableA(name, v, sizeof v);
  // The call returns 0 for a variable that is missing or empty. When the buffer is too small it
  // returns the size needed, here 1,100 or more, and the buffer holds no usable text, so it is not
  // printed.
  if (n == 0 || n >= sizeof v)
    g_out.Printf("%s undefined", name);
  else
    g_out.Printf("%s=%s", name, Shown(v).c_str());
}

void Posted() {
  MSG msg;
  // WM_COMMAND as both the lowest and the highest message leaves other messages in the queue.
  // PM_REMOVE takes each command off, so a second POSTED shows only what was posted since.
  while (PeekMessageA(&msg, g_main, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    g_out.Printf("posted WM_COMMAND %u", static_cast<unsigned>(LOWORD(msg.wParam)));
}

// Serves two commands that take the same words; the verb the line was written with decides which
// export is called, so both table rows must name this handler.
void VerbSetprojectoptions(Call& c) {
  int t = 0, i = 0;
  c.in >> t >> i;
  if (c.verb() == "SETPROJECTOPTIONS")
    SETPROJECTOPTIONS(t, i);
  else
    ALTERPROJECTOPTIONS(t, i);
}

void VerbUpdatevariableoptions(Call& c) {
  UPDATEVARIABLEOPTIONS();
}

void VerbSetcurrentoptionindex(Call& c) {
  int i = 0;
  c.in >> i;
  g_out.Printf("previous %d", SETCURRENTOPTIONINDEX(i));
}

// Prints one line for each name, in the order written. An unknown name gives an error line and the
// names after it are still shown.
void VerbGet(Call& c) {
  std::string n;
  while (c.in >> n) drv::Get(n);
}

void VerbSet(Call& c) {
  std::string n;
  c.in >> n;
  // The value is the rest of the line, so a text value may contain blanks. "SET linkFlags" without
  // a value stores 0, since strtol finds no number in an empty string.
  drv::Set(n, c.Rest());
}

void VerbText(Call& c) {
  int off = 0;
  c.in >> off;
  std::string rest = c.Rest();
  tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS();
  // The offset is checked before Text or SetText sees it, because it comes straight from the
  // script and need not be the start of a field.
  if (!varopt::FieldAt(off)) {
    g_out.Printf("error: no text field at %d", off);
  } else {
    // An empty rest means "only show", so clearing a field needs a spelling of its own: two quote
    // characters. Either way the text is read back and printed afterwards.
    if (!rest.empty()) v->SetText(off, rest == "\"\"" ? "" : rest.c_str());
    g_out.Printf("text %d = \"%s\"", off, v->Text(off));
  }
}

void VerbCompose(Call& c) {
  int k = 0;
  c.in >> k;
  static char buffer[8192];
  ComposeCommandLine(k, buffer);
  g_out.Printf("compose %d = \"%s\"", k, buffer);
}

void VerbAdddefine(Call& c) {
  // The temporary string from Rest lives until the end of this statement, so its pointer is valid
  // for the whole call but not beyond it.
  ADDGIVENDEFINE(GETPROJECTALLVAROPTIONS(), c.Rest().c_str());
  drv::Get("defines");
}

void VerbRemovedefine(Call& c) {
  std::string n;
  c.in >> n;
  g_out.Printf("removed %d", REMOVEGIVENDEFINE(GETPROJECTALLVAROPTIONS(), n.c_str()));
  drv::Get("defines");
}

// Works on a text given in the command, not on the options, so the current set stays as it is.
void VerbRemovedefinestr(Call& c) {
  std::string n;
  c.in >> n;
  std::string text = c.Rest();
  // RemoveGivenDefineStr is given a writable buffer and its result is read back from the same
  // place, so the text is copied and terminated by hand first.
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  int r = RemoveGivenDefineStr(buf.data(), n.c_str());
  g_out.Printf("removed %d \"%s\"", r, buf.data());
}

void VerbSaveprojectoptions(Call& c) {
  std::string p = c.Rest();
  // No path is passed on as null rather than as an empty string, which keeps "no path given" apart
  // from a path.
  g_out.Printf("result %d", SAVEPROJECTOPTIONS(p.empty() ? nullptr : p.c_str()));
}

void VerbReadoptions(Call& c) {
  std::string p = c.Rest();
  FILE* f = pf_fopen(p.c_str(), "rb");
  if (!f) {
    g_out.Printf("error: cannot open %s", p.c_str());
  } else {
    // ReadOptionSets works on an open file, so this handler opens it in binary mode and closes it
    // again, whatever the result.
    g_out.Printf("result %d", roster::ReadOptionSets(f));
    std::fclose(f);
  }
}

void VerbIsoptionfile(Call& c) {
  g_out.Printf("result %d", roster::IsOptionFile(c.Rest().c_str()) ? 1 : 0);
}

void VerbDefaultdir(Call& c) {
  roster::SetDefaultOptionDirectory(c.Rest().c_str());
  g_out.Printf("default file %s", roster::DefaultOptionPath());
}

void VerbInitprojectoptions(Call& c) {
  g_out.Printf("result %d", INITPROJECTOPTIONS());
}

void VerbLoadprojectoptions(Call& c) {
  g_out.Printf("result %d", LoadProjectOptions(c.Rest().c_str()));
}

void VerbExists(Call& c) {
  std::string p = c.Rest();
  // Any attributes count, so a folder exists as well as a file does. The path is printed as the
  // script wrote it.
  g_out.Printf("%s %s", p.c_str(), GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES ? "exists" : "missing");
}

void VerbSnapshot(Call& c) {
  g_snap = drv::Snapshot();
  g_snapAddress = GETPROJECTALLOPTIONS();
  g_out.Printf("snapshot taken");
}

void VerbCompare(Call& c) {
  // Two separate findings: the bytes of the slots can be identical while another set has become
  // the current one, in which case the line reads "identical" and "moved".
  g_out.Printf("slots %s, current set %s", drv::Snapshot() == g_snap ? "identical" : "differ",
              GETPROJECTALLOPTIONS() == g_snapAddress ? "at the same address" : "moved");
}

void VerbFileopts(Call& c) {
  sFileLevelOptions* r = AddNewFileLevelOptionsStruct(c.Rest().c_str());
  // Gives the record a nonzero number, which LISTFILEOPTS prints; the pointer is null when no
  // record was made, and then "(none)" is shown.
  if (r) r->number = 1;
  g_out.Printf("record %s", r ? r->fileName : "(none)");
}

void VerbListfileopts(Call& c) {
  // The function returns the address of the head pointer, hence the dereference. With no records
  // the loop ends at once and nothing is printed.
  for (sFileLevelOptions* r = *GETFILELEVELOPTIONSHEAD(); r; r = r->next)
    g_out.Printf("file \"%s\" number %d debugInfo %d defines \"%s\"", r->fileName, r->number, r->debug.debugInfo,
                r->textOptions->Text(varopt::kDefines));
}

// Builds a list of 130-byte entries: a byte 1, the name's length with its terminator, and 128
// bytes for the name. "a.dll" gives 1, 6 and the text.
void VerbDll(Call& c) {
  std::vector<unsigned char> list(4096, 0);
  std::string n;
  std::size_t at = 0;
  // The test keeps whole entries inside the 4,096 bytes: 31 of them take 4,030, and a 32nd would
  // need 4,160. The bytes left over are zero, so no used entry follows the last name.
  while (c.in >> n && at + 130 <= list.size()) {
    list[at] = 1;
    list[at + 1] = static_cast<unsigned char>(n.size() + 1);
    roster::CopyField(reinterpret_cast<char*>(&list[at + 2]), 128, n.c_str());
    at += 130;
  }
  tagDEBUGGER_OPT block;
  void* current = nullptr;
  // SETDEBUGGINGOPTIONS takes the option block together with the list, so the present block is
  // fetched first and handed back as it is; the command is meant to change the DLL list alone.
  GETDEBUGGINGOPTIONS(&block, &current);
  g_out.Printf("result %d", SETDEBUGGINGOPTIONS(&block, list.data()));
}

void VerbPatch(Call& c) {
  std::string p;
  long off = 0, value = 0;
  // The byte is read as a word and converted with base 0, so it may be written as 0x1A or 26. The
  // offset goes through the stream and is decimal.
  std::string v;
  c.in >> p >> off >> v;
  value = std::strtol(v.c_str(), nullptr, 0);
  // "r+b" opens an existing file for writing without emptying it; a missing file is reported and
  // not created.
  FILE* f = pf_fopen(p.c_str(), "r+b");
  // The order of the tests matters: a null file is neither positioned nor written. Writing the
  // byte 0xFF is no false alarm, since fputc returns it as 255 and EOF is negative.
  if (!f || std::fseek(f, off, SEEK_SET) != 0 || std::fputc(static_cast<int>(value), f) == EOF) g_out.Printf("error: cannot patch %s", p.c_str());
  if (f) std::fclose(f);
}

void VerbMkdir(Call& c) {
  CreateDirectoryA(c.Rest().c_str(), nullptr);
}

void VerbShow(Call& c) {
  std::string p = c.Rest();
  // Binary mode, so that carriage returns reach the loop and can be shown.
  FILE* f = pf_fopen(p.c_str(), "rb");
  if (!f) {
    g_out.Printf("error: cannot open %s", p.c_str());
  } else {
    std::string l;
    // An int, so that EOF stays distinct from the byte 0xFF. It hides the parameter c, which is
    // why the path is taken from the command before this block.
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      if (c == '\r') l += "<CR>";
      else if (c == '\n') { g_out.Printf("| %s", drv::Shown(l.c_str()).c_str()); l.clear(); }
      else l += static_cast<char>(c);
    }
    // Text is left over only if the file does not end in a newline. The bytes "a\r\nb" print as "|
    // a<CR>" and "| b (no line end)".
    if (!l.empty()) g_out.Printf("| %s (no line end)", l.c_str());
    std::fclose(f);
  }
}

void VerbProject(Call& c) {
  std::string p = c.Rest();
  roster::SetProjectFile(p.empty() ? nullptr : p.c_str());
  g_out.Printf("project directory \"%s\"", GETPROJECTDIRECTORY());
}

void VerbNewdoc(Call& c) {
  roster::CreateProjectDocument()->OnNewDocument();
}

void VerbAdd(Call& c) {
  FILENODE* n = roster::AddMemberItem(c.Rest().c_str(), nullptr);
  if (n) drv::PrintNode(n); else g_out.Printf("refused");
}

void VerbMembers(Call& c) {
  // GETNEXTFILENODE takes no position, so the place in the walk is kept outside this loop; do not
  // start a second walk inside it.
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) drv::PrintNode(n);
}

void VerbFind(Call& c) {
  FILENODE* n = FILEISINPROJECT(c.Rest().c_str());
  if (n) drv::PrintNode(n); else g_out.Printf("not a member");
}

void VerbWriteprj(Call& c) {
  std::string p, opn, def;
  // The three names are read as single words, so unlike the commands that take the rest of the
  // line this one accepts no paths with blanks.
  c.in >> p >> opn >> def;
  roster::PrjHeader h;
  h.projectFile = p;
  char q[260];
  // The option and DEF names are turned into qualified names before they go into the header, while
  // the project file's name is stored as typed. Names left out keep the header's defaults.
  if (!opn.empty()) { QUALIFYFILENAME(opn.c_str(), q); h.optionFile = q; }
  if (!def.empty()) { QUALIFYFILENAME(def.c_str(), q); h.defFile = q; }
  h.targetType = GETPROJECTTYPE();
  g_out.Printf("result %d", roster::WritePrjFile(p.c_str(), h) ? 1 : 0);
}

void VerbReadprj(Call& c) {
  std::string p = c.Rest();
  roster::PrjFileReader r(p.c_str());
  // The header comes first in the file and must be read before FirstMember; if it is not valid, no
  // member is asked for.
  if (!r.ReadHeader()) {
    g_out.Printf("invalid project file");
  } else {
    g_out.Printf("stamp %lu project \"%s\" options \"%s\" vcs \"%s\" def \"%s\" type %d def time %lu", r.stamp,
                r.projectFile.c_str(), r.optionFile.c_str(), r.vcsFile.c_str(), r.defFile.c_str(), r.targetType, r.defTime);
    for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) drv::PrintNode(n);
  }
}

void VerbParsedef(Call& c) {
  // The parse runs in a statement of its own because the order in which function arguments are
  // evaluated is not fixed: in one call the error and the found flag could be read before the file
  // was parsed.
  int r = PARSEDEFFILE(c.Rest().c_str());
  g_out.Printf("result %d error %d found %d", r, getDefFileError(), DEFFILEFOUND());
}

void VerbWritedef(Call& c) {
  g_out.Printf("result %d", roster::WriteModuleDefinitionFile(c.Rest().c_str()) ? 1 : 0);
}

void VerbDeflists(Call& c) {
  drv::PrintList("comment", roster::DefComments());
  drv::PrintList("segment", roster::DefSegments());
  drv::PrintList("section", roster::DefSections());
  drv::PrintList("import", GETINTMODULELIST());
  drv::PrintList("export", GETEXTMODULELIST());
}

void VerbWrite(Call& c) {
  // WRITE <path> <text>: a file of the text, with the host kit's escapes (\n starts a new line).
  std::string p;
  c.in >> p;
  // Only the text is unescaped, not the path. Together with the binary mode this puts exactly
  // these bytes into the file, so a script that wants carriage returns must write them.
  const std::string out = pf::hostkit::Unescape(c.Rest());
  FILE* f = pf_fopen(p.c_str(), "wb");
  if (f) { std::fwrite(out.data(), 1, out.size(), f); std::fclose(f); }
}

void VerbCreatenewproject(Call& c) {
  // Created the way a tool creates one: no questions, no dialog, no update of its own.
  char path[MAX_PATH];
  // CREATENEWPROJECT is given a writable array of MAX_PATH characters rather than the command's
  // own string.
  roster::CopyField(path, sizeof path, c.Rest().c_str());
  g_out.Printf("result %d", CREATENEWPROJECT(path, 0, 1, 1, 1, 0));
}

void VerbLoadproject(Call& c) {
  char path[MAX_PATH];
  roster::CopyField(path, sizeof path, c.Rest().c_str());
  g_out.Printf("result %d", LOADPROJECT(path, 0));
}

void VerbClosecurrentproject(Call& c) {
  g_out.Printf("result %d", CLOSECURRENTPROJECT(0));
}

void VerbParsemake(Call& c) {
  g_out.Printf("result %d", PARSEMAKE(c.Rest().c_str()));
}

void VerbCheckmakefileexists(Call& c) {
  g_out.Printf("result 0x%03x", CHECKMAKEFILEEXISTS());
}

void VerbAddprojectfile(Call& c) {
  g_out.Printf("result %d", ADDPROJECTFILE(c.Rest().c_str()));
}

void VerbUpdateproject(Call& c) {
  // Kept in a variable so that the update is done before LastUpdateOrder is read; the files
  // written are then listed in the order of that list.
  int r = UPDATEPROJECT();
  g_out.Printf("result %d", r);
  for (const std::string& w : roster::LastUpdateOrder()) g_out.Printf("wrote %s", w.c_str());
}

void VerbNeedtoupdateproject(Call& c) {
  g_out.Printf("result %d", NEEDTOUPDATEPROJECT());
}

void VerbGetprojectstatus(Call& c) {
  g_out.Printf("result %d", GETPROJECTSTATUS());
}

void VerbMenu(Call& c) {
  drv::Menu();
}

void VerbPosted(Call& c) {
  drv::Posted();
}

void VerbEdition(Call& c) {
  int java = -1, cpp = -1, limited = -1;
  c.in >> java >> cpp >> limited;
  roster::SetEdition(java, cpp, limited);
}

// MEMBER <flags> <step> <name>: a member with dependency flags and a step
void VerbMember(Call& c) {
  unsigned flags = 0;
  int step = 0;
  // The stream's number base stays set until changed, so it is put back to decimal: in "MEMBER 10
  // 10 A.H" the flags are 16 and the step is 10.
  c.in >> std::hex >> flags >> std::dec >> step;
  std::string name = c.Rest();
  // A model for the new member, passed as the second argument where ADD passes null. It and the
  // name it points to live only until this handler returns.
  FILENODE n{};
  n.name = const_cast<char*>(name.c_str());
  // The mark bit is set in addition to the flags from the script, so a script that gives 0 still
  // passes a marked node.
  n.flags = flags | kNodeMark;
  n.makeStep = static_cast<int16_t>(step);
  std::strcpy(n.version, "1.0");
  FILENODE* got = roster::AddMemberItem(name.c_str(), &n);
  if (got) drv::PrintNode(got); else g_out.Printf("refused");
}

void VerbDeleteprojectfile(Call& c) {
  DELETEPROJECTFILE(c.Rest().c_str());
}

void VerbRemoveprojectentry(Call& c) {
  g_out.Printf("result %d", REMOVEPROJECTENTRY(c.Rest().c_str()));
}

void VerbAddfiletoprojectlist(Call& c) {
  int dep = 0;
  c.in >> dep;
  g_out.Printf("result %d", ADDFILETOPROJECTLIST(c.Rest().c_str(), dep));
}

void VerbMarkprojectfiles(Call& c) {
  MARKPROJECTFILES();
}

void VerbSweepprojectfiles(Call& c) {
  SWEEPPROJECTFILES();
}

void VerbCleanprojectofcompilerdeps(Call& c) {
  CLEANPROJECTOFCOMPILERDEPS();
}

void VerbCleanprojectofbrowserdeps(Call& c) {
  cleanProjectOfBrowserDeps();
}

void VerbEnumeratebuildlist(Call& c) {
  drv::BuildLists();
}

void VerbAddlastprojectlistentry(Call& c) {
  char full[MAX_PATH];
  GetFullPathNameA(c.Rest().c_str(), sizeof full, full, nullptr);  // relative names from the start folder
  ADDLASTPROJECTLISTENTRY(full);
}

void VerbFilllastprojectlistmenu(Call& c) {
  // The menu is filled first and read afterwards; the lines printed show the whole Project menu,
  // the fixed items included.
  FILLLASTPROJECTLISTMENU();
  drv::ProjectMenu();
}

void VerbGetprojectnamefrommenucmd(Call& c) {
  int id = 0;
  c.in >> id;
  char buf[MAX_PATH];
  BOOL ok = GETPROJECTNAMEFROMMENUCMD(id, buf);
  g_out.Printf("result %d \"%s\"", ok, drv::Shown(buf).c_str());
}

// RECENTINI WRITE|READ <ini>
void VerbRecentini(Call& c) {
  std::string how;
  c.in >> how;
  char full[MAX_PATH];
  GetFullPathNameA(c.Rest().c_str(), sizeof full, full, nullptr);
  std::string ini = full;
  // Only the word WRITE writes; any other word reads the list from the file. In both cases the
  // list in memory is printed afterwards.
  if (how == "WRITE")
    g_out.Printf("result %d", roster::WriteRecentProjectList(ini.c_str()) ? 1 : 0);
  else
    roster::ReadRecentProjectList(ini.c_str());
  for (int i = 0; i < roster::RecentProjectCount(); ++i) g_out.Printf("recent %d \"%s\"", i, drv::Shown(roster::RecentProject(i)).c_str());
}

void VerbSetclasspathenvironment(Call& c) {
  // The result is printed before the two variables, and RESTORECLASSPATHENVIRONMENT prints the
  // same two, so a transcript shows their values after each step.
  g_out.Printf("result %d", SetClassPathEnvironment());
  drv::Env("CLASSPATH");
  drv::Env("_TESK_CLASSPATH");
}

void VerbRestoreclasspathenvironment(Call& c) {
  RestoreClassPathEnvironment();
  drv::Env("CLASSPATH");
  drv::Env("_TESK_CLASSPATH");
}

// ENV <name> [value]: sets (or, without a value, removes) a variable
void VerbEnv(Call& c) {
  std::string name;
  c.in >> name;
  std::string value = c.Rest();
  // A null value deletes the variable, so a script cannot set one to an empty text.
  SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
}

void VerbIswritableproject(Call& c) {
  g_out.Printf("result %d", ISWRITABLEPROJECT(1));
}

void VerbReadonly(Call& c) {
  std::string p = c.Rest();
  // The call replaces the file's attributes with this one instead of adding it to them. No command
  // in the table takes it off again.
  SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY);
}

void VerbAnswer(Call& c) {
  int a = 0;
  c.in >> a;
  drv::g_answers.push_back(a);
}
// The commands of a script (the list at the top of this file says what each does).
const pf::hostkit::VerbTable& Verbs() {
  using pf::hostkit::kAnyWords;
  // Built once, on the first call. Each row has the verb, its usage text, the fewest and the most
  // words it takes, and its handler. kAnyWords is the upper limit for lists of names and for
  // arguments read as the rest of the line, which may contain blanks.
  static const pf::hostkit::VerbTable verbs({
      {"SETPROJECTOPTIONS", "SETPROJECTOPTIONS TYPE SET", 2, 2, VerbSetprojectoptions},
      {"ALTERPROJECTOPTIONS", "ALTERPROJECTOPTIONS TYPE SET", 2, 2, VerbSetprojectoptions},
      {"UPDATEVARIABLEOPTIONS", "UPDATEVARIABLEOPTIONS", 0, 0, VerbUpdatevariableoptions},
      {"SETCURRENTOPTIONINDEX", "SETCURRENTOPTIONINDEX I", 1, 1, VerbSetcurrentoptionindex},
      {"GET", "GET MEMBER...", 1, kAnyWords, VerbGet},
      {"SET", "SET MEMBER VALUE", 1, kAnyWords, VerbSet},
      {"TEXT", "TEXT OFFSET [TEXT]", 1, kAnyWords, VerbText},
      {"COMPOSE", "COMPOSE KIND", 1, 1, VerbCompose},
      {"ADDDEFINE", "ADDDEFINE TEXT", 1, kAnyWords, VerbAdddefine},
      {"REMOVEDEFINE", "REMOVEDEFINE NAME", 1, 1, VerbRemovedefine},
      {"REMOVEDEFINESTR", "REMOVEDEFINESTR NAME TEXT", 1, kAnyWords, VerbRemovedefinestr},
      {"SAVEPROJECTOPTIONS", "SAVEPROJECTOPTIONS [PATH]", 0, kAnyWords, VerbSaveprojectoptions},
      {"READOPTIONS", "READOPTIONS PATH", 1, kAnyWords, VerbReadoptions},
      {"ISOPTIONFILE", "ISOPTIONFILE PATH", 1, kAnyWords, VerbIsoptionfile},
      {"DEFAULTDIR", "DEFAULTDIR DIR", 1, kAnyWords, VerbDefaultdir},
      {"INITPROJECTOPTIONS", "INITPROJECTOPTIONS", 0, 0, VerbInitprojectoptions},
      {"LOADPROJECTOPTIONS", "LOADPROJECTOPTIONS PATH", 1, kAnyWords, VerbLoadprojectoptions},
      {"EXISTS", "EXISTS PATH", 1, kAnyWords, VerbExists},
      {"SNAPSHOT", "SNAPSHOT", 0, 0, VerbSnapshot},
      {"COMPARE", "COMPARE", 0, 0, VerbCompare},
      {"FILEOPTS", "FILEOPTS NAME", 1, kAnyWords, VerbFileopts},
      {"LISTFILEOPTS", "LISTFILEOPTS", 0, 0, VerbListfileopts},
      {"DLL", "DLL NAME...", 0, kAnyWords, VerbDll},
      {"PATCH", "PATCH PATH OFFSET BYTE", 3, 3, VerbPatch},
      {"MKDIR", "MKDIR PATH", 1, kAnyWords, VerbMkdir},
      {"SHOW", "SHOW PATH", 1, kAnyWords, VerbShow},
      {"PROJECT", "PROJECT [PATH.PRJ]", 0, kAnyWords, VerbProject},
      {"NEWDOC", "NEWDOC", 0, 0, VerbNewdoc},
      {"ADD", "ADD NAME", 1, kAnyWords, VerbAdd},
      {"MEMBERS", "MEMBERS", 0, 0, VerbMembers},
      {"FIND", "FIND NAME", 1, kAnyWords, VerbFind},
      {"WRITEPRJ", "WRITEPRJ PATH [OPTIONFILE [DEFFILE]]", 1, 3, VerbWriteprj},
      {"READPRJ", "READPRJ PATH", 1, kAnyWords, VerbReadprj},
      {"PARSEDEF", "PARSEDEF PATH", 1, kAnyWords, VerbParsedef},
      {"WRITEDEF", "WRITEDEF PATH", 1, kAnyWords, VerbWritedef},
      {"DEFLISTS", "DEFLISTS", 0, 0, VerbDeflists},
      {"WRITE", "WRITE PATH TEXT", 1, kAnyWords, VerbWrite},
      {"CREATENEWPROJECT", "CREATENEWPROJECT PATH", 1, kAnyWords, VerbCreatenewproject},
      {"LOADPROJECT", "LOADPROJECT PATH", 1, kAnyWords, VerbLoadproject},
      {"CLOSECURRENTPROJECT", "CLOSECURRENTPROJECT", 0, 0, VerbClosecurrentproject},
      {"PARSEMAKE", "PARSEMAKE PATH", 1, kAnyWords, VerbParsemake},
      {"CHECKMAKEFILEEXISTS", "CHECKMAKEFILEEXISTS", 0, 0, VerbCheckmakefileexists},
      {"ADDPROJECTFILE", "ADDPROJECTFILE NAME", 1, kAnyWords, VerbAddprojectfile},
      {"UPDATEPROJECT", "UPDATEPROJECT", 0, 0, VerbUpdateproject},
      {"NEEDTOUPDATEPROJECT", "NEEDTOUPDATEPROJECT", 0, 0, VerbNeedtoupdateproject},
      {"GETPROJECTSTATUS", "GETPROJECTSTATUS", 0, 0, VerbGetprojectstatus},
      {"MENU", "MENU", 0, 0, VerbMenu},
      {"POSTED", "POSTED", 0, 0, VerbPosted},
      {"EDITION", "EDITION JAVA C/C++ LIMITED", 3, 3, VerbEdition},
      {"MEMBER", "MEMBER HEXFLAGS STEP NAME", 3, kAnyWords, VerbMember},
      {"DELETEPROJECTFILE", "DELETEPROJECTFILE NAME", 1, kAnyWords, VerbDeleteprojectfile},
      {"REMOVEPROJECTENTRY", "REMOVEPROJECTENTRY NAME", 1, kAnyWords, VerbRemoveprojectentry},
      {"ADDFILETOPROJECTLIST", "ADDFILETOPROJECTLIST DEP NAME", 2, kAnyWords, VerbAddfiletoprojectlist},
      {"MARKPROJECTFILES", "MARKPROJECTFILES", 0, 0, VerbMarkprojectfiles},
      {"SWEEPPROJECTFILES", "SWEEPPROJECTFILES", 0, 0, VerbSweepprojectfiles},
      {"CLEANPROJECTOFCOMPILERDEPS", "CLEANPROJECTOFCOMPILERDEPS", 0, 0, VerbCleanprojectofcompilerdeps},
      {"CLEANPROJECTOFBROWSERDEPS", "CLEANPROJECTOFBROWSERDEPS", 0, 0, VerbCleanprojectofbrowserdeps},
      {"ENUMERATEBUILDLIST", "ENUMERATEBUILDLIST", 0, 0, VerbEnumeratebuildlist},
      {"ADDLASTPROJECTLISTENTRY", "ADDLASTPROJECTLISTENTRY PATH", 1, kAnyWords, VerbAddlastprojectlistentry},
      {"FILLLASTPROJECTLISTMENU", "FILLLASTPROJECTLISTMENU", 0, 0, VerbFilllastprojectlistmenu},
      {"GETPROJECTNAMEFROMMENUCMD", "GETPROJECTNAMEFROMMENUCMD ID", 1, 1, VerbGetprojectnamefrommenucmd},
      {"RECENTINI", "RECENTINI WRITE|READ INI", 2, kAnyWords, VerbRecentini},
      {"SETCLASSPATHENVIRONMENT", "SETCLASSPATHENVIRONMENT", 0, 0, VerbSetclasspathenvironment},
      {"RESTORECLASSPATHENVIRONMENT", "RESTORECLASSPATHENVIRONMENT", 0, 0, VerbRestoreclasspathenvironment},
      {"ENV", "ENV NAME [VALUE]", 1, kAnyWords, VerbEnv},
      {"ISWRITABLEPROJECT", "ISWRITABLEPROJECT", 0, 0, VerbIswritableproject},
      {"READONLY", "READONLY PATH", 1, kAnyWords, VerbReadonly},
      {"ANSWER", "ANSWER ID", 1, 1, VerbAnswer},
  });
  return verbs;
}

}  // namespace drv

int main() {
  char start[MAX_PATH];
  // Taken before the script runs, so later changes of the current directory do not alter what is
  // shown as "<start>".
  if (GetCurrentDirectoryA(sizeof start, start)) drv::g_start = start;
  // The hooks are set before the window is made and the script is read, so boxes, status texts and
  // error views of the first command already go to the transcript.
  roster::SetBoxHook(drv::Box);
  roster::SetStatusHook(drv::Status);
  roster::SetErrorViewHook(drv::View);
  drv::MakeMainWindow();
  pf::hostkit::ScriptSteps steps;
  // Each script line is echoed before it runs, so the results below it can be matched to their
  // command.
  steps.before = [](const pf::hostkit::ScriptLine& line) { drv::g_out.Line("> " + line.text); };
  // Flushing after each command keeps the output of the finished ones even if a later command
  // brings the process down.
  steps.after = [] { drv::g_out.Flush(); };
  const pf::Status ran = pf::hostkit::RunScript(std::cin, "stdin", drv::Verbs(), steps);
  if (!ran) {
    drv::g_out.Line("error: " + ran.error().message);
    drv::g_out.Flush();
    // 2 tells the caller that the script itself failed. The "error:" lines printed by the handlers
    // are plain output and do not set this code.
    return 2;
  }
  return 0;
}
