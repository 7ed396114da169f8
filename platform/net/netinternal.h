// What the layer's network tests need beyond the Win32 names.
#pragma once

namespace pf::net {

// Ends the process's NetBIOS engine (sessions, listens, names), so that the next command starts
// over with the settings as they are then.
__attribute__((visibility("default"))) void ResetNetbiosForTests();

}  // namespace pf::net
