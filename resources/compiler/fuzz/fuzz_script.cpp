// Fuzz target: the resource compiler's engine over any script, compiled to a .RES file in a
// folder of the run's own (an include in the script may still name any file).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kiln.h"

namespace {

const std::string& FuzzScriptFolder() {
  static const std::string folder = [] {
    char base[MAX_PATH] = {};
    GetTempPathA(sizeof base, base);
    std::string path = std::string(base) + "kilnfuzz" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }();
  return folder;
}

}  // namespace

int PfFuzzResourceScript(const uint8_t* data, size_t size) {
  const std::string script = FuzzScriptFolder() + "\\fuzz.rc";
  HANDLE file = CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  std::vector<std::string> words{"kiln", "-32", "-o" + FuzzScriptFolder() + "\\fuzz.res", script};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  tToolCallbacks reports{};
  reports.version = TOOL_CALLBACKS_VERSION;
  kiln::Kiln compiler;
  compiler.toolBuild = true;
  compiler.pCallbacks = &reports;
  (void)compiler.Compile(static_cast<int>(words.size()), argv.data());
  return 0;
}
