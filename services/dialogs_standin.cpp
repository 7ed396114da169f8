// Stand-ins for the dialogs the services open that belong to other parts of the system, until
// those are built: the New Project wizard. Each records its call in the services'
// trace, tells the user in a message box that the dialog is not available yet, and answers
// "cancelled" (0), so the commands built on them take their cancel paths.
#include <windows.h>

#include <cstdio>

#include "svc.h"

namespace svc {
namespace {

void NotAvailable(HWND owner, const char* what) {
  char text[200];
  std::snprintf(text, sizeof text, "%s is not available in this version.", what);
  MessageBoxA(owner ? owner : S().mainWindow, text, ProductCaption(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int NewProjectWizard(HWND owner, char* path) {
  if (path) path[0] = 0;
  Trace("project wizard: cancelled");
  NotAvailable(owner, "The New Project wizard");
  return 0;
}

}  // namespace svc
