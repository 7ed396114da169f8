// The native debug session in the main program: program start and end, the run and step
// commands, breakpoints from the source windows, and the execution position and breakpoint
// markers the editor shows (debugrun.cpp).
#pragma once

#include "cmdwin.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "atrium/hostrec.h"

namespace atrium::DebugRun {

// Loads the program to debug (ending one still loaded), runs it to main and shows where it
// stands. The path is a Windows path; it is never split at blanks. False when it did not load.
bool Start(const std::string& path, const std::string& args);
// A Java application (its .class file) started under the Java engine, stopped before its first line.
bool StartJava(const std::string& classFile, const std::string& args);
// Ends the program (its breakpoints go to its ".BPT" file).
void End();
bool Loaded();
const std::string& ProgramPath();
// The program the caption names: the Java session's class file, else the native program.
const std::string& LoadedProgram();
// The main window's run commands: 304 Go, 307 Go until End, 308 Step Over, 309 Run to Cursor,
// 311 Step Out, 312 Step Into, 313 Animate, 314 Stop Animate; 316 Break; 11103 Toggle Breakpoint at the source window's caret.
// The runs go on the run-step thread: the command returns at once and the stop is shown when the
// main window gets kRunOverMessage (RunOver). atStop runs when the command is over: at the stop of
// its run, or at once when it started none.
void Command(UINT id, std::function<void()> atStop = {});
// The message the run-step thread posts to the main window at the end of a run.
constexpr UINT kRunOverMessage = WM_APP + 0x151;
// The stop of the run that ended: the program's end, or the stop shown in the source window.
void RunOver();
// Stops the running program where it is (Break).
void Break();
// Animation (313): the next step of a running animation, started by timer 1 of the main window;
// Stop Animate (314) ends it (log entry 175), and does nothing while no animation runs.
void AnimateStep();
void StopAnimate();
// Asks for the program to debug ("Program Name", "*.exe"); false when cancelled.
bool AskProgram(HWND owner, std::string* path);
// Replaces the question for the program (tests answer it; null restores the file dialog).
void SetProgramPrompt(bool (*prompt)(HWND owner, std::string* path));

// The debugger kernel's host procedures: the caption's status field, the logo, the assertion
// box, the settings' exception list (at start-up).
void InstallKernelHost();
// The debugger's option words of "QTDOPT" and the command line (at start-up); a word that cannot be
// used is said in a box and left out.
void ReadDebuggerOptions();

// Set Breakpoint in a source window: the Breakpoint dialog for its caret line (pass count,
// condition, log text, break); send gives the editor its commands (44 set, 46 toggle).
void SetBreakpointDetails(HWND source, void (*send)(int code, HWND window));

// The editor's debugger procedures of the host record.
void InstallHostProcs(sHostRecord& r);
// The project manager's per-project state: the breakpoints set in source windows while no
// program is debugged, kept in the project's ".JBP" file. Load reads them when a project opens
// (its name); Save writes them when the project is closed or another becomes current.
void LoadProjectBreakpoints(const char* projectName);
void SaveProjectBreakpoints();
// The source window last made current (0 when none is open).
HWND SourceWindow();
void SetSourceWindow(HWND window);
// Where a source window is found when none was made current yet (the first one the editor made).
void SetSourceWindowFinder(HWND (*finder)());

// The debugger command line's procedures over this session (the interpreter sends its commands
// to the main window as the menus do).
CmdWin::Host CommandLineHost();
// The breakpoint view's host: the editor for its source, the Breakpoint dialog for its details.
void InstallBreakpointViewHost();

// The module view's idle work: the project window's module list refilled when the debugger's
// module list changed. True when something was done.
// The debugger's commands for the editing mode (no program loaded): the run commands greyed, Start
// Debugging enabled; set at the start of each editing turn and when a session ends.
void SetEditingMenus();
bool OnIdle();
// The module view's status header ("Debugging Project:... File:... (Symbols available) "), shown
// while the project window is the active view; empty when no program is loaded.
std::string ModuleStatus();
// The project window's markers of a module of the native program being debugged, while it stands
// stopped (a blank, or false, otherwise): 0x89 the program stands at the breakpoint hit last and
// it lies in the module, 0x86 the module holds a breakpoint; 0x82 the module has an entry in the
// call chain; 0x88 stepping may enter the module.
char ModuleBreakpointMarker(uint16_t module);
char ModuleCallMarker(uint16_t module);
char ModuleSteppingMarker(uint16_t module);
bool ModuleSteppable(uint16_t module);
// The project window's commands on a module of the native program being debugged: the module view
// command of that code (101 source, 102 global data, 103 functions, 104 all, 105 assembly, 106
// code address, 114 trace on, 115 trace off, 116 all traces off, 117 all traces on) run on the
// module (0: the module view's current line), then the views updated. A command that cannot run
// (no native program stopped, no such command) sounds the bell and answers false.
bool RunModuleCommand(int code, uint16_t module);
// After the project changed: the module, assembly and register views drawn again (while a native
// program stands stopped) and the pending view updates carried out.
void RedrawAfterProjectChange();

// The environment services' entries of the debug session.
// Every breakpoint goes: the native program's while one is loaded, the Java program's in a Java
// session, else the source windows' pending list; the margins and the breakpoint views follow.
// While the program runs nothing goes (the bell sounds); false then.
bool RemoveAllBreakpoints();
// The breakpoint file of a program (its path; the file is the path with the extension ".BPT")
// read for the next session, which also saves its breakpoints there; false when there is no
// such file, it is no breakpoint file, or the breakpoint file is turned off.
bool ReadBreakpointFile(const char* programPath);
// The loaded native program's modules go to the project window's module list afresh; false (the
// list untouched) while no native program stands stopped.
bool RefillProjectModules();
// The symbol files of the loaded modules are closed, each keeping its place, while another
// program runs; reopened at those places afterwards.
void CloseSymbolFiles();
void ReopenSymbolFiles();
// The module of the debug information whose name, without directory and extension, equals the
// file's (any letter case); 0 while no native program is loaded or when none matches. The module
// becomes the source selection's current module; *startLine (when given) takes the line the module
// table keeps for it (1 when it keeps none, or when no module matches).
uint16_t AssociateSource(const char* path, uint16_t* startLine = nullptr);

}  // namespace atrium::DebugRun
