// The compiler tools run as the build client runs them, through toolhost and the runner: the
// reports of a compile with an error, of a preprocessing run, of a cancelled compile and of a
// command line that names a meaningless switch.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cctools/cctools.h"
#include "pftest.h"
#include "runprogram.h"

namespace cctools {
namespace {

constexpr char kActivity[] = "activity \"Compiling\" \"32-bit C/C++ compiler (host clang)\" \"\" 0\n";
constexpr char kPreActivity[] = "activity \"Preprocessing\" \"32-bit C/C++ compiler (host clang)\" \"\" 0\n";

// Every run but one polls with -y never: how often a running compiler is polled depends on time.
TEST(CompilerToolGoldenTest, ReportsOfTheCompilerRows) {
  if (!FindClang("").ok()) GTEST_SKIP() << "clang-14 is not installed";
  pftest::TempDir dir;
  dir.write("hello.c", "int main(void) {\n  return 0\n}\n");
  dir.write("w.c", "#define TWICE(x) ((x) * 2)\nint w = TWICE(3);\n");
  struct Golden {
    const char* args;
    std::string out;
    int code;
  };
  const Golden goldens[] = {
      {"-y never qn -mn -c -ohello.obj hello.c",
       std::string(kActivity) + "file \"hello.c\" 0\nmessage error \"hello.c\" 2 -1 0 \"expected ';' after return statement\"\n"
                                "result 4 1\n",
       1},
      // The build client hands the whole command text over as one argument.
      {"-y never qnc \"-mn -ml -c -ohello.obj hello.c\"",
       std::string(kActivity) +
           "message warning \"\" -1 -1 0 \"Option -ml (large model) has no meaning for 32-bit programs and is ignored\"\n"
           "file \"hello.c\" 0\nmessage error \"hello.c\" 2 -1 0 \"expected ';' after return statement\"\nresult 4 1\n",
       1},
      {"-y never qpp w.c", std::string(kPreActivity) + "file \"w.c\" 0\noutput \"\\nint w = ((3) * 2);\\n\"\nresult 0 0\n", 0},
      {"-y never qnpp -ow.i w.c", std::string(kPreActivity) + "file \"w.c\" 0\nresult 0 0\n", 0},
      // The runner's cancel flag, and the progress callback's answer, each stop the compiler.
      {"-y never -K qn -c w.c", std::string(kActivity) + "file \"w.c\" 0\nresult 3 3\n", 3},
      {"-y often -k 1 qn -c w.c", std::string(kActivity) + "file \"w.c\" 0\nprogress -1\nresult 4 3\n", 3},
      {"-y never qn -Zz w.c", std::string(kActivity) + "message fatal \"\" -1 -1 0 \"Unknown option -Zz\"\nresult 4 1\n", 1},
  };
  for (const Golden& g : goldens) {
    goldens::Ran ran = goldens::RunProgram("toolhost", g.args, dir.win());
    EXPECT_EQ(ran.out, g.out) << g.args;
    EXPECT_EQ(ran.code, g.code) << g.args;
    EXPECT_EQ(ran.err, "") << g.args;
  }
  EXPECT_EQ(dir.read("w.i"), "\nint w = ((3) * 2);\n");
  EXPECT_FALSE(dir.exists("hello.obj"));
}

// A compile's object is what the system's own object tools read: omfdump takes every record,
// and the debug information travels as segments of their own class.
TEST(CompilerToolGoldenTest, TheObjectIsReadByTheObjectTools) {
  if (!FindClang("").ok()) GTEST_SKIP() << "clang-14 is not installed";
  pftest::TempDir dir;
  dir.write("t.c", "int counter;\nstatic int hidden(int x) { return x * 2; }\nint twice(int x) { return hidden(x) + counter; }\n");
  goldens::Ran ran = goldens::RunProgram("toolhost", "-y never qn -mn -o+time -WA -3 -a8 -g -c -ot.obj t.c", dir.win());
  EXPECT_EQ(ran.out, std::string(kActivity) + "file \"t.c\" 0\nresult 0 0\n");
  ASSERT_TRUE(dir.exists("t.obj"));
  goldens::Ran dump = goldens::RunProgram("omfdump", dir.host("t.obj"));
  EXPECT_EQ(dump.code, 0) << dump.out << dump.err;
  for (const char* record : {"THEADR length 5 \"t.c\"", "\"CODE\"", "\"DWARF\"", "\".debug_info\"", "\".debug_line\"",
                             "PUBDEF32", "LPUBDEF32", "FIXUPP32", "MODEND"})
    EXPECT_NE(dump.out.find(record), std::string::npos) << record << "\n" << dump.out;
}

}  // namespace
}  // namespace cctools

namespace cctools {
namespace {

// The whole road of a console program: compiled by QND with the environment's release and debug
// switches, linked by the linker tool with the runtime, run by pe-run under the emulator.
TEST(CompilerToolGoldenTest, CompiledProgramsLinkAndRun) {
  if (!FindClang("").ok()) GTEST_SKIP() << "clang-14 is not installed";
  if (!FindClang("qemu-i386").ok()) GTEST_SKIP() << "qemu-i386 is not installed";
  namespace fs = std::filesystem;
  const fs::path bin = pftest::ProgramDir();
  if (!fs::exists(bin / "bindtool.so") || !fs::exists(bin / "pe-run") || !fs::exists(bin.parent_path() / "crt32/lib"))
    GTEST_SKIP() << "the linker tool, the runtime or pe-run is not built";
  pftest::TempDir dir;
  dir.write("p.c",
            "#include <stdio.h>\n#include <string.h>\n#include <stdlib.h>\n"
            "struct s { char c; double d; int i; };\n"
            "static int cmp(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }\n"
            "int main(int argc, char** argv) {\n"
            "  int v[5] = {5, 3, 9, 1, 7};\n  char buf[32];\n"
            "  qsort(v, 5, sizeof v[0], cmp);\n"
            "  sprintf(buf, \"%d %d %d %d %d\", v[0], v[1], v[2], v[3], v[4]);\n"
            "  printf(\"%s|%u|%u|%s|%d\\n\", buf, (unsigned)sizeof(struct s), (unsigned)strlen(buf), DEF, argc);\n"
            "  return 4;\n}\n");
  dir.write("q.cpp",
            "#include <stdio.h>\n"
            "struct Shape { virtual ~Shape() {} virtual int area() const = 0; };\n"
            "struct Sq : Shape { int s; explicit Sq(int n) : s(n) {} int area() const override { return s * s; } };\n"
            "struct Count { int n = 0; Count() { n = 41; } ~Count() {} };\n"
            "static Count counter;\n"
            "int main() { Shape* p = new Sq(6); printf(\"%d %d\\n\", p->area(), counter.n + 1); delete p; return 0; }\n");
  struct Case {
    const char* switches;
    const char* linkSwitches;
    const char* source;
    const char* object;
    const char* out;
    int code;
  };
  // The release and debug sets' switches (the debug link asks for CodeView), and byte packing; the
  // structure's size shows the alignment, the line end the runtime's text mode.
  const Case cases[] = {
      {"-mn -o+time -WA -3 -a8 -c -DDEF=\\\"rel\\\"", "/NOI /NT", "p.c", "p.obj", "1 3 5 7 9|24|9|rel|1\r\n", 4},
      {"-mn -o+space -WA -5 -a1 -c -DDEF=\\\"a1\\\"", "/NOI /NT", "p.c", "p.obj", "1 3 5 7 9|13|9|a1|1\r\n", 4},
      {"-mn -C -WA -S -3 -a8 -c -gf -DDEF=\\\"dbg\\\"", "/CO /NOI /NT", "p.c", "p.obj", "1 3 5 7 9|24|9|dbg|1\r\n", 4},
      {"-mn -C -WA -S -3 -a8 -c -gf", "/CO /NOI /NT", "q.cpp", "q.obj", "36 42\r\n", 0},
  };
  for (const Case& c : cases) {
    std::string object = c.object;
    std::string image = object.substr(0, object.size() - 4) + ".exe";
    goldens::Ran compile = goldens::RunProgram("toolhost", std::string("-y never qn ") + c.switches + " -o" + object + " " + c.source,
                                                dir.win());
    ASSERT_EQ(compile.code, 0) << c.switches << "\n" << compile.out;
    goldens::Ran link = goldens::RunProgram(
        "toolhost", std::string("-y never link ") + c.linkSwitches + " /ENTRY:mainCRTStartup " + object + "," + image + ",,KERNEL32.LIB",
        dir.win());
    ASSERT_EQ(link.code, 0) << c.switches << "\n" << link.out;
    pftest::RunOptions inRunFolder;
    inRunFolder.cwd = dir.host();
    inRunFolder.out = dir.host("out.txt");
    const pftest::RunResult ran = pftest::Run({"qemu-i386", (bin / "pe-run").string(), image}, inRunFolder);
    EXPECT_EQ(ran.code, c.code) << c.switches;
    EXPECT_EQ(dir.read("out.txt"), c.out) << c.switches;
  }
}

}  // namespace
}  // namespace cctools

namespace cctools {
namespace {

// The console drivers as the make utility on the command line runs a makefile's CC and CPP.
TEST(CompilerToolGoldenTest, TheConsoleDriversUnderTheMakeUtility) {
  if (!FindClang("").ok()) GTEST_SKIP() << "clang-14 is not installed";
  pftest::TempDir dir;
  dir.write("a.c", "int a(void) {\n  return 1\n}\n");
  dir.write("b.c", "#define B 2\nint b = B;\n");
  dir.write("m.mak",
            "all: b.obj b.lst\n\n"
            "b.obj: b.c\n\tQN -mn -c -ob.obj b.c\n\n"
            "b.lst: b.c\n\tQPP b.c -ob.lst\n\n"
            "bad: a.c\n\tQN -mn -ml -c -oa.obj a.c\n");
  goldens::Ran good = goldens::RunProgram("tinker", "/f m.mak", dir.win());
  EXPECT_EQ(good.code, 0) << good.out << good.err;
  EXPECT_TRUE(dir.exists("b.obj"));
  EXPECT_EQ(dir.read("b.lst"), "\nint b = 2;\n");
  goldens::Ran bad = goldens::RunProgram("tinker", "/f m.mak bad", dir.win());
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.out.find("Option -ml (large model) has no meaning for 32-bit programs and is ignored\n"
                         "a.c(2) : error expected ';' after return statement\n"),
            std::string::npos)
      << bad.out;
  EXPECT_FALSE(dir.exists("a.obj"));
  goldens::Ran listed = goldens::RunProgram("qpp", "b.c", dir.win());
  EXPECT_EQ(listed.code, 0);
  EXPECT_EQ(listed.out, "\nint b = 2;\n");
}

}  // namespace
}  // namespace cctools
