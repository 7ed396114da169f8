// The caller's side of the expression compiler "qj": its DLL loaded by an absolute path for one
// compilation and freed after it, the entry "_QJEntry" called with the words given and a callbacks
// record that keeps the first warning or error the compiler reports.
#pragma once

#include <string>
#include <vector>

namespace qjcall {

// The compiler beside the running program ("<program folder>\qj.DLL").
std::string BesideProgram();

constexpr int kNotLoaded = -1;  // "cannot load expression compiler"
constexpr int kNoEntry = -2;    // "can't find expression entry point"

// Runs the compiler at `dll` on `args` (args[0] is "qj"). 0 on success; kNotLoaded or kNoEntry
// with their texts; otherwise the compiler's non-zero result with its first message.
int Compile(const std::string& dll, const std::vector<std::string>& args, std::string* error);

}  // namespace qjcall
