// pfmod's table of modules: one record per loaded module, keyed by its 32-bit handle, and the
// registry of entry procedures that modules announce from their own start-up code.
#pragma once

#include <link.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pf::mod {

struct Module {
  DWORD handle = 0;
  link_map* map = nullptr;     // the dynamic linker's record of the file
  void* dl = nullptr;          // our dlopen reference (held by every record)
  std::string hostPath;        // the file as loaded
  bool program = false;        // the executable itself
  bool pinned = false;         // loaded with the program (or pinned): never unloaded by FreeLibrary
  int refs = 0;                // LoadLibrary references
  PDLL_ENTRY_PROC entry = nullptr;
  bool attached = false;       // the entry got DLL_PROCESS_ATTACH
  bool threadCallsDisabled = false;
  std::vector<DWORD> deps;     // modules attached as part of this module's load, released with it
  pf_deferred_module* deferred = nullptr;  // set by the module's deferred attach

  bool exportsLooked = false;
  const pf_export_table* exports = nullptr;
};

using ModuleRef = std::shared_ptr<Module>;

// The loader lock: held while the table changes and while entry procedures run (recursive, so an
// entry may load other modules). Lock order: this lock before the dynamic linker's own lock; it is
// never taken by code that the dynamic linker runs, except at start-up of build-time modules.
std::recursive_mutex& LoaderLock();

ModuleRef Find(HMODULE h);           // NULL for the program; nullptr when unknown
ModuleRef FindByMap(const link_map* map);
ModuleRef Program();
// A record for a module that is loaded but not through us (linked at build time): pinned.
ModuleRef AdoptResident(link_map* map);
// A new record for a module we have just opened (takes over `dl`).
ModuleRef AddLoaded(void* dl, link_map* map, const std::string& hostPath);
void Remove(const ModuleRef& m);
std::vector<ModuleRef> All();  // in handle order

// The loaded object that holds `address` (nullptr when none).
link_map* MapOfAddress(const void* address);
// The host path of a loaded object.
std::string HostPathOfMap(const link_map* map);

// Modules that we unloaded but that the dynamic linker keeps resident: GetModuleHandleA must not
// find them. Keyed by load address.
void MarkReleased(ElfW(Addr) loadAddress);
void ClearReleased(ElfW(Addr) loadAddress);
bool IsReleased(ElfW(Addr) loadAddress);

// Entry procedures announced by modules (see pf_RegisterModuleEntry).
PDLL_ENTRY_PROC RegisteredEntry(const link_map* map);

// While this thread runs dlopen for LoadLibraryA, entry registrations are collected here in the
// order the modules start (dependencies first) instead of attaching at once.
struct PendingScope {
  PendingScope();
  ~PendingScope();
  std::vector<link_map*> maps;
  PendingScope* outer;
};

// Calls the entry with DLL_PROCESS_ATTACH; on FALSE calls it with DLL_PROCESS_DETACH and answers
// false. Loader lock held.
bool Attach(Module& m, LPVOID reserved);
// Runs the deferred and the ordinary detach of a module that is going away. Loader lock held.
void Detach(Module& m);
// Drops one reference; at the last one detaches, releases the dependencies and unloads.
void Release(const ModuleRef& m);

// Runs the module's deferred detach if it was started and not stopped. Loader lock held.
void DeferredDetach(Module& m);

// Does `address` lie in the object `map`?
bool Belongs(const void* address, const link_map* map);

}  // namespace pf::mod
