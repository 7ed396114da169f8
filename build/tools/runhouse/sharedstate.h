// The runner's process-wide words inside the library: what the run algorithm reads and changes.
#pragma once

struct tToolRow;
struct tToolCallbacks;

namespace runhouse {

extern int g_cancelFlag;
extern int g_returnCode;
extern int g_runningCount;
extern int g_compilerFlags;
extern int g_debugBreak;
extern int g_debugTrace;
extern tToolCallbacks* g_runningCallbacks;

// Reads the "Debug" switches from the runner's settings file in the Windows directory.
void ReadDebugSettings();
// Reads them now if the attach of a linked runner left the read to the first run.
void ReadPendingDebugSettings();

// Whether the row is the table's default (shell tool) row.
bool IsDefaultRow(const tToolRow* row);

}  // namespace runhouse
