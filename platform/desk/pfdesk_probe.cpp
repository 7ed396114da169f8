// pfdesk_probe: a second process for the desktop tests. Runs atom commands in order and prints one
// line per command: "<value> <error>" (error is GetLastError after a failure, else 0), and for
// "get" also the name.
//   pfdesk_probe add NAME | find NAME | get ATOM | delete ATOM | register NAME | pid -   ...
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pfi/desk.h"

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* cmd = argv[i];
    const char* arg = argv[i + 1];
    SetLastError(0);
    unsigned value = 0;
    char name[300] = "";
    if (strcmp(cmd, "add") == 0) {
      value = GlobalAddAtomA(arg);
    } else if (strcmp(cmd, "find") == 0) {
      value = GlobalFindAtomA(arg);
    } else if (strcmp(cmd, "get") == 0) {
      value = GlobalGetAtomNameA(static_cast<ATOM>(strtoul(arg, nullptr, 0)), name, sizeof name);
    } else if (strcmp(cmd, "delete") == 0) {
      value = GlobalDeleteAtom(static_cast<ATOM>(strtoul(arg, nullptr, 0)));
    } else if (strcmp(cmd, "register") == 0) {
      value = pf::desk::RegisterName(arg);
    } else if (strcmp(cmd, "pid") == 0) {
      value = pf::desk::ServicePid();
    } else {
      fprintf(stderr, "pfdesk_probe: unknown command %s\n", cmd);
      return 1;
    }
    printf("%u %u%s%s\n", value, static_cast<unsigned>(GetLastError()), name[0] ? " " : "", name);
  }
  return 0;
}
