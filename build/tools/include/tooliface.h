// The records every build tool, the tool runner and the build client pass to each other: the
// report-callbacks table a tool run receives, a tool's message and activity records, and the kinds
// and modes they carry. Plain records in interface order; the version words are part of the contract.
#pragma once

#include <windows.h>

#include <cstddef>

PF_BEGIN_C

// Version word of the callbacks record; a runner or tool that finds another refuses to run.
#define TOOL_CALLBACKS_VERSION 3
// What every tool DLL's `VurIrizoVersion` answers.
#define TOOL_INTERFACE_VERSION 5
// Version word every producer writes into a `tToolMsg`.
#define TOOL_MSG_VERSION 2

typedef enum tToolMsgType {
  eMsgUndefined = 0,
  eMsgContinue = 0,
  eMsgWarning = 1,
  eMsgError = 2,
  eMsgFatalError = 3,
  eMsgInfo = 4,
  eMsgToolCmdLine = 16,
  eMsgLinkerExport = 48
} tToolMsgType;

// The kind of target a tool reports with `ReportTarget`; the values are the interface.
typedef enum tTargetType {
  targetNotice = 0,     // plain target notice
  targetBuildStep = 1,  // a target listed as a build step
  targetBegin = 2,      // a new target begins ("...prj" starts a sub-project)
  targetEnd = 3         // as targetBegin, but "...prj" ends the sub-project
} tTargetType;

typedef enum tStackMode { stkNormal = 0, stkDoSwitch = 1, stkSwitched = 2 } tStackMode;

typedef enum tYieldMode { yieldOften = 0, yieldModerate = 1, yieldNever = 2 } tYieldMode;

typedef enum tReportMode { reportAll = 0, reportByFile = 1 } tReportMode;

// A diagnostic or informational message; built by a tool on its stack for the duration of a call.
typedef struct tToolMsg {
  int version;           // TOOL_MSG_VERSION
  char* msgText;         // text (for eMsgToolCmdLine the command line)
  tToolMsgType msgType;  // kind of message
  char* fileName;        // file the message refers to; null or empty when none
  LONG lineNumber;       // -1 when none
  SHORT colNumber;       // -1 when none
  SHORT msgNumber;       // the tool's message number, 0 when none
} tToolMsg;

// A tool's announcement at the start of its run.
typedef struct tToolData {
  char* Activity;   // short activity word for the status window
  char* Title;      // tool title
  char* Copyright;  // the tool's copyright line
  int ToolVersion;  // the tool's version number
} tToolData;

typedef int (*tReportProgressProc)(LONG lines);
typedef void (*tReportOutputProc)(const char* text);
typedef void (*tReportMessageProc)(const tToolMsg* msg);
typedef void (*tReportTargetProc)(const char* name, tTargetType type);
typedef void (*tReportFileProc)(const char* name, int level);
typedef void (*tReportActivityProc)(const tToolData* data);

// Filled by the caller of a tool and kept valid for the whole run; any callback may be null.
typedef struct tToolCallbacks {
  int version;                          // TOOL_CALLBACKS_VERSION
  tReportProgressProc ReportProgress;   // lines processed, or -1 to poll; non-zero = cancel
  tReportOutputProc ReportOutput;       // console text, one write
  tReportMessageProc ReportMessage;     // diagnostic or informational message
  tReportTargetProc ReportTarget;       // the tool starts work on a build target
  tReportFileProc ReportFile;           // the tool opens a file (level 0: primary input)
  tReportActivityProc ReportActivity;   // the tool announces itself
  tStackMode StackMode;                 // carried, not interpreted
  tYieldMode YieldMode;                 // how often the tool gives the caller control
  tReportMode LineReportMode;           // line counts continuously or once per file
} tToolCallbacks;

// The three exports of every tool DLL.
typedef int (*tToolEntryProc)(int argc, char** argv, tToolCallbacks* callbacks);
typedef int (*tToolVersionProc)(void);
typedef int (*tToolInterfaceVersionProc)(void);

PF_END_C

// The byte positions of the 32-bit interface hold wherever pointers are 32 bits wide; elsewhere the
// records keep the same members in the same order.
#ifdef __cplusplus
static_assert(sizeof(int) == 4 && sizeof(LONG) == 4 && sizeof(SHORT) == 2);
static_assert(sizeof(tToolMsgType) == 4 && sizeof(tTargetType) == 4 && sizeof(tStackMode) == 4 &&
              sizeof(tYieldMode) == 4 && sizeof(tReportMode) == 4);
static_assert(sizeof(void*) != 4 || sizeof(tToolCallbacks) == 40);
static_assert(sizeof(void*) != 4 || sizeof(tToolMsg) == 24);
static_assert(sizeof(void*) != 4 || sizeof(tToolData) == 16);
static_assert(offsetof(tToolCallbacks, version) == 0 &&
              offsetof(tToolCallbacks, ReportProgress) < offsetof(tToolCallbacks, ReportOutput) &&
              offsetof(tToolCallbacks, ReportOutput) < offsetof(tToolCallbacks, ReportMessage) &&
              offsetof(tToolCallbacks, ReportMessage) < offsetof(tToolCallbacks, ReportTarget) &&
              offsetof(tToolCallbacks, ReportTarget) < offsetof(tToolCallbacks, ReportFile) &&
              offsetof(tToolCallbacks, ReportFile) < offsetof(tToolCallbacks, ReportActivity) &&
              offsetof(tToolCallbacks, ReportActivity) < offsetof(tToolCallbacks, StackMode) &&
              offsetof(tToolCallbacks, StackMode) < offsetof(tToolCallbacks, YieldMode) &&
              offsetof(tToolCallbacks, YieldMode) < offsetof(tToolCallbacks, LineReportMode));
static_assert(offsetof(tToolMsg, version) == 0 && offsetof(tToolMsg, msgText) < offsetof(tToolMsg, msgType) &&
              offsetof(tToolMsg, msgType) < offsetof(tToolMsg, fileName) &&
              offsetof(tToolMsg, fileName) < offsetof(tToolMsg, lineNumber) &&
              offsetof(tToolMsg, lineNumber) < offsetof(tToolMsg, colNumber) &&
              offsetof(tToolMsg, colNumber) + 2 == offsetof(tToolMsg, msgNumber));
#endif
