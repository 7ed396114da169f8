#include "ebwinit.h"

#include <cstdio>

#include "dbgutil.h"
#include "pf/module.h"
#include "prototbl.h"
#include "verbexec.h"

namespace ebwinit_local {

constexpr char kEbwModule[] = "ebwinit";

cScriptKitHolder* g_holder = nullptr;
bool g_started = false;
void* g_entries[kKitEntryCount] = {};

struct sKitBinding {
  uint16_t ordinal;
  bool debugger;  // from the debugger library, else from the dispatcher library
};

// The entries in binding order (the slots of eKitEntry).
constexpr sKitBinding kBindings[kKitEntryCount] = {
    {ebORD_LockString, false},       {ebORD_UnlockString, false},    {ebORD_CreateString, false},
    {ebORD_UnRegisterExtensions, false}, {ebORD_Term, false},         {ebORD_Init, false},
    {ebORD_SendMessage, false},      {ebORD_RegisterExtensions, false}, {ebORD_DestroyScript, false},
    {ebORD_FreePtr, false},          {ebORD_CreateScript, false},    {ebORD_Compile, false},
    {ebORD_CreateThread, false},     {ebORD_Parm, false},            {ebORD_DestroyThread, false},
    {ebORD_StartThread, false},      {ebORD_CheckEntry, false},      {ebORD_ProtoBegin, false},
    {ebORD_ProtoEnd, false},         {ebORD_ProtoAddCmdV, false},    {ebORD_ProtoAddCmd, false},
    {ebORD_ProtoAddFuncV, false},    {ebORD_ProtoAddFunc, false},    {ebORD_ProtoAddEntryCmdV, false},
    {ebORD_ProtoAddFunc, false},     {ebORD_ProtoAddCmd, false},     {ebORD_ProtoAddConstV, false},
    {ebORD_ProtoAddObj, false},      {ebORD_ProtoAddObjCmd, false},  {ebORD_ProtoAddObjCmdV, false},
    {ebORD_ProtoAddObjFunc, false},  {ebORD_ProtoAddObjFuncV, false}, {ebORD_ProtoAddObjProp, false},
    {ebORD_ProtoAddStruct, false},   {ebORD_ProtoAddStructMember, false}, {ebORD_GetStructInfoEx, false},
    {ebORD_GetFirstMember, false},   {ebORD_GetNextMember, false},   {ebORD_GetString, false},
    {ebORD_SetString, false},        {ebORD_GetObject, false},       {ebORD_SetObject, false},
    {ebORD_GetInt, false},           {ebORD_SetInt, false},          {ebORD_GetLong, false},
    {ebORD_SetLong, false},          {ebORD_GetObject, false},       {ebORD_ReAllocBlk, false},
    {ebORD_Debugger, true},
};

// The folder of the module that carries this code, with its separator.
std::string OwnDirectory() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(pf::ThisModule(), path, sizeof path);
  std::string dir(path);
  size_t cut = dir.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
}

}  // namespace ebwinit_local

cScriptKitHolder* TheScriptKit() { return ebwinit_local::g_holder; }

void* KitEntry(eKitEntry entry) {
  cScriptKitHolder* holder = ebwinit_local::g_holder;
  if (!holder || entry < 0 || entry >= kKitEntryCount) return nullptr;
  if (!ebwinit_local::g_started) holder->Start();
  return ebwinit_local::g_started ? ebwinit_local::g_entries[entry] : nullptr;
}

cScriptKitHolder::cScriptKitHolder(std::string directory)
    : tQuillComponent("scripting binding", kIidScriptEngine), m_directory(std::move(directory)) {
  if (m_directory.empty()) m_directory = ebwinit_local::OwnDirectory();
  if (!m_directory.empty() && m_directory.back() != '\\' && m_directory.back() != '/') m_directory += '\\';
  ebwinit_local::g_holder = this;
}

cScriptKitHolder::~cScriptKitHolder() {
  if (ebwinit_local::g_started && ebwinit_local::g_holder == this) {
    KitCall<LONG>(kKitUnRegisterExtensions, m_instance, "PilvoPrivateExtensions");
    KitCall<LONG>(kKitUnRegisterExtensions, m_instance, "PilvoPrivateScobExtensions");
    KitCallVoid(kKitTerm, m_instance);
    Unbind();
    ebwinit_local::g_started = false;
  }
  if (ebwinit_local::g_holder == this) ebwinit_local::g_holder = nullptr;
}

bool cScriptKitHolder::IsStarted() const { return ebwinit_local::g_started && ebwinit_local::g_holder == this; }

void cScriptKitHolder::Unbind() {
  for (void*& e : ebwinit_local::g_entries) e = nullptr;
  if (m_dispatcherModule) FreeLibrary(m_dispatcherModule);
  if (m_debuggerModule) FreeLibrary(m_debuggerModule);
  m_dispatcherModule = m_debuggerModule = nullptr;
}

bool cScriptKitHolder::Bind() {
  // By full path from this library's own folder: a library of that name elsewhere on the search
  // path is never picked up.
  m_dispatcherModule = LoadLibraryA((m_directory + "vodovo21.dll").c_str());
  if (!m_dispatcherModule) return false;
  m_debuggerModule = LoadLibraryA((m_directory + "zadize21.dll").c_str());
  if (!m_debuggerModule) {
    FreeLibrary(m_dispatcherModule);
    m_dispatcherModule = nullptr;
    return false;
  }
  for (int i = 0; i < kKitEntryCount; ++i) {
    const auto& b = ebwinit_local::kBindings[i];
    HMODULE from = b.debugger ? m_debuggerModule : m_dispatcherModule;
    FARPROC fn = GetProcAddress(from, MAKEINTRESOURCEA(b.ordinal));
    ebwinit_local::g_entries[i] = reinterpret_cast<void*>(fn);
    if (!fn) AssertionFailed("Missing scripting kit entry", ebwinit_local::kEbwModule, 100 + i);
  }
  return true;
}

int32_t cScriptKitHolder::Start() {
  if (ebwinit_local::g_started) return m_status;
  if (!Bind()) {
    AssertionFailed("Unable to load EBW DLLs", ebwinit_local::kEbwModule, 205);
    return m_status;
  }
  ebwinit_local::g_started = true;
  int status = 0;
  m_instance = KitCall<ebHINSTANCE>(kKitInit, static_cast<WORD>(7), static_cast<DWORD>(0), &status);
  if (!m_instance) AssertionFailed("Scripting kit not started", ebwinit_local::kEbwModule, 214);
  m_status = status == 0 ? 0 : (status == 4 ? 1 : -1);
  m_verbDispatcher = &ScriptVerbCallback;
  KitCall<LONG_PTR>(kKitSendMessage, static_cast<ebHANDLE>(m_instance), static_cast<UINT>(ebMSG_SETERRORCALLBACK),
                    static_cast<WPARAM>(0), reinterpret_cast<LPARAM>(&ScriptErrorCallback));
  // Macros can then call every verb, use the constants and receive the application's events.
  if (cVerbExecutor* executor = TheVerbExecutor()) RegisterVerbPrototypes(executor);
  return m_status;
}

ebHINSTANCE cScriptKitHolder::GetInstance() {
  Start();
  return m_instance;
}
