// The command walk: every command a user can give the main program (the main menu, the
// accelerators, the toolboxes' buttons, the project window's context menus, the editor window's
// menus) is given in a real `atrium` through a scripted session, in the state where it is
// enabled, and what it must do is checked: a dialog, a window, a file, a message box, a process,
// or the line its handler writes to the debug output. The table below is the list of commands;
// a command whose subsystem is not built yet names the issue that builds it and its stand-in's
// visible answer. A crash, a command that does nothing where something is expected, or a dialog
// left open fails the walk at its row.
//
// Each session of the walk is one start of the program: its rows' steps run in order, each row
// after a marker step ("expect no window" with the row's name, which always holds), so the
// transcript is cut into the rows' parts. A row's `shown` texts must appear in its part of the
// transcript; its `calls` texts must appear in the debug output in row order.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

// A row is filled by position in the table below. Its pointers refer to string literals, and the
// test reads the first character of steps and answer to see whether they are empty, so an unused
// text must be "" and not a null pointer. The test goes through the rows twice: once to build the
// script from command and steps, and once after the run to look for shown and calls.
struct Row {
  // The text is not only a label: Marker puts it into the script, so it comes back in the
  // transcript, and failure messages and commands.txt use it too. Rows may share a name, because
  // the marker also carries the row's number.
  const char* command;  // what the user chooses, as the menu or key names it
  // Split cuts this at newlines and each piece becomes one script line, in which %RUN% stands for
  // the run's folder. A row with "" here gets no marker and no checks, and appears only in
  // commands.txt, as "Debug / Animate" does in the first session.
  const char* steps;    // the script's steps that give it ('\n' between steps); none: not given here
  // Each text is searched from the start of the row's part, so the order of the texts does not
  // matter. In the File / Open row, "dialog \"Open\"|walk.c\" (44,84)-(524,404)" makes two texts,
  // the second of which also pins the new window's rectangle. A text that itself holds '|' cannot
  // be written here, since Split would cut it.
  const char* shown;    // texts that must appear in the row's part of the transcript ('|' between)
  // Each search goes on from where the last one ended, across rows as well as within one. Both
  // Seedwright rows name "command 860: application generator", so that line has to appear twice. A
  // text missing from the debug output is looked up in the editor's record instead.
  const char* calls;    // texts that must appear in the debug output, in order ('|' between)
  // The number changes only how commands.txt describes the row. A row with an issue and with steps
  // is walked and checked like the others, as "Debug toolbox: Restart Debugging" is with its
  // expected beep.
  int issue;            // the issue that builds the subsystem answering here (0: built)
  // A row with issue 0 may use this too, to say why it has no steps: "Build toolbox: Stop Build"
  // explains that the button is greyed while no build runs. The test prints the text in
  // commands.txt and does not compare it with anything.
  const char* answer;   // for a row with an issue: the stand-in's visible answer
};

// One session is one start of the program and one parameter of the Walk test. The program can be
// ended only once per start, so the ways of leaving it (Exit, Exit && Save All, Exit && Discard,
// the two Shutdown items) are spread over several sessions, and each session's last row is the one
// that closes the program.
struct Session {
  // The name becomes the last part of the test's name and the folder under command_walk/ where the
  // run's files are kept. GoogleTest accepts only letters, digits and underscores here, and the
  // names must differ from each other.
  const char* name;
  bool project;  // the run's folder holds the demo project (DEMO.PRJ with DEMO.C and DEMO.RC)
  // Order matters, since a row starts from what the earlier rows left behind. File / Save writes
  // the walk.c that File / Open and Global Find use later, and the Flip Screen menu item expects
  // option 711 to go on while the later F2 row expects it to go off. Moving or removing a row can
  // therefore break one far below it.
  std::vector<Row> rows;
  // It stands last and has a default, so only machine_views has to give it. A session that sets it
  // is skipped when the build names no kit folder.
  bool kit = false;  // the run's folder holds the test kit's program (hello.exe beside hello.c)
};

// The views' own menu strips once the assembly, register and memory views are tiled beside the
// source window (the kit program stopped at its breakpoint): the strip items' screen points.
#define WALK_ASM_VIEW "click at 38 449\n"
// These macros end in a newline, so a menu step written directly after one becomes a script line
// of its own: WALK_ASM_BPT "menu \"Set/Clear Breakpoint\"" gives two steps, the click that opens
// the strip's menu and then the choice in it. Without the newline both would run together into one
// line.
#define WALK_ASM_BPT "click at 65 449\n"
// The points hold only for the layout made by the row that opens the assembly, register and memory
// views and tiles them horizontally. That row also takes walk_machine_views.png, in which the
// points can be measured again if the layout changes.
#define WALK_ASM_OTHERS "click at 96 449\n"
// The register strip lies at the same height as the assembly strip, y 449, and differs in x alone.
// Its last item, "Modify!", opens a prompt directly instead of a menu, so that row writes its own
// click at 632 449 and has no macro.
#define WALK_REG_DISPLAY "click at 563 449\n"
// The four port rows share this point and differ in the menu item chosen, which the debug output
// shows as view commands 158 to 161.
#define WALK_REG_PORT "click at 601 449\n"
// The x is the same as for WALK_REG_DISPLAY, and only y 108 in place of 449 picks the memory
// view's strip. The memory rows also look for "debugger operation" lines, 126 to 143, where the
// assembly and register rows look for "view command" lines.
#define WALK_MEM_DISPLAY "click at 563 108\n"
#define WALK_MEM_WATCH "click at 606 108\n"
// The x 632 is also that of the register view's "Modify!", 341 pixels further down. A wrong y here
// would reach another view's strip, and the row would then miss its expected "debugger operation"
// line.
#define WALK_MEM_OTHERS "click at 632 108\n"
// This is a window title, not a step: it has no newline and no quotes, because the rows splice it
// between quotes of their own, as in "answer dialog \"" WALK_PROMPT "\" Cancel\n". The title is
// shared by several prompts, so it alone does not tell which one opened; the row's command number
// does.
#define WALK_PROMPT "Vantorixland C++"

// The main menu's items are named as the menu shows them; keys as the script writes them.
const Session kSessions[] = {
    {"no_project",
     false,
     {
         {"File / New (Ctrl+N)", "menu \"&File\" \"&New\"", "show <Peerline Plug-In Pilvo WindowText> \"Untitled-1\"", "", 0, ""},
         {"type into the new text window", "type \"int main(void) { return 0; }\"", "", "", 0, ""},
         {"File / Save (the new text window: Save As)",
          "click \"Vantorix C++\"\nmenu \"&File\" \"&Save\"\nwait window #32770 \"Save As\"\nset text #32770 \"Save As\"/1152 \"walk.c\"\nclick #32770 \"Save As\"/1\nexpect file walk.c \"int main(void) { return 0; }\"",
          "dialog \"Save As\"", "", 0, ""},
         {"File / Save All", "click \"Vantorix C++\"\nmenu \"&File\" \"Save &All\"", "", "concierge: SaveFilesIfNeeded 1", 0, ""},
         {"File / Close", "click \"Vantorix C++\"\nmenu \"&File\" \"&Close\"", "destroy <Peerline Plug-In Pilvo WindowText>", "", 0, ""},
         {"File / Close without a text window", "menu \"&File\" \"&Close\"", "beep MB_OK", "", 0, ""},
         {"File / Open...",
          "menu \"&File\" \"&Open...\"\nwait window #32770 \"Open\"\nset text #32770 \"Open\"/1152 \"walk.c\"\nclick #32770 \"Open\"/1\nsnapshot screen walk_file_open.png",
          "dialog \"Open\"|walk.c\" (44,84)-(524,404)", "concierge: PlugInOpenFileDlg", 0, ""},
         {"text window: Edit / Copy (all selected)", "key Ctrl+Home\nkey Shift+End\nkey Alt+E\nmenu \"&Copy\"", "clipboard CF_TEXT \"int main(void) { return 0; }\"", "", 0, ""},
         {"text window: Edit / Cut", "key Ctrl+Home\nkey Shift+End\nkey Alt+E\nmenu \"Cu&t\"", "clipboard CF_TEXT \"int main(void) { return 0; }\"", "", 0, ""},
         {"text window: Edit / Paste", "key Alt+E\nmenu \"&Paste\"", "", "", 0, ""},
         {"text window: Edit / Find...", "answer dialog \"Find\" Cancel\nkey Alt+E\nmenu \"&Find...\"", "dialog \"Find\"", "", 0, ""},
         {"text window: Edit / Find Next", "key Alt+E\nmenu \"Find &Next\"", "", "", 0, ""},
         {"text window: Edit / Find Previous", "key Alt+E\nmenu \"Find Pre&vious\"", "", "", 0, ""},
         {"text window: Goto / Line...", "answer dialog \"Goto Line\" Cancel\nkey Alt+G\nmenu \"&Line...\"", "dialog \"Goto Line\"", "", 0, ""},
         {"text window: Macro / Record Macro (started and stopped)", "answer box \"quill\" \"Record over existing default macro?\" OK\nkey Alt+M\nmenu \"&Record Macro\"\ntype \"x\"\nkey Alt+M\nmenu \"Stop Recording\"", "box \"quill\" \"Record over existing default macro?\"", "", 0, ""},
         {"text window: Macro / Play Macro", "key Alt+M\nmenu \"&Play Macro\"", "", "", 0, ""},
         {"text window: File / Print...", "answer dialog \"Print\" Cancel\nkey Alt+F\nmenu \"&Print...\"", "dialog \"Print\"", "", 0, ""},
         {"text window: File / Save", "key Alt+F\nmenu \"&Save\"", "", "", 0, ""},
         {"text window: Edit / Replace... (cancelled)", "answer dialog \"Replace\" Cancel\nkey Alt+E\nmenu \"R&eplace...\"", "dialog \"Replace\"", "", 0, ""},
         {"text window: Goto / Bookmark... (done)", "answer dialog \"Bookmarks\" Cancel\nkey Alt+G\nmenu \"&Bookmark...\"", "dialog \"Bookmarks\"", "", 0, ""},
         {"text window: File / Page Setup... (cancelled)", "answer dialog \"Page Setup\" Cancel\nkey Alt+F\nmenu \"Page Set&up...\"", "dialog \"Page Setup\"", "", 0, ""},
         {"text window: File / New", "key Alt+F\nmenu \"&New\"", "show <Peerline Plug-In Pilvo WindowText> \"Untitled-", "", 0, ""},
         {"text window: File / Open... (cancelled)", "answer dialog \"Open\" Cancel\nkey Alt+F\nmenu \"&Open...\"", "dialog \"Open\"", "", 0, ""},
         {"Ctrl+O (cancelled)", "click \"Vantorix C++\"\nanswer dialog \"Open\" Cancel\nkey Ctrl+O", "dialog \"Open\"", "", 0, ""},
         {"Project / New...",
          "click \"Vantorix C++\"\nmenu \"&Project\" \"&New...\"\nwait window \"Planwright\"/<Peerline Modeless Popup>/#32770/1152\nclick \"Planwright\"/2",
          "show #32770 \"Planwright\"", "concierge: project wizard: Cancel", 0, ""},
         {"Project / Open... (cancelled)", "answer dialog \"Open Project\" Cancel\nmenu \"&Project\" \"&Open...\"", "dialog \"Open Project\"", "", 0, ""},
         {"Debug / Start/Restart Debugging (F4) (the program asked for, cancelled)",
          "answer dialog \"Program Name\" Cancel\nmenu \"&Debug\" \"Start/Restart &Debugging\"", "dialog \"Program Name\"",
          "command 101: debugger views set up for the session kind", 0, ""},
         {"Debug / Stop Debugging", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Go (F5)", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Step Into (F8)", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Step Over (F10)", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Run to Cursor (F7)", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Animate", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Stop Animate", "", "", "", 51, "greyed until a program is loaded"},
         {"Debug / Show Class of Members", "", "", "", 51, "greyed outside a debugging session"},
         {"Debug / Class After Member", "", "", "", 51, "greyed outside a debugging session"},
         {"Debug / Flip Screen (F2)", "menu \"&Debug\" \"&Flip Screen\"", "", "command 711: display option toggled on", 0, ""},
         {"Debug / Settings...", "answer dialog \"Debugger Settings\" Cancel\nmenu \"&Debug\" \"Se&ttings...\"", "dialog \"Debugger Settings\"", "", 0, ""},
         {"Debug / Debug Application Startup", "menu \"&Debug\" \"Debug Application &Startup\"", "", "command 722: debugger option toggled on", 0, ""},
         {"Debug / Load Symbols when Editing", "menu \"&Debug\" \"&Load Symbols when Editing\"", "", "command 723: debugger option toggled on", 0, ""},
         {"Environment / Workspace / New... (cancelled)", "menu \"En&vironment\" \"&Workspace\" \"&New...\"\nwait window \"Vantorixland C++\"\nclick \"Vantorixland C++\"/2",
          "", "", 0, ""},
         {"Environment / Workspace / Clone...", "menu \"En&vironment\" \"&Workspace\" \"&Clone...\"\nwait window \"Vantorixland C++\"\nset text \"Vantorixland C++\"/12051 \"Walk\"\nclick \"Vantorixland C++\"/1",
          "dialog \"Vantorixland C++\"", "command 251: workspace cloned", 0, ""},
         {"Environment / Workspace / Rename...", "menu \"En&vironment\" \"&Workspace\" \"Re&name...\"\nwait window \"Vantorixland C++\"\nset text \"Vantorixland C++\"/12051 \"Walked\"\nclick \"Vantorixland C++\"/1",
          "dialog \"Vantorixland C++\"", "command 255: workspace renamed", 0, ""},
         {"Environment / Workspace / Delete", "menu \"En&vironment\" \"&Workspace\" \"Dele&te\"", "", "command 253: workspace deleted", 0, ""},
         {"Environment / 1 Editing (switch the workspace)", "menu \"En&vironment\" \"&1  Editing\"", "", "command 260: workspace switched", 0, ""},
         {"Environment / Workspace / Save Workspace Set", "menu \"En&vironment\" \"&Workspace\" \"Sa&ve Workspace Set\"", "", "settings written", 0, ""},
         {"Environment / Workspace / Reset", "menu \"En&vironment\" \"&Workspace\" \"Re&set\"", "", "command 256: workspace reset", 0, ""},
         {"Environment / Environment Settings...", "answer dialog \"Environment Settings\" Cancel\nmenu \"En&vironment\" \"Environment Se&ttings...\"",
          "dialog \"Environment Settings\"", "", 0, ""},
         {"Environment / Editing/Browsing Settings...",
          "answer dialog \"Editing/Browsing Settings\" Cancel\nmenu \"En&vironment\" \"&Editing/Browsing Settings...\"",
          "dialog \"Editing/Browsing Settings\"", "liaison: PerformPlugInCommand 10500", 0, ""},
         {"Tools / Seedwright (Ctrl+F11)", "menu \"&Tools\" \"&Seedwright\"", "sprout.EXE", "command 860: application generator", 0, ""},
         // The generator started just before is brought to the front, or started when its window is not up yet.
         {"Ctrl+F11 (Seedwright)", "click \"Vantorix C++\"\nkey Ctrl+F11", "", "command 860: application generator", 0, ""},
         {"Tools / Hookwright (Ctrl+W)", "menu \"&Tools\" \"&Hookwright\"\nwait window \"Hookwright\"\nclick \"Hookwright\"/\"HW Form1\"/10325", "show <Hookwright Frame> \"Hookwright\"", "", 0, ""},
         {"Tools / Settings...", "menu \"&Tools\" \"Se&ttings...\"\nwait window \"Tool Settings\"\nclick \"Tool Settings\"/2", "dialog \"Tool Settings\"", "", 0, ""},
         {"Tools / Global Find... (find in files)",
          "menu \"&Tools\" \"&Global Find...\"\nwait window QuillGlobalFind\nset text QuillGlobalFind/501 \"return 0\"\nclick QuillGlobalFind/530\nset text QuillGlobalFind/520 \"*.c\"\nset text QuillGlobalFind/521 \"%RUN%\"\nclick QuillGlobalFind/1\nexpect window <Peerline Plug-In Pilvo WindowSearch> \"Search\"\nsnapshot screen walk_find_in_files.png",
          "show QuillGlobalFind \"Global Find\"|show QuillSearchProgress", "liaison: PerformPlugInCommand 10501|search view: 1 files listed", 0, ""},
         {"Window / Cascade", "menu \"&Window\" \"&Cascade\"", "", "command 201: cascade", 0, ""},
         {"Window / Tile Horizontally", "menu \"&Window\" \"Tile &Horizontally\"", "", "command 202: tile horizontally", 0, ""},
         {"Window / Tile Vertically", "menu \"&Window\" \"Tile &Vertically\"", "", "command 290: tile vertically", 0, ""},
         {"Window / Window List...", "answer dialog \"Window List\" Cancel\nmenu \"&Window\" \"Wi&ndow List...\"", "dialog \"Window List\"", "command 226: window list", 0, ""},
         {"Window / Views Toolbox", "menu \"&Window\" \"V&iews Toolbox\"", "show <Peerline Debugger Tool Bar Class> \"Views\"", "", 0, ""},
         {"Window / Debug Toolbox", "click \"Vantorix C++\"\nmenu \"&Window\" \"&Debug Toolbox\"", "show <Peerline Debugger Tool Bar Class> \"Debug\"", "", 0, ""},
         {"Window / Build Toolbox", "click \"Vantorix C++\"\nmenu \"&Window\" \"&Build Toolbox\"", "show <Peerline Debugger Tool Bar Class> \"Build\"", "", 0, ""},
         {"Window / Close All Windows", "click \"Vantorix C++\"\nmenu \"&Window\" \"C&lose All Windows\"", "", "command 245: all view windows closed", 0, ""},
         {"Help / Contents (F1)", "answer box \"Error\" \"Could not open help file\" OK\nmenu \"&Help\" \"&Contents\"", "box \"Error\" \"Could not open help file qov32.hlp\"", "", 0, ""},
         {"Help / Search...", "answer box \"Error\" \"Could not open help file\" OK\nmenu \"&Help\" \"&Search...\"", "box \"Error\" \"Could not open help file qov32.hlp\"", "", 0, ""},
         {"Help / Run-Time Library Reference", "answer box \"Error\" \"Could not open help file\" OK\nmenu \"&Help\" \"&Run-Time Library Reference\"", "box \"Error\" \"Could not open help file", "command 603: run-time library help", 0, ""},
         {"F1 (Help Contents)", "answer box \"Error\" \"Could not open help file\" OK\nclick \"Vantorix C++\"\nkey F1", "box \"Error\" \"Could not open help file", "", 0, ""},
         {"Help / About...", "menu \"&Help\" \"&About Vantorix C++...\"\nwait window <Peerline IDE Logo Class>\nclick <Peerline IDE Logo Class>",
          "show <Peerline IDE Logo Class>|destroy <Peerline IDE Logo Class>", "", 0, ""},
         {"Ctrl+Shift+O (Goto Output)", "click \"Vantorix C++\"\nkey Ctrl+Shift+O", "", "concierge: ShowErrorView 1 1", 0, ""},
         {"Ctrl+Shift+P (Goto Project)", "click \"Vantorix C++\"\nkey Ctrl+Shift+P\nwait window <Peerline Project View Class>", "show <Peerline Project View Class>", "", 0, ""},
         {"right click in the empty project window", "rclick <Peerline Project View Class>\nkey Escape", "", "", 0, ""},
         {"right click in the empty project window's tree", "rclick at 80 400\nkey Escape", "", "", 0, ""},
         {"right click in the empty project window's file list", "rclick at 400 400\nkey Escape", "", "", 0, ""},
         {"Ctrl+Shift+L (Goto Call)", "click \"Vantorix C++\"\nkey Ctrl+Shift+L", "show <Peerline Debugger Child Windows> \"Call\"", "", 0, ""},
         {"Ctrl+Shift+I (Goto Command)", "click \"Vantorix C++\"\nkey Ctrl+Shift+I", "show <Peerline Debuggers CmdLine Box Class> \"Command\"", "", 0, ""},
         {"Ctrl+4 (Large Font) in the command window", "key Ctrl+4", "", "command 233: font size of the current view", 0, ""},
         {"Ctrl+1 (Tiny Font)", "key Ctrl+1", "", "command 230: font size of the current view", 0, ""},
         {"Ctrl+2 (Small Font)", "key Ctrl+2", "", "command 231: font size of the current view", 0, ""},
         {"Ctrl+3 (Medium Font)", "key Ctrl+3", "", "command 232: font size of the current view", 0, ""},
         {"Ctrl+5 (Huge Font)", "key Ctrl+5", "", "command 234: font size of the current view", 0, ""},
         {"Shift+F2 (redraw the debugging views)", "click \"Vantorix C++\"\nkey Shift+F2", "", "command 221: views redrawn, kinds", 0, ""},
         {"Ctrl+F9 (redraw the current view)", "", "", "", 51, "does nothing until a program is loaded"},
         {"Shift+F10 (the menu bar by the keyboard)", "click \"Vantorix C++\"\nkey Shift+F10\nkey Escape", "", "", 0, ""},
         {"Ctrl+Shift+A (Goto Assembly)", "click \"Vantorix C++\"\nkey Ctrl+Shift+A", "show <Peerline Debugger Child Windows> \"Assembly\"", "", 0, ""},
         {"Ctrl+Shift+B (Goto Breakpoint)", "click \"Vantorix C++\"\nkey Ctrl+Shift+B", "show <Peerline Debugger Child Windows> \"Breakpoint\"", "", 0, ""},
         {"Ctrl+Shift+C (Goto Class)", "click \"Vantorix C++\"\nkey Ctrl+Shift+C", "", "command 241: goto view", 0, ""},
         {"Ctrl+Shift+D (Goto Data)", "click \"Vantorix C++\"\nkey Ctrl+Shift+D", "show <Peerline Debugger Child Windows> \"Data / Object\"", "", 0, ""},
         {"Ctrl+Shift+E (Goto Register)", "click \"Vantorix C++\"\nkey Ctrl+Shift+E", "", "command 239: goto view", 0, ""},
         {"Ctrl+Shift+F (Goto Function)", "click \"Vantorix C++\"\nkey Ctrl+Shift+F", "show <Peerline Debugger Child Windows> \"Function\"", "", 0, ""},
         {"Ctrl+Shift+G (Goto Graphic Data)", "click \"Vantorix C++\"\nkey Ctrl+Shift+G", "show <Peerline Debugger Child Windows> \"Graphic Data\"", "", 0, ""},
         {"Ctrl+Shift+H (Goto Thread)", "click \"Vantorix C++\"\nkey Ctrl+Shift+H", "", "command 242: goto view", 0, ""},
         {"Ctrl+Shift+M (Goto Memory)", "click \"Vantorix C++\"\nkey Ctrl+Shift+M", "show <Peerline Debugger Child Windows> \"Memory\"", "", 0, ""},
         {"Ctrl+Shift+N (Goto Inspector)", "click \"Vantorix C++\"\nkey Ctrl+Shift+N", "show <Peerline Debugger Child Windows> \"Inspector\"", "", 0, ""},
         {"Ctrl+Shift+R (Goto Register)", "click \"Vantorix C++\"\nkey Ctrl+Shift+R", "show <Peerline Debugger Child Windows> \"Register\"", "", 0, ""},
         {"Ctrl+Shift+S (Goto Source)", "click \"Vantorix C++\"\nkey Ctrl+Shift+S", "", "command 216: goto view", 0, ""},
         {"Ctrl+Shift+T (Goto Thread)", "click \"Vantorix C++\"\nkey Ctrl+Shift+T", "show <Peerline Debugger Child Windows> \"Thread\"", "", 0, ""},
         {"Ctrl+Shift+W (Goto Watch)", "click \"Vantorix C++\"\nkey Ctrl+Shift+W", "show <Peerline Debugger Child Windows> \"Watch\"", "", 0, ""},
         {"Ctrl+N (a new text window)", "click \"Vantorix C++\"\nkey Ctrl+N", "show <Peerline Plug-In Pilvo WindowText> \"Untitled-", "", 0, ""},
         {"F2 (Flip Screen)", "click \"Vantorix C++\"\nkey F2", "", "command 711: display option toggled off", 0, ""},
         {"F4 (Start/Restart Debugging) (the program asked for, cancelled)", "click \"Vantorix C++\"\nanswer dialog \"Program Name\" Cancel\nkey F4", "dialog \"Program Name\"", "command 101: debugger views set up for the session kind", 0, ""},
         {"Window / Close All Windows (again)", "click \"Vantorix C++\"\nmenu \"&Window\" \"C&lose All Windows\"\nsnapshot screen walk_closed.png", "", "command 245: all view windows closed", 0, ""},
         {"Views toolbox: Data", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"data\"", "show <Peerline Debugger Child Windows> \"Data / Object\"", "", 0, ""},
         {"Views toolbox: Call", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"call\"", "show <Peerline Debugger Child Windows> \"Call\"", "", 0, ""},
         {"Views toolbox: Function", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"func\"", "show <Peerline Debugger Child Windows> \"Function\"", "", 0, ""},
         {"Views toolbox: Thread", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"thrd\"", "show <Peerline Debugger Child Windows> \"Thread\"", "", 0, ""},
         {"Views toolbox: Trace", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"trc\"", "show <Peerline Debugger Child Windows> \"Trace Messages\"", "", 0, ""},
         {"Views toolbox: Graph", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"graf\"", "show <Peerline Debugger Child Windows> \"Graphic Data\"", "", 0, ""},
         {"Views toolbox: Breakpoint", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"bpt\"", "show <Peerline Debugger Child Windows> \"Breakpoint\"", "", 0, ""},
         {"Views toolbox: Watch", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"wtch\"", "show <Peerline Debugger Child Windows> \"Watch\"", "", 0, ""},
         {"Views toolbox: Assembly", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"asm\"", "show <Peerline Debugger Child Windows> \"Assembly\"", "", 0, ""},
         {"Views toolbox: Registers", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"regs\"", "show <Peerline Debugger Child Windows> \"Register\"", "", 0, ""},
         {"Views toolbox: Memory", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"mem\"", "show <Peerline Debugger Child Windows> \"Memory\"", "", 0, ""},
         {"Views toolbox: Command", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"cmd\"", "show <Peerline Debuggers CmdLine Box Class> \"Command\"", "", 0, ""},
         {"Views toolbox: Inspector", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"insp\"", "show <Peerline Debugger Child Windows> \"Inspector\"", "", 0, ""},
         {"Views toolbox: Output", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"outp\"", "", "concierge: ShowErrorView 1 1", 0, ""},
         {"Views toolbox: Project", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"prj\"", "show <Peerline Project View Class> \"Project\"", "", 0, ""},
         {"Views toolbox: Source", "dclick <Peerline Debugger Tool Bar Class> \"Views\"/<Peerline Tool Bar Button Class> \"src\"", "show <Peerline Plug-In Pilvo WindowText> \"Untitled-", "", 0, ""},
         {"Debug toolbox: Restart Debugging", "click <Peerline Debugger Tool Bar Class> \"Debug\"/<Peerline Tool Bar Button Class> \"restar\"", "beep ", "", 51, "a beep: no program to debug"},
         {"Debug toolbox: Stop Debugging, Toggle/Set/Clear Breakpoints, Step Into, Step Over, Go", "", "", "", 51, "greyed until a program is loaded"},
         {"Ctrl+F6 (Next Window)", "key Ctrl+F6", "", "command 204: next window", 0, ""},
         {"Ctrl+F4 (Close the current view)", "key Ctrl+F4", "", "command 225: current view closed", 0, ""},
         {"File / Exit (Alt+F4)", "click \"Vantorix C++\"\nmenu \"&File\" \"E&xit\"", "destroy <Peerline Dbgr Class>", "concierge: ExitIDE", 0, ""},
     }},
    {"project",
     true,
     {
         {"Project / Open... a name that does not exist",
          "menu \"&Project\" \"&Open...\"\nwait window #32770 \"Open Project\"\nset text #32770 \"Open Project\"/1152 \"nosuch.prj\"\nanswer box \"Open Project\" \"File not found.\" OK\nclick #32770 \"Open Project\"/1\nclick #32770 \"Open Project\"/2",
          "box \"Open Project\" \"nosuch.prj\\nFile not found.", "", 0, ""},
         {"Project / Open... DEMO.PRJ",
          "menu \"&Project\" \"&Open...\"\nwait window #32770 \"Open Project\"\nset text #32770 \"Open Project\"/1152 \"DEMO.PRJ\"\nclick #32770 \"Open Project\"/1\nwait window \"Vantorix C++ - DEMO.prj (Debug)\"",
          "dialog \"Open Project\"", "concierge: LOADPROJECT", 0, ""},
         {"Project / Edit...", "answer dialog \"Edit Project\" Cancel\nmenu \"&Project\" \"&Edit...\"", "dialog \"", "", 0, ""},
         {"Resource / New...", "menu \"&Resource\" \"&New...\"", "process \"", "", 68, "the resource editor's stand-in program starts"},
         {"Resource / Open...", "menu \"&Resource\" \"&Open...\"", "", "", 68, "the resource editor's stand-in program is asked for its Open dialog"},
         {"Ctrl+Shift+P (the project window)", "click <Peerline Dbgr Class>\nkey Ctrl+Shift+P\nwait window <Peerline Project View Class>\nsnapshot screen walk_project_window.png", "show <Peerline Project View Class>", "", 0, ""},
         {"project window, file list: Parse", "", "", "", 84, "greyed until the project's parse is built"},
         {"project window, file list: Mark as Main", "", "", "", 0, "offered for the project's own main files only (a Java project)"},
         {"project window, file list: Other / Preprocess...", "answer dialog \"Preprocessor Options\" Cancel\nrclick at 175 141\nmenu \"Other\" \"&Preprocess...\"", "dialog \"Preprocessor Options\"", "", 0, ""},
         {"project window, file list: Other / Disassemble", "rclick at 175 141\nmenu \"Other\" \"&Disassemble\"\n# The compile shows the Output window over the file list: it moves aside by its caption.\ndrag at 260 69 to 760 420", "", "DEMO.COD ", 0, ""},
         {"project window, file list: Other / Precompile", "", "", "", 0, "offered for a header file only; the row walked is a source"},
         {"project window, file list: Attributes / Read Only", "rclick at 175 141\nmenu \"Attributes\" \"Read &Only\"", "", "", 0, ""},
         {"project window, file list: Attributes / Read/Write", "rclick at 175 141\nmenu \"Attributes\" \"Read/&Write\"", "", "", 0, ""},
         {"project window, file list: Don't Show / Modules", "rclick at 175 141\nmenu \"Don't Show\" \"&Modules\"\nrclick at 175 141\nmenu \"Don't Show\" \"&Modules\"", "", "", 0, ""},
         {"project window, file list: Don't Show / Parsed", "rclick at 175 141\nmenu \"Don't Show\" \"&Parsed\"\nrclick at 175 141\nmenu \"Don't Show\" \"&Parsed\"", "", "", 0, ""},
         {"project window, file list: Don't Show / Dependencies", "rclick at 175 141\nmenu \"Don't Show\" \"&Dependencies\"\nrclick at 175 141\nmenu \"Don't Show\" \"&Dependencies\"", "", "", 0, ""},
         {"project window, file list: Settings...", "answer dialog \"Project Settings\" Cancel\nrclick at 175 141\nmenu \"&Settings...\"", "dialog \"Project Settings\"", "concierge: project settings dialog (flag 1)", 0, ""},
         {"project window, tree: Parse All", "rclick at 60 300\nmenu \"&Parse All\"", "", "", 0, ""},
         {"project window, tree: Edit Project...", "answer dialog \"Edit Project\" Cancel\nrclick at 60 300\nmenu \"&Edit Project...\"", "dialog \"Edit Project\"", "", 0, ""},
         {"project window, tree: Settings...", "answer dialog \"Project Settings\" Cancel\nrclick at 60 300\nmenu \"&Settings...\"", "dialog \"Project Settings\"", "concierge: project settings dialog (flag 0)", 0, ""},
         {"project window, tree: Create Subproject... (cancelled)", "answer dialog \"New Sub-Project\" Cancel\nrclick at 60 300\nmenu \"&Create Subproject...\"", "dialog \"New Sub-Project\"", "", 0, ""},
         {"project window, file list: Compile", "rclick at 175 141\nmenu \"&Compile\"", "", "concierge: OldIDEWndProc 0x811", 0, ""},
         {"project window, file list: Remove", "rclick at 175 157\nmenu \"&Remove\"", "", "status \"Project edited.\"", 0, ""},
         {"Project / Settings...", "answer dialog \"Project Settings\" Cancel\nclick <Peerline Dbgr Class>\nmenu \"&Project\" \"Se&ttings...\"", "dialog \"Project Settings\"", "concierge: project settings dialog (flag 0)", 0, ""},
         {"Project / Build (Shift+F8)", "click <Peerline Dbgr Class>\nmenu \"&Project\" \"&Build\"", "", "BuildRequest -c\"-fDEMO.MAK all ", 0, ""},
         {"Project / Link (Ctrl+F8)", "click <Peerline Dbgr Class>\nmenu \"&Project\" \"&Link\"", "", "BuildRequest -c\"-fDEMO.MAK link ", 0, ""},
         {"Project / Rebuild All (Alt+F8)", "click <Peerline Dbgr Class>\nmenu \"&Project\" \"&Rebuild All\"", "", "BuildRequest -c\"-fDEMO.MAK buildall ", 0, ""},
         {"Project / Execute Program (Ctrl+F5)", "click <Peerline Dbgr Class>\nmenu \"&Project\" \"E&xecute Program\"", "", "concierge: MakeUpAll", 0, ""},
         {"Window / Build Toolbox (with the project)", "click <Peerline Dbgr Class>\nmenu \"&Window\" \"&Build Toolbox\"", "show <Peerline Debugger Tool Bar Class> \"Build\"", "", 0, ""},
         {"Build toolbox: Build", "click <Peerline Debugger Tool Bar Class> \"Build\"/<Peerline Tool Bar Button Class> \"make\"", "", "BuildRequest -c\"-fDEMO.MAK all ", 0, ""},
         {"Build toolbox: Rebuild All", "click <Peerline Debugger Tool Bar Class> \"Build\"/<Peerline Tool Bar Button Class> \"bldall\"", "", "BuildRequest -c\"-fDEMO.MAK buildall ", 0, ""},
         {"Build toolbox: Execute Program", "click <Peerline Debugger Tool Bar Class> \"Build\"/<Peerline Tool Bar Button Class> \"run\"", "", "concierge: MakeUpAll", 0, ""},
         {"Build toolbox: Compile File (the current text file)", "click <Peerline Dbgr Class>\nmenu \"&File\" \"&Open...\"\nwait window #32770 \"Open\"\nset text #32770 \"Open\"/1152 \"DEMO.C\"\nclick #32770 \"Open\"/1\nclick <Peerline Debugger Tool Bar Class> \"Build\"/<Peerline Tool Bar Button Class> \"compil\"", "", "BuildRequest -c\"-fDEMO.MAK ", 0, ""},
         {"Build toolbox: Stop Build", "", "", "", 0, "greyed while no build runs (a build runs to its end inside the command that starts it)"},
         {"Shift+F8 (Build)", "click <Peerline Dbgr Class>\nkey Shift+F8", "", "BuildRequest -c\"-fDEMO.MAK all ", 0, ""},
         {"Ctrl+F8 (Link)", "click <Peerline Dbgr Class>\nkey Ctrl+F8", "", "BuildRequest -c\"-fDEMO.MAK link ", 0, ""},
         {"Alt+F8 (Rebuild All)", "click <Peerline Dbgr Class>\nkey Alt+F8", "", "BuildRequest -c\"-fDEMO.MAK buildall ", 0, ""},
         {"Ctrl+F5 (Execute Program)", "click <Peerline Dbgr Class>\nkey Ctrl+F5", "", "concierge: MakeUpAll", 0, ""},
         {"Project / Close", "click <Peerline Dbgr Class>\nmenu \"&Project\" \"&Close\"", "", "concierge: OldIDEWndProc WM_COMMAND 5150", 0, ""},
         {"File / Exit && Save All", "click <Peerline Dbgr Class>\nmenu \"&File\" \"Exit && Save A&ll\"", "destroy <Peerline Dbgr Class>", "concierge: ExitIDE", 0, ""},
     }},
    {"exit_discard",
     true,
     {
         {"Project / Open... DEMO.PRJ",
          "menu \"&Project\" \"&Open...\"\nwait window #32770 \"Open Project\"\nset text #32770 \"Open Project\"/1152 \"DEMO.PRJ\"\nclick #32770 \"Open Project\"/1\nwait window \"Vantorix C++ - DEMO.prj (Debug)\"",
          "dialog \"Open Project\"", "concierge: LOADPROJECT", 0, ""},
         {"File / Exit && Discard", "click <Peerline Dbgr Class>\nmenu \"&File\" \"Exit && &Discard\"", "destroy <Peerline Dbgr Class>", "concierge: ExitIDE", 0, ""},
     }},
    {"machine_views",
     false,
     {
         {"F4 (hello.exe), a breakpoint at line 82, Go (F5)",
          "key F4\nset text #32770 \"Program Name\"/1152 \"hello.exe\"\nclick #32770 \"Program Name\"/1\nwait window <Peerline Plug-In Pilvo WindowText>\n"
          "click <Peerline Plug-In Pilvo WindowText>/cEditPane at 100 97\nkey Ctrl+G\nset text \"Goto Line\"/600 \"82\"\nkey Return\n"
          "menu \"&Debug\" \"Toggle B&reakpoint\"\nkey F5\n"
          "wait text <Peerline Dbgr Class> \"Vantorix C++ - hello.exe <debugging> [break]\"",
          "", "session: debugger stopped at hello.c line 82", 0, ""},
         {"Ctrl+Shift+A, R, M, Window / Tile Horizontally",
          "key Ctrl+Shift+A\nkey Ctrl+Shift+R\nkey Ctrl+Shift+M\nkey Ctrl+Shift+R\nclick <Peerline Dbgr Class>\nmenu \"&Window\" \"Tile &Horizontally\"\n"
          "snapshot screen walk_machine_views.png",
          "show <Peerline Debugger Child Windows> \"Assembly\"", "command 202: tile horizontally", 0, ""},
         {"assembly view: View / Symbols", WALK_ASM_VIEW "menu \"Symbols\"", "", "view command 118", 0, ""},
         {"assembly view: View / Source", WALK_ASM_VIEW "menu \"Source\"", "", "view command 119", 0, ""},
         {"assembly view: View / Opcodes", WALK_ASM_VIEW "menu \"Opcodes\"", "", "view command 120", 0, ""},
         {"assembly view: Others / Set Disassembly Address... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_ASM_OTHERS "menu \"Set Disassembly Address...\"", "dialog \"" WALK_PROMPT "\"",
          "view command 125", 0, ""},
         {"assembly view: Bpt / Set Conditional Breakpoint... (cancelled)",
          "answer dialog \"Breakpoint\" Cancel\n" WALK_ASM_BPT "menu \"Set Conditional Breakpoint...\"", "dialog \"Breakpoint\"",
          "view command 121", 0, ""},
         {"assembly view: Bpt / Set/Clear Breakpoint", WALK_ASM_BPT "menu \"Set/Clear Breakpoint\"", "",
          "view command 122", 0, ""},
         {"assembly view: Bpt / Clear All Breakpoints", WALK_ASM_BPT "menu \"Clear All Breakpoints\"", "",
          "view command 123", 0, ""},
         {"assembly view: Others / Jump To Line", WALK_ASM_OTHERS "menu \"Jump To Line\"", "", "view command 124", 0, ""},
         {"register view: Display / Decimal", WALK_REG_DISPLAY "menu \"Decimal\"", "", "view command 155", 0, ""},
         {"register view: Display / Hex", WALK_REG_DISPLAY "menu \"Hex\"", "", "view command 154", 0, ""},
         {"register view: Display / Vertical/Horizontal", WALK_REG_DISPLAY "menu \"Vertical/Horizontal\"", "", "view command 156", 0, ""},
         {"register view: Port / Out Byte to Port... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_REG_PORT "menu \"Out Byte to Port...\"", "dialog \"" WALK_PROMPT "\"",
          "view command 158", 0, ""},
         {"register view: Port / Out Word to Port... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_REG_PORT "menu \"Out Word to Port...\"", "dialog \"" WALK_PROMPT "\"",
          "view command 159", 0, ""},
         {"register view: Port / In Byte from Port... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_REG_PORT "menu \"In Byte from Port...\"", "dialog \"" WALK_PROMPT "\"",
          "view command 160", 0, ""},
         {"register view: Port / In Word from Port... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_REG_PORT "menu \"In Word from Port...\"", "dialog \"" WALK_PROMPT "\"",
          "view command 161", 0, ""},
         {"register view: Modify! (cancelled)", "answer dialog \"" WALK_PROMPT "\" Cancel\nclick at 632 449", "dialog \"" WALK_PROMPT "\"",
          "view command 157", 0, ""},
         {"memory view: Display / Character", WALK_MEM_DISPLAY "menu \"Character\"", "", "debugger operation 126", 0, ""},
         {"memory view: Display / Text", WALK_MEM_DISPLAY "menu \"Text\"", "", "debugger operation 127", 0, ""},
         {"memory view: Display / Byte", WALK_MEM_DISPLAY "menu \"Byte\"", "", "debugger operation 128", 0, ""},
         {"memory view: Display / Word", WALK_MEM_DISPLAY "menu \"Word\"", "", "debugger operation 129", 0, ""},
         {"memory view: Display / Unsigned", WALK_MEM_DISPLAY "menu \"Unsigned\"", "", "debugger operation 130", 0, ""},
         {"memory view: Display / Integer", WALK_MEM_DISPLAY "menu \"Integer\"", "", "debugger operation 131", 0, ""},
         {"memory view: Display / Long Integer", WALK_MEM_DISPLAY "menu \"Long Integer\"", "", "debugger operation 132", 0, ""},
         {"memory view: Display / Short Real", WALK_MEM_DISPLAY "menu \"Short Real\"", "", "debugger operation 133", 0, ""},
         {"memory view: Display / Long Real", WALK_MEM_DISPLAY "menu \"Long Real\"", "", "debugger operation 134", 0, ""},
         {"memory view: Display / Extended Real", WALK_MEM_DISPLAY "menu \"Extended Real\"", "", "debugger operation 135", 0, ""},
         {"memory view: Display / Address", WALK_MEM_DISPLAY "menu \"Address\"", "", "debugger operation 136", 0, ""},
         {"memory view: Watch / Set Watchpoint...", WALK_MEM_WATCH "menu \"Set Watchpoint...\"", "", "debugger operation 137", 0, ""},
         {"memory view: Watch / Clear Watchpoint", WALK_MEM_WATCH "menu \"Clear Watchpoint\"", "", "debugger operation 138", 0, ""},
         {"memory view: Watch / Clear All Watchpoints", WALK_MEM_WATCH "menu \"Clear All Watchpoints\"", "", "debugger operation 139", 0, ""},
         // The memory address of the walk cannot be read: "Invalid address", and no prompt.
         {"memory view: Others / Modify...", WALK_MEM_OTHERS "menu \"Modify...\"", "", "debugger operation 140", 0, ""},
         {"memory view: Others / Set Live Memory Expression... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_MEM_OTHERS "menu \"Set Live Memory Expression...\"",
          "dialog \"" WALK_PROMPT "\"", "debugger operation 141", 0, ""},
         {"memory view: Others / Set Memory Address... (cancelled)",
          "answer dialog \"" WALK_PROMPT "\" Cancel\n" WALK_MEM_OTHERS "menu \"Set Memory Address...\"", "dialog \"" WALK_PROMPT "\"",
          "debugger operation 142", 0, ""},
         {"memory view: Others / Show Child", WALK_MEM_OTHERS "menu \"Show Child\"", "", "debugger operation 143", 0, ""},
         {"Window / Log", "click <Peerline Dbgr Class>\nmenu \"&Window\" \"L&og\"", "show <Peerline Debugger Child Windows> \"Log\"",
          "command 211: goto view", 0, ""},
         {"log view: File / Open Log File... (cancelled)", "answer dialog \"" WALK_PROMPT "\" Cancel\nkey Alt+F\nmenu \"Open Log File...\"",
          "dialog \"" WALK_PROMPT "\"", "view command 179", 0, ""},
         {"log view: File / Close Log File", "key Alt+F\nmenu \"Close Log File\"", "", "view command 180", 0, ""},
         {"log view: File / Pause Log File", "key Alt+F\nmenu \"Pause Log File\"", "", "view command 181", 0, ""},
         {"Debug / Stop Animate (no animation runs: nothing happens)", "click <Peerline Dbgr Class>\nmenu \"&Debug\" \"Stop Ani&mate\"", "",
          "session: stop animate: no animation runs", 0, ""},
         {"Debug / Stop Debugging", "click <Peerline Dbgr Class>\nmenu \"&Debug\" \"Sto&p Debugging\"", "", "session: debug session ended", 0, ""},
         {"File / Exit", "click <Peerline Dbgr Class>\nmenu \"&File\" \"E&xit\"", "destroy <Peerline Dbgr Class>", "concierge: ExitIDE", 0, ""},
     },
     true},
    {"shutdown",
     false,
     {
         {"system menu: Shutdown", "key Alt+Space\nmenu \"S&hutdown\"", "destroy <Peerline Dbgr Class>", "concierge: ExitIDE|session end requested: shut down (1)", 0, ""},
     }},
    {"shutdown_restart",
     false,
     {
         {"system menu: Shutdown and Restart", "key Alt+Space\nmenu \"Sh&utdown and Restart\"", "destroy <Peerline Dbgr Class>", "concierge: ExitIDE|session end requested: restart (2)", 0, ""},
     }},
};

// A file that cannot be opened gives an empty string and no error. A log that was not written
// therefore shows up later as expected texts that are not found, and a process whose environment
// cannot be read simply matches nothing in EndLeftovers.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // The stream is read to its end and the size is not asked for first, because files under /proc
  // report a size of 0 although they have content.
  s << in.rdbuf();
  return s.str();
}

// Empty text gives an empty list, so a row with "" in shown or calls asks for nothing. Empty
// pieces between two separators are kept, while a separator at the very end adds none: "a||b"
// gives "a", "" and "b", and "a|" gives only "a".
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Starts args[0] in the folder dir and returns its process id without waiting; Wait collects the
// result. The path should be absolute, since execv does not search PATH and the folder has already
// changed by then. A relative errFile would likewise be taken from dir. Standard output is left as
// the test has it.
pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, const std::string& errFile,
            const std::vector<std::pair<std::string, std::string>>& env) {
  // From here two processes run this code. The child gets a copy of the arguments, so changing its
  // folder, environment and stderr leaves the test process as it was.
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves with _exit and not exit, which would run the test program's exit handlers
    // and flush output buffers copied from the parent, printing their content twice. 126 stands
    // for a failed preparation and 127 for a failed start, as in the shell.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // The last argument 1 makes setenv replace a variable that is already there, so a value from
    // the environment the tests were started in cannot reach the run.
    for (auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
    // This comes after the loop, so PF_CLOCK is absent from the run's environment even if the list
    // passed in names it.
    unsetenv("PF_CLOCK");
    // The redirected stderr stays open across execv, so the started program and the children that
    // inherit it write to this file. With PF_DEBUG_OUTPUT set to "stderr", that is how the debug
    // output becomes a file the test can search. Mode "w" empties an earlier one.
    if (!errFile.empty() && !freopen(errFile.c_str(), "w", stderr)) _exit(126);
    // execv wants pointers to non-const characters, hence the const_cast. The pointers lead into
    // the strings of args, which stay in place until execv replaces the process.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer, as it gets no count.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv failed, since a successful call does not return. Without this line
    // the child would go on as a second copy of the test program.
    _exit(127);
  }
  // Only the parent gets here, because the child's paths end in execv or _exit.
  return pid;
}

// Programs the run started that outlived it (the resource editor's program, when the program
// ended before it could ask it to exit): found by the run's own layer home in their environment.
void EndLeftovers(const std::string& home) {
  // The text must equal the entry Spawn put into the environment, character for character, so the
  // caller has to pass the same dir.host("home") that it gave as PF_HOME. Processes started by the
  // run inherit the entry, even after their own parent has ended.
  const std::string mark = "PF_HOME=" + home;
  std::vector<std::string> found;
  // The names are gathered first and the directory is closed before a process is looked at or
  // ended. If /proc cannot be opened the list stays empty and nothing is ended.
  if (DIR* procs = opendir("/proc")) {
    while (dirent* e = readdir(procs)) found.push_back(e->d_name);
    closedir(procs);
  }
  for (const std::string& p : found) {
    // Only names made of digits are processes; "self", "meminfo" and the like are passed over.
    if (p.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may have gone since the listing, or belong to another user. Its environment then
    // reads as empty and the loop below does not run.
    const std::string env = ReadFile("/proc/" + p + "/environ");
    // The environment is one block of NAME=value entries, each ended by a zero byte, and at moves
    // from the start of one entry to the start of the next. A match is thus tried only at the
    // start of an entry, not in the middle of some other variable's value.
    for (size_t at = 0; at < env.size(); at = env.find('\0', at) + 1) {
      // The zero byte is part of the comparison so that the whole value must agree. Without it a
      // run with home /tmp/a/home would also end the processes of one with home /tmp/a/home2. The
      // second half of the condition accepts an entry that ends the block without a zero byte.
      if (env.compare(at, mark.size() + 1, mark + '\0') == 0 ||
          (env.compare(at, mark.size(), mark) == 0 && at + mark.size() == env.size())) {
        // SIGKILL cannot be caught or put off by the process, so a program that is waiting in a
        // dialog ends too.
        kill(static_cast<pid_t>(std::atoi(p.c_str())), SIGKILL);
        // One matching entry is enough, and the process should not be signalled again.
        break;
      }
      // When no zero byte follows, find gives npos, and npos + 1 wraps round to 0. The loop would
      // then start again at the first entry and not end.
      if (env.find('\0', at) == std::string::npos) break;
    }
  }
}

// Blocks until the process has ended, so the files it wrote can be read afterwards. Ending by a
// signal gives -1, which cannot be mistaken for an exit status, as those run from 0 to 255. A
// result of 126 or 127 may come from Spawn's own child.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test calls this once to write the script and once to find the row in the transcript, so the
// same index and row must give the same text both times. Row 0 of the first session gives: expect
// no window "walk 1: File / New (Ctrl+N)". The number counts rows without steps too, so it is the
// row's place in the table, and the numbers in a transcript can have gaps.
std::string Marker(size_t i, const Row& r) {
  std::string name = r.command;
  // The name goes between double quotes in the script, where a quote would end the text early and
  // a backslash would start an escape. Both become an apostrophe, which is harmless for a text
  // that serves only to be found again.
  for (char& c : name)
    if (c == '"' || c == '\\') c = '\'';
  // The beginning of this text, up to and including "walk ", is written out again in the test,
  // where it finds the start of the next row. If it changes here it must change there, or a row's
  // part would run on to the end of the transcript.
  return "expect no window \"walk " + std::to_string(i + 1) + ": " + name + "\"";
}

// The fixture holds no state, since all that a run needs is made inside the test body. It exists
// to carry the Session as the test's parameter.
class Walk : public ::testing::TestWithParam<Session> {};

// The run goes in one direction: fill the folder, turn the rows into one script, run it to its
// end, keep the files, then check. All checks on rows happen after the program has ended and read
// only what it left in the transcript and the two logs. They use EXPECT, so one failing row does
// not hide the others.
TEST_P(Walk, EveryCommandAnswers) {
  const Session& s = GetParam();
  // The folder is the run's current directory and holds its input, script, layer home and logs, so
  // sessions do not see each other's files. host() gives a path for this test's own file calls,
  // and win() gives the folder as the started program names it.
  pftest::TempDir dir;
  if (s.kit) {
    // GTEST_SKIP leaves the test body at once, so the whole session is reported as skipped, not
    // failed, on a machine where the kit could not be built.
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    std::ofstream(dir.host("hello.exe"), std::ios::binary) << ReadFile(std::string(KIT_DIR) + "/hello.exe");
    std::ofstream(dir.host("hello.c"), std::ios::binary) << ReadFile(std::string(KIT_SOURCE_DIR) + "/hello.c");
  }
  if (s.project) {
    // The project rows right-click the file list at the fixed points 175,141 and 175,157. Adding,
    // removing or reordering names here can put another file under those points, and with it other
    // menu items.
    std::ofstream(dir.host("DEMO.PRJ"), std::ios::binary) << "72993\r\nDEMO.C\r\nDEMO.RC\r\n";
    std::ofstream(dir.host("DEMO.C"), std::ios::binary) << "int main(void)\r\n{\r\n  return 0;\r\n}\r\n";
    // The resource editor the walk starts is a second program whose boxes the walk cannot answer.
    // A script it opens would leave its questions up (the header question, the "Create Resource"
    // dialog of Resource / New), and while they are up the editor rightly refuses the environment's
    // exit. So the project's script names a header that is not there: the editor opens nothing,
    // shows the compile error, and ends when the environment ends.
    std::ofstream(dir.host("DEMO.RC"), std::ios::binary) << "#include <windows.h>\r\n#include \"DEMORES.H\"\r\n";
  }
  // The script: each row after its marker; rows without steps are listed only.
  std::string script = "timeout 20000\nexpect window \"Vantorix C++\"\n";
  std::vector<int> rowOfLine(3, -1);
  // Both the script and rowOfLine grow only through this, by one line and one entry at a time, so
  // a script line can be traced back to its row after a failure. A line appended to the script
  // directly would shift that relation for all the lines after it. The text passed in must not
  // contain a newline.
  auto add = [&](const std::string& line, int row) {
    script += line + "\n";
    rowOfLine.push_back(row);
  };
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const Row& r = s.rows[i];
    // The same test stands in the checking loop below. If the two differed, a row left out of the
    // script would be reported as not reached, or a walked row would go unchecked.
    if (!*r.steps) continue;
    // The marker comes before the row's own steps, so all that the transcript shows from here to
    // the next marker belongs to this row.
    add(Marker(i, r), static_cast<int>(i));
    // step is a copy, as it is changed below before it goes into the script. A line that begins
    // with '#', as in the Disassemble row, is passed on like the others and so has its entry in
    // rowOfLine too.
    for (std::string step : Split(r.steps, '\n')) {
      // The run's folder as a script text (its backslashes doubled).
      std::string run;
      // A folder such as Z:\tmp\a is written as Z:\\tmp\\a, so that it reads as the plain path
      // again once the script's quoted text has been decoded.
      for (char c : dir.win()) run += c == '\\' ? std::string("\\\\") : std::string(1, c);
      // The search starts again from the beginning after each replacement, so a step may name the
      // folder more than once. The loop ends because the folder's path does not itself contain
      // %RUN%. The Global Find row uses this to search in the run's own folder.
      for (size_t at; (at = step.find("%RUN%")) != std::string::npos;) step.replace(at, 5, run);
      add(step, static_cast<int>(i));
    }
  }
  const std::string scriptPath = dir.host("walk.pfs");
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file. The script is therefore complete on disk before the run starts. The project and kit
  // files above are written in the same way.
  std::ofstream(scriptPath, std::ios::binary) << script;
  const std::string transcriptPath = dir.host("transcript.txt");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"PF_HOME", dir.host("home")}, {"ATRIUM_STANDIN", ""}, {"PF_DEBUG_OUTPUT", "stderr"},
      {"ATRIUM_STANDIN_LOG", dir.host("editor.log")}};
  // The runner starts the program named after "--" and plays the script into it. Wait returns only
  // when the runner has ended, so the transcript is not read half written. The code is kept and
  // judged later, after the files have been saved, so that a failed walk leaves its evidence too.
  const int code = Wait(Spawn({PFRUN_PATH, "--script", scriptPath, "--transcript", transcriptPath, "--timeout", "60000",
                               "--", ATRIUM_PATH},
                              dir.host(), dir.host("stderr.txt"), env));
  // This has to follow Wait: during the run the same search would find the runner and the program
  // under test, which carry the same PF_HOME. It comes before the logs are read so that a leftover
  // program does not go on writing to them.
  EndLeftovers(dir.host("home"));
  const std::string transcript = ReadFile(transcriptPath);
  // The order of lines in this file is what the checks on calls rely on. If the program did not
  // start, the text is empty or holds only the runner's own messages, and the rows fail one by one
  // below.
  const std::string calls = ReadFile(dir.host("stderr.txt"));
  // The editor's own record (its trace lines), searched when a call is not in the debug output.
  const std::string editorCalls = ReadFile(dir.host("editor.log"));
  // The screenshots the walk takes, its transcript and logs are kept for a look (in the test's
  // own tree, or under PF_TEST_SNAPSHOTS).
  const std::string shots = pftest::SnapshotDir(std::string("command_walk/") + s.name);
  {
    // The error code is passed so that a folder that cannot be listed, or a file that cannot be
    // copied, does not throw and fail the walk. Keeping the files is a help for the reader and not
    // part of what is tested.
    std::error_code ignored;
    // Only the folder itself is listed, not the folders in it, so the layer home stays out of the
    // copy.
    for (const auto& e : std::filesystem::directory_iterator(dir.host(), ignored)) {
      // The extension decides what is kept: the screenshots, transcript.txt, stderr.txt and
      // editor.log go along, while walk.pfs and the demo project's files do not. A new log needs
      // one of the three extensions to be saved. Files of an earlier run with the same names are
      // overwritten.
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".png" || ext == ".txt" || ext == ".log"))
        std::filesystem::copy_file(e.path(), shots + "/" + e.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
  }
  // The session's table as a list a reader can look at: each command, and who answers it.
  {
    // The list is made from the table alone and not from what happened, so it is the same for a
    // walk that stopped early.
    std::ofstream list(shots + "/commands.txt", std::ios::binary);
    // The issue is looked at first, then the steps. "Debug / Animate" gives "issue 51: greyed
    // until a program is loaded", "File / New (Ctrl+N)" gives "walked", and "Build toolbox: Stop
    // Build", with neither issue nor steps, gives its answer alone. A row with both an issue and
    // steps is listed under its issue.
    for (const Row& r : s.rows)
      list << r.command << " | " << (r.issue ? "issue " + std::to_string(r.issue) + ": " + r.answer
                                             : *r.steps ? std::string("walked") + (*r.answer ? std::string(": ") + r.answer : "")
                                                        : std::string(r.answer))
           << "\n";
  }
  // A failed step names its script line: the row it belongs to.
  std::string failed;
  // Only the first such line is looked at, because the rows after a stopped walk would merely
  // repeat that they were not reached.
  const size_t fail = transcript.find("fail line ");
  if (fail != std::string::npos) {
    // The 10 is the length of "fail line ", so atoi starts at the number and stops at the first
    // character that is not a digit. If no number follows it gives 0, which the next condition
    // rejects before it is used as an index.
    const int line = std::atoi(transcript.c_str() + fail + 10);
    // An entry of -1 belongs to no row, and the message below then says that the walk stopped
    // without naming a command.
    if (line >= 1 && line <= static_cast<int>(rowOfLine.size()) && rowOfLine[line - 1] >= 0)
      failed = s.rows[static_cast<size_t>(rowOfLine[line - 1])].command;
  }
  // A failure here does not end the test, so the row checks below still tell how far the walk
  // came. Of the debug output only the last 20000 characters are printed: with 50000 the text
  // starts at 30000, and with 500 at 0. The comparison comes before the subtraction because the
  // sizes are unsigned and would wrap round.
  EXPECT_EQ(code, 0) << "the walk stopped" << (failed.empty() ? "" : " at \"" + failed + "\"") << "\n"
                     << transcript << "\n-- debug output --\n"
                     << calls.substr(calls.size() > 20000 ? calls.size() - 20000 : 0);
  // However the program ends, the environment is shut down once.
  size_t exits = 0;
  // The 18 is the length of "concierge: ExitIDE", so the search goes on behind each hit and counts
  // it once. Only the debug output is counted, not the editor's record.
  for (size_t at = 0; (at = calls.find("concierge: ExitIDE", at)) != std::string::npos; at += 18) ++exits;
  // A count of 0 means that the program ended without shutting the environment down, as after a
  // crash, and 2 means that two ways out both did it. A new session therefore needs a last row
  // that closes the program.
  EXPECT_EQ(exits, 1u) << "ExitIDE calls";
  // Each row's part of the transcript, and its calls in order.
  size_t callsAt = 0, editorAt = 0;
  // The rows are taken in table order because the two positions in the logs only move forward.
  // Checking them in another order would look for early calls behind later ones.
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const Row& r = s.rows[i];
    if (!*r.steps) continue;
    // The transcript shows a step as "> " followed by its text, so this finds the place where the
    // marker was played. The colon after the number keeps "walk 1:" from matching "walk 11:".
    const std::string marker = "> " + Marker(i, r);
    const size_t begin = transcript.find(marker);
    // After a walk has stopped, each remaining row with steps lands here and is named. Going on to
    // the next row also leaves out its searches, so the positions in the logs stay where the last
    // reached row left them.
    if (begin == std::string::npos) {
      ADD_FAILURE() << "not reached: " << r.command;
      continue;
    }
    // The search begins behind the row's own marker, as it would otherwise find that marker again
    // and give an empty part. Any row's marker ends the part; rows without steps have none, so the
    // part reaches to the next walked row.
    size_t end = transcript.find("> expect no window \"walk ", begin + marker.size());
    // The last walked row has no marker after it and takes the rest of the transcript, including
    // what is shown while the program closes.
    if (end == std::string::npos) end = transcript.size();
    const std::string part = transcript.substr(begin, end - begin);
    for (const std::string& want : Split(r.shown, '|'))
      EXPECT_NE(part.find(want), std::string::npos) << r.command << ": expected in the transcript: " << want << "\n" << part;
    // The debug output has no markers, so a call cannot be tied to its row's part as the shown
    // texts are. Order takes the place of that: a row's calls must come after those found for the
    // rows before it.
    for (const std::string& want : Split(r.calls, '|')) {
      // For the shutdown row, if "concierge: ExitIDE" is found at 900, the search for "session end
      // requested: shut down (1)" starts at 918. The same line at an earlier place would not
      // count.
      const size_t at = calls.find(want, callsAt);
      // The editor's record is asked only when the debug output has no match, and it has a
      // position of its own. Order is therefore checked within each log but not between the two.
      // When the debug output did match, npos here keeps the editor's position from moving.
      const size_t editor = at == std::string::npos ? editorCalls.find(want, editorAt) : std::string::npos;
      EXPECT_TRUE(at != std::string::npos || editor != std::string::npos)
          << r.command << ": expected in the debug output or the editor's record: " << want;
      // Moving past the whole text, and not just to its start, makes two rows with the same call
      // need two lines. After a miss neither position moves, so one missing call does not make the
      // later ones fail as well.
      if (at != std::string::npos) callsAt = at + want.size();
      if (editor != std::string::npos) editorAt = editor + want.size();
    }
  }
}

// Each session becomes a test of its own, such as Atrium/Walk.EveryCommandAnswers/no_project, so
// one can be run alone with a filter. A session added to the table is picked up without a change
// here.
INSTANTIATE_TEST_SUITE_P(Atrium, Walk, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
