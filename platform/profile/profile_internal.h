// Hooks of the profile library for its own tests.
#pragma once

#include <windows.h>

#include <string>

namespace pf::profile {

// Makes the next `count` atomic file replacements fail after half their bytes are written, as a
// full disk would (ERROR_DISK_FULL).
PFAPI void FailNextWritesForTests(int count);
// Forgets every parsed profile file, as a new process would start.
PFAPI void ClearProfileCacheForTests();
// Forgets the loaded hives and closes every key handle, so the next call reads the hive files again.
PFAPI void ResetRegistryForTests();
// Host folder of the hive files.
PFAPI std::string RegistryFolderForTests();

}  // namespace pf::profile
