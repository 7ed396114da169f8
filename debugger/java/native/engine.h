// The engine's native half: one Win32 program debugged through the debugging interface, its
// debug worker and symbol-loader threads, the process, thread and module tables, run control,
// breakpoints, the call list, data lists, threads, registers, memory and the exception list.
// The Java half forwards every export to it while the application is a native one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sleuth.h"

namespace sleuth {

class Texts;

// What the native half needs of the engine around it.
struct NativeHost {
  Texts* texts = nullptr;
  std::function<void(const std::string&)> line;   // a line for the info callback (ends in "\n")
  std::function<void(const std::string&)> error;  // an engine message (box and callback)
};

class NativeEngine {
 public:
  explicit NativeEngine(NativeHost host);
  ~NativeEngine();
  NativeEngine(const NativeEngine&) = delete;
  NativeEngine& operator=(const NativeEngine&) = delete;

  bool Loaded() const;
  bool Running() const;

  int Start(const std::string& path, const std::string& args, const std::string& dir, int runToStart, VEStopRec* stop);
  int Stop(int how);
  int Go(int mode, VEStopRec* stop);
  void Suspend(int flag);

  VESrcIndexRec* SrcIndexList(const char* file, int* count);
  void FreeIndexList(VESrcIndexRec* list);
  int SrcInfoOfIndex(const VESrcIndexKey* key, VESrcInfoRec* rec);
  void FreeSrcInfo(VESrcInfoRec* rec);
  int FileOfSrcInfo(const VESrcInfoRec* rec, char* file, char* module, char* path);

  int SetSrcBpt(int kind, VESrcInfoRec* rec, int line, int enabled, int incremental = 0);
  int SetSrcCondBpt(VESrcInfoRec* rec, int line, int enabled, int incremental, int limit, const char* condition,
                    const VEObjHandleRec* expression);
  int SetDataBpt(uint32_t address, int size, int readWrite, int enabled);
  int BptList(VEBptEntryRec** list, int* count);
  int BptCount() const;
  int ClearBpt(int n);
  int ClearBptIndexList(const int* indices, int count);
  void ClearAllBpts();
  int SrcInfoFromBpt(int n, VESrcInfoRec* rec, int* line, int* incremental);
  int EnableBpt(int n, int enabled);
  void EnableAllBpts(int enabled);

  int CallList(VECallEntryRec** list, int* count);
  int SrcInfoFromCall(int n, VESrcInfoRec* rec, int* line, int* incremental);
  int CallFromSrcInfo(const VESrcInfoRec* rec, int line, int incremental, int* index);

  int DataList(const VEObjHandleRec* context, VEDataItemRec** list);
  int GlobalDataList(VEObjHandleRec* context, VEDataItemRec** list);
  void FreeDataList(VEDataItemRec** list);

  int ThreadList(VEThreadEntryRec** list, int* count, int* current);
  int SelectThread(int n);
  int SetThreadMode(int n, int resume);
  int SetThreadModeIndexList(const int* indices, int count, int resume);
  int GetRegisters(int n, void* context);
  int SetRegisters(int n, const void* context);
  int ReadMemory(uint32_t address, void* buffer, int length);
  int WriteMemory(const void* buffer, uint32_t address, int length);

  int LoadLibraryInApp(const char* path, uint32_t* module, uint32_t* error);
  int ProcAddressInApp(uint32_t module, const char* nameOrOrdinal, uint32_t* address, uint32_t* error);

  int LinkObj(const void* bytes, int length, const char* name, VEObjHandleRec** handle);
  int PatchFunction(VEObjHandleRec* handle, int redirect, const char* moduleFile);
  int AddFunction(const VEObjHandleRec* handle, const VESrcInfoRec* source);
  void SetPatchCallBack(VEPatchCallBackProc proc);
  int Evaluate(const VEObjHandleRec* handle, uint32_t frame, VEExprResultRec* result);

  void ClearExceptions();
  int AddException(const VEExceptionEntry* entry);
  int RemoveException(int n);
  int ModifyException(int n, const VEExceptionEntry* entry);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace sleuth
