// LoadLibraryA/LoadLibraryExA and FreeLibrary: finding, opening, attaching and releasing modules.
#include <dlfcn.h>
#include <pthread.h>

#include <cstring>

#include "module_table.h"
#include "pfi/journal.h"
#include "search.h"

namespace pf::mod {

namespace {

constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH |
                              LOAD_IGNORE_CODE_AUTHZ_LEVEL | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                              LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
// Loads that must not run the module's entry. FIXME: they still run the module's ELF constructors
// and attach the modules it needs; dlopen has no data-only mapping.
constexpr DWORD kNoAttachFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                 LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;

// The platform's error for a file that the dynamic linker refused.
DWORD ErrorOfDlopen(const char* text) {
  std::string t = text ? text : "";
  if (t.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (t.find("invalid ELF header") != std::string::npos || t.find("wrong ELF class") != std::string::npos ||
      t.find("file too short") != std::string::npos || t.find("position-independent executable") != std::string::npos ||
      t.find("ELF") != std::string::npos)
    return ERROR_BAD_EXE_FORMAT;
  return ERROR_MOD_NOT_FOUND;  // a module it needs is missing
}

HMODULE Load(LPCSTR name, HANDLE file, DWORD flags, const void* caller) {
  if (!name || file || (flags & ~kKnownFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string host = FindModuleFile(name, caller);
  if (host.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ModuleRef program = Program();
  if (SameFile(host, program->hostPath)) return PF_DWORD_TO_HANDLE(HMODULE, program->handle);

  void* dl = dlopen(host.c_str(), RTLD_NOLOAD | RTLD_LAZY);
  bool wasResident = dl != nullptr;
  std::vector<link_map*> started;
  if (!dl) {
    PendingScope scope;
    dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    started = scope.maps;
    if (!dl) {
      const char* why = dlerror();
      Journal("module", std::string("LoadLibrary ") + name + ": " + (why ? why : "?"));
      SetLastError(ErrorOfDlopen(why));
      return nullptr;
    }
  }
  link_map* map = nullptr;
  dlinfo(dl, RTLD_DI_LINKMAP, &map);

  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = FindByMap(map);
  if (m) {
    dlclose(dl);  // the record holds its own reference
    if (!m->pinned) ++m->refs;
  } else {
    bool ours = !wasResident || IsReleased(map->l_addr);
    ClearReleased(map->l_addr);
    m = AddLoaded(dl, map, host);
    if (!m) {
      dlclose(dl);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // A module that was there before we opened it came with the program: it stays.
    if (ours) {
      m->refs = 1;
    } else {
      m->pinned = true;
    }
  }

  bool ok = true;
  // The modules that started in this load and announced an entry, dependencies first.
  for (link_map* dm : started) {
    if (dm == map || FindByMap(dm)) continue;
    std::string depPath = HostPathOfMap(dm);
    void* depDl = dlopen(depPath.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (!depDl) continue;
    ModuleRef d = AddLoaded(depDl, dm, depPath);
    if (!d) {
      dlclose(depDl);
      continue;
    }
    d->refs = 1;
    m->deps.push_back(d->handle);
    if (!Attach(*d, nullptr)) {
      ok = false;
      break;
    }
  }
  if (ok && !(flags & kNoAttachFlags)) ok = Attach(*m, nullptr);
  if (!ok) {
    Release(m);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return PF_DWORD_TO_HANDLE(HMODULE, m->handle);
}

}  // namespace

}  // namespace pf::mod

using namespace pf::mod;

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  return Load(lpLibFileName, nullptr, 0, __builtin_return_address(0));
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  return Load(lpLibFileName, hFile, dwFlags, __builtin_return_address(0));
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = hLibModule ? Find(hLibModule) : nullptr;
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  Release(m);
  return TRUE;
}

void WINAPI FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode) {
  FreeLibrary(hLibModule);
  // The thread library, when the program has it, keeps the thread's exit code for its handle.
  using ExitThreadProc = void (*)(DWORD);
  if (auto exitThread = reinterpret_cast<ExitThreadProc>(dlsym(RTLD_DEFAULT, "ExitThread"))) exitThread(dwExitCode);
  pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(dwExitCode)));
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = hLibModule ? Find(hLibModule) : nullptr;
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  m->threadCallsDisabled = true;
  return TRUE;
}
