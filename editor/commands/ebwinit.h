// The scripting-kit holder (application interface 19): loads the kit's two libraries on first
// use, binds their entries by ordinal into one table, starts the kit and shuts it down; the
// wrappers below reach the kit only through that table and start it when needed.
#pragma once

#include <string>

#include "pf/scriptkit.h"
#include "quillcomp.h"

// Slots of the entry table, in binding order.
enum eKitEntry : int {
  kKitLockString, kKitUnlockString, kKitCreateString, kKitUnRegisterExtensions, kKitTerm, kKitInit,
  kKitSendMessage, kKitRegisterExtensions, kKitDestroyScript, kKitFreePtr, kKitCreateScript, kKitCompile,
  kKitCreateThread, kKitParm, kKitDestroyThread, kKitStartThread, kKitCheckEntry, kKitProtoBegin, kKitProtoEnd,
  kKitProtoAddCmdV, kKitProtoAddCmd, kKitProtoAddFuncV, kKitProtoAddFunc, kKitProtoAddEntryCmdV,
  kKitProtoAddFunc2, kKitProtoAddCmd2, kKitProtoAddConstV, kKitProtoAddObj, kKitProtoAddObjCmd,
  kKitProtoAddObjCmdV, kKitProtoAddObjFunc, kKitProtoAddObjFuncV, kKitProtoAddObjProp, kKitProtoAddStruct,
  kKitProtoAddStructMember, kKitGetStructInfoEx, kKitGetFirstMember, kKitGetNextMember, kKitGetString,
  kKitSetString, kKitGetObject, kKitSetObject, kKitGetInt, kKitSetInt, kKitGetLong, kKitSetLong, kKitGetObject2,
  kKitReAllocBlk, kKitDebugger, kKitEntryCount
};

class cScriptKitHolder final : public tQuillComponent<iUnknown> {
 public:
  // `directory`: where the kit's libraries are; empty: the folder of this library.
  explicit cScriptKitHolder(std::string directory = {});
  ~cScriptKitHolder() override;

  int32_t GetStatus() const { return m_status; }
  ebHINSTANCE GetInstance();
  // Binds and starts the kit once; after a failed binding every call tries again.
  int32_t Start();
  bool IsStarted() const { return m_started; }
  // An entry of this holder's table; null while unbound.
  void* Entry(eKitEntry entry) const { return m_started ? m_entries[entry] : nullptr; }

  // The extension callbacks the kit calls (verbs and script objects), stored at start.
  ebEXTCALLBACK GetVerbDispatcher() const { return m_verbDispatcher; }
  ebEXTCALLBACK GetObjectDispatcher() const { return m_objectDispatcher; }
  void SetDispatchers(ebEXTCALLBACK verbs, ebEXTCALLBACK objects) {
    m_verbDispatcher = verbs;
    m_objectDispatcher = objects;
  }

 private:
  bool Bind();
  void Unbind();

  std::string m_directory;
  // The holder registered before this one: it is the running one again when this one goes.
  cScriptKitHolder* m_previous = nullptr;
  bool m_started = false;
  void* m_entries[kKitEntryCount] = {};
  int32_t m_status = -1;
  ebHINSTANCE m_instance = 0;
  ebEXTCALLBACK m_verbDispatcher = nullptr;
  ebEXTCALLBACK m_objectDispatcher = nullptr;
  HMODULE m_dispatcherModule = nullptr;
  HMODULE m_debuggerModule = nullptr;
};

// The holder of the running application, or null.
cScriptKitHolder* TheScriptKit();
// An entry of the table (starting the kit when it is not bound yet); null when unbound.
void* KitEntry(eKitEntry entry);

// Wrappers: 0 (or nothing) without a holder or with the entry unbound.
template <class R, class... A>
R KitCall(eKitEntry entry, A... args) {
  using tFn = R(WINAPI*)(A...);
  void* fn = KitEntry(entry);
  if (!fn) return R();
  return reinterpret_cast<tFn>(fn)(args...);
}
template <class... A>
void KitCallVoid(eKitEntry entry, A... args) {
  using tFn = void(WINAPI*)(A...);
  if (void* fn = KitEntry(entry)) reinterpret_cast<tFn>(fn)(args...);
}
