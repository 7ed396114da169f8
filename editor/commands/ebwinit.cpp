// The scripting-kit holder that loads the kit's libraries on first use (see ebwinit.h).
#include "ebwinit.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dbgutil.h"
#include "macroman.h"
#include "pf/module.h"
#include "prototbl.h"
#include "verbexec.h"

namespace ebwinit_local {

constexpr char kEbwModule[] = "ebwinit";

// The running holder: the one made last that still exists.
cScriptKitHolder* g_holder = nullptr;

// The kit keeps process-wide tables of its own (handles, their lock) that live until the process
// ends and are not given back when its library is unloaded. A library bound once therefore stays
// loaded: one extra reference for each library file, kept until the process ends, so that later
// holders bind the same loaded copy and its tables stay its own.
std::vector<HMODULE>& PinnedModules() {
  static std::vector<HMODULE> pinned;
  return pinned;
}
void PinModule(const std::string& path, HMODULE module) {
  auto& pinned = PinnedModules();
  if (std::find(pinned.begin(), pinned.end(), module) != pinned.end()) return;
  if (HMODULE again = LoadLibraryA(path.c_str())) pinned.push_back(again);
}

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
  if (!holder->IsStarted()) holder->Start();
  return holder->Entry(entry);
}

cScriptKitHolder::cScriptKitHolder(std::string directory)
    : tQuillComponent("scripting binding", kIidScriptEngine), m_directory(std::move(directory)) {
  if (m_directory.empty()) m_directory = ebwinit_local::OwnDirectory();
  if (!m_directory.empty() && m_directory.back() != '\\' && m_directory.back() != '/') m_directory += '\\';
  m_previous = ebwinit_local::g_holder;
  ebwinit_local::g_holder = this;
}

cScriptKitHolder::~cScriptKitHolder() {
  // Each holder ends the instance it started, through its own table, whether or not a later
  // holder is the running one now.
  if (m_started) {
    using tUnregister = LONG(WINAPI*)(ebHINSTANCE, LPCSTR);
    using tTerm = void(WINAPI*)(ebHINSTANCE);
    if (auto unregister = reinterpret_cast<tUnregister>(m_entries[kKitUnRegisterExtensions])) {
      unregister(m_instance, "PilvoPrivateExtensions");
      unregister(m_instance, "PilvoPrivateScobExtensions");
    }
    if (auto term = reinterpret_cast<tTerm>(m_entries[kKitTerm])) term(m_instance);
    m_started = false;
  }
  Unbind();
  // Out of the chain of registrations: the one before this one runs again.
  if (ebwinit_local::g_holder == this) {
    ebwinit_local::g_holder = m_previous;
  } else {
    for (cScriptKitHolder* h = ebwinit_local::g_holder; h; h = h->m_previous) {
      if (h->m_previous == this) {
        h->m_previous = m_previous;
        break;
      }
    }
  }
}

void cScriptKitHolder::Unbind() {
  for (void*& e : m_entries) e = nullptr;
  if (m_dispatcherModule) FreeLibrary(m_dispatcherModule);
  if (m_debuggerModule) FreeLibrary(m_debuggerModule);
  m_dispatcherModule = m_debuggerModule = nullptr;
}

bool cScriptKitHolder::Bind() {
  // By full path from this library's own folder: a library of that name elsewhere on the search
  // path is never picked up.
  const std::string dispatcherPath = m_directory + "vodovo21.dll";
  const std::string debuggerPath = m_directory + "zadize21.dll";
  m_dispatcherModule = LoadLibraryA(dispatcherPath.c_str());
  if (!m_dispatcherModule) return false;
  m_debuggerModule = LoadLibraryA(debuggerPath.c_str());
  if (!m_debuggerModule) {
    FreeLibrary(m_dispatcherModule);
    m_dispatcherModule = nullptr;
    return false;
  }
  for (int i = 0; i < kKitEntryCount; ++i) {
    const auto& b = ebwinit_local::kBindings[i];
    HMODULE from = b.debugger ? m_debuggerModule : m_dispatcherModule;
    FARPROC fn = GetProcAddress(from, MAKEINTRESOURCEA(b.ordinal));
    m_entries[i] = reinterpret_cast<void*>(fn);
    if (!fn) AssertionFailed("Missing scripting kit entry", ebwinit_local::kEbwModule, 100 + i);
  }
  ebwinit_local::PinModule(dispatcherPath, m_dispatcherModule);
  ebwinit_local::PinModule(debuggerPath, m_debuggerModule);
  return true;
}

int32_t cScriptKitHolder::Start() {
  if (m_started) return m_status;
  if (!Bind()) {
    AssertionFailed("Unable to load EBW DLLs", ebwinit_local::kEbwModule, 205);
    return m_status;
  }
  m_started = true;
  int status = 0;
  using tInit = ebHINSTANCE(WINAPI*)(WORD, DWORD, int*);
  if (auto init = reinterpret_cast<tInit>(m_entries[kKitInit])) m_instance = init(7, 0, &status);
  if (!m_instance) AssertionFailed("Scripting kit not started", ebwinit_local::kEbwModule, 214);
  m_status = status == 0 ? 0 : (status == 4 ? 1 : -1);
  m_verbDispatcher = &ScriptVerbCallback;
  m_objectDispatcher = &ScriptObjectCallback;
  using tSend = LONG_PTR(WINAPI*)(ebHANDLE, UINT, WPARAM, LPARAM);
  if (auto send = reinterpret_cast<tSend>(m_entries[kKitSendMessage]))
    send(static_cast<ebHANDLE>(m_instance), ebMSG_SETERRORCALLBACK, 0, reinterpret_cast<LPARAM>(&ScriptErrorCallback));
  // Macros can then call every verb, use the constants and receive the application's events.
  if (ebwinit_local::g_holder == this) {
    if (cVerbExecutor* executor = TheVerbExecutor()) RegisterVerbPrototypes(executor);
    // The script objects and structures the modules registered before the kit ran.
    if (m_status == 0)
      if (cMacroManager* macros = TheMacroManager()) {
        macros->FlushStructResources();
        macros->RegisterObjectExtensions();
      }
  }
  return m_status;
}

ebHINSTANCE cScriptKitHolder::GetInstance() {
  Start();
  return m_instance;
}
