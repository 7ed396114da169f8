// The script language of dbgcheck's scripted target: one line a fact about the in-memory program
// (pages, bytes, registers, scripted instructions, queued debug events, exception settings).
#pragma once

#include <memory>
#include <string>

#include "pf/w32dbg_script.h"

namespace dbgcheck {

// Reads a script; false with a message ("line N: ...") on the first line it cannot take.
bool LoadScript(const std::string& text, w32dbg::Script& script, std::string* error);

}  // namespace dbgcheck
