// The in-process interface between the resource compiler and the resource editor: the editor's
// object that receives compiled resources, definitions and tool reports, and the four services the
// compiler installs in it. Everything the compiler passes in a call (texts, records, global memory
// blocks) is the compiler's and valid only during that call.
#pragma once

#include <windows.h>

#include "tooliface.h"

// Source span of a compiled item: byte offsets in the original file, carriage returns included.
struct RESOURCEPOSITION {
  ULONG dwStart;              // offset where the item starts
  ULONG dwEnd;                // offset where it ends; 0xFFFFFFFF when unknown
  char* lpszFileName;         // the source file
  int isRO;                   // always 0 from the compiler
  char* lpszReferencedFile;   // the external file a resource was read from, or null
};

// The type or name of a resource.
struct NAMEORID {
  UINT nID = 0;               // the ordinal, 0 when none
  char* lpszName = nullptr;   // a text, or null
  int bIsStringID = 0;        // 1: lpszName is the resource's own string name; 0: the macro behind nID
  NAMEORID() = default;
  explicit NAMEORID(UINT n) : nID(n) {}
  explicit NAMEORID(char* s) : lpszName(s) {}
  NAMEORID(char* s, int b) : lpszName(s), bIsStringID(b) {}
};

class IEditorInterface {
 public:
  IEditorInterface() = default;
  IEditorInterface(const IEditorInterface&) = delete;
  IEditorInterface& operator=(const IEditorInterface&) = delete;

  // data and symbols are movable global memory handles (HGLOBAL); symbols holds NUL-terminated names.
  virtual void OnResourceCompiled(const NAMEORID& type, const NAMEORID& name, void* data, ULONG dataSize,
                                  USHORT memoryFlags, void* symbols, ULONG symbolCount,
                                  RESOURCEPOSITION* position) = 0;
  virtual void OnDefine(char* name, char* body, RESOURCEPOSITION* position) = 0;
  virtual void PreCompile() = 0;
  virtual void PostCompile() = 0;
  virtual int ReportProgress(LONG line) = 0;
  virtual void ReportOutput(char* text) = 0;
  virtual void ReportMessage(tToolMsg* msg) = 0;
  virtual void ReportTarget(char* name) = 0;
  virtual void ReportFile(char* name, int depth) = 0;
  virtual void ReportActivity(tToolData* data) = 0;

  // Filled by SETEDITORINTERFACE; callable from inside the compiler's calls and before DOCOMPILE.
  int (*IsSymbolDefined)(char* name) = nullptr;
  int (*QuerySymbolTable)(char* name, char** value) = nullptr;
  int (*AddSymbol)(char* name, char* value) = nullptr;
  void (*Halt)() = nullptr;

 protected:
  ~IEditorInterface() = default;
};

PF_BEGIN_C
// Exports of the compiler library, bound by name (ordinals 1, 2, 3).
typedef int (*tDoCompileProc)(int argc, char** argv);
typedef tToolCallbacks* (*tSetCallbacksProc)(tToolCallbacks* callbacks);
typedef IEditorInterface* (*tSetEditorInterfaceProc)(IEditorInterface* editor);
PF_END_C
