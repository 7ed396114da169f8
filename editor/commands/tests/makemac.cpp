// quillcmds-makemac FOLDER NAME FILE SOURCE: compiles the macro source in the file SOURCE with
// the scripting kit beside this program and saves it as FILE in FOLDER (a Windows path) under the
// macro name NAME, as the macro manager keeps macros. The golden runs use it to give the editor
// macros of their own before it starts (an "Application" macro, a macro using script objects).
// The test script objects TESTOBJECT and TEST2OBJECT (resources 400 and 410) and the structures
// of resource 420 are declared, as the host declares them to the editor (its "objects" command).
#include <cstdio>
#include <string>

#include "ebwinit.h"
#include "ebwscrpt.h"
#include "macroman.h"
#include "pf/module.h"
#include "tests/scobtest.h"

#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: quillcmds-makemac FOLDER NAME FILE SOURCE\n");
    return 2;
  }
  HANDLE file = CreateFileA(argv[4], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "quillcmds-makemac: cannot read %s\n", argv[4]);
    return 2;
  }
  std::string source;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) source.append(buffer, got);
  CloseHandle(file);
  char self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string folder(self, n);
  folder = folder.substr(0, folder.find_last_of('\\'));
  cScriptKitHolder kit(folder);
  cMacroManager macros(argv[1]);
  if (!macros.RegisterObjectResource(pf::ThisModule(), 400, scobtest::kTestFactories) ||
      !macros.RegisterObjectResource(pf::ThisModule(), 410, scobtest::kTest2Factories) ||
      !macros.RegisterStructResource(pf::ThisModule(), 420)) {
    std::fprintf(stderr, "quillcmds-makemac: the test script objects are not declared\n");
    return 1;
  }
  cMacroScript script;
  if (script.SetSource(source.c_str(), false) != 0) {
    std::fprintf(stderr, "quillcmds-makemac: %s does not compile\n", argv[4]);
    return 1;
  }
  script.SetName(argv[2]);
  script.SetFileName(argv[3]);
  if (!script.Save(argv[1], true)) {
    std::fprintf(stderr, "quillcmds-makemac: cannot save %s in %s\n", argv[3], argv[1]);
    return 1;
  }
  return 0;
}
