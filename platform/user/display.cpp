// Finding and starting the real display's back end (see pfi/display.h).
#include "pfi/display.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "pfi/config.h"

namespace pf::user {

namespace {

// Null means headless or not started yet. The pointer is set at most once and is not cleared here.
std::atomic<DisplayBackend*> g_display{nullptr};
std::once_flag g_displayOnce;

// The folder of this library: the back end lives beside it.
std::string DisplayModuleDir() {
  // Looks up the library file that holds CurrentDisplay's own code, so the result does not depend
  // on the working directory unless the lookup fails.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&CurrentDisplay), &info) || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void StartDisplay() {
  std::string want = pf::Setting("PF_DISPLAY");
  if (want == "headless") return;
  // With no setting, a non-empty DISPLAY selects x11; an explicit x11 skips that test and is tried
  // even without DISPLAY.
  if (want.empty()) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return;
    want = "x11";
  }
  if (want != "x11") {
    std::fprintf(stderr, "PF_DISPLAY=%s is not a display of this layer (x11 or headless); running headless\n",
                 want.c_str());
    return;
  }
  std::string path = DisplayModuleDir() + "/pfx11.so";
  // RTLD_NOW makes unresolved functions fail here, where headless is still possible, not at a
  // later call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "the X display cannot be used (%s); running headless\n", dlerror());
    return;
  }
  auto start = reinterpret_cast<DisplayStartFn>(dlsym(module, PF_DISPLAY_START_SYMBOL));
  // Starts empty so that it can be printed even if the module writes no reason.
  char why[512] = "";
  DisplayBackend* backend = start ? start(why, sizeof why) : nullptr;
  if (!backend) {
    std::fprintf(stderr, "the X display cannot be used (%s); running headless\n",
                 start ? why : "the module has no entry point");
    return;  // the module stays loaded: it may have left threads or handlers behind
  }
  g_display.store(backend, std::memory_order_release);
}

}  // namespace

DisplayBackend* CurrentDisplay() {
  if (DisplayBackend* d = g_display.load(std::memory_order_acquire)) return d;
  // A failed or headless start returns normally, which uses up the once flag: later calls get null
  // without another try.
  std::call_once(g_displayOnce, StartDisplay);
  return g_display.load(std::memory_order_acquire);
}

// Unlike CurrentDisplay, this never triggers a start.
DisplayBackend* StartedDisplay() { return g_display.load(std::memory_order_acquire); }

}  // namespace pf::user
