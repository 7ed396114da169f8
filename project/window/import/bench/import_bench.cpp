// Benchmark of the NMAKE-style import: a generated new-layout makefile of 5,000 sources (1,000 of
// them with their own compiler switches) imported fully, against the make tool reading a makefile
// of the same size; then a Borland makefile of 200 targets (two sources each) imported fully, against
// the make tool reading one of as many rules. Run by hand: import_bench [sources] [with own
// switches] [Borland targets].
#include <windows.h>

#include <pf/crt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace importbench {
void Quiet(const char*, int) {}
void QuietView(const char*, const char*, int, const char*, int) {}
// Answers OK to each box, so an import that asks a question goes on at once instead of stopping
// the run.
int QuietBox(const char*, const char*, UINT) { return IDOK; }
}  // namespace importbench

int main(int argc, char** argv) {
  // std::atoi gives 0 for text that is no number, so a mistyped count makes an empty run rather
  // than an error.
  int sources = argc > 1 ? std::atoi(argv[1]) : 5000;
  int own = argc > 2 ? std::atoi(argv[2]) : 1000;
  roster::SetStatusHook(importbench::Quiet);
  roster::SetErrorViewHook(importbench::QuietView);
  roster::SetBoxHook(importbench::QuietBox);
  // The configuration named by CFG has to match the string in both !IF lines, since the second
  // block holds the default switches that the sources share.
  std::string mak =
      "# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00\n"
      "# TARGTYPE \"Win32 (x86) Application\" 0x0101\nCFG=b - Win32 Debug\n"
      "!IF \"$(CFG)\" != \"b - Win32 Debug\"\n!MESSAGE \"b - Win32 Debug\" (based on \"Win32 (x86) Application\")\n!MESSAGE \n!ENDIF\n"
      "!IF  \"$(CFG)\" == \"b - Win32 Debug\"\n# PROP Use_Debug_Libraries 1\n"
      "CPP_PROJ=/nologo /MLd /W3 /Zi /Od /D \"WIN32\" /D \"_DEBUG\" /c\nLINK32_FLAGS=kernel32.lib mylib.lib /machine:I386\n!ENDIF\n";
  std::string plain;
  // Both makefiles grow in the same loop, so they describe the same sources. Source 42 becomes
  // s00042.cpp in each, and only the first `own` sources get an extra switch line in the foreign
  // one.
  for (int i = 0; i < sources; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "SOURCE=.\\s%05d.cpp\n\"$(INTDIR)\\s%05d.obj\" : $(SOURCE) \"$(INTDIR)\"\n", i, i);
    mak += line;
    if (i < own) mak += "# ADD CPP /O2 /Zp8\n";
    std::snprintf(line, sizeof line, "s%05d.obj: s%05d.cpp\n\tcl /c s%05d.cpp\n", i, i, i);
    plain += line;
  }
  std::string all = "all:";
  // Adding 100000 and cutting the first digit pads the number as %05d does: 42 gives 100042, then
  // 00042. The two forms agree for numbers below 100000.
  for (int i = 0; i < sources; ++i) all += " s" + std::to_string(100000 + i).substr(1) + ".obj";
  // The rule for all goes first because make builds the first target when none is named on the
  // command line.
  plain = all + "\n" + plain;
  FILE* f = pf_fopen("bench.mak", "wb");
  std::fwrite(mak.data(), 1, mak.size(), f);
  std::fclose(f);
  f = pf_fopen("plain.mak", "wb");
  std::fwrite(plain.data(), 1, plain.size(), f);
  std::fclose(f);
  // Each source named in the makefile gets an empty file on disk, made before the clock starts.
  for (int i = 0; i < sources; ++i) {
    FILE* s = pf_fopen(("s" + std::to_string(100000 + i).substr(1) + ".cpp").c_str(), "wb");
    if (s) std::fclose(s);
  }
  char path[MAX_PATH] = "B.PRJ";
  CREATENEWPROJECT(path, 0, 1, 1, 1, 0);
  // The clock starts after the files are written and the project is created, so only the import
  // itself is measured.
  auto t0 = std::chrono::steady_clock::now();
  // Mode 1 makes Load pass 1 to parseMSMake as its full flag. A result of 0 means failure, after
  // which Load has closed the project.
  int r = loadMSProject("bench.mak", 1, "B.PRJ");
  auto t1 = std::chrono::steady_clock::now();
  int members = 0;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) ++members;
  std::printf("import of %d sources (%d with own switches): result %d, %d members, %.3f s\n", sources, own, r, members,
              std::chrono::duration<double>(t1 - t0).count());
#ifdef TINKER_EXE
  t0 = std::chrono::steady_clock::now();
  // TINKER_EXE has to be a string literal, as it is joined to its neighbours at compile time. The
  // time includes starting the shell and the tool, and the tool's output is discarded.
  int rc = std::system("'" TINKER_EXE "' /n /f plain.mak >/dev/null 2>&1");
  t1 = std::chrono::steady_clock::now();
  std::printf("make tool reading a makefile of %d rules: exit %d, %.3f s\n", sources, rc, std::chrono::duration<double>(t1 - t0).count());
#endif
  int targets = argc > 3 ? std::atoi(argv[3]) : 200;
  std::string bc = "#\n# Borland C++ IDE generated makefile\n#\n.AUTODEPEND\n\nIDE_LFLAGS32 = -LC:\\BC5\\LIB\n";
  std::string top = "Dep_bb = \\\n", rules, bcPlain = "all:";
  for (int t = 0; t < targets; ++t) {
    char n[16];
    std::snprintf(n, sizeof n, "t%03d", t);
    std::string name = n;
    // The target's name is part of both macro names, for example CEAT_t007dexe and LEAT_t007dexe,
    // and the rules below must spell them the same way.
    bc += "CEAT_" + name + "dexe = -DT" + name + " -a4\nLEAT_" + name + "dexe = -Tpe -c mylib\n";
    // Each entry but the last ends in a backslash that continues the Dep_bb list; the last ends
    // the macro.
    top += "   " + name + ".exe" + (t + 1 < targets ? "\\\n" : "\n");
    // The text between the two bars is an inline response file, so the closing bar has to stand at
    // the start of its own line.
    rules += name + ".exe : " + name + "a.obj " + name + "b.obj\n  $(TLINK32) @&&|\n /v $(IDE_LFLAGS32) $(LEAT_" + name + "dexe) +\n" +
             name + "a.obj+\n" + name + "b.obj\n|\n";
    bcPlain += " " + name + ".exe";
    for (const char* part : {"a", "b"}) {
      std::string src = name + part;
      rules += src + ".obj : " + src + ".cpp\n  $(BCC32) -c @&&|\n $(CEAT_" + name + "dexe) -o$@ " + src + ".cpp\n|\n";
      FILE* s = pf_fopen((src + ".cpp").c_str(), "wb");
      if (s) std::fclose(s);
    }
  }
  // The macros come first, then the Dep_bb list, the top target that uses it, the target rules and
  // last the configuration file's rule.
  bc += "\n" + top + "\nbb : BccW32.cfg $(Dep_bb)\n  echo MakeNode\n\n" + rules + "\nBccW32.cfg :\n   Copy &&|\n-w\n-v\n| $@\n";
  // The plain file repeats the same graph with one link rule and two compile rules per target, so
  // 200 targets give 600 rules besides all.
  std::string plainRules;
  for (int t = 0; t < targets; ++t) {
    char n[16];
    std::snprintf(n, sizeof n, "t%03d", t);
    plainRules += std::string(n) + ".exe: " + n + "a.obj " + n + "b.obj\n\tlink " + n + "a.obj " + n + "b.obj\n";
    for (const char* part : {"a", "b"}) plainRules += std::string(n) + part + ".obj: " + n + part + ".cpp\n\tcc -c " + n + part + ".cpp\n";
  }
  bcPlain += "\n" + plainRules;
  f = pf_fopen("borland.mak", "wb");
  std::fwrite(bc.data(), 1, bc.size(), f);
  std::fclose(f);
  f = pf_fopen("plainbc.mak", "wb");
  std::fwrite(bcPlain.data(), 1, bcPlain.size(), f);
  std::fclose(f);
  char bpath[MAX_PATH] = "BB.PRJ";
  CREATENEWPROJECT(bpath, 0, 1, 1, 1, 0);
  t0 = std::chrono::steady_clock::now();
  r = loadBCProject("borland.mak", 1, "BB.PRJ");
  t1 = std::chrono::steady_clock::now();
  members = 0;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) ++members;
  std::printf("Borland import of %d targets: result %d, %d sub-projects and members, %.3f s\n", targets, r, members,
              std::chrono::duration<double>(t1 - t0).count());
#ifdef TINKER_EXE
  t0 = std::chrono::steady_clock::now();
  rc = std::system("'" TINKER_EXE "' /n /f plainbc.mak >/dev/null 2>&1");
  t1 = std::chrono::steady_clock::now();
  std::printf("make tool reading a makefile of %d targets: exit %d, %.3f s\n", targets, rc, std::chrono::duration<double>(t1 - t0).count());
#endif
  // The exit code is 0 even when an import fails; the printed result and member count have to be
  // read.
  return 0;
}
