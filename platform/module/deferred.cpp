// Deferred start-up: static objects and a start-up routine that a module runs only when its host
// calls its start entry, and takes down when the host calls its stop entry.
#include <vector>

#include "module_table.h"

namespace pf::mod {

namespace {

// Validates the call and answers the module's record, or nullptr with the error set.
ModuleRef Owner(HINSTANCE module, pf_deferred_module* state) {
  ModuleRef m = module ? Find(module) : nullptr;
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The state must be the module's own: a module cannot start another one.
  if (!state || !Belongs(state, m->map)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return m;
}

void TakeDown(HINSTANCE module, pf_deferred_module* state) {
  if (state->routine) state->routine(module, DLL_PROCESS_DETACH, nullptr);
  std::vector<pf_deferred_object*> built;
  for (pf_deferred_object* o = state->first; o; o = o->next) {
    if (o->constructed) built.push_back(o);
  }
  for (auto it = built.rbegin(); it != built.rend(); ++it) {
    (*it)->destroy((*it)->storage);
    (*it)->constructed = 0;
  }
}

}  // namespace

void DeferredDetach(Module& m) {
  pf_deferred_module* state = m.deferred;
  if (!state || state->state != 1) return;
  state->state = 2;
  TakeDown(PF_DWORD_TO_HANDLE(HINSTANCE, m.handle), state);
}

}  // namespace pf::mod

using namespace pf::mod;

BOOL pf_RunDeferredAttach(HINSTANCE module, pf_deferred_module* state) {
  {
    std::lock_guard<std::recursive_mutex> g(LoaderLock());
    ModuleRef m = Owner(module, state);
    if (!m) return FALSE;
    if (state->state != 0) {
      SetLastError(ERROR_ALREADY_INITIALIZED);
      return FALSE;
    }
    state->state = 1;
    m->deferred = state;
  }
  // Outside the loader lock: a start-up may run for long (windows, message boxes) and load modules.
  for (pf_deferred_object* o = state->first; o; o = o->next) {
    o->construct(o->storage);
    o->constructed = 1;
  }
  return state->routine ? state->routine(module, DLL_PROCESS_ATTACH, nullptr) : TRUE;
}

BOOL pf_RunDeferredDetach(HINSTANCE module, pf_deferred_module* state) {
  {
    std::lock_guard<std::recursive_mutex> g(LoaderLock());
    if (!Owner(module, state)) return FALSE;
    if (state->state != 1) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return FALSE;
    }
    state->state = 2;
  }
  TakeDown(module, state);
  return TRUE;
}
