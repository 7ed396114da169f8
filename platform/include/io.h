// The platform's <io.h>: low-level file I/O, _access, _findfirst and friends on Windows paths.
// The old names access, unlink, chmod and mktemp name the layer's functions here (host headers
// that declare them are included first); open, close, read, write and lseek are left alone.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pf/crt.h"

#ifndef PF_BUILDING_LAYER
#define access _access
#define unlink _unlink
#define chmod _chmod
#define mktemp _mktemp
#define isatty _isatty
#endif
