// The class library's header for resource scripts: the system's resource constants with the id of
// controls that are never addressed, and the library's standard command, control-bar and string ids.
#pragma once

#include <winres.h>
#include <appfw/stdids.h>
