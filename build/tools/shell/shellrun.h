// The shell's state inside a tool DLL: what outlives every run (kept out of the data image) and
// what belongs to one run (on the stack of its DllEntry).
#pragma once

#include <pf/module.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runhouse.h"
#include "tooliface.h"

// Places a variable in the section that the restore of the static data never touches.
#define PF_SHELL_KEEP __attribute__((section("pfshell_keep"))) PF_MODULE_LOCAL

namespace pfshell {

constexpr int kMaxRanges = 8;
// Exit procedures and destructors of static objects one run may register.
constexpr int kMaxExitProcs = 256;
constexpr int kMaxOpenFiles = 64;

// What a run registered for its end: a procedure given to atexit, or the destructor of a static
// object first built during the run (__cxa_atexit), with its object.
struct ExitProc {
  void (*plain)(void);
  void (*destroy)(void*);
  void* object;
};

struct Range {
  uintptr_t begin, end;
};

// One run of the DLL; a nested run links to the run it interrupts.
struct Run {
  tToolCallbacks callbacks;
  Run* outer;
  long pendingLines;
  bool mainEntered;
  bool fatal;
  bool hooksBound;
  tTranslateCallback translate;
  tDisposeCallback dispose;
  ExitProc exitProcs[kMaxExitProcs];
  int exitCount;
  // Streams the run opened and has not closed yet; closed when it ends.
  FILE* openFiles[kMaxOpenFiles];
  int openCount;
  bool environSwapped;
  char** savedEnviron;
  char** environTable;
};

struct Lasting {
  // Pristine image of the writable data, and where that data lies.
  HGLOBAL pristine;
  unsigned char* pristineData;
  size_t imageSize;
  bool located;
  Range ranges[kMaxRanges];
  int rangeCount;
  int nesting;
  // Persistent buffer.
  HGLOBAL buffer;
  void* bufferData;
  unsigned bufferSize;
  void (*unload)(void);
  Run* current;
  HMODULE runner;
  std::atomic<int> breakFlag;
};

extern Lasting g_keep;

Run* CurrentRun();
// Closes the streams the run left open.
void CloseRunFiles(Run* run);

}  // namespace pfshell
