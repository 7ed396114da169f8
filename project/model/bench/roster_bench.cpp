// Benchmark of the project manager on a generated project (4,000 sources, 1,000 compiler
// dependencies, 200 per-file records, 10 sub-projects), at the full size and at half of it so
// that growth can be read off: creating the members, reading the project file back, updating
// with all bits, reading the makefile back, opening the written project again (LOADPROJECT), next to a plain copy of the same makefile bytes and
// the make utility reading it. Run: ninja -C out roster_bench && out/bin/roster_bench
#include <windows.h>

#include <pf/crt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Quiet(const char*, int) {}

struct Figures {
  int members = 0;
  double add = 0, readPrj = 0, update = 0, load = 0, parse = 0, copy = 0, make = 0;
  int loadedMembers = 0;
  long makBytes = 0;
};

Figures Run(int scale, const std::string& folder) {
  Figures f;
  CreateDirectoryA(folder.c_str(), nullptr);
  SetCurrentDirectoryA(folder.c_str());
  SETPROJECTOPTIONS(PTNTEXE, 0);
  char path[MAX_PATH] = "P";
  CREATENEWPROJECT(path, 0, 1, 1, 1, 0);
  int sources = 4000 / scale, deps = 1000 / scale, records = 200 / scale, subs = 10 / scale;
  auto t0 = Clock::now();
  char name[64];
  for (int i = 0; i < sources; ++i) {
    std::snprintf(name, sizeof name, "SRC\\F%05d.CPP", i);
    ADDPROJECTFILE(name);
  }
  for (int i = 0; i < deps; ++i) {
    std::snprintf(name, sizeof name, "INC\\H%05d.H", i);
    if (FILENODE* n = roster::AddMemberItem(name, nullptr)) n->flags |= kNodeCompilerDep;
  }
  for (int i = 0; i < subs; ++i) {
    // Each sub-project is a project file of its own (without members) that the load reads.
    std::snprintf(name, sizeof name, "SUB%d", i);
    CreateDirectoryA(name, nullptr);
    std::snprintf(name, sizeof name, "SUB%d\\S%d.PRJ", i, i);
    if (FILE* sub = pf_fopen(name, "wb")) {
      std::fprintf(sub, "82572\r\n%s%s\r\nS%d.OPN\r\nnovcs\r\nS%d.DEF\r\n2\r\n0\r\n", GETPROJECTDIRECTORY(), name, i, i);
      std::fclose(sub);
    }
    ADDPROJECTFILE(name);
  }
  for (int i = 0; i < records; ++i) {
    char full[MAX_PATH];
    std::snprintf(full, sizeof full, "%sSRC\\F%05d.CPP", GETPROJECTDIRECTORY(), i * 7);
    if (sFileLevelOptions* r = AddNewFileLevelOptionsStruct(full)) r->number = static_cast<int16_t>(i + 1);
  }
  auto t1 = Clock::now();
  f.add = Ms(t0, t1);
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) ++f.members;
  UPDATECURRENTPROJECT(0x1ff);
  t0 = Clock::now();
  UPDATEPROJECT();
  t1 = Clock::now();
  f.update = Ms(t0, t1);
  t0 = Clock::now();
  {
    roster::PrjFileReader r("P.PRJ");
    if (r.ReadHeader())
      for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) {
      }
  }
  t1 = Clock::now();
  f.readPrj = Ms(t0, t1);
  t0 = Clock::now();
  PARSEMAKE("P.MAK");
  t1 = Clock::now();
  f.parse = Ms(t0, t1);
  // A plain copy of the same bytes.
  t0 = Clock::now();
  {
    FILE* in = pf_fopen("P.MAK", "rb");
    FILE* out = pf_fopen("COPY.MAK", "wb");
    char buf[65536];
    std::size_t n;
    while (in && out && (n = std::fread(buf, 1, sizeof buf, in)) > 0) {
      std::fwrite(buf, 1, n, out);
      f.makBytes += static_cast<long>(n);
    }
    if (in) std::fclose(in);
    if (out) std::fclose(out);
  }
  t1 = Clock::now();
  f.copy = Ms(t0, t1);
#ifdef TINKER_EXE
  t0 = Clock::now();
  int rc = std::system("'" TINKER_EXE "' /n /f P.MAK >/dev/null 2>&1");
  t1 = Clock::now();
  f.make = rc == -1 ? -1 : Ms(t0, t1);
#endif
  // The whole project opened again: project file, option file, DEF file and dependency file.
  CLOSECURRENTPROJECT(0);
  char again[MAX_PATH] = "P";
  t0 = Clock::now();
  int loaded = LOADPROJECT(again, 0);
  t1 = Clock::now();
  f.load = loaded ? Ms(t0, t1) : -1;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) ++f.loadedMembers;
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
  SetCurrentDirectoryA("..");
  return f;
}

}  // namespace

// Boxes are answered no and counted; the first one's text is shown.
int g_boxes = 0;
std::string g_firstBox;
int CountBox(const char* text, const char*, UINT) {
  if (g_boxes++ == 0 && text) g_firstBox = text;
  return IDNO;
}

int main() {
  roster::SetStatusHook(Quiet);
  roster::SetBoxHook(CountBox);
  roster::SetErrorViewHook([](const char*, const char*, int, const char*, int) {});
  CreateDirectoryA("roster-bench", nullptr);
  SetCurrentDirectoryA("roster-bench");
  Figures half = Run(2, "half");
  Figures full = Run(1, "full");
  std::printf("%-34s %12s %12s %7s\n", "step (ms)", "half", "full", "ratio");
  auto row = [](const char* what, double a, double b) { std::printf("%-34s %12.1f %12.1f %7.2f\n", what, a, b, a > 0 ? b / a : 0.0); };
  std::printf("%-34s %12d %12d\n", "members", half.members, full.members);
  row("add members and per-file records", half.add, full.add);
  row("UPDATEPROJECT, all bits", half.update, full.update);
  row("project file read back", half.readPrj, full.readPrj);
  row("LOADPROJECT of the written project", half.load, full.load);
  std::printf("%-34s %12d %12d\n", "members after LOADPROJECT", half.loadedMembers, full.loadedMembers);
  row("PARSEMAKE of the makefile (head)", half.parse, full.parse);
  row("plain copy of the makefile", half.copy, full.copy);
#ifdef TINKER_EXE
  row("tinker /n on the makefile", half.make, full.make);
#endif
  std::printf("%-34s %12ld %12ld\n", "makefile bytes", half.makBytes, full.makBytes);
  std::printf("boxes answered no: %d%s%s\n", g_boxes, g_boxes ? ", the first: " : "", g_firstBox.c_str());
  return 0;
}
