// The switch translation of the Borland reader: its five tables (compiler, linker, resource
// binder, librarian, resource compiler) in the rows of the NMAKE-style scanner, the reading of an
// option text with nested macro references and a depth limit, and the library-name rule.
//
// Where the option record has no field named for a switch's option, these are used:
//   language flags = source.sourceFlags: bit 0 ANSI keywords only, bit 1 C++ for all files,
//     bit 7 precompiled headers off, bit 8 exception handling, bit 9 run-time type information,
//     bit 10 include path given; unsigned-char word = source.charBehavior;
//   near-stack flag = model.modelFlags bit 3; listing flags = output.outputFlags;
//   Windows entry-code record = prolog (prologMode, prologGeneration, prologFlags);
//   librarian ignore-case flag = lib.libFlags bit 1; resource-compiler verbose flag = rc.rcFlags
//     bit 3, target 3.1 = rc.rcTarget bit 0 cleared;
//   object file name = variable text kStored720 (127 characters).
#pragma once

#include <string>

#include "linktables.h"

namespace bclink {

enum Table { kCompilerTable, kLinkerTable, kBinderTable, kLibrarianTable, kResourceTable };
constexpr int kDepth = 64;

struct Host : mslink::Host {
  // The value of a macro of the makefile (names compared exactly), or null.
  virtual const std::string* MacroValue(const std::string& name) = 0;
  std::string makefileDir, projectDir;  // both with trailing backslashes
};

PFAPI const mslink::Row* Rows(Table table, int* count);
// Reads text with the table at depth; false when it failed (nesting, library overflow, result 5).
PFAPI bool Read(Host& host, Table table, const std::string& text, int depth = kDepth);

// The foreign environment's own libraries and start-up objects, dropped from the link.
PFAPI int OwnLibraryCount();
PFAPI const char* OwnLibrary(int index);
PFAPI bool IsOwnLibrary(const char* name);
// The three-letter warning names in table order.
PFAPI int WarningNameCount();
PFAPI const char* WarningName(int index);

}  // namespace bclink
