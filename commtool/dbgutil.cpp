// Memory entry points, the log, assertion reports and stack traces of the editor library.
#include "dbgutil.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "str.h"

void InitDllHeap();  // the editor host's heap set-up

namespace {

iDllAllocator* g_allocator = nullptr;

char* g_logName = nullptr;
bool g_logIsDebugger = false;
FILE* g_logFile = nullptr;
// The log file is closed when the module goes (every line is already flushed).
struct DbgLogCloser {
  ~DbgLogCloser() {
    if (g_logFile) fclose(g_logFile);
    g_logFile = nullptr;
  }
} g_logCloser;
LogHook g_logHook = WriteLogLine;
int g_nesting = 0;
char g_lineBuffer[512];
char g_smallLine[128];
char g_scratch[256];
bool g_reporting = false;
bool g_showInternalErrorBox = true;
FatalAssertionEnd g_fatalAssertionEnd = nullptr;

iDllAllocator* Allocator() {
  if (!g_allocator) InitDllHeap();
  return g_allocator;
}

}  // namespace

// ---- memory ----

void SetAllocator(iDllAllocator* allocator) { g_allocator = allocator; }
iDllAllocator* GetAllocator() { return Allocator(); }
void* MemAlloc(size_t size) { return Allocator()->Alloc(size); }
void* MemRealloc(void* block, size_t size) { return Allocator()->Realloc(block, size); }
void MemFree(void* block) { Allocator()->Free(block); }
size_t MemSize(void* block) { return block ? Allocator()->Size(block) : 0; }

void* MemAllocZero(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  void* p = MemAlloc(count * size);
  if (p) memset(p, 0, count * size);
  return p;
}

char* MemStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char* p = static_cast<char*>(MemAlloc(n));
  if (p) memcpy(p, text, n);
  return p;
}

// The library's allocation operators. A failed allocation is reported the C++ way (bad_alloc)
// by the throwing forms; the nothrow forms pass the null on as the allocator gives it.
// FIXME: the standard header gives these operators default visibility, so a shared library that
// carries this code exports them; it should link with -Bsymbolic-functions (or a version script)
// so that they stay its own.
void* operator new(size_t size) {
  void* p = MemAlloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) {
  void* p = MemAlloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size ? size : 1); }
void operator delete(void* p) noexcept { MemFree(p); }
void operator delete[](void* p) noexcept { MemFree(p); }
void operator delete(void* p, size_t) noexcept { MemFree(p); }
void operator delete[](void* p, size_t) noexcept { MemFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemFree(p); }

// ---- formatting ----

char* FormatScratch(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(g_scratch, sizeof g_scratch, format ? format : "", ap);
  va_end(ap);
  return g_scratch;
}

char* GetScratchBuffer() { return g_scratch; }

// ---- log ----

bool UserLogPath(const char* leaf, char* out, unsigned size) {
  if (!leaf || !out || size < 16) return false;
  UINT n = GetWindowsDirectoryA(out, size);
  if (n == 0 || n >= size) return false;
  size_t at = n;
  if (out[at - 1] != '\\') out[at++] = '\\';
  if (at + sizeof "TEMP" + strlen(leaf) + 1 > size) return false;
  memcpy(out + at, "TEMP", sizeof "TEMP");
  CreateDirectoryA(out, nullptr);
  at += 4;
  out[at++] = '\\';
  memcpy(out + at, leaf, strlen(leaf) + 1);
  return true;
}

void OpenLogFile(const char* name) {
  if (g_logName && name && _stricmp(g_logName, name) == 0) return;
  if (g_logFile) fclose(g_logFile);
  g_logFile = nullptr;
  g_logIsDebugger = false;
  MemFree(g_logName);
  g_logName = nullptr;
  if (!name) return;
  g_logName = MemStrDup(name);
  if (_stricmp(name, "con:") == 0) {
    g_logIsDebugger = true;
    return;
  }
  // An old log of this name goes at once; the new file is made with the first line. Callers
  // name a file in a folder of the user's own, so whatever is there is ours to remove.
  DeleteFileA(name);
}

LogHook SetLogHook(LogHook hook) {
  LogHook old = g_logHook;
  g_logHook = hook;
  return old;
}

int GetLogNestingLevel() { return g_nesting; }

void LogMessage(const char* text, const char* file, long line) {
  int indent = 4 * g_nesting;
  if (indent > 511) indent = 511;
  if (indent < 0) indent = 0;
  memset(g_lineBuffer, ' ', static_cast<size_t>(indent));
  size_t room = sizeof g_lineBuffer - 1 - static_cast<size_t>(indent);
  size_t n = text ? strlen(text) : 0;
  if (n > room) n = room;
  if (n) memcpy(g_lineBuffer + indent, text, n);
  g_lineBuffer[indent + n] = 0;
  if (g_logHook) g_logHook(g_lineBuffer, file, line);
}

void WriteLogLine(const char* text, const char* file, long line) {
  if (!g_logName) return;
  if (!text) text = "";
  if (!file) file = "";
  if (g_logIsDebugger) {
    size_t need = strlen(file) + strlen(text) + 24;
    char* buffer = need < sizeof g_smallLine ? g_smallLine : static_cast<char*>(MemAlloc(need));
    if (!buffer) return;
    snprintf(buffer, need < sizeof g_smallLine ? sizeof g_smallLine : need, "%s(%ld): %s\n", file, line, text);
    OutputDebugStringA(buffer);
    if (buffer != g_smallLine) MemFree(buffer);
    return;
  }
  if (!g_logFile) {
    // Created exclusively: a file or link planted under the name since it was cleared is never
    // written through; logging then stops.
    g_logFile = fopen(g_logName, "wx");
    if (!g_logFile) {
      MemFree(g_logName);
      g_logName = nullptr;
      return;
    }
  }
  fprintf(g_logFile, "%s(%ld): %s\n", file, line, text);
  fflush(g_logFile);
}

cLogScope::cLogScope(const char* file, long line, const char* message)
    : m_file(MemStrDup(file ? file : "")), m_line(line), m_message(MemStrDup(message ? message : "")) {
  if (m_line == -1) return;
  if (m_message && *m_message) {
    cStr text;
    text.Format("%s {", m_message);
    LogMessage(text, m_file, m_line);
  } else {
    LogMessage("{", m_file, m_line);
  }
  ++g_nesting;
}

cLogScope::~cLogScope() {
  if (m_line != -1) {
    --g_nesting;
    LogMessage("}", m_file, m_line);
  }
  MemFree(m_file);
  MemFree(m_message);
}

// ---- assertions ----

uint32_t HashSourceName(const char* name) {
  if (!name || !*name) return 0xFFFFFFFFu;
  if (name[0] == '.') return 0;
  const char* dot = strchr(name, '.');
  const char* end = dot ? dot : name + strlen(name);
  uint32_t hash = 0;
  const char* p = end;
  for (int i = 0; i < 4 && p > name; ++i) {
    --p;
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') hash |= static_cast<uint32_t>(c - 0x60) << (8 * i);
  }
  return hash;
}

void AssertionFailed(const char* message, const char* file, long line) {
  if (!message) message = "An invalid state was detected. Please report the file and line.";
  if (!file) file = "Unknown";
  if (g_reporting) return;
  g_reporting = true;
  LogMessage(message, file, line);
  if (g_showInternalErrorBox) {
    g_showInternalErrorBox = false;
    char text[160];
    snprintf(text, sizeof text, "Internal error: %lx:%x\nSaving your work and exiting is recommended.",
             static_cast<unsigned long>(HashSourceName(file)), static_cast<unsigned>(line));
    MessageBeep(MB_ICONHAND);
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
  }
  g_reporting = false;
}

void FatalAssertion(const char* message, const char* file, long line) {
  char text[512];
  snprintf(text, sizeof text, "%s  File: %s line: %d", message ? message : "", file ? file : "",
           static_cast<int>(line));
  if (MessageBoxA(nullptr, text, "Assertion Failed: Trap?", MB_YESNO | MB_ICONHAND | MB_SYSTEMMODAL) == IDYES) {
    WriteStackTrace(text);
    DebugBreak();
  }
  if (g_fatalAssertionEnd) g_fatalAssertionEnd(1);
  throw FatalAssertionFailure{1};
}

FatalAssertionEnd SetFatalAssertionEnd(FatalAssertionEnd end) {
  FatalAssertionEnd old = g_fatalAssertionEnd;
  g_fatalAssertionEnd = end;
  return old;
}
