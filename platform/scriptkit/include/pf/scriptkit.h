// The scripting kit: a BASIC dialect for the editor's macros, in two libraries loaded by name:
// "vodovo21.dll" (compiler, interpreter, extension tables, argument access; libvodovo21.so) and
// "zadize21.dll" (the kit's debugger window; zadize21.so). Every entry is exported by the ordinal
// given beside it; both libraries register the window message "ZIRA21_DebugHelp" when loaded.
//
// Handles. Instances, scripts, threads and prototype tables are kinds of one kit handle table;
// each handle is a 32-bit number and a handle of one kind is refused where another kind is
// expected (message 4 sets the owner window on an instance and reads the attached pointer on a
// thread).
//
// Start. ebInit(7, 0, &status) answers an instance. status 0: started; status 4: started, but
// another instance of the kit was already live in this process (the new one works on its own
// extension sets; callers may treat it as a reduced start). Any other flags than 7 give status 1
// and no instance.
//
// Blocks. Every block the kit hands out (prototype blocks, compiled blocks, a new source from the
// debugger) is movable global memory handed over locked; ebFreePtr frees such a block by its
// address, also compiled blocks the caller read back from a file into movable global memory.
//
// Extension calls. A command or function of a set reaches the set's callback as
// (thread, id, count, args); object operations as (thread, object id, 0 create / 1 add a reference
// / 2 release, args) and members as (thread, member id, count, args). Positions in `args`: 0 the
// result, then (members and object operations) 1 the object, then the parameters. `count` is the
// number of parameters the call supplied: commands and functions have them at positions 1..count,
// members at 2..count+1. Reading any position beyond the call's block answers 0 (or an empty
// string handle, a null object) and writing there is ignored, so a reader that bounds its reads by
// `index + r <= count` (r = 1 for a command without result, 0 otherwise; for members count + 2)
// reaches every parameter.
//
// Structure data (what ebGetObject answers for a structure parameter): members in declaration
// order at packing 2: 16-bit slots for the letters w, c, i, truth values (type 11, the "1" forms,
// 0xFFFF true) and string handles (type 8), 32-bit slots for l; no padding. A structure of plain
// 2-byte members therefore is its native layout.
//
// Thread messages (ebSendMessage on a thread): 0 clears the last error and its line; 5 attaches a
// pointer (lParam) that 4 reads back; 9 makes the thread dispatch pending window messages of the
// calling thread every few hundred statements while it runs; 2 answers the last runtime error code
// (0 none); 1 the line of the last error. Instance messages: 2 installs the error callback (lParam),
// 4 sets the owner window of the kit's dialogs (lParam, the full window handle); 3 answers the
// owner window; 6 answers the error callback; 7 keeps a copy of the text lParam points at and
// answers the copy's address (valid until the next message 7 on the instance or ebTerm).
//
// Runtime errors stop the thread; ebStartThread reports the message and line through the error
// callback and answers the code. A running thread stops with code 18 when Ctrl+Break is pressed.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD ebHANDLE;
typedef ebHANDLE ebHINSTANCE;
typedef ebHANDLE ebHSCRIPT;
typedef ebHANDLE ebHTHREAD;
typedef ebHANDLE ebHPROTO;
typedef WORD ebHSTRING;  // a string of one thread; 0 is no string
typedef struct ebARGBLOCK* ebARGS;

// Type numbers.
#define ebTYPE_EMPTY 0
#define ebTYPE_INTEGER 2
#define ebTYPE_LONG 3
#define ebTYPE_SINGLE 4
#define ebTYPE_STRING 8
#define ebTYPE_OBJREF 9
#define ebTYPE_BOOLEAN 11
#define ebTYPE_VARIANT 12
#define ebTYPE_APPOBJECT 13
#define ebTYPE_STRUCT 15
#define ebTYPE_BYREF 0x400
#define ebTYPE_MASK 0x0F
#define ebPROTO_MEMBER 0x8000  // flags of object members; passed on unchanged

// Messages.
#define ebMSG_CLEARERROR 0
#define ebMSG_LASTLINE 1
#define ebMSG_SETERRORCALLBACK 2
#define ebMSG_LASTERROR 2
#define ebMSG_GETOWNER 3
#define ebMSG_SETOWNER 4
#define ebMSG_GETPOINTER 4
#define ebMSG_SETPOINTER 5
#define ebMSG_PUMPMESSAGES 9
#define ebMSG_GETERRORCALLBACK 6
#define ebMSG_KEEPTEXT 7

// Answers.
#define ebERR_NONE 0
#define ebERR_BADHANDLE 0x7F01
#define ebERR_BADIMAGE 0x7F02
#define ebERR_NOENTRY 0x7F03
#define ebERR_BADENTRY 0x7F04
#define ebERR_BADRECORD 0x7F05
#define ebERR_COMPILE 0x7F06
#define ebCHECK_OK 0
#define ebCHECK_PARAMS 1
#define ebCHECK_NOENTRY 2
#define ebCHECK_BADIMAGE 3

// Runtime error codes.
#define ebRT_ILLEGALCALL 5
#define ebRT_OVERFLOW 6
#define ebRT_SUBSCRIPT 9
#define ebRT_DIVZERO 11
#define ebRT_TYPEMISMATCH 13
#define ebRT_BREAK 18
#define ebRT_STACK 28
#define ebRT_UNDEFINED 35
#define ebRT_NOOBJECT 91
#define ebRT_NOMEMBER 438

// The image of a compiled script: kind 4, three blocks and their sizes.
#define ebIMAGE_KIND 4
typedef struct ebSCRIPTIMAGE {
  WORD kind;
  void* blocks[3];
  DWORD sizes[3];
} ebSCRIPTIMAGE;

// ebCompile's record: version 1, options 1 (compile for running), the source, the instance whose
// extension sets the source may use, and the image the compile fills (kind set by the caller).
typedef struct ebCOMPILE {
  WORD version;
  WORD options;
  const char* source;
  ebHINSTANCE instance;
  ebSCRIPTIMAGE image;
} ebCOMPILE;

// An entry to run or check: its name, the number of arguments and 6 bytes per argument (the u16
// type number in the first two, the rest reserved).
typedef struct ebENTRY {
  const char* name;
  WORD count;
  const BYTE* types;
} ebENTRY;

// The debugger's record. `size` must be sizeof(ebDEBUGGER). On answer 1 `source` points at the new
// text (kit-owned until the next ebDebugger on the instance or ebTerm) and `image` holds the new
// compiled blocks (owned by the caller, freed with ebFreePtr); the old blocks are never freed by
// the debugger.
typedef struct ebDEBUGGER {
  DWORD size;
  ebHINSTANCE instance;
  HWND owner;
  const char* source;
  ebSCRIPTIMAGE image;
  const char* macroName;
  void* executor;
  const char* startEntry;
} ebDEBUGGER;

typedef void(WINAPI* ebEXTCALLBACK)(ebHTHREAD thread, WORD id, DWORD count, ebARGS args);
// (handle, message, error code, line, column)
typedef void(WINAPI* ebERRORCALLBACK)(ebHANDLE handle, const char* message, WORD code, WORD line, WORD column);

// Ordinals of "vodovo21.dll".
#define ebORD_Init 2
#define ebORD_Term 3
#define ebORD_Compile 4
#define ebORD_RegisterExtensions 6
#define ebORD_UnRegisterExtensions 8
#define ebORD_StartThread 9
#define ebORD_DestroyThread 10
#define ebORD_CreateThread 11
#define ebORD_CreateScript 12
#define ebORD_SendMessage 13
#define ebORD_DestroyScript 16
#define ebORD_ProtoBegin 20
#define ebORD_ProtoEnd 21
#define ebORD_ProtoAddFunc 22
#define ebORD_ProtoAddCmd 23
#define ebORD_ProtoAddStruct 26
#define ebORD_ProtoAddStructMember 27
#define ebORD_ProtoAddObj 28
#define ebORD_ProtoAddObjCmd 29
#define ebORD_ProtoAddObjFunc 30
#define ebORD_ProtoAddObjProp 31
#define ebORD_ProtoAddFuncV 33
#define ebORD_ProtoAddCmdV 34
#define ebORD_ProtoAddEntryCmdV 35
#define ebORD_ProtoAddConstV 36
#define ebORD_ProtoAddObjCmdV 37
#define ebORD_ProtoAddObjFuncV 38
#define ebORD_CreateString 48
#define ebORD_LockString 49
#define ebORD_UnlockString 50
#define ebORD_ReAllocBlk 55
#define ebORD_CheckEntry 62
#define ebORD_GetFirstMember 76
#define ebORD_GetNextMember 77
#define ebORD_Parm 94
#define ebORD_FreePtr 104
#define ebORD_GetStructInfoEx 107
#define ebORD_GetInt 110
#define ebORD_SetInt 111
#define ebORD_GetLong 114
#define ebORD_SetLong 115
#define ebORD_GetString 124
#define ebORD_SetString 125
#define ebORD_GetObject 126
#define ebORD_SetObject 127
// Ordinal of "zadize21.dll".
#define ebORD_Debugger 7

#define ebDEBUGHELP_MESSAGE "ZIRA21_DebugHelp"
#define ebHELP_KEYWORD 46
#define ebHELP_CONTEXT 49
#define ebHELP_CONTENTS 50

#if defined(PF_BUILDING_SCRIPTKIT)
#define ebAPI __attribute__((visibility("default")))
#else
#define ebAPI
#endif

ebAPI ebHINSTANCE WINAPI ebInit(WORD flags, DWORD reserved, int* status);
ebAPI void WINAPI ebTerm(ebHINSTANCE instance);
ebAPI LONG_PTR WINAPI ebSendMessage(ebHANDLE handle, UINT message, WPARAM wParam, LPARAM lParam);

ebAPI ebHPROTO WINAPI ebProtoBegin(void);
ebAPI BOOL WINAPI ebProtoEnd(ebHPROTO table, void** block, DWORD flags);
ebAPI BOOL WINAPI ebProtoAddCmd(ebHPROTO table, DWORD flags, const char* name, WORD id);
ebAPI BOOL WINAPI ebProtoAddCmdV(ebHPROTO table, DWORD flags, const char* name, WORD id, WORD required, WORD total,
                                 const DWORD* types);
ebAPI BOOL WINAPI ebProtoAddFunc(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                                 const char* resultName);
ebAPI BOOL WINAPI ebProtoAddFuncV(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                                  const char* resultName, WORD required, WORD total, const DWORD* types);
ebAPI BOOL WINAPI ebProtoAddEntryCmdV(ebHPROTO table, const char* name, WORD required, WORD total, const DWORD* types);
// Type 2 or 3 gives an integer constant of `value`, type 8 a string constant of `text`.
ebAPI BOOL WINAPI ebProtoAddConstV(ebHPROTO table, const char* name, WORD type, const char* text, LONG value);
// Object classes; members attach to the class added last. Member type arrays are packed: per
// parameter a u16 type (flags included) and, for types 13 and 15, directly behind it the address
// (pointer-sized, unaligned) of the type's name.
ebAPI BOOL WINAPI ebProtoAddObj(ebHPROTO table, const char* name, WORD objectId, const char* description);
ebAPI BOOL WINAPI ebProtoAddObjCmd(ebHPROTO table, DWORD flags, const char* name, WORD id);
ebAPI BOOL WINAPI ebProtoAddObjCmdV(ebHPROTO table, DWORD flags, const char* name, WORD id, WORD required,
                                    WORD total, const BYTE* types);
ebAPI BOOL WINAPI ebProtoAddObjFunc(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                                    const char* resultName);
ebAPI BOOL WINAPI ebProtoAddObjFuncV(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD resultType,
                                     const char* resultName, WORD required, WORD total, const BYTE* types);
// A property: reading calls the member with no parameters (result at 0), assigning calls it with
// the value as its one parameter.
ebAPI BOOL WINAPI ebProtoAddObjProp(ebHPROTO table, DWORD flags, const char* name, WORD id, DWORD type,
                                    const char* typeName);
// Structures; members attach to the structure added last.
ebAPI BOOL WINAPI ebProtoAddStruct(ebHPROTO table, const char* name);
ebAPI BOOL WINAPI ebProtoAddStructMember(ebHPROTO table, const char* name, WORD type, const char* typeText);

ebAPI LONG WINAPI ebRegisterExtensions(ebHINSTANCE instance, const char* setName, const void* block,
                                       ebEXTCALLBACK callback);
ebAPI LONG WINAPI ebUnRegisterExtensions(ebHINSTANCE instance, const char* setName);
ebAPI void WINAPI ebFreePtr(void* block);

ebAPI LONG WINAPI ebCompile(ebCOMPILE* record);
ebAPI LONG WINAPI ebCreateScript(ebHINSTANCE instance, const ebSCRIPTIMAGE* image, ebHSCRIPT* script);
ebAPI void WINAPI ebDestroyScript(ebHSCRIPT script);
ebAPI LONG WINAPI ebCheckEntry(ebHINSTANCE instance, const ebSCRIPTIMAGE* image, const ebENTRY* entry);
ebAPI LONG WINAPI ebCreateThread(ebHSCRIPT script, const ebENTRY* entry, DWORD flags, ebHTHREAD* thread);
ebAPI void WINAPI ebDestroyThread(ebHTHREAD thread);
ebAPI void* WINAPI ebParm(ebHTHREAD thread, WORD index);
ebAPI LONG WINAPI ebStartThread(ebHTHREAD thread);

ebAPI ebHSTRING WINAPI ebCreateString(ebHTHREAD thread, const char* text);
ebAPI char* WINAPI ebLockString(ebHTHREAD thread, ebHSTRING string);
ebAPI void WINAPI ebUnlockString(ebHTHREAD thread, ebHSTRING string);
// Trims the string's storage to its text after a caller copied it; the handle stays valid.
ebAPI LONG WINAPI ebReAllocBlk(ebHTHREAD thread, ebHSTRING string);

ebAPI SHORT WINAPI ebGetInt(ebARGS args, WORD position);
ebAPI void WINAPI ebSetInt(ebARGS args, WORD position, SHORT value);
ebAPI LONG WINAPI ebGetLong(ebARGS args, WORD position);
ebAPI void WINAPI ebSetLong(ebARGS args, WORD position, LONG value);
ebAPI ebHSTRING WINAPI ebGetString(ebARGS args, WORD position);
ebAPI void WINAPI ebSetString(ebARGS args, WORD position, ebHSTRING string);
ebAPI void* WINAPI ebGetObject(ebARGS args, WORD position);
ebAPI void WINAPI ebSetObject(ebARGS args, WORD position, void* value);

// Structure description: the size of a registered structure's kit data and its members in order
// (answers 0 when unknown).
typedef struct ebSTRUCTMEMBER {
  char name[64];
  WORD type;
  WORD offset;
  WORD size;
} ebSTRUCTMEMBER;
ebAPI LONG WINAPI ebGetStructInfoEx(ebHINSTANCE instance, const char* name, DWORD* size, DWORD* count);
ebAPI LONG WINAPI ebGetFirstMember(ebHINSTANCE instance, const char* structName, ebSTRUCTMEMBER* member);
ebAPI LONG WINAPI ebGetNextMember(ebHINSTANCE instance, const char* structName, ebSTRUCTMEMBER* member);

// "zadize21.dll": the debugger window. Answers 1 after a changed source compiled, 2 when nothing
// changed or the user cancelled, -1 on a bad record.
ebAPI LONG WINAPI ebDebugger(ebDEBUGGER* record);

#ifdef __cplusplus
}
#endif
