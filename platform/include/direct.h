// The platform's <direct.h>: current folders, drives and making and removing folders on Windows
// paths. The old names chdir, getcwd, mkdir (one argument) and rmdir name the layer's functions
// here; the host headers that declare them are included first.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include "pf/crt.h"

#ifndef PF_BUILDING_LAYER
#define chdir _chdir
#define getcwd _getcwd
#define mkdir _mkdir
#define rmdir _rmdir
#define getdcwd _getdcwd
#endif
