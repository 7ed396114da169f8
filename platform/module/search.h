// Where a module's Windows name is found on the host: names, aliases and the search order.
#pragma once

#include <string>
#include <string_view>

namespace pf::mod {

// "C:\\a\\b.dll" -> "b.dll".
std::string BaseName(std::string_view path);
// A name with a drive, '\' or '/' is a path and is looked for there only.
bool HasPath(std::string_view name);
// The name a module is known by without its extension: "conch.DLL" -> "conch".
std::string Stem(std::string_view baseName);
// Whether the host file `hostPath` is a module of that stem: "libconch.so", "conch.so",
// "conch.so.1" and the program "conch" all are "conch" (compared without case).
bool HostFileHasStem(std::string_view hostPath, std::string_view stem);
// The alias table: platform names that are ours under another name (empty when not aliased).
std::string AliasFor(std::string_view name);
// The host file of the module `name` (after aliasing), searched as documented in pf/module.h from
// the module that holds `caller`; empty when no file is found.
std::string FindModuleFile(std::string_view name, const void* caller);
// Same file (device and inode)?
bool SameFile(const std::string& a, const std::string& b);

}  // namespace pf::mod
