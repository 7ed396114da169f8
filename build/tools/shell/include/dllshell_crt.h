// Forced into every source of a tool DLL (pf_add_tool_dll): the program's `main` becomes the
// procedure the shell calls, and `exit` and `atexit` go to the shell so that they end or extend the
// current run instead of the process. The C headers that declare them are included first, so that
// later includes find them already declared and the macros touch only the program's own uses.
#pragma once

#ifdef __cplusplus
#include <cstdio>
#include <cstdlib>

extern "C" {
[[noreturn]] void dllshell_exit(int code);
int dllshell_atexit(void (*proc)(void));
}
// The program's entry, called by the shell's DllEntry.
int dllshell_main(int argc, char** argv);

namespace std {
using ::dllshell_atexit;
using ::dllshell_exit;
}  // namespace std

#define main dllshell_main
#define exit(code) dllshell_exit(code)
#define atexit(proc) dllshell_atexit(proc)
#endif
