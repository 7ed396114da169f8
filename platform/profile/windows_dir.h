// The Windows directory in its Windows form, for the profile functions and the directory queries.
#pragma once

#include <string>

namespace pf::profile {

// pf::ToWindows of pf::WindowsDirHost(), worked out again only when the setting changes.
std::string WindowsDirWin();

}  // namespace pf::profile
