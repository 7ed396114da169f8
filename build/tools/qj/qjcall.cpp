// The caller's side of the expression compiler (qjcall.h).
#include "qjcall.h"

#include <windows.h>

#include <mutex>

#include "tooliface.h"

namespace qjcall {
namespace {

// The callbacks carry no context: one compilation at a time keeps its first message here.
std::mutex g_lock;
std::string* g_first = nullptr;

void OnMessage(const tToolMsg* m) {
  if (!m || !g_first || !g_first->empty()) return;
  if (m->msgType == eMsgWarning || m->msgType == eMsgError || m->msgType == eMsgFatalError)
    *g_first = m->msgText ? m->msgText : "";
}
int OnProgress(LONG) { return 0; }  // never cancelled
void OnOutput(const char*) {}
void OnTarget(const char*, tTargetType) {}
void OnFile(const char*, int) {}
void OnActivity(const tToolData*) {}

}  // namespace

std::string BesideProgram() {
  char exe[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string dir = exe;
  const size_t cut = dir.rfind('\\');
  dir.resize(cut == std::string::npos ? 0 : cut);
  return dir + "\\qj.DLL";
}

int Compile(const std::string& dll, const std::vector<std::string>& args, std::string* error) {
  std::string first;
  HMODULE m = LoadLibraryA(dll.c_str());
  if (!m) {
    if (error) *error = "cannot load expression compiler";
    return kNotLoaded;
  }
  auto entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(m, "_QJEntry"));
  if (!entry) {
    FreeLibrary(m);
    if (error) *error = "can't find expression entry point";
    return kNoEntry;
  }
  tToolCallbacks cb{};
  cb.version = 3;
  cb.ReportProgress = OnProgress;
  cb.ReportOutput = OnOutput;
  cb.ReportMessage = OnMessage;
  cb.ReportTarget = OnTarget;
  cb.ReportFile = OnFile;
  cb.ReportActivity = OnActivity;
  cb.StackMode = stkNormal;
  cb.YieldMode = yieldModerate;
  cb.LineReportMode = reportByFile;
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);
  int result;
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_first = &first;
    result = entry(int(words.size()), argv.data(), &cb);
    g_first = nullptr;
  }
  FreeLibrary(m);
  if (error) *error = result ? first : std::string();
  // A compiler that answers with a negative number still failed as a compiler.
  return result < 0 ? 1 : result;
}

}  // namespace qjcall
