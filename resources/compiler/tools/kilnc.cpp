// kilnc: the resource compiler as a console program, a thin driver over the library's DOCOMPILE.
// Takes the compiler's own command line; diagnostics go to standard error as
//   file(line) : error|warning N: text
// and the exit status is the compiler's result (0 success, 1 failure). Without an input, or with
// -?, /? or -h, it prints its usage. Host paths (a leading "/" and a folder that exists) are taken
// as file names and passed on as Windows paths; the layer's own include folder is searched after
// the folders the command line names, so <windows.h> and <winresrc.h> are found without -I.
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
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
    "Paths may be Windows paths (C:\\src\\app.rc) or host paths (/home/me/app.rc). The layer's\n"
    "include folder, with <windows.h>, <winresrc.h>, <winver.h> and <commctrl.h>, is searched last.\n";

// A host path names a folder that exists at its first component ("/home/..."), which no switch
// of the compiler does; it goes on by the Windows name the layer's drive table gives it.
bool KilncIsHostPath(const std::string& text) {
  if (text.size() < 2 || text[0] != '/' || text[1] == '/') return false;
  size_t slash = text.find('/', 1);
  struct stat st;
  return ::stat(text.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string KilncWindowsPath(const std::string& host) { return pf::ToWindows(host); }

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
#ifdef KILN_LAYER_INCLUDE
  arguments.push_back("-I" + KilncWindowsPath(KILN_LAYER_INCLUDE));
#endif
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  Console console;
  SETEDITORINTERFACE(&console);
  return DOCOMPILE(static_cast<int>(arguments.size()), pointers.data());
}
