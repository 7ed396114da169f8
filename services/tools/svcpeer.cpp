// svcpeer: an outside tool of the user, for the main program's golden runs. It makes a project as
// a tool makes one (with the project manager, in its current folder) and has the running
// environment open it through the outside-tool library (0x802); a script sees the project in the
// main window's caption:
//   svcpeer open NAME   the project NAME.PRJ with one source NAME.C; exit code 0 when the
//                       environment took the project
#include <windows.h>

#include <cstdio>
#include <string>

#include "intercom.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "open") return 2;
  const std::string name = argv[2];
  const std::string source = name + ".C";
  HANDLE f = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 4;
  const char text[] = "int main() { return 0; }\r\n";
  DWORD written = 0;
  WriteFile(f, text, sizeof text - 1, &written, nullptr);
  CloseHandle(f);
  char path[MAX_PATH];
  GetFullPathNameA((name + ".PRJ").c_str(), sizeof path, path, nullptr);
  SETPROJECTOPTIONS(2, 0);
  if (!CREATENEWPROJECT(path, 0, 1, 1, 1, 0) || !ADDPROJECTFILE(source.c_str())) return 5;
  SETCURRENTOPTIONINDEX(1);
  UPDATEPROJECT();
  CHECKMAKEFILEEXISTS();
  UPDATEPROJECT();
  CLOSECURRENTPROJECT(0);
  // The environment may still be starting: the tool waits until its main window is shown.
  int found = 0;
  for (int i = 0; i < 500 && !found; ++i) {
    HWND main = FindWindowA("Peerline Dbgr Class", nullptr);
    found = main && IsWindowVisible(main) && FindKelm();
    if (!found) Sleep(20);
  }
  if (!found) return 6;
  return BuildIDEProject(path) ? 0 : 1;
}
