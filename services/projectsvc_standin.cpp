// Stand-in for the environment services' project-side services (see projectsvc_standin.h).
#include "projectsvc_standin.h"

#include <cstdio>

namespace projectsvc_standin {

namespace {
// Filled in call order by the setters, the commands and ProjectEditDlg; getVCSConfigFileName and
// queryConfig leave no entry. Nothing here empties it, so a caller that wants a fresh record
// clears it through the reference Calls() gives.
std::vector<std::string> g_calls;
int g_editAnswer = 1;
std::string g_vcsConfig, g_vcsDir;
}  // namespace

std::vector<std::string>& Calls() { return g_calls; }
void SetEditAnswer(int answer) { g_editAnswer = answer; }

int ProjectEditDlg(int creating) {
  g_calls.push_back("ProjectEditDlg " + std::to_string(creating));
  return g_editAnswer;
}
void AllowBuildCommands(int projectOpen, int makeInside) {
  g_calls.push_back("AllowBuildCommands " + std::to_string(projectOpen) + " " + std::to_string(makeInside));
}
void SetRCCmds() { g_calls.push_back("SetRCCmds"); }
// The pointer reads g_vcsConfig itself, so it holds only until the next setVCSConfigFileName.
const char* getVCSConfigFileName() { return g_vcsConfig.c_str(); }
void setVCSConfigFileName(const char* name) {
  // Null is kept as an empty name, which makes queryConfig answer 0 again.
  g_vcsConfig = name ? name : "";
  g_calls.push_back("setVCSConfigFileName \"" + g_vcsConfig + "\"");
}
void setVCSDirectory(const char* dir) {
  g_vcsDir = dir ? dir : "";
  g_calls.push_back("setVCSDirectory \"" + g_vcsDir + "\"");
}
// Version control counts as configured once a configuration file is named.
int queryConfig() { return g_vcsConfig.empty() ? 0 : 1; }
void AllowVersioningCmds(int value) { g_calls.push_back("AllowVersioningCmds " + std::to_string(value)); }

}  // namespace projectsvc_standin
