// The test extension set of kitrun and the kit's tests: commands, functions, constants, two object
// classes and two structures whose callbacks print every argument they receive to a text sink.
#pragma once

#include <functional>
#include <string>

#include "pf/scriptkit.h"

namespace kittest {

// Where the callbacks write their lines (one call, one line ending in '\n').
void SetSink(std::function<void(const std::string&)> sink);

// Registers the set "KitTest" (commands, functions, constants) and then, as a second registration
// under the same name, its classes and structures (merging them into the set).
bool RegisterTestSet(ebHINSTANCE instance);
// A second registration that redefines TestShow (id 0x2001) and adds TestLate, with no callback.
bool RegisterLateDefinitions(ebHINSTANCE instance);

// Objects created and not yet released (their counts balance when this is 0).
int LiveObjects();
void ResetObjects();

// Keeps counting calls of TestCount (no printing), for the benchmark.
long CountedCalls();

// The error callback that prints "error <code> line <n>: <message>".
void WINAPI PrintError(ebHANDLE handle, const char* message, WORD code, WORD line, WORD column);

// Compiles a source with the editor's compile record; false after the errors were reported.
bool Compile(ebHINSTANCE instance, const std::string& source, ebSCRIPTIMAGE& image);
// Frees the image's blocks and clears the record.
void FreeImage(ebSCRIPTIMAGE& image);

}  // namespace kittest
