// Streams of a run: the module is linked with fopen and fclose wrapped (ToolDll.cmake), so that
// the streams a run opens are known and those it leaves open are closed when it ends, as the C
// runtime of a program closes them at its exit.
#include <cstdio>

#include "shellrun.h"

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* stream);
FILE* __real_pf_fopen(const char* path, const char* mode);
}

namespace {

using pfshell::Run;

FILE* Track(FILE* f) {
  Run* run = pfshell::CurrentRun();
  // FIXME: beyond kMaxOpenFiles streams at once, the further ones stay open after the run.
  if (f && run && run->openCount < pfshell::kMaxOpenFiles) run->openFiles[run->openCount++] = f;
  return f;
}

void Forget(FILE* f) {
  for (Run* run = pfshell::CurrentRun(); run; run = run->outer) {
    for (int i = 0; i < run->openCount; ++i) {
      if (run->openFiles[i] == f) {
        run->openFiles[i] = run->openFiles[--run->openCount];
        return;
      }
    }
  }
}

}  // namespace

namespace pfshell {

void CloseRunFiles(Run* run) {
  while (run->openCount > 0) __real_fclose(run->openFiles[--run->openCount]);
}

}  // namespace pfshell

extern "C" {

FILE* __wrap_fopen(const char* path, const char* mode) { return Track(__real_fopen(path, mode)); }

FILE* __wrap_pf_fopen(const char* path, const char* mode) { return Track(__real_pf_fopen(path, mode)); }

int __wrap_fclose(FILE* stream) {
  if (stream) Forget(stream);
  return __real_fclose(stream);
}

}  // extern "C"
