// The editor bridge's process-wide state and the helpers its exports share: the host record, the
// bound editor interfaces, the bitmap table, the internal-error report, text copies made with the
// editor's allocator and the call trace.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "atrium/hostrec.h"
#include "dbgutil.h"
#include "gditable.h"
#include "pilvoifaces.h"

namespace liaison {

struct sBridge {
  atrium::sHostRecord* record = nullptr;
  HINSTANCE instance = nullptr;
  iUnknown* pAppObject = nullptr;
  iUnknown* pAppCommands = nullptr;      // 28
  iUnknown* pBufferCommands = nullptr;   // 32
  iUnknown* pAppRequests = nullptr;      // 4
  iUnknown* pExecutor = nullptr;         // 14
  iUnknown* pAppAdviseHolder = nullptr;  // 40
  iUnknown* pAlloc = nullptr;            // 27
  iUnknown* pFileOpenPath = nullptr;     // 48
  iUnknown* pColorScheme = nullptr;      // 6
  iUnknown* pAppWindowSet = nullptr;     // 13
  iUnknown* pEditorState = nullptr;      // 54
  cGdiTable gdi;
  HWND errorView = nullptr;
  char* searchPathCopy = nullptr;
  void (*internalErrorEnd)(UINT code) = nullptr;  // set by the program
};
sBridge& Bridge();

// The internal-error report: a beep, the "ASSERTION FAILURE" box with the expression, the line
// and "rpcapp", then the program's end (SetLiaisonInternalErrorEnd).
[[noreturn]] void InternalError(const char* expression, unsigned line);
#define LIAISON_ASSERT(condition, expression) \
  do {                                        \
    if (!(condition)) ::liaison::InternalError(expression, __LINE__); \
  } while (0)

// Stores a loaded bitmap in the table (a null or 33rd distinct handle is an internal error).
void AddGdiHandle(HGDIOBJ handle);

// One line of the call trace (the partners' shared record and the debug output).
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void TraceIdle(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A bound interface with its operations, or null when unbound or the component lacks them.
template <class I>
I* Bound(iUnknown* p) {
  return p ? dynamic_cast<I*>(p) : nullptr;
}

// A copy of a text made with the editor's allocator (length + 1), freed with it by Free. Null
// when no allocator is bound or the text is null.
char* CopyText(const char* text);
void FreeText(char* text);

// The main window, or null.
inline HWND MainWindow() {
  sBridge& b = Bridge();
  return b.record && b.record->phwndMain ? *b.record->phwndMain : nullptr;
}

// Answers that the main program's tests choose from outside (ATRIUM_STANDIN, "liaison.KEY=n"),
// so that its failure paths can be shown; without them the bridge answers as itself.
bool HostTestAnswer(const char* key, long& value);

}  // namespace liaison
