// Export marker of the common tools library. The library is built into the editor library (and
// into the application generator's own build); the functions marked here are exported by the
// shared library that carries them, everything else stays hidden.
#pragma once

#include <windows.h>

#if defined(__GNUC__)
#define COMMTOOL_API __attribute__((visibility("default")))
#else
#define COMMTOOL_API
#endif
