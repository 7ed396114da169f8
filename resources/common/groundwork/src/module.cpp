// The framework library's own module: its texts join the class library's resource chain while it
// is loaded.
#include <pf/module.h>

#include "groundwork/groundwork.h"

namespace {

AFX_EXTENSION_MODULE g_groundworkModule = {FALSE, nullptr, nullptr, nullptr};
CDynLinkLibrary* g_groundworkLink = nullptr;

BOOL GroundworkEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_groundworkModule, instance)) return FALSE;
    g_groundworkLink = new CDynLinkLibrary(g_groundworkModule);
  } else if (reason == DLL_PROCESS_DETACH) {
    delete g_groundworkLink;
    g_groundworkLink = nullptr;
    AfxTermExtensionModule(g_groundworkModule);
  }
  return TRUE;
}

}  // namespace

PF_DLL_ENTRY(GroundworkEntry)
