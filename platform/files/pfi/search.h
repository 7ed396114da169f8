// Where files named without a path are looked for (SearchPathA with no path, OpenFile).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pf::files {

// The program's folder, the current directory, the Windows system directory, the Windows
// directory, then the folders of PATH.
std::vector<std::string> DefaultSearchDirs();
// Whether a name carries a folder or drive part.
bool HasPathPart(std::string_view name);
// The full Windows path of `name` in the first folder of `dirs` that has it.
bool FindInDirs(const std::vector<std::string>& dirs, const std::string& name, std::string& found);

}  // namespace pf::files
