// Real runs of the host's clang through the library: a source with an error and one without, the
// include path, preprocessing, response files, the argument vector and environment clang gets,
// and a cancelled compile. Skipped when clang is not installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cctools/cctools.h"
#include "omfconv.h"
#include "pftest.h"

namespace cctools {
namespace {

// One message as the host received it, kept so that a test can check its type, place and text
// separately.
struct Seen {
  tToolMsgType type;
  std::string file;
  long line;
  std::string text;
};

// A host that records what the tool reports instead of showing it. Nothing is cleared between
// runs, so a test that runs the tool again assigns a fresh TestHost first; otherwise the messages,
// files and output of both runs would mix.
class TestHost : public Host {
 public:
  void Message(tToolMsgType type, const std::string& file, long line, const std::string& text) override {
    messages.push_back({type, file, line, text});
  }
  void Output(const std::string& text) override { output += text; }
  // Name and level are joined into one string, so "hello.c:0" is the source itself and a header it
  // includes shows as level 1. Whole lists can then be compared in one step.
  void File(const std::string& name, int level) override { files.push_back(name + ":" + std::to_string(level)); }
  bool Cancelled() override {
    ++polls;
    // Zero in cancelAt means the run is not cancelled; with 3, the third poll and those after it
    // answer true.
    return cancelAt > 0 && polls >= cancelAt;
  }
  std::string Errors() const {
    std::string all;
    // Each error becomes "file(line): text" and a newline. A message that belongs to no source has
    // an empty file and line -1, which is why such errors begin with "(-1): " in the tests below.
    for (const Seen& m : messages)
      if (m.type == eMsgError || m.type == eMsgFatalError) all += m.file + "(" + std::to_string(m.line) + "): " + m.text + "\n";
    return all;
  }
  std::vector<Seen> messages;
  std::vector<std::string> files;
  std::string output;
  int polls = 0;
  int cancelAt = 0;
};

// Gives each test a temporary folder as its current folder, with a small runtime include folder
// and a separate folder for the tool's temporary files. Relative names in the tests depend on that
// current folder, which belongs to the whole process, so TearDown has to put the old one back.
class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto clang = FindClang("");
    if (!clang) GTEST_SKIP() << "clang-14 is not installed: " << clang.error().message;
    char here[MAX_PATH];
    GetCurrentDirectoryA(sizeof here, here);
    // A filled start_ tells TearDown that there is a folder to return to; after a skip above it is
    // still empty and the current folder is left alone.
    start_ = here;
    dir_.mkdir("tmp");
    // RT_VALUE exists only in this header, so a test that sees 42 knows the runtime folder was
    // searched.
    dir_.write("crt/include/rt.h", "#define RT_VALUE 42\n");
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.win().c_str()));
    setup_.clang = *clang;
    setup_.runtimeInclude = dir_.win("crt\\include");
    setup_.tempFolder = dir_.win("tmp");
  }
  void TearDown() override {
    if (!start_.empty()) SetCurrentDirectoryA(start_.c_str());
  }
  int Run(ToolKind kind, std::vector<std::string> args) { return RunTool(kind, args, setup_, host_); }
  bool TempIsEmpty() const { return std::filesystem::is_empty(dir_.host("tmp")); }

  pftest::TempDir dir_;
  std::string start_;
  cctools::Setup setup_;
  TestHost host_;
};

TEST_F(CompileTest, ASourceWithAnErrorGivesItsMessageAtTheLineAndNoObject) {
  dir_.write("hello.c", "#include <rt.h>\nint f(int x) { return x + ; }\nint g(void) { int y; return RT_VALUE; }\n");
  // An object left from before must not survive the failed run, where a build could take it for
  // the result of this source.
  dir_.write("hello.obj", "an object of an earlier compile");
  EXPECT_EQ(Run(ToolKind::kCompile, {"-mn", "-w-", "-c", "-ohello.obj", "hello.c"}), 1);
  ASSERT_FALSE(host_.messages.empty());
  bool error = false, warning = false;
  for (const Seen& m : host_.messages) {
    if (m.type == eMsgError) {
      error = true;
      EXPECT_EQ(m.file, "hello.c") << "the name as the command line gave it";
      EXPECT_EQ(m.line, 2);
      EXPECT_EQ(m.text, "expected expression");
    }
    if (m.type == eMsgWarning) {
      warning = true;
      EXPECT_EQ(m.file, "hello.c");
      EXPECT_EQ(m.line, 3);
      EXPECT_NE(m.text.find("unused variable 'y'"), std::string::npos) << m.text;
    }
  }
  EXPECT_TRUE(error);
  EXPECT_TRUE(warning) << "-w- turns the warnings on";
  EXPECT_FALSE(dir_.exists("hello.obj")) << "a failed compile leaves no stale object";
  ASSERT_GE(host_.files.size(), 2u);
  EXPECT_EQ(host_.files[0], "hello.c:0");
  EXPECT_EQ(host_.files[1], setup_.runtimeInclude + "\\rt.h:1");
  EXPECT_TRUE(TempIsEmpty()) << "the run's temporary files are gone";
}

TEST_F(CompileTest, AGoodSourceGivesAnOmfObject) {
  dir_.write("src/Good.C", "#include \"loc.h\"\nint twice(int x) { return LOCAL * x; }\n");
  dir_.write("src/loc.h", "#define LOCAL 2\n");
  // Another case in the name than on the disk, and the object named by default.
  int rc = Run(ToolKind::kCompile, {"-mn", "-o+time", "-WA", "-3", "-a8", "-c", "-g", "SRC\\GOOD.C"});
  // The source keeps the spelling of the command line, while the header found beside it is
  // reported with the names on the disk. This is checked before the possible skip below, so it is
  // tested even when no object can be made.
  EXPECT_EQ(host_.files, (std::vector<std::string>{"SRC\\GOOD.C:0", "src\\loc.h:1"}));
  if (rc != 0 && host_.Errors().find("conversion is not built yet") != std::string::npos)
    GTEST_SKIP() << "the object converter is not built yet: " << host_.Errors();
  ASSERT_EQ(rc, 0) << host_.Errors();
  // Without -o the object takes the source's base name and lands in the current folder, not in
  // SRC.
  std::string object = dir_.read("GOOD.obj");
  std::vector<std::uint8_t> bytes(object.begin(), object.end());
  EXPECT_EQ(omfconv::Classify(bytes), omfconv::FileKind::kOmfObject);
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(CompileTest, HostHeadersNeverLeakIn) {
  // The header exists on many hosts, but only the runtime folder and clang's own headers may serve
  // this compile, so the include has to fail.
  dir_.write("leak.c", "#include <stdio.h>\n");
  EXPECT_EQ(Run(ToolKind::kCompile, {"-c", "leak.c"}), 1);
  EXPECT_NE(host_.Errors().find("leak.c(1): 'stdio.h' file not found"), std::string::npos) << host_.Errors();
  // clang's own freestanding headers are there, and are no dependencies of the project.
  host_ = TestHost{};
  dir_.write("free.c", "#include <stddef.h>\n#include <stdarg.h>\n#include <rt.h>\nsize_t n = sizeof(va_list);\n");
  EXPECT_EQ(Run(ToolKind::kPreprocess, {"free.c"}), 0) << host_.Errors();
  host_ = TestHost{};
  EXPECT_EQ(Run(ToolKind::kCompile, {"-c", "free.c"}), 0) << host_.Errors();
  // The list is compared whole: stddef.h and stdarg.h were read too, and would show up here if
  // they counted as dependencies.
  EXPECT_EQ(host_.files, (std::vector<std::string>{"free.c:0", setup_.runtimeInclude + "\\rt.h:1"}));
}

TEST_F(CompileTest, PreprocessingWithTheIncludeOrderAndAResponseFile) {
  dir_.mkdir("user");
  dir_.mkdir("env");
  // Each copy of which.h declares a different name, so the output tells which folder won. The file
  // envonly.h exists only in the INCLUDE folder, which proves that folder is still searched after
  // the user's.
  dir_.write("user/which.h", "int from_user;\n");
  dir_.write("env/which.h", "int from_include_variable;\n");
  dir_.write("env/envonly.h", "int from_env_only;\n");
  dir_.write("crt/include/which.h", "int from_runtime;\n");
  dir_.write("p.c", "#include <which.h>\n#include <envonly.h>\n#include <rt.h>\n/* kept */ int v = VALUE + RT_VALUE;\n");
  // The response file has carriage returns at its line ends and several words on one line, so both
  // kinds of separator are exercised. -EC keeps the comment that is looked for below, and -op.i
  // names the output.
  dir_.write("args.rsp", "-DVALUE=7\r\n-Iuser\r\n-EC p.c -op.i\r\n");
  setup_.includeVariable = dir_.win("env");
  EXPECT_EQ(Run(ToolKind::kPreprocess, {"@args.rsp"}), 0) << host_.Errors();
  std::string text = dir_.read("p.i");
  EXPECT_NE(text.find("int from_user;"), std::string::npos) << text;
  EXPECT_EQ(text.find("from_include_variable"), std::string::npos) << "the user's -I comes first";
  EXPECT_NE(text.find("int from_env_only;"), std::string::npos) << "then INCLUDE";
  // VALUE is 7 from the response file and RT_VALUE is 42 from rt.h; finding both expanded next to
  // the comment checks three settings at once.
  EXPECT_NE(text.find("/* kept */ int v = 7 + 42;"), std::string::npos) << text;
  EXPECT_EQ(text.find("# 1 "), std::string::npos) << "no line markers without -EL";
  EXPECT_TRUE(host_.output.empty());

  // Without -o the text is the tool's output; -EL keeps the line markers.
  host_ = TestHost{};
  EXPECT_EQ(Run(ToolKind::kPreprocess, {"-EL", "-DVALUE=1", "-Iuser", "p.c"}), 0) << host_.Errors();
  EXPECT_NE(host_.output.find("int v = 1 + 42;"), std::string::npos) << host_.output;
  EXPECT_NE(host_.output.find("# 1 \"p.c\""), std::string::npos) << host_.output;

  // A response file that cannot be read, and one that names itself.
  host_ = TestHost{};
  EXPECT_EQ(Run(ToolKind::kPreprocess, {"@missing.rsp"}), 1);
  EXPECT_EQ(host_.Errors(), "(-1): Cannot open response file missing.rsp\n");
  // A file that names itself would be expanded without end, so the tool has to stop at a depth
  // limit and report it.
  dir_.write("loop.rsp", "@loop.rsp");
  host_ = TestHost{};
  EXPECT_EQ(Run(ToolKind::kPreprocess, {"@loop.rsp"}), 1);
  EXPECT_EQ(host_.Errors(), "(-1): Response files nested too deeply at loop.rsp\n");
}

TEST_F(CompileTest, MeaninglessSwitchesAreNamedOnceAndBadOnesStopTheRun) {
  dir_.write("w.c", "int w;\n");
  EXPECT_EQ(Run(ToolKind::kPreprocess, {"-ml", "-ml", "-b", "-ow.i", "w.c"}), 0) << host_.Errors();
  std::vector<std::string> warnings;
  for (const Seen& m : host_.messages)
    if (m.type == eMsgWarning) warnings.push_back(m.text);
  // Comparing the whole list checks the order, that the second -ml adds nothing, and that no other
  // warning appears.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Option -ml (large model) has no meaning for 32-bit programs and is ignored",
                          "Option -b (browse information) has no meaning for 32-bit programs and is ignored"}));
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Each command line has a single mistake. The full error text is compared, so a second message
  // after the first would fail the case as well.
  const Case cases[] = {
      {{"-Q", "w.c"}, "(-1): Unknown option -Q\n"},
      {{"-c"}, "(-1): No source file given\n"},
      {{"-oa.obj", "w.c", "w.c"}, "(-1): One output file named for 2 source files\n"},
      {{"-c", "w.asm"}, "(-1): Assembler sources are not compiled by this compiler: w.asm\n"},
      {{"-c", "w.pas"}, "(-1): Not a C or C++ source: w.pas\n"},
      {{"-HF", "-ow.sym", "w.c"}, "(-1): Not a header: w.c\n"},
  };
  for (const Case& c : cases) {
    host_ = TestHost{};
    EXPECT_EQ(Run(ToolKind::kCompile, c.args), 1) << c.error;
    EXPECT_EQ(host_.Errors(), c.error);
  }
}

// -HF makes the precompiled header (and, with -o beside a named one, the object of what the header
// defines); -H then starts a C++ source that begins with that header from it, found in the -HD
// folder or the current one. A C source, a source beginning otherwise, and a header changed since
// are compiled from the text. Every compile gives the same result either way.
TEST_F(CompileTest, PrecompiledHeadersAreMadeAndUsed) {
  // The real compiler behind a wrapper that writes down each run's arguments.
  const std::string real = setup_.clang;
  // The wrapper appends the arguments of one run as a single line, separated by spaces, then
  // becomes the real compiler. A switch and its value can therefore be searched for as one piece
  // of text.
  std::string script = dir_.write("logclang", "#!/bin/sh\nprintf '%s ' \"$@\" >> runs.txt\necho >> runs.txt\nexec '" + real + "' \"$@\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  setup_.clang = script;
  dir_.write("pch.h", "#pragma once\n#define PCH_VALUE 7\nstruct Made { int v; };\ninline int Twice(int x) { return 2 * x; }\nint fromHeader = 3;\n");
  dir_.write("a.cpp", "// uses the header\n\n#include \"pch.h\"\nint Use() { Made m{PCH_VALUE}; return Twice(m.v) + fromHeader; }\n");
  dir_.write("b.c", "#include \"pch.h\"\nint UseC(void) { return PCH_VALUE; }\n");
  dir_.write("c.cpp", "#define FIRST 1\n#include \"pch.h\"\nint UseToo() { return PCH_VALUE; }\n");
  dir_.mkdir("syms");
  ASSERT_EQ(Run(ToolKind::kCompile, {"-cpp", "-c", "-H", "-HO-", "-HFsyms\\pch.SYM", "-osyms\\pch.PCO", "pch.h"}), 0)
      << host_.Errors();
  // Clang begins its precompiled header files with these four characters.
  EXPECT_EQ(dir_.read("syms/pch.SYM").substr(0, 4), "CPCH");
  std::string pco = dir_.read("syms/pch.PCO");
  EXPECT_EQ(omfconv::Classify(std::vector<std::uint8_t>(pco.begin(), pco.end())), omfconv::FileKind::kOmfObject);
  EXPECT_NE(pco.find("fromHeader"), std::string::npos) << "the object holds what the header defines";
  EXPECT_EQ(host_.files, (std::vector<std::string>{"pch.h:0"}));
  // -HF alone: the -o file is the precompiled header, no object.
  ASSERT_EQ(Run(ToolKind::kCompile, {"-cpp", "-c", "-HF", "-opch.sym", "pch.h"}), 0) << host_.Errors();
  EXPECT_EQ(dir_.read("pch.sym").substr(0, 4), "CPCH");
  EXPECT_FALSE(dir_.exists("pch.obj"));

  struct Case {
    std::vector<std::string> args;
    // Whether clang should be handed the precompiled header; each case has to compile without an
    // error either way.
    bool fromPch;
  };
  const Case cases[] = {
      {{"-c", "-H", "-HDsyms", "-oa.obj", "a.cpp"}, true},
      {{"-c", "-H", "-HD\"syms\\\"", "-oa.obj", "a.cpp"}, true},
      {{"-c", "-oa.obj", "a.cpp"}, false},             // without -H
      {{"-c", "-H", "-oa.obj", "a.cpp"}, false},       // not in the current folder: there is no pch.SYM
      {{"-c", "-H", "-HDsyms", "-ob.obj", "b.c"}, false},   // C: the header was made as C++
      {{"-c", "-H", "-HDsyms", "-oc.obj", "c.cpp"}, false}, // begins with a definition
  };
  for (const Case& c : cases) {
    // Index 2 is valid because each case has at least three arguments.
    SCOPED_TRACE(c.args.back() + " " + c.args[2]);
    // The wrapper only appends, so the log is emptied before each run; otherwise an -include-pch
    // from an earlier case would still be found.
    dir_.write("runs.txt", "");
    host_ = TestHost{};
    ASSERT_EQ(Run(ToolKind::kCompile, c.args), 0) << host_.Errors();
    EXPECT_EQ(dir_.read("runs.txt").find("-include-pch syms/pch.SYM") != std::string::npos, c.fromPch) << dir_.read("runs.txt");
    EXPECT_TRUE(std::find(host_.files.begin(), host_.files.end(), "pch.h:1") != host_.files.end())
        << "the header stays a dependency of the source";
  }
  // A header changed after its precompiled form: the text is compiled.
  std::filesystem::last_write_time(dir_.host("pch.h"),
                                   std::filesystem::last_write_time(dir_.host("syms/pch.SYM")) + std::chrono::seconds(5));
  // The header's time was set five seconds past that of the precompiled file, so the comparison
  // does not hang on how finely the file system stores times. These arguments are the ones that
  // used the precompiled header above, which leaves the time as the reason for the change.
  dir_.write("runs.txt", "");
  ASSERT_EQ(Run(ToolKind::kCompile, {"-c", "-H", "-HDsyms", "-oa.obj", "a.cpp"}), 0) << host_.Errors();
  EXPECT_EQ(dir_.read("runs.txt").find("-include-pch"), std::string::npos);
  // A header that fails leaves no precompiled header, not even an older one.
  dir_.write("bad.h", "int broken(;\n");
  // The planted file makes the check below meaningful: without it, a run that never touched the
  // name would pass too.
  dir_.write("syms/bad.SYM", "older");
  EXPECT_EQ(Run(ToolKind::kCompile, {"-cpp", "-c", "-HFsyms\\bad.SYM", "-osyms\\bad.PCO", "bad.h"}), 1);
  EXPECT_FALSE(dir_.exists("syms/bad.SYM"));
  EXPECT_FALSE(dir_.exists("syms/bad.PCO"));
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(CompileTest, ClangGetsAnArgumentVectorAndAnEnvironmentOfItsOwn) {
  // A stand-in compiler that writes down its arguments and environment.
  std::string script = dir_.write("fakeclang", "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\nenv > env.txt\nexit 3\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  setup_.clang = script;
  setup_.includeVariable = "";
  dir_.write("a b.c", "int x;\n");
  dir_.mkdir("my inc");
  EXPECT_EQ(Run(ToolKind::kCompile, {"-c", "-DQ=$(touch pwned)", "-Imy inc", "-3", "-g", "a b.c"}), 1);
  std::string args = dir_.read("args.txt");
  std::vector<std::string> argv;
  std::istringstream in(args);
  for (std::string line; std::getline(in, line);) argv.push_back(line);
  // The checks below index argv and take its last element, so a short list has to end the test
  // here.
  ASSERT_GE(argv.size(), 10u) << args;
  EXPECT_EQ(argv[0], "--target=i686-pc-windows-msvc");
  EXPECT_EQ(argv[1], "-c");
  auto has = [&](const std::string& a) { return std::find(argv.begin(), argv.end(), a) != argv.end(); };
  EXPECT_TRUE(has("-nostdlibinc"));
  EXPECT_TRUE(has("-march=i386"));
  EXPECT_TRUE(has("-gdwarf-4"));
  // If a shell read this argument, it would run the command inside the parentheses and create the
  // file pwned, whose absence is checked below.
  EXPECT_TRUE(has("-DQ=$(touch pwned)")) << "a macro value is one argument, never shell text";
  EXPECT_TRUE(has("-Imy inc"));
  EXPECT_TRUE(has("-isystem" + dir_.host("crt/include")));
  EXPECT_TRUE(has("-fdebug-compilation-dir=" + dir_.win()));
  EXPECT_EQ(argv.back(), "a b.c");
  EXPECT_FALSE(dir_.exists("pwned"));

  // A source whose name reads like a switch reaches clang as a path, never as a switch.
  dir_.write("-fplugin=evil.c", "int e;\n");
  host_ = TestHost{};
  EXPECT_EQ(Run(ToolKind::kCompile, {"-c", "sub\\..\\-fplugin=evil.c"}), 1);
  std::string second = dir_.read("args.txt");
  // The search for the last line starts at size - 2 to step over the final newline. For
  // "-c\n./x.c\n" it finds the newline after -c, and the text from there on is "./x.c\n".
  EXPECT_EQ(second.substr(second.rfind('\n', second.size() - 2) + 1), "./-fplugin=evil.c\n");
  // A leading newline in the pattern means the start of an argument, so the same letters after
  // "./" do not count.
  EXPECT_EQ(second.find("\n-fplugin"), std::string::npos) << second;
  std::string env = dir_.read("env.txt");
  std::istringstream envIn(env);
  for (std::string line; std::getline(envIn, line);) {
    std::string name = line.substr(0, line.find('='));
    // PWD, SHLVL and _ are allowed because the shell that runs the script may set them itself; a
    // name outside this list would mean that the caller's environment reached the compiler.
    bool expected = name == "PATH" || name == "LC_ALL" || name == "TMPDIR" || name == "PWD" || name == "SHLVL" ||
                    name == "_" || name.rfind("PF_", 0) == 0;
    EXPECT_TRUE(expected) << "clang's environment holds " << line;
  }
  EXPECT_NE(env.find("PATH=/usr/bin:/bin\n"), std::string::npos);
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(CompileTest, CancelStopsTheCompiler) {
  // The marker file is written before the long sleep. With exec the sleep takes the place of the
  // shell, so ending the started process ends the sleep as well.
  std::string script = dir_.write("slowclang", "#!/bin/sh\necho started > started.txt\nexec sleep 600\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  setup_.clang = script;
  dir_.write("s.c", "int s;\n");
  dir_.write("s.obj", "old");
  // The cancel comes once the stand-in compiler is surely running.
  host_.cancelAt = 1;
  // Answers by the marker file instead of by a count of polls, so the cancel cannot come before
  // the compiler runs, however slow its start is.
  struct Poll : TestHost {
    pftest::TempDir* dir;
    bool Cancelled() override { return dir->exists("started.txt"); }
  } poll;
  poll.dir = &dir_;
  auto t0 = GetTickCount();
  // A cancelled run answers 3, which sets it apart from the 1 of a failed compile.
  EXPECT_EQ(RunTool(ToolKind::kCompile, {"-c", "s.c"}, setup_, poll), 3);
  // The limit of 60 seconds lies far below the sleep of 600, so a slow machine passes but waiting
  // for the program does not. The unsigned subtraction stays right even if the tick count wraps
  // around in between.
  EXPECT_LT(GetTickCount() - t0, 60000u) << "the compiler was ended, not waited for";
  EXPECT_FALSE(dir_.exists("s.obj")) << "a cancelled compile leaves no object";
}

TEST(FindClangTest, TheCompilerComesFromTheSettingOrTheHostsProgramFolders) {
  // Three kinds of setting fail here: a full path with no file, a relative path, which is refused
  // with its own message, and a bare name that is not found.
  EXPECT_FALSE(FindClang("/no/such/clang").ok());
  auto relative = FindClang("bin/clang");
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().message, "The compiler setting bin/clang is not a full host path");
  EXPECT_FALSE(FindClang("no-such-compiler-here").ok());
  // A bare name is looked up in the host's program folders. The result is checked only where sh is
  // found, and must then be a full path.
  if (auto sh = FindClang("sh"); sh.ok()) {
    EXPECT_EQ(sh->front(), '/');
  }
}

}  // namespace
}  // namespace cctools
