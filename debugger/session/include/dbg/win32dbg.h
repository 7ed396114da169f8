// The debug-API layer of the native debugger: the only code that calls the Win32 debugging
// interface. One worker thread (the debug-API thread) makes every process creation, wait for a
// debug event and continue; the run-step and user-interface threads post requests to it. Around it:
// the lists of debugged processes, threads and DLLs, the translation of debug events into stop
// codes, register sets, running, stepping, break-in, the debug registers and termination; the
// fatal-error exit and the number-text helpers shared by the debugger.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "pf/w32dbg.h"

// The integer register set of a thread. The thread handle, the DLL name and the image address are
// separate fields (a 64-bit build cannot keep a pointer in a 32-bit word).
struct SegRegEntry {
  uint16_t selector = 0;
  uint8_t unused[10] = {};
};
struct RegSetRec {
  uint32_t handle = 0;          // thread handle (a small number of the layer's handle table)
  uint32_t threadKey = 0;       // thread id
  int32_t stopCode = 0;
  uint32_t nextThreadKey = 0;   // filled by Win32Dbg::GetThreadInfo
  uint8_t reserved[20] = {};
  uint32_t processId = 0;
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0, eip = 0, eflags = 0;
  SegRegEntry cs, ds, es, fs, gs, ss;
  // Words that the 32-bit record carried in its handle word.
  const char* name = nullptr;   // DLL-load stop: the newest DLL's name; start record: the program path
  uint32_t imageAddress = 0;    // DLL-load stop: the DLL's image address
};

struct FpuBlockRec {
  uint16_t control = 0, status = 0, tag = 0;
  uint8_t reserved[10] = {};
  uint8_t regs[80] = {};
};
static_assert(sizeof(FpuBlockRec) == 96);

struct StopRec {
  int16_t stopCode = 0;
  RegSetRec regs;
  FpuBlockRec fpu;
  uint32_t imageAddress = 0;  // the start record only
};

struct DebugRegBlock {
  uint32_t active = 0;  // low byte: hardware watchpoints active
  uint32_t dr[4] = {};
  uint32_t dr7 = 0;
};
static_assert(sizeof(DebugRegBlock) == 24);

struct DllSnapshotEntry {
  const char* name;
  uint32_t imageAddress;
};
struct DllSnapshot {
  uint16_t count = 0;
  DllSnapshotEntry entries[2049];
};

struct DbgThreadRec {
  uint32_t id;
  HANDLE handle;
  DbgThreadRec* next;
};
struct DbgProcessRec {
  uint32_t id;
  HANDLE handle;
  DbgThreadRec* threads;
  DbgProcessRec* next;
};

namespace Win32Dbg {

// Stop codes.
enum : int {
  kStartDone = 0,
  kFailed = -1,
  kStep = -3,
  kBreakpoint = -4,
  kExitProcess = -6,
  kException = -7,
  kLoadDll = -8,
  kExitThread = -10,
  kTrapFree = -11,
  kTrapWatch = -14,
  kCreateThread = -15,
  kDebugText = -101,
  kStopOther = -103,
  kUnloadDll = -104,
  kPassException = -144,
};
bool IsStopCode(int code);

// Requests to the debug-API thread.
void StartDebugThread();
BOOL RequestCreateProcess(const char* path, char* commandLine, STARTUPINFOA* si, PROCESS_INFORMATION* pi);
DWORD RequestWaitEvent(w32dbg::DEBUG_EVENT* out);
BOOL RequestContinue(DWORD status);

// Running (on the run-step thread).
void StartProgram(const char* commandText, StopRec* out);
void GoAndReport(StopRec* out);
void StepAndReport(StopRec* out);
void FillStopRec(int code, StopRec* out);
int Go();
int StepOnce();
int StepToStop();
void KillDebuggee();
void TerminateDebuggee();
void BreakIn();
void UndoBreakIn();
int ProcessDebugEvent(w32dbg::DEBUG_EVENT* ev);
// The command line and program path the last StartProgram built.
const std::string& LastCommandLine();
const std::string& ProgramPath();

// Registers.
DbgThreadRec* GetRegisters(uint32_t processId, uint32_t threadId, RegSetRec* regs, FpuBlockRec* fpu);
bool SetRegisters(const RegSetRec* regs);
bool SetFpuRegisters(uint32_t threadHandle, const FpuBlockRec* fpu);
bool GetThreadInfo(uint32_t threadKey, RegSetRec* regs, FpuBlockRec* fpu, int32_t info[2]);
void StoreDebugRegs(const DebugRegBlock* block);
// The debug status word (DR6) of the thread stopped by the last hardware-watchpoint stop (-14).
uint32_t DebugStatus();
const DebugRegBlock& KeptDebugRegs();
DWORD SuspendThreadRec(const RegSetRec* rec);
DWORD ResumeThreadRec(const RegSetRec* rec);

// Lists and queries.
uint32_t CurrentThreadId();
uint32_t CurrentProcessId();
HANDLE CurrentProcessHandle();
void SelectThread(uint32_t processId, uint32_t threadId);
DbgProcessRec* Processes();
DllSnapshot* SnapshotDlls();
void FreeSnapshot(DllSnapshot* snapshot);
uint32_t FindDllBase(const char* name, uint32_t* out);
uint32_t LastExceptionCode();
// The exit code of the program's last exit-process event.
uint32_t LastExitCode();
bool ExceptionName(uint32_t code, char* out, size_t size);
const char* DebugText();
uint32_t RememberedImage();

// Other services.
void ShowMessage(const char* format, ...);
void WarningBox(const char* message);
// Ends the debugger after an internal inconsistency or a fatal I/O error: closes the logo window,
// shows the message in the shell's assertion dialog, destroys the main window, then calls the
// program's handler, which ends the program (the main program's with code 1; tests replace it and
// may throw from it). The kernel never ends the process itself: with no handler, or when the
// handler comes back, the failure reaches the caller as a FatalFailure exception.
[[noreturn]] void FatalError(int code, const char* message);
void Require(bool condition, int code, const char* message);
using FatalHandler = std::function<void(int code, const char* message)>;
FatalHandler SetFatalHandler(FatalHandler handler);
struct FatalFailure {
  int code;
};
void SetMainWindow(HWND wnd);

// Number text.
void FormatNumber(bool isSigned, uint32_t value, int base, bool minus, int width, char* buffer, int length);
void IntToText(int16_t value, int width, char* buffer, int length);
void UIntToText(uint16_t value, int width, char* buffer, int length);
void UIntToTextBase(uint16_t value, int base, int width, char* buffer, int length);
bool ParseNumber(int length, const char* text, int base, int32_t* out);
void ParseInt16(int length, const char* text, int16_t* out, bool* ok);

void InitTargetCaps();
const uint8_t* TargetCaps();

// Module body: clears the remembered main window and the session state (tests call it between
// sessions; the debug-API thread stays).
void Init();

}  // namespace Win32Dbg
