// The platform's file-name wildcard rules, shared by FindFirstFileA and _findfirst.
#pragma once

#include <windows.h>

#include <string_view>

namespace pf::files {

// Whether `name` matches `pattern` as the platform's file searches match, without regard to case
// (Windows-1252 letters):
//  - "*" matches any run of characters, dots included; "*.*" matches every name, with or without
//    a dot;
//  - "*" directly before a dot matches only up to the name's last dot, so "*." matches names
//    without an extension and "*.c" names whose last extension is "c";
//  - "?" matches one character other than a dot, or nothing at a dot or at the end of the name,
//    so "file?.txt" matches "file.txt" and "file1.txt";
//  - a dot at the end of the pattern, or before "?" or "*", also matches the end of the name.
PFAPI bool MatchFileName(std::string_view pattern, std::string_view name);

// Whether a name holds wildcard characters.
inline bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace pf::files
