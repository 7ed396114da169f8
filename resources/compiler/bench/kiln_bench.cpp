// Benchmark: compiles a generated script of about 4.5 MB (a large header of #defines, thousands of
// dialogs, menus and string tables) with our compiler and, when installed, with llvm-rc and
// windres, and prints the times side by side with their ratios.
//   kiln_bench [work-folder]     (run from the build's bin folder; keeps the generated files)
#include <windows.h>

#include <unistd.h>  // chdir: the work folder as the host names it

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Returns the script text and writes its header, bench.h, into the current folder, so main must
// enter the work folder before calling it. The target counts header and script together; the size
// is tested between whole blocks, so the result ends at or just past it.
std::string Generate(size_t target) {
  std::ostringstream h, s;
  h << "// generated identifiers\n";
  for (int i = 0; i < 20000; i++) h << "#define IDC_CONTROL_" << i << " " << (1000 + i) << "\n";
  s << "#include \"bench.h\"\n";
  int n = 0;
  while (static_cast<size_t>(s.tellp()) + static_cast<size_t>(h.tellp()) < target) {
    // The dialog and the menu of a block share this ID, which is no clash because resources are
    // told apart by type as well as by name.
    int id = 100 + n;
    s << id << " DIALOG 0, 0, 200, 120\nSTYLE 0x80C80000\nCAPTION \"Dialog " << n << "\"\nFONT 8, \"Helv\"\nBEGIN\n";
    for (int c = 0; c < 8; c++) {
      // Wraps so that only names defined in bench.h are used: block 2499 ends with k = 19999,
      // whose edit control takes (k + 1) % 20000 = 0, and block 2500 starts again at 0.
      int k = (n * 8 + c) % 20000;
      s << "  LTEXT \"Label " << c << "\", IDC_CONTROL_" << k << ", 4, " << (4 + c * 12) << ", 60, 8\n";
      s << "  EDITTEXT IDC_CONTROL_" << (k + 1) % 20000 << ", 70, " << (4 + c * 12) << ", 100, 12\n";
    }
    s << "  DEFPUSHBUTTON \"OK\", 1, 140, 100, 50, 14\nEND\n\n";
    s << id << " MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n";
    for (int m = 0; m < 6; m++) s << "    MENUITEM \"Item " << m << "\", " << (5000 + m) << "\n";
    s << "  END\nEND\n\n";
    s << "STRINGTABLE\nBEGIN\n";
    // Eight strings a block fill half of a 16-string bundle, so blocks 0 (IDs 0 to 7) and 1 (8 to
    // 15) must be merged into one.
    for (int t = 0; t < 8; t++) s << "  " << (n * 8 + t) % 60000 << ", \"String number " << n * 8 + t << "\"\n";
    s << "END\n\n";
    n++;
  }
  // The temporary stream is closed at the end of this statement, so the header is complete on disk
  // before a compiler reads it.
  std::ofstream(std::string("bench.h")) << h.str();
  return s.str();
}

// Wall-clock seconds, including the start of the shell, or -1 when the command exits with anything
// but 0.
double Run(const std::string& cmd) {
  auto t0 = std::chrono::steady_clock::now();
  int r = std::system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (r != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  char self[4096];
  DWORD len = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string winSelf(self, len);
  std::string binWin = winSelf.substr(0, winSelf.rfind('\\'));
  // Dropping the drive and turning the slashes gives the path for the shell: C:\b\bin becomes
  // /b/bin.
  std::string bin = binWin.substr(2);
  for (char& c : bin)
    if (c == '\\') c = '/';
  std::string work = argc > 1 ? argv[1] : "/tmp/kiln_bench";
  std::system(("mkdir -p '" + work + "'").c_str());
  if (_chdir(("C:" + work).c_str()) != 0 && chdir(work.c_str()) != 0) {
    fprintf(stderr, "cannot enter %s\n", work.c_str());
    return 2;
  }
  std::string script = Generate(4500000);
  std::ofstream(std::string("bench.rc")) << script;
  // Opened at the end, so tellg gives each file's size.
  std::ifstream a("bench.rc", std::ios::ate), b("bench.h", std::ios::ate);
  printf("script: %s/bench.rc, %ld bytes with its header\n", work.c_str(), static_cast<long>(a.tellg() + b.tellg()));
  std::string winWork = "C:" + work;
  for (char& c : winWork)
    if (c == '/') c = '\\';
  // The single quotes keep the shell from taking the backslashes as escapes.
  double ours = Run("'" + bin + "/kilnc' -32 '-o" + winWork + "\\ours.res' '" + winWork + "\\bench.rc'");
  // -2 marks a tool that is not installed, apart from Run's -1 for a failure.
  double llvm = std::system("command -v llvm-rc >/dev/null 2>&1") == 0 ? Run("llvm-rc /fo llvm.res bench.rc >/dev/null 2>&1") : -2;
  double windres = (std::system("command -v i686-w64-mingw32-windres >/dev/null 2>&1") == 0 &&
                    std::system("command -v cpp >/dev/null 2>&1") == 0)
                       ? Run("i686-w64-mingw32-windres --preprocessor=cpp -O res bench.rc -o windres.res >/dev/null 2>&1")
                       : -2;
  auto show = [&](const char* name, double t) {
    // Must be tested before t < 0, which -2 also meets.
    if (t == -2) printf("%-8s not installed\n", name);
    else if (t < 0) printf("%-8s failed\n", name);
    else if (ours > 0) printf("%-8s %8.3f s   ratio to ours %6.2f\n", name, t, t / ours);
    else printf("%-8s %8.3f s\n", name, t);
  };
  show("ours", ours);
  show("llvm-rc", llvm);
  show("windres", windres);
  // Only our own compiler's failure fails the benchmark.
  return ours < 0 ? 1 : 0;
}
