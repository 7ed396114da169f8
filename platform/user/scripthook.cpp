// The window system's side of scripted sessions: the session settings taken at load, the module
// loaded when a script is asked for, and the hooks it installs.
#include "pfi/scripthook.h"

#include "pfi/window.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace pf::user {

namespace {

const char* const kScriptSettings[] = {"PF_SCRIPT", "PF_TRANSCRIPT", "PF_SCRIPT_RESULT", "PF_SCRIPT_TIMEOUT"};

// Read before any program code runs, and removed from the environment so that child processes
// (which inherit it) do not start the same script.
std::map<std::string, std::string>& ScriptSettings() {
  static auto* m = [] {
    auto* s = new std::map<std::string, std::string>;
    for (const char* name : kScriptSettings) {
      if (const char* v = std::getenv(name)) {
        (*s)[name] = v;
        unsetenv(name);
      }
    }
    return s;
  }();
  return *m;
}

[[maybe_unused]] const bool g_scriptSettingsTaken = (ScriptSettings(), true);

std::atomic<const ScriptHooks*> g_scriptHooks{nullptr};
std::once_flag g_scriptStartOnce;

}  // namespace

std::string ScriptSetting(const char* name) {
  auto& s = ScriptSettings();
  auto it = s.find(name);
  return it == s.end() ? std::string() : it->second;
}

void SetScriptHooks(const ScriptHooks* hooks) { g_scriptHooks = hooks; }

void StartScript() {
  std::call_once(g_scriptStartOnce, [] {
    if (ScriptSetting("PF_SCRIPT").empty()) return;
    Dl_info info{};
    std::string dir = ".";
    if (dladdr(reinterpret_cast<void*>(&StartScript), &info) && info.dli_fname) {
      std::string self = info.dli_fname;
      size_t slash = self.rfind('/');
      if (slash != std::string::npos) dir = self.substr(0, slash);
    }
    std::string path = dir + "/pfscript.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto attach = lib ? reinterpret_cast<void (*)()>(dlsym(lib, "PfScriptAttach")) : nullptr;
    if (!attach) {
      // A script that cannot run must not let the program run unattended as if it had.
      std::fprintf(stderr, "PF_SCRIPT: cannot load the session module %s: %s\n", path.c_str(),
                   lib ? "no PfScriptAttach" : dlerror());
      std::_Exit(120);
    }
    attach();
  });
}

DWORD ScriptIdle(DWORD millis) {
  if (!g_scriptHooks.load()) {
    if (ScriptSettings().empty()) return millis;
    StartScript();
  }
  const ScriptHooks* h = g_scriptHooks.load();
  return h && h->idle ? h->idle(millis) : millis;
}

bool ScriptLook() {
  const ScriptHooks* h = g_scriptHooks.load();
  return h && h->look && h->look();
}

DWORD PendingInput(DWORD threadId) {
  QueueRef q = QueueOf(threadId);
  if (!q) return 0;
  return q->StatusNow(QS_ALLINPUT);
}

void NoteWindow(WindowNote note, HWND hwnd, LONG_PTR value) {
  if (!g_scriptHooks.load()) {
    if (ScriptSettings().empty()) return;
    StartScript();
  }
  const ScriptHooks* h = g_scriptHooks.load();
  if (h && h->window) h->window(note, hwnd, value);
}

}  // namespace pf::user
