// The environment as the rest of the process library uses it (all texts Windows-1252).
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Guards every read and change of the host environment made by the layer.
PFAPI std::mutex& EnvLock();
PFAPI bool ValidEnvName(const char* name);
// Sets (or with a null value removes) a variable by the layer's name rules; EnvLock() held.
PFAPI bool SetEnvLocked(const char* name, const char* value);
// Value of a variable by the layer's name rules.
PFAPI bool LookupEnv(std::string_view name, std::string& ansiValue);
// "NAME=value" entries of the environment in the platform's order.
PFAPI std::vector<std::string> EnvironmentEntries();
PFAPI void SortEnvironment(std::vector<std::string>& entries);
// %NAME% references replaced by their values; unknown names and lone '%' stay as written.
PFAPI std::string ExpandEnvironment(std::string_view src);

}  // namespace pf
