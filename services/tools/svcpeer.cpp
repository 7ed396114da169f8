// svcpeer: an outside tool of the user, for the main program's golden runs. It makes a project as
// a tool makes one (with the project manager, in its current folder) and has the running
// environment open it through the outside-tool library (0x802); a script sees the project in the
// main window's caption:
//   svcpeer open NAME [broken]   the project NAME.PRJ with one source NAME.C (with "broken", a
//                                source with an error on its second line); exit code 0 when the
//                                environment took the project
//   svcpeer open NAME files      the same with a second source UTIL.C, which carries options of
//                                its own in the debug set (the project's with the define UTIL=1)
//   svcpeer open NAME readonly   the same, the project file made read-only
//   svcpeer java NAME            a Java application project NAME.PRJ with the class NAME in
//                                NAME.java, which prints a greeting and its arguments' count
//   svcpeer java NAME loop       the same project with a class that sums a loop through a method
//   svcpeer java NAME package    the same loop (its bounds the array local bounds = { 0, 5 }, its
//                                line 5 "total = demo.Adder.add(total, i);") calling the method of the class demo.Adder in demo\Adder.java
//                                (its line 5 "return total + i;"), a second source of the project;
//                                after it a loop on line 7 runs for ages before the total is printed
//   svcpeer console NAME         a console program's project NAME.PRJ with one source hello.c that
//                                prints a greeting, with an error (a missing ";") on its fourth line
//   svcpeer console NAME loop    the same with one source loop.c: a short loop adding up 0 to 9
//                                (its line 9 "total += i;"), then a long one on line 11 that runs
//                                for hours
//   svcpeer console NAME args    the same with one source args.c that prints its arguments and
//                                ends with 12 when they are "one" and "two", else with their count
//   svcpeer console NAME calls   the same with one source calls.c: main starts a second thread
//                                (counter, which says it runs and waits on a semaphore until main
//                                is done), waits until it runs and calls outer (line 36), which
//                                calls inner (line 25, inner's first line 20); the global total is
//                                0x1234
#include <windows.h>

#include <cstdio>
#include <string>

#include "fileopts.h"
#include "intercom.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[1] : "";
  if (mode != "open" && mode != "java" && mode != "console") return 2;
  const bool java = mode == "java";
  const bool console = mode == "console";
  const std::string name = argv[2];
  const bool loop = console && argc > 3 && std::string(argv[3]) == "loop";
  const bool javaPackage = java && argc > 3 && std::string(argv[3]) == "package";
  const bool javaLoop = java && argc > 3 && (std::string(argv[3]) == "loop" || javaPackage);
  const bool args = console && argc > 3 && std::string(argv[3]) == "args";
  const bool calls = console && argc > 3 && std::string(argv[3]) == "calls";
  const std::string source = loop    ? "loop.c"
                             : args  ? "args.c"
                             : calls ? "calls.c"
                             : console ? "hello.c"
                                       : name + (java ? ".java" : ".C");
  HANDLE f = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 4;
  const bool broken = argc > 3 && std::string(argv[3]) == "broken";
  const bool twoFiles = mode == "open" && argc > 3 && std::string(argv[3]) == "files";
  const bool readOnly = mode == "open" && argc > 3 && std::string(argv[3]) == "readonly";
  const std::string text = loop ? "#include <stdio.h>\r\n\r\nint main(void) {\r\n  unsigned long n;\r\n"
                                  "  unsigned long spin = 0;\r\n  int i, k;\r\n  int total = 0;\r\n"
                                  "  for (i = 0; i < 10; ++i)\r\n    total += i;\r\n  printf(\"total %d\\n\", total);\r\n"
                                  "  for (n = 1; n != 0; ++n) for (k = 0; k < 1000; ++k) spin += k & 3;\r\n  printf(\"spin %lu\\n\", spin);\r\n"
                                  "  return 0;\r\n}\r\n"
                           : args ? "#include <stdio.h>\r\n#include <string.h>\r\n\r\n"
                                    "int main(int argc, char** argv) {\r\n  int i;\r\n"
                                    "  for (i = 1; i < argc; ++i) printf(\"argument %d: %s\\n\", i, argv[i]);\r\n"
                                    "  if (argc == 3 && strcmp(argv[1], \"one\") == 0 && strcmp(argv[2], \"two\") == 0) return 12;\r\n"
                                    "  return argc - 1;\r\n}\r\n"
                           : calls ? "#include <stdio.h>\r\n\r\n"
                                     "__declspec(dllimport) void* __stdcall CreateThread(void* sa, unsigned long stack,"
                                     " unsigned long(__stdcall* fn)(void*), void* param, unsigned long flags, unsigned long* id);\r\n"
                                     "__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* h, unsigned long ms);\r\n"
                                     "__declspec(dllimport) void* __stdcall CreateSemaphoreA(void* sa, long initial, long max,"
                                     " const char* name);\r\n"
                                     "__declspec(dllimport) int __stdcall ReleaseSemaphore(void* h, long n, long* previous);\r\n"
                                     "__declspec(dllimport) int __stdcall CloseHandle(void* h);\r\n\r\n"
                                     "void* go;\r\nvoid* ready;\r\nint total = 0x1234;\r\n\r\n"
                                     "static unsigned long __stdcall counter(void* param) {\r\n"
                                     "  ReleaseSemaphore(ready, 1, 0);\r\n"
                                     "  WaitForSingleObject(go, 0xFFFFFFFFu);\r\n  return 0;\r\n}\r\n\r\n"
                                     "int inner(int n) {\r\n  int square = n * n;\r\n  return square + total;\r\n}\r\n\r\n"
                                     "int outer(int n) {\r\n  int r = inner(n + 1);\r\n  return r * 2;\r\n}\r\n\r\n"
                                     "int main(void) {\r\n  void* h;\r\n  int r;\r\n  go = CreateSemaphoreA(0, 0, 1, 0);\r\n"
                                     "  ready = CreateSemaphoreA(0, 0, 1, 0);\r\n"
                                     "  h = CreateThread(0, 0, counter, 0, 0, 0);\r\n  WaitForSingleObject(ready, 0xFFFFFFFFu);\r\n"
                                     "  r = outer(3);\r\n  ReleaseSemaphore(go, 1, 0);\r\n"
                                     "  WaitForSingleObject(h, 0xFFFFFFFFu);\r\n  CloseHandle(h);\r\n  printf(\"result %d\\n\", r);\r\n"
                                     "  return 0;\r\n}\r\n"
                           : console ? "#include <stdio.h>\r\n\r\nint main(void) {\r\n  printf(\"Hello, world\\n\")\r\n"
                                     "  return 0;\r\n}\r\n"
                           : javaPackage ? "class " + name +
                                             " {\r\n  public static void main(String[] args) {\r\n"
                                             "    int[] bounds = { 0, 5 }; int total = 0; int[] squares = new int[600];"
                                             " for (int k = 0; k < squares.length; k++) squares[k] = k * k;\r\n"
                                             "    for (int i = bounds[0]; i < bounds[1]; i++) {\r\n"
                                             "      total = demo.Adder.add(total, i);\r\n    }\r\n"
                                             "    for (long n = 1; n != 0; n++) total += (int) (n & 3);\r\n"
                                             "    System.out.println(\"total \" + total);\r\n  }\r\n}\r\n"
                           : javaLoop ? "class " + name +
                                          " {\r\n  public static void main(String[] args) {\r\n"
                                          "    int total = 0;\r\n    for (int i = 0; i < 5; i++) {\r\n"
                                          "      total = add(total, i);\r\n    }\r\n"
                                          "    System.out.println(\"total \" + total);\r\n  }\r\n"
                                          "  static int add(int total, int i) {\r\n    return total + i;\r\n  }\r\n}\r\n"
                           : java ? "class " + name +
                                      " {\r\n  public static void main(String[] args) {\r\n"
                                      "    System.out.println(\"Hello from Java\");\r\n"
                                      "    System.out.println(\"arguments: \" + args.length);\r\n  }\r\n}\r\n"
                           : broken ? "int main() {\r\n  return 0\r\n}\r\n"
                                    : "int main() { return 0; }\r\n";
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
  char path[MAX_PATH];
  GetFullPathNameA((name + ".PRJ").c_str(), sizeof path, path, nullptr);
  SETPROJECTOPTIONS(java ? 24 : console ? 4 : 2, 0);
  if (!CREATENEWPROJECT(path, 0, 1, 1, 1, 0) || !ADDPROJECTFILE(source.c_str())) return 5;
  SETCURRENTOPTIONINDEX(1);
  if (javaPackage) {
    CreateDirectoryA("demo", nullptr);
    HANDLE adder = CreateFileA("demo\\Adder.java", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (adder == INVALID_HANDLE_VALUE) return 4;
    const std::string body = "package demo;\r\n\r\npublic class Adder {\r\n  public static int add(int total, int i) {\r\n"
                             "    return total + i;\r\n  }\r\n}\r\n";
    WriteFile(adder, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    CloseHandle(adder);
    if (!ADDPROJECTFILE("demo\\Adder.java")) return 5;
  }
  if (twoFiles) {
    HANDLE util = CreateFileA("UTIL.C", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (util == INVALID_HANDLE_VALUE) return 4;
    const std::string body = "int twice(int n) { return 2 * n; }\r\n";
    WriteFile(util, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    CloseHandle(util);
    if (!ADDPROJECTFILE("UTIL.C")) return 5;
    sFileLevelOptions* own = AddNewFileLevelOptionsStruct("UTIL.C");
    if (!own) return 5;
    const tagOPTION_SET& set = *roster::Options().current;
    own->source = set.opt.source;
    own->optimize = set.opt.optimize;
    own->codeGen = set.opt.codeGen;
    own->output = set.opt.output;
    own->warningMask = set.opt.warningMask;
    own->debug = set.opt.debug;
    *own->textOptions = set.var;
    own->textOptions->SetText(varopt::kDefines, "UTIL=1");
  }
  // The loop project builds its Java sources with the outside compiler (javac) in every edition.
  if (javaLoop) roster::Options().current->opt.project.projectFlags |= 1u;
  UPDATEPROJECT();
  CHECKMAKEFILEEXISTS();
  UPDATEPROJECT();
  CLOSECURRENTPROJECT(0);
  if (readOnly && !SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY)) return 4;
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
