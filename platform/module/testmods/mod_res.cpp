// A module that carries only resources.
#include <windows.h>

extern "C" PFAPI int pfmodtest_res_marker() { return 1; }
