// The import-library maker: libraries from PE and NE DLLs and from module-definition files, the
// import modules' records, the command line, and the numbered messages.
#include <windows.h>

#include <algorithm>

#include "capture_io.h"
#include "dll_fixtures.h"
#include "implib.h"
#include "lib_writer.h"
#include "omf_fixture.h"
#include "pftest.h"
#include "run_program.h"

using namespace omftest;

namespace {

// Each module of a library as "module: header-name by-name internal module entry" or
// "module: header-name ordinal internal module number".
std::vector<std::string> ImportsOf(const std::string& winPath) {
  RecordingHost host;
  omf::OmfState s(host);
  host.Check(s.AddInput(winPath, omf::ACT_MAIN));
  std::vector<std::string> out;
  for (omf::LibModule* m = s.modules(); m; m = m->next) {
    const omf::PagedBuffer& b = s.buffer();
    uint32_t pos = m->start;
    std::string line = std::string(m->name) + ":";
    // An object-module record is a type byte, a 16-bit length and that many bytes more, the last
    // of them a checksum. The loop needs the three header bytes inside the module before it reads
    // them, and a record ends at pos + 3 + length.
    while (pos + 3 <= m->start + m->size) {
      uint8_t type = b.Byte(pos);
      uint32_t end = pos + 3 + b.Word(pos + 1);
      omf::RecordCursor c(b, pos + 3, end);
      if (type == 0x80) line += " " + c.Name();
      // Type 0x88 is a comment record: an attribute byte at pos + 3, its class at pos + 4, and for
      // class 0xA0 a subtype byte after that. Skip(3) passes all three and leaves the cursor on
      // the flag that tells an import by ordinal from one by name.
      if (type == 0x88 && b.Byte(pos + 4) == 0xA0) {
        c.Skip(3);
        bool byOrdinal = c.U8();
        // The two declarators are initialized from left to right, so the internal name is read
        // before the module name, as they lie in the record. Putting both calls into one
        // expression with + would leave their order open.
        std::string internal = c.Name(), module = c.Name();
        // Just one branch of the conditional is evaluated, so the cursor reads either the ordinal
        // word or the entry name. The entry name is quoted to keep an empty one visible as '';
        // empty means that the entry has the internal name.
        line += byOrdinal ? " ordinal " + internal + " " + module + " " + std::to_string(c.U16())
                          : " by-name " + internal + " " + module + " '" + c.Name() + "'";
      }
      // The step goes by the record's length and not by the cursor, so unread fields, the checksum
      // and records of other types are passed over.
      pos = end;
    }
    out.push_back(line);
  }
  return out;
}

// Runs the engine inside the test process, in a temporary folder of its own. Files are written
// through dir, and command words can then name them bare.
class ImplibTest : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process, so each test sets it to its own folder
  // before it runs the engine with relative names.
  void SetUp() override { ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str())); }
  // The engine's reports gather in io, which is not emptied here: a test that compares the output
  // of a later run assigns a new CaptureIo first.
  int Implib(const std::vector<std::string>& words) { return RunWords(stubsmith::RunImplib, words, io); }
  pftest::TempDir dir;
  CaptureIo io;
};

// Host paths are names for the library and the DLL, never switches.
TEST_F(ImplibTest, HostPathsAreFileNames) {
  dir.mkdir("libs");
  WriteFile(dir.host("mydll.dll"), MakePeDll("MYDLL.dll", {"Foo"}));
  // A host path starts with a slash, as a switch does, so both words would be misread if the slash
  // alone decided.
  ASSERT_EQ(Implib({dir.host("libs/my.lib"), dir.host("mydll.dll")}), 0) << io.output;
  EXPECT_TRUE(io.messages.empty());
  EXPECT_EQ(omf::LookupInLibrary(ReadFile(dir.host("libs/my.lib")), "Foo", false), 1);
  // The library must land in the folder it was named in, not under its bare name in the current
  // directory.
  EXPECT_FALSE(dir.exists("my.lib"));
}

TEST_F(ImplibTest, FromAPeDll) {
  WriteFile(dir.host("mydll.dll"), MakePeDll("MYDLL.dll", {"Foo", "Bar"}));
  // The word "mydll" has no extension; the file report checked below shows that .dll was added.
  ASSERT_EQ(Implib({"my.lib", "mydll"}), 0) << io.output;
  EXPECT_EQ(io.output, "Input is a Windows NT DLL file 'MYDLL.dll'.\nOutput is a Windows NT import library.\n");
  // The modules follow the order of the DLL's name table, here Foo before Bar, which is not
  // alphabetical. The entry names are empty because each internal name is the same as the exported
  // one.
  EXPECT_EQ(ImportsOf(dir.win("my.lib")),
            (std::vector<std::string>{"Foo: Foo by-name Foo mydll.dll ''", "Bar: Bar by-name Bar mydll.dll ''"}));
  Bytes lib = ReadFile(dir.host("my.lib"));
  EXPECT_EQ(omf::LookupInLibrary(lib, "Foo", false), 1);
  // The lookup answers where the module begins: 1 for Foo, which comes first, and something
  // greater for Bar behind it. A name that is not in the dictionary gives -1, as the /system case
  // below shows.
  EXPECT_GT(omf::LookupInLibrary(lib, "Bar", false), 1);
  // The command line is logged with the words as they were typed, so "mydll" still lacks the
  // extension there.
  EXPECT_EQ(std::vector<std::string>(io.log.begin(), io.log.begin() + 2),
            (std::vector<std::string>{"cmdline my.lib mydll ", "output Input is a Windows NT DLL file 'MYDLL.dll'.\n"}));
  EXPECT_EQ(io.log[2], "file mydll.dll 1");
  EXPECT_EQ(io.log[3], "activity Producing LIB file");

  // With /system the public name gets an underscore in front. Internal and exported names now
  // differ, so the entry name has to be written out: _Foo imports 'Foo'.
  ASSERT_EQ(Implib({"/system", "sys.lib", "mydll.dll"}), 0);
  EXPECT_EQ(ImportsOf(dir.win("sys.lib")),
            (std::vector<std::string>{"_Foo: Foo by-name _Foo mydll.dll 'Foo'", "_Bar: Bar by-name _Bar mydll.dll 'Bar'"}));
  lib = ReadFile(dir.host("sys.lib"));
  EXPECT_EQ(omf::LookupInLibrary(lib, "_Foo", false), 1);
  EXPECT_EQ(omf::LookupInLibrary(lib, "Foo", false), -1);
}

// The switches it shares with the librarian and its own that change nothing here, by their
// shortest and whole spellings: the case flag and page size reach the library's header, and a name
// shorter than a switch's shortest form is unknown.
TEST_F(ImplibTest, SwitchSpellings) {
  WriteFile(dir.host("mydll.dll"), MakePeDll("MYDLL.dll", {"Foo"}));
  struct {
    std::vector<std::string> switches;
    int pageSize;         // the header's record length + 3; 0: the run fails
    int caseFlag;         // the header's flags byte
    const char* unknown;  // the unknown switch's name
  } rows[] = {
      {{}, 16, 0, nullptr},
      {{"/NOI"}, 16, 1, nullptr},
      {{"/noignorecase", "/I"}, 16, 0, nullptr},
      {{"/P:32"}, 32, 0, nullptr},
      {{"/pagesize:64", "/ignorecase"}, 64, 0, nullptr},
      {{"/B", "/batch", "/NOL", "/nologo", "/NTD", "/ntdll"}, 16, 0, nullptr},
      {{"/NT"}, 0, 0, "nt"},
      {{"/ntdlls"}, 0, 0, "ntdlls"},
  };
  for (auto& r : rows) {
    std::vector<std::string> words = r.switches;
    words.insert(words.end(), {"s.lib", "mydll.dll"});
    SCOPED_TRACE(words[0]);
    // Without this the library of an earlier row would still be there, and a failing row's check
    // that none was made would be wrong.
    DeleteFileA(dir.win("s.lib").c_str());
    io = CaptureIo();
    if (!r.pageSize) {
      EXPECT_EQ(Implib(words), 1);
      // The message gives the name in lower case, so /NT is reported as '/nt'.
      EXPECT_EQ(io.messages, (std::vector<std::string>{std::string("error: Unknown switch '/") + r.unknown +
                                                       "' in command line.  "}));
      EXPECT_FALSE(dir.exists("s.lib"));
      continue;
    }
    EXPECT_EQ(Implib(words), 0) << io.output;
    Bytes lib = ReadFile(dir.host("s.lib"));
    // The flags byte is at index 9, so the file must hold at least ten bytes before it is indexed.
    ASSERT_GT(lib.size(), 9u);
    // The header is a record padded to one page, so its length field gives the page size less 3: a
    // length of 13 means 16-byte pages. The low byte comes first.
    EXPECT_EQ(lib[1] + (lib[2] << 8) + 3, r.pageSize);
    // Of /noignorecase and /I in one command the later one wins, hence 0 in that row; /NOI alone
    // gives 1.
    EXPECT_EQ(lib[9], r.caseFlag);
  }
}

TEST_F(ImplibTest, FromAnNeDll) {
  // Each table's first entry is no export: the resident one gives the module name OLDDLL, the
  // non-resident one the description. WEP and wep differ in case and lie in different tables.
  WriteFile(dir.host("old.dll"), MakeNeDll("OLDDLL", {{"ResFn", 1}, {"WEP", 2}}, "An old library",
                                           {{"NonResFn", 5}, {"wep", 6}}));
  // The comma after the DLL's name is dropped, and /nowep leaves out WEP but not the lower-case
  // wep.
  ASSERT_EQ(Implib({"/nowep", "old.lib", "old.dll,"}), 0) << io.output;
  EXPECT_EQ(io.output, "Input is a Windows WIN3 DLL file.\nOutput is a Windows WIN3 import library.\n");
  // Resident names are imported by name even though they have ordinals, non-resident ones by
  // ordinal: ResFn has 1 in its table but gets a by-name record, NonResFn gets 5.
  EXPECT_EQ(ImportsOf(dir.win("old.lib")),
            (std::vector<std::string>{"ResFn: ResFn by-name ResFn OLDDLL ''", "NonResFn: NonResFn ordinal NonResFn OLDDLL 5",
                                      "wep: wep ordinal wep OLDDLL 6"}));
}

TEST_F(ImplibTest, FromModuleDefinitionFiles) {
  // No EXETYPE is given, so the target is Windows 3. Foo is imported by its ordinal, Named has
  // none and goes by name, and the PRIVATE export gets no module.
  dir.write("w3.def", "; a Windows 3 library\nLIBRARY MYDLL\nEXPORTS\n  Foo @3\n  Hidden @4 PRIVATE\n  Named\n");
  ASSERT_EQ(Implib({"w3.lib", "w3.def"}), 0) << io.output;
  EXPECT_EQ(io.output, "Output is a Windows WIN3 import library.\n");
  EXPECT_EQ(ImportsOf(dir.win("w3.lib")),
            (std::vector<std::string>{"Foo: Foo ordinal Foo MYDLL 3", "Named: Named by-name Named MYDLL ''"}));
  EXPECT_EQ(io.log[1], "file w3.def 1");
  EXPECT_EQ(io.log[2], "activity Parsing DEF file");

  io = CaptureIo();
  // Only the name left of the equals sign reaches the library, so impl_alpha does not appear in
  // it. The command spells the file NT.DEF, which finds nt.def all the same.
  dir.write("nt.def", "LIBRARY \"NTLIB\"\nEXETYPE NT\nEXPORTS Alpha=impl_alpha Beta @2 NONAME\n");
  ASSERT_EQ(Implib({"nt.lib", "NT.DEF"}), 0) << io.output;
  EXPECT_EQ(io.output, "Output is a Windows NT import library.\n");
  EXPECT_EQ(ImportsOf(dir.win("nt.lib")),
            (std::vector<std::string>{"Alpha: Alpha by-name Alpha NTLIB ''", "Beta: Beta ordinal Beta NTLIB 2"}));

  io = CaptureIo();
  dir.write("bad.def", "LIBRARY XLIB\nEXETYPE NT\nPROTMODE\nEXPORTS A\n");
  // The contradiction is a warning, so the run answers 0 although no library is made; a caller
  // cannot tell from the result alone.
  EXPECT_EQ(Implib({"bad.lib", "bad.def"}), 0);
  EXPECT_EQ(io.output, "Warning(f): Error: inconsistent parameters in DEF file\n");
  EXPECT_EQ(io.messages, (std::vector<std::string>{"warning: Error: inconsistent parameters in DEF file"}));
  // The number is the one the printed line shows in hexadecimal: 15 is the f of "Warning(f)".
  EXPECT_EQ(io.numbers, (std::vector<int>{15}));
  EXPECT_FALSE(dir.exists("bad.lib"));
}

TEST_F(ImplibTest, EveryStatementOfAWindows3DefinitionFile) {
  // The 2 after Another has no @, so it is not taken as an ordinal and the import goes by name.
  dir.write("more.def", "EXPORTS\n  Included @7 RESIDENTNAME\n  Another 2 NODATA\n");
  // NAME supplies the module name just as LIBRARY does. The other statements must parse, but none
  // of them adds a module: only the exports do.
  dir.write("full.def",
            "NAME 'APPDLL' WINDOWAPI\n"
            "DESCRIPTION 'It''s a test'\n"
            "EXETYPE WINDOWS\n"
            "STUB 'WINSTUB.EXE'\n"
            "CODE PRELOAD MOVEABLE DISCARDABLE\n"
            "DATA PRELOAD MOVEABLE SINGLE\n"
            "HEAPSIZE 1024\n"
            "STACKSIZE 0x1400\n"
            "SEGMENTS\n  _TEXT CLASS 'CODE' PRELOAD\n  INIT_TEXT 3 LOADONCALL DISCARDABLE\n"
            "IMPORTS\n  GetIt=KERNEL.Get\n  USER.12\n"
            "INCLUDE more.def\n"
            "EXPORTS First @1\n");
  ASSERT_EQ(Implib({"full.lib", "full.def"}), 0) << io.output;
  // INCLUDE is carried out where it stands, so the included exports come before First.
  EXPECT_EQ(ImportsOf(dir.win("full.lib")),
            (std::vector<std::string>{"Included: Included ordinal Included APPDLL 7",
                                      "Another: Another by-name Another APPDLL ''",
                                      "First: First ordinal First APPDLL 1"}));
}

TEST_F(ImplibTest, SyntaxErrors) {
  // The number in parentheses is the line of the offending token. In the INCLUDE row the included
  // file has four lines, yet the error is placed at x.def(2): file name and line count return to
  // the including file.
  struct {
    const char* text;
    std::string output;
  } rows[] = {
      {"LIBRARY A\nLIBRARY B\n", "Error(e): Error x.def(2): error number 121, token: LIBRARY\n\n"},
      {"LIBRARY A\nFROB\n", "Error(e): Error x.def(2): error number 80, token: FROB\n\n"},
      {"LIBRARY A BASE 10\n", "Error(e): Error x.def(1): error number 102, token: 10\n\n"},
      {"DESCRIPTION 'open\n", "Error(e): Error x.def(1): error number 81, token: open\n\n"},
      {"HEAPSIZE FIXED\n", "Error(e): Error x.def(1): error number 76, token: FIXED\n\n"},
      {"EXETYPE OS2 3.X\n", "Error(e): Error x.def(1): error number 116, token: 3\n\n"},
      {"VERSION x\n", "Error(e): Error x.def(1): error number 106, token: x\n\n"},
      {"INCLUDE inc.def\nFROB\n", "Error(e): Error x.def(2): error number 80, token: FROB\n\n"},
  };
  dir.write("inc.def", "EXPORTS\n  A\n  B\nSTACKSIZE 4096\n");
  for (auto& r : rows) {
    io = CaptureIo();
    dir.write("x.def", r.text);
    EXPECT_EQ(Implib({"x.lib", "x.def"}), 1) << r.text;
    EXPECT_EQ(io.output, r.output);
    // The place, number and token are only in the printed text; the message itself is the same for
    // every row.
    EXPECT_EQ(io.messages, (std::vector<std::string>{"error: Bad syntax in DEF file"}));
    EXPECT_FALSE(dir.exists("x.lib"));
  }
}

// Where a definition file's parse ends early: the first error is the only one said, an include
// that cannot be read or nests too deep ends it like the file itself, and a cancel through the
// progress report ends it without a message.
TEST_F(ImplibTest, TheEndsOfADefinitionFilesParse) {
  struct {
    const char* what;
    std::vector<std::string> words;
    std::string text;  // x.def
    std::string output;
    std::vector<std::string> messages;
  } rows[] = {
      {"no file", {"x.lib", "none.def"}, "", "Error(6): Error: cannot open 'none.def'\n", {"error: Cannot open input file"}},
      {"an include that is not there", {"x.lib", "x.def"}, "LIBRARY A\nINCLUDE gone.def\nFROB\n",
       "Error(6): Error: cannot open 'gone.def'\n", {"error: Cannot open input file"}},
      {"an include of itself", {"x.lib", "x.def"}, "INCLUDE x.def\n",
       "Error(e): Error x.def(1): error number 80, token: x.def\n\n", {"error: Bad syntax in DEF file"}},
      {"two errors", {"x.lib", "x.def"}, "VERSION x y\nLIBRARY A\nLIBRARY B\n",
       "Error(e): Error x.def(1): error number 106, token: x\n\n", {"error: Bad syntax in DEF file"}},
      {"a string the file ends in", {"x.lib", "x.def"}, "LIBRARY A\nDESCRIPTION 'open",
       "Error(e): Error x.def(2): error number 81, token: open\n\n", {"error: Bad syntax in DEF file"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.what);
    io = CaptureIo();
    dir.write("x.def", r.text);
    EXPECT_EQ(Implib(r.words), 1);
    EXPECT_EQ(io.output, r.output);
    EXPECT_EQ(io.messages, r.messages);
    EXPECT_FALSE(dir.exists("x.lib"));
  }

  std::string text = "LIBRARY A\nEXPORTS\n";
  for (int i = 0; i < 20; ++i) text += "  F" + std::to_string(i) + "\n";
  // Two heading lines and twenty exports, a valid file long enough to reach a progress report.
  dir.write("x.def", text);
  io = CaptureIo();
  io.cancelProgress = true;
  EXPECT_EQ(Implib({"x.lib", "x.def"}), 1);
  EXPECT_EQ(io.output, "");
  EXPECT_TRUE(io.messages.empty());
  // The parse stops at the report that is answered with a cancel: 8 is logged once and 16 is not
  // reached.
  EXPECT_EQ(std::count(io.log.begin(), io.log.end(), "progress 8"), 1);
  EXPECT_EQ(std::count(io.log.begin(), io.log.end(), "progress 16"), 0);
  EXPECT_FALSE(dir.exists("x.lib"));
  // Without the cancel the same file makes its library.
  io = CaptureIo();
  // The file is unchanged, so the failure above came from the cancel and not from its text.
  EXPECT_EQ(Implib({"x.lib", "x.def"}), 0) << io.output;
  EXPECT_GT(omf::LookupInLibrary(ReadFile(dir.host("x.lib")), "F19", false), 0);
}

TEST_F(ImplibTest, CommandLineAndInputErrors) {
  WriteFile(dir.host("noexp.dll"), MakePeDll("NOEXP.dll", {}, false));
  dir.write("text.dll", std::string(100, 'x'));
  Bytes lx = MakeNeDll("M", {}, "d", {});
  // The header offset at 0x3C holds 0x40, where the NE signature lies. Changing it to LX keeps a
  // proper MZ file with a new-style header of another kind, which gives error 8, while text.dll
  // without MZ gives 7.
  lx[0x40] = 'L', lx[0x41] = 'X';
  WriteFile(dir.host("lx.dll"), lx);
  // The word "none" is looked for as none.dll, the default extension. The over-long path is cut to
  // 257 characters in its message and prints nothing.
  struct {
    std::vector<std::string> words;
    std::string output;
    std::string message;
  } rows[] = {
      {{"x.lib", "noexp.dll"}, "Error(3): No exported functions. Library not created\n", "error: No exported functions. Library not created"},
      {{"x.lib", "x.dll;"}, "Error(5): Usage: IMPLIB lib_file dll_or_def_file\n", "error: Usage: IMPLIB lib_file dll_or_def_file"},
      {{"x.lib", "none"}, "Error(6): Error: cannot open 'none.dll'\n", "error: Cannot open input file"},
      {{"x.lib", "text.dll"}, "Error(7): Error: 'text.dll' is not a dynamic link library\n\n", "error: Input file is not a dynamic link library"},
      {{"x.lib", "lx.dll"}, "Error(8): Error: 'lx.dll' is not a recognizable dynamic link library\n", "error: Unrecognizable dynamic link library"},
      {{"x.lib", std::string(300, 'p')}, "", "error: '" + std::string(257, 'p') + "' - path is too long.  "},
  };
  for (auto& r : rows) {
    io = CaptureIo();
    EXPECT_EQ(Implib(r.words), 1) << r.output;
    EXPECT_EQ(io.output, r.output);
    EXPECT_EQ(io.messages, (std::vector<std::string>{r.message}));
    EXPECT_FALSE(dir.exists("x.lib"));
  }
  io = CaptureIo();
  // The unknown switch stands before /? and decides the result: 1, not the 0 of a help run.
  EXPECT_EQ(Implib({"/zz", "/?"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: Unknown switch '/zz' in command line.  "}));
  io = CaptureIo();
  // One answer for two questions: the library prompt is served, the DLL prompt finds no input and
  // the run fails. Both prompts stand on one line because the answer is not echoed into the
  // output.
  io.input = {"p.lib"};
  EXPECT_EQ(Implib({}), 1);
  EXPECT_EQ(io.output, "output library file (.lib) dll or def file     (.dll (default) or .def) ");
}

TEST_F(ImplibTest, AnExistingLibraryIsReplacedOnlyByACompleteOne) {
  dir.write("keep.lib", "previous");
  WriteFile(dir.host("noexp.dll"), MakePeDll("NOEXP.dll", {}, false));
  // This run fails after the library's name is known, and the old contents must survive it.
  EXPECT_EQ(Implib({"keep.lib", "noexp.dll"}), 1);
  EXPECT_EQ(dir.read("keep.lib"), "previous");
  WriteFile(dir.host("mydll.dll"), MakePeDll("MYDLL.dll", {"Foo"}));
  EXPECT_EQ(Implib({"keep.lib", "mydll.dll"}), 0);
  EXPECT_EQ(omf::LookupInLibrary(ReadFile(dir.host("keep.lib")), "Foo", false), 1);
  // Nothing under the library's name with .tmp may stay behind after a successful run.
  EXPECT_FALSE(dir.exists("keep.tmp"));
}

TEST(ImplibGolden, TheConsoleProgramAndTheToolDll) {
  pftest::TempDir dir;
  WriteFile(dir.host("mydll.dll"), MakePeDll("MYDLL.dll", {"Foo", "Bar"}));
  ProgramRun run = RunProgram(dir.host(), "stubsmith", {"my.lib", "mydll.dll"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Input is a Windows NT DLL file 'MYDLL.dll'.\nOutput is a Windows NT import library.\n");
  EXPECT_EQ(ImportsOf(dir.win("my.lib")),
            (std::vector<std::string>{"Foo: Foo by-name Foo mydll.dll ''", "Bar: Bar by-name Bar mydll.dll ''"}));

  // The skip comes after the console program's checks, so those count even where the tool DLL
  // cannot be tried.
  if (!Built("toolhost") || !Built("stubsmith.so")) GTEST_SKIP() << "the tool-DLL host is not built";
  run = RunProgram(dir.host(), "toolhost", {"implib", "dll.lib", "mydll.dll"});
  if (run.output.find("result 1 0") != std::string::npos) GTEST_SKIP() << "the runner has no implib row";
  ASSERT_EQ(run.status, 0) << run.output;
  // toolhost prints a report's line break as a backslash and an n, hence the doubled backslash
  // here.
  EXPECT_NE(run.output.find("output \"Input is a Windows NT DLL file 'MYDLL.dll'.\\n\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("file \"mydll.dll\" 1\nactivity \"Producing LIB file\" "
                            "\"Vantorixland Import Library Manager Version 7.6B1nd\""),
            std::string::npos)
      << run.output;
  // Both drivers run the same engine, so the files must match byte for byte even though the
  // libraries have different names.
  EXPECT_EQ(ReadFile(dir.host("dll.lib")), ReadFile(dir.host("my.lib")));
  run = RunProgram(dir.host(), "toolhost", {"implib", "x.lib", "x.dll;"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("message error null -1 -1 5 \"Usage: IMPLIB lib_file dll_or_def_file\""), std::string::npos)
      << run.output;
}

}  // namespace
