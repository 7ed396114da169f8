// kilnc: the resource compiler as a console program, a thin driver over the library's DOCOMPILE.
// Takes the compiler's own command line; diagnostics go to standard error as
//   file(line) : error|warning N: text
// and the exit status is the compiler's result (0 success, 1 failure). Without an input, or with
// -?, /? or -h, it prints its usage. Host paths (a leading "/" and a folder that exists) are taken
// as file names and passed on as Windows paths. #include files are searched in the folders of -I,
// then of the INCLUDE variable, then in the toolset's headers beside the programs' folder
// (<folder of kilnc>/../crt32/include) and last in the layer's own include folder, so <windows.h>
// and <winres.h> are found without -I.
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editoriface.h"
#include "pfi/paths.h"

PF_BEGIN_C
int DOCOMPILE(int argc, char** argv);
IEditorInterface* SETEDITORINTERFACE(IEditorInterface* pi);
PF_END_C

namespace {
class Console : public IEditorInterface {
 public:
  void OnResourceCompiled(const NAMEORID&, const NAMEORID&, void*, ULONG, USHORT, void*, ULONG,
                          RESOURCEPOSITION*) override {}
  void OnDefine(char*, char*, RESOURCEPOSITION*) override {}
  void PreCompile() override {}
  void PostCompile() override {}
  int ReportProgress(LONG) override { return 0; }
  void ReportOutput(char* text) override { fputs(text, stdout); }
  void ReportMessage(tToolMsg* m) override {
    const char* kind = m->msgType == 1 ? "warning" : (m->msgType == 4 ? "info" : "error");
    if (m->fileName && *m->fileName && m->lineNumber >= 0)
      fprintf(stderr, "%s(%ld) : %s %d: %s\n", m->fileName, static_cast<long>(m->lineNumber), kind, m->msgNumber,
              m->msgText);
    else
      fprintf(stderr, "%s %d: %s\n", kind, m->msgNumber, m->msgText);
  }
  void ReportTarget(char*) override {}
  void ReportFile(char*, int) override {}
  void ReportActivity(tToolData*) override {}
};
}  // namespace

namespace {

const char kKilncUsage[] =
    "usage: kilnc [options] script.rc\n"
    "Compiles a resource script to a .RES file (by default beside the script, with the extension .res).\n"
    "  -32          32-bit resources (the 16-bit form without it)\n"
    "  -oFILE       the .RES file to write\n"
    "  -IDIR        a folder to search for #include files (several may be given)\n"
    "  -DNAME[=VAL] define a macro\n"
    "  -lHEX        default language id (with -32)\n"
    "  -cCODEPAGE   code page of the script's texts (with -32)\n"
    "  -nFILE       write the enumerated constants to FILE\n"
    "  -w[N] -w-[N] enable or suppress warnings; -x no limit of errors; -u no predefined macros\n"
    "  -v           say what is compiled\n"
    "Paths may be Windows paths (C:\\src\\app.rc) or host paths (/home/me/app.rc). #include files are\n"
    "searched in the -I folders, then in those of the INCLUDE variable, then in the toolset's headers\n"
    "(crt32\\include beside the programs' folder, with <windows.h> and <winres.h>), then in the layer's.\n";

// A host path names a folder that exists at its first component ("/home/..."), which no switch
// of the compiler does; it goes on by the Windows name the layer's drive table gives it.
bool KilncIsHostPath(const std::string& text) {
  if (text.size() < 2 || text[0] != '/' || text[1] == '/') return false;
  size_t slash = text.find('/', 1);
  struct stat st;
  return ::stat(text.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string KilncWindowsPath(const std::string& host) { return pf::ToWindows(host); }

// The toolset's header folder: crt32/include beside the folder kilnc lies in; empty when the
// build has none.
std::string KilncToolsetInclude() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return {};
  const std::filesystem::path folder = self.parent_path().parent_path() / "crt32" / "include";
  if (!std::filesystem::is_directory(folder, error)) return {};
  return std::filesystem::weakly_canonical(folder, error).string();
}

// The folders searched after the INCLUDE variable's go at its end, so that the compiler's own
// order (-I, then INCLUDE) puts them last.
void KilncAppendToIncludeVariable(const std::vector<std::string>& folders) {
  std::string value;
  const DWORD size = GetEnvironmentVariableA("INCLUDE", nullptr, 0);
  if (size > 0) {
    value.resize(size);
    const DWORD length = GetEnvironmentVariableA("INCLUDE", value.data(), size);
    value.resize(length < size ? length : 0);
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    if (!value.empty() && value.back() != ';') value += ';';
    // Quoted, so a folder with blanks stays one entry.
    value += "\"" + folder + "\"";
  }
  SetEnvironmentVariableA("INCLUDE", value.c_str());
}

bool KilncAsksForHelp(const char* argument) {
  return !std::strcmp(argument, "-?") || !std::strcmp(argument, "/?") || !std::strcmp(argument, "-h") ||
         !std::strcmp(argument, "/h") || !std::strcmp(argument, "--help");
}

}  // namespace

int main(int argc, char** argv) {
  bool help = argc < 2;
  for (int i = 1; i < argc; ++i) help = help || KilncAsksForHelp(argv[i]);
  if (help) {
    std::fputs(kKilncUsage, stdout);
    return 2;
  }
  std::vector<std::string> arguments{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (KilncIsHostPath(argument)) {
      argument = KilncWindowsPath(argument);
    } else if (argument.size() > 2 && (argument[0] == '-' || argument[0] == '/') &&
               std::strchr("oOiInN", argument[1]) && KilncIsHostPath(argument.substr(2))) {
      // A switch's file or folder given as a host path.
      argument = argument.substr(0, 2) + KilncWindowsPath(argument.substr(2));
    }
    arguments.push_back(argument);
  }
  std::vector<std::string> lastFolders;
  const std::string toolset = KilncToolsetInclude();
  if (!toolset.empty()) lastFolders.push_back(KilncWindowsPath(toolset));
#ifdef KILN_LAYER_INCLUDE
  lastFolders.push_back(KilncWindowsPath(KILN_LAYER_INCLUDE));
#endif
  KilncAppendToIncludeVariable(lastFolders);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  Console console;
  SETEDITORINTERFACE(&console);
  return DOCOMPILE(static_cast<int>(arguments.size()), pointers.data());
}
