// Benchmark of the compiler tool's overhead (not run by ctest):
//   cctools_bench [files] [lines-per-file] [folder]
// Writes `files` generated C sources of about `lines-per-file` lines into a fresh folder, compiles
// each through the tool runner and QND (in this process, as the make tool runs it) and by starting
// clang directly with the same switches, and prints the times and the tool's overhead per compile
// (the average, and the median of the files' differences, which a busy machine disturbs less).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pf/cmdline.h"
#include "runhouse.h"

namespace {

std::string Source(int index, int lines) {
  std::string s = "/* generated source " + std::to_string(index) + " */\n";
  s += "struct rec" + std::to_string(index) + " { int key; long sum; char name[16]; double weight; };\n";
  int n = 0;
  while (static_cast<int>(std::count(s.begin(), s.end(), '\n')) < lines) {
    std::string f = "f" + std::to_string(index) + "_" + std::to_string(n);
    s += "static int " + f + "(struct rec" + std::to_string(index) + " *r, int count) {\n";
    s += "  int i, total = 0;\n";
    s += "  for (i = 0; i < count; ++i) {\n";
    s += "    switch ((r[i].key + " + std::to_string(n) + ") % 5) {\n";
    s += "      case 0: total += r[i].key * 3; break;\n";
    s += "      case 1: total -= (int)r[i].sum; break;\n";
    s += "      case 2: total ^= r[i].name[i % 16]; break;\n";
    s += "      case 3: total += (int)(r[i].weight * 2.5); break;\n";
    s += "      default: total += i; break;\n";
    s += "    }\n";
    s += "    r[i].sum += total;\n";
    s += "  }\n";
    s += "  return total;\n";
    s += "}\n";
    ++n;
  }
  s += "int entry" + std::to_string(index) + "(struct rec" + std::to_string(index) + " *r, int count) {\n  return 0";
  for (int i = 0; i < n; ++i) s += " + f" + std::to_string(index) + "_" + std::to_string(i) + "(r, count)";
  s += ";\n}\n";
  return s;
}

bool WriteText(const std::string& name, const std::string& text) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(f);
  return put == text.size();
}

int Progress(LONG) { return 0; }

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

int RunDirect(const std::string& clang, const std::vector<std::string>& argv) {
  std::string line = pf::JoinCommandLine(argv);
  std::string env = std::string("PATH=/usr/bin:/bin") + '\0' + "LC_ALL=C" + '\0' + '\0';
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(clang.c_str(), line.data(), nullptr, nullptr, FALSE, 0, env.data(), nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 200;
  int lines = argc > 2 ? std::atoi(argv[2]) : 300;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = argc > 3 ? argv[3] : std::string(temp) + "cctools-bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  if (!SetCurrentDirectoryA(folder.c_str())) {
    std::fprintf(stderr, "cannot use the folder %s\n", folder.c_str());
    return 2;
  }
  for (int i = 0; i < files; ++i)
    if (!WriteText("s" + std::to_string(i) + ".c", Source(i, lines))) {
      std::fprintf(stderr, "cannot write the sources\n");
      return 2;
    }
  const char* clangHost = "/usr/bin/clang-14";
  std::string clang = std::string("C:") + clangHost;  // C: is the host's root by default
  for (char& c : clang)
    if (c == '/') c = '\\';

  tToolCallbacks callbacks{};
  callbacks.version = TOOL_CALLBACKS_VERSION;
  callbacks.ReportProgress = &Progress;
  callbacks.YieldMode = yieldNever;
  callbacks.LineReportMode = reportByFile;
  tToolRow* row = _FindDll("qn");
  if (_LoadDll(row) != RUNDLL_OK) {
    std::fprintf(stderr, "QND.DLL cannot be loaded\n");
    return 2;
  }

  // The two roads alternate file by file, so that a change of the machine's load meets both; each
  // file's pair is measured twice and its faster time of each road counts.
  std::vector<double> toolTimes(files, 1e30), directTimes(files, 1e30);
  int toolFailures = 0, directFailures = 0;
  for (int pass = 0; pass < 2; ++pass) {
    toolFailures = directFailures = 0;
    for (int i = 0; i < files; ++i) {
      std::string name = "s" + std::to_string(i);
      std::string text = "-mn -o+time -WA -3 -a8 -c -o" + name + ".obj " + name + ".c";
      std::string word = "qn";
      char* args[] = {word.data(), text.data(), nullptr};
      auto t0 = std::chrono::steady_clock::now();
      if (_RunDll(row, 2, args, &callbacks) != RUNDLL_OK) ++toolFailures;
      toolTimes[i] = std::min(toolTimes[i], Seconds(t0));

      std::vector<std::string> a = {clangHost, "--target=i686-pc-windows-msvc", "-c", "-nostdlibinc",
                                    "-fno-color-diagnostics", "-fno-caret-diagnostics",
                                    "-mno-incremental-linker-compatible", "-x", "c", "-march=i386",
                                    "-fpack-struct=8", "-O2", "-MD", "-MF", name + ".d", "-o", name + ".o", name + ".c"};
      t0 = std::chrono::steady_clock::now();
      if (RunDirect(clang, a) != 0) ++directFailures;
      directTimes[i] = std::min(directTimes[i], Seconds(t0));
    }
  }
  double tool = 0, direct = 0;
  std::vector<double> differences;
  for (int i = 0; i < files; ++i) {
    tool += toolTimes[i];
    direct += directTimes[i];
    differences.push_back(toolTimes[i] - directTimes[i]);
  }
  std::sort(differences.begin(), differences.end());
  double median = differences[differences.size() / 2];
  std::printf("files %d, lines per file %d\n", files, lines);
  std::printf("through the runner and QND: %.3f s (%d failed)\n", tool, toolFailures);
  std::printf("clang started directly:      %.3f s (%d failed)\n", direct, directFailures);
  std::printf("overhead per compile: %.2f ms on average (%.1f %%), median %.2f ms (%.1f %% of the median compile)\n",
              (tool - direct) * 1000.0 / files, (tool - direct) * 100.0 / direct, median * 1000.0,
              median * 100.0 / (direct / files));
  return 0;
}
