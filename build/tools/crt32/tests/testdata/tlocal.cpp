// thread_local objects with constructors and destructors in threads started by CreateThread.
#include <stdio.h>

extern "C" {
__declspec(dllimport) void* __stdcall CreateThread(void* sa, unsigned long stack, unsigned long(__stdcall* fn)(void*),
                                                   void* param, unsigned long flags, unsigned long* id);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* h, unsigned long ms);
}

static volatile long g_built, g_gone;

struct Local {
  int id;
  // The add is atomic because several threads may construct their copies at the same moment.
  Local() : id(0) { __sync_fetch_and_add(&g_built, 1); }
  ~Local() { __sync_fetch_and_add(&g_gone, 1); }
};
// Every thread that uses this has its own object, with its own id.
thread_local Local t_local;

static unsigned long __stdcall worker(void* p) {
  t_local.id = (int)(long)p;
  return (unsigned long)t_local.id * 10;
}

int main() {
  void* h[3];
  // Ids start at 1, so a worker's id differs from the 0 set by the constructor.
  for (int i = 0; i < 3; ++i) h[i] = CreateThread(0, 0, worker, (void*)(long)(i + 1), 0, 0);
  // Destructors of thread-local objects run as their thread exits, so the counters are read only
  // after all three workers have ended.
  for (int i = 0; i < 3; ++i) WaitForSingleObject(h[i], 0xFFFFFFFFu);
  printf("built %ld gone %ld main id %d\n", g_built, g_gone, t_local.id);
  return 0;
}
