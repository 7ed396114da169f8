// bindtool as a tool DLL: the runner's "link" and "link32" tool. It reads the linker's command line
// and response files, links with the host's lld-link and reports in the build's message form.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dllshell.h"
#include "linker.h"
#include "pf/crt.h"
#include "runhouse.h"

namespace {

class ShellHost : public bindtool::LinkHost {
 public:
  void Message(const bindtool::LinkMessage& m) override {
    std::string text = m.text, file = m.file;
    tToolMsg msg{};
    msg.version = TOOL_MSG_VERSION;
    msg.msgText = text.data();
    msg.msgType = m.error ? eMsgError : eMsgWarning;
    msg.fileName = file.data();
    msg.lineNumber = -1;
    msg.colNumber = -1;
    dllshell_message(&msg);
  }
  void Output(const std::string& text) override { std::printf("%s\n", text.c_str()); }
  bool Cancelled() override { return _GetCancelFlagFromDLL() || dllshell_yield() || dllshell_break_flag(); }
};

// The folder of a module (this one: the tools' folder; null: the programs' folder), with its
// separator.
std::string FolderOf(HMODULE module) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  std::string p(path, n < sizeof path ? n : 0);
  size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

std::string Setting(const char* key, const std::string& fallback) {
  char buffer[1024] = {};
  GetPrivateProfileStringA("Linker", key, fallback.c_str(), buffer, sizeof buffer, "runhouse.INI");
  return buffer;
}

pf::Result<std::string> ReadResponse(const std::string& name) {
  FILE* f = pf_fopen(name.c_str(), "rb");
  if (!f) return pf::MakeError("cannot open the response file " + name, 1);
  std::string text;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  dllshell_cmdline(argc, argv);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ShellHost host;
  auto request = bindtool::ParseLinkCommand(args, ReadResponse);
  int result = 1;
  if (!request) {
    host.Message({true, "LINK", request.error().message});
  } else {
    bindtool::LinkSettings settings;
    settings.lldLink = Setting("LldLink", "lld-link");
    settings.cvgen = Setting("Cvgen", FolderOf(GetModuleHandleA("bindtool.DLL")) + "cvgen");
    // The runtime's headers and libraries are installed beside the programs' folder.
    settings.libraryDirs.push_back(Setting("RuntimeLibraries", FolderOf(nullptr) + "..\\crt32\\lib"));
    result = bindtool::RunLink(*request, settings, host);
  }
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
