// A program of the system that names functions of its own as the host's system headers name
// theirs: <windows.h> (with the standard headers the system's code uses) must leave these names
// free. No test framework here: its headers bring the host's headers in.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "own_names.h"

// The host declares `void sync(void)` and `ssize_t write(int, const void*, size_t)`: with those
// in view these definitions would not compile.
int sync() { return 7; }

int write(int fd, const void* data, size_t size) { return fd + static_cast<int>(size) + (data ? 1 : 0); }

int close(int fd) { return -fd; }

int OwnNamesAnswer() { return sync() + write(1, "x", 2) + close(3); }
