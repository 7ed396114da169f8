// Modules: loading libraries by their Windows names, exports by name and ordinal, module file names,
// entry procedures and the deferred start-up of modules that start only when their host says so.
//
// Names. Module files keep their Linux names; a Windows name maps to host file names by
// pf::ModuleHostNames: "conch.DLL" is looked for as "conch.so", then "libconch.so" (plug-ins are
// CMake MODULE libraries without prefix, platform libraries are "libNAME.so"); "sprout.EXE" is
// "sprout". An alias table (search.cpp) lets platform names stand for our libraries of other
// names; names that are neither ours nor aliased ("msvcrt20.dll") fail with ERROR_MOD_NOT_FOUND.
// A name without a path is searched in: the calling module's directory, the program's directory,
// the Windows system directory, the Windows directory, the current directory, then PATH (Windows
// folders separated by ';', or host folders separated by ':' as inherited from the host). The
// current directory comes after the system folders (the platform's safe search mode), so that a
// file planted in a project folder cannot take the place of a system module. The calling module is
// the one LoadLibraryA returns to: a caller that ends in the tail call `return LoadLibraryA(name);`
// passes for its own caller. A name with a path is looked for there only.
// GetModuleHandleA compares base names without case and without extension: "CONCH", "conch.dll"
// and "conch." all find "libconch.so" or "conch.so"; NULL is the program. Modules linked at build
// time are found as well.
//
// Handles. HMODULE/HINSTANCE values are 32-bit numbers from pfmod's own table: the program is
// 0x00400000, other modules count up from 0x10000000 and are never reused.
//
// Export tables. A module lists its exports once, in one source file:
//     PF_EXPORTS_BEGIN
//       PF_EXPORT(10, "CPNCREGISTER", cpNcRegister)
//       PF_EXPORT_DECORATED(11, "_CreateWindowExA@48", cpNcCreateWindowExA)
//       PF_EXPORT_ORDINAL_ONLY(4, BrowserInit)
//     PF_EXPORTS_END
// GetProcAddress looks in the table first (names compared exactly, or ordinals), then at the
// module's own dynamic symbols (PFAPI functions), then, for a decorated name ("_Name@8", "_Name",
// "Name@8"), at the plain name in the same two places.
//
// Entry procedure. PF_DLL_ENTRY(fn) declares `BOOL fn(HINSTANCE, DWORD reason, LPVOID)`; the
// function itself must not be PFAPI. It gets DLL_PROCESS_ATTACH when the module is loaded and
// DLL_PROCESS_DETACH before the last FreeLibrary unloads it; a FALSE answer to the attach makes
// LoadLibraryA fail with ERROR_DLL_INIT_FAILED after the detach call. DLL_THREAD_ATTACH and
// DLL_THREAD_DETACH are never sent. When it runs:
//   - loaded by LoadLibraryA(Ex): after the whole module (and the modules it needs, which are
//     attached first) is initialised, before LoadLibraryA returns; lpReserved is NULL;
//   - linked to the program at build time: from the module's own start-up, at the place of the
//     PF_DLL_ENTRY line among the module's static initialisers (put it in the last source file if
//     the entry needs the module's other static objects), before the program's own static objects;
//     lpReserved is non-NULL, as for modules loaded with the process. Such modules stay loaded.
//     A FALSE answer there ends the process, as it does on the platform.
// FIXME: modules still loaded when the process exits get no DLL_PROCESS_DETACH; their ELF
// destructors run as usual.
// LoadLibraryExA with DONT_RESOLVE_DLL_REFERENCES or LOAD_LIBRARY_AS_DATAFILE loads the module
// without calling its entry; a later plain LoadLibraryA attaches it. FIXME: the file is still
// opened as code (its ELF constructors run, the modules it needs are loaded and attached), since
// the dynamic linker cannot map a module as data only.
//
// Deferred start-up. A module whose static objects must not be built at load declares them with
// PF_DEFERRED_STATIC(Type, name, args...) and may declare a start-up routine with
// PF_DEFERRED_ENTRY(fn) (same signature as the entry). Its start entry calls
// pf::RunDeferredAttach(hinst): the objects are constructed in declaration order (file link order
// across files), then fn(hinst, DLL_PROCESS_ATTACH, NULL) runs and its answer is returned. Its stop
// entry calls pf::RunDeferredDetach(hinst): fn(hinst, DLL_PROCESS_DETACH, NULL), then the objects
// are destroyed in reverse order. Each runs once per loaded module: a second attach, or an attach
// after the detach, fails with ERROR_ALREADY_INITIALIZED; a detach without a live attach fails with
// ERROR_INVALID_FUNCTION. The last FreeLibrary of a module that was started and not stopped runs
// the detach first. Deferred objects must not throw from their constructors.
#pragma once

#include "pf/types.h"
#include "pf/winerror.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

typedef BOOL(WINAPI* PDLL_ENTRY_PROC)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpReserved);

// One row of a module's export table; `name` is NULL for an export by ordinal only, `ordinal` is 0
// for an export by name only.
typedef struct pf_export_entry {
  WORD ordinal;
  const char* name;
  FARPROC proc;
} pf_export_entry;

#define PF_EXPORT_TABLE_MAGIC 0x54455046u  // "PFET"
#define PF_EXPORT_TABLE_VERSION 1u

typedef struct pf_export_table {
  DWORD magic;
  DWORD version;
  DWORD count;
  const pf_export_entry* entries;
} pf_export_table;

// A static object of a deferred module: built by RunDeferredAttach, destroyed by RunDeferredDetach.
typedef struct pf_deferred_object {
  void (*construct)(void* where);
  void (*destroy)(void* where);
  void* storage;
  int constructed;
  struct pf_deferred_object* next;
} pf_deferred_object;

// Deferred start-up state of one module (each module has its own copy).
typedef struct pf_deferred_module {
  int state;  // 0 not started, 1 started, 2 stopped
  PDLL_ENTRY_PROC routine;
  pf_deferred_object* first;
  pf_deferred_object* last;
} pf_deferred_module;

PF_BEGIN_C

PFAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
PFAPI HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
PFAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
PFAPI __attribute__((noreturn)) void WINAPI FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode);
PFAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
PFAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
PFAPI BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
// The module's file as a full Windows path. A buffer too small gets the first nSize-1 characters
// and a NUL; the answer is then nSize with ERROR_INSUFFICIENT_BUFFER (the NT rule since Vista).
PFAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// Thread notifications are never sent; this only checks the handle.
PFAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// Plumbing of the macros below; not for direct use.
PFAPI void pf_RegisterModuleEntry(const void* anchor, PDLL_ENTRY_PROC entry);
PFAPI void pf_UnregisterModuleEntry(const void* anchor);
PFAPI BOOL pf_RunDeferredAttach(HINSTANCE module, pf_deferred_module* state);
PFAPI BOOL pf_RunDeferredDetach(HINSTANCE module, pf_deferred_module* state);

PF_END_C

#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleHandleEx GetModuleHandleExA
#define GetModuleFileName GetModuleFileNameA

#ifdef __cplusplus

#include <new>

// Everything below exists once per module: with default visibility the dynamic linker would merge
// the copies of all modules into one.
#define PF_MODULE_LOCAL __attribute__((visibility("hidden")))

namespace pf {
namespace detail {

PF_MODULE_LOCAL inline pf_deferred_module g_deferredModule = {0, nullptr, nullptr, nullptr};

struct PF_MODULE_LOCAL EntryRegistration {
  explicit EntryRegistration(PDLL_ENTRY_PROC entry) { pf_RegisterModuleEntry(this, entry); }
  ~EntryRegistration() { pf_UnregisterModuleEntry(this); }
  EntryRegistration(const EntryRegistration&) = delete;
  EntryRegistration& operator=(const EntryRegistration&) = delete;
};

struct PF_MODULE_LOCAL DeferredEntryRegistration {
  explicit DeferredEntryRegistration(PDLL_ENTRY_PROC routine) { g_deferredModule.routine = routine; }
};

}  // namespace detail

// A static object whose construction waits for the module's deferred attach.
template <class T>
class PF_MODULE_LOCAL Deferred {
 public:
  explicit Deferred(void (*construct)(void*)) {
    node_.construct = construct;
    node_.destroy = [](void* where) { static_cast<T*>(where)->~T(); };
    node_.storage = storage_;
    node_.constructed = 0;
    node_.next = nullptr;
    pf_deferred_module& m = detail::g_deferredModule;
    if (m.last) {
      m.last->next = &node_;
    } else {
      m.first = &node_;
    }
    m.last = &node_;
  }
  // An object still alive when the module goes away (the host never stopped it) ends with it.
  ~Deferred() {
    if (node_.constructed) {
      node_.destroy(storage_);
      node_.constructed = 0;
    }
  }
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;

  bool constructed() const { return node_.constructed != 0; }
  // NULL before the deferred attach and after the detach.
  T* get() { return node_.constructed ? std::launder(reinterpret_cast<T*>(storage_)) : nullptr; }
  T* operator->() { return get(); }
  T& operator*() { return *get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  pf_deferred_object node_;
};

PF_MODULE_LOCAL inline BOOL RunDeferredAttach(HINSTANCE self) {
  return pf_RunDeferredAttach(self, &detail::g_deferredModule);
}
PF_MODULE_LOCAL inline BOOL RunDeferredDetach(HINSTANCE self) {
  return pf_RunDeferredDetach(self, &detail::g_deferredModule);
}

// The handle of the module this code is compiled into.
PF_MODULE_LOCAL inline HMODULE ThisModule() {
  HMODULE h = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&detail::g_deferredModule), &h);
  return h;
}

}  // namespace pf

// Function addresses pass through void(*)(void), the compiler's "any function" type.
#define PF_EXPORT_PROC(fn) reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(&(fn)))
#define PF_EXPORTS_BEGIN \
  namespace {            \
  const ::pf_export_entry pf_export_rows_[] = {
#define PF_EXPORT(ordinal, name, fn) {static_cast<WORD>(ordinal), (name), PF_EXPORT_PROC(fn)},
#define PF_EXPORT_DECORATED(ordinal, decoratedName, fn) PF_EXPORT(ordinal, decoratedName, fn)
#define PF_EXPORT_ORDINAL_ONLY(ordinal, fn) {static_cast<WORD>(ordinal), nullptr, PF_EXPORT_PROC(fn)},
#define PF_EXPORT_NAME_ONLY(name, fn) {0, (name), PF_EXPORT_PROC(fn)},
// Every module exports its table under the same name. The table lives in a section of its own,
// which also keeps gcc's address sanitizer from wrapping it, and clang's is told to leave it alone:
// either would otherwise take the tables of two loaded modules for one object defined twice.
#if defined(__clang__)
#define PF_EXPORT_TABLE_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define PF_EXPORT_TABLE_NO_ASAN
#endif
#define PF_EXPORTS_END                                                                                   \
  }                                                                                                      \
  ;                                                                                                      \
  }                                                                                                      \
  extern "C" PFAPI PF_EXPORT_TABLE_NO_ASAN __attribute__((section(".data.rel.ro.pf_module_exports")))    \
  const ::pf_export_table pf_module_exports = {                                                          \
      PF_EXPORT_TABLE_MAGIC, PF_EXPORT_TABLE_VERSION,                                                    \
      static_cast<DWORD>(sizeof(pf_export_rows_) / sizeof(pf_export_rows_[0])), pf_export_rows_};

#define PF_DLL_ENTRY(fn) static ::pf::detail::EntryRegistration pf_entry_registration_{&(fn)};
#define PF_DEFERRED_ENTRY(fn) static ::pf::detail::DeferredEntryRegistration pf_deferred_entry_registration_{&(fn)};
#define PF_DEFERRED_STATIC(Type, name, ...) \
  ::pf::Deferred<Type> name{[](void* where) { ::new (where) Type(__VA_ARGS__); }}

#endif  // __cplusplus
