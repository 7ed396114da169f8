// pfdeskd: the per-user desktop service program, started on demand by the first client.
//   pfdeskd --desktop FOLDER --socket PATH [--idle-ms N] [--ready-fd FD]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service.h"

int main(int argc, char** argv) {
  pf::desk::ServiceOptions o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* k = argv[i];
    const char* v = argv[i + 1];
    char* end = nullptr;
    if (strcmp(k, "--desktop") == 0) {
      o.desktopDir = v;
    } else if (strcmp(k, "--socket") == 0) {
      o.socketPath = v;
    } else if (strcmp(k, "--idle-ms") == 0) {
      long ms = strtol(v, &end, 10);
      if (*v == '\0' || *end != '\0' || ms < 0 || ms > 86400000) {
        fprintf(stderr, "pfdeskd: bad --idle-ms %s\n", v);
        return 1;
      }
      o.idleMs = static_cast<int>(ms);
    } else if (strcmp(k, "--ready-fd") == 0) {
      long fd = strtol(v, &end, 10);
      if (*v == '\0' || *end != '\0' || fd < 0 || fd > 1023) {
        fprintf(stderr, "pfdeskd: bad --ready-fd %s\n", v);
        return 1;
      }
      o.readyFd = static_cast<int>(fd);
    } else {
      fprintf(stderr, "pfdeskd: unknown option %s\n", k);
      return 1;
    }
  }
  if (o.desktopDir.empty() || o.desktopDir[0] != '/' || o.socketPath.empty() || o.socketPath[0] != '/') {
    fprintf(stderr, "usage: pfdeskd --desktop FOLDER --socket PATH [--idle-ms N] [--ready-fd FD]\n");
    return 1;
  }
  // Keep no folder of the starter busy.
  if (chdir("/") != 0) return 2;
  umask(077);
  return pf::desk::RunService(o);
}
