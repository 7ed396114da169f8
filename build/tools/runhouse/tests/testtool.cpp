// A tool DLL for the runner's tests. Its first argument says what to do:
//   echo            report "<argc>:<argv0>|<arg1>|..." as console output, answer 0
//   ret N           answer N
//   cancel N        set the runner's cancel flag, answer N
//   free            ask the runner to free all tool DLLs while this run is going on, answer 0
// Built once per tool name; the entry and interface-version exports depend on the build.
#include <pf/module.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tooliface.h"

namespace {

FARPROC RunnerProc(const char* name) {
  HMODULE runner = GetModuleHandleA("runhouse");
  return runner ? GetProcAddress(runner, name) : nullptr;
}

[[maybe_unused]] int ToolEntry(int argc, char** argv, tToolCallbacks* callbacks) {
  std::string cmd = argc > 1 && argv[1] ? argv[1] : "";
  int number = argc > 2 && argv[2] ? std::atoi(argv[2]) : 0;
  if (cmd == "echo") {
    std::string text = std::to_string(argc) + ":";
    for (int i = 0; i < argc; ++i) text += std::string(i ? "|" : "") + (argv[i] ? argv[i] : "(null)");
    if (argv[argc] != nullptr) text += "|(no end)";
    if (callbacks->ReportOutput) callbacks->ReportOutput(text.c_str());
    return 0;
  }
  if (cmd == "cancel") {
    if (auto set = reinterpret_cast<void (*)(void)>(RunnerProc("SetCancelFlagTrueForDLL"))) set();
    return number;
  }
  if (cmd == "free") {
    if (auto freeAll = reinterpret_cast<void (*)(void)>(RunnerProc("_FreeAllDlls"))) freeAll();
    return 0;
  }
  return number;
}

int ToolVersion() { return 0; }

#ifdef TESTTOOL_IFACE
int InterfaceVersion() { return TESTTOOL_IFACE; }
#endif

}  // namespace

PF_EXPORTS_BEGIN
#ifdef TESTTOOL_ENTRY
PF_EXPORT_NAME_ONLY(TESTTOOL_ENTRY, ToolEntry)
#endif
PF_EXPORT_NAME_ONLY("DllVersion", ToolVersion)
#ifdef TESTTOOL_IFACE
PF_EXPORT_NAME_ONLY("_VurIrizoVersion", InterfaceVersion)
#endif
PF_EXPORTS_END
