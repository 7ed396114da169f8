// pfmod's services for the rest of the layer: the compiled resources a module carries.
//
// A module with resources defines two data symbols with default visibility (written by the
// resource compiler's build step, e.g. with .incbin):
//     extern "C" const unsigned char pf_resource_image[];   // the binary .RES bytes
//     extern "C" const size_t pf_resource_size;             // their count
// For the program itself they must be in its dynamic symbol table (-Wl,--export-dynamic-symbol).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace pf {

// The module's .RES image: TRUE with *data/*size set (NULL and 0 when the module carries none);
// FALSE with ERROR_MOD_NOT_FOUND for an unknown handle. NULL names the program. The bytes stay valid
// while the module is loaded.
PFAPI BOOL ModuleResourceImage(HMODULE module, const BYTE** data, size_t* size);

// The module's host file (empty for an unknown handle).
PFAPI std::string ModuleHostPath(HMODULE module);

}  // namespace pf
