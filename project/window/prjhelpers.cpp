// Small services of the project window (prjhelpers.h).
#include "prjhelpers.h"

#include <cstring>

#include "roster_options.h"

// Grays or enables one command of the main menu and finds the folder of a loaded library, each
// reporting failure through its return value.
int EnableTargetMenuCommand(int enable) {
  HMENU menu = roster::MainMenu();
  if (!menu) return -1;
  return static_cast<int>(EnableMenuItem(menu, 7425, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)));
}

int GetServicesDllDirectory(char* buffer) {
  if (!buffer) return 0;
  if (HMODULE services = GetModuleHandleA("concierge")) {
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(services, path, sizeof path);
    if (n > 0 && n < sizeof path) {
      for (DWORD i = n; i > 0; --i)
        if (path[i - 1] == '\\' || path[i - 1] == ':') {
          path[i] = '\0';
          std::memcpy(buffer, path, i + 1);
          return 1;
        }
    }
  }
  std::memcpy(buffer, ".\\", 3);
  return 0;
}
