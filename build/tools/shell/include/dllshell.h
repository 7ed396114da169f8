// The tool-DLL shell: what turns a console program (a `main(argc, argv)` that prints, reads files and
// calls `exit`) into a tool DLL the runner can run in its own process, many times over and nested.
//
// A tool DLL is made with pf_add_tool_dll (ToolDll.cmake). The tool's sources are compiled with
// dllshell_crt.h forced in, which renames the program's `main` and routes `exit` and `atexit` to
// the shell; the whole module is linked with the C runtime's console output functions wrapped, so
// that printing reaches the run's ReportOutput callback. The shell exports DllEntry, DllVersion and
// VurIrizoVersion, also under the tool's own names (_<X>Entry, _<X>Version) and decorated names.
//
// How a run stays apart from the others. At the first run the shell copies the module's writable
// data (its ELF writable load segments without the part that becomes read-only after relocation:
// .data and .bss of the tool, of the shell and of any static library linked into the module) as the
// pristine image. Every run starts by copying that image back, so each run sees the globals as they
// were when the module was loaded. A run entered while another run of the same module is active (a
// nested run) first saves the current data and puts it back when it ends. The shell's own lasting
// state lives in a section of its own that is never copied. The C runtime, the platform layer and
// the runner are separate shared objects and are never part of the image. The shared objects the
// module needs stay loaded once it is loaded (as system modules do), since the layer's libraries
// run threads of their own that may outlive a run.
//
// What tools must keep to:
//  - `main` takes (int argc, char** argv) and returns its result explicitly;
//  - globals built at load are put back to their value at load at every run: one that owns heap
//    memory (a std::string, a container) loses what a run allocated for it (not freed), and one
//    that was given memory at load must never free it in a run. Keep such state in function-local
//    statics (or objects first built during the run): the destructors of static objects built
//    during a run are registered with the run (the module's __cxa_atexit is wrapped) and run at
//    its end, last built first, after or between its atexit procedures as registered, also when
//    the run ends by `exit` or a fatal error (atexit procedures are skipped then);
//  - only the program's own sources call `exit` (pf_add_tool_dll compiles SOURCES with
//    dllshell_crt.h, which routes it to the shell); the libraries linked in with DEPENDS never end
//    the process: they hand their errors back to the program's `main`, which answers them;
//  - streams a run opens with fopen and leaves open are closed when the run ends; other resources
//    (heap blocks, handles) that a run does not give back stay taken;
//  - console output goes through C stdio (printf, puts, putchar, fputs, fputc, putc, fwrite,
//    fprintf and their v-forms on stdout, stderr or a character device); iostreams are not routed.
// Runs happen on the caller's thread only; two threads running the same DLL at once are not
// supported.
#pragma once

#include "tooliface.h"

PF_BEGIN_C

// Reporting interface for the tool's own code. Each does nothing when the callback it needs is null
// or when no run is active.

// Poll: under yieldOften asks ReportProgress(-1); 1 when that answered "cancel", else 0.
int dllshell_yield(void);
// Line count of the current file (see tReportMode and tYieldMode); 1 when the caller cancelled.
int dllshell_progress(long lines);
// The tool opens a file (level 0: a primary input).
void dllshell_file(const char* name, int level);
// The tool starts work on a target (a plain target notice).
void dllshell_target(const char* name);
void dllshell_message(const tToolMsg* msg);
void dllshell_activity(const tToolData* data);
// Reports `text` as the run's command line (eMsgToolCmdLine).
void dllshell_cmdline1(const char* text);
// Joins the arguments (each followed by a blank, or between them in a shell tool build) and reports
// them as the command line.
void dllshell_cmdline(int argc, char** argv);
// File-name translation through the runner's hooks; the name itself when no hook is installed.
char* dllshell_translate(const char* name, int mode);
void dllshell_dispose(char* name);
// The runner's compiler flags; clears the bits 1 and 2 there.
int dllshell_compiler_flags(void);
// The runner's shell flags; clears the bit 4 there.
int dllshell_shell_flags(void);
// A zero-filled buffer that survives from run to run; re-made (zero-filled) when another size is
// asked; null when it cannot be had.
void* dllshell_buffer(unsigned size);
// A procedure called when the DLL is unloaded from the process.
void dllshell_on_unload(void (*proc)(void));

// A fatal run-time error: reported as a fatal error message and the run ends with result -1.
// The text's first two characters are a prefix the shell skips when it looks for the known errors.
[[noreturn]] void dllshell_fatal(const char* text);
// Non-zero after a console break (Ctrl+C) in a build made with CONSOLE_BREAK; the tool clears it.
int dllshell_break_flag(void);
void dllshell_clear_break_flag(void);
// Non-zero while a run of this DLL is active on the calling thread.
int dllshell_running(void);

// The routes dllshell_crt.h sends `exit` and `atexit` to. Outside a run they are the C runtime's.
[[noreturn]] void dllshell_exit(int code);
int dllshell_atexit(void (*proc)(void));

PF_END_C
