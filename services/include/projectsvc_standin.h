// Stand-in for the environment services' project-side services of `concierge` (the Edit Project
// dialog, the build and resource commands and the version-control names), for a project manager
// without the services beside it: it asks `concierge` for each by name first and falls back to
// these. Each call is recorded; a test chooses the dialog's answer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace projectsvc_standin {

// Calls in order, for example "ProjectEditDlg 1" or "setVCSDirectory \"C:\\w\\\"".
PFAPI std::vector<std::string>& Calls();
PFAPI void SetEditAnswer(int answer);  // what ProjectEditDlg answers (1, accepted, at first)

PFAPI int ProjectEditDlg(int creating);
PFAPI void AllowBuildCommands(int projectOpen, int makeInside);
PFAPI void SetRCCmds();
PFAPI const char* getVCSConfigFileName();
PFAPI void setVCSConfigFileName(const char* name);
PFAPI void setVCSDirectory(const char* dir);
PFAPI int queryConfig();
PFAPI void AllowVersioningCmds(int value);

}  // namespace projectsvc_standin
