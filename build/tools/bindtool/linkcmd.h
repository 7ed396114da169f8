// The linker's command line: switches in the linker's dialect and the classic fields (objects,
// output, map, libraries, module definition) from the command line and response files, in the
// prompt order the environment's link response texts use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pf/result.h"

namespace bindtool {

struct LinkRequest {
  std::vector<std::string> objects;
  std::string output;              // empty: the first object's name with .EXE
  std::string map;                 // empty or NUL: none unless /M
  std::vector<std::string> libraries;
  std::vector<std::string> libraryDirs;  // library-field entries ending in a separator
  std::string defFile;
  std::vector<std::string> resources;    // /RC: compiled resource files bound into the image

  bool debug = false;          // /CO: debugging information (DWARF, then CodeView)
  bool mapFile = false;        // /M
  bool noDefaultLibs = false;  // /NOD
  bool caseSensitive = false;  // /NOI
  bool exportsAsWritten = false;  // /XN: export names keep their case (the host's linker never changes it)
  bool win32 = false;          // /NT
  bool dll = false;            // the output is a DLL
  std::string entry, version, base, align, implib, stack;
  int packFunctions = -1;      // /PACKF 1 (unreferenced functions left out), /NOPACKF 0, else the default
  // Switches the host's linker has no use for, each named once, in order.
  std::vector<std::string> ignored;
};

// Reads a response file (a Windows path) into its text.
using ResponseReader = std::function<pf::Result<std::string>(const std::string& name)>;

// Parses the arguments (the tool's argv without argv[0]); @name arguments are replaced by the
// response file's text, in which line ends separate fields unless a line ends in '+'.
pf::Result<LinkRequest> ParseLinkCommand(const std::vector<std::string>& args, const ResponseReader& read);

}  // namespace bindtool
