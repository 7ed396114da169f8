// The recorder of the services' version-control calls (see services_recorder.h).
#include "services_recorder.h"

#include <cstring>

#include "roster_parser.h"

namespace services_recorder {

namespace {
// Holds the calls in arrival order, name and argument in one string, so a case can compare the
// whole sequence at once.
std::vector<std::string> g_calls;
int g_answer = 0;
std::string g_config;

void SetConfig(const char* name) {
  g_config = name ? name : "";
  g_calls.push_back("setVCSConfigFileName \"" + g_config + "\"");
}
void SetDirectory(const char* dir) { g_calls.push_back("setVCSDirectory \"" + std::string(dir ? dir : "") + "\""); }
// Leaves no entry in the record; the pointer it returns holds only until SetConfig next changes
// the string.
const char* GetConfig() { return g_config.c_str(); }
int Query() {
  g_calls.push_back("queryConfig");
  return g_answer;
}
void Allow(int on) { g_calls.push_back("AllowVersioningCmds " + std::to_string(on)); }

// The casts erase each signature, so a caller must cast back to the exact type; an unlisted name
// gives null.
FARPROC Lookup(const char* name) {
  struct Row {
    const char* name;
    FARPROC proc;
  } rows[] = {{"setVCSConfigFileName", reinterpret_cast<FARPROC>(&SetConfig)},
              {"setVCSDirectory", reinterpret_cast<FARPROC>(&SetDirectory)},
              {"getVCSConfigFileName", reinterpret_cast<FARPROC>(&GetConfig)},
              {"queryConfig", reinterpret_cast<FARPROC>(&Query)},
              {"AllowVersioningCmds", reinterpret_cast<FARPROC>(&Allow)}};
  for (const Row& r : rows)
    if (std::strcmp(r.name, name) == 0) return r.proc;
  return nullptr;
}
}  // namespace

std::vector<std::string>& Calls() { return g_calls; }
// Starts an empty record, but the configuration name from an earlier install stays.
void Install(int queryAnswer) {
  g_calls.clear();
  g_answer = queryAnswer;
  roster::SetServicesLookup(&Lookup);
}
// The record stays readable until the next Install.
void Uninstall() { roster::SetServicesLookup(nullptr); }

}  // namespace services_recorder
