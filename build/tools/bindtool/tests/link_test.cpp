// The linker tool run by the tool runner (toolhost) on OMF objects the way the compiler tool
// writes them: a PE32 console image that independent readers accept, with CodeView, that runs
// under pe-run; unresolved symbols reported in the build's form; windowed programs refused;
// cancel; the runtime linked by default.
#include <gtest/gtest.h>

#include "host_tools.h"
#include "omfconv.h"
#include "pftest.h"

namespace {

using omftest::HostRun;
using omftest::ReadHostFile;
using omftest::RunHost;
using omftest::WriteHostFile;

// Folder of the fixture sources, set by the build through a macro. It serves both as an include
// path and as the prefix of fixture file names, and a slash is added when a name is joined to it.
const std::string kFixtures = BINDTOOL_FIXTURES;
const std::string kPeRun = BINDTOOL_PERUN;
// Whole output of the fixture program, compared for equality, so any extra text from the emulator
// or loader would fail the tests. The line ends are bare \n, unlike the \r\n expected from the
// program linked with the runtime further down.
const char* const kExpected =
    "rect 21\nsquare 25\nbiggest 25\nbuilt 1 next 42\nsum 12 two nine 100101 counter 3\n";

bool Installed(const std::string& tool) { return omftest::HaveHostTool(tool); }

// Each test gets a new instance, and so a project folder of its own. The usual order is to compile
// the objects, make the import library, write a response or definition file if needed, link, and
// then look at the output and the image. Objects, libraries and images are named relative to that
// folder because the link runs in it.
class LinkTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // One name of each pair is enough here: with clang-14, lld-link-14 and llvm-dlltool present
    // this check passes and the next one decides. A skip in SetUp keeps the test body from
    // running.
    if (!Installed("clang-14") || !(Installed("lld-link") || Installed("lld-link-14")) ||
        !(Installed("llvm-dlltool-14") || Installed("llvm-dlltool")))
      GTEST_SKIP() << "clang-14, lld-link or llvm-dlltool is not installed";
    // The versioned name alone does not do, since these tests give the linker tool no other
    // program name to run.
    if (!Installed("lld-link")) GTEST_SKIP() << "the linker tool runs lld-link by that name (the default setting)";
  }

  // A source compiled by clang and converted to OMF, as the compiler tool writes objects.
  void Compile(const std::string& source, const std::string& object, const std::vector<std::string>& extra = {}) {
    // The COFF file stays beside the object under a longer name, for example RT.OBJ.coff next to
    // RT.OBJ, so the two cannot overwrite each other.
    std::string coff = dir_.host(object + ".coff");
    std::vector<std::string> args = {"clang-14", "--target=i686-pc-windows-msvc", "-c", "-gdwarf-4", "-O0",
                                     "-fno-exceptions", "-fno-threadsafe-statics", "-ffreestanding",
                                     "-fno-stack-protector", "-I", kFixtures};
    // Extra options go after the fixed ones because clang lets the last debug option win: a
    // trailing -g0 cancels the -gdwarf-4 above.
    for (auto& e : extra) args.push_back(e);
    // A name without a slash is a fixture, so "rt.c" becomes kFixtures + "/rt.c". A source that a
    // test wrote itself must be passed as a path with a slash, as dir_.host("missing.c") gives, or
    // it would be looked for among the fixtures.
    args.push_back(source.find('/') == std::string::npos ? kFixtures + "/" + source : source);
    args.push_back("-o");
    args.push_back(coff);
    HostRun cc = RunHost(args);
    // A failed ASSERT returns from this helper only, not from the test that called it. The
    // reported compiler output is therefore the first thing to read when later link checks fail as
    // well.
    ASSERT_EQ(cc.status, 0) << cc.output;
    auto omf = omfconv::CoffToOmf(ReadHostFile(coff), object);
    ASSERT_TRUE(omf.ok()) << omf.error().message;
    ASSERT_TRUE(WriteHostFile(dir_.host(object), *omf));
  }

  // Builds KERNEL32.LIB in the project folder from the fixtures' definition file. Tests that link
  // with /NOD need it, as they name the library themselves. The -k option strips the @n suffix of
  // stdcall names on the import side.
  void ImportLibrary() {
    std::string dlltool = Installed("llvm-dlltool-14") ? "llvm-dlltool-14" : "llvm-dlltool";
    HostRun lib = RunHost({dlltool, "-m", "i386", "-k", "-d", kFixtures + "/kernel32.def", "-l", dir_.host("KERNEL32.LIB")});
    ASSERT_EQ(lib.status, 0) << lib.output;
  }

  // toolhost runs the "link" row with these arguments in the project folder.
  HostRun Link(const std::vector<std::string>& args, const std::vector<std::string>& options = {}) {
    // The runner's own options must stand before the word "link", the tool's arguments after it:
    // Link({"/CO", "@P.LNK"}, {"-K"}) runs toolhost -K link /CO @P.LNK.
    std::vector<std::string> argv = {pftest::ProgramDir() + "/toolhost"};
    for (auto& o : options) argv.push_back(o);
    argv.push_back("link");
    for (auto& a : args) argv.push_back(a);
    // The project folder is the working folder, so that bare names such as P.LNK or RT.OBJ are
    // found and the image is written there.
    return RunHost(argv, dir_.host());
  }

  // Runs the image with its name as the whole command line. Without qemu-i386 or an executable
  // pe-run it returns an untouched HostRun, which callers recognise by status -1 with empty output
  // and then leave out their checks.
  HostRun Run(const std::string& exe) {
    if (!Installed("qemu-i386") || access(kPeRun.c_str(), X_OK) != 0) return {};
    return RunHost({"qemu-i386", kPeRun, dir_.host(exe), exe});
  }

  // The fixture program in OMF objects and its response text in the generated form.
  void FixtureProgram() {
    Compile("rt.c", "RT.OBJ");
    Compile("util.c", "UTIL.OBJ");
    Compile("shapes.cpp", "SHAPES.OBJ");
    ImportLibrary();
    // The fields stand one to a line: objects, image, map, libraries, definition file. A trailing
    // + carries the object list on to the next line, and the semicolon ends the response. P.DEF is
    // named but not created here, nor are GDI32.LIB and USER32.LIB, so the link has to cope with
    // their absence.
    dir_.write("P.LNK", "RT.OBJ+\nUTIL.OBJ+\nSHAPES.OBJ\n$QOV$.EXE\nNUL\nKERNEL32.LIB GDI32.LIB USER32.LIB \n\"P.DEF\";\n");
  }

  // Holds everything a test reads or writes: sources, objects, libraries, response files and the
  // image.
  pftest::TempDir dir_;
};

TEST_F(LinkTool, OmfObjectsLinkIntoAPe32ConsoleImageWithCodeViewThatRuns) {
  FixtureProgram();
  // /NOD keeps the default libraries out. The fixture objects bring their own entry point, start,
  // and take the system functions from the KERNEL32.LIB made above.
  HostRun link = Link({"/CO", "/NOD", "/NOI", "/DE", "/NOPACKF", "/PACKD", "/NT", "/ENTRY:start", "@P.LNK"});
  EXPECT_EQ(link.status, 0) << link.output;
  EXPECT_NE(link.output.find("result 0 0"), std::string::npos) << link.output;
  // The switch without meaning is named, once, as a warning.
  EXPECT_NE(link.output.find("message warning \"\" -1 -1 0 \"switch /PACKD is ignored"), std::string::npos) << link.output;
  // An ASSERT, because the checks below all open or run the image.
  ASSERT_TRUE(dir_.exists("$QOV$.EXE")) << link.output;

  std::string readobj = Installed("llvm-readobj-14") ? "llvm-readobj-14" : "llvm-readobj";
  // The dump tools are optional: without them the header and CodeView checks drop out, but the
  // link and the run are still tested.
  if (Installed(readobj)) {
    HostRun headers = RunHost({readobj, "--file-headers", dir_.host("$QOV$.EXE")});
    EXPECT_NE(headers.output.find("Format: COFF-i386"), std::string::npos) << headers.output;
    EXPECT_NE(headers.output.find("Magic: 0x10B"), std::string::npos) << headers.output;  // PE32
    EXPECT_NE(headers.output.find("IMAGE_FILE_MACHINE_I386"), std::string::npos) << headers.output;
    EXPECT_NE(headers.output.find("Subsystem: IMAGE_SUBSYSTEM_WINDOWS_CUI"), std::string::npos) << headers.output;
  }
  if (Installed("winedump")) {
    HostRun cv = RunHost({"winedump", "dump", "-j", "debug", dir_.host("$QOV$.EXE")});
    EXPECT_NE(cv.output.find("CODEVIEW"), std::string::npos) << cv.output;
    EXPECT_NE(cv.output.find("NB09"), std::string::npos) << cv.output;
  }
  HostRun run = Run("$QOV$.EXE");
  // Status -1 with no output is what Run gives when it could not start anything, so the comparison
  // is made only for other results.
  if (run.status != -1 || !run.output.empty()) {
    // 3 is the exit code the fixture program itself returns, not a failure of the link or the
    // emulator.
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(run.output, kExpected);
  }
}

// A release compile (no debug information in any object) linked with the debug switch: the image
// has no debug information, and that is no error.
TEST_F(LinkTool, ObjectsWithoutDebugInformationLinkWithTheDebugSwitch) {
  // The same three fixtures as FixtureProgram, spelled out because that helper has no way to pass
  // -g0.
  Compile("rt.c", "RT.OBJ", {"-g0"});
  Compile("util.c", "UTIL.OBJ", {"-g0"});
  Compile("shapes.cpp", "SHAPES.OBJ", {"-g0"});
  ImportLibrary();
  dir_.write("P.LNK", "RT.OBJ+\nUTIL.OBJ+\nSHAPES.OBJ\n$QOV$.EXE\nNUL\nKERNEL32.LIB GDI32.LIB USER32.LIB \n\"P.DEF\";\n");
  HostRun link = Link({"/CO", "/NOD", "/NOI", "/DE", "/NT", "/ENTRY:start", "@P.LNK"});
  EXPECT_EQ(link.status, 0) << link.output;
  EXPECT_NE(link.output.find("result 0 0"), std::string::npos) << link.output;
  // The missing debug information must still be mentioned, even though the exit code is 0.
  EXPECT_NE(link.output.find("no object carries debug information: the image has none"), std::string::npos)
      << link.output;
  ASSERT_TRUE(dir_.exists("$QOV$.EXE")) << link.output;
  // Searches the raw bytes of the image for the CodeView signature, so this check needs no dump
  // tool.
  EXPECT_EQ(dir_.read("$QOV$.EXE").find("NB09"), std::string::npos) << "no CodeView was made";
  HostRun run = Run("$QOV$.EXE");
  if (run.status != -1 || !run.output.empty()) {
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(run.output, kExpected);
  }
}

TEST_F(LinkTool, AnUnresolvedSymbolIsReportedInTheBuildsFormAndLeavesNoImage) {
  // The program supplies start itself, since /NOD leaves out the runtime that would otherwise call
  // main. That makes not_there the only name left unresolved.
  dir_.write("missing.c", "void not_there(int);\nint main(void) { not_there(1); return 0; }\nvoid start(void) { main(); }\n");
  Compile(dir_.host("missing.c"), "MISSING.OBJ");
  ImportLibrary();
  HostRun link = Link({"/NOD", "/NT", "/ENTRY:start", "MISSING.OBJ,$QOV$.EXE,NUL,KERNEL32.LIB;"});
  EXPECT_NE(link.status, 0);
  // The message is charged to the object that refers to the symbol, not to the image. Names carry
  // the leading underscore of i386 C symbols: not_there shows as _not_there and main as _main.
  EXPECT_NE(link.output.find("message error \"MISSING.OBJ\" -1 -1 0 \"undefined symbol: _not_there (referenced by _main)\""),
            std::string::npos)
      << link.output;
  EXPECT_FALSE(dir_.exists("$QOV$.EXE"));
  // With the window system's libraries named but not installed, the program's own missing
  // function is not blamed on them.
  link = Link({"/NOD", "/NT", "/ENTRY:start", "MISSING.OBJ,$QOV$.EXE,NUL,KERNEL32.LIB GDI32.LIB USER32.LIB;"});
  EXPECT_NE(link.status, 0);
  EXPECT_NE(link.output.find("undefined symbol: _not_there"), std::string::npos) << link.output;
  // Counterpart of the Beep case further down, where an undefined dllimport function does bring up
  // this note. Here the missing symbol is a plain one, so the note would mislead.
  EXPECT_EQ(link.output.find("of the window system are not installed"), std::string::npos) << link.output;
}

TEST_F(LinkTool, AProgramWithWindowsIsRefusedNamingWhatIsMissing) {
  Compile("util.c", "UTIL.OBJ");
  // The entry point is the only sign of a windowed program in this link, as no definition file is
  // named. The semicolon after the image leaves the remaining fields at their defaults.
  HostRun link = Link({"/NOD", "/NT", "/ENTRY:WinMainCRTStartup", "UTIL.OBJ,$QOV$.EXE;"});
  EXPECT_NE(link.status, 0);
  EXPECT_NE(link.output.find("message error \"$QOV$.EXE\" -1 -1 0 \"programs with windows cannot be linked yet"), std::string::npos)
      << link.output;
  EXPECT_NE(link.output.find("USER32.DLL and GDI32.DLL are not there"), std::string::npos) << link.output;
}

TEST_F(LinkTool, BadInputsAreNamed) {
  dir_.write("TEXT.OBJ", "this is no object file\n");
  // Three faults in one command: a file that is no object, an object that does not exist and a
  // library that does not exist. Each must be reported, so the tool may not stop at the first.
  HostRun link = Link({"/NOD", "TEXT.OBJ+NONE.OBJ,$QOV$.EXE,NUL,NOLIB.LIB;"});
  EXPECT_NE(link.status, 0);
  EXPECT_NE(link.output.find("\"TEXT.OBJ\" -1 -1 0 \"is not an object file"), std::string::npos) << link.output;
  EXPECT_NE(link.output.find("\"NONE.OBJ\" -1 -1 0 \"cannot open the object file"), std::string::npos) << link.output;
  EXPECT_NE(link.output.find("\"NOLIB.LIB\" -1 -1 0 \"cannot find the library"), std::string::npos) << link.output;
}

TEST_F(LinkTool, CancelStopsTheLink) {
  // The inputs are a complete program that links in other tests, so only the cancel flag can end
  // this link early.
  FixtureProgram();
  // The runner's cancel flag is up before the tool polls it.
  HostRun link = Link({"/CO", "/NOD", "/NT", "/ENTRY:start", "@P.LNK"}, {"-K"});
  EXPECT_NE(link.output.find("the link was cancelled"), std::string::npos) << link.output;
  // 3 is the exit code RunLink gives for a cancelled link, distinct from 1 for errors.
  EXPECT_NE(link.output.find("result 3 3"), std::string::npos) << link.output;
  EXPECT_FALSE(dir_.exists("$QOV$.EXE"));
}

TEST_F(LinkTool, TheRuntimeIsLinkedByDefaultAndAFunctionItLacksFailsTheLink) {
  // The runtime is expected in a crt32 folder next to the folder of the test program, with its
  // headers in include and its library in lib.
  std::string crt = pftest::ProgramDir() + "/../crt32";
  if (access((crt + "/lib/QNCRT.LIB").c_str(), R_OK) != 0) GTEST_SKIP() << "the runtime (crt32) is not built";
  dir_.write("hello.c", "#include <stdio.h>\n#include <stdlib.h>\nint main(int argc, char** argv) {\n"
                        "  printf(\"hello %d %s\\n\", argc, argv[1]);\n  return atoi(\"7\");\n}\n");
  // With the runtime's headers instead of the fixtures' freestanding ones.
  std::string coff = dir_.host("hello.coff");
  // The command prints the folder followed by a line end, which is cut off below. Since -nostdinc
  // also removes clang's own headers, they are added back by hand, after the runtime's so that the
  // runtime's are found first.
  HostRun resources = RunHost({"clang-14", "-print-resource-dir"});
  std::string clangHeaders = resources.output.substr(0, resources.output.find('\n')) + "/include";
  HostRun cc = RunHost({"clang-14", "--target=i686-pc-windows-msvc", "-c", "-gdwarf-4", "-ffreestanding", "-nostdinc",
                        "-isystem", crt + "/include", "-isystem", clangHeaders, dir_.host("hello.c"), "-o", coff});
  ASSERT_EQ(cc.status, 0) << cc.output;
  auto omf = omfconv::CoffToOmf(ReadHostFile(coff), "HELLO.OBJ");
  ASSERT_TRUE(omf.ok()) << omf.error().message;
  WriteHostFile(dir_.host("HELLO.OBJ"), *omf);
  dir_.write("P.LNK", "HELLO.OBJ\n$QOV$.EXE\nNUL\nKERNEL32.LIB GDI32.LIB USER32.LIB \n;\n");
  // Without /NOD the default libraries come in. This test never calls ImportLibrary, so
  // KERNEL32.LIB has to come from the runtime's side too.
  HostRun link = Link({"/CO", "/NT", "/ENTRY:mainCRTStartup", "@P.LNK"});
  ASSERT_EQ(link.status, 0) << link.output;
  if (Installed("qemu-i386") && access(kPeRun.c_str(), X_OK) == 0) {
    // The last argument is the program's command line: "hello.exe world" gives argc 2 and argv[1]
    // "world", and atoi("7") becomes the exit status 7.
    HostRun run = RunHost({"qemu-i386", kPeRun, dir_.host("$QOV$.EXE"), "hello.exe world"});
    EXPECT_EQ(run.status, 7) << run.output;
    EXPECT_EQ(run.output, "hello 2 world\r\n");  // text-mode stdout
  }

  // A function the runtime's kernel32 does not have fails at link time, in the build's form.
  dir_.write("beep.c", "__declspec(dllimport) int __stdcall Beep(unsigned long, unsigned long);\n"
                       "int main(void) { return Beep(440, 100); }\n");
  cc = RunHost({"clang-14", "--target=i686-pc-windows-msvc", "-c", dir_.host("beep.c"), "-o", dir_.host("beep.coff")});
  ASSERT_EQ(cc.status, 0) << cc.output;
  omf = omfconv::CoffToOmf(ReadHostFile(dir_.host("beep.coff")), "BEEP.OBJ");
  ASSERT_TRUE(omf.ok());
  WriteHostFile(dir_.host("BEEP.OBJ"), *omf);
  link = Link({"/NT", "BEEP.OBJ,$QOV$.EXE,NUL,KERNEL32.LIB GDI32.LIB USER32.LIB;"});
  EXPECT_NE(link.status, 0);
  // The suffix @8 is the stdcall argument size, two unsigned longs of 4 bytes each. The dllimport
  // prefix shows that the import entry is missing, not a plain function.
  EXPECT_NE(link.output.find("\"BEEP.OBJ\" -1 -1 0 \"undefined symbol: __declspec(dllimport) _Beep@8"), std::string::npos)
      << link.output;
  // The libraries that were left out are named only now that an import is undefined; the hello
  // link above names the same two and succeeds.
  EXPECT_NE(link.output.find("GDI32.LIB, USER32.LIB of the window system are not installed: programs with windows cannot run here yet"), std::string::npos) << link.output;
  EXPECT_FALSE(dir_.exists("$QOV$.EXE"));
}

TEST_F(LinkTool, ADllWithItsDefinitionsAndImportLibrary) {
  dir_.write("twice.c", "int twice(int v) { return v * 2; }\n"
                        "int __stdcall DllMain(void* module, unsigned long reason, void* reserved) { return 1; }\n");
  Compile(dir_.host("twice.c"), "TWICE.OBJ");
  // A module-definition file of the classic form: the statements of 16-bit images go quietly,
  // one the host's linker lacks is named, the exports stay.
  dir_.write("TWICE.DEF", "LIBRARY TWICE\nDESCRIPTION 'doubles'\nEXETYPE WINDOWS\nCODE PRELOAD MOVEABLE\n"
                          "IMPORTS\n  other.func\nEXPORTS\n  twice\n");
  // The empty field between the two commas is the library list, so TWICE.DEF lands in the
  // definition field. The source defines DllMain itself, which lets it serve as the entry point
  // with no runtime linked.
  HostRun link = Link({"/NOD", "/NT", "/ENTRY:DllMain", "/IMPL:TWICE.LIB", "TWICE.OBJ,$QOV$.DLL,NUL,,TWICE.DEF;"});
  EXPECT_EQ(link.status, 0) << link.output;
  EXPECT_NE(link.output.find("\"statement IMPORTS is ignored"), std::string::npos) << link.output;
  // These statements must be dropped without a word, while IMPORTS gets a message, as it asks for
  // something that will not happen.
  for (const char* statement : {"DESCRIPTION", "EXETYPE", "CODE"})
    EXPECT_EQ(link.output.find(std::string("statement ") + statement), std::string::npos) << link.output;
  ASSERT_TRUE(dir_.exists("$QOV$.DLL")) << link.output;
  EXPECT_TRUE(dir_.exists("TWICE.LIB"));
  std::string readobj = Installed("llvm-readobj-14") ? "llvm-readobj-14" : "llvm-readobj";
  if (Installed(readobj)) {
    HostRun exports = RunHost({readobj, "--coff-exports", "--file-headers", dir_.host("$QOV$.DLL")});
    // The export carries the name as the definition file writes it, without the underscore of the
    // object's symbol.
    EXPECT_NE(exports.output.find("Name: twice"), std::string::npos) << exports.output;
    EXPECT_NE(exports.output.find("IMAGE_FILE_DLL"), std::string::npos) << exports.output;
  }
}

TEST_F(LinkTool, TheSubsystemOfTheDefinitionsDecidesTooAndTheEnvironmentsConsoleFileLinksQuietly) {
  FixtureProgram();
  // The definition file the environment writes for a console program.
  dir_.write("P.DEF", "NAME\tP\nDESCRIPTION\t'P'\nEXETYPE\t\tNT\n\nSUBSYSTEM\tCONSOLE,4.0\nSTUB\t\t'WINSTUB.EXE'\n"
                      "CODE\t\tPRELOAD MOVEABLE DISCARDABLE\nDATA\t\tPRELOAD MOVEABLE MULTIPLE\nHEAPSIZE\t4096\n");
  HostRun link = Link({"/CO", "/NOD", "/NT", "/ENTRY:start", "@P.LNK"});
  EXPECT_EQ(link.status, 0) << link.output;
  // Stricter than checking the exit code: neither the old statements of the definition file nor
  // the absent GDI32.LIB and USER32.LIB may cause a warning.
  EXPECT_EQ(link.output.find("message warning"), std::string::npos) << link.output;
  EXPECT_TRUE(dir_.exists("$QOV$.EXE"));
  // The same file for a program with windows.
  dir_.write("P.DEF", "NAME\tP\nEXETYPE\t\tNT\nSUBSYSTEM\tWINDOWS,4.0\n");
  // Objects, switches and response are unchanged, so the SUBSYSTEM statement alone turns the
  // working link into a refused one.
  link = Link({"/CO", "/NOD", "/NT", "/ENTRY:start", "@P.LNK"});
  EXPECT_NE(link.status, 0);
  // The refusal is charged to P.DEF, where the windowed subsystem was asked for. When the entry
  // point is the cause, as in the earlier test, the image is named instead.
  EXPECT_NE(link.output.find("message error \"P.DEF\" -1 -1 0 \"programs with windows cannot be linked yet"),
            std::string::npos)
      << link.output;
}

}  // namespace
