// The table of modules, the entry-procedure registry and the attach/detach/unload steps.
#include "module_table.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace pf::mod {

namespace {

constexpr DWORD kProgramHandle = 0x00400000;
constexpr DWORD kFirstHandle = 0x10000000;
constexpr DWORD kHandleStep = 0x10000;
constexpr DWORD kLastHandle = 0xFFF00000;

struct State {
  std::recursive_mutex lock;
  std::map<DWORD, ModuleRef> byHandle;
  DWORD nextHandle = kFirstHandle;
  ModuleRef program;
  std::set<ElfW(Addr)> released;
  // Entry registrations come from module start-up code, possibly inside the dynamic linker: a leaf
  // lock of their own.
  std::mutex registryLock;
  std::map<const link_map*, PDLL_ENTRY_PROC> entries;
};

// Never destroyed: modules unregister from their own finalisation, which may run after ours.
State& S() {
  static State* s = new State;
  return *s;
}

thread_local PendingScope* t_pending = nullptr;

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::recursive_mutex& LoaderLock() { return S().lock; }

ModuleRef Program() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!s.program) {
    auto m = std::make_shared<Module>();
    m->handle = kProgramHandle;
    m->program = true;
    m->pinned = true;
    m->dl = dlopen(nullptr, RTLD_LAZY);
    if (m->dl) dlinfo(m->dl, RTLD_DI_LINKMAP, &m->map);
    m->hostPath = ProgramPath();
    s.program = m;
    s.byHandle[m->handle] = m;
  }
  return s.program;
}

ModuleRef Find(HMODULE h) {
  if (!h) return Program();
  Program();
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  auto value = reinterpret_cast<uintptr_t>(h);
  if (value > 0xFFFFFFFFu) return nullptr;
  auto it = s.byHandle.find(static_cast<DWORD>(value));
  return it == s.byHandle.end() ? nullptr : it->second;
}

ModuleRef FindByMap(const link_map* map) {
  if (!map) return nullptr;
  Program();
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  for (auto& [h, m] : s.byHandle) {
    if (m->map == map) return m;
  }
  return nullptr;
}

std::vector<ModuleRef> All() {
  Program();
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  std::vector<ModuleRef> out;
  for (auto& [h, m] : s.byHandle) out.push_back(m);
  return out;
}

ModuleRef AddLoaded(void* dl, link_map* map, const std::string& hostPath) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.nextHandle >= kLastHandle) return nullptr;
  auto m = std::make_shared<Module>();
  m->handle = s.nextHandle;
  s.nextHandle += kHandleStep;
  m->dl = dl;
  m->map = map;
  m->hostPath = hostPath;
  m->entry = RegisteredEntry(map);
  s.byHandle[m->handle] = m;
  return m;
}

ModuleRef AdoptResident(link_map* map) {
  if (!map) return nullptr;
  ModuleRef p = Program();
  if (map == p->map) return p;
  if (ModuleRef known = FindByMap(map)) return known;
  std::string path = HostPathOfMap(map);
  if (path.empty()) return nullptr;
  // Our own reference keeps the file mapped for as long as the record exists.
  void* dl = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
  if (!dl) return nullptr;
  ModuleRef m = AddLoaded(dl, map, path);
  if (!m) {
    dlclose(dl);
    return nullptr;
  }
  m->pinned = true;
  return m;
}

void Remove(const ModuleRef& m) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.byHandle.erase(m->handle);
}

link_map* MapOfAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
  return map;
}

bool Belongs(const void* address, const link_map* map) { return map && MapOfAddress(address) == map; }

std::string HostPathOfMap(const link_map* map) {
  if (!map) return std::string();
  ModuleRef p = Program();
  if (map == p->map) return p->hostPath;
  std::string name = map->l_name ? map->l_name : "";
  if (name.empty() || name[0] == '/') return name;
  char buf[PATH_MAX];
  return realpath(name.c_str(), buf) ? std::string(buf) : name;
}

void MarkReleased(ElfW(Addr) a) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.released.insert(a);
}

void ClearReleased(ElfW(Addr) a) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.released.erase(a);
}

bool IsReleased(ElfW(Addr) a) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  return s.released.count(a) != 0;
}

PDLL_ENTRY_PROC RegisteredEntry(const link_map* map) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.registryLock);
  auto it = s.entries.find(map);
  return it == s.entries.end() ? nullptr : it->second;
}

PendingScope::PendingScope() : outer(t_pending) { t_pending = this; }
PendingScope::~PendingScope() { t_pending = outer; }

bool Attach(Module& m, LPVOID reserved) {
  if (m.attached) return true;
  m.attached = true;
  if (!m.entry) return true;
  HINSTANCE h = PF_DWORD_TO_HANDLE(HINSTANCE, m.handle);
  if (m.entry(h, DLL_PROCESS_ATTACH, reserved)) return true;
  // As on the platform: a refused attach is followed at once by the detach call.
  m.entry(h, DLL_PROCESS_DETACH, reserved);
  m.attached = false;
  return false;
}

void Detach(Module& m) {
  DeferredDetach(m);
  if (!m.attached) return;
  m.attached = false;
  if (m.entry) m.entry(PF_DWORD_TO_HANDLE(HINSTANCE, m.handle), DLL_PROCESS_DETACH, nullptr);
}

namespace {

// Detaches `m` and takes it out of the table, then the dependencies that it alone held.
void Retire(const ModuleRef& m, std::vector<ModuleRef>& closing) {
  Detach(*m);
  Remove(m);
  closing.push_back(m);
  for (DWORD dep : m->deps) {
    ModuleRef d = Find(PF_DWORD_TO_HANDLE(HMODULE, dep));
    if (d && !d->pinned && --d->refs <= 0) Retire(d, closing);
  }
}

void Unload(Module& m) {
  ElfW(Addr) address = m.map ? m.map->l_addr : 0;
  dlclose(m.dl);
  m.dl = nullptr;
  // The dynamic linker may keep the file (another user holds it, or it cannot be unloaded): it
  // must still look gone to GetModuleHandleA.
  if (void* again = dlopen(m.hostPath.c_str(), RTLD_NOLOAD | RTLD_LAZY)) {
    MarkReleased(address);
    dlclose(again);
  }
}

}  // namespace

void Release(const ModuleRef& m) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  if (m->program || m->pinned) return;
  if (--m->refs > 0) return;
  std::vector<ModuleRef> closing;
  Retire(m, closing);
  // The module first, then what it needed: the dependencies stay mapped until the module is gone.
  for (auto& c : closing) Unload(*c);
}

}  // namespace pf::mod

// Called from a module's start-up code (PF_DLL_ENTRY) and finalisation.
void pf_RegisterModuleEntry(const void* anchor, PDLL_ENTRY_PROC entry) {
  using namespace pf::mod;
  link_map* map = MapOfAddress(anchor);
  if (!map || !entry) return;
  {
    State& s = S();
    std::lock_guard<std::mutex> g(s.registryLock);
    s.entries[map] = entry;
  }
  if (t_pending) {
    // Inside our own dlopen: LoadLibraryA attaches once the whole load is initialised.
    t_pending->maps.push_back(map);
    return;
  }
  // Started with the program (or by a dlopen not of ours): attach now; the module stays loaded.
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = AdoptResident(map);
  if (!m || m->attached) return;
  m->entry = entry;
  if (!Attach(*m, reinterpret_cast<LPVOID>(1))) {
    // The platform ends a process whose implicitly loaded module refuses to start.
    std::fprintf(stderr, "%s: initialisation of %s failed\n", "pfmod", m->hostPath.c_str());
    std::_Exit(1);
  }
}

void pf_UnregisterModuleEntry(const void* anchor) {
  using namespace pf::mod;
  link_map* map = MapOfAddress(anchor);
  if (!map) return;
  State& s = S();
  std::lock_guard<std::mutex> g(s.registryLock);
  s.entries.erase(map);
}
