// The librarian's engine in process: command lines, prompts and response files, the create
// question, add/replace/delete/extract, backups and temporary files, listings and messages.
#include <windows.h>

#include "capture_io.h"
#include "lib_writer.h"
#include "librarian.h"
#include "omf_fixture.h"
#include "pftest.h"

using namespace omftest;

namespace {

// Runs the engine in process from a temporary current directory, so plain names in the command
// lines land there. The capture in io keeps what a run reports, and a test assigns a new CaptureIo
// before a further run whose output it checks.
class LibrarianTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str()));
    objA = Module("a.asm", {Pubdef({"_alpha", "_beta"})});
    objB = Module("b.asm", {Pubdef({"_gamma"})});
    WriteFile(dir.host("a.obj"), objA);
    WriteFile(dir.host("b.obj"), objB);
  }
  // Gives the words to RunLibrarian as its arguments and answers the run's result, 0 or 1.
  int Lib(const std::vector<std::string>& words) { return RunWords(archivist::RunLibrarian, words, io); }
  Bytes Read(const std::string& name) { return ReadFile(dir.host(name)); }
  // Makes x.lib from a.obj and b.obj with a fresh capture afterwards.
  void MakeX() {
    // The '+' makes the create question unnecessary, so no input has to be supplied here.
    ASSERT_EQ(Lib({"x.lib", "+a.obj", "+b.obj;"}), 0) << io.output;
    io = CaptureIo();
  }

  pftest::TempDir dir;
  CaptureIo io;
  Bytes objA, objB;
};

TEST_F(LibrarianTest, CreatesWithoutAskingWhenAnOperatorFollows) {
  // The bare "b" tests two defaults at once: a name without an operator is added, and a missing
  // extension becomes ".obj".
  EXPECT_EQ(Lib({"new.lib", "+a.obj", "b;"}), 0);
  EXPECT_EQ(io.output, "");
  EXPECT_TRUE(io.messages.empty());
  // The new library has no "file" entry, because there is no old one to read.
  EXPECT_EQ(io.log, (std::vector<std::string>{"cmdline new.lib +a.obj b; ", "activity LIB READ", "file a.obj 1",
                                               "file b.obj 1", "activity LIB BUILD"}));
  Bytes lib = Read("new.lib");
  // Page 1 is the first page after the header, so the first object added starts there; the second
  // must lie on a later page.
  EXPECT_EQ(omf::LookupInLibrary(lib, "_alpha", false), 1);
  EXPECT_EQ(omf::LookupInLibrary(lib, "a!", false), 1);
  EXPECT_GT(omf::LookupInLibrary(lib, "_gamma", false), 1);
  EXPECT_GT(omf::LookupInLibrary(lib, "b!", false), 1);
  // The temporary file has become the library, and a new library has no predecessor to back up.
  EXPECT_FALSE(dir.exists("new.tmp"));
  EXPECT_FALSE(dir.exists("new.bak"));
}

// Host paths are names: the library and the objects by their full host paths, and a host path
// after an operator.
TEST_F(LibrarianTest, HostPathsAreFileNames) {
  dir.mkdir("sub");
  EXPECT_EQ(Lib({"/c", dir.host("sub/h.lib"), dir.host("a.obj"), "+" + dir.host("b.obj") + ";"}), 0) << io.output;
  // The text after << is evaluated only when the check fails, so messages[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(io.messages.empty()) << io.messages[0];
  Bytes lib = Read("sub/h.lib");
  EXPECT_EQ(omf::LookupInLibrary(lib, "_alpha", false), 1);
  EXPECT_GT(omf::LookupInLibrary(lib, "_gamma", false), 1);
  // The directory part must be kept; a library in the current directory would mean that it was
  // lost.
  EXPECT_FALSE(dir.exists("h.lib"));
}

// A command line without its ";" at the end of the input does what it asked, with a message.
TEST_F(LibrarianTest, EndOfInputWithoutSemicolonKeepsTheActions) {
  EXPECT_EQ(Lib({"/c", "new.lib", "+a.obj"}), 0) << io.output;
  EXPECT_EQ(io.messages,
            (std::vector<std::string>{"warning: The input ended without ';': the remaining prompts take their defaults.  "}));
  EXPECT_EQ(omf::LookupInLibrary(Read("new.lib"), "_alpha", false), 1);
}

TEST_F(LibrarianTest, TheCreateQuestion) {
  // The lines answer, in order, the create question, the actions, the list file and the output
  // library. The '+' is what brings up the last prompt.
  io.input = {"y", "+a.obj", "", ""};
  EXPECT_EQ(Lib({"new.lib"}), 0);
  // The final line end is written because the last field was closed by an empty line and not by
  // ';'.
  EXPECT_EQ(io.output, "create new library (Y or N)? action-object [-+*] (.obj) list file           (.lst) "
                       "output library file (.lib) \n");
  EXPECT_EQ(omf::LookupInLibrary(Read("new.lib"), "_beta", false), 1);

  io = CaptureIo();
  // The whole word "no" is a refusal: the run ends with result 1 and nothing is created.
  io.input = {"no"};
  EXPECT_EQ(Lib({"other.lib"}), 1);
  EXPECT_FALSE(dir.exists("other.lib"));

  io = CaptureIo();
  io.input = {"x"};
  EXPECT_EQ(Lib({"other.lib"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: Expecting 'Y' or 'N', not 'x'."}));

  io = CaptureIo();
  EXPECT_EQ(Lib({"/c", "new.lib;"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: Create requested, but 'new.lib' already exists.  "}));
  // The message is attributed to the library although it was never opened.
  EXPECT_EQ(io.files, (std::vector<std::string>{"new.lib"}));
}

TEST_F(LibrarianTest, ReplaceKeepsTheOldLibraryAsBackup) {
  MakeX();
  Bytes before = Read("x.lib");
  // The internal name differs from the first object's on purpose: the module is still found as
  // "a!" below, so that name does not come from inside the object.
  Bytes newA = Module("a2.asm", {Pubdef({"_alpha", "_delta"})});
  WriteFile(dir.host("a.obj"), newA);
  EXPECT_EQ(Lib({"x.lib", "-+a.obj;"}), 0) << io.output;
  EXPECT_TRUE(io.messages.empty()) << io.messages[0];
  EXPECT_EQ(Read("x.bak"), before);
  Bytes after = Read("x.lib");
  // _beta was only in the replaced module, so finding it would mean that the old module survived.
  EXPECT_EQ(omf::LookupInLibrary(after, "_beta", false), -1);
  long page = omf::LookupInLibrary(after, "_delta", false);
  ASSERT_GT(page, 0);
  // Pages are 16 bytes, so page times 16 is the module's offset, and the object must be stored
  // there unchanged.
  EXPECT_EQ(Bytes(after.begin() + 16 * page, after.begin() + 16 * page + long(newA.size())), newA);
  EXPECT_EQ(omf::LookupInLibrary(after, "a!", false), page);
}

TEST_F(LibrarianTest, NoBackupRewritesInPlace) {
  MakeX();
  EXPECT_EQ(Lib({"/n", "x.lib", "-a.obj;"}), 0);
  EXPECT_FALSE(dir.exists("x.bak"));
  Bytes lib = Read("x.lib");
  EXPECT_EQ(omf::LookupInLibrary(lib, "a!", false), -1);
  // With a removed, b moves up to the first page after the header.
  EXPECT_EQ(omf::LookupInLibrary(lib, "_gamma", false), 1);
}

TEST_F(LibrarianTest, ExtractGivesBackTheObject) {
  MakeX();
  Bytes lib = Read("x.lib");
  dir.mkdir("out");
  // Extraction writes to the current directory, so the new object can't overwrite the a.obj it is
  // compared with.
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win("out").c_str()));
  EXPECT_EQ(Lib({"..\\x.lib", "*a.obj;"}), 0);
  EXPECT_EQ(Read("out/a.obj"), objA);
  // A pure extraction must not rewrite the library, hence no backup either.
  EXPECT_EQ(Read("x.lib"), lib);
  EXPECT_FALSE(dir.exists("x.bak"));

  // The object has to be written before its module is dropped, and the library then keeps only a.
  EXPECT_EQ(Lib({"..\\x.lib", "-*b.obj;"}), 0);
  EXPECT_EQ(Read("out/b.obj"), objB);
  EXPECT_EQ(omf::LookupInLibrary(Read("x.lib"), "b!", false), -1);
  EXPECT_EQ(omf::LookupInLibrary(Read("x.lib"), "a!", false), 1);
}

TEST_F(LibrarianTest, CommandLineErrors) {
  MakeX();
  Bytes lib = Read("x.lib");
  // Each row gives a command line and the one error it must end with. 24 fails as a page size
  // because it is no power of 2, and 8 because it is below 16. The 300-letter name is reported
  // with 257 letters, since reading stops at the first one over the limit.
  struct {
    std::vector<std::string> words;
    std::string message;
  } rows[] = {
      {{"x.lib", "+*a.obj;"}, "The combinations '+*' or '*+' are not allowed.  "},
      {{"x.lib", "*a.obj", "+a.obj;"}, "The combinations '+*' or '*+' are not allowed.  "},
      {{"/p:24", "x.lib;"}, "Pagesize must be >= 16 and a power of 2.  "},
      {{"/p:8", "x.lib;"}, "Pagesize must be >= 16 and a power of 2.  "},
      {{",", "x.lst;"}, "a library file must be named"},
      {{"x.lib", "a.obj", "=;"}, "Unexpected char '=' in command line.  "},
      {{"@", ";"}, "'@' seen, expected a response-file's name.  "},
      {{"x.lib", std::string(300, 'p') + ";"}, "path '" + std::string(257, 'p') + "' longer than maximum of 256."},
      {{"x.lib", "+missing.obj;"}, "missing.obj : No such file or directory"},
      // An unknown switch is not passed over: its letters would be read on as names.
      {{"/zap", "x.lib", "+a.obj;"}, "Unknown switch '/zap' in command line.  "},
      {{"x.lib", "/tmpnothere/a.obj;"}, "Unknown switch '/tmpnothere' in command line.  "},
  };
  for (auto& r : rows) {
    // A fresh capture for each row lets the single message be attributed to that row.
    io = CaptureIo();
    EXPECT_EQ(Lib(r.words), 1) << r.message;
    ASSERT_EQ(io.messages.size(), 1u) << r.message;
    EXPECT_EQ(io.messages[0], "error: " + r.message);
  }
  // Checked once after all rows: no failing command line may have changed the library or left a
  // backup or temporary file.
  EXPECT_EQ(Read("x.lib"), lib);
  EXPECT_FALSE(dir.exists("x.bak"));
  EXPECT_FALSE(dir.exists("x.tmp"));
}

TEST_F(LibrarianTest, WarningsLetTheRunGoOn) {
  MakeX();
  // Deleting an absent module only warns. Adding a again without '-' leaves its publics where they
  // were first defined, with one warning for each of the two names.
  EXPECT_EQ(Lib({"/b", "x.lib", "-nothere.obj", "+a.obj;"}), 0);
  EXPECT_EQ(io.messages, (std::vector<std::string>{
                             "warning: 'nothere.obj' not found, can't delete or extract it",
                             "warning: Public '_alpha' already in library, redefinition ignored.  ",
                             "warning: Public '_beta' already in library, redefinition ignored.  ",
                         }));
  EXPECT_EQ(io.files[0], "x.lib");
}

TEST_F(LibrarianTest, ListingOnly) {
  MakeX();
  Bytes lib = Read("x.lib");
  // The comma directly after the library closes an empty action list, so the next word is the list
  // file.
  EXPECT_EQ(Lib({"x.lib,", "x.lst;"}), 0);
  EXPECT_EQ(Read("x.lib"), lib);
  // A name column of 32 less the six letters of "_alpha" leaves 26 blanks.
  std::string pad32 = std::string(32 - 6, ' ');
  EXPECT_EQ(dir.read("x.lst"),
            "\nPublics by name\t\tmodule\n"
            "_alpha" + pad32 + " a\n"
            "_beta " + pad32 + " a\n"
            "_gamma" + pad32 + " b\n"
            "\n\nPublics by module\n"
            "a\n"
            "\t_alpha" + pad32 + "  _beta\n"
            "\nb\n"
            "\t_gamma" + pad32 + "\n");
  // An empty library is still created on request, and its listing has only the opening line end
  // and the notice.
  ASSERT_EQ(Lib({"/c", "empty.lib,", "e.lst;"}), 0);
  EXPECT_EQ(dir.read("e.lst"), "\nNo public symbols exist.  \n");
}

TEST_F(LibrarianTest, PageSizeSwitchAndLibraryPageSize) {
  EXPECT_EQ(Lib({"/p:32", "p.lib", "+a.obj", "+b.obj;"}), 0);
  Bytes lib = Read("p.lib");
  // The header record fills one page, and its length field leaves out its own first three bytes:
  // 32 - 3 = 29.
  EXPECT_EQ(lib[1], 29);
  EXPECT_EQ(omf::LookupInLibrary(lib, "a!", false), 1);
  // A later run keeps the library's own page size.
  EXPECT_EQ(Lib({"p.lib", "-b.obj;"}), 0);
  // No /p is given here, so 29 shows that the size came from the library and not from the default
  // of 16, which would give 13.
  EXPECT_EQ(Read("p.lib")[1], 29);
}

// Each switch by its shortest and its whole spelling: the case switches set the library's case
// flag (the last one given counts), the ones without an effect here are taken, and a name shorter
// than a switch's shortest form or longer than its word is unknown.
TEST_F(LibrarianTest, SwitchSpellings) {
  struct {
    std::vector<std::string> switches;
    int caseFlag;         // the header's flags byte; -1: the run fails
    const char* unknown;  // the unknown switch's name
  } rows[] = {
      {{}, 0, nullptr},
      {{"/NOI"}, 1, nullptr},
      {{"/noignorecase"}, 1, nullptr},
      {{"/NOI", "/I"}, 0, nullptr},
      {{"/noi", "/IGNORECASE"}, 0, nullptr},
      {{"/NOL", "/nologo", "/NOE", "/noextdictionary", "/B", "/batch"}, 0, nullptr},
      {{"/NO"}, -1, "no"},
      {{"/nologos"}, -1, "nologos"},
      {{"/ignorecases"}, -1, "ignorecases"},
  };
  for (auto& r : rows) {
    std::vector<std::string> words = r.switches;
    // The library and the action follow the switches, so all rows differ only in their switches.
    words.insert(words.end(), {"s.lib", "+a.obj;"});
    SCOPED_TRACE(words[0]);
    // The library of the row before must go, or this run would add to it and its flags would be
    // those of an older header.
    DeleteFileA(dir.win("s.lib").c_str());
    io = CaptureIo();
    // These rows must fail on the switch itself, before any library is made.
    if (r.caseFlag < 0) {
      EXPECT_EQ(Lib(words), 1);
      EXPECT_EQ(io.messages, (std::vector<std::string>{std::string("error: Unknown switch '/") + r.unknown +
                                                       "' in command line.  "}));
      EXPECT_FALSE(dir.exists("s.lib"));
      continue;
    }
    EXPECT_EQ(Lib(words), 0);
    EXPECT_TRUE(io.messages.empty()) << io.messages[0];
    Bytes lib = Read("s.lib");
    // Stops the test before byte 9 is read from a file that is too short.
    ASSERT_GT(lib.size(), 9u);
    EXPECT_EQ(lib[9], r.caseFlag);
  }
}

TEST_F(LibrarianTest, ArgumentsFromAnEnvironmentVariable) {
  SetEnvironmentVariableA("LIBCMD", "env.lib +a.obj;");
  // The name after '@' is that of a variable, whose text is read as if it stood on the command
  // line.
  EXPECT_EQ(Lib({"@LIBCMD"}), 0);
  EXPECT_EQ(omf::LookupInLibrary(Read("env.lib"), "_alpha", false), 1);
  // A null value deletes the variable, so tests that run later in this process don't see it.
  SetEnvironmentVariableA("LIBCMD", nullptr);
}

// The input closes at the first prompt: the rest takes its defaults and the action is done.
TEST_F(LibrarianTest, ClosedInputTakesTheDefaultsAfterTheFirstPrompt) {
  MakeX();
  Bytes before = Read("x.lib");
  EXPECT_EQ(Lib({"x.lib", "-+b.obj"}), 0);
  // The missing ';' brings up the list prompt; once the input has closed there, the output library
  // is no longer asked for despite the '+'.
  EXPECT_EQ(io.output, "list file           (.lst) ");
  EXPECT_EQ(io.messages,
            (std::vector<std::string>{"warning: The input ended without ';': the remaining prompts take their defaults.  "}));
  EXPECT_TRUE(dir.exists("x.bak"));
  EXPECT_EQ(Read("x.bak"), before);
  // a keeps the first page, and the replaced b has to lie behind it.
  EXPECT_GT(omf::LookupInLibrary(Read("x.lib"), "_gamma", false), 1);
}

TEST_F(LibrarianTest, PromptsAndResponseFiles) {
  // The '&' carries the actions over to a second line, so their prompt appears twice. The empty
  // line takes the default output library and ends the command line before the last entry is
  // needed.
  io.input = {"r.lib", "+a.obj &", "+b.obj", "r.lst", "", "never read"};
  // The batch switch replaces the create question, so no answer to it is among the input lines.
  EXPECT_EQ(Lib({"/batch"}), 0);
  EXPECT_EQ(io.output, "library file        (.lib) action-object [-+*] (.obj) action-object [-+*] (.obj) "
                       "list file           (.lst) output library file (.lib) \n");
  EXPECT_GT(omf::LookupInLibrary(Read("r.lib"), "_gamma", false), 1);
  EXPECT_NE(dir.read("r.lst").find("_gamma"), std::string::npos);

  io = CaptureIo();
  dir.write("resp.txt", "s.lib\n+a.obj &\n+b.obj;\n");
  EXPECT_EQ(Lib({"/b", "@resp.txt"}), 0);
  // Lines from a response file are echoed after their prompts, unlike the typed lines above, so
  // the output reads like a dialogue.
  EXPECT_EQ(io.output, "library file        (.lib) s.lib\naction-object [-+*] (.obj) +a.obj &\n"
                       "action-object [-+*] (.obj) +b.obj;\n");
  EXPECT_GT(omf::LookupInLibrary(Read("s.lib"), "_gamma", false), 1);

  io = CaptureIo();
  // No variable and no file has this name, so the error is about opening the file.
  EXPECT_EQ(Lib({"@nofile.txt"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: Can't open 'nofile.txt' for responses.   : No such file or directory"}));
}

// The project makefile's line: "/c" after the library's name and the objects in a response file
// make the library without the create question; "/c" there still refuses an existing library.
TEST_F(LibrarianTest, CreateSwitchAfterTheLibraryName) {
  // Neither line has a ';', so the end of the file has to supply the defaults for the list file
  // and the output library.
  dir.write("objs.tmp", " +a.obj &\n +b.obj\n");
  EXPECT_EQ(Lib({"$QOV$.LIB", "/C", "@objs.tmp"}), 0) << io.output;
  EXPECT_EQ(io.output.find("create new library"), std::string::npos) << io.output;
  EXPECT_TRUE(io.messages.empty()) << io.messages[0];
  Bytes lib = Read("$QOV$.LIB");
  EXPECT_EQ(omf::LookupInLibrary(lib, "_alpha", false), 1);
  EXPECT_GT(omf::LookupInLibrary(lib, "_gamma", false), 1);

  io = CaptureIo();
  EXPECT_EQ(Lib({"$QOV$.LIB", "/c", "+a.obj;"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: Create requested, but '$QOV$.LIB' already exists.  "}));
  // The refusal comes before anything is written, so the library from the first run must be
  // intact.
  EXPECT_EQ(Read("$QOV$.LIB"), lib);
}

// The end of a response file answers the prompts after it with empty lines, their defaults:
// standard input (closed here) is not read and nothing is said, unless a field still needs a name.
TEST_F(LibrarianTest, TheEndOfAResponseFileTakesTheDefaults) {
  // One response file and its command line, with the expected result. A null library or listing
  // means that there is nothing to check for that field.
  struct Case {
    const char* what;
    std::string response;
    std::vector<std::string> words;
    int result;
    std::vector<std::string> messages;
    const char* library;  // made, with a.obj's public in it
    const char* listing;  // written
  };
  const Case cases[] = {
      {"objects without ';'", " +a.obj +b.obj\n", {"r1.lib", "/c", "@r.rsp"}, 0, {}, "r1.lib", nullptr},
      {"objects and a list file without ';'", "+a.obj &\n+b.obj, r2.lst\n", {"r2.lib", "/c", "@r.rsp"}, 0, {}, "r2.lib",
       "r2.lst"},
      {"no line end after the last object", "+a.obj", {"r3.lib", "/c", "@r.rsp"}, 0, {}, "r3.lib", nullptr},
      {"an empty response file where the library must be named", "", {"/b", "@r.rsp"}, 1,
       {"error: The response file ended before the command line was complete.  "}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    io = CaptureIo();
    // The same response file is rewritten for each case, while the library names differ, so "/c"
    // never meets a library left by an earlier case.
    dir.write("r.rsp", c.response);
    EXPECT_EQ(Lib(c.words), c.result) << io.output;
    EXPECT_EQ(io.messages, c.messages);
    if (c.library) {
      EXPECT_EQ(omf::LookupInLibrary(Read(c.library), "_alpha", false), 1);
    }
    if (c.listing) {
      // Finding b's public in the listing also proves that the line joined by '&' was read.
      EXPECT_NE(dir.read(c.listing).find("_gamma"), std::string::npos);
    }
  }
}

TEST_F(LibrarianTest, AFailedRunLeavesTheLibraryAsItWas) {
  MakeX();
  Bytes lib = Read("x.lib");
  // The object begins properly and has a names record, but nothing ends the module, so it is
  // refused while being read and before a new library is started.
  Bytes broken = Theadr("bad");
  Append(broken, Lnames({"CODE", "DATA"}));
  WriteFile(dir.host("bad.obj"), broken);
  // Run with and without /n, because the library must survive the failure even where no backup
  // would be kept.
  for (auto words : {std::vector<std::string>{"x.lib", "+bad.obj;"}, std::vector<std::string>{"/n", "x.lib", "+bad.obj;"}}) {
    io = CaptureIo();
    EXPECT_EQ(Lib(words), 1);
    EXPECT_EQ(io.messages, (std::vector<std::string>{"error: missing MODEND record in file 'bad.obj'"}));
    EXPECT_EQ(Read("x.lib"), lib);
  }
  // A break during the run: nothing written, nothing left behind.
  io = CaptureIo();
  io.breakRaised = true;
  // A deletion and a listing are both asked for, so there would be a library, a backup and a list
  // file to leave behind. Body opens x.lst before its own first break check, and Cleanup removes a
  // listing that is still open.
  EXPECT_EQ(Lib({"x.lib", "-a.obj,", "x.lst;"}), 1);
  EXPECT_EQ(Read("x.lib"), lib);
  EXPECT_FALSE(dir.exists("x.lst"));
  EXPECT_FALSE(dir.exists("x.tmp"));
  EXPECT_FALSE(dir.exists("x.bak"));
}

TEST_F(LibrarianTest, RefusesForeignInputs) {
  // The first eight characters are the signature of an ar archive, the container of COFF
  // libraries.
  dir.write("coff.lib", "!<arch>\nxxxxxxxxxxx");
  EXPECT_EQ(Lib({"coff.lib;"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: COFF libraries not supported - Use RECASTER"}));
  io = CaptureIo();
  MakeX();
  // '-+' would replace a module, but the name is that of a whole library, which may only be added.
  EXPECT_EQ(Lib({"x.lib", "-+x.lib;"}), 1);
  EXPECT_EQ(io.messages, (std::vector<std::string>{"error: libraries can only be added"}));
}

TEST_F(LibrarianTest, HelpEndsAtOnce) {
  EXPECT_EQ(Lib({"/?"}), 0);
  // The library named after the switch is not looked at, and no prompt is shown.
  EXPECT_EQ(Lib({"/help", "x.lib"}), 0);
  EXPECT_EQ(io.output, "");
}


// Offsets in a library's header are checked against the file's length before any room is made
// for what they name: a header of a few bytes cannot make the librarian reserve gigabytes.
TEST_F(LibrarianTest, HeaderOffsetsPastTheFileAreRefused) {
  // Builds just the ten header bytes: the type, the length 13 (a page size of 13 + 3 = 16), the
  // dictionary's offset as four bytes with the lowest first, its number of 512-byte blocks and the
  // flags.
  auto header = [](uint32_t dictionaryOffset, uint16_t blocks) {
    Bytes b{0xF0, 0x0D, 0x00};
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(dictionaryOffset >> (8 * i)));
    b.push_back(uint8_t(blocks));
    b.push_back(uint8_t(blocks >> 8));
    b.push_back(0);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"dictionary gigabytes away", header(0x40000000, 1)},
      {"dictionary blocks past the end", [&] {
         // The dictionary's start lies inside the file, but 200 blocks need 102400 bytes and only
         // 512 follow the header page. The first case fails already on its offset, 0x40000000,
         // which is one gigabyte.
         Bytes b = header(16, 200);
         b.resize(16 + 512, 0);
         return b;
       }()},
  };
  MakeX();
  const Bytes x = Read("x.lib");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.host("bad.lib"), c.bytes);
    // The damaged file is tried both as the library to open and as an input to add, since both
    // ways read its header.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"bad.lib;"}, std::vector<std::string>{"x.lib", "+bad.lib;"}}) {
      io = CaptureIo();
      EXPECT_EQ(Lib(words), 1);
      ASSERT_EQ(io.messages.size(), 1u) << io.output;
      EXPECT_EQ(io.messages[0],
                "error: bad.lib : the dictionary lies past the end of the file (it is truncated or damaged).  ");
    }
    // Adding the damaged library must fail without touching the good one.
    EXPECT_EQ(Read("x.lib"), x);
  }
}

}  // namespace
