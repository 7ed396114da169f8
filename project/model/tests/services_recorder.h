// A recorder of the project manager's version-control calls into the environment services, for
// the tests: installed as the services lookup, it answers the version-control names and records
// each call ("setVCSDirectory \"C:\\w\\VCS\""); every other name goes to the services themselves.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace services_recorder {

std::vector<std::string>& Calls();
// Installs the recorder (its calls cleared) with the answer queryConfig gives.
void Install(int queryAnswer);
void Uninstall();

}  // namespace services_recorder
