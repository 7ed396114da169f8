// Finding loaded modules by name or address, their file names and the resources they carry.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "module_table.h"
#include "pfi/module.h"
#include "pfi/paths.h"
#include "search.h"

namespace pf::mod {

namespace {

// Answers questions about loaded modules: which one a name or address belongs to, what file it
// came from and where its resource image lies. Name and address lookups try the module table first
// and then the objects that the dynamic linker holds, and an object found only there is adopted
// into the table. Objects marked as released are passed over, so a module we freed stays hidden
// even while it is still mapped. The public calls hold the loader lock while they use a record.
struct Resident {
  std::string path;
  ElfW(Addr) address;
};

// Every object the dynamic linker has loaded except the program, in load order.
std::vector<Resident> ResidentObjects() {
  std::vector<Resident> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The program is reported with an empty name and the kernel's virtual library without a
        // folder, so asking for a leading '/' leaves both out.
        if (info->dlpi_name && info->dlpi_name[0] == '/')
          static_cast<std::vector<Resident>*>(data)->push_back({info->dlpi_name, info->dlpi_addr});
        return 0;
      },
      &out);
  return out;
}

ModuleRef AdoptPath(const std::string& path) {
  // RTLD_NOLOAD only takes a reference to an object already in memory. It answers null if the
  // object has gone since it was listed.
  void* dl = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
  if (!dl) return nullptr;
  link_map* map = nullptr;
  dlinfo(dl, RTLD_DI_LINKMAP, &map);
  ModuleRef m = AdoptResident(map);
  dlclose(dl);
  return m;
}

// The loaded module of a name (see pf/module.h); loader lock held.
ModuleRef Lookup(std::string_view name) {
  if (HasPath(name)) {
    std::string file = FindModuleFile(name, nullptr);
    if (file.empty()) return nullptr;
    // The table goes first, so a module that has a record keeps its handle and is not adopted
    // again. Comparing files rather than text lets different spellings of a path match.
    for (auto& m : All()) {
      if (SameFile(m->hostPath, file)) return m;
    }
    for (auto& r : ResidentObjects()) {
      if (!IsReleased(r.address) && SameFile(r.path, file)) return AdoptPath(r.path);
    }
    return nullptr;
  }
  std::string alias = AliasFor(name);
  std::string stem = Stem(BaseName(alias.empty() ? name : std::string_view(alias)));
  if (stem.empty()) return nullptr;
  for (auto& m : All()) {
    if (HostFileHasStem(m->hostPath, stem)) return m;
  }
  for (auto& r : ResidentObjects()) {
    if (!IsReleased(r.address) && HostFileHasStem(r.path, stem)) return AdoptPath(r.path);
  }
  return nullptr;
}

ModuleRef ByAddress(const void* address) {
  link_map* map = MapOfAddress(address);
  // The release mark is checked before adopting; otherwise an address in a freed but still mapped
  // module would bring it back.
  if (!map || IsReleased(map->l_addr)) return nullptr;
  if (ModuleRef m = FindByMap(map)) return m;
  return AdoptResident(map);
}

}  // namespace

}  // namespace pf::mod

using namespace pf::mod;

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = lpModuleName ? Lookup(lpModuleName) : Program();
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return PF_DWORD_TO_HANDLE(HMODULE, m->handle);
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                           GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  // Cleared before the arguments are checked, so every failure with a usable pointer leaves null
  // behind.
  if (phModule) *phModule = nullptr;
  if (!phModule || (dwFlags & ~kKnown) ||
      ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    // With this flag the name parameter is not text but an address inside the module.
    m = ByAddress(lpModuleName);
  } else {
    m = lpModuleName ? Lookup(lpModuleName) : Program();
  }
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
    m->pinned = true;
  } else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && !m->pinned) {
    ++m->refs;
  }
  *phModule = PF_DWORD_TO_HANDLE(HMODULE, m->handle);
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string path;
  {
    std::lock_guard<std::recursive_mutex> g(LoaderLock());
    ModuleRef m = Find(hModule);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = pf::ToWindows(m->hostPath);
  }
  // Checked before the buffer pointer, so a null buffer with size 0 reports insufficient room, not
  // a bad parameter.
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!lpFilename) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Strictly less, to leave room for the NUL: a path of 20 characters needs a size of at least 21.
  // A size of 20 gets 19 characters and the NUL below.
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(lpFilename, path.data(), nSize - 1);
  lpFilename[nSize - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

namespace pf {

std::string ModuleHostPath(HMODULE module) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = mod::Find(module);
  return m ? m->hostPath : std::string();
}

BOOL ModuleResourceImage(HMODULE module, const BYTE** data, size_t* size) {
  if (!data || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *data = nullptr;
  *size = 0;
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = mod::Find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!m->dl) return TRUE;
  void* image = dlsym(m->dl, "pf_resource_image");
  void* count = dlsym(m->dl, "pf_resource_size");
  // dlsym also searches the libraries a module needs, so both symbols must lie in this very
  // object; otherwise a module without resources would show those of another.
  if (image && count && mod::Belongs(image, m->map) && mod::Belongs(count, m->map)) {
    *data = static_cast<const BYTE*>(image);
    *size = *static_cast<const size_t*>(count);
  }
  return TRUE;
}

}  // namespace pf
