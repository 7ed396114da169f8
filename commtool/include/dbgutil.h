// Memory entry points and diagnostics of the editor library: the library-wide allocator, the
// formatting scratch buffer, the log with its replaceable hook, assertion reports and stack traces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commtool.h"
#include "unknown.h"

// The allocator object, operations in their slot order after the three of iUnknown.
struct iDllAllocator : iUnknown {
  virtual void* Alloc(size_t size) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual size_t Size(void* block) = 0;
};

void SetAllocator(iDllAllocator* allocator);
iDllAllocator* GetAllocator();
void* MemAlloc(size_t size);
void* MemRealloc(void* block, size_t size);
void MemFree(void* block);
size_t MemSize(void* block);
void* MemAllocZero(size_t count, size_t size);
// Copy of a text in a block of the allocator (the runtime's duplication goes through it too).
char* MemStrDup(const char* text);

// Formats into the shared 256-byte scratch buffer and answers it; consume before the next call.
char* FormatScratch(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* GetScratchBuffer();

// Log.
typedef void (*LogHook)(const char* text, const char* file, long line);
void OpenLogFile(const char* name);
// The full name of the file `leaf` in the user's own log folder (the folder "TEMP" of the
// per-user Windows directory, made when missing): false when it does not fit in `size`.
// Nobody else can plant a file or link there, unlike the shared folder that TMP or TEMP may name.
// An empty `leaf` gives the folder itself, ending with its backslash.
bool UserLogPath(const char* leaf, char* out, unsigned size);
LogHook SetLogHook(LogHook hook);
void LogMessage(const char* text, const char* file, long line);
void WriteLogLine(const char* text, const char* file, long line);
int GetLogNestingLevel();

class cLogScope {
 public:
  cLogScope(const char* file, long line, const char* message);
  ~cLogScope();
  cLogScope(const cLogScope&) = delete;
  cLogScope& operator=(const cLogScope&) = delete;

 private:
  char* m_file;
  long m_line;
  char* m_message;
};

// Assertions and traces.
void AssertionFailed(const char* message, const char* file, long line);
// A broken invariant the program cannot go on from: the "Assertion Failed: Trap?" box (Yes writes
// the stack trace and breaks into a debugger), then the end the program set, with exit code 1. The
// library never ends the process itself: with no end set, or when the end comes back, the failure
// reaches the caller as a FatalAssertionFailure exception.
[[noreturn]] void FatalAssertion(const char* message, const char* file, long line);
using FatalAssertionEnd = void (*)(unsigned code);
// Sets the end of the module that carries the library (null: none); returns the one set before.
// Exported, so that a program can set the end of the copy a shared library carries.
COMMTOOL_API FatalAssertionEnd SetFatalAssertionEnd(FatalAssertionEnd end);
struct FatalAssertionFailure {
  unsigned code;
};
uint32_t HashSourceName(const char* name);
void WriteStackTrace(const char* title);

// Symbol text "%s + 0x%04x" for (segment, offset) from a symbol file of the map-symbol format
// already open as a layer file; false when the file gives no symbol.
bool LookupSymFile(HFILE file, unsigned segment, uint32_t offset, char* out, size_t outSize);

// The checks used throughout the library: report and carry on.
#define CT_ASSERT(cond, file, line, msg) \
  do {                                   \
    if (!(cond)) AssertionFailed(msg, file, line); \
  } while (0)
