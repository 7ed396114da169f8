// The Java debug engine `sleuth`: the session exports the main program calls for a Java
// application (a .class file): initialisation, the application, start, runs, breakpoints, the call
// list, stop and status. Texts in records are `VEStrRef` references: an owned text has the top
// bit set and is read with VEGetRefString.
#pragma once

#include <windows.h>

#include <cstdint>

PF_BEGIN_C

typedef uint32_t VEStrRef;

// word 0 the stop code, word 1 the detail.
typedef struct VEStopRec {
  int32_t code;
  int32_t detail;
} VEStopRec;

// kind 2 (Java): class name (owned), the virtual machine's class id, 0, source file name (owned).
typedef struct VESrcInfoRec {
  uint32_t kind;
  VEStrRef className;
  uint32_t classId;
  uint32_t reserved;
  VEStrRef fileName;
} VESrcInfoRec;

typedef struct VESrcIndexKey {
  uint32_t kind;
  VEStrRef className;
  uint32_t classId;
  VEStrRef fileName;
} VESrcIndexKey;

typedef struct VESrcIndexRec {
  VESrcIndexKey key;
  VEStrRef fileName;
  VEStrRef className;
  VEStrRef modulePath;
  struct VESrcIndexRec* next;
} VESrcIndexRec;

// A Java frame or object of the virtual machine: kind 4, word 1 the machine's handle.
typedef struct VEObjHandleRec {
  uint32_t w[11];
} VEObjHandleRec;

// Java: frame id, 0, method name (owned), class name (owned), empty text, the frame's data context.
typedef struct VECallEntryRec {
  uint32_t frameId;
  uint32_t frameBase;
  VEStrRef method;
  VEStrRef className;
  VEStrRef modulePath;
  VEObjHandleRec* context;
} VECallEntryRec;

// One item of a Java data list: the value's type code, 1 (its texts are owned), the value text
// ("(not in scope)" when the item is out of scope), the type name, 1 when the value can be
// expanded (an object or array), the element count (arrays), the item's name, the handle of the
// value (kind 4; null when it cannot be expanded) and the next item.
typedef struct VEDataItemRec {
  uint32_t type;
  uint32_t owned;
  VEStrRef value;
  VEStrRef typeName;
  uint32_t expandable;
  uint32_t elements;
  VEStrRef name;
  VEObjHandleRec* handle;
  struct VEDataItemRec* next;
} VEDataItemRec;

// One thread of the Java program: 1 (a Java thread), its name (owned), its group's name (owned)
// and its index in the engine's list.
typedef struct VEThreadEntryRec {
  uint32_t java;
  VEStrRef name;
  VEStrRef group;
  uint32_t index;
} VEThreadEntryRec;

// An evaluation's result: the layout of a data item (its last word 0). A failed evaluation is
// void (type 3); when the program threw, the type text is "(exception)" and the value text the
// exception's own text.
typedef VEDataItemRec VEExprResultRec;

typedef void (*VEInfoCallBackProc)(const char* line);
// Called with the handle of each object VELinkObj has linked into the program.
typedef void (*VEPatchCallBackProc)(VEObjHandleRec* handle);

// One breakpoint of VEGetBptList: 1 Java / 0 native; 2 data breakpoint / 0; the code or data
// address (Java: the line); enabled; conditional: hits, limit, condition text; data: size,
// 1 for read/write, 0; native code breakpoints with a symbol: function name, module name, path.
typedef struct VEBptEntryRec {
  uint32_t java;
  uint32_t data;
  uint32_t address;
  uint32_t enabled;
  uint32_t w4, w5;
  VEStrRef w6;
  VEStrRef function;
  VEStrRef module;
  VEStrRef modulePath;
} VEBptEntryRec;

// An entry of the exception stop list: the code, its name (may be null) and the action (1 pass
// the exception to the program, 0 stop at it).
typedef struct VEExceptionEntry {
  uint32_t code;
  const char* name;
  int action;
} VEExceptionEntry;

PFAPI int VEInitDebug(int interfaceVersion);
PFAPI int VEPreloadDebuggeeVM(int background);
PFAPI int VESetCurrentApp(const char* path, const char* args, const char* dir);
PFAPI int VEStartApp(int runToStart, VEStopRec* stop);
PFAPI int VEStopApp(int how);
PFAPI int VEQueryStatus(void);
PFAPI int VEGo(int mode, VEStopRec* stop);
PFAPI void VERegisterInfoCallBack(VEInfoCallBackProc proc);
PFAPI void VESetDebugMsgLevel(int level);
PFAPI const char* VEGetRefString(VEStrRef ref);

PFAPI VESrcInfoRec* VENewSrcInfo(void);
PFAPI void VEFreeSrcInfo(VESrcInfoRec* rec);
PFAPI VESrcIndexRec* VEGetSrcInfoIndexList(const char* file, const char* className, int* count);
PFAPI void VEFreeSrcInfoIndexList(VESrcIndexRec* list);
PFAPI int VEGetSrcInfoOfIndex(const VESrcIndexKey* key, VESrcInfoRec* rec);
PFAPI int VESetSrcBpt(int kind, VESrcInfoRec* rec, int line, int enabled, int incremental);
PFAPI int VEGetBptCount(void);
PFAPI int VEClearBpt(int n);
PFAPI void VEClearAllBpts(void);
PFAPI int VEGetCallList(VECallEntryRec** list, int* count);
PFAPI int VEGetSrcInfoFromCall(int n, VESrcInfoRec* rec, int* line, int* incremental);
PFAPI int VEGetDataList(const VEObjHandleRec* context, VEDataItemRec** list);
// The elements first to last (from 0, held to the array's end) of a Java array's handle; 1 when
// the handle is not a Java handle.
PFAPI int VEGetArrayDataList(const VEObjHandleRec* array, int first, int last, VEDataItemRec** list);
PFAPI void VEFreeDataList(VEDataItemRec** list);
PFAPI int VEGetThreadList(VEThreadEntryRec** list, int* count, int* current);

// Expressions: the compiled class "$debug$" loaded into the stopped virtual machine (a handle of
// kind 1, word 1 set, word 10 the machine's class id), the source lines it may be evaluated in,
// and its value in the current frame (an assignment to a local reaches the frame). A native
// expression is an object linked under a name (VELinkObj) with no public: VEEvaluate runs it
// with the frame pointer `frame`; the result's type word is its type, word 3 the address of its
// value in the program (0; 11 not an expression; 12 no type of its name; 17-19 as the calls).
PFAPI int VELoadExprClass(const void* bytes, int length, VEObjHandleRec** handle, int* flag);
PFAPI int VEGetExprContextRange(const VEObjHandleRec* handle, int* first, int* last);
PFAPI int VEEvaluate(const VEObjHandleRec* handle, int frame, VEExprResultRec* result);
PFAPI void VEFreeExprResult(VEExprResultRec* result);
PFAPI void VEFreeObjHandle(VEObjHandleRec** handle);

// The native half: Win32 programs with CodeView information. Handles and module records are
// named by numbers (never by addresses) inside the 32-bit words of the records.
PFAPI void VESuspendApplication(int flag);
PFAPI int VEGetFileOfSrcInfo(const VESrcInfoRec* rec, char* file, char* module, char* path);
PFAPI int VEGetCallFromSrcInfo(const VESrcInfoRec* rec, int line, int incremental, int* index);
PFAPI int VESetSrcCondBpt(VESrcInfoRec* rec, int line, int enabled, int incremental, int limit,
                          const char* condition, const VEObjHandleRec* expression);
PFAPI int VESetDataBpt(uint32_t address, int size, int readWrite, int enabled);
PFAPI int VEGetBptList(VEBptEntryRec** list, int* count);
PFAPI int VEClearBptIndexList(const int* indices, int count);
PFAPI int VEGetSrcInfoFromBpt(int n, VESrcInfoRec* rec, int* line, int* incremental);
PFAPI int VEEnableBpt(int n, int enabled);
PFAPI void VEEnableAllBpts(int enabled);
PFAPI int VEGetGlobalDataList(VEObjHandleRec* context, VEDataItemRec** list);
PFAPI int VESelectThreadContext(int n);
PFAPI int VESetThreadMode(int n, int resume);
PFAPI int VESetThreadModeIndexList(const int* indices, int count, int resume);
// The context is the i386 thread context of the debugging interface (pf/w32dbg.h).
PFAPI int VEGetRegisterSet(int n, void* context);
PFAPI int VESetRegisterSet(int n, const void* context);
PFAPI int VEReadAppMemory(uint32_t address, void* buffer, int length);
PFAPI int VEWriteAppMemory(const void* buffer, uint32_t address, int length);
// Calls into the program through its part of the transport: 0; 17 no transport; 18 the call
// could not be made; 19 it failed in the program; 1 the program answered 0 (its last error in
// `error`). A name or ordinal with no bit of its high 16 set is an ordinal.
PFAPI int VELoadLibraryInApp(const char* path, uint32_t* module, uint32_t* error);
PFAPI int VEGetProcAddressInApp(uint32_t module, const char* nameOrOrdinal, uint32_t* address, uint32_t* error);
// Links an OMF object module into the stopped program (its memory from the program's memory
// routine): 0 and a handle of kind 1 (word 10 the entry); 15 no program; 1 the link failed.
PFAPI int VELinkObj(const void* bytes, int length, const char* name, VEObjHandleRec** handle);
// Redirects the function of the linked object's public name in the module `moduleFile` to the
// linked code (a jump at its entry): 0; 15; 8 no handle; 6 no public; 9 no such module; 1.
PFAPI int VEPatchFunction(VEObjHandleRec* handle, int redirect, const char* moduleFile);
PFAPI int VEGetFunctionEntryPoint(const VEObjHandleRec* handle, uint32_t* address);
// Lists the linked object's function as a new one of the source file of `source` (a record of
// VEGetSrcInfoOfIndex): 0; 15; 8 no handle; 6 no public; 10 a function of that name exists;
// 1 patched already, or no procedure in the object's symbols.
PFAPI int VEAddFunction(const VEObjHandleRec* handle, const VESrcInfoRec* source);
PFAPI void VERegisterPatchCallBack(VEPatchCallBackProc proc);
PFAPI void VEClearExceptionList(void);
PFAPI int VEAddExceptionEntry(const VEExceptionEntry* entry);
PFAPI int VERemoveExceptionEntry(int n);
PFAPI int VEModifyExceptionEntry(int n, const VEExceptionEntry* entry);

PF_END_C
