// The tool runner's exports: the tool table, running a tool DLL in this process, and the state the
// build client, the job distribution library and the tools share (cancel flag, flag words, hooks).
#pragma once

#include <windows.h>

#include "tooliface.h"

PF_BEGIN_C

// Tool classes the table carries; the runner interprets only TOOL_CLASS_COMPILER.
#define TOOL_CLASS_COMPILER 0

// Return codes of _LoadDll and _RunDll.
#define RUNDLL_OK 0
#define RUNDLL_NOT_LOADED 1
#define RUNDLL_VERSION_MISMATCH 2
#define RUNDLL_CANCELLED 3
#define RUNDLL_TOOL_FAILED 4
#define RUNDLL_NO_ENTRY 5

// Compiler flag bits (one-shot, read and cleared by compiler tools).
#define COMPILER_FLAG_NEW_BUILD 1
#define COMPILER_FLAG_STATE_CHANGED 2
// Shell flag bit (one-shot, cleared by the shell tool).
#define SHELL_FLAG_NEW_BUILD 4

// One row of the tool table.
typedef struct tToolRow {
  const char* toolName;     // lower-case command word without extension; null ends the table
  const char* dllName;      // file name given to the loader
  int toolClass;            // kind of tool
  const char* reserved;     // empty, unused
  const char* entryName;    // entry procedure in the DLL
  const char* versionName;  // version procedure in the DLL
  HMODULE module;           // the loaded DLL, null while not loaded
  tToolEntryProc entry;     // bound entry procedure
  tToolVersionProc version; // bound version procedure (never called)
} tToolRow;

struct tagMSG;
typedef int (*tDllMessageFilterProc)(struct tagMSG* msg);
typedef char* (*tTranslateCallback)(const char* name, int mode);
typedef void (*tDisposeCallback)(char* name);

PFAPI tToolRow* _FindDll(const char* toolName);
PFAPI int _LoadDll(tToolRow* row);
PFAPI int _RunDll(tToolRow* row, int argc, char** argv, tToolCallbacks* callbacks);
PFAPI int _GetDllReturnCode(void);
PFAPI void _FreeAllDlls(void);

PFAPI void _SetCancelFlagTrueForDLL(void);
PFAPI void SetCancelFlagTrueForDLL(void);
PFAPI void _SetCancelFlagFalseForDLL(void);
PFAPI void SetCancelFlagFalseForDLL(void);
PFAPI int _GetCancelFlagFromDLL(void);
PFAPI int GetCancelFlagFromDLL(void);

PFAPI tTranslateCallback _RegisterTranslateCallback(tTranslateCallback proc);
PFAPI tTranslateCallback RegisterTranslateCallback(tTranslateCallback proc);
PFAPI tTranslateCallback RetrieveTranslateCallback(void);
PFAPI tDisposeCallback _RegisterDisposeCallback(tDisposeCallback proc);
PFAPI tDisposeCallback _RetrieveDisposeCallback(void);
PFAPI tDisposeCallback RetrieveDisposeCallback(void);

PFAPI int _GetCompilerFlags(void);
PFAPI int GetCompilerFlags(void);
PFAPI int _SetCompilerFlags(int flags);
PFAPI int SetCompilerFlags(int flags);
PFAPI int _GetShellFlags(void);
PFAPI int _SetShellFlags(int flags);
PFAPI int SetShellFlags(int flags);

PFAPI tDllMessageFilterProc _GetDllMessageFilter(void);
PFAPI tDllMessageFilterProc _SetDllMessageFilter(tDllMessageFilterProc proc);
PFAPI tDllMessageFilterProc SetDllMessageFilter(tDllMessageFilterProc proc);

// Runs one command of a tool that runs commands itself (the make tool): tool name, command text,
// callbacks, job flag; answers 2 when the tool ran and succeeded, 3 when it became a queued job,
// else 1. The build client sets it; without one the make tool runs the tool through _FindDll/_RunDll.
typedef int (*tToolCommandProc)(const char* tool, const char* text, tToolCallbacks* callbacks, int flag);
PFAPI tToolCommandProc _SetToolCommandHook(tToolCommandProc proc);
PFAPI tToolCommandProc _GetToolCommandHook(void);
// The callbacks record of the innermost tool run in progress; null outside a run.
PFAPI tToolCallbacks* _GetRunningCallbacks(void);

PFAPI void* _GetRTLEnvironmentVariable(void);
PFAPI void* _SetRTLEnvironmentVariable(void* block);
PFAPI void* SetRTLEnvironmentVariable(void* block);

PF_END_C
